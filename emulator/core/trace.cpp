/*
 * Records timestamped events in memory and, when a sink is set, writes each recorded one out as a
 * line. Addf formats its text and hands it to Add, which does the storing, the sink write and the
 * trimming. The queries scan only events still in memory, so after trimming they can miss older
 * ones.
 */
#include "emulator/core/trace.h"

#include <stdarg.h>
#include <stdio.h>

#include <cstddef>

namespace emu {

void Trace::Add(const std::string& kind, const std::string& text) {
  if (!recording) return;
  events_.push_back(TraceEvent{clockNs != nullptr ? *clockNs : 0, kind, text});
  if (sink != nullptr) {
    std::string line = Line(events_.back());
    fwrite(line.data(), 1, line.size(), sink);
  }
  // The oldest half goes at once: each event is moved at most once on
  // average, and at least `limit` recent ones stay.
  size_t keep = limit > 0 ? limit : 1;
  if (events_.size() >= 2 * keep) {
    size_t drop = events_.size() - keep;
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
  }
}

std::string Trace::Line(const TraceEvent& e) {
  char stamp[64];
  // 1500000000 ns prints as 1.500, padded on the left to ten characters.
  snprintf(stamp, sizeof(stamp), "%10.3f ", static_cast<double>(e.ns) / 1e9);
  std::string out = stamp;
  out += e.kind;
  out += ' ';
  out += e.text;
  out += '\n';
  return out;
}

void Trace::Addf(const std::string& kind, const char* format, ...) {
  // Nothing is formatted for a line that is not kept.
  if (!recording) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut here, while a direct call to Add keeps its full length.
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Add(kind, buffer);
}

std::vector<TraceEvent> Trace::OfKind(const std::string& kind) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events_) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

size_t Trace::Count(const std::string& kind) const {
  size_t n = 0;
  for (const TraceEvent& e : events_) n += e.kind == kind ? 1 : 0;
  return n;
}

// An empty textPart matches any event of the kind.
bool Trace::Contains(const std::string& kind, const std::string& textPart) const {
  for (const TraceEvent& e : events_) {
    if (e.kind == kind && e.text.find(textPart) != std::string::npos) return true;
  }
  return false;
}

std::string Trace::Dump() const {
  std::string out;
  for (const TraceEvent& e : events_) out += Line(e);
  return out;
}

}  // namespace emu
