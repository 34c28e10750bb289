// The flash access register FLA (0x1C; 0x1201C on the ga20 generation) in
// front of a serial NOR part, as a behaviour of the device:
//   bits 0 clock, 1 chip select, 2 data in: driven onto the part only while
//   the interface is granted; bit 3 the part's data out;
//   bit 4 request, bit 5 grant: the grant follows a request after
//   grantAfterReads reads of FLA (never with neverGranted) and falls with
//   the request;
//   bit 31 erases the whole part; bit 30 reads busy for eraseUs afterwards
//   (for ever with busyForever).
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaFlaModel : public GeldaBehaviour {
 public:
  GeldaFlaModel(GeldaDevice& device, std::shared_ptr<SpiNorFlash> part, uint32_t offset = 0x1C)
      : part(std::move(part)), offset_(offset), device_(device) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  std::shared_ptr<SpiNorFlash> part;
  unsigned grantAfterReads = 1;
  bool neverGranted = false;
  uint64_t eraseUs = 1000000;
  bool busyForever = false;
  unsigned wholeErases = 0;

 private:
  bool Granted() const {
    return requested_ && !neverGranted && readsSinceRequest_ >= grantAfterReads;
  }
  uint32_t offset_;
  GeldaDevice& device_;
  uint32_t lines_ = 0;  // bits 0-2
  bool requested_ = false;
  unsigned readsSinceRequest_ = 0;
  uint64_t busyUntilNs_ = 0;
};

}  // namespace emu
