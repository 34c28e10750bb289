// Sorvent's all-features run on the emulated reference platform, from the
// command line to the exit value: start-up, the platform-access preparation
// (registers, rules, flash scan, dependency words) and every row of the
// display. Besides the time per run (CPU time is the one to watch: the
// engine's replies cost virtual time only) each run reports
//   engine_requests  requests sent to the engine's clients,
//   port_calls       calls through the system-call port (files, devices,
//                    mapped registers, time),
//   virtual_s        seconds on the platform's virtual clock,
//   repeated_cached  requests sent again although their answer is kept for
//                    the run (chipset information, the engine rules, the
//                    WLAN card's variable, the touch controller); any is an
//                    error.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "framework/output.h"
#include "infotool/sorvent.h"
#include "os/os_calls.h"

namespace {

uint64_t gPortCalls = 0;
OsCalls gCounted;  // the table the counting wrappers call on

template <auto Member, typename R, typename... A>
R CountedCall(A... args) {
  ++gPortCalls;
  return (gCounted.*Member)(args...);
}

template <auto Member, typename R, typename... A>
void Count(R (*OsCalls::*)(A...)) {
  Os().*Member = &CountedCall<Member, R, A...>;
}

#define COUNT_CALL(name) Count<&OsCalls::name>(&OsCalls::name)

// Puts a counting wrapper in front of every call of the installed port.
void CountPortCalls() {
  gCounted = Os();
  gPortCalls = 0;
  COUNT_CALL(open), COUNT_CALL(close), COUNT_CALL(read), COUNT_CALL(write), COUNT_CALL(pread);
  COUNT_CALL(pwrite), COUNT_CALL(lseek), COUNT_CALL(fstat), COUNT_CALL(stat), COUNT_CALL(lstat);
  COUNT_CALL(access), COUNT_CALL(unlink), COUNT_CALL(rename), COUNT_CALL(mkdir);
  COUNT_CALL(rmdir), COUNT_CALL(fsync), COUNT_CALL(ftruncate), COUNT_CALL(readlink);
  COUNT_CALL(realpath), COUNT_CALL(chmod), COUNT_CALL(mknod), COUNT_CALL(getcwd);
  COUNT_CALL(fopen), COUNT_CALL(fdopen), COUNT_CALL(opendir), COUNT_CALL(readdir);
  COUNT_CALL(closedir), COUNT_CALL(ioctl), COUNT_CALL(select), COUNT_CALL(mmap);
  COUNT_CALL(munmap), COUNT_CALL(isatty), COUNT_CALL(tcgetattr), COUNT_CALL(tcsetattr);
  COUNT_CALL(getuid), COUNT_CALL(geteuid), COUNT_CALL(getpid), COUNT_CALL(uname);
  COUNT_CALL(sysconf), COUNT_CALL(getenv), COUNT_CALL(gethostname), COUNT_CALL(exit);
  COUNT_CALL(system), COUNT_CALL(popen), COUNT_CALL(pclose), COUNT_CALL(run), COUNT_CALL(sync);
  COUNT_CALL(reboot), COUNT_CALL(delete_module), COUNT_CALL(time), COUNT_CALL(clock_gettime);
  COUNT_CALL(sleep), COUNT_CALL(usleep), COUNT_CALL(nanosleep), COUNT_CALL(setitimer);
  COUNT_CALL(sigaction), COUNT_CALL(socket), COUNT_CALL(openlog), COUNT_CALL(syslog);
  COUNT_CALL(closelog), COUNT_CALL(memRead8), COUNT_CALL(memRead16), COUNT_CALL(memRead32);
  COUNT_CALL(memRead64), COUNT_CALL(memWrite8), COUNT_CALL(memWrite16), COUNT_CALL(memWrite32);
  COUNT_CALL(memWrite64), COUNT_CALL(memCopyFrom), COUNT_CALL(memCopyTo), COUNT_CALL(ioperm);
  COUNT_CALL(portIn8), COUNT_CALL(portIn16), COUNT_CALL(portIn32), COUNT_CALL(portOut8);
  COUNT_CALL(portOut16), COUNT_CALL(portOut32);
}

// Requests whose answer is kept for the run, by the start of their text in
// the trace ("engine-mgmt f0 12 00 00").
bool Cached(const std::string& request) {
  return request.rfind("engine-mgmt f0 12 ", 0) == 0 ||  // chipset information
         request.rfind("engine-mgmt 03 02 ", 0) == 0 ||  // engine rules
         request.rfind("touch", 0) == 0 ||
         // a read of "/home/wlan_drv/nicSupport"
         request.find("2f 6e 69 63 53 75 70 70 6f 72 74") != std::string::npos;
}

void BM_SorventAllFeatures(benchmark::State& state) {
  uint64_t requests = 0, calls = 0, repeated = 0;
  double virtualSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto platform = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    if (!emu::BuildScenario(*platform, "reference", {}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform->streams.input = "";
    auto session = std::make_unique<emu::EmulatorSession>(*platform);
    CountPortCalls();
    std::string program = "Sorvent";
    char* argv[] = {program.data(), nullptr};
    state.ResumeTiming();

    int exitValue = emu::RunToolMain(SorventMain, 1, argv);

    state.PauseTiming();
    requests = platform->trace.Count("engine.request");
    calls = gPortCalls;
    virtualSeconds = static_cast<double>(platform->clock.NowNs()) / 1e9;
    std::map<std::string, int> seen;
    repeated = 0;
    for (const emu::TraceEvent& e : platform->trace.OfKind("engine.request")) {
      if (Cached(e.text) && ++seen[e.text] > 1) ++repeated;
    }
    ResetFrameworkState();
    session.reset();
    platform.reset();
    if (exitValue != 0) {
      state.SkipWithError("the run did not succeed");
      break;
    }
    if (repeated != 0) {
      state.SkipWithError("a cached answer was asked for again");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["engine_requests"] = static_cast<double>(requests);
  state.counters["port_calls"] = static_cast<double>(calls);
  state.counters["virtual_s"] = virtualSeconds;
  state.counters["repeated_cached"] = static_cast<double>(repeated);
}
BENCHMARK(BM_SorventAllFeatures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
