// The Gelda controllers' IEEE 1588 clock, in front of the common registers:
//   0xB600 / 0xB604 SYSTIM, low and high: the system time, advancing with the
//     virtual clock. Reading the low word (or the residue 0xB6F8, read first
//     on the newer parts) takes the time; the high word then answers from
//     that reading. Writing a word sets that half of the time.
//   0xB608 the increment: in the classic form (signMagnitude false) bits
//     31-24 the period in 16 ns ticks and bits 23-0 the increment added each
//     period; in the newer form the time counts nanoseconds, corrected by
//     the sign-magnitude rate in 2^-32 units (bit 31 the sign).
//   0xB60C / 0xB610 the time adjustment: classic parts apply low and high
//     (bit 31 subtracts) when the high word is written; with adjustOnLow the
//     low word's bits 29-0 are applied on its write (bit 31 subtracts).
//   0xB614 / 0xB620 transmit and receive stamp control: bit 4 enables, bit 0
//     reads set while a stamp is latched. A frame of EtherType 0x88F7 sent
//     (or received) while stamping is on and nothing is latched latches the
//     time into 0xB618 / 0xB61C (0xB624 / 0xB628); reading the high word
//     releases it. A received stamp keeps the frame's sequence id (bytes 44
//     and 45) in bits 31-16 of 0xB630.
//   0xB640 auxiliary control: bit 0 arms target time 0 (0xB644 / 0xB648);
//     once the time reaches the target the bit clears and, with the output
//     enabled (0x003C bit 8), the target-clock output toggles.
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaTimesyncModel : public GeldaBehaviour {
 public:
  GeldaTimesyncModel(GeldaDevice& device, const VirtualClock& clock);
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  // A frame on the wire: sent by the MAC, or handed to the receive side.
  void FrameSent(const std::vector<uint8_t>& frame);
  void FrameReceived(const std::vector<uint8_t>& frame);

  // The system time now.
  uint64_t Now();

  // Knobs.
  bool signMagnitude = false;  // the newer parts' increment form
  bool adjustOnLow = false;    // the newest parts' one-word adjustment
  bool stampsNever = false;    // frames are never stamped

  // What happened.
  uint64_t targetsFired = 0;
  bool targetOutput = false;  // the target-clock output's level
  uint64_t txStamps = 0;
  uint64_t rxStamps = 0;

 private:
  void Advance();
  void Set(uint64_t time);
  void CheckTarget();
  static bool IsTimingFrame(const std::vector<uint8_t>& frame);

  GeldaDevice& device_;
  const VirtualClock& clock_;
  uint64_t time_ = 0;
  uint64_t lastNs_ = 0;
  uint64_t restNs_ = 0;        // classic form: nanoseconds not yet a whole tick
  uint64_t restFraction_ = 0;  // newer form: the rate's fraction carried
  uint32_t heldHigh_ = 0;
  uint32_t increment_ = 0;
  uint32_t adjustLow_ = 0;
  uint32_t txControl_ = 0, rxControl_ = 0;
  uint64_t txStamp_ = 0, rxStamp_ = 0;
  uint32_t sequence_ = 0;
  uint32_t aux_ = 0;
  uint32_t targetLow_ = 0, targetHigh_ = 0;
};

// Adds the clock to a device; the DMA engine tells it the frames it moves.
void AttachGeldaTimesyncModel(GeldaDevice& device, EmulatedPlatform& platform);

}  // namespace emu
