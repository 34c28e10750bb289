// The platform firmware's SMBIOS tables, built from parts (structures with
// their formatted bytes and strings) and served as the two files Linux
// exposes: "/sys/firmware/dmi/tables/smbios_entry_point" (the 32-bit entry
// point "_SM_", or the 64-bit one "_SM3_" of 24 bytes that UEFI firmware
// publishes alone) and "/sys/firmware/dmi/tables/DMI" (the structure table). Both are
// live: a test may change the parts, or put raw bytes in place, after the
// platform is built.
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

struct SmbiosStructure {
  uint8_t type = 0;
  uint16_t handle = 0;
  // The formatted area after the 4-byte header.
  std::vector<uint8_t> body;
  std::vector<std::string> strings;
  // Formatted length to write in place of 4 + body size (broken tables).
  std::optional<uint8_t> lengthOverride;

  void Put8(size_t offset, uint8_t value);               // offsets count from the
  void Put16(size_t offset, uint16_t value);             // structure's start, header
  void Put32(size_t offset, uint32_t value);             // included; the body grows
  void PutText(size_t offset, const std::string& text);  // as needed (NUL added)
  // The structure's bytes: header, body, strings and the closing NUL(s).
  std::string Bytes() const;
};

// One record of the firmware status structure: its name and registers 1-6.
struct SmbiosFwStatusRecord {
  std::string name;
  uint32_t registers[6] = {};
};

class SmbiosModel {
 public:
  std::vector<SmbiosStructure> structures;  // the end-of-table structure is added on output
  bool endOfTable = true;                   // append a type-127 structure

  // Raw contents in place of the built ones.
  std::optional<std::string> entryPointOverride;
  std::optional<std::string> tableOverride;
  // Table length to announce in place of the real one.
  std::optional<uint16_t> announcedLength;
  // The 64-bit entry point ("_SM3_") in place of the 32-bit one; it
  // announces the table's maximum size, tableMaximum when set.
  bool entryPoint64 = false;
  std::optional<uint32_t> tableMaximum;

  // Builders; each returns the structure it added.
  SmbiosStructure& AddBiosInformation(const std::string& vendor, const std::string& version,
                                      const std::string& releaseDate);
  // The engine BIOS extension (type 131): product marker at 0x38 and the
  // version's four numbers at 8, 10, 12 and 14.
  SmbiosStructure& AddEngineExtension(const std::string& marker, const uint16_t version[4]);
  // A group association (type 14) whose first item is of itemType.
  SmbiosStructure& AddGroup(const std::string& name, uint8_t itemType);
  // The firmware status structure of the given OEM type.
  SmbiosStructure& AddFwStatus(uint8_t type, const std::vector<SmbiosFwStatusRecord>& records,
                               uint8_t layoutVersion = 1);
  SmbiosStructure& Add(const SmbiosStructure& structure);

  std::string Table() const;
  std::string EntryPoint() const;

 private:
  uint16_t nextHandle_ = 0;
};

// The platform's SMBIOS model and its two files (made on first use).
std::shared_ptr<SmbiosModel> Smbios(EmulatedPlatform& platform);

// The reference tables and the "smbios.*" settings. The firmware status
// copy defaults to the registers the PCI model holds at build time, so it
// runs after BuildEnginePci.
void BuildSmbios(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
