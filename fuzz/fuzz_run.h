// What every coverage-guided fuzz target shares: a fresh emulated platform
// for each input, in a working directory of the fuzzer's own, the tools run
// to their end over it, and the promises checked after every run. A broken
// promise is a finding: it is printed and the process aborts, so that the
// fuzzer keeps the input.
//
// After each run: no descriptor and no engine connection is left open, no
// restart and no module removal was asked (unless the command line asked
// for the restart, or the target allows the module), no error was printed by a run whose exit value
// is 0, every input file is as it was, and no file is left that the run had no business making.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/engine/engine_start.h"
#include "vek.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// The input read as a stream of choices; past its end every byte reads 0.
class Stream {
 public:
  Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Byte() % n; }
  uint16_t U16() {
    uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  uint32_t U32() {
    uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  // At most n of the bytes left.
  Bytes Take(size_t n);
  // Everything left.
  Bytes Rest() { return Take(size_ - pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Prints the broken promise and aborts.
[[noreturn]] void Finding(const std::string& what);

// The settings of every target's platform: the reference one with flash
// parts of 1 MiB (building 16 MiB of flash for each input would cost more
// than the run), then the extra ones. The platform makes no trace events
// and its adapters keep no register-access log (no check reads them).
std::vector<std::string> PlatformSettings(const std::vector<std::string>& extra);

// Whose platform a run is on.
enum class PlatformKind {
  // A platform built for this input alone.
  kFresh,
  // The one platform of these settings that the process builds at its first
  // input and hands to every later one, its bookkeeping (trace, recorder,
  // screens, I/O counts, program history) emptied at each input's start and
  // its engine side (emu::EngineSideStart: the engine device and clients,
  // the update's progress, the status registers, SMBIOS, the flash
  // controller, the clock) put back at each input's end: for a target whose
  // runs leave the rest of the platform as they found it, and that puts
  // back itself what its input changed there (Restore).
  kKept,
};

// What the runs of one input showed (the words and exit value of each tool
// run, the screens, the platform's trace), gathered only while
// GatherOutcomes is on: the check that a kept platform answers an input as a new one does
// compares them (replay_main.cpp, -kept_check). Off, the trace is not
// recorded at all: no check reads it.
void GatherOutcomes(bool on);
// What the runs gathered since the last call.
std::string TakeOutcome();
// With this set a kept platform is built anew for each input: the
// reference the check compares with.
void KeepNoPlatform(bool on);

class Run {
 public:
  // The platform of PlatformSettings(settings).
  explicit Run(const std::vector<std::string>& settings = {},
               PlatformKind kind = PlatformKind::kFresh);
  // Stops what the runs left running, checks, empties the working directory.
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  emu::EmulatedPlatform& platform() { return *platform_; }
  // The working directory (the tools' current one) and a path in it.
  static const std::string& Dir();
  static std::string Path(const std::string& name);

  // Writes a file the tools read; every run must leave it as it is. A file
  // the last input gave with these bytes, and that its run left as it was,
  // is kept from then on rather than written anew.
  void Input(const std::string& name, const Bytes& data);
  // A file a run may leave behind (a log, a restore point); a name ending
  // in '*' allows every name that begins so.
  void Allow(const std::string& name);
  // A restart asked by the run is no finding (the command line asked).
  void AllowRestart() { restartAllowed_ = true; }
  // The removal of this kernel module is no finding (the library unloads
  // the helper driver it connected to when its OS layer stops).
  void AllowRemoval(const std::string& module) { removable_.push_back(module); }
  // What puts a kept platform back as the input found it; run at the
  // input's end, after the checks, last given first.
  void Restore(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

  // Runs a tool's main function with the words after its name, then the
  // checks; the exit value.
  int Tool(int (*main)(int, char**), const std::vector<std::string>& words);
  // Runs tool code that is not a whole tool (a parser, a reader) to its
  // end, then the checks that do not need an exit value.
  void Code(const std::function<void()>& body);

 private:
  void Check(const std::string& what, bool hasExitValue, int exitValue);

  // The platform built for this input (kFresh), else null.
  std::unique_ptr<emu::EmulatedPlatform> own_;
  // The engine side of the kept platform as built, else null.
  emu::EngineSideStart* start_ = nullptr;
  emu::EmulatedPlatform* platform_ = nullptr;
  std::vector<std::function<void()>> undo_;
  std::unique_ptr<emu::EmulatorSession> session_;
  // The fuzzer's own working directory, given back at the input's end (it
  // writes its findings there).
  std::string callerDir_;
  // The names of the input files; their bytes are in the process's list
  // of input files (fuzz_run.cpp), which outlives the run.
  std::vector<std::string> inputs_;
  // Removes the input files an earlier run left that this one did not give.
  void DropUndeclaredInputs();
  std::vector<std::string> allowed_;
  bool restartAllowed_ = false;
  std::vector<std::string> removable_;
};

// The adapter at BB:DD.0 opened with the initialisation flags; null when
// it does not open.
VekAdapterHandle OpenAdapter(uint8_t bus, uint8_t device, uint32_t flags);
// The adapter at a location; a refused open's record is released at once.
VekAdapterHandle OpenLocation(DeviceLocation location, uint32_t flags);
// The status of OpenAdapter's last refusal, for a finding's text.
uint32_t LastOpenStatus();
// Ends the run with a finding that names why the adapter did not open.
[[noreturn]] void OpenFinding(const std::string& what);
// Releases what OpenAdapter gave (null: nothing); a refusal is a finding.
void ReleaseAdapter(VekAdapterHandle handle);

// What the platform holds for adapters when it is made: its mappings and
// the helper driver's DMA blocks. Check finds any not given back since.
class Holdings {
 public:
  explicit Holdings(emu::EmulatedPlatform& platform);
  void Check() const;

 private:
  emu::EmulatedPlatform& platform_;
  size_t mappings_;
  size_t blocks_;
  size_t records_;
};

}  // namespace fuzz
