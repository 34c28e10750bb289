#include "emulator/nic/common/flash_semaphore.h"

namespace emu {

bool FlashSemaphore::Acquire() {
  if (held_) {
    ++repeatedRequests;
    return true;
  }
  bool lost = lostAfterGrants >= 0 && acquisitions >= static_cast<uint64_t>(lostAfterGrants);
  if (neverGrant || lost) {
    ++refusals;
    return false;
  }
  held_ = true;
  ++acquisitions;
  return true;
}

void FlashSemaphore::Release() {
  if (!held_) {
    ++strayReleases;
    return;
  }
  held_ = false;
  ++releases;
}

void FlashSemaphore::WriteRegister(uint32_t value) {
  if (value & 1) {
    Acquire();
  } else {
    Release();
  }
}

}  // namespace emu
