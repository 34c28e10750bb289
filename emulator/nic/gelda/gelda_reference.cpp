#include "emulator/nic/gelda/gelda_reference.h"

#include <stdio.h>

#include "emulator/core/platform.h"
#include "emulator/nic/gelda/gelda_nvm_image.h"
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
  // The platform's own adapter has an address of its own: a board a
  // scenario or a test places has the image's 00:11:22:33:44:55.
  for (unsigned word = 0; word < 3; ++word) {
    board.nvm[word] =
        static_cast<uint16_t>(kReferenceMac[2 * word] | kReferenceMac[2 * word + 1] << 8);
  }
  FixGeldaNvmChecksum(board.nvm);
  std::shared_ptr<GeldaDevice> device = AddGeldaDevice(platform, board);
  // Kept under a name of its own: the "gelda:" components are the
  // controllers a scenario or a test placed (FindGeldaDevice), which tests
  // walk; the platform's own adapter is no part of them.
  char name[32];
  snprintf(name, sizeof(name), "gelda:01:00.%x", function);
  platform.components.erase(name);
  platform.SetComponent(ReferenceAdapterComponent(function), device);
  return device->function;
}

std::string ReferenceAdapterComponent(uint8_t function) {
  return "reference-adapter:01:00." + std::to_string(function);
}

}  // namespace emu
