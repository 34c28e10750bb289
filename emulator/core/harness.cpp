#include "emulator/core/harness.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/setting_bounds.h"
#include "emulator/core/tool_run.h"
#include "emulator/engine/update_images.h"
#include "infotool/sorvent.h"
#include "updatetool/travlen.h"

namespace emu {

namespace {

struct Tool {
  const char* name;
  int (*main)(int argc, char** argv);
};

const Tool kTools[] = {
    {"sorvent", SorventMain},
    {"travlen", TravlenMain},
};

void Usage(FILE* out) {
  fprintf(out,
          "usage: emulate [--scenario NAME] [--set KEY=VALUE]... [--trace FILE] "
          "sorvent|travlen ARGS...\n"
          "       emulate --list\n"
          "       emulate --write-image KIND FILE   (KIND: %s)\n"
          "Runs a tool over the emulated platform; the exit value is the tool's.\n"
          "--write-image writes a sample update image that the reference platform\n"
          "accepts, for travlen -f FILE.\n",
          SampleImageKinds());
}

void List() {
  printf("Scenarios:\n");
  for (const Scenario& s : Scenarios()) {
    printf("  %-24s %s\n", s.name, s.description);
    for (const auto& kv : s.settings) printf("  %-24s   %s=%s\n", "", kv.first, kv.second);
  }
  printf("\nKeys (--set KEY=VALUE), with their reference values:\n");
  for (const ScenarioKey& k : ScenarioKeys()) {
    std::string left = std::string(k.name) + "=" + k.defaultValue;
    uint64_t bound = SettingBound(k.name);
    if (bound != 0) {
      printf("  %-40s %s (at most 0x%llX)\n", left.c_str(), k.help,
             static_cast<unsigned long long>(bound));
    } else {
      printf("  %-40s %s\n", left.c_str(), k.help);
    }
  }
}

// Writes a sample update image, replacing the file.
int WriteImage(const char* kind, const char* path) {
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildSampleImage(kind, 0, &image, &error)) {
    fprintf(stderr, "emulate: %s\n", error.c_str());
    return 125;
  }
  FILE* f = fopen(path, "wb");
  if (f == nullptr) {
    fprintf(stderr, "emulate: cannot create %s: %s\n", path, strerror(errno));
    return 125;
  }
  bool ok = fwrite(image.data(), 1, image.size(), f) == image.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    fprintf(stderr, "emulate: cannot write %s\n", path);
    return 125;
  }
  printf("%s image of %zu bytes written to %s\n", kind, image.size(), path);
  return 0;
}

}  // namespace

int EmulateMain(int argc, char** argv) {
  std::string scenario = "reference";
  std::vector<std::string> sets;
  std::string traceFile;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") {
      List();
      return 0;
    }
    if (a == "--write-image") {
      if (i + 2 >= argc) {
        fprintf(stderr, "emulate: --write-image needs a kind and a file\n");
        return 125;
      }
      return WriteImage(argv[i + 1], argv[i + 2]);
    }
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if ((a == "--scenario" || a == "--set" || a == "--trace") && i + 1 >= argc) {
      fprintf(stderr, "emulate: %s needs a value\n", a.c_str());
      return 125;
    }
    if (a == "--scenario") {
      scenario = argv[++i];
    } else if (a == "--set") {
      sets.push_back(argv[++i]);
    } else if (a == "--trace") {
      traceFile = argv[++i];
    } else if (a.compare(0, 2, "--") == 0) {
      fprintf(stderr, "emulate: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 125;
    } else {
      break;
    }
  }
  if (i >= argc) {
    Usage(stderr);
    return 125;
  }
  const Tool* tool = nullptr;
  for (const Tool& t : kTools) {
    if (strcmp(argv[i], t.name) == 0) tool = &t;
  }
  if (tool == nullptr) {
    fprintf(stderr, "emulate: unknown tool \"%s\" (sorvent or travlen)\n", argv[i]);
    return 125;
  }

  EmulatedPlatform platform;
  std::string error;
  if (!BuildScenario(platform, scenario, sets, &error)) {
    fprintf(stderr, "emulate: %s\n", error.c_str());
    return 125;
  }
  platform.streams.capture = false;

  // The tool sees its own name as argv[0].
  std::vector<char*> toolArgv(argv + i, argv + argc);
  toolArgv.push_back(nullptr);
  ToolRun run;
  {
    EmulatorSession session(platform);
    RunToolMain(tool->main, static_cast<int>(toolArgv.size() - 1), toolArgv.data(), &run);
  }
  fflush(stdout);
  int rc = run.status;

  if (!traceFile.empty()) {
    FILE* f = fopen(traceFile.c_str(), "w");
    if (f == nullptr) {
      fprintf(stderr, "emulate: cannot write the trace to %s\n", traceFile.c_str());
      return 125;
    }
    std::string dump = platform.trace.Dump();
    fwrite(dump.data(), 1, dump.size(), f);
    // An exit or a restart is the trace's last line already; the process
    // took its descriptors with it.
    size_t open = platform.OpenDescriptorCount();
    if (run.end == RunEnd::kReturned) {
      fprintf(f, "%10.3f exit %d\n", static_cast<double>(platform.clock.NowNs()) / 1e9, rc);
    }
    if (run.end == RunEnd::kReturned && open != 0) {
      fprintf(f, "%10.3f open-descriptors %zu", static_cast<double>(platform.clock.NowNs()) / 1e9,
              open);
      for (const std::string& path : platform.OpenDescriptorPaths())
        fprintf(f, " %s", path.c_str());
      fprintf(f, "\n");
    }
    fclose(f);
  }
  return rc;
}

}  // namespace emu
