// The device scan over built flash images, the installed devices' VSCC
// values, the master section, the lock-down bit, the protected range walk,
// block reads with the truncation prompt and the full controller set-up.
#include <stdio.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/spi_flash_fixture.h"

namespace spi_test {
namespace {

using FlashDescriptorTest = SpiFlashTest;
using ScannedDescriptorTest = ScannedFlashTest;

struct ScanCase {
  const char* name;
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> ids;
  int density0;
  int declared;
  uint32_t count;
  uint32_t size0;
  uint32_t total;
  uint32_t boundary;
  uint32_t id0;
  uint32_t id1;
  uint32_t vscc0;
  uint32_t vscc1;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class DeviceScan : public FlashDescriptorTest, public ::testing::WithParamInterface<ScanCase> {
 protected:
  // 0xC4 gives 64-byte writes (bit 2), 0xC8 single bytes.
  std::vector<std::string> Settings() const override {
    return {"spi.lvscc=0x2005", "spi.uvscc=0x3011"};
  }
};

TEST_P(DeviceScan, FillsTheInstalledDevicesFromDescriptorAndParts) {
  const ScanCase& c = GetParam();
  emu::FlashImageContents desc = emu::ReferenceFlashImage();
  desc.componentSizes = c.sizes;
  desc.jedecIds = c.ids;
  desc.densityCode[0] = c.density0;
  desc.declaredComponents = c.declared;
  emu::LayOutReferenceRegions(&desc);
  Install(desc);

  uint32_t boundary = 0;
  uint32_t size0 = 0;
  EXPECT_EQ(Scan(&boundary, &size0), c.count);
  EXPECT_EQ(g_NumInstalledDevices, c.count);
  EXPECT_EQ(g_InstalledDevices[0].size, c.size0);
  EXPECT_EQ(size0, c.size0);
  EXPECT_EQ(g_TotalFlashMemorySize, c.total);
  EXPECT_EQ(boundary, c.boundary);
  EXPECT_EQ(g_InstalledDevices[0].jedecId, c.id0);
  EXPECT_EQ(g_InstalledDevices[1].jedecId, c.id1);
  EXPECT_EQ(g_InstalledDevices[0].vscc, c.vscc0);
  EXPECT_EQ(g_InstalledDevices[1].vscc, c.vscc1);
  EXPECT_STREQ(g_InstalledDevices[0].name, "<unknown>");
  EXPECT_EQ(g_InstalledDevices[0].eraseOpcode, 0xFF);
  EXPECT_EQ(g_InstalledDevices[0].writeGranularity, 64);
  EXPECT_EQ(g_HwSequencingAvail, 1u);
  EXPECT_EQ(g_DescriptorValid, 1u);
  EXPECT_EQ(g_TotalOrakVsccEntries, 2u);
  EXPECT_EQ(g_OrakFlashDescVsccTable[1].jedecId, 0xB26017u);
  EXPECT_EQ(g_OrakFlashDescVsccTable[1].vscc, 0x20052005u);
}

INSTANTIATE_TEST_SUITE_P(
    Images, DeviceScan,
    ::testing::Values(ScanCase{"OneComponentDensity5",
                               {16 * kMiB},
                               {0xA54018},
                               -1,
                               -1,
                               1,
                               16 * kMiB,
                               16 * kMiB,
                               0,
                               0xE0A54018,
                               0,
                               0x3011,
                               0},
                      ScanCase{"TwoDifferentParts",
                               {8 * kMiB, 8 * kMiB},
                               {0xA54017, 0xB26017},
                               -1,
                               -1,
                               2,
                               8 * kMiB,
                               16 * kMiB,
                               2048,
                               0xE0A54017,
                               0xE0B26017,
                               0x3011,
                               0x2005},
                      ScanCase{"TwoEqualParts",
                               {8 * kMiB, 8 * kMiB},
                               {0xA54017, 0xA54017},
                               -1,
                               -1,
                               2,
                               8 * kMiB,
                               16 * kMiB,
                               0,
                               0xE0A54017,
                               0xE0A54017,
                               0x3011,
                               0x3011},
                      ScanCase{"DensityCodeTakenAsBytes",
                               {1 * kMiB},
                               {0xA54014},
                               0xF,
                               -1,
                               1,
                               15,
                               15,
                               0,
                               0xE0A54014,
                               0,
                               0x3011,
                               0},
                      // More components declared than records exist: ids are not kept.
                      ScanCase{"ThreeDeclared",
                               {8 * kMiB, 8 * kMiB},
                               {0xA54017, 0xB26017},
                               -1,
                               3,
                               3,
                               8 * kMiB,
                               16 * kMiB,
                               0xDEAD,
                               0,
                               0,
                               0,
                               0}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST_F(FlashDescriptorTest, DensityCodesFollowFiveHundredTwelveKilobytes) {
  for (int code = 0; code <= 7; ++code) {
    SCOPED_TRACE(code);
    emu::FlashImageContents desc = emu::ReferenceFlashImage();
    desc.componentSizes = {1 * kMiB};
    desc.jedecIds = {0xA54014};
    desc.densityCode[0] = code;
    emu::LayOutReferenceRegions(&desc);
    Install(desc);
    ASSERT_EQ(Scan(), 1u);
    EXPECT_EQ(g_InstalledDevices[0].size, (512u * 1024u) << code);
  }
}

TEST_F(FlashDescriptorTest, PartThatNeverAnswersItsIdLeavesNoDevice) {
  Rebuild({"spi.fault=read-id"});
  uint64_t start = platform().clock.NowNs();
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 0u);
  EXPECT_EQ(g_TotalFlashMemorySize, 0u);
  EXPECT_NE(Screen().find("Error 185: FCERR is not equal to zero."), std::string::npos);
  size_t readIds = 0;
  for (const emu::SpiCycleRecord& c : spi().cycles) readIds += c.kind == emu::SpiCycleKind::kReadId;
  EXPECT_EQ(readIds, 5u);
  EXPECT_GE(platform().clock.NowNs() - start, 400ull * 1000000ull);
  // Nothing was found, so the next start-up scans again.
  spi().faults.readIdFails = false;
  ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 2u);
}

TEST_F(FlashDescriptorTest, InvalidDescriptorIsNoErrorButNoDevice) {
  Rebuild({"spi.descriptor=invalid"});
  EXPECT_EQ(Scan(), 0u);
  EXPECT_EQ(g_DescriptorValid, 0u);
  EXPECT_EQ(g_UseHwSequencing, 1u);
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(GetFlashSpecsFromDescriptor(), 0u);
}

TEST_F(FlashDescriptorTest, SafModeUsesTheDefaultDeviceAndKeepsTheDeclaredCount) {
  Rebuild({"spi.saf=1"});
  EXPECT_EQ(Scan(), 2u);
  EXPECT_EQ(g_InstalledDevices[0].jedecId, 0x80000000u);
  EXPECT_EQ(g_InstalledDevices[1].jedecId, 0u);
  for (const emu::SpiCycleRecord& c : spi().cycles) EXPECT_NE(c.kind, emu::SpiCycleKind::kReadId);

  SpiDeviceRecord record = {};
  ASSERT_EQ(GetInstalledDevice(0, 0, &record), 0u);
  EXPECT_STREQ(record.name, "Default SAF mode SPI device");
  EXPECT_EQ(record.eraseBlockSize, 4096u);
  EXPECT_EQ(record.eraseOpcode, 0x20);
  EXPECT_EQ(record.writeGranularity, 64);
  EXPECT_EQ(GetInstalledDevice(0x1000, 0, &record), kErrSpiNoDevices);
  // In SAF mode the range rule does not apply.
  uint8_t buffer[8];
  EXPECT_EQ(SpiRead(16 * kMiB, buffer, 8, 0, 0, 0), kErrSpiHwSeqFailed);
}

TEST_F(ScannedDescriptorTest, DeviceIdsAreMatchedAgainstTheSupportedList) {
  SpiDeviceRecord listed[2] = {};
  snprintf(listed[0].name, sizeof(listed[0].name), "Listed part");
  listed[0].jedecId = 0xE0B26017;
  listed[0].eraseBlockSize = 4096;
  g_pSupportedDevices = static_cast<SpiDeviceRecord*>(calloc(2, sizeof(SpiDeviceRecord)));
  memcpy(g_pSupportedDevices, listed, sizeof(listed));
  g_NumSupportedDevices = 2;

  SpiDeviceRecord record = {};
  EXPECT_EQ(GetInstalledDevice(0, 0, &record), kErrSpiNoDevices);
  EXPECT_EQ(record.jedecId, 0xE0A54017u);
  EXPECT_EQ(GetInstalledDevice(8 * kMiB, 1, &record), kErrSpiNoDevices);
  ASSERT_EQ(GetInstalledDevice(8 * kMiB, 0, &record), 0u);
  EXPECT_STREQ(record.name, "Listed part");

  uint8_t id[4] = {};
  ASSERT_EQ(ReadDeviceId(8 * kMiB, id), 0u);
  EXPECT_EQ(id[0], 0x17);
  EXPECT_EQ(id[1], 0x60);
  EXPECT_EQ(id[2], 0xB2);
  EXPECT_EQ(id[3], 0xE0);
}

TEST_F(ScannedDescriptorTest, InstalledDeviceVsccWalkAndLookup) {
  uint32_t id = 0;
  uint32_t controller = 0;
  uint32_t descriptor = 0;
  std::vector<uint32_t> walk;
  for (int i = 0; i < 4; ++i)
    walk.push_back(GetInstalledDeviceVsccValById(0, &id, &controller, &descriptor));
  EXPECT_EQ(walk, (std::vector<uint32_t>{1, 2, 0, 1}));

  EXPECT_EQ(GetInstalledDeviceVsccValById(2, &id, &controller, &descriptor), 2u);
  EXPECT_EQ(id, 0xB26017u);
  EXPECT_EQ(controller, 0x2005u);
  EXPECT_EQ(descriptor, 0x20052005u);
  EXPECT_EQ(GetInstalledDeviceVsccValById(3, &id, &controller, &descriptor), 0u);
  EXPECT_EQ(GetInstalledDeviceVsccValById(1, nullptr, &controller, &descriptor), 0u);

  // An id the descriptor's table lacks leaves that output alone.
  g_InstalledDevices[0].jedecId = 0xE0C24016;
  descriptor = 0x77;
  EXPECT_EQ(GetInstalledDeviceVsccValById(1, &id, &controller, &descriptor), 1u);
  EXPECT_EQ(id, 0xC24016u);
  EXPECT_EQ(descriptor, 0x77u);

  // A declared count above two never reaches past the two records.
  g_NumInstalledDevices = 4;
  EXPECT_EQ(GetInstalledDeviceVsccValById(3, &id, &controller, &descriptor), 0u);
}

TEST_F(ScannedDescriptorTest, ProtectedRangeWalkRunsOncePerRun) {
  for (uint32_t i = 0; i < 5; ++i) {
    spi().SetRegister32(kSpiProtectedRange0 + 4 * i, (0x100 + i) << 16 | (0x10 + i) | 0x8000);
  }
  uint32_t base = 0;
  uint32_t limit = 0;
  std::vector<uint32_t> walk;
  std::vector<uint32_t> bases;
  for (int i = 0; i < 7; ++i) {
    walk.push_back(GetProtectedRangeRegisterVals(0, &base, &limit));
    bases.push_back(base);
  }
  EXPECT_EQ(walk, (std::vector<uint32_t>{2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(bases, (std::vector<uint32_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x14, 0x14}));
  EXPECT_EQ(GetProtectedRangeRegisterVals(3, &base, &limit), 3u);
  EXPECT_EQ(base, 0x12u);
  EXPECT_EQ(limit, 0x102u);
  EXPECT_EQ(GetProtectedRangeRegisterVals(6, &base, &limit), 0u);
  EXPECT_EQ(GetProtectedRangeRegisterVals(1, nullptr, &limit), 0u);
}

TEST_F(ScannedDescriptorTest, MasterSectionGivesTheHostsRights) {
  uint32_t read = 7;
  uint32_t write = 7;
  ASSERT_EQ(CheckHost2OrakAccessPermission(&read, &write), 0u);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(write, 0u);
  EXPECT_EQ(TakeCycles(), (std::vector<std::string>{"read 0x18 4", "read 0x80 4"}));
  ASSERT_EQ(CheckHost2EcAccessPermission(&read, &write), 0u);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(write, 0u);

  uint8_t raw[4] = {};
  ASSERT_EQ(GetMasterAccessPermission(1, raw), 0u);
  EXPECT_EQ(TakeCycles().back(), "read 0x84 4");
  uint32_t engine = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
  EXPECT_EQ(engine, emu::ReferenceFlashImage().masters[1]);
  EXPECT_EQ(GetMasterAccessPermission(6, raw), 3u);
  EXPECT_EQ(CheckHost2OrakAccessPermission(nullptr, &write), 3u);

  // A host with every right.
  emu::FlashImageContents desc = emu::ReferenceFlashImage();
  desc.masters[0] = 0xFFFFFF00;
  Install(desc);
  ASSERT_EQ(CheckHost2OrakAccessPermission(&read, &write), 0u);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(write, 1u);
  ASSERT_EQ(CheckHost2EcAccessPermission(&read, &write), 0u);
  EXPECT_EQ(write, 1u);

  // Without the right to read the descriptor nothing is read.
  spi().SetRegister32(kSpiFracc, spi().Register32(kSpiFracc) & ~1u);
  ForgetCycles();
  EXPECT_EQ(GetMasterAccessPermission(0, raw), kErrSpiNoReadAccess);
  EXPECT_TRUE(TakeCycles().empty());
}

TEST_F(FlashDescriptorTest, LockDownBitOfTheController) {
  uint32_t locked = 7;
  ASSERT_EQ(IsBiosFlashLockedDown(&locked), 0u);
  EXPECT_EQ(locked, 1u);
  Rebuild({"spi.flockdn=0"});
  ASSERT_EQ(IsGbeFlashLockedDown(&locked), 0u);
  EXPECT_EQ(locked, 0u);
  EXPECT_EQ(IsBiosFlashLockedDown(nullptr), 3u);
  Rebuild({"pci.spi_bar0=0"});
  locked = 7;
  EXPECT_EQ(IsBiosFlashLockedDown(&locked), kErrPciDeviceAccess);
  EXPECT_EQ(locked, 0u);
}

TEST_F(ScannedDescriptorTest, BlockReadOffersToTruncateAtTheEndOfFlash) {
  std::vector<uint8_t> buffer(64, 0);
  uint32_t address = 16 * kMiB - 16;
  for (uint32_t i = 0; i < 16; ++i) spi().SetFlashByte(address + i, static_cast<uint8_t>(i + 1));

  // Not asked: the answer is yes.
  ASSERT_EQ(ReadFromFlashBlock(address, buffer.data(), 64, 0, 0), 0u);
  EXPECT_NE(
      Screen().find("The length of data to read from flash extends past the\n           end of "
                    "flash memory!\n            Start Address: 0x00FFFFF0\n            Write "
                    "Length : 64\n            Total Flash Size: 16384KB."),
      std::string::npos);
  EXPECT_EQ(TakeCycles(), std::vector<std::string>{"read 0xFFFFF0 16"});
  EXPECT_EQ(buffer[15], 16);
  EXPECT_EQ(buffer[16], 0);

  platform().streams.input = "n\n";
  platform().streams.inputPos = 0;
  EXPECT_EQ(ReadFromFlashBlock(address, buffer.data(), 64, 0, 1), kErrUserCancelled);
  EXPECT_TRUE(TakeCycles().empty());
  platform().streams.input = "y\n";
  platform().streams.inputPos = 0;
  EXPECT_EQ(ReadFromFlashBlock(address, buffer.data(), 64, 0, 1), 0u);

  ClearScreen();
  ASSERT_EQ(ReadFromFlashBlock(0x800000, buffer.data(), 64, 1, 1), 0u);
  EXPECT_EQ(Screen().front(), '\n');
  EXPECT_EQ(Screen().back(), '\n');
  EXPECT_EQ(ReadFromFlashBlock(0, nullptr, 4, 0, 0), 3u);
  EXPECT_EQ(ReadFromFlashBlock(0x13000, buffer.data(), 4, 0, 0), kErrSpiNoReadAccess);
}

TEST_F(ScannedDescriptorTest, OpMenuIndicesOfTheNeededOpcodes) {
  EXPECT_EQ(IsOpMenuUsable(), 1u);
  EXPECT_EQ(g_WriteStatusIdx, 0);
  EXPECT_EQ(g_WriteIdx, 1);
  EXPECT_EQ(g_ReadIdx, 2);
  EXPECT_EQ(g_EraseIdx, 0xFF);  // the descriptor gives no erase opcode
  g_InstalledDevices[0].eraseOpcode = 0xD8;
  IsOpMenuUsable();
  EXPECT_EQ(g_EraseIdx, 6);
  EXPECT_EQ(g_ReadIdIdx, 0xFF);
  EXPECT_EQ(GetCommandIndex(0x77), -1);
}

class ControllerInitTest : public FlashDescriptorTest {
 protected:
  // A parts list naming both reference parts.
  void LoadParts(const char* secondEraseSize = "4096") {
    std::string path = Dir() + "/parts.txt";
    std::ofstream out(path);
    out << "First part,A54017,67108864,4096,0x20,64,0\n";
    out << "Second part,B26017,67108864," << secondEraseSize << ",0x20,64,0\n";
    out.close();
    ASSERT_EQ(SpiLoadDevicesFile(path.c_str()), 0u);
  }
  uint32_t Init() {
    uint64_t bar = 0;
    EXPECT_EQ(PlatInfo_SpiRetrieveBaseAddress(&bar), 0u);
    return SpiControllerInit(bar);
  }
};

TEST_F(ControllerInitTest, ReportsDescriptorDevicesAndHardwareSequencing) {
  LoadParts();
  ASSERT_EQ(Init(), 0u);
  EXPECT_EQ(Screen(),
            "Reading HSFSTS register... Flash Descriptor: Valid \n"
            "\n    --- Flash Devices Found ---\n"
            "    First part    ID:0xA54017    Size: 8192KB (65536Kb)\n\n"
            "    Second part    ID:0xB26017    Size: 8192KB (65536Kb)\n\n"
            "Using hardware sequencing.\n");
  EXPECT_EQ(g_NumInstalledDevices, 2u);
  EXPECT_EQ(g_TotalFlashMemorySize, 16 * kMiB);
  EXPECT_EQ(g_AvailableSpiMemory, 16 * kMiB);
  EXPECT_EQ(g_UseHwSequencing, 1u);
  EXPECT_EQ(g_InstalledDevices[1].eraseBlockSize, 4096u);
  // Now the erase block size is known.
  EXPECT_EQ(SpiEraseBlock(0x801000), 0u);
}

TEST_F(ControllerInitTest, VerboseShowsTheRegionLimits) {
  LoadParts();
  SetVerbose(1);
  ASSERT_EQ(Init(), 0u);
  EXPECT_NE(
      Screen().find("\nRegion Limits as programmed into the SPI Registers \n"
                    "    FREG0 -  DESC       Region:Base Address: 0x000000   Limit :  0x000FFF \n"
                    "    FREG1 -  BIOS       Region:Base Address: 0x800000   Limit :  0xFFFFFF \n"),
      std::string::npos);
  EXPECT_NE(Screen().find("Address Limit 0x1000000    Maximum Memory 16384kB \n\n"),
            std::string::npos);
}

TEST_F(ControllerInitTest, IncompatiblePartsAndUnlistedParts) {
  LoadParts("65536");
  EXPECT_EQ(Init(), kErrSpiIncompatibleDevices);

  // A first part missing from the list ends the set-up with its error.
  Rebuild({});
  EXPECT_EQ(Init(), kErrSpiNoDevices);
  EXPECT_EQ(g_NumInstalledDevices, 0u);
  EXPECT_EQ(Screen().find("ID:0x"), std::string::npos);
  EXPECT_EQ(Screen().find("Using hardware sequencing."), std::string::npos);

  // A second one is only left out.
  Rebuild({});
  std::string path = Dir() + "/first.txt";
  std::ofstream(path) << "First part,A54017,67108864,4096,0x20,64,0\n";
  ASSERT_EQ(SpiLoadDevicesFile(path.c_str()), 0u);
  ASSERT_EQ(Init(), 0u);
  EXPECT_EQ(g_NumInstalledDevices, 1u);
  EXPECT_EQ(g_TotalFlashMemorySize, 8 * kMiB);
  EXPECT_EQ(Screen().find("ID:0xB26017"), std::string::npos);

  Rebuild({"spi.descriptor=invalid"});
  LoadParts();
  ASSERT_EQ(Init(), 0u);
  EXPECT_NE(Screen().find("Flash Descriptor: Invalid \n"), std::string::npos);
  EXPECT_EQ(Screen().find("Using hardware sequencing."), std::string::npos);
  EXPECT_EQ(g_UseHwSequencing, 0u);
}

TEST_F(ControllerInitTest, SafModeUsesTheDefaultDevice) {
  Rebuild({"spi.saf=1"});
  ASSERT_EQ(Init(), 0u);
  EXPECT_NE(Screen().find("--- Using default SPI device settings ---"), std::string::npos);
  EXPECT_EQ(g_NumInstalledDevices, 1u);
  EXPECT_EQ(g_InstalledDevices[0].jedecId, 0x80000000u);
}

}  // namespace
}  // namespace spi_test
