// The ga20 generation's firmware-update register 0x12108: bit 29 (done)
// reads set while no update runs, as after a good earlier update, or clear
// with previousFailed until the next start. A write with bit 31 starts an update: bit 29 then
// reads clear for authUs, or for ever with authNever, and the update ends
// with bit 30 set when rejectImage (the firmware refused the image).
// starts counts the updates started.
#pragma once

#include <stdint.h>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaFwUpdateModel : public GeldaBehaviour {
 public:
  explicit GeldaFwUpdateModel(GeldaDevice& device) : device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  void PowerOn() override;

  uint64_t authUs = 1000000;
  bool authNever = false;
  bool rejectImage = false;
  bool previousFailed = false;
  unsigned starts = 0;

 private:
  GeldaDevice& device_;
  bool running_ = false;
  bool rejected_ = false;
  uint64_t doneNs_ = 0;
};

// Puts the model in front of the device's own registers.
GeldaFwUpdateModel* AttachGa20FwUpdateModel(GeldaDevice& device);

}  // namespace emu
