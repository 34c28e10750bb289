// The reference platform's two-port adapter behind the root port in slot 1
// (01:00.0 and 01:00.1): a Gelda ga19 controller (device 0x1F40) with an
// SGMII copper PHY and a copper partner on each port, whose NVM gives the
// ports their MAC addresses, 02:00:00:00:01:00 and 02:00:00:00:01:01 (the
// second with bit 0 of the last byte flipped), which no other board
// shares. It has the identity and places the PCI tree has always given
// it: revision 3, subsystem 0x0001, BAR 0 a 32-bit window of 1 MiB at
// 0xDF000000 (0xDEF00000 for the second port) whose first 128 KiB are the
// controller's registers, BAR 2 32 I/O ports at 0xE000 (0xE020), the
// power-management capability at 0x40 and the PCI Express one at 0xA0.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "emulator/platform/pci_model.h"

namespace emu {

class EmulatedPlatform;

// Port 0's MAC address, as the adapter's NVM holds it.
constexpr uint8_t kReferenceMac[6] = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00};

// Builds port `function` (0 or 1) of the adapter into the PCI tree; its
// GeldaDevice is the platform's component ReferenceAdapterComponent(function).
std::shared_ptr<PciFunction> AddReferenceAdapterPort(EmulatedPlatform& platform, uint8_t function);
std::string ReferenceAdapterComponent(uint8_t function);

}  // namespace emu
