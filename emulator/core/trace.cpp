#include "emulator/core/trace.h"

#include <stdarg.h>
#include <stdio.h>

namespace emu {

void Trace::Add(const std::string& kind, const std::string& text) {
  if (!recording) return;
  events_.push_back(TraceEvent{clockNs != nullptr ? *clockNs : 0, kind, text});
}

void Trace::Addf(const std::string& kind, const char* format, ...) {
  // Nothing is formatted for a line that is not kept.
  if (!recording) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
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

bool Trace::Contains(const std::string& kind, const std::string& textPart) const {
  for (const TraceEvent& e : events_) {
    if (e.kind == kind && e.text.find(textPart) != std::string::npos) return true;
  }
  return false;
}

std::string Trace::Dump() const {
  std::string out;
  char stamp[64];
  for (const TraceEvent& e : events_) {
    snprintf(stamp, sizeof(stamp), "%10.3f ", static_cast<double>(e.ns) / 1e9);
    out += stamp;
    out += e.kind;
    out += ' ';
    out += e.text;
    out += '\n';
  }
  return out;
}

}  // namespace emu
