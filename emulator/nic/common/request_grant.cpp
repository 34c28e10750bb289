/*
 * Grants a raised request once grantAfterPolls polls have read the bit clear: with 2, the third
 * Poll() is the first to return true.
 */
#include "emulator/nic/common/request_grant.h"

namespace emu {

void RequestGrant::SetRequest(bool on) {
  if (on && !requested_) {
    ++requests;
    waited_ = 0;
  }
  if (!on) granted_ = false;
  requested_ = on;
}

bool RequestGrant::Poll() {
  ++polls;
  if (!requested_ || granted_ || neverGrant) return granted_;
  if (waited_ >= grantAfterPolls) {
    granted_ = true;
    ++grants;
  } else {
    ++waited_;
  }
  return granted_;
}

}  // namespace emu
