// What the vanish matrices share: the moments a device falls off the bus at
// during a call, the accesses the same call makes on a twin that stays (by
// which "midway" and "near the end" are counted), and the arming of the
// off-bus point from them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/nic/common/nic_function.h"
#include "vek.h"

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

// The cuts every matrix makes, judged the same way everywhere. A call of
// kEveryAccessLimit bus accesses or fewer (counted on a twin that stays) is
// cut at every one of them; a longer one at 10, 50 and 90 % of its accesses
// and, when it reports progress, at 10, 50 and 90 % of the progress.
inline constexpr uint64_t kEveryAccessLimit = 400;
inline constexpr int kCutProgress[] = {10, 50, 90};

struct Cut {
  enum class Kind { kBefore, kAtAccess, kAtProgress } kind;
  uint64_t value;  // the call's access (1: its first) or the progress value
  // Removed the way a machine emulator removes a device: from the cut on it
  // reads 0, not all ones, and its configuration file fails to read.
  bool removed = false;
};

inline std::string CutName(const Cut& cut) {
  const std::string how = cut.removed ? "Removed" : "Gone";
  switch (cut.kind) {
    case Cut::Kind::kBefore:
      return how + "Before";
    case Cut::Kind::kAtAccess:
      return how + "AtAccess" + std::to_string(cut.value);
    case Cut::Kind::kAtProgress:
      return how + "AtProgress" + std::to_string(cut.value);
  }
  return "";
}

// The call's own accesses at which it is cut, for a call of n accesses.
inline std::vector<uint64_t> CutAccesses(uint64_t n) {
  std::vector<uint64_t> at;
  if (n <= kEveryAccessLimit) {
    for (uint64_t k = 1; k <= n; ++k) at.push_back(k);
  } else {
    for (uint64_t percent : {10u, 50u, 90u}) at.push_back(n * percent / 100 + 1);
  }
  return at;
}

// Every cut of a call of n accesses: before it, at its accesses, and at the
// progress values where it reports progress; with removedToo also the device
// removed instead (it reads 0) before the call, at its first access, halfway
// and at its last.
inline std::vector<Cut> Cuts(uint64_t n, bool reportsProgress, bool removedToo = false) {
  std::vector<Cut> cuts = {{Cut::Kind::kBefore, 0}};
  for (uint64_t k : CutAccesses(n)) cuts.push_back({Cut::Kind::kAtAccess, k});
  if (reportsProgress) {
    for (int p : kCutProgress) cuts.push_back({Cut::Kind::kAtProgress, static_cast<uint64_t>(p)});
  }
  if (removedToo) {
    cuts.push_back({Cut::Kind::kBefore, 0, true});
    for (uint64_t k : {uint64_t{1}, n / 2 + 1, n}) {
      if (k >= 1 && k <= n && cuts.back().value != k)
        cuts.push_back({Cut::Kind::kAtAccess, k, true});
    }
  }
  return cuts;
}

// Makes fn go at the cut of a call whose first access is the one after mark.
inline void ArmCut(emu::NicFunction& fn, const Cut& cut, uint64_t mark) {
  switch (cut.kind) {
    case Cut::Kind::kBefore:
      fn.FallOffBus(cut.removed);
      break;
    case Cut::Kind::kAtAccess:
      // afterAccesses counts the accesses answered first; 0 would mean none.
      if (mark + cut.value - 1 == 0) {
        fn.FallOffBus(cut.removed);
      } else {
        fn.SetOffBusPoint({.afterAccesses = mark + cut.value - 1, .readsZero = cut.removed});
      }
      break;
    case Cut::Kind::kAtProgress:
      fn.SetOffBusPoint({.atProgress = static_cast<int>(cut.value), .readsZero = cut.removed});
      break;
  }
}

// The one rule for a cut run, on the status exactly as the call returned
// it: the call failed, or it succeeded and the device took all of its work:
// no access of the call found it gone (goneBefore: fn.accessesWhileGone
// before the call), or the model shows the work done (a frame on the wire
// whose completion the device could not report any more).
inline bool Accepted(bool failed, const emu::NicFunction& fn, uint64_t goneBefore,
                     bool modelShowsDone = false) {
  if (failed) return true;
  return fn.accessesWhileGone == goneBefore || modelShowsDone;
}

// The identity reads every matrix cuts at each access, with the device gone
// and removed: answers a dead read could pass for (an address, a part
// number, a size, a word).
// Each keeps what it read (gAnswer); a matrix keeps the answer of the
// device that stays (gHealthyAnswer), and a success whose answer is that one
// is a true answer: every read it rests on was answered before the device
// went (what went missing was a posted write, a release).
inline std::string gAnswer;
inline std::string gHealthyAnswer;
inline VekStatus Answered(VekStatus status, const void* bytes, size_t size) {
  gAnswer.assign(static_cast<const char*>(bytes), size);
  return status;
}
inline bool AnswerAsHealthy() { return gAnswer == gHealthyAnswer; }

inline VekStatus MacAddressRead(VekAdapterHandle handle) {
  uint8_t address[6] = {};
  return Answered(VekReadAdapterMacAddress(handle, address), address, sizeof(address));
}
inline VekStatus PartNumberRead(VekAdapterHandle handle) {
  char text[64] = {};
  uint32_t size = sizeof(text);
  return Answered(VekReadPartNumberString(handle, text, &size), text, sizeof(text));
}
// The part number as a number, where a module has no text for it.
inline VekStatus PartNumberValueRead(VekAdapterHandle handle) {
  uint32_t number = 0;
  return Answered(VekReadPartNumber(handle, &number), &number, sizeof(number));
}
inline VekStatus EepromSizeRead(VekAdapterHandle handle) {
  uint32_t words = 0;
  return Answered(VekGetEepromSize(handle, &words), &words, sizeof(words));
}
inline VekStatus EepromWordRead(VekAdapterHandle handle, uint32_t word = 3) {
  uint16_t value = 0;
  return Answered(VekReadEeprom16(handle, word, &value), &value, sizeof(value));
}

// The platform whose devices hear the progress a write reports.
inline emu::EmulatedPlatform* gProgressPlatform = nullptr;

inline void Progress(uint8_t percent) {
  if (gProgressPlatform != nullptr) emu::ReportNicProgress(*gProgressPlatform, percent);
}

}  // namespace vanish
