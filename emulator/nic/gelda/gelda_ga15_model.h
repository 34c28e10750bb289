// The ga15 family's own pieces, in front of the common registers:
//   0x0010 EECD bit 8 (NVM present) reads clear with nvmAbsent.
//   0x0020 MDIC and 0x0E04 MDICNFG: power-on values from the generation
//     (SGMII on MDIO in bit 31, the PHY address in bits 25-21).
//   0x102C the two-wire bus driven by software: bit 9 the clock output,
//     bit 10 the data output, driven while bit 11 is clear; bit 12 reads
//     the sensed data line, bit 14 the sensed clock. On the bus: the SFP
//     module's EEPROM (0xA0/0xA2) and the thermal sensor at 0xF8 (register
//     pointer then data; temperatures and limits by register). The bus's
//     knobs (no acknowledge, clock held low, data stuck low) are bus.*.
//   0x0024, 0x5B44, 0x5B48, 0x5B4C: the 8-bit indirect control registers,
//     always ready (bit 31), their writes kept in order; the SerDes
//     registers behind 0x0024 hold what was written (register 4 = 0x10 is
//     SerDes loopback, which the DMA engine loops frames through).
//   0x5B5C SW_FW_SYNC and the configuration-done bits 18-21 of 0x1010 are
//     the sync models (gelda_sync_models.h).
// The SFP module and the SGMII PHYs on I2CCMD are the common ones, filled
// from the generation.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaThermalSensor : public I2cSlave {
 public:
  bool Answers(uint8_t address) const override { return present && address == 0xF8; }
  void Begin(uint8_t address, bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

  bool present = true;
  std::map<uint8_t, uint8_t> registers;
  unsigned writes = 0;

 private:
  uint8_t pointer_ = 0;
  bool pointerSet_ = false;
};

class GeldaGa15Model : public GeldaBehaviour {
 public:
  explicit GeldaGa15Model(GeldaDevice& device);
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;

  bool nvmAbsent = false;
  I2cBus bus;
  std::shared_ptr<GeldaThermalSensor> sensor;
  unsigned clockPulses = 0;  // rising clock outputs on 0x102C
  // The 8-bit indirect control registers 0x0024, 0x5B44, 0x5B48, 0x5B4C
  // (always ready, bit 31): the writes as made.
  std::vector<std::pair<uint32_t, uint32_t>> indirectWrites;
  // The SerDes control registers behind 0x0024 (register in bits 15-8, data
  // in bits 7-0): register 4 = 0x10 loops the serial link back.
  std::map<uint8_t, uint8_t> serdesRegisters;
  bool SerdesLoopback() const {
    auto it = serdesRegisters.find(4);
    return it != serdesRegisters.end() && it->second == 0x10;
  }
  void PowerOn() override { serdesRegisters.clear(); }

 private:
  GeldaDevice& device_;
  bool clock_ = true;
};

void AttachGa15Model(GeldaDevice& device);

}  // namespace emu
