// The NIC flash engines on the emulated test adapter, as counts of what they
// send and as time per MiB at two sizes (linear is the goal):
// - the command-register engine: a read moves 1,023 dwords per command (257
//   commands and 262,144 data-register reads per MiB), a write 64 dwords
//   (4,096 commands per MiB), an erase one 4 KB sector per command in 16 KB
//   ownership windows (256 commands in 64 windows per MiB);
// - the bit-banged engine: a program writes 256-byte groups, each after one
//   write-enable pair and followed by one status poll (4,096 groups per
//   MiB); a read sends its command and address once and costs at most 40
//   register accesses per data byte;
// - a window verify reads each byte once under one ownership acquisition.
// And the real time of the longest waits, each in virtual time: the 60 s
// whole-part erase, a 10 s sector-erase time-out, the sequencer's done-poll
// time-out and the six-write erase's polls (goal: under 1 s each in the
// release build).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/test_adapter/test_adapter_flash.h"
#include "os/os_calls.h"
#include "tests/support/stand_in_flash_profile.h"
#include "tests/support/stand_in_module.h"
#include "vek.h"

namespace {

// Being a double, it keeps the division in PerMiB fractional: a size of 256 KiB gives 0.25, where
// an integer would give 0.
constexpr double kMiB = 1024.0 * 1024.0;

// Register accesses that reach the port while armed.
uint64_t gAccesses = 0;
// A copy of the port's call table, taken by BM_BitBangRead just before it puts the two counting
// functions in. It must hold the real calls by then: a copy taken afterwards would make Read32 and
// Write32 call themselves without end.
OsCalls gForward;
uint32_t Read32(const volatile void* address) {
  ++gAccesses;
  return gForward.memRead32(address);
}
void Write32(volatile void* address, uint32_t value) {
  ++gAccesses;
  gForward.memWrite32(address, value);
}

// The stand-in's adapter on the test adapter with the flash of spec, opened
// and given the flash profile of one road; the register file keeps no log.
class FlashBench {
 public:
  // Any step that fails returns early and leaves ok_ false, so a caller asks ok() before it uses
  // flash or profile. Identify comes last, as it needs the opened handle.
  FlashBench(const emu::TestAdapterFlashConfig& spec, test_support::FlashRoad road) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {}, &error)) return;
    adapter_ = emu::AddTestAdapter(platform_, {});
    flash = emu::AddTestAdapterFlash(platform_, *adapter_, spec);
    adapter_->registers().logging = false;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = test_support::StandInProfile::kDevice;
    standIn_ = std::make_unique<test_support::StandInModule>(config);
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(3, 0);
    if (VekInitializeAdapter(location, nullptr, &handle, 0) != VEK_SUCCESS) return;
    profile = std::make_unique<test_support::FlashProfile>(handle, flash, road);
    ok_ = profile->Identify() == VEK_SUCCESS;
  }
  // Tears down in the reverse of the set-up, testing each pointer because the constructor may have
  // stopped half-way. The explicit resets matter: profile is declared before platform_, so left to
  // the language it would be destroyed after the handle was released and the platform was gone.
  ~FlashBench() {
    profile.reset();
    if (handle != nullptr) VekReleaseAdapter(handle);
    standIn_.reset();
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  // The emulated clock since its own start, set-up included; a caller takes the difference of two
  // readings.
  double VirtualSeconds() const { return platform_.clock.NowNs() / 1e9; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TestAdapterFlash> flash;
  std::unique_ptr<test_support::FlashProfile> profile;

 private:
  // Declared before session_, which is built on it, so that it is also destroyed after it.
  emu::EmulatedPlatform platform_;
  std::shared_ptr<emu::TestAdapter> adapter_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::unique_ptr<test_support::StandInModule> standIn_;
  // Set only once the flash is identified. The handle can be open while this is still false, which
  // is why the destructor tests the handle instead.
  bool ok_ = false;
};

// The 4 MiB match the largest size the command-register benchmarks ask for, which all start at
// address 0. BM_FlswErase counts its ownership windows on the semaphore, so it has to be there.
emu::TestAdapterFlashConfig FlswConfig() {
  emu::TestAdapterFlashConfig spec;
  spec.flswSize = 4 << 20;
  spec.semaphore = true;
  return spec;
}

// With no window size there is no semaphore either; a window brings one, and BM_WindowVerify reads
// its acquisitions.
emu::TestAdapterFlashConfig SerialConfig(uint32_t windowSize = 0) {
  emu::TestAdapterFlashConfig spec;
  spec.serial = emu::SpiNorPreset("ef4015");  // 2 MiB
  spec.handshake = true;
  spec.windowSize = windowSize;
  spec.semaphore = windowSize != 0;
  return spec;
}

// Called after the loop, when iterations() is the full count. The inverted rate is time divided by
// MiB moved: 10 iterations of 4 MiB in 2 s give 2 / 40 = 0.05 s per MiB. Linear cost shows as the
// same figure at both sizes.
void PerMiB(benchmark::State& state, uint32_t size) {
  double mib = size / kMiB;
  state.SetComplexityN(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["s_per_MiB"] =
      benchmark::Counter(mib * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The log grows over the whole run, so from, its length before an operation, limits the count to
// that operation's commands. Commands the sequencer did not accept are left out. The callers pass
// opcode 0 for reads, 1 for writes and 2 for sector erases.
size_t Accepted(const emu::FlswSequencer& flsw, uint8_t opcode, size_t from) {
  size_t n = 0;
  for (size_t i = from; i < flsw.log.size(); ++i) {
    n += flsw.log[i].accepted && flsw.log[i].opcode == opcode ? 1 : 0;
  }
  return n;
}

// The command count rounds up once per call, not once per MiB: 262,144 dwords take 256 full
// commands of 1,023 and one of 256, so 257, while 4 MiB take 1,025 full commands and one of a
// single dword, so 1,026 and not 1,028.
void BM_FlswRead(benchmark::State& state) {
  FlashBench bench(FlswConfig(), test_support::FlashRoad::kFlsw);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> buffer(size);
  size_t commands = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    size_t from = bench.flash->flsw->log.size();
    uint64_t before = bench.flash->flsw->dataReads;
    if (_VekFlswReadFlashData(bench.handle, 0, size, buffer.data(), nullptr) != VEK_SUCCESS) {
      return state.SkipWithError("read failed");
    }
    // Assigned, not added up, so the counters describe the last iteration and do not depend on how
    // many the library chose to run.
    commands = Accepted(*bench.flash->flsw, 0, from);
    reads = bench.flash->flsw->dataReads - before;
  }
  state.counters["read_commands"] = static_cast<double>(commands);
  state.counters["data_reads"] = static_cast<double>(reads);
  PerMiB(state, size);
}
BENCHMARK(BM_FlswRead)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// At 64 dwords a command, 1 MiB should show 4,096 commands and 4 MiB 16,384. Each iteration writes
// the same bytes to the same place, with no erase between.
void BM_FlswWrite(benchmark::State& state) {
  FlashBench bench(FlswConfig(), test_support::FlashRoad::kFlsw);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> buffer(size, 0x5A);
  size_t commands = 0;
  for (auto _ : state) {
    size_t from = bench.flash->flsw->log.size();
    if (_VekFlswWriteFlashData(bench.handle, 0, size, buffer.data(), nullptr) != VEK_SUCCESS) {
      return state.SkipWithError("write failed");
    }
    commands = Accepted(*bench.flash->flsw, 1, from);
  }
  state.counters["write_commands"] = static_cast<double>(commands);
  PerMiB(state, size);
}
BENCHMARK(BM_FlswWrite)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Four 4 KB sectors fit one 16 KB window, so 4 MiB should show 1,024 commands in 256 windows.
void BM_FlswErase(benchmark::State& state) {
  FlashBench bench(FlswConfig(), test_support::FlashRoad::kFlsw);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  uint32_t size = static_cast<uint32_t>(state.range(0));
  size_t commands = 0;
  uint64_t windows = 0;
  for (auto _ : state) {
    size_t from = bench.flash->flsw->log.size();
    uint64_t before = bench.flash->semaphore->acquisitions;
    if (VekFlswEraseFlashRegion(bench.handle, 0, size) != VEK_SUCCESS) {
      return state.SkipWithError("erase failed");
    }
    commands = Accepted(*bench.flash->flsw, 2, from);
    windows = bench.flash->semaphore->acquisitions - before;
  }
  state.counters["sector_commands"] = static_cast<double>(commands);
  state.counters["ownership_windows"] = static_cast<double>(windows);
  PerMiB(state, size);
}
BENCHMARK(BM_FlswErase)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_BitBangProgram(benchmark::State& state) {
  FlashBench bench(SerialConfig(), test_support::FlashRoad::kBitBang);
  if (!bench.ok()) return state.SkipWithError("no part");
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> image(size, 0x3C);
  emu::SpiNorFlash& part = *bench.flash->serial;
  size_t groups = 0;
  size_t enables = 0;
  size_t polls = 0;
  for (auto _ : state) {
    // Emptying the log here makes the three counts below those of this iteration alone, with
    // nothing left from identifying the part.
    part.log.clear();
    if (_VekAtmelSerialFlashWriteImage(bench.handle, image.data(), size, 0, nullptr) !=
        VEK_SUCCESS) {
      return state.SkipWithError("program failed");
    }
    // The standard serial flash opcodes: 0x02 programs a page, 0x06 enables writing and 0x05 reads
    // the status. 256 KiB should give 1,024 groups.
    groups = part.Count(0x02);
    enables = part.Count(0x06);
    polls = part.Count(0x05);
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["write_enables_per_group"] = static_cast<double>(enables) / groups;
  state.counters["status_reads_per_group"] = static_cast<double>(polls) / groups;
  PerMiB(state, size);
}
BENCHMARK(BM_BitBangProgram)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_BitBangRead(benchmark::State& state) {
  FlashBench bench(SerialConfig(), test_support::FlashRoad::kBitBang);
  if (!bench.ok()) return state.SkipWithError("no part");
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> buffer(size);
  emu::SpiNorFlash& part = *bench.flash->serial;
  // Save first, then replace. This comes after the adapter is open, so the accesses of the set-up
  // are not counted.
  gForward = Os();
  Os().memRead32 = Read32;
  Os().memWrite32 = Write32;
  size_t commands = 0;
  uint64_t accesses = 0;
  for (auto _ : state) {
    part.log.clear();
    gAccesses = 0;
    if (VekSerialReadFlashImage(bench.handle, size, buffer.data()) != VEK_SUCCESS) {
      state.SkipWithError("read failed");
      // Leaves the loop instead of returning, so that the calls are put back below. If the
      // counting functions stayed in the table, the next run would save them into gForward and
      // they would recurse.
      break;
    }
    commands = part.Count(0x03);
    accesses = gAccesses;
  }
  Os().memRead32 = gForward.memRead32;
  Os().memWrite32 = gForward.memWrite32;
  state.counters["read_commands"] = static_cast<double>(commands);
  state.counters["accesses_per_byte"] = static_cast<double>(accesses) / size;
  PerMiB(state, size);
}
BENCHMARK(BM_BitBangRead)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WindowVerify(benchmark::State& state) {
  uint32_t size = static_cast<uint32_t>(state.range(0));
  // The window is made as large as the range to verify, so the size has to be read before the
  // bench is built.
  FlashBench bench(SerialConfig(size), test_support::FlashRoad::kWindow);
  if (!bench.ok()) return state.SkipWithError("no part");
  // Nothing is programmed beforehand: the comparison is against 0xFF, the value of erased flash.
  std::vector<uint8_t> image(size, 0xFF);
  uint64_t reads = 0;
  uint64_t acquisitions = 0;
  for (auto _ : state) {
    uint64_t before = bench.flash->window->reads;
    uint64_t owned = bench.flash->semaphore->acquisitions;
    uint32_t mismatch = 0;
    if (_VekVerifyFlash(bench.handle, 0, image.data(), size, &mismatch, nullptr) != VEK_SUCCESS) {
      return state.SkipWithError("verify failed");
    }
    reads = bench.flash->window->reads - before;
    acquisitions = bench.flash->semaphore->acquisitions - owned;
  }
  state.counters["reads_per_byte"] = static_cast<double>(reads) / size;
  state.counters["ownership_acquisitions"] = static_cast<double>(acquisitions);
  PerMiB(state, size);
}
BENCHMARK(BM_WindowVerify)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The longest waits, each run to its end.
enum LongWait { kWholePartErase, kSectorEraseTimeout, kDonePollTimeout, kSixWriteErase };

// Runs one operation against a part that never finishes, so that it goes on until the library
// gives up. Both serial erases use the default bit-banged part; the other two waits replace the
// spec and the road together, since they must fit each other.
void BM_LongWait(benchmark::State& state) {
  LongWait wait = static_cast<LongWait>(state.range(0));
  emu::TestAdapterFlashConfig spec = SerialConfig();
  test_support::FlashRoad road = test_support::FlashRoad::kBitBang;
  if (wait == kDonePollTimeout) {
    spec = FlswConfig();
    road = test_support::FlashRoad::kFlsw;
  } else if (wait == kSixWriteErase) {
    spec = {};
    spec.parallel = emu::ParallelFlashPreset(0xBFD4);
    road = test_support::FlashRoad::kParallel;
  }
  FlashBench bench(spec, road);
  if (!bench.ok()) return state.SkipWithError("no part");
  // The faults go in only now, because the constructor had to identify a part that still answered.
  // Only the kind of flash the spec asked for is present, hence the tests.
  if (bench.flash->serial) bench.flash->serial->faults.busyForever = true;
  if (bench.flash->flsw) bench.flash->flsw->faults.hangAfterCommand = true;
  if (bench.flash->parallel) bench.flash->parallel->toggleForever = true;
  // Read after the set-up, so virtual time spent opening the adapter stays out of virtual_s.
  double start = bench.VirtualSeconds();
  // The polls of the six-write erase end in a write failure, the other waits in a time-out.
  // Success counts as a failed run too, as the wait would then not have run to its end.
  VekStatus expected = wait == kSixWriteErase ? VEK_FLASH_WRITE_FAILED : VEK_TIMEOUT_ERROR;
  for (auto _ : state) {
    VekStatus status = VEK_SUCCESS;
    uint32_t value = 0;
    switch (wait) {
      case kWholePartErase:
        status = _VekSerialEraseFlashImage(bench.handle);
        break;
      case kSectorEraseTimeout:
        status = VekEraseFlashSectorRange(bench.handle, 0, 0x1000);
        break;
      case kDonePollTimeout:
        status = _VekFlswReadData(bench.handle, 0, 4, &value);
        break;
      case kSixWriteErase:
        status = _VekSixByteCommandErase(bench.handle);
        break;
    }
    if (status != expected) return state.SkipWithError("the wait did not end as expected");
  }
  state.counters["virtual_s"] = (bench.VirtualSeconds() - start) / state.iterations();
}
// DenseRange passes the enum's values 0 to 3, so a new wait needs a place inside that range and a
// case in the switch. The fixed single iteration keeps the library from repeating a wait to find
// its own count.
BENCHMARK(BM_LongWait)
    ->ArgName("wait")
    ->DenseRange(kWholePartErase, kSixWriteErase)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The library's own main: the counters are printed to be compared with the figures at the top, and
// their values do not change the exit code.
BENCHMARK_MAIN();
