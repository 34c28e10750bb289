#include "fuzz/fuzz_run.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "emulator/engine/engine_device.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/pci_model.h"
#include "engine/startup.h"
#include "framework/output.h"
#include "updatetool/fwu_client.h"
#include "vek/src/adapter/adapter_interface.h"

namespace fuzz {

namespace {

// True when the text holds an error line: "\nError N: " or "\nError -N: ".
bool PrintsAnError(const std::string& text) {
  for (size_t at = text.find("\nError "); at != std::string::npos;
       at = text.find("\nError ", at + 1)) {
    size_t i = at + 7;
    if (i < text.size() && text[i] == '-') ++i;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i > digits && text.compare(i, 2, ": ") == 0) return true;
  }
  return false;
}

std::string gDir;

void RemoveDir() {
  if (gDir.empty()) return;
  std::error_code ignored;
  std::filesystem::permissions(gDir, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(gDir, ignored);
}

// Whether the file holds exactly data (read in large blocks: the inputs are
// compared after every run).
bool Holds(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  static uint8_t block[1 << 16];
  size_t at = 0;
  bool same = true;
  while (same) {
    const size_t got = fread(block, 1, sizeof(block), f);
    if (got == 0) break;
    same = at + got <= data.size() && memcmp(block, data.data() + at, got) == 0;
    at += got;
  }
  fclose(f);
  return same && at == data.size();
}

// The input files in the working directory, by name: what each holds and
// its mode when it was written. A run that leaves one as it was leaves it
// for the next input.
struct InputFile {
  Bytes data;
  mode_t mode = 0;
};
std::map<std::string, InputFile>& InputFiles() {
  static auto* files = new std::map<std::string, InputFile>;
  return *files;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The names in the working directory.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(gDir, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace

Bytes Stream::Take(size_t n) {
  size_t take = std::min(n, size_ - std::min(size_, pos_));
  Bytes out(data_ + pos_, data_ + pos_ + take);
  pos_ += take;
  return out;
}

std::vector<std::string> PlatformSettings(const std::vector<std::string>& extra) {
  std::vector<std::string> settings = {"spi.part0_size=0x80000", "spi.part1_size=0x80000",
                                       "helper.dma_size=0x1000"};
  settings.insert(settings.end(), extra.begin(), extra.end());
  return settings;
}

void Finding(const std::string& what) {
  fprintf(stderr, "\n==== fuzz finding: %s\n", what.c_str());
  fflush(stderr);
  abort();
}

const std::string& Run::Dir() {
  if (gDir.empty()) {
    // In memory where the system has a place for it: every input writes
    // and removes files here (the tools' error log), which on a busy disk
    // costs milliseconds a file.
    char inMemory[] = "/dev/shm/vek-fuzz-XXXXXX";
    char onDisk[] = "/tmp/vek-fuzz-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (made == nullptr) made = mkdtemp(onDisk);
    if (made == nullptr) Finding("no working directory");
    gDir = made;
    atexit(RemoveDir);
  }
  return gDir;
}

std::string Run::Path(const std::string& name) { return Dir() + "/" + name; }

namespace {

std::unique_ptr<emu::EmulatedPlatform> Build(const std::vector<std::string>& settings) {
  auto platform = std::make_unique<emu::EmulatedPlatform>();
  // No check reads the trace: its events are not made (formatting one for
  // every register access and ioctl cost a tenth of a run).
  platform->trace.recording = false;
  std::string error;
  if (!emu::BuildScenario(*platform, "reference", PlatformSettings(settings), &error)) {
    Finding(error);
  }
  // Nor do they read the adapters' register-access logs, which a run that
  // reads an NVM word by word would grow to their bound of 8 MiB.
  for (const auto& function : emu::Pci(*platform)->Functions()) {
    auto nic = std::dynamic_pointer_cast<emu::NicFunction>(function);
    if (nic && nic->registers) nic->registers->logging = false;
  }
  return platform;
}

// The kept platforms of the process, by their settings, each with its
// engine side as built.
struct KeptPlatform {
  std::unique_ptr<emu::EmulatedPlatform> platform;
  std::unique_ptr<emu::EngineSideStart> start;
};
std::map<std::vector<std::string>, KeptPlatform>& Kept() {
  static auto* kept = new std::map<std::vector<std::string>, KeptPlatform>;
  return *kept;
}

bool gGatherOutcomes = false;
// Set from the end of one input, where the tools' state is reset, to the
// start of the next: no tool code runs in between.
bool gToolStateReset = false;
bool gKeepNoPlatform = false;
std::string& Outcome() {
  static auto* outcome = new std::string;
  return *outcome;
}

// What a platform gathers while tool code runs on it, none of which a
// device model reads back.
void EmptyBookkeeping(emu::EmulatedPlatform& p) {
  p.trace.Clear();
  p.recorder.reboots.clear();
  p.recorder.syncs = 0;
  p.recorder.removedModules.clear();
  p.recorder.createdNodes.clear();
  p.recorder.exits.clear();
  p.streams.out.clear();
  p.streams.err.clear();
  p.streams.inputPos = 0;
  p.programs.ClearHistory();
  p.syslog.clear();
  p.io.clear();
}

}  // namespace

void GatherOutcomes(bool on) { gGatherOutcomes = on; }

std::string TakeOutcome() {
  std::string outcome;
  outcome.swap(Outcome());
  return outcome;
}

void KeepNoPlatform(bool on) { gKeepNoPlatform = on; }

Run::Run(const std::vector<std::string>& settings, PlatformKind kind) {
  char here[PATH_MAX];
  if (getcwd(here, sizeof(here)) == nullptr) Finding("no current directory");
  callerDir_ = here;
  if (chdir(Dir().c_str()) != 0) Finding("cannot enter the working directory");
  if (kind == PlatformKind::kKept && !gKeepNoPlatform) {
    KeptPlatform& kept = Kept()[settings];
    if (!kept.platform) {
      kept.platform = Build(settings);
      kept.start = std::make_unique<emu::EngineSideStart>(*kept.platform);
    }
    platform_ = kept.platform.get();
    start_ = kept.start.get();
    EmptyBookkeeping(*platform_);
  } else {
    own_ = Build(settings);
    platform_ = own_.get();
  }
  // What the building traced is no run's; the runs trace only for the
  // outcome check.
  platform_->trace.Clear();
  platform_->trace.recording = gGatherOutcomes;
  // Prompts read end of input: every question is answered no.
  platform_->streams.input = "";
  session_ = std::make_unique<emu::EmulatorSession>(*platform_);
  // The end of the last input left the tools' state as a new process has it.
  if (!gToolStateReset) {
    ResetFrameworkState();
    ResetEngineState();
    FwuResetClientState();
  }
  gToolStateReset = false;
  // Every tool writes its first error there.
  Allow("error.log");
}

Run::~Run() {
  // What code run outside a tool left running; the logs are emulated
  // streams, closed while the session stands.
  ResetFrameworkState();
  ResetEngineState();
  FwuResetClientState();
  DropUndeclaredInputs();
  Check("the end of the input", false, 0);
  if (gGatherOutcomes) {
    for (const emu::TraceEvent& event : platform_->trace.Events()) {
      Outcome() += emu::Trace::Line(event);
    }
  }
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
  // What a process's end would close, on a platform that outlives it.
  if (!own_) platform_->CloseAllDescriptors();
  if (start_ != nullptr) start_->Restore();
  session_.reset();
  own_.reset();
  platform_ = nullptr;
  // The input files the run left as they were (the checks found them so)
  // stay for the next input; a changed mode has the file written anew.
  DropUndeclaredInputs();
  for (const std::string& name : Entries()) {
    auto input = InputFiles().find(name);
    if (input != InputFiles().end() && ModeOf(Path(name)) == input->second.mode) continue;
    if (input != InputFiles().end()) InputFiles().erase(input);
    std::error_code ignored;
    std::filesystem::permissions(Path(name), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(Path(name), ignored);
  }
  gToolStateReset = true;
  if (chdir(callerDir_.c_str()) != 0) Finding("cannot go back to the fuzzer's directory");
}

void Run::Input(const std::string& name, const Bytes& data) {
  inputs_.push_back(name);
  auto known = InputFiles().find(name);
  if (known != InputFiles().end() && known->second.data == data) return;
  {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  InputFiles()[name] = {data, ModeOf(Path(name))};
}

void Run::DropUndeclaredInputs() {
  for (auto it = InputFiles().begin(); it != InputFiles().end();) {
    if (std::find(inputs_.begin(), inputs_.end(), it->first) != inputs_.end()) {
      ++it;
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove(Path(it->first), ignored);
    it = InputFiles().erase(it);
  }
}

void Run::Allow(const std::string& name) { allowed_.push_back(name); }

int Run::Tool(int (*main)(int, char**), const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  args.insert(args.begin(), main == nullptr ? "" : "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  platform_->streams.out.clear();
  platform_->streams.err.clear();
  DropUndeclaredInputs();
  int exitValue = emu::RunToolMain(main, static_cast<int>(argv.size() - 1), argv.data());
  std::string what = "the run of";
  for (const std::string& w : words) what += " [" + w + "]";
  if (gGatherOutcomes) {
    Outcome() += what + ": exit value " + std::to_string(exitValue) + "\nscreen:\n" +
                 platform_->streams.out + "\nerrors:\n" + platform_->streams.err + "\n";
  }
  Check(what, true, exitValue);
  return exitValue;
}

void Run::Code(const std::function<void()>& body) {
  DropUndeclaredInputs();
  emu::RunUntilEnd([&] {
    body();
    return 0;
  });
  if (gGatherOutcomes) {
    Outcome() += "the code run:\nscreen:\n" + platform_->streams.out + "\nerrors:\n" +
                 platform_->streams.err + "\n";
  }
  Check("the code run", false, 0);
}

void Run::Check(const std::string& what, bool hasExitValue, int exitValue) {
  emu::EmulatedPlatform& p = *platform_;
  std::ostringstream broken;
  // The logs of a code run are closed at the input's end; a tool's run
  // closes everything itself.
  if (hasExitValue && p.OpenDescriptorCount() != 0) {
    broken << "descriptors left open:";
    for (const std::string& path : p.OpenDescriptorPaths()) broken << " " << path;
    broken << "; ";
  }
  if (size_t open = emu::EngineDevice::Of(p)->OpenConnections(); open != 0) {
    broken << open << " engine connections left open; ";
  }
  if (!p.recorder.reboots.empty() && !restartAllowed_) broken << "a restart was asked; ";
  for (const std::string& module : p.recorder.removedModules) {
    if (std::find(removable_.begin(), removable_.end(), module) == removable_.end()) {
      broken << "the module " << module << " was removed; ";
    }
  }
  if (hasExitValue && exitValue == 0 && PrintsAnError(p.streams.out)) {
    broken << "an error was printed by a run with exit value 0; ";
  }
  for (const std::string& name : inputs_) {
    struct stat st;
    if (lstat(Path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !Holds(Path(name), InputFiles()[name].data)) {
      broken << "the input " << name << " was changed; ";
    }
  }
  for (const std::string& name : Entries()) {
    bool known = false;
    for (const std::string& input : inputs_) known = known || input == name;
    for (const std::string& a : allowed_) {
      bool prefix = !a.empty() && a.back() == '*';
      known =
          known || (prefix ? name.compare(0, a.size() - 1, a, 0, a.size() - 1) == 0 : name == a);
    }
    if (!known) broken << "a stray file " << name << " was left; ";
  }
  if (!broken.str().empty()) {
    Finding("after " + what + ": " + broken.str() + "\nscreen:\n" + p.streams.out);
  }
}

static uint32_t lastOpenStatus = VEK_SUCCESS;

VekAdapterHandle OpenLocation(DeviceLocation location, uint32_t flags) {
  VekAdapterHandle handle = nullptr;
  const uint32_t status = VekInitializeAdapter(location, nullptr, &handle, flags);
  if (status != VEK_SUCCESS) {
    // A refused open that made the record still hands it back, to be
    // released like any other.
    if (handle != nullptr) VekReleaseAdapter(handle);
    lastOpenStatus = status;
    return nullptr;
  }
  return handle;
}

VekAdapterHandle OpenAdapter(uint8_t bus, uint8_t device, uint32_t flags) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
  return OpenLocation(location, flags);
}

uint32_t LastOpenStatus() { return lastOpenStatus; }

void OpenFinding(const std::string& what) {
  char status[16];
  snprintf(status, sizeof(status), "0x%08X", lastOpenStatus);
  Finding(what + " (status " + status + ")");
}

void ReleaseAdapter(VekAdapterHandle handle) {
  if (handle != nullptr && VekReleaseAdapter(handle) != VEK_SUCCESS) {
    Finding("the adapter was not released");
  }
}

namespace {

size_t DmaBlocksHeld(emu::EmulatedPlatform& platform) {
  auto helper = platform.Component<emu::HelperDriverModel>("helper.driver");
  return helper && helper->pool ? helper->pool->HeldBlocks() : 0;
}

// The library's adapter records live beyond one platform: one left behind
// is one fewer adapter every later run can open.
size_t AdapterRecordsHeld() {
  size_t held = 0;
  for (AdapterStructure* record : Global_VekAdapters) held += record != nullptr ? 1 : 0;
  return held;
}

}  // namespace

Holdings::Holdings(emu::EmulatedPlatform& platform)
    : platform_(platform),
      mappings_(platform.mmio.Count()),
      blocks_(DmaBlocksHeld(platform)),
      records_(AdapterRecordsHeld()) {}

void Holdings::Check() const {
  if (platform_.mmio.Count() != mappings_) Finding("a mapping was not given back");
  if (DmaBlocksHeld(platform_) != blocks_) Finding("a DMA block was not given back");
  if (AdapterRecordsHeld() != records_) Finding("an adapter record was not given back");
}

}  // namespace fuzz
