#include "emulator/nic/gelda/gelda_ga15_model.h"

#include "emulator/nic/gelda/gelda_sync_models.h"

namespace emu {

namespace {

constexpr uint32_t kEecd = 0x0010;
constexpr uint32_t kEecdPresent = 1u << 8;
constexpr uint32_t kI2cParams = 0x102C;
constexpr uint32_t kClockOut = 1u << 9;
constexpr uint32_t kDataOut = 1u << 10;
constexpr uint32_t kDataRelease = 1u << 11;
constexpr uint32_t kDataIn = 1u << 12;
constexpr uint32_t kClockIn = 1u << 14;
constexpr uint32_t kIndirectReady = 1u << 31;

bool IsIndirectControl(uint32_t offset) {
  return offset == 0x0024 || offset == 0x5B44 || offset == 0x5B48 || offset == 0x5B4C;
}

}  // namespace

void GeldaThermalSensor::Begin(uint8_t address, bool read) {
  (void)address;
  if (!read) pointerSet_ = false;
}

bool GeldaThermalSensor::Write(uint8_t byte) {
  if (!pointerSet_) {
    pointer_ = byte;
    pointerSet_ = true;
    return true;
  }
  registers[pointer_++] = byte;
  ++writes;
  return true;
}

uint8_t GeldaThermalSensor::Read() {
  auto it = registers.find(pointer_++);
  return it == registers.end() ? 0 : it->second;
}

GeldaGa15Model::GeldaGa15Model(GeldaDevice& device)
    : bus(device.registers().clock()),
      sensor(std::make_shared<GeldaThermalSensor>()),
      device_(device) {}

bool GeldaGa15Model::Read(uint32_t offset, uint32_t* value) {
  if (IsIndirectControl(offset)) {
    *value = device_.Peek(offset) | kIndirectReady;
    return true;
  }
  switch (offset) {
    case kEecd:
      if (!nvmAbsent) return false;
      *value = device_.CommonRead(kEecd) & ~kEecdPresent;
      return true;
    case kI2cParams: {
      uint32_t v = device_.Peek(kI2cParams) & ~(kDataIn | kClockIn);
      if (bus.Data()) v |= kDataIn;
      if (bus.Clock()) v |= kClockIn;
      *value = v;
      return true;
    }
    default:
      return false;
  }
}

bool GeldaGa15Model::Write(uint32_t offset, uint32_t value) {
  if (IsIndirectControl(offset)) {
    device_.Poke(offset, value & ~kIndirectReady);
    indirectWrites.push_back({offset, value});
    if (offset == 0x0024) {
      serdesRegisters[static_cast<uint8_t>(value >> 8)] = static_cast<uint8_t>(value);
    }
    return true;
  }
  if (offset != kI2cParams) return false;
  device_.Poke(kI2cParams, value & ~(kDataIn | kClockIn));
  bool clock = (value & kClockOut) != 0;
  bool data = (value & kDataRelease) != 0 || (value & kDataOut) != 0;
  if (clock && !clock_) ++clockPulses;
  clock_ = clock;
  bus.SetMaster(clock, data);
  return true;
}

void AttachGa15Model(GeldaDevice& device) {
  const GeldaGeneration& generation = device.board.generation;
  device.behaviours.push_back(std::make_shared<GeldaSwFwSync>(device));
  device.behaviours.push_back(std::make_shared<GeldaConfigDone>(device));
  auto model = std::make_shared<GeldaGa15Model>(device);
  device.behaviours.push_back(model);
  if (generation.mdic != 0) device.SetDefault(0x0020, generation.mdic);
  // The SFP module's EEPROM is the device's; the bus only borrows it.
  model->bus.Attach(std::shared_ptr<I2cSlave>(&device.sfp, [](I2cSlave*) {}));
  model->sensor->present = generation.thermalSensor;
  model->bus.Attach(model->sensor);
  device.sfp.present = generation.sfp;
  device.sfpOnI2c = generation.sfp;
  if (generation.sfp) {
    device.sfp.SetByte(0, generation.sfpIdentifier);
    device.sfp.SetByte(6, generation.sfpCompliance);
  }
  for (unsigned address : generation.i2cPhyAddresses) {
    device.i2cPhys[address] =
        std::make_shared<Clause22Phy>(device.registers().clock(), generation.i2cPhyId);
  }
}

}  // namespace emu
