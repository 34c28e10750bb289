/*
 * Models the controller's clock lazily: nothing ticks, and the time is brought up to date from the
 * virtual clock whenever a register access or a stamped frame needs it. Advance adds the time
 * since the last call under the current increment, Now also checks the armed target, and Set
 * replaces the result. Frames reach the model through the DMA engine's callbacks, and each
 * direction holds one stamp until its high word is read. Code that changes the increment or the
 * time must call Advance first, or time already past would be counted by the new values.
 */
#include "emulator/nic/gelda/gelda_timesync_model.h"

#include <memory>

#include "emulator/core/platform.h"
#include "emulator/nic/gelda/gelda_dma_model.h"

namespace emu {

namespace {

constexpr uint32_t kTargetClock = 0x003C;
constexpr uint32_t kSystimLow = 0xB600;
constexpr uint32_t kSystimHigh = 0xB604;
constexpr uint32_t kIncrement = 0xB608;
constexpr uint32_t kAdjustLow = 0xB60C;
constexpr uint32_t kAdjustHigh = 0xB610;
constexpr uint32_t kTxControl = 0xB614;
constexpr uint32_t kTxStampLow = 0xB618;
constexpr uint32_t kTxStampHigh = 0xB61C;
constexpr uint32_t kRxControl = 0xB620;
constexpr uint32_t kRxStampLow = 0xB624;
constexpr uint32_t kRxStampHigh = 0xB628;
constexpr uint32_t kRxSequenceId = 0xB630;
constexpr uint32_t kAuxControl = 0xB640;
constexpr uint32_t kTargetLow = 0xB644;
constexpr uint32_t kTargetHigh = 0xB648;
constexpr uint32_t kResidue = 0xB6F8;
constexpr uint64_t kTickNs = 16;

}  // namespace

GeldaTimesyncModel::GeldaTimesyncModel(GeldaDevice& device, const VirtualClock& clock)
    : device_(device), clock_(clock) {
  PowerOn();
}

// Clears the clock and its registers but leaves the knobs, the event counters and the output
// level, which therefore span a power cycle.
void GeldaTimesyncModel::PowerOn() {
  lastNs_ = clock_.NowNs();
  time_ = 0;
  restNs_ = restFraction_ = 0;
  heldHigh_ = increment_ = adjustLow_ = 0;
  txControl_ = rxControl_ = 0;
  txStamp_ = rxStamp_ = 0;
  sequence_ = aux_ = targetLow_ = targetHigh_ = 0;
}

void GeldaTimesyncModel::Advance() {
  uint64_t now = clock_.NowNs();
  uint64_t elapsed = now - lastNs_;
  lastNs_ = now;
  if (signMagnitude) {
    // Nanoseconds, each corrected by the rate in 2^-32 parts; the
    // fraction carries over.
    uint64_t magnitude = increment_ & 0x7FFFFFFF;
    // The elapsed time is split at 32 bits because its full product with the 31-bit rate could
    // overflow. With magnitude 0x40000000 (a quarter), 10 ns gives a correction of 2 and keeps a
    // fraction of one half; the next 10 ns then gives 3.
    uint64_t whole = elapsed >> 32, low = elapsed & 0xFFFFFFFF;
    uint64_t partsHigh = whole * magnitude;  // in whole nanoseconds
    uint64_t parts = low * magnitude + restFraction_;
    uint64_t correction = partsHigh + (parts >> 32);
    restFraction_ = parts & 0xFFFFFFFF;
    time_ += (increment_ & 0x80000000) != 0 ? elapsed - correction : elapsed + correction;
  } else {
    uint64_t period = increment_ >> 24;
    // lastNs_ has already moved on, so time spent standing is not made up once an increment is
    // set.
    if (period == 0) return;  // the clock stands until an increment is set
    uint64_t periodNs = period * kTickNs;
    uint64_t total = elapsed + restNs_;
    // With period 2 (32 ns) and increment 5, 100 ns adds 3 x 5 = 15 and keeps 4 ns for the next
    // call.
    time_ += total / periodNs * (increment_ & 0xFFFFFF);
    restNs_ = total % periodNs;
  }
}

uint64_t GeldaTimesyncModel::Now() {
  Advance();
  CheckTarget();
  return time_;
}

void GeldaTimesyncModel::Set(uint64_t time) {
  // Moves lastNs_ up to now; otherwise the next Advance would add the earlier interval on top of
  // the new time.
  Advance();
  time_ = time;
}

// Fires once per arming, because bit 0 is cleared here. It runs only from Now and from a write of
// the auxiliary control, so a target is noticed at the next such access and not at its exact
// moment.
void GeldaTimesyncModel::CheckTarget() {
  if ((aux_ & 1) == 0) return;
  uint64_t target = uint64_t{targetHigh_} << 32 | targetLow_;
  if (time_ < target) return;
  aux_ &= ~1u;
  ++targetsFired;
  if ((device_.Peek(kTargetClock) & 0x100) != 0) targetOutput = !targetOutput;
}

bool GeldaTimesyncModel::IsTimingFrame(const std::vector<uint8_t>& frame) {
  // The size test comes first to guard the two indexes. A VLAN-tagged frame has its tag type in
  // these bytes and does not match.
  return frame.size() >= 14 && frame[12] == 0x88 && frame[13] == 0xF7;
}

void GeldaTimesyncModel::FrameSent(const std::vector<uint8_t>& frame) {
  if (stampsNever || !IsTimingFrame(frame)) return;
  // A latched stamp is kept: later frames go unstamped until the high word is read.
  if ((txControl_ & 0x10) == 0 || (txControl_ & 1) != 0) return;
  txStamp_ = Now();
  txControl_ |= 1;
  ++txStamps;
}

void GeldaTimesyncModel::FrameReceived(const std::vector<uint8_t>& frame) {
  if (stampsNever || !IsTimingFrame(frame)) return;
  if ((rxControl_ & 0x10) == 0 || (rxControl_ & 1) != 0) return;
  rxStamp_ = Now();
  rxControl_ |= 1;
  // Big-endian in the frame: bytes 0x12 0x34 become 0x1234 and read back as 0x12340000. A shorter
  // frame is still stamped, with id 0.
  sequence_ = frame.size() >= 46 ? uint32_t{frame[44]} << 8 | frame[45] : 0;
  ++rxStamps;
}

bool GeldaTimesyncModel::Read(uint32_t offset, uint32_t* value) {
  switch (offset) {
    case kResidue:
      // Taking the high word here and at the low word keeps a two-part read consistent when the
      // low half wraps in between.
      heldHigh_ = static_cast<uint32_t>(Now() >> 32);
      *value = 0;
      return true;
    case kSystimLow: {
      uint64_t now = Now();
      heldHigh_ = static_cast<uint32_t>(now >> 32);
      *value = static_cast<uint32_t>(now);
      return true;
    }
    case kSystimHigh:
      *value = heldHigh_;
      return true;
    case kIncrement:
      *value = increment_;
      return true;
    case kAdjustLow:
      *value = adjustLow_;
      return true;
    case kTxControl:
      *value = txControl_;
      return true;
    case kTxStampLow:
      *value = static_cast<uint32_t>(txStamp_);
      return true;
    case kTxStampHigh:
      *value = static_cast<uint32_t>(txStamp_ >> 32);
      // Releases the stamp, so the low word has to be read before this one; afterwards a new frame
      // may replace both.
      txControl_ &= ~1u;
      return true;
    case kRxControl:
      *value = rxControl_;
      return true;
    case kRxStampLow:
      *value = static_cast<uint32_t>(rxStamp_);
      return true;
    case kRxStampHigh:
      *value = static_cast<uint32_t>(rxStamp_ >> 32);
      rxControl_ &= ~1u;
      return true;
    case kRxSequenceId:
      *value = sequence_ << 16;
      return true;
    case kAuxControl:
      // Lets a target that is already due fire first, so the arm bit reads clear.
      Now();
      *value = aux_;
      return true;
    case kTargetLow:
      *value = targetLow_;
      return true;
    case kTargetHigh:
      *value = targetHigh_;
      return true;
    default:
      return false;
  }
}

bool GeldaTimesyncModel::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kSystimLow:
      Advance();
      time_ = (time_ & 0xFFFFFFFF00000000ull) | value;
      return true;
    case kSystimHigh:
      Advance();
      time_ = (time_ & 0xFFFFFFFFull) | uint64_t{value} << 32;
      return true;
    case kIncrement:
      // Time up to this write still counts at the old increment.
      Advance();
      increment_ = value;
      return true;
    case kAdjustLow:
      adjustLow_ = value;
      if (adjustOnLow) {
        uint64_t amount = value & 0x3FFFFFFF;
        Set((value & 0x80000000) != 0 ? Now() - amount : Now() + amount);
      }
      return true;
    case kAdjustHigh:
      if (!adjustOnLow) {
        // Uses the low word stored earlier, so low must be written before high: 0x1F4 and then
        // 0x80000000 takes 500 off the time.
        uint64_t amount = uint64_t{value & 0x7FFFFFFF} << 32 | adjustLow_;
        Set((value & 0x80000000) != 0 ? Now() - amount : Now() + amount);
      }
      return true;
    case kTxControl:
      // Bit 0 belongs to the model; a write neither sets nor releases a stamp.
      txControl_ = (txControl_ & 1) | (value & ~1u);
      return true;
    case kRxControl:
      rxControl_ = (rxControl_ & 1) | (value & ~1u);
      return true;
    case kAuxControl:
      Now();
      aux_ = value;
      // A target already passed fires at once, so the target words should be in place before bit 0
      // is set.
      CheckTarget();
      return true;
    case kTargetLow:
      targetLow_ = value;
      return true;
    case kTargetHigh:
      targetHigh_ = value;
      return true;
    case kTxStampLow:
    case kTxStampHigh:
    case kRxStampLow:
    case kRxStampHigh:
    case kRxSequenceId:
    case kResidue:
      return true;  // read-only
    default:
      return false;
  }
}

void AttachGeldaTimesyncModel(GeldaDevice& device, EmulatedPlatform& platform) {
  auto model = std::make_shared<GeldaTimesyncModel>(device, platform.clock);
  // The parts whose increment is a sign-magnitude rate, and the newest
  // ones, which adjust the time with one word.
  GeldaFamily family = device.board.generation.family;
  uint16_t id = device.board.deviceId;
  bool newer = family == GeldaFamily::kGa20 ||
               (family == GeldaFamily::kGa15 &&
                (id == 0x1509 || id == 0x1521 || id == 0x1F40 || id == 0x1F45));
  model->signMagnitude = newer;
  // The two knobs differ: the listed kGa15 devices take the newer rate form but still adjust
  // through two words.
  model->adjustOnLow = family == GeldaFamily::kGa20;
  device.behaviours.push_back(model);
  // The DMA model has to be attached by now, or no frames reach the clock. The callbacks hold a
  // plain pointer; device.behaviours owns the model.
  if (GeldaDmaModel* dma = device.Behaviour<GeldaDmaModel>()) {
    GeldaTimesyncModel* clock = model.get();
    dma->onSent = [clock](const std::vector<uint8_t>& frame) { clock->FrameSent(frame); };
    dma->onDelivered = [clock](const std::vector<uint8_t>& frame) { clock->FrameReceived(frame); };
  }
}

}  // namespace emu
