// The output of the programs and kernel files the library parses: the
// character devices of "/proc/devices" (the helper driver's major number for
// its node), the module information "modinfo" prints (a network driver's
// version) and the kernel log "dmesg" prints (whether an IOMMU is on).
// Input: a byte choosing the text, a byte for the program's exit status and
// the caller's buffer size, then the text itself.
//
// After each run, beside the shared checks: a node is only made for a line
// that names the driver with its number ("N vek"), with that number; a
// version handed back is terminated within the caller's buffer, not empty,
// and is text of a "version" line.
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/programs.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/net_driver.h"
#include "vek/src/linux/library/os_init.h"

namespace {

// Whether the text has a line that is the number and the name "vek" (as the
// kernel writes them: blanks, the number, a space, the name, the line's end).
bool HasDriverLine(const std::string& text, unsigned major) {
  const std::string wanted = std::to_string(major) + " vek";
  for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    size_t before = at;
    while (before > 0 && text[before - 1] == '0') --before;  // leading zeros
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
    if (before != 0 && text[before - 1] != '\n') continue;
    size_t after = at + wanted.size();
    while (after < text.size() &&
           (text[after] == ' ' || text[after] == '\t' || text[after] == '\r')) {
      ++after;
    }
    if (after == text.size() || text[after] == '\n' || text[after] == '\0') return true;
  }
  return false;
}

// The kept platform's programs and files as the input found them.
void KeepPrograms(fuzz::Run& run) {
  emu::EmulatedPlatform& p = run.platform();
  for (const char* program : {"modinfo", "dmesg"}) {
    emu::ProgramHandler handler = p.programs.Handler(program);
    run.Restore([&p, program, handler] {
      if (handler) {
        p.programs.AddHandler(program, handler);
      } else {
        p.programs.RemoveHandler(program);
      }
    });
  }
}

void Devices(fuzz::Run& run, const std::string& text) {
  emu::EmulatedPlatform& p = run.platform();
  // The helper driver's live list, put back at the input's end.
  const std::shared_ptr<emu::Node> devices = p.files.Get("/proc/devices");
  const bool hadNode = p.files.Exists("/dev/vek");
  run.Restore([&p, devices, hadNode] {
    p.files.Remove("/proc/devices");
    if (devices && devices->model) {
      p.files.AddLive("/proc/devices", devices->model, devices->mode & 07777);
    } else if (devices) {
      p.files.AddFile("/proc/devices", devices->data, devices->mode & 07777);
    }
    if (!hadNode) p.files.Remove("/dev/vek");
  });
  p.files.Remove("/proc/devices");
  p.files.AddFile("/proc/devices", text, 0444);
  VekStatus status = VEK_SUCCESS;
  run.Code([&] { status = _VekMakeTullDriverNode(); });
  std::shared_ptr<emu::Node> node = p.files.Get("/dev/vek");
  if (status != VEK_SUCCESS) return;
  if (!node) fuzz::Finding("the node was reported made and is not there");
  const unsigned major = ::major(node->rdev);
  if (major == 0 || !HasDriverLine(text, major)) {
    fuzz::Finding("a node was made with a number no line gives the driver");
  }
}

void ModuleInformation(fuzz::Run& run, const std::string& text, int exitStatus, uint32_t capacity) {
  run.platform().programs.AddHandler("modinfo", [&](const emu::ProgramCall&) {
    emu::ProgramReply reply;
    reply.exitStatus = exitStatus;
    reply.output = text;
    return reply;
  });
  run.Code([&] {
    for (uint32_t id : {VEK_BASE_DRIVER_HOLM, VEK_BASE_DRIVER_TERVO, VEK_BASE_DRIVER_QUARN}) {
      // One byte past the caller's buffer is watched.
      std::string buffer(capacity + 1, '\x5A');
      VekStatus status = VekGetBaseDriverVersionById(id, buffer.data(), capacity);
      if (buffer[capacity] != '\x5A') fuzz::Finding("a version written past the caller's buffer");
      if (status != VEK_SUCCESS && status != VEK_NOT_ENOUGH_SPACE) continue;
      size_t length = strnlen(buffer.data(), capacity);
      if (length == capacity) fuzz::Finding("a version without its terminator");
      if (status == VEK_SUCCESS && length == 0) fuzz::Finding("an empty version reported");
      if (text.find("version") == std::string::npos) {
        fuzz::Finding("a version reported from a text without a version line");
      }
      if (length != 0 && text.find(buffer.substr(0, length)) == std::string::npos) {
        fuzz::Finding("a version that the text does not hold");
      }
    }
  });
}

void KernelLog(fuzz::Run& run, const std::string& text, int exitStatus) {
  run.platform().programs.AddHandler("dmesg", [&](const emu::ProgramCall&) {
    emu::ProgramReply reply;
    reply.exitStatus = exitStatus;
    reply.output = text;
    return reply;
  });
  run.Code([] { _VekIsIommuEnabled(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint32_t which = stream.Below(3);
  const uint8_t knob = stream.Byte();
  const fuzz::Bytes rest = stream.Rest();
  const std::string text(rest.begin(), rest.end());
  // The node is the library's to make: the system makes none.
  fuzz::Run run({"helper.installed=1", "helper.loaded=1", "helper.node=0"},
                fuzz::PlatformKind::kKept);
  KeepPrograms(run);
  const int exitStatus = (knob & 0x80) != 0 ? 1 : 0;
  switch (which) {
    case 0:
      Devices(run, text);
      break;
    case 1:
      ModuleInformation(run, text, exitStatus, 1u + (knob & 0x3F));
      break;
    default:
      KernelLog(run, text, exitStatus);
      break;
  }
  return 0;
}
