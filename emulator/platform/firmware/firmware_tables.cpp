/*
 * Lays out firmware tables as raw bytes in two RAM ranges of the physical map, guided by the
 * scenario settings. Small builders make each table and its checksum, Place copies the result to
 * its physical address, and the address is noted in the FirmwareTables component, through which it
 * can be found later. The ACPI part runs from the leaves up: the listed tables are placed first,
 * then the RSDT that points at them, then the root pointers that point at the RSDT. Routing,
 * SMBIOS and iBFT tables follow independently. The memory map, with its ECAM windows, and the
 * SMBIOS model have to be in place beforehand, since their contents are read once here.
 */
#include "emulator/platform/firmware/firmware_tables.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "emulator/core/byte_fields.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/physical_memory.h"
#include "emulator/platform/smbios_model.h"

namespace emu {

namespace {

// Addresses in the ACPI area.
const uint64_t kEfiRootPointer = kAcpiAreaBase;
const uint64_t kRsdt = kAcpiAreaBase + 0x100;
const uint64_t kFacp = kAcpiAreaBase + 0x200;
const uint64_t kMcfg = kAcpiAreaBase + 0x300;
const uint64_t kAsf = kAcpiAreaBase + 0x400;
// Addresses in the BIOS area. The SMBIOS model's entry point names its
// structure table at 0xE8000.
const uint64_t kSmbiosTable = 0xE8000;
const uint64_t kRoutingInvalid = 0xF0F00;
const uint64_t kRouting = 0xF1000;
const uint64_t kSmbiosEntry = 0xF2000;
// The structure table may grow up to the routing table above it: 0xF0F00 - 0xE8000 = 0x8F00 bytes.
const size_t kSmbiosTableRoom = kRoutingInvalid - kSmbiosTable;

const uint32_t kAsfLength = 0x60;
const uint32_t kIbftLength = 0x1E0;

// Returns the byte that brings the sum of [from, to) to 0 modulo 256, provided the checksum's own
// byte is still 0 while summing. A sum of 0x30 gives 0xD0; a sum of 0 gives 0x100, which the cast
// cuts to 0.
uint8_t Checksum(const Bytes& data, size_t from, size_t to) {
  uint8_t sum = 0;
  for (size_t i = from; i < to && i < data.size(); ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return static_cast<uint8_t>(0x100 - sum);
}

// Fills a fixed-width field: shorter text is padded with spaces, longer text is cut, and no
// terminator is written. The table grows if the field would end past it.
void PutText(Bytes& data, size_t offset, const std::string& text, size_t width) {
  if (data.size() < offset + width) data.resize(offset + width, 0);
  for (size_t i = 0; i < width; ++i) data[offset + i] = i < text.size() ? text[i] : ' ';
}

void PutU64(Bytes& data, size_t offset, uint64_t value) {
  PutU32(data, offset, static_cast<uint32_t>(value));
  PutU32(data, offset + 4, static_cast<uint32_t>(value >> 32));
}

// A 36-byte table header with its checksum (set once the body is in).
Bytes AcpiTable(const char* signature, uint32_t length) {
  Bytes table(length, 0);
  memcpy(table.data(), signature, 4);
  PutU32(table, 4, length);
  table[8] = 1;  // revision
  PutText(table, 10, "EMUFW", 6);
  PutText(table, 16, "EMUTABLE", 8);
  PutU32(table, 24, 1);
  return table;
}

// Has to be the last change to a table, since a byte altered afterwards upsets the sum. Clearing
// the old checksum first lets a table be sealed again.
void Seal(Bytes& table) {
  table[9] = 0;
  table[9] = Checksum(table, 0, table.size());
}

// "RSD PTR " with the RSDT address: the 20-byte form, or the 36-byte one
// of ACPI 2.0 that the EFI system table names.
Bytes RootPointer(uint32_t rsdt, bool extended) {
  Bytes pointer(extended ? 36 : 20, 0);
  memcpy(pointer.data(), "RSD PTR ", 8);
  PutText(pointer, 9, "EMUFW", 6);
  pointer[15] = extended ? 2 : 0;
  PutU32(pointer, 16, rsdt);
  // The first checksum covers the 20 bytes of the short form. The extended one covers all 36,
  // including this byte and the length at 20, so it has to be computed after both.
  pointer[8] = Checksum(pointer, 0, 20);
  if (extended) {
    PutU32(pointer, 20, 36);
    pointer[32] = Checksum(pointer, 0, 36);
  }
  return pointer;
}

// "BB:DD.F" as the iBFT's u16: bus in bits 15-8, device 7-3, function 2-0.
uint16_t BusDeviceFunction(const std::string& text) {
  // The parts are read as hexadecimal: "02:00.1" gives 0x0201. Text that does not yield three
  // numbers, such as an empty string or one with a segment in front, gives 0.
  unsigned bus = 0, device = 0, function = 0;
  if (sscanf(text.c_str(), "%x:%x.%x", &bus, &device, &function) != 3) return 0;
  return static_cast<uint16_t>((bus & 0xFF) << 8 | (device & 0x1F) << 3 | (function & 7));
}

// Fills the header and the two NIC numbers at offsets 248 and 408 and leaves the other fields 0.
// The checksum comes last, while byte 9 is still 0. A NIC number of 0 is what BusDeviceFunction
// returns for a missing or unreadable location.
Bytes Ibft(const std::string& oemId, uint16_t nic1, uint16_t nic2) {
  Bytes table(kIbftLength, 0);
  memcpy(table.data(), "iBFT", 4);
  PutU32(table, 4, kIbftLength);
  table[8] = 1;
  PutText(table, 10, oemId, 6);
  PutText(table, 16, "EMUISCSI", 8);
  PutU16(table, 248, nic1);
  PutU16(table, 408, nic2);
  table[9] = Checksum(table, 0, table.size());
  return table;
}

// A "$PIR" table announcing `size` bytes (slot entries of 16 bytes after the
// 32-byte header).
Bytes RoutingTable(uint16_t size) {
  // A size of 32 gives a bare header without slots. A size of 64 gives two slots, for bus 0 and
  // bus 1, with the values 1 and 2 in their byte 14.
  Bytes table(size > 32 ? size : 32, 0);
  memcpy(table.data(), "$PIR", 4);
  PutU16(table, 4, 0x0100);  // version 1.0
  PutU16(table, 6, size);
  for (size_t slot = 32; slot + 16 <= table.size(); slot += 16) {
    table[slot] = static_cast<uint8_t>((slot - 32) / 16);  // bus
    table[slot + 1] = static_cast<uint8_t>(0x1C << 3);     // device 0x1c
    table[slot + 14] = static_cast<uint8_t>(1 + (slot - 32) / 16);
  }
  table[31] = Checksum(table, 0, table.size());
  return table;
}

// The ECAM windows of the physical map, as MCFG allocations.
struct Window {
  uint64_t base;
  uint16_t segment;
};

// Looping over the names outside and the ranges inside puts the segment 0 windows first, whatever
// their order in the map. Without a memory map the list is empty, and the MCFG then has no
// allocations.
std::vector<Window> EcamWindows(EmulatedPlatform& platform) {
  std::vector<Window> windows;
  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  if (mem == nullptr) return windows;
  for (const char* name : {"ecam", "ecam-segment1"}) {
    for (const PhysicalMemory::Range& range : mem->Ranges()) {
      if (range.name == name) {
        // The character after "ecam" tells the two names apart: the end of the string means
        // segment 0, the '-' of "ecam-segment1" means segment 1. A further name would need another
        // rule.
        windows.push_back({range.base, static_cast<uint16_t>(name[4] == '\0' ? 0 : 1)});
      }
    }
  }
  return windows;
}

// Copies a table into RAM at a physical address, and copies nothing if its end lies past the
// range. The address must not be below rangeBase; callers that take it from a setting check that
// first.
void Place(RamModel& ram, uint64_t rangeBase, uint64_t physical, const Bytes& bytes) {
  uint64_t offset = physical - rangeBase;
  if (offset + bytes.size() > ram.bytes.size()) return;
  memcpy(ram.bytes.data() + offset, bytes.data(), bytes.size());
}

void Place(RamModel& ram, uint64_t rangeBase, uint64_t physical, const std::string& bytes) {
  Place(ram, rangeBase, physical, Bytes(bytes.begin(), bytes.end()));
}

}  // namespace

// The pointer is good up to the end of the range that holds the address, so a caller reading
// several bytes has to stay within it. Addresses in neither range give nullptr.
uint8_t* FirmwareTables::At(uint64_t physical) {
  if (low && physical >= kLowMemoryBase && physical - kLowMemoryBase < low->bytes.size()) {
    return low->bytes.data() + (physical - kLowMemoryBase);
  }
  if (acpi && physical >= kAcpiAreaBase && physical - kAcpiAreaBase < acpi->bytes.size()) {
    return acpi->bytes.data() + (physical - kAcpiAreaBase);
  }
  return nullptr;
}

std::shared_ptr<FirmwareTables> Firmware(EmulatedPlatform& platform) {
  return platform.Component<FirmwareTables>("firmware");
}

// Returns before registering the component if the memory map or its low range is absent. Later
// steps are optional, and a table that is not built leaves its address at 0.
void BuildFirmwareTables(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  if (mem == nullptr) return;
  const PhysicalMemory::Range* lowRange = mem->Find(kLowMemoryBase, kLowMemorySize);
  if (lowRange == nullptr) return;
  auto tables = std::make_shared<FirmwareTables>();
  platform.SetComponent("firmware", tables);
  // The cast is unchecked, so the low range must be backed by a RamModel.
  tables->low = std::static_pointer_cast<RamModel>(lowRange->model);
  tables->acpi = mem->AddRam(kAcpiAreaBase, kAcpiAreaSize, "acpi-tables");
  RamModel& low = *tables->low;
  RamModel& acpi = *tables->acpi;

  // The tables the RSDT lists, in order.
  std::vector<uint32_t> listed;
  std::string names = settings.Get("firmware.rsdt_tables");
  size_t start = 0;
  // Using <= lets the last name through, and end + 1 then ends the loop. An empty setting yields
  // one empty name that matches nothing, which leaves an RSDT with no entries. Names must match
  // exactly, without spaces around the commas; unknown ones are skipped.
  while (start <= names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    start = end + 1;
    if (name == "FACP") {
      Bytes facp = AcpiTable("FACP", 0x74);
      Seal(facp);
      Place(acpi, kAcpiAreaBase, kFacp, facp);
      tables->facp = kFacp;
      listed.push_back(static_cast<uint32_t>(kFacp));
    } else if (name == "MCFG") {
      std::vector<Window> windows = EcamWindows(platform);
      // Allocations start at 44, after the 36-byte header and 8 reserved bytes, and take 16 bytes
      // apiece. Two windows make a table of 76 bytes.
      Bytes mcfg = AcpiTable("MCFG", static_cast<uint32_t>(44 + 16 * windows.size()));
      for (size_t i = 0; i < windows.size(); ++i) {
        size_t entry = 44 + 16 * i;
        PutU64(mcfg, entry, windows[i].base);
        PutU16(mcfg, entry + 8, windows[i].segment);
        mcfg[entry + 10] = 0;     // start bus
        mcfg[entry + 11] = 0xFF;  // end bus
      }
      Seal(mcfg);
      Place(acpi, kAcpiAreaBase, kMcfg, mcfg);
      // The kernel's copy, which a library started without /dev/mem reads.
      platform.files.AddFile("/sys/firmware/acpi/tables/MCFG",
                             std::string(mcfg.begin(), mcfg.end()), 0400);
      tables->mcfg = kMcfg;
      listed.push_back(static_cast<uint32_t>(kMcfg));
    } else if (name == "ASF!") {
      Bytes asf = AcpiTable("ASF!", kAsfLength);
      Seal(asf);
      Place(acpi, kAcpiAreaBase, kAsf, asf);
      tables->asf = kAsf;
      listed.push_back(static_cast<uint32_t>(kAsf));
    }
  }
  // One 32-bit address per listed table follows the header, so three tables give 36 + 12 = 48
  // bytes.
  uint32_t length = static_cast<uint32_t>(36 + 4 * listed.size());
  Bytes rsdt = AcpiTable("RSDT", length);
  for (size_t i = 0; i < listed.size(); ++i) PutU32(rsdt, 36 + 4 * i, listed[i]);
  Seal(rsdt);
  // A length that says otherwise than the list (a broken or short table).
  if (!settings.Get("firmware.rsdt_length").empty()) {
    // Patched in after sealing: the checksum still belongs to the real length, and the number of
    // bytes placed does not change.
    PutU32(rsdt, 4, SettingNumber(settings.Get("firmware.rsdt_length")));
  }
  Place(acpi, kAcpiAreaBase, kRsdt, rsdt);
  tables->rsdt = kRsdt;

  if (settings.Bool("firmware.legacy_rsdp")) {
    uint64_t at = SettingNumber(settings.Get("firmware.rsdp_address"));
    // The 20-byte pointer has to fit entirely in low memory; otherwise it is not placed and
    // rootPointer stays 0.
    if (at >= kLowMemoryBase && at + 20 <= kLowMemoryBase + kLowMemorySize) {
      Place(low, kLowMemoryBase, at, RootPointer(static_cast<uint32_t>(kRsdt), false));
      tables->rootPointer = at;
    }
  }
  if (settings.Bool("firmware.efi_systab")) {
    Place(acpi, kAcpiAreaBase, kEfiRootPointer, RootPointer(static_cast<uint32_t>(kRsdt), true));
    tables->efiRootPointer = kEfiRootPointer;
    char text[96];
    snprintf(text, sizeof(text), "ACPI20=0x%llx\nSMBIOS=0x%llx\n",
             static_cast<unsigned long long>(kEfiRootPointer),
             static_cast<unsigned long long>(kSmbiosEntry));
    platform.files.AddFile("/sys/firmware/efi/systab", text, 0400);
  }

  std::string routing = settings.Get("firmware.pir");
  // "size32-first" builds both tables. The bare header sits at 0xF0F00, below the valid table at
  // 0xF1000, so an upward scan meets it first.
  if (routing == "size32" || routing == "size32-first") {
    Place(low, kLowMemoryBase, kRoutingInvalid, RoutingTable(32));
    tables->routingInvalid = kRoutingInvalid;
  }
  if (routing == "valid" || routing == "size32-first") {
    Place(low, kLowMemoryBase, kRouting, RoutingTable(64));
    tables->routing = kRouting;
  }

  std::shared_ptr<SmbiosModel> smbios = platform.Component<SmbiosModel>("smbios");
  if (smbios != nullptr && settings.Bool("firmware.smbios_entry")) {
    std::string table = smbios->Table();
    // A larger table would run into the routing tables. In that case neither it nor the entry
    // point is placed.
    if (table.size() <= kSmbiosTableRoom) {
      Place(low, kLowMemoryBase, kSmbiosTable, table);
      Place(low, kLowMemoryBase, kSmbiosEntry, smbios->EntryPoint());
      tables->smbiosEntry = kSmbiosEntry;
      tables->smbiosTable = kSmbiosTable;
    }
  }

  if (settings.Bool("firmware.ibft")) {
    std::string nics = settings.Get("firmware.ibft_nics");
    size_t comma = nics.find(',');
    // Without a comma, substr takes the whole string as the first NIC and the second becomes 0.
    uint16_t nic1 = BusDeviceFunction(nics.substr(0, comma));
    uint16_t nic2 = comma == std::string::npos ? 0 : BusDeviceFunction(nics.substr(comma + 1));
    uint64_t at = SettingNumber(settings.Get("firmware.ibft_address"));
    if (at >= kLowMemoryBase && at + kIbftLength <= kLowMemoryBase + kLowMemorySize) {
      Place(low, kLowMemoryBase, at, Ibft(settings.Get("firmware.ibft_oem_id"), nic1, nic2));
      tables->ibft = at;
    }
    std::string foreign = settings.Get("firmware.ibft_foreign_address");
    uint64_t other = foreign.empty() ? 0 : SettingNumber(foreign);
    // An empty foreign address became 0 above, which lies below low memory and so fails this test.
    if (other >= kLowMemoryBase && other + kIbftLength <= kLowMemoryBase + kLowMemorySize) {
      Place(low, kLowMemoryBase, other, Ibft("OTHRCO", nic1, nic2));
      tables->ibftForeign = other;
    }
  }
}

}  // namespace emu
