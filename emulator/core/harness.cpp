#include "emulator/core/harness.h"

#include <ctype.h>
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

// --list fits a 100-column terminal: long descriptions and values wrap.
constexpr size_t kListWidth = 100;

// Prints TEXT starting in column COLUMN (the cursor is there already),
// wrapped at spaces, and at ';' or ',' inside a word longer than a line;
// continuation lines are indented to COLUMN.
void PrintWrapped(const std::string& text, size_t column) {
  size_t room = kListWidth > column + 20 ? kListWidth - column : 20;
  size_t used = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    while (!word.empty()) {
      size_t need = word.size() + (used > 0 ? 1 : 0);
      if (used + need <= room) {
        if (used > 0) putchar(' ');
        fputs(word.c_str(), stdout);
        used += need;
        break;
      }
      if (used > 0) {
        printf("\n%*s", static_cast<int>(column), "");
        used = 0;
        continue;
      }
      // A word longer than a line: break after the last separator that fits.
      size_t cut = word.find_last_of(";,", room - 1);
      cut = cut == std::string::npos ? room : cut + 1;
      printf("%s\n%*s", word.substr(0, cut).c_str(), static_cast<int>(column), "");
      word.erase(0, cut);
    }
  }
  putchar('\n');
}

// "LEFT  DESCRIPTION" with the description from column COLUMN; a left part
// too wide for its column gets a line of its own.
void PrintEntry(const std::string& left, const std::string& description, size_t indent,
                size_t column) {
  printf("%*s", static_cast<int>(indent), "");
  size_t at = indent + left.size();
  if (at + 1 > column) {
    PrintWrapped(left, indent);
    printf("%*s", static_cast<int>(column), "");
  } else {
    printf("%s%*s", left.c_str(), static_cast<int>(column - at), "");
  }
  PrintWrapped(description, column);
}

// The area a setting belongs to, from its key's first word (for the NIC
// families the word after "nic.").
std::string KeyArea(const std::string& key) {
  static const struct {
    const char* prefix;
    const char* area;
  } kAreas[] = {
      {"process.", "Process and kernel"},
      {"kernel.", "Process and kernel"},
      {"helper.", "Helper driver"},
      {"pci.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"pcie.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"mem.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"firmware.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"chipset.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"spi.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"smbios.", "Platform: PCI, memory, chipset, flash and firmware tables"},
      {"fwsts.", "Engine"},
      {"engine.", "Engine"},
      {"fwu.", "Engine"},
      {"mca.", "Engine"},
      {"touch.", "Engine"},
      {"keyprov.", "Engine"},
      {"keybox.", "Engine"},
      {"hdcp.", "Engine"},
      {"net.", "OS network drivers"},
      {"bridge.", "Remote-device bridge"},
      // The faults every family's network functions take.
      {"nic.off_bus", "NIC: faults of any family"},
      {"nic.register_fault", "NIC: faults of any family"},
  };
  for (const auto& a : kAreas) {
    if (key.compare(0, strlen(a.prefix), a.prefix) == 0) return a.area;
  }
  if (key.compare(0, 4, "nic.") == 0) {
    std::string family = key.substr(4, key.find_first_of("_.", 4) - 4);
    if (family == "test") return "NIC: test adapter";
    if (!family.empty()) family[0] = static_cast<char>(toupper(family[0]));
    return "NIC: " + family;
  }
  return "Other";
}

void List() {
  printf("Scenarios:\n");
  for (const Scenario& s : Scenarios()) {
    PrintEntry(s.name, s.description, 2, 27);
    for (const auto& kv : s.settings) {
      printf("%*s", 29, "");
      PrintWrapped(std::string(kv.first) + "=" + kv.second, 29);
    }
  }
  printf("\nKeys (--set KEY=VALUE), with their reference values, by area:\n");
  // Areas in the order their first key appears; keys in table order.
  std::vector<std::string> areas;
  for (const ScenarioKey& k : ScenarioKeys()) {
    std::string area = KeyArea(k.name);
    bool known = false;
    for (const std::string& a : areas) known = known || a == area;
    if (!known) areas.push_back(area);
  }
  for (const std::string& area : areas) {
    printf("\n  %s\n", area.c_str());
    for (const ScenarioKey& k : ScenarioKeys()) {
      if (KeyArea(k.name) != area) continue;
      std::string left = std::string(k.name) + "=" + k.defaultValue;
      std::string help = k.help;
      uint64_t bound = k.rule.bound;
      if (bound != 0) {
        char text[64];
        if (k.rule.least != 0) {
          snprintf(text, sizeof(text), " (0x%llX to 0x%llX)",
                   static_cast<unsigned long long>(k.rule.least),
                   static_cast<unsigned long long>(bound));
        } else {
          snprintf(text, sizeof(text), " (at most 0x%llX)", static_cast<unsigned long long>(bound));
        }
        help += text;
      }
      PrintEntry(left, help, 4, 45);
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
    // A program of one's own links the emulator instead (vek_emulator.h).
    fprintf(stderr,
            "emulate: unknown tool \"%s\" (sorvent or travlen; a program of your own runs on the "
            "emulated platform when it links the emulator: see \"Running your program on the "
            "emulator\" in the README)\n",
            argv[i]);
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
  // The trace goes to its file as it is made: the whole of a long run's
  // trace reaches the file, while the platform keeps only its recent part.
  FILE* f = nullptr;
  if (!traceFile.empty()) {
    f = fopen(traceFile.c_str(), "w");
    platform.trace.sink = f;
  }
  ToolRun run;
  {
    EmulatorSession session(platform);
    RunToolMain(tool->main, static_cast<int>(toolArgv.size() - 1), toolArgv.data(), &run);
  }
  platform.trace.sink = nullptr;
  fflush(stdout);
  int rc = run.status;

  if (!traceFile.empty()) {
    if (f == nullptr) {
      fprintf(stderr, "emulate: cannot write the trace to %s\n", traceFile.c_str());
      return 125;
    }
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
