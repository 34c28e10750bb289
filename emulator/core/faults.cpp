#include "emulator/core/faults.h"

namespace emu {

FaultRule& FaultSet::Add(const FaultRule& rule) {
  rules_.push_back(rule);
  return rules_.back();
}

FaultRule* FaultSet::Check(const char* call, const std::string& path, unsigned long request) {
  for (FaultRule& r : rules_) {
    if (r.call != call) continue;
    if (!r.path.empty() && path.compare(0, r.path.size(), r.path) != 0) continue;
    if (r.request != 0 && r.request != request) continue;
    ++r.seen;
    if (r.seen <= r.skip) continue;
    if (r.count >= 0 && r.hits >= r.count) continue;
    ++r.hits;
    return &r;
  }
  return nullptr;
}

}  // namespace emu
