// The tables the platform firmware leaves in physical memory: the ACPI root
// pointer in the legacy BIOS area (and its copy named by the EFI system
// table file "/sys/firmware/efi/systab"), the RSDT with an MCFG over the
// ECAM windows the chipset and the second segment have and an "ASF!" table,
// the PCI interrupt routing table "$PIR", the SMBIOS "_SM_" entry point over
// the structure table of the SMBIOS model, and the iSCSI boot firmware table
// in low memory.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "emulator/core/mmio.h"
#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

// The ACPI tables, the EFI root pointer and the SMBIOS structure table live
// in a reserved RAM range of their own.
constexpr uint64_t kAcpiAreaBase = 0xBFF00000;
constexpr uint64_t kAcpiAreaSize = 0x10000;

// Where each table went (0: not built), for tests.
struct FirmwareTables {
  uint64_t rootPointer = 0;
  uint64_t efiRootPointer = 0;
  uint64_t rsdt = 0;
  uint64_t facp = 0;
  uint64_t mcfg = 0;
  uint64_t asf = 0;
  uint64_t routing = 0;         // the valid "$PIR"
  uint64_t routingInvalid = 0;  // one announcing 32 bytes
  uint64_t smbiosEntry = 0;
  uint64_t smbiosTable = 0;
  uint64_t ibft = 0;
  uint64_t ibftForeign = 0;
  std::shared_ptr<RamModel> low;   // 0xA0000-0xFFFFF
  std::shared_ptr<RamModel> acpi;  // kAcpiAreaBase

  // Bytes at a physical address in either range (tests poke the tables).
  uint8_t* At(uint64_t physical);
};

// The platform's table layout, or nullptr before BuildFirmwareTables.
std::shared_ptr<FirmwareTables> Firmware(EmulatedPlatform& platform);

// The tables of the "firmware.*" settings; needs the physical memory map,
// the ECAM windows and the SMBIOS model.
void BuildFirmwareTables(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
