// Trace of what the tool did on the emulated platform: device opens and
// ioctls, programs run, mappings, reboots, and the models' own events
// (requests sent, cycles run). Tests read it; the harness writes it to a file.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

struct TraceEvent {
  uint64_t ns;       // virtual monotonic time
  std::string kind;  // "open", "ioctl", "run", "reboot", "engine.request", ...
  std::string text;
};

class Trace {
 public:
  void Add(const std::string& kind, const std::string& text);
  void Addf(const std::string& kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

  const std::vector<TraceEvent>& Events() const { return events_; }
  std::vector<TraceEvent> OfKind(const std::string& kind) const;
  size_t Count(const std::string& kind) const;
  bool Contains(const std::string& kind, const std::string& textPart) const;
  void Clear() { events_.clear(); }
  // One line per event: seconds with milliseconds, kind, text.
  std::string Dump() const;

  // Reads and writes of emulated files and registers are left out unless
  // this is set (they are many).
  bool detailed = false;
  // Set by the platform so that events carry the virtual time.
  const uint64_t* clockNs = nullptr;
  // Events are dropped while this is clear (the system's own work after a
  // tool's process has ended).
  bool recording = true;

 private:
  std::vector<TraceEvent> events_;
};

}  // namespace emu
