// The firmware tables the library finds in physical memory: the ACPI root
// pointer (in the BIOS area, or named by the EFI system table file), the
// root table's list, the MCFG allocations and the ASF table, the PCI
// interrupt routing table "$PIR", the SMBIOS entry point and the iSCSI boot
// table in low memory. Input: a byte choosing the reader, a count of
// records, then records that change the platform's tables before the
// library looks: a kind byte, then
//   0: bytes into a table: the table, a 16-bit offset, a count and the bytes;
//   1: a 32-bit address into a table: the table, an offset, the table whose
//      address is written (or any number) and a signed step from it;
//   2: a number into a table: the table, an offset, a choice among the
//      lengths and limits that matter (or any number);
//   3: the EFI system table file's text: a count and the bytes;
// and what the reader takes (the caller's buffer sizes, a location).
//
// After each run, beside the shared checks: every mapping is given back, a
// routing table handed over is a whole "$PIR" table within the caller's
// buffer, and an SMBIOS table handed over fits the caller's buffer.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "emulator/platform/firmware/firmware_tables.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/firmware_tables.h"

namespace {

constexpr int kRecords = 24;
constexpr uint32_t kTableReach = 0x200;

uint64_t TableAddress(const emu::FirmwareTables& t, uint32_t which) {
  const uint64_t addresses[] = {t.rootPointer, t.efiRootPointer, t.rsdt,        t.mcfg,
                                t.asf,         t.routing,        t.smbiosEntry, t.ibft};
  return which < sizeof(addresses) / sizeof(addresses[0]) ? addresses[which] : 0;
}
constexpr uint32_t kTables = 8;

void Put(emu::FirmwareTables& t, uint64_t at, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (uint8_t* to = t.At(at + i)) *to = bytes[i];
  }
}

void PutLe32(emu::FirmwareTables& t, uint64_t at, uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Put(t, at, bytes, 4);
}

void Change(fuzz::Stream& stream, emu::EmulatedPlatform& p, emu::FirmwareTables& t) {
  const uint32_t kind = stream.Below(4);
  if (kind == 3) {
    const fuzz::Bytes text = stream.Take(stream.Below(80));
    p.files.Remove("/sys/firmware/efi/systab");
    p.files.AddFile("/sys/firmware/efi/systab", std::string(text.begin(), text.end()), 0400);
    return;
  }
  const uint64_t base = TableAddress(t, stream.Below(kTables));
  const uint64_t at = base + stream.U16() % kTableReach;
  if (base == 0) return;
  if (kind == 0) {
    const fuzz::Bytes bytes = stream.Take(stream.Below(48));
    Put(t, at, bytes.data(), bytes.size());
  } else if (kind == 1) {
    const uint32_t target = stream.Below(kTables + 1);
    const int8_t step = static_cast<int8_t>(stream.Byte());
    const uint64_t address = target < kTables ? TableAddress(t, target) : stream.U32();
    PutLe32(t, at, static_cast<uint32_t>(address + step));
  } else {
    const uint32_t values[] = {0, 1, 20, 32, 36, 44, 48, 60, 0x1E0, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    const uint32_t pick = stream.Below(sizeof(values) / sizeof(values[0]) + 1);
    const uint32_t value = pick < sizeof(values) / sizeof(values[0]) ? values[pick] : stream.U32();
    PutLe32(t, at, value);
  }
}

// One of the library's readers of the tables (each scan maps the BIOS area
// step by step, so one a run keeps the runs quick).
void Look(uint32_t which, fuzz::Stream& stream) {
  if (VekInitializeOsEx(0x101) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
  switch (which) {
    case 0:
      VekTestBiosAcpi();
      break;
    case 1:
      VekTestBiosPciE();
      break;
    case 2: {
      uint32_t ecam = 0;
      if (VekGetPciExpressBaseAddress(&ecam) == VEK_SUCCESS && ecam == 0) {
        fuzz::Finding("an ECAM window at 0 reported");
      }
      // The allocations are cached: a second look takes them from there.
      DeviceLocation location = {};
      location.Bus = static_cast<uint8_t>(stream.Byte());
      location.Segment = static_cast<uint16_t>(stream.Below(3));
      uint64_t address = 0;
      _VekGetPciExpressBaseAddress(location, &address);
      break;
    }
    case 3: {
      // Exact heap blocks: a copy past the caller's size is found.
      const uint32_t room = 16u * (1 + stream.Below(64));
      uint8_t* routing = static_cast<uint8_t*>(malloc(room));
      uint32_t routingSize = room;
      if (VekGetPciIrqRoutingTable(routing, &routingSize) == VEK_SUCCESS) {
        if (routingSize > room) fuzz::Finding("a routing table larger than the buffer");
        if (routingSize <= 32 || routingSize % 16 != 0 || memcmp(routing, "$PIR", 4) != 0) {
          fuzz::Finding("a routing table handed over that is no whole table");
        }
      }
      free(routing);
      break;
    }
    case 4: {
      uint8_t* entry = static_cast<uint8_t*>(malloc(31));
      const uint32_t room = 1 + stream.U16() % 0x2000;
      uint8_t* table = static_cast<uint8_t*>(malloc(room));
      uint32_t length = room;
      if (VekGetSmbiosTables(entry, table, &length) == VEK_SUCCESS && length > room) {
        fuzz::Finding("an SMBIOS table larger than the buffer");
      }
      free(table);
      free(entry);
      break;
    }
    default: {
      DeviceLocation location = {};
      location.Bus = static_cast<uint8_t>(1 + stream.Below(2));
      VekIsAdapterIscsiBoot(&location);
      break;
    }
  }
  VekExitOs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint32_t which = stream.Below(6);
  // The root pointer at the first step of its search.
  fuzz::Run run({"firmware.rsdp_address=0xE0000"}, fuzz::PlatformKind::kKept);
  emu::EmulatedPlatform& p = run.platform();
  std::shared_ptr<emu::FirmwareTables> tables = emu::Firmware(p);
  if (!tables) fuzz::Finding("the platform has no firmware tables");
  // The kept platform's tables and EFI file, put back at the input's end.
  static const std::vector<uint8_t> low = tables->low->bytes;
  static const std::vector<uint8_t> acpi = tables->acpi->bytes;
  const std::shared_ptr<emu::Node> systab = p.files.Get("/sys/firmware/efi/systab");
  run.Restore([&p, tables, systab] {
    tables->low->bytes = low;
    tables->acpi->bytes = acpi;
    p.files.Remove("/sys/firmware/efi/systab");
    if (systab) p.files.AddFile("/sys/firmware/efi/systab", systab->data, systab->mode & 07777);
  });
  const uint32_t records = stream.Below(kRecords + 1);
  for (uint32_t i = 0; i < records && !stream.AtEnd(); ++i) Change(stream, p, *tables);
  const fuzz::Holdings holdings(p);
  run.Code([&] { Look(which, stream); });
  holdings.Check();
  return 0;
}
