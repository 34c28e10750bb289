// Fault injection on the port's calls: a rule names a call, optionally a
// path prefix (for descriptor calls, the path the descriptor was opened
// with) and an ioctl request, and says how the call fails.
#pragma once

#include <errno.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace emu {

struct FaultRule {
  std::string call;           // port member: "open", "read", "write", "ioctl", "mmap", "run", ...
  std::string path;           // path prefix, empty for any
  unsigned long request = 0;  // ioctl request, 0 for any
  int error = EIO;            // errno the call fails with
  ssize_t shortBytes = -1;    // read/write: move at most this many bytes instead of failing
  int skip = 0;               // matching calls let through before the fault
  int count = -1;             // faults to give, -1 for every later call
  int hits = 0;               // faults given so far
  int seen = 0;               // matching calls seen
};

class FaultSet {
 public:
  FaultRule& Add(const FaultRule& rule);
  // The rule that makes this call fail, or nullptr; counts the call.
  FaultRule* Check(const char* call, const std::string& path, unsigned long request = 0);
  void Clear() { rules_.clear(); }
  const std::vector<FaultRule>& Rules() const { return rules_; }

 private:
  std::vector<FaultRule> rules_;
};

}  // namespace emu
