// A request/grant handshake beside a set of shared lines (the flash lines, an
// EEPROM's pins): the host raises its request bit and polls the grant bit;
// the grant comes after a number of polls (the hardware finishing its own
// access), or never. Dropping the request drops the grant. A front end maps
// the two bits onto its register and calls Poll() on every read of it.
#pragma once

#include <stdint.h>

namespace emu {

class RequestGrant {
 public:
  // The request bit as the host wrote it.
  void SetRequest(bool on);
  bool Requested() const { return requested_; }
  // One read of the grant bit; counts towards the grant.
  bool Poll();
  // The grant as it stands, without counting a poll.
  bool Granted() const { return granted_; }

  // Polls that read the grant clear after a request, before it shows.
  uint32_t grantAfterPolls = 0;
  bool neverGrant = false;

  uint64_t requests = 0;  // request bit raised
  uint64_t grants = 0;    // grants given
  uint64_t polls = 0;

 private:
  bool requested_ = false;
  bool granted_ = false;
  uint32_t waited_ = 0;
};

}  // namespace emu
