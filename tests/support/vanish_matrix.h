// What the vanish matrices share: the moments a device falls off the bus at
// during a call, the accesses the same call makes on a twin that stays (by
// which "midway" and "near the end" are counted), and the arming of the
// off-bus point from them.
#pragma once

#include <stdint.h>

#include "emulator/core/platform.h"
#include "emulator/nic/common/nic_function.h"

namespace vanish {

enum class Moment { kBefore, kFirstAccess, kMidway, kHalfProgress, kNearEnd };

inline const char* MomentName(Moment m) {
  switch (m) {
    case Moment::kBefore:
      return "GoneBefore";
    case Moment::kFirstAccess:
      return "GoneAtFirstAccess";
    case Moment::kMidway:
      return "GoneMidway";
    case Moment::kHalfProgress:
      return "GoneAtHalfProgress";
    case Moment::kNearEnd:
      return "GoneNearTheEnd";
  }
  return "";
}

// The moments that need the call's accesses counted on a twin first.
inline bool NeedsCount(Moment m) {
  return m == Moment::kMidway || m == Moment::kNearEnd || m == Moment::kHalfProgress;
}

// The call on a device that stays: its accesses (all of them, and those of
// the register windows: an open reads configuration space first) and its
// virtual time.
struct Accesses {
  uint64_t all = 0;
  uint64_t registers = 0;
  uint64_t ms = 0;
};

// Makes fn fall off the bus at the moment of a call whose first access is
// the one after mark.
inline void Arm(emu::NicFunction& fn, Moment m, uint64_t mark, const Accesses& accesses) {
  switch (m) {
    case Moment::kBefore:
      fn.FallOffBus();
      break;
    case Moment::kFirstAccess:
      // Every access from the call's first on finds the device gone.
      if (mark == 0) {
        fn.FallOffBus();
      } else {
        fn.SetOffBusPoint({.afterAccesses = mark});
      }
      break;
    case Moment::kMidway:
      // Halfway through the register accesses, past what configuration
      // space the call reads first.
      fn.SetOffBusPoint(
          {.afterAccesses = mark + accesses.all - accesses.registers + accesses.registers / 2});
      break;
    case Moment::kHalfProgress:
      fn.SetOffBusPoint({.atProgress = 50});
      break;
    case Moment::kNearEnd:
      // The last twentieth of the accesses (the last one of a short call).
      fn.SetOffBusPoint(
          {.afterAccesses = mark + accesses.all - (accesses.all >= 40 ? accesses.all / 20 : 1)});
      break;
  }
}

// The platform whose devices hear the progress a write reports.
inline emu::EmulatedPlatform* gProgressPlatform = nullptr;

inline void Progress(uint8_t percent) {
  if (gProgressPlatform != nullptr) emu::ReportNicProgress(*gProgressPlatform, percent);
}

}  // namespace vanish
