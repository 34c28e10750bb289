// The chipset windows located through PCIEXBAR: the SPI BAR, the sideband
// status registers behind MCHBAR, the per-chipset region lists, the GbE
// version and the information tool's flash start-up.
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/spi_flash_fixture.h"

namespace spi_test {
namespace {

using ChipsetRegistersTest = SpiFlashTest;

struct PciexBarCase {
  const char* name;
  std::vector<std::string> settings;
  uint64_t ecam;  // 0: refused with 51
};

void PrintTo(const PciexBarCase& c, std::ostream* os) { *os << c.name; }

class PciexBarDecoding : public SpiFlashTest, public ::testing::WithParamInterface<PciexBarCase> {
 protected:
  std::vector<std::string> Settings() const override { return GetParam().settings; }
};

TEST_P(PciexBarDecoding, LocatesEcamAndEveryReaderThroughIt) {
  const PciexBarCase& c = GetParam();
  uint64_t ecam = 0;
  uint64_t bar = 0x1234;
  uint32_t value = 0;
  uint32_t locked = 7;
  if (c.ecam == 0) {
    EXPECT_EQ(PlatInfo_EcamBaseGet(&ecam), kErrPciDeviceAccess);
    EXPECT_EQ(PlatInfo_SpiRetrieveBaseAddress(&bar), kErrPciDeviceAccess);
    EXPECT_EQ(bar, 0x1234u);
    EXPECT_EQ(GetHwStatusReg(&value, 0xC1, 0x0C), kErrPciDeviceAccess);
    EXPECT_EQ(IsBiosFlashLockedDown(&locked), kErrPciDeviceAccess);
    EXPECT_EQ(PlatInfo_SpiInitializeFlashUsage(), kErrPciDeviceAccess);
    return;
  }
  ASSERT_EQ(PlatInfo_EcamBaseGet(&ecam), 0u);
  EXPECT_EQ(ecam, c.ecam);
  ASSERT_EQ(PlatInfo_SpiRetrieveBaseAddress(&bar), 0u);
  EXPECT_EQ(bar, 0xFE010000u);
  ASSERT_EQ(GetHwStatusReg(&value, 0xC1, 0x0C), 0u);
  EXPECT_EQ(value, 0xC0000000u);
  ASSERT_EQ(IsBiosFlashLockedDown(&locked), 0u);
  EXPECT_EQ(locked, 1u);
  EXPECT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    SizeCodes, PciexBarDecoding,
    ::testing::Values(PciexBarCase{"Code0", {}, 0xE0000000},
                      PciexBarCase{"Code1", {"chipset.pciexbar=0xE8000003"}, 0xE8000000},
                      PciexBarCase{"Code2HighDword",
                                   {"chipset.pciexbar=0xC4000005", "chipset.pciexbar_high=0x2"},
                                   0x2C4000000},
                      // Mask 0: the base is made of the high dword alone.
                      PciexBarCase{"Code6",
                                   {"chipset.pciexbar=0xE000000D", "chipset.pciexbar_high=0x1"},
                                   0x100000000},
                      PciexBarCase{"Code7", {"chipset.pciexbar=0xE000000F"}, 0}),
    [](const ::testing::TestParamInfo<PciexBarCase>& info) { return info.param.name; });

TEST_F(ChipsetRegistersTest, SpiBarIsReturnedAsReadAndRefusedWhenUnusable) {
  struct Case {
    const char* bar;
    uint32_t result;
    uint64_t value;
  };
  for (const Case& c :
       {Case{"0x0", kErrPciDeviceAccess, 0x55}, Case{"0xFFFFFFFF", kErrPciDeviceAccess, 0x55},
        Case{"0xFE010004", 0, 0xFE010004}}) {
    SCOPED_TRACE(c.bar);
    Rebuild({std::string("pci.spi_bar0=") + c.bar});
    uint64_t bar = 0x55;
    EXPECT_EQ(PlatInfo_SpiRetrieveBaseAddress(&bar), c.result);
    EXPECT_EQ(bar, c.value);
  }
  EXPECT_EQ(PlatInfo_SpiRetrieveBaseAddress(nullptr), 3u);
}

TEST_F(ChipsetRegistersTest, SidebandRegisterBehindMchBarWithItsEnableBit) {
  Rebuild({"chipset.sideband=0xC1:0x10=0x12345678;7:0x0C=0x40000000;7:0x14=0x9"});
  uint32_t value = 0;
  ASSERT_EQ(GetHwStatusReg(&value, 0xC1, 0x10), 0u);
  EXPECT_EQ(value, 0x12345678u);
  ASSERT_EQ(GetHwStatusReg(&value, 7, 0x0C), 0u);
  EXPECT_EQ(value, 0x40000000u);
  ASSERT_EQ(GetHwStatusReg(&value, 7, 0x14), 0u);
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(GetHwStatusReg(nullptr, 7, 0x0C), 3u);
  // A sideband window that is not there cannot be mapped.
  Rebuild({"chipset.sideband_base=0x0"});
  EXPECT_EQ(GetHwStatusReg(&value, 7, 0x0C), 3u);
}

TEST_F(ChipsetRegistersTest, PmcBaseIsFixed) {
  uint64_t address = 0;
  PmcRetrieveAddress(&address);
  EXPECT_EQ(address, 0xFE000000u);
}

struct RegionListCase {
  const char* name;
  const char* lpcDeviceId;
  uint32_t count;
  int freg12;  // FREG offset of entry 12, when there is a list
};

void PrintTo(const RegionListCase& c, std::ostream* os) { *os << c.name; }

class RegionLists : public SpiFlashTest, public ::testing::WithParamInterface<RegionListCase> {
 protected:
  std::vector<std::string> Settings() const override {
    return {std::string("pci.lpc_device_id=") + GetParam().lpcDeviceId};
  }
};

TEST_P(RegionLists, FollowThePlatformType) {
  const RegionListCase& c = GetParam();
  const SpiRegionInfoList* list = PlatInfo_SpiRetrieveRegionsInfoList();
  EXPECT_EQ(PlatInfo_SpiRetrieveNumRegions(), c.count);
  if (c.count == 0) {
    EXPECT_EQ(list, nullptr);
    return;
  }
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, c.count);
  EXPECT_EQ(list->entries[12].fregOffset, c.freg12);
  EXPECT_STREQ(list->entries[3].name, "GbE");
  EXPECT_EQ(list->entries[8].regionBit, 0x100);
  // The answer is cached: the same list comes back.
  EXPECT_EQ(PlatInfo_SpiRetrieveRegionsInfoList(), list);
}

INSTANTIATE_TEST_SUITE_P(PlatformTypes, RegionLists,
                         ::testing::Values(RegionListCase{"Type2", "0x9D84", 16, 0xE0},
                                           RegionListCase{"Type3", "0x3484", 16, 0xE0},
                                           RegionListCase{"Type1", "0xA184", 16, 0x84},
                                           RegionListCase{"Type8", "0xA284", 10, -1},
                                           RegionListCase{"Type0WithoutRow", "0x9D04", 0, 0},
                                           RegionListCase{"Unidentified", "0x1234", 0, 0}),
                         [](const ::testing::TestParamInfo<RegionListCase>& info) {
                           return info.param.name;
                         });

class GbeVersionTest : public ScannedFlashTest {
 protected:
  void Banks(uint8_t signature0, uint16_t version0, uint8_t signature1, uint16_t version1) {
    emu::FlashImageContents desc = emu::ReferenceFlashImage();
    desc.gbeBanks[0] = {signature0, version0};
    desc.gbeBanks[1] = {signature1, version1};
    Install(desc);
  }
};

TEST_F(GbeVersionTest, FirstValidBankCounts) {
  struct Case {
    uint8_t signature0;
    uint8_t signature1;
    uint16_t expected;
  };
  // Valid signatures have bits 7:6 equal to 2 and are not 0xFF.
  for (const Case& c : {Case{0x80, 0x80, 0x0325}, Case{0xBF, 0xFF, 0x0325},
                        Case{0x7F, 0x80, 0x1111}, Case{0xC0, 0xBF, 0x1111},
                        Case{0xFF, 0x80, 0x1111}, Case{0xFF, 0xFF, 0}, Case{0xC0, 0x40, 0}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.signature0) << " " << int(c.signature1));
    Banks(c.signature0, 0x0325, c.signature1, 0x1111);
    uint16_t version = 0xAAAA;
    ASSERT_EQ(RetrieveGbeVersion(&version), 0u);
    EXPECT_EQ(version, c.expected);
  }
  // The second bank starts at half the region: signature at 0x2000 + 39.
  ForgetCycles();
  Banks(0xFF, 0, 0x80, 0x1111);
  uint16_t version = 0;
  ASSERT_EQ(RetrieveGbeVersion(&version), 0u);
  std::vector<std::string> cycles = TakeCycles();
  ASSERT_EQ(cycles.size(), 5u);
  EXPECT_EQ(cycles[2], "read 0x1027 1");
  EXPECT_EQ(cycles[3], "read 0x2027 1");
  EXPECT_EQ(cycles[4], "read 0x200A 2");
}

TEST_F(GbeVersionTest, AbsentRegionIsVersionZeroAndOtherErrorsAreReturned) {
  emu::FlashImageContents desc = emu::ReferenceFlashImage();
  desc.regions[3] = {};
  Install(desc);
  uint16_t version = 0xAAAA;
  EXPECT_EQ(RetrieveGbeVersion(&version), 0u);
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(RetrieveGbeVersion(nullptr), 3u);

  // The host loses its read right to the descriptor.
  spi().SetRegister32(kSpiFracc, spi().Register32(kSpiFracc) & ~1u);
  EXPECT_EQ(RetrieveGbeVersion(&version), kErrSpiNoReadAccess);

  // A descriptor the host could never read leaves no flash to look in.
  Rebuild({"spi.descriptor=locked"});
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 0u);
  EXPECT_EQ(RetrieveGbeVersion(&version), kErrSpiReadBeyondEnd);
}

TEST_F(ChipsetRegistersTest, FlashStartUpScansAgainOnlyAfterFindingNothing) {
  spi().descriptorValid = false;
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 0u);
  size_t mappings = platform().mmio.Count();

  spi().descriptorValid = true;
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 2u);
  // The second scan keeps the window the first one mapped.
  EXPECT_EQ(platform().mmio.Count(), mappings);

  ForgetCycles();
  uint64_t polls = spi().hsfstsReads;
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_TRUE(TakeCycles().empty());
  EXPECT_EQ(spi().hsfstsReads, polls);
}

}  // namespace
}  // namespace spi_test
