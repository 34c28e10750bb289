/*
 * Decodes register accesses for three device front ends and forwards them to shared models. A
 * write with a start bit begins an operation, and later reads report done, error and data. The two
 * EEPROM registers work on one word store and, like MDIO, take virtual time to finish, whereas an
 * I2C frame runs inside the write that starts it. AddTestAdapterPhyNvm places the block in an
 * adapter's register file.
 */
#include "emulator/nic/test_adapter/test_adapter_phy_nvm.h"

#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/test_adapter/test_adapter.h"

namespace emu {

namespace {

EepromWordAccessLayout Layout() {
  EepromWordAccessLayout layout;
  layout.startBit = 0;
  layout.doneBit = 0;  // start when written, done when read
  layout.dataShift = kEepromDataShift;
  layout.addressShift = kEepromAddressShift;
  layout.addressBits = 15;
  return layout;
}

}  // namespace

// The member order in the class matters: eeprom and mdio are built before the engines that are
// handed them.
TestAdapterPhyNvm::TestAdapterPhyNvm(const VirtualClock& clock, const TestAdapterPhyNvmConfig& spec)
    : eeprom(spec.eepromWords, spec.eepromFill),
      eepromRead(clock, eeprom, false),
      eepromWrite(clock, eeprom, true),
      mdioEngine(clock, mdio),
      i2c(clock) {
  eepromRead.layout = Layout();
  eepromWrite.layout = Layout();
  eepromRead.doneNs = spec.eepromDoneNs;
  eepromWrite.doneNs = spec.eepromDoneNs;
  mdioEngine.readyNs = spec.mdioReadyNs;
}

uint32_t TestAdapterPhyNvm::Read(uint64_t offset, unsigned width) {
  (void)width;
  switch (offset) {
    case kEepromReadRegister:
      return eepromRead.ReadRegister();
    case kEepromWriteRegister:
      return eepromWrite.ReadRegister() & kEepromDone;
    case kMdioCommandRegister: {
      uint32_t value = mdioEngine.Ready() ? kMdioReady : 0;
      if (mdioEngine.Error()) value |= kMdioError;
      return value | mdioEngine.Data();
    }
    case kI2cCommandRegister:
      return (i2cRan_ ? kI2cDone : 0) | (i2cError_ ? kI2cError : 0);
    case kI2cDataRegister:
      return i2cData_;
    default:
      return 0;
  }
}

void TestAdapterPhyNvm::Write(uint64_t offset, uint32_t value, unsigned width) {
  (void)width;
  switch (offset) {
    case kEepromReadRegister:
      eepromRead.WriteRegister(value);
      break;
    case kEepromWriteRegister:
      eepromWrite.WriteRegister(value);
      break;
    case kMdioCommandRegister: {
      if ((value & kMdioStart) == 0) break;
      static const MdioOp kOps[] = {MdioOp::kRead22, MdioOp::kWrite22, MdioOp::kAddress45,
                                    MdioOp::kWrite45, MdioOp::kRead45};
      unsigned op = value >> kMdioOpShift & 7;
      // Operations 5 to 7 have no table entry and are dropped before the engine sees them. For
      // example, 0x90230001 gives operation 4, a clause-45 read, on PHY 1, device 3.
      if (op >= sizeof kOps / sizeof kOps[0]) break;
      mdioEngine.Start(kOps[op], value >> kMdioPhyShift & 31, value >> kMdioRegisterShift & 31,
                       static_cast<uint16_t>(value));
      break;
    }
    case kI2cCommandRegister:
      if (value & kI2cStart) RunI2c(value);
      break;
    case kI2cDataRegister:
      i2cData_ = static_cast<uint16_t>(value);
      break;
    default:
      break;
  }
}

void TestAdapterPhyNvm::RunI2c(uint32_t command) {
  uint8_t device = static_cast<uint8_t>(command >> kI2cDeviceShift);
  uint16_t reg = static_cast<uint16_t>(command);
  ++i2cFrames;
  // Nothing clears this flag, so done stays set from the first frame on, and a refused frame
  // reports done together with error.
  i2cRan_ = true;
  if (i2cFails) {
    i2cError_ = true;
    return;
  }
  if (command & kI2cRead) {
    // Preset to all ones, the value the data register shows if a failed read leaves it alone.
    uint16_t value = 0xFFFF;
    i2cError_ = !I2cCombinedRead(i2c, device, reg, &value);
    i2cData_ = value;
  } else {
    i2cError_ = !I2cCombinedWrite(i2c, device, reg, i2cData_);
  }
}

std::shared_ptr<TestAdapterPhyNvm> AddTestAdapterPhyNvm(TestAdapter& adapter,
                                                        const TestAdapterPhyNvmConfig& spec) {
  RegisterFile& file = adapter.registers();
  auto block = std::make_shared<TestAdapterPhyNvm>(file.clock(), spec);
  // When the register file refuses the range, the new block is released and the caller gets null.
  if (!file.Add(kTestAdapterPhyNvm, kTestAdapterPhyNvmSize, block, "phy-nvm")) return nullptr;
  return block;
}

}  // namespace emu
