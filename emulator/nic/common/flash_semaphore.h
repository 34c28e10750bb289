// The hardware semaphore that guards the adapter's flash against its own
// firmware. The host asks for it and, once granted, holds it until it lets
// go; the model counts acquisitions and releases so that a test can check
// that every path gave it back. A register front end uses the register
// form: writing bit 0 set asks (a read then shows bit 0 set while the host
// holds it), writing bit 0 clear lets go.
//
// Faults: never granted; lost after a number of grants (every later request
// is refused, as when the firmware keeps the flash).
#pragma once

#include <stdint.h>

namespace emu {

class FlashSemaphore {
 public:
  // True when the host holds the semaphore after asking (also when it held
  // it already; that counts as no new acquisition).
  bool Acquire();
  void Release();
  bool Held() const { return held_; }

  uint32_t ReadRegister() const { return held_ ? 1u : 0u; }
  void WriteRegister(uint32_t value);

  bool neverGrant = false;
  int64_t lostAfterGrants = -1;  // grants given before every request fails

  uint64_t acquisitions = 0;      // grants
  uint64_t releases = 0;          // grants given back
  uint64_t refusals = 0;          // requests refused
  uint64_t repeatedRequests = 0;  // requests while already held
  uint64_t strayReleases = 0;     // releases while not held

 private:
  bool held_ = false;
};

}  // namespace emu
