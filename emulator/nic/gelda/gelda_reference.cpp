#include "emulator/nic/gelda/gelda_reference.h"

#include "emulator/nic/gelda/gelda_presets.h"

namespace emu {

std::shared_ptr<PciFunction> AddReferenceAdapterPort(EmulatedPlatform& platform, uint8_t function) {
  GeldaBoard board;
  GeldaPreset("ga19-copper", &board);
  board.name = "reference";
  board.address = PciAddress{0, 1, 0, function};
  board.revision = 0x03;
  board.subsystemVendor = kGeldaVendorId;
  board.subsystem = 0x0001;
  board.multiFunction = function == 0;
  board.memory32 = true;
  board.memoryBase = 0xDF000000u - 0x100000u * function;
  board.registerWindowBytes = 0x100000;
  board.ioBase = static_cast<uint16_t>(0xE000u + 0x20u * function);
  board.ioSize = 0x20;
  return AddGeldaDevice(platform, board)->function;
}

}  // namespace emu
