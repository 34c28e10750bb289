// The ga02 controller's management pins: MDIO bit-banged on device control
// (bit 20 data, bit 21 clock, bit 24 data driven by the MAC, bit 25 clock
// driven by the MAC), decoded into clause-22 frames onto the device's MDIO
// bus; the PHY's reset line on CTRL_EXT (bit 8 output, bit 4 its level: the
// PHY is reset when the line rises again); and the fibre's signal-detect
// pin (device control bit 19), which on this family reads 0 while a signal
// is there.
#pragma once

#include "emulator/nic/common/mdio_frame_decoder.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaGa02Model : public GeldaBehaviour {
 public:
  explicit GeldaGa02Model(GeldaDevice& device) : decoder(device.mdio), device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  MdioFrameDecoder decoder;
  unsigned phyResetPulses = 0;

 private:
  GeldaDevice& device_;
};

void AttachGa02Model(GeldaDevice& device);

}  // namespace emu
