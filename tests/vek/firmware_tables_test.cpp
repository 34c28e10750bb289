// The firmware tables in emulated physical memory: the ACPI root pointer
// and RSDT, the MCFG that locates the ECAM windows and the accesses through
// them, the ASF table, "$PIR", the SMBIOS entry point and the iSCSI boot
// table.

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/platform/firmware/firmware_tables.h"
#include "emulator/platform/physical_memory.h"
#include "emulator/platform/smbios_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/firmware_tables.h"
#include "vek/src/pci_express.h"

namespace vektest {
namespace {

const DeviceLocation kNic = Location(1, 0, 0);
const DeviceLocation kNic1 = Location(1, 0, 1);

class FirmwareTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { Build({}); }
  void TearDown() override { Stop(); }

  // A fresh platform from the reference scenario with more settings, and
  // the layer started on it.
  void Build(const std::vector<std::string>& settings) {
    Stop();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  }
  void Stop() {
    if (session_ != nullptr) VekExitOs();
    session_.reset();
    platform_.reset();
  }

  emu::EmulatedPlatform& platform() { return *platform_; }
  emu::PciFunction& Function(uint8_t bus, uint8_t device, uint8_t function) {
    return *emu::Pci(*platform_)->Find(Address(bus, device, function));
  }
  uint8_t* Memory(uint64_t physical) { return emu::Firmware(*platform_)->At(physical); }
  unsigned Mappings() { return emu::PhysMem(*platform_)->mappingsMade; }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

TEST_F(FirmwareTablesTest, EcamReadsAndWritesTheSameSpaceAsSysfs) {
  emu::PciFunction& nic = Function(1, 0, 0);
  for (uint32_t at = 0x40; at < 4096; ++at) nic.Set8(at, static_cast<uint8_t>(at * 5 + 1));
  for (uint32_t i = 0; i < 1024; ++i) {
    uint32_t ecam = 0, sysfs = 0;
    ASSERT_EQ(_VekGenericReadPciExConfig32(kNic, i, &ecam), VEK_SUCCESS) << i;
    ASSERT_EQ(VekReadPciExConfig32(kNic, i, &sysfs), VEK_SUCCESS) << i;
    ASSERT_EQ(ecam, sysfs) << i;
  }
  struct Range {
    uint32_t offset, count;
  };
  for (Range r :
       {Range{0x60, 28}, Range{0x100, 0x300}, Range{0x41, 6}, Range{0x40, 6}, Range{0xFFE, 2}}) {
    SCOPED_TRACE(r.offset);
    std::vector<uint8_t> ecam(r.count), sysfs(r.count);
    ASSERT_EQ(_VekGenericReadPciExConfigSpace(kNic, r.offset, r.count, ecam.data()), VEK_SUCCESS);
    ASSERT_EQ(VekReadPciExConfigspace(kNic, r.offset, r.count, sysfs.data()), VEK_SUCCESS);
    EXPECT_EQ(ecam, sysfs);
  }
  uint8_t buffer[8];
  EXPECT_EQ(_VekGenericReadPciExConfigSpace(kNic, 4092, 8, buffer), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGenericReadPciExConfigSpace(kNic, 4096, 0, buffer), VEK_INVALID_PARAMETER);
  uint32_t value = 0;
  EXPECT_EQ(_VekGenericReadPciExConfig32(kNic, 1024, &value), VEK_INVALID_PARAMETER);

  nic.SetWritable(0x200, 4, 0xFFFFFFFF);
  nic.SetWritable(0x204, 4, 0xFFFFFFFF);
  EXPECT_EQ(_VekGenericWritePciExConfig32(kNic, 0x80, 0x01020304), VEK_SUCCESS);
  EXPECT_EQ(nic.Get32(0x200), 0x01020304u);
  const uint8_t bytes[3] = {0xA1, 0xA2, 0xA3};
  uint32_t after = nic.Get32(0x204);
  EXPECT_EQ(_VekGenericWritePciExConfigSpace(kNic, 0x203, 3, bytes), VEK_SUCCESS);
  EXPECT_EQ(nic.Get32(0x200), 0xA1020304u);
  EXPECT_EQ(nic.Get32(0x204), (after & 0xFFFF0000u) | 0xA3A2u);
  // Every window is given back.
  EXPECT_EQ(platform().mmio.Count(), 0u);
}

TEST_F(FirmwareTablesTest, TheMcfgIsFoundOnceAndCached) {
  unsigned before = Mappings();
  uint32_t base = 0;
  ASSERT_EQ(VekGetPciExpressBaseAddress(&base), VEK_SUCCESS);
  EXPECT_EQ(base, 0xE0000000u);
  unsigned first = Mappings() - before;
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, 8192u + 8u);

  before = Mappings();
  uint64_t address = 0;
  ASSERT_EQ(_VekGetPciExpressBaseAddress(kNic1, &address), VEK_SUCCESS);
  EXPECT_EQ(address, 0xE0000000ull | 1u << 20 | 1u << 12);
  EXPECT_EQ(Mappings(), before);  // no search and no window mapped
  EXPECT_EQ(VekGetPciExpressBaseAddress(nullptr), VEK_INVALID_PARAMETER);

  // Nothing is cached while there is no MCFG: the next request searches.
  Build({"firmware.rsdt_tables=FACP,ASF!"});
  EXPECT_EQ(VekGetPciExpressBaseAddress(&base), VEK_ACPI_TABLE_NOT_FOUND);
  before = Mappings();
  EXPECT_EQ(VekGetPciExpressBaseAddress(&base), VEK_ACPI_TABLE_NOT_FOUND);
  EXPECT_GT(Mappings(), before);
  EXPECT_EQ(VekTestBiosPciE(), VEK_ACPI_TABLE_NOT_FOUND);
  EXPECT_EQ(VekTestBiosAcpi(), VEK_SUCCESS);
  uint32_t length = 0;
  EXPECT_EQ(_VekGetAcpiAsfBaseAddress(&length, 0xE0000), emu::kAcpiAreaBase + 0x400);
  EXPECT_EQ(length, 0x60u);
}

TEST_F(FirmwareTablesTest, WithoutALegacyRootPointerTheEfiSystemTableNamesIt) {
  Build({"firmware.legacy_rsdp=0"});
  EXPECT_EQ(VekTestBiosAcpi(), VEK_RSDP_TABLE_NOT_FOUND);
  EXPECT_EQ(VekTestBiosPciE(), VEK_RSDP_TABLE_NOT_FOUND);
  uint32_t base = 0;
  EXPECT_EQ(VekGetPciExpressBaseAddress(&base), VEK_SUCCESS);
  EXPECT_EQ(base, 0xE0000000u);
  EXPECT_EQ(_VekFindEfiRsdPtrStructureTable(), emu::kAcpiAreaBase);

  // A file that does not begin with the line, or no file, names nothing.
  struct Case {
    const char* text;
    uint64_t expected;
  };
  const Case cases[] = {
      {"ACPI20=0xbff00000\nSMBIOS=0xf2000\n", 0xBFF00000},
      {"ACPI20=0x1BFF00000\n", 0x1BFF00000ull},  // above 4 GiB, not cut to 32 bits
      {"SMBIOS=0xf2000\nACPI20=0xbff00000\n", 0},
      {"ACPI20=0x\n", 0},
      {"ACPI20=0xbff0zz00\n", 0},
      {"ACPI20=0x11223344556677889\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform().files.AddFile("/sys/firmware/efi/systab", c.text, 0400);
    EXPECT_EQ(_VekFindEfiRsdPtrStructureTable(), c.expected);
  }
  platform().files.Remove("/sys/firmware/efi/systab");
  EXPECT_EQ(_VekFindEfiRsdPtrStructureTable(), 0u);
  _VekResetAcpiMcfgCache();
  EXPECT_EQ(VekGetPciExpressBaseAddress(&base), VEK_ACPI_TABLE_NOT_FOUND);
}

TEST_F(FirmwareTablesTest, TheRsdtLengthBoundsTheTablesExamined) {
  struct Case {
    const char* length;
    VekStatus pciE;
    VekStatus acpi;
  };
  const Case cases[] = {
      {"48", VEK_SUCCESS, VEK_SUCCESS},
      {"44", VEK_SUCCESS, VEK_ACPI_TABLE_NOT_FOUND},  // FACP and MCFG only
      {"40", VEK_ACPI_TABLE_NOT_FOUND, VEK_ACPI_TABLE_NOT_FOUND},
      {"36", VEK_ACPI_TABLE_NOT_FOUND, VEK_ACPI_TABLE_NOT_FOUND},
      {"20", VEK_ACPI_TABLE_NOT_FOUND, VEK_ACPI_TABLE_NOT_FOUND},  // shorter than its header
      {"0xFFFFFFF0", VEK_ACPI_TABLE_NOT_FOUND, VEK_ACPI_TABLE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Build({std::string("firmware.rsdt_length=") + c.length});
    EXPECT_EQ(VekTestBiosPciE(), c.pciE);
    EXPECT_EQ(VekTestBiosAcpi(), c.acpi);
  }
  // A foreign table at an RSDT entry is passed over.
  Build({"firmware.rsdt_tables=FACP,FACP,MCFG"});
  EXPECT_EQ(VekTestBiosPciE(), VEK_SUCCESS);
}

TEST_F(FirmwareTablesTest, EachSegmentAndAWindowAbove4GiBMapTheirOwnFunctions) {
  Build({"chipset.pciexbar_high=0x1", "pcie.segment1=1"});
  uint32_t ids = 0;
  ASSERT_EQ(_VekGenericReadPciExConfig32(kNic, 0, &ids), VEK_SUCCESS);
  EXPECT_EQ(ids, 0x1F407A1Eu);
  ASSERT_EQ(_VekGenericReadPciExConfig32(Location(1, 0, 0, 1), 0, &ids), VEK_SUCCESS);
  EXPECT_EQ(ids, 0x1F427A1Eu);
  uint64_t address = 0;
  ASSERT_EQ(_VekGetPciExpressBaseAddress(Location(1, 0, 0, 1), &address), VEK_SUCCESS);
  EXPECT_EQ(address, 0xC0000000ull + (1u << 20));
  ASSERT_EQ(_VekGetPciExpressBaseAddress(kNic, &address), VEK_SUCCESS);
  EXPECT_EQ(address, 0x1E0000000ull + (1u << 20));
  // The 32-bit answer cannot name the window.
  uint32_t base = 0;
  EXPECT_EQ(VekGetPciExpressBaseAddress(&base), VEK_NOT_ENOUGH_SPACE);
  // No window covers a third segment.
  EXPECT_EQ(_VekGenericReadPciExConfig32(Location(1, 0, 0, 2), 0, &ids), VEK_PCIE_TABLE_NOT_FOUND);
  EXPECT_EQ(platform().mmio.Count(), 0u);
}

TEST_F(FirmwareTablesTest, TheRoutingTableAndItsSizeProtocol) {
  uint32_t size = 0;
  EXPECT_EQ(VekGetPciIrqRoutingTable(nullptr, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciIrqRoutingTable(nullptr, &size), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(VekGetPciIrqRoutingTable(nullptr, &size), VEK_INVALID_PARAMETER);
  std::vector<uint8_t> table(64);
  EXPECT_EQ(VekGetPciIrqRoutingTable(table.data(), &size), VEK_SUCCESS);
  EXPECT_EQ(memcmp(table.data(), Memory(0xF1000), 64), 0);

  // A table of 32 bytes is no table: the scan goes on to the valid one.
  Build({"firmware.pir=size32-first"});
  size = 64;
  EXPECT_EQ(VekGetPciIrqRoutingTable(table.data(), &size), VEK_SUCCESS);
  EXPECT_EQ(memcmp(table.data(), Memory(0xF1000), 64), 0);
  Build({"firmware.pir=size32"});
  EXPECT_EQ(VekGetPciIrqRoutingTable(table.data(), &size), VEK_NOT_IMPLEMENTED);
  // One running past the BIOS area is no table either.
  Build({});
  memcpy(Memory(0xFFFF0), Memory(0xF1000), 8);
  Memory(0xF1000)[0] = 0;
  EXPECT_EQ(VekGetPciIrqRoutingTable(table.data(), &size), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(platform().mmio.Count(), 0u);
}

TEST_F(FirmwareTablesTest, TheSmbiosTablesAndTheirBufferSizeAnswers) {
  uint8_t entry[31];
  uint32_t length = 0;
  ASSERT_EQ(VekGetSmbiosTables(entry, nullptr, &length), VEK_NOT_ENOUGH_SPACE);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(memcmp(entry, "_SM_", 4), 0);
  uint32_t tableLength = length;
  std::vector<uint8_t> table(tableLength + 8, 0xEE);

  struct Case {
    const char* name;
    bool entryPoint, buffer, lengthGiven;
    uint32_t length;
    VekStatus status;
    uint32_t lengthAfter;
  };
  const Case cases[] = {
      {"nothing wanted", true, false, false, 0, VEK_SUCCESS, 0},
      {"length only", true, false, true, 0, VEK_NOT_ENOUGH_SPACE, tableLength},
      {"buffer without length", true, true, false, 0, VEK_INVALID_PARAMETER, 0},
      {"short buffer", true, true, true, tableLength - 1, VEK_NOT_ENOUGH_SPACE, tableLength},
      {"whole table", true, true, true, tableLength + 8, VEK_SUCCESS, tableLength},
      {"no entry point buffer", false, true, true, tableLength, VEK_INVALID_PARAMETER, tableLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    length = c.length;
    EXPECT_EQ(VekGetSmbiosTables(c.entryPoint ? entry : nullptr, c.buffer ? table.data() : nullptr,
                                 c.lengthGiven ? &length : nullptr),
              c.status);
    if (c.lengthGiven) {
      EXPECT_EQ(length, c.lengthAfter);
    }
  }
  // The table in memory is the one the kernel's files show.
  ASSERT_TRUE(platform().files.Exists("/sys/firmware/dmi/tables/DMI"));
  EXPECT_EQ(memcmp(table.data(), Memory(0xE8000), tableLength), 0);
  EXPECT_EQ(table[tableLength], 0xEE);

  Build({"firmware.smbios_entry=0"});
  EXPECT_EQ(VekGetSmbiosTables(entry, nullptr, &length), VEK_NOT_IMPLEMENTED);
}

// Firmware that publishes only the 64-bit entry point: 24 bytes, the table's
// maximum size and a 64-bit address; found in the BIOS area, or in sysfs.
TEST_F(FirmwareTablesTest, TheSmbios3EntryPointWhereThe32BitOneIsAbsent) {
  for (const char* inMemory : {"1", "0"}) {
    SCOPED_TRACE(inMemory);
    Build({"smbios.entry_point=64", std::string("firmware.smbios_entry=") + inMemory});
    uint8_t entry[31] = {};
    uint32_t length = 0;
    ASSERT_EQ(VekGetSmbiosTables(entry, nullptr, &length), VEK_NOT_ENOUGH_SPACE);
    EXPECT_EQ(memcmp(entry, "_SM3_", 5), 0);
    EXPECT_EQ(entry[6], 24);
    uint8_t sum = 0;
    for (int i = 0; i < 24; ++i) sum = static_cast<uint8_t>(sum + entry[i]);
    EXPECT_EQ(sum, 0);
    std::vector<uint8_t> table(length + 4, 0xEE);
    uint32_t room = static_cast<uint32_t>(table.size());
    ASSERT_EQ(VekGetSmbiosTables(entry, table.data(), &room), VEK_SUCCESS);
    EXPECT_EQ(room, length);
    std::string file = emu::Smbios(platform())->Table();
    ASSERT_EQ(file.size(), length);
    EXPECT_EQ(memcmp(table.data(), file.data(), length), 0);
    EXPECT_EQ(table[length], 0xEE);
  }
  // A 32-bit entry point in memory is still the one taken.
  Build({});
  uint8_t entry[31] = {};
  uint32_t length = 0;
  ASSERT_EQ(VekGetSmbiosTables(entry, nullptr, &length), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(memcmp(entry, "_SM_", 4), 0);
}

// Started sysfs-only on a platform without /dev/mem: the scan, configuration
// reads and the firmware tables come from sysfs, mapped memory is refused.
TEST_F(FirmwareTablesTest, ASysfsOnlyLibraryWithoutDevMem) {
  Build({});
  VekExitOs();
  platform().files.Remove("/dev/mem");
  EXPECT_EQ(VekInitializeOsEx(0x101), VEK_ACCESS_DENIED);
  VekExitOs();
  ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_SYSFS_ONLY), VEK_SUCCESS);
  uint32_t count = 0;
  ASSERT_EQ(VekScanForDevices(nullptr, &count), VEK_SUCCESS);
  EXPECT_GT(count, 0u);
  uint32_t ids = 0;
  ASSERT_EQ(VekReadPciConfig32(kNic, 0, &ids), VEK_SUCCESS);
  EXPECT_EQ(ids, Function(1, 0, 0).Get32(0));

  for (const char* point : {"32", "64"}) {
    SCOPED_TRACE(point);
    emu::Smbios(platform())->entryPoint64 = std::string(point) == "64";
    uint8_t entry[31] = {};
    uint32_t length = 0;
    ASSERT_EQ(VekGetSmbiosTables(entry, nullptr, &length), VEK_NOT_ENOUGH_SPACE);
    std::vector<uint8_t> table(length);
    ASSERT_EQ(VekGetSmbiosTables(entry, table.data(), &length), VEK_SUCCESS);
    std::string file = emu::Smbios(platform())->Table();
    ASSERT_EQ(file.size(), length);
    EXPECT_EQ(memcmp(table.data(), file.data(), length), 0);
  }
  uint32_t base = 0;
  ASSERT_EQ(VekGetPciExpressBaseAddress(&base), VEK_SUCCESS);
  EXPECT_NE(base, 0u);

  uint64_t mapped = 0;
  uint32_t length = 16;
  EXPECT_EQ(VekMmapAddress(&mapped, 0xE0000, &length), VEK_ACCESS_DENIED);
  uint32_t size = 0;
  EXPECT_EQ(VekGetPciIrqRoutingTable(nullptr, &size), VEK_ACCESS_DENIED);
  // An adapter needs its registers mapped.
  VekAdapterHandle handle = nullptr;
  EXPECT_EQ(VekInitializeAdapter(kNic, nullptr, &handle, 0), VEK_ACCESS_DENIED);
  if (handle != nullptr) {
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  }
}

TEST_F(FirmwareTablesTest, TheIscsiBootTableOfTheMakerNamesItsNics) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    DeviceLocation adapter;
    bool boots;
  };
  const Case cases[] = {
      {"first NIC", {}, kNic, true},
      {"second NIC after a foreign table",
       {"firmware.ibft_foreign_address=0xA4000", "firmware.ibft_nics=03:00.0,01:00.1"},
       kNic1,
       true},
      {"not listed", {"firmware.ibft_nics=03:00.0,01:00.1"}, kNic, false},
      {"foreign only", {"firmware.ibft_oem_id=OTHRCO"}, kNic, false},
      {"no table", {"firmware.ibft=0"}, kNic, false},
      {"at the last place a table fits", {"firmware.ibft_address=0xFFE20"}, kNic, true},
      {"trial mapping refused once", {"mem.low_map_refusals=1"}, kNic, true},
      {"trial mapping refused nine times", {"mem.low_map_refusals=9"}, kNic, true},
      {"no mapping at all", {"mem.low_map_refusals=10"}, kNic, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.settings);
    EXPECT_EQ(VekIsAdapterIscsiBoot(&c.adapter), c.boots);
    EXPECT_EQ(platform().mmio.Count(), 0u);
  }
  EXPECT_FALSE(VekIsAdapterIscsiBoot(nullptr));
}

TEST_F(FirmwareTablesTest, TheChunkSizeHalvesUntilLowMemoryMaps) {
  Build({"mem.low_map_refusals=3", "firmware.ibft_address=0xF8000"});
  ASSERT_EQ(_VekFindIscsiIbftTable(), 0xF8000u);
  // Three refused trials (0x60000, 0x30000, 0x18000), the trial of 0xC000
  // that maps, then chunks of 0xC000 from 0xA0000, each starting where the
  // one before stopped looking: the table is in the eighth.
  std::vector<std::string> maps;
  for (const emu::TraceEvent& e : platform().trace.OfKind("mmap")) maps.push_back(e.text);
  ASSERT_EQ(maps.size(), 9u);
  EXPECT_NE(maps[0].find("offset 0xa0000 length 0xc000"), std::string::npos) << maps[0];
  EXPECT_NE(maps[1].find("offset 0xa0000 length 0xc000"), std::string::npos) << maps[1];
  EXPECT_NE(maps[8].find("offset 0xf3000 length 0xc350"), std::string::npos) << maps[8];
}

}  // namespace
}  // namespace vektest
