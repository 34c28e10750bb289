// Trace of what the tool did on the emulated platform: device opens and
// ioctls, programs run, mappings, reboots, and the models' own events
// (requests sent, cycles run). Tests read it; the harness writes it to a file.
//
// The trace in memory is bounded: it keeps at least the most recent `limit`
// events (at most twice as many), so that a long operation (millions of
// cycles) does not grow the emulator without end; the events it drops are
// counted. A sink, when set, receives every event as it is made, so that a
// file gets the whole trace.
#pragma once

#include <stdint.h>
#include <stdio.h>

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
  // One line per event kept: seconds with milliseconds, kind, text.
  std::string Dump() const;
  // The line Dump writes for one event.
  static std::string Line(const TraceEvent& event);

  // Reads and writes of emulated files and registers are left out unless
  // this is set (they are many).
  bool detailed = false;
  // Set by the platform so that events carry the virtual time.
  const uint64_t* clockNs = nullptr;
  // Events are dropped while this is clear (the system's own work after a
  // tool's process has ended).
  bool recording = true;
  // Events kept in memory at least; older ones go once twice as many are held.
  size_t limit = kDefaultLimit;
  static constexpr size_t kDefaultLimit = 1u << 16;
  // Events dropped from memory so far (the sink had them all).
  uint64_t Dropped() const { return dropped_; }
  // Every event recorded from now on is also written here, as its line.
  FILE* sink = nullptr;

 private:
  std::vector<TraceEvent> events_;
  uint64_t dropped_ = 0;
};

}  // namespace emu
