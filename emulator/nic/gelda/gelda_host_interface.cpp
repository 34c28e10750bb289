/*
 * Plays the firmware side of the host interface on the device's virtual clock. A write to HICR
 * records a command or a reset and sets deadlines; nothing runs in between, and the next read of
 * the affected register compares the deadline with the current time and shows the result. Register
 * contents live in the device and are reached by Peek and Poke, while this object holds the
 * deadlines and the loading flag. A true return means the access was handled here, false leaves it
 * to the rest of the device.
 */
#include "emulator/nic/gelda/gelda_host_interface.h"

namespace emu {

namespace {

constexpr uint32_t kRamFirst = 0x8800;
constexpr uint32_t kRamLast = 0x8EFC;
constexpr uint32_t kHicr = 0x8F00;
constexpr uint32_t kWindowBase = 0x8F40;
constexpr uint32_t kFirmwareStatus = 0x1500;
constexpr uint32_t kFirmwareMode = 0x5B54;
constexpr uint32_t kManc = 0x5820;

constexpr uint32_t kHicrEnable = 1u << 0;
constexpr uint32_t kHicrPending = 1u << 1;
constexpr uint32_t kHicrStatusValid = 1u << 2;
constexpr uint32_t kHicrResetLow = 1u << 6;
constexpr uint32_t kHicrResetHigh = 1u << 7;
constexpr uint32_t kHicrWindowEnable = 1u << 9;
constexpr uint32_t kResetDone = 1u << 18;
constexpr uint32_t kWindowOn = 1u << 16;
constexpr uint32_t kFlexBusy = 1u << 30;

constexpr uint64_t kNever = ~0ull;

}  // namespace

GeldaHostInterface::GeldaHostInterface(GeldaDevice& device) : device_(device) {
  device_.SetDefault(kFirmwareMode, device_.board.generation.firmwareMode);
}

// Drops whatever was still due; the recorded commands, image and reset count survive a power
// cycle.
void GeldaHostInterface::PowerOn() {
  loading_ = false;
  answerAtNs_ = kNever;
  resetDoneAtNs_ = kNever;
  modeAtNs_ = kNever;
}

// The firmware's answer to a command just posted (hicr is the value written).
void GeldaHostInterface::Pending(uint32_t hicr) {
  // Copied now because a later reply overwrites the same RAM.
  std::vector<uint32_t> ram;
  for (uint32_t i = 0; i < 16; ++i) ram.push_back(device_.Peek(kRamFirst + 4 * i));
  commands.push_back(ram);
  // Clearing status valid keeps the previous command's success from being taken for this one's.
  device_.Poke(kHicr, (hicr | kHicrPending) & ~kHicrStatusValid);
}

bool GeldaHostInterface::Read(uint32_t offset, uint32_t* value) {
  uint64_t now = device_.registers().clock().NowNs();
  switch (offset) {
    case kHicr: {
      uint32_t hicr = device_.Peek(kHicr);
      if ((hicr & kHicrPending) != 0 && answerAtNs_ != kNever && now >= answerAtNs_) {
        // Disarmed first, so one command gets one answer however often HICR is polled.
        answerAtNs_ = kNever;
        hicr &= ~kHicrPending;
        // After a reset the command only starts the image: pending clears, with no reply and no
        // status valid, whatever the firmware knob says.
        if (loading_) {
          loading_ = false;
        } else if (firmware == HostFirmware::kAnswers) {
          // A reply longer than the 448 dwords of RAM is cut off.
          for (size_t i = 0; i < reply.size() && kRamFirst + 4 * i <= kRamLast; ++i) {
            device_.Poke(kRamFirst + 4 * static_cast<uint32_t>(i), reply[i]);
          }
          hicr |= kHicrStatusValid;
        }
        device_.Poke(kHicr, hicr);
      }
      hicr &= ~(kHicrEnable | kHicrWindowEnable);
      if (enabled) hicr |= kHicrEnable;
      if (windowEnabled) hicr |= kHicrWindowEnable;
      *value = hicr;
      return true;
    }
    case kFirmwareStatus: {
      uint32_t status = device_.Peek(kFirmwareStatus);
      // The deadline stays armed, so the bit reads 1 until the next reset or power-on.
      if (resetDoneAtNs_ != kNever && now >= resetDoneAtNs_) status |= kResetDone;
      *value = status;
      return true;
    }
    case kFirmwareMode: {
      if (modeAtNs_ != kNever && now >= modeAtNs_) {
        modeAtNs_ = kNever;
        device_.Poke(kFirmwareMode, (1u << 15) | (4u << 1));
      }
      *value = device_.Peek(kFirmwareMode);
      return true;
    }
    case kManc: {
      uint32_t manc = device_.CommonRead(kManc) & ~kFlexBusy;
      if (flexBusyReads > 0) {
        --flexBusyReads;
        manc |= kFlexBusy;
      }
      *value = manc;
      return true;
    }
    default:
      return false;
  }
}

bool GeldaHostInterface::Write(uint32_t offset, uint32_t value) {
  uint64_t now = device_.registers().clock().NowNs();
  if (offset >= kRamFirst && offset <= kRamLast) {
    uint32_t window = device_.Peek(kWindowBase);
    if ((window & kWindowOn) != 0) {
      // Page 2 and offset 0x8810 give 2 * 256 + 4 = dword 516.
      size_t index = ((window >> 10) & 0x3F) * 256 + (offset - kRamFirst) / 4;
      if (image.size() <= index) image.resize(index + 1, 0);
      image[index] = value;
    }
    return false;  // the RAM keeps it too
  }
  if (offset != kHicr) return false;
  uint32_t before = device_.Peek(kHicr);
  // Needs both reset bits with bit 7 rising, so holding bit 7 set does not reset again.
  if ((value & kHicrResetHigh) != 0 && (value & kHicrResetLow) != 0 &&
      (before & kHicrResetHigh) == 0) {
    ++firmwareResets;
    loading_ = true;
    image.clear();
    device_.Poke(kFirmwareStatus, device_.Peek(kFirmwareStatus) & ~kResetDone);
    device_.Poke(kFirmwareMode, device_.Peek(kFirmwareMode) & ~(1u << 15));
    resetDoneAtNs_ = resetNeverDone ? kNever : now + resetUs * 1000;
    // Counted from the same write: with the defaults, reset done comes at 5 ms and the mode at 10
    // ms.
    modeAtNs_ = resetNeverDone || modeNeverReady ? kNever : now + (resetUs + modeUs) * 1000;
  }
  if ((value & kHicrPending) != 0 && (before & kHicrPending) == 0) {
    Pending(value);
    bool silent = loading_ ? newImageNeverStarts : firmware == HostFirmware::kSilent;
    answerAtNs_ = silent ? kNever : now + commandUs * 1000;
    return true;
  }
  // Software cannot withdraw a command: writing 0 to bit 1 leaves it pending until the answer.
  device_.Poke(kHicr, (value & ~kHicrPending) | (before & kHicrPending));
  return true;
}

}  // namespace emu
