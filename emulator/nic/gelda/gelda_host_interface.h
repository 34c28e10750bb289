// The manageability firmware's host interface of a Gelda controller, as the
// hardware code meets it:
//   0x8800-0x8EFF  host-interface RAM (dwords); the firmware's DHCP cookie
//                  sits in its last 16 bytes (0x8EF0); while 0x8F40 bit 16 is
//                  set the RAM is a 1 KiB window onto the firmware image at
//                  page (bits 10 and up) x 1024 bytes
//   0x8F00 HICR    bit 0 interface enabled and bit 9 RAM window enabled
//                  (knobs); bit 1 command pending: the scripted firmware
//                  answers after commandUs (reply in the RAM, bit 2 status
//                  valid), fails it (bit 1 clears, bit 2 stays clear) or
//                  never answers; bits 6 and 7 reset the firmware: 0x1500
//                  bit 18 after resetUs, then 0x5B54 valid in mode 4 after
//                  modeUs; the next command starts the loaded image
//   0x5B54         firmware mode (bits 1-3) and valid (bit 15)
//   0x5820 MANC    bit 30 flex window busy for flexBusyReads reads
#pragma once

#include <stdint.h>

#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

enum class HostFirmware { kAnswers, kFails, kSilent };

class GeldaHostInterface : public GeldaBehaviour {
 public:
  explicit GeldaHostInterface(GeldaDevice& device);

  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  bool enabled = true;         // HICR bit 0
  bool windowEnabled = false;  // HICR bit 9
  HostFirmware firmware = HostFirmware::kAnswers;
  uint64_t commandUs = 2000;
  std::vector<uint32_t> reply;  // written at 0x8800 when a command is answered
  uint64_t resetUs = 5000;
  bool resetNeverDone = false;
  uint64_t modeUs = 5000;
  bool modeNeverReady = false;
  bool newImageNeverStarts = false;
  uint32_t flexBusyReads = 0;

  // What reached the firmware: each command's first 16 dwords of RAM, and
  // the image written through the RAM window (dwords).
  std::vector<std::vector<uint32_t>> commands;
  std::vector<uint32_t> image;
  unsigned firmwareResets = 0;

 private:
  void Pending(uint32_t hicr);

  GeldaDevice& device_;
  bool loading_ = false;
  // Virtual times of what the firmware does next (~0: never).
  uint64_t answerAtNs_ = ~0ull;
  uint64_t resetDoneAtNs_ = ~0ull;
  uint64_t modeAtNs_ = ~0ull;
};

}  // namespace emu
