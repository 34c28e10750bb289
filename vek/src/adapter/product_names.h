// The product names the library hands out of its own, kept in one place:
// the devices of the generic branding table, and the one partner adapter
// whose name depends on its NVM.
#pragma once

#include "vek.h"

// The generic table's devices (the maker's vendor id, any subsystem and
// revision).
#define VEK_GENERIC_NAME_1085 "Vek Embedded Gigabit Controller 1085"
#define VEK_GENERIC_NAME_108D "Vek Embedded Gigabit Controller 108D"
#define VEK_GENERIC_NAME_108E "Vek Embedded Gigabit Controller 108E"
#define VEK_GENERIC_NAME_1A38 "Vek Embedded Gigabit Controller 1A38"
#define VEK_GENERIC_NAME_108F "Vek Embedded Gigabit Controller 108F"

// The partner adapter: its PCI identity, and the name it carries when the
// caller opened it for NVM work and bit 11 of its EEPROM word 3 is clear.
#define VEK_PARTNER_ADAPTER_VENDOR_ID VEK_MAKER_PCI_VENDOR_ID
#define VEK_PARTNER_ADAPTER_DEVICE_ID 0x10E6u
#define VEK_PARTNER_ADAPTER_SUBSYSTEM_VENDOR_ID 0x7B52u
#define VEK_PARTNER_ADAPTER_SUBSYSTEM_ID 0x0D45u
#define VEK_PARTNER_ADAPTER_NAME "Vek Partner Dual Port Gigabit Network Adapter"
#define VEK_PARTNER_ADAPTER_NAME_LENGTH 45u
static_assert(sizeof(VEK_PARTNER_ADAPTER_NAME) == VEK_PARTNER_ADAPTER_NAME_LENGTH + 1,
              "the partner adapter's name is 45 characters");

#define VEK_PARTNER_ADAPTER_EEPROM_WORD 3u
#define VEK_PARTNER_ADAPTER_EEPROM_BIT 0x0800u
