// The test adapter's EEPROM and PHY management registers: an EEPROM behind
// two word-access registers, an MDIO register engine on a management bus
// with room for PHYs at addresses 0-31, and a register-style front end of the
// two-wire combined register protocol on a bus for PHYs at even device
// addresses. The devices are the shared models; a test attaches the PHYs it
// needs to `mdio` or `i2c`.
//
// Registers at 0x0E00 of the memory BAR:
//   0x00 EEPROM read    write: bit 0 start, bits 31-17 word address; read:
//                       bit 0 done, bits 16-1 the word, bits 31-17 address
//   0x04 EEPROM write   write: bit 0 start, bits 16-1 the word, bits 31-17
//                       address; read: bit 0 done
//   0x10 MDIO command   write: bit 31 start, bits 28-26 operation (0 clause-22
//                       read, 1 clause-22 write, 2 clause-45 address, 3
//                       clause-45 write, 4 clause-45 read), bits 25-21 PHY,
//                       bits 20-16 register or device, bits 15-0 data (or the
//                       register of an address cycle); read: bit 31 ready,
//                       bit 30 error, bits 15-0 the data read
//   0x20 I2C command    write: bit 31 start, bit 24 read, bits 23-16 device
//                       address, bits 15-0 register; read: bit 31 done, bit
//                       30 error (the frame was not taken)
//   0x24 I2C data       the value to write, or the value read
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/register_file.h"

namespace emu {

class TestAdapter;

constexpr uint32_t kTestAdapterPhyNvm = 0x0E00;
constexpr uint32_t kTestAdapterPhyNvmSize = 0x40;
constexpr uint32_t kEepromReadRegister = 0x00;
constexpr uint32_t kEepromWriteRegister = 0x04;
constexpr uint32_t kMdioCommandRegister = 0x10;
constexpr uint32_t kI2cCommandRegister = 0x20;
constexpr uint32_t kI2cDataRegister = 0x24;

constexpr uint32_t kEepromStart = 1u << 0;
constexpr uint32_t kEepromDone = 1u << 0;
constexpr unsigned kEepromDataShift = 1;
constexpr unsigned kEepromAddressShift = 17;

constexpr uint32_t kMdioStart = 1u << 31;
constexpr uint32_t kMdioReady = 1u << 31;
constexpr uint32_t kMdioError = 1u << 30;
constexpr unsigned kMdioOpShift = 26;
constexpr unsigned kMdioPhyShift = 21;
constexpr unsigned kMdioRegisterShift = 16;

constexpr uint32_t kI2cStart = 1u << 31;
constexpr uint32_t kI2cDone = 1u << 31;
constexpr uint32_t kI2cError = 1u << 30;
constexpr uint32_t kI2cRead = 1u << 24;
constexpr unsigned kI2cDeviceShift = 16;

struct TestAdapterPhyNvmConfig {
  uint32_t eepromWords = 256;  // 64 to 32,768
  uint16_t eepromFill = 0xFFFF;
  uint64_t eepromDoneNs = 2000;  // from start to done
  uint64_t mdioReadyNs = 1000;
};

class TestAdapterPhyNvm : public RegisterBlock {
 public:
  TestAdapterPhyNvm(const VirtualClock& clock, const TestAdapterPhyNvmConfig& spec);
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;

  EepromWords eeprom;
  EepromWordAccess eepromRead;
  EepromWordAccess eepromWrite;
  MdioBus mdio;
  MdioRegisterEngine mdioEngine;
  I2cBus i2c;
  uint64_t i2cFrames = 0;  // register reads and writes run on the bus
  bool i2cFails = false;   // every frame is refused

 private:
  void RunI2c(uint32_t command);
  uint16_t i2cData_ = 0;
  bool i2cError_ = false;
  bool i2cRan_ = false;
};

// Adds the block to a test adapter already built.
std::shared_ptr<TestAdapterPhyNvm> AddTestAdapterPhyNvm(TestAdapter& adapter,
                                                        const TestAdapterPhyNvmConfig& spec = {});

}  // namespace emu
