// Hardware-sequencing cycles, access rules and region lookups on the
// emulated SPI controller.
#include <string.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/spi_flash_fixture.h"

namespace spi_test {
namespace {

using Cycles = std::vector<std::string>;

constexpr uint32_t kBios = 0x800000;  // BIOS region of the reference flash

uint8_t Pattern(uint32_t address) { return static_cast<uint8_t>(address * 7 + (address >> 8)); }

class HwSequencingTest : public ScannedFlashTest {
 protected:
  void FillPattern(uint32_t address, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) spi().SetFlashByte(address + i, Pattern(address + i));
  }
};

struct ReadCase {
  const char* name;
  uint32_t address;
  uint32_t length;
  Cycles cycles;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadCycles : public HwSequencingTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCycles, StayWithinSixtyFourBytesAndFourKilobytes) {
  const ReadCase& c = GetParam();
  FillPattern(c.address, c.length);
  std::vector<uint8_t> buffer(c.length, 0);
  ASSERT_EQ(SpiRead(c.address, buffer.data(), c.length, 0, 0, 1), 0u);
  EXPECT_EQ(TakeCycles(), c.cycles);
  for (uint32_t i = 0; i < c.length; ++i) ASSERT_EQ(buffer[i], Pattern(c.address + i)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadCycles,
    ::testing::Values(ReadCase{"ToTheBoundary", 0x0FC0, 100, {"read 0xFC0 64", "read 0x1000 36"}},
                      ReadCase{"ShortOfTheBoundary",
                               0x0FF0,
                               100,
                               {"read 0xFF0 16", "read 0x1000 64", "read 0x1040 20"}},
                      ReadCase{"OneByte", kBios + 0x3F, 1, {"read 0x80003F 1"}},
                      ReadCase{
                          "AcrossRegions", 0x2FE0, 0x40, {"read 0x2FE0 32", "read 0x3000 32"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(HwSequencingTest, ReadOfAFullSectorTakesSixtyFourCycles) {
  std::vector<uint8_t> buffer(4096 + 1);
  ASSERT_EQ(SpiRead(kBios + 0x1000, buffer.data(), 4096 + 1, 0, 0, 1), 0u);
  Cycles cycles = TakeCycles();
  ASSERT_EQ(cycles.size(), 65u);
  EXPECT_EQ(cycles.front(), "read 0x801000 64");
  EXPECT_EQ(cycles.back(), "read 0x802000 1");
}

TEST_F(HwSequencingTest, WritesStayWithinPagesAndSkipErasedBytes) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(SpiWrite(kBios + 0xF0, data.data(), 300, 0), 0u);
  // Byte 0 of the data is 0x00, byte 255 0xFF: that one is skipped, which
  // splits the fourth cycle.
  EXPECT_EQ(TakeCycles(), (Cycles{"write 0x8000F0 16", "write 0x800100 64", "write 0x800140 64",
                                  "write 0x800180 64", "write 0x8001C0 64", "write 0x800200 28"}));
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(spi().FlashByte(kBios + 0xF0 + i), data[i]) << i;

  // A buffer that begins with erased bytes starts at the first other byte.
  std::vector<uint8_t> tail = {0xFF, 0xFF, 0xFF, 0x12, 0xFF, 0x34};
  ASSERT_EQ(SpiWrite(kBios + 0x400, tail.data(), 6, 0), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"write 0x800403 3"});
  EXPECT_EQ(spi().FlashByte(kBios + 0x403), 0x12);
  EXPECT_EQ(spi().FlashByte(kBios + 0x405), 0x34);
}

TEST_F(HwSequencingTest, WriteOfOnlyErasedBytesRunsNoCycle) {
  std::vector<uint8_t> erased(200, 0xFF);
  ASSERT_EQ(SpiWrite(kBios, erased.data(), 200, 0), 0u);
  EXPECT_TRUE(TakeCycles().empty());
}

TEST_F(HwSequencingTest, EraseAdvancesByTheBlockTheControllerReports) {
  FillPattern(kBios + 0x20000, 0x20000);
  ASSERT_EQ(HwSeqExecute(kBios + 0x20000, nullptr, 0x2000, kHwSeqErase, 0, 0), 0u);
  EXPECT_EQ(TakeCycles(), (Cycles{"erase4k 0x820000 4096", "erase4k 0x821000 4096"}));
  EXPECT_EQ(spi().FlashByte(kBios + 0x21FFF), 0xFF);
  EXPECT_EQ(spi().FlashByte(kBios + 0x22000), Pattern(kBios + 0x22000));

  spi().erase64K = true;
  ASSERT_EQ(HwSeqExecute(kBios + 0x20000, nullptr, 0x20000, kHwSeqErase, 0, 0), 0u);
  EXPECT_EQ(TakeCycles(), (Cycles{"erase64k 0x820000 65536", "erase64k 0x830000 65536"}));
  // A range shorter than the reported block ends after one cycle instead of
  // wrapping its remainder.
  ASSERT_EQ(HwSeqExecute(kBios + 0x40000, nullptr, 0x1000, kHwSeqErase, 0, 0), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"erase64k 0x840000 65536"});
}

TEST_F(HwSequencingTest, EraseBlockChecksAlignmentRightsAndBlockSize) {
  g_InstalledDevices[0].eraseBlockSize = 4096;
  g_InstalledDevices[1].eraseBlockSize = 65536;
  FillPattern(kBios + 0x10000, 16);

  EXPECT_EQ(SpiEraseBlock(0x0810010), 3u);
  EXPECT_NE(Screen().find("Error 180: The address 0x00810010 of the block to erase is not aligned "
                          "correctly."),
            std::string::npos);
  EXPECT_TRUE(TakeCycles().empty());

  // The second part's block size counts at and beyond the first part's end.
  EXPECT_EQ(SpiEraseBlock(kBios + 0x1000), 3u);
  spi().erase64K = true;
  ASSERT_EQ(SpiEraseBlock(kBios + 0x10000), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"erase64k 0x810000 65536"});
  EXPECT_EQ(spi().FlashByte(kBios + 0x10000), 0xFF);
  // A controller that erases 4 KB at a time takes sixteen cycles for it.
  spi().erase64K = false;
  ASSERT_EQ(SpiEraseBlock(kBios + 0x10000), 0u);
  EXPECT_EQ(TakeCycles().size(), 16u);
  // Below the first part's end its own block size counts.
  ASSERT_EQ(SpiEraseBlock(0x2000), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"erase4k 0x2000 4096"});

  // The host may not write the descriptor region.
  EXPECT_EQ(SpiEraseBlock(0), kErrSpiNoWriteAccess);
  // A part known only from the descriptor has no block size to erase by.
  g_InstalledDevices[0].eraseBlockSize = 0;
  EXPECT_EQ(SpiEraseBlock(0x13000), 3u);
  EXPECT_TRUE(TakeCycles().empty());
}

TEST_F(HwSequencingTest, RangesPastTheEndOfFlashRunNoCycle) {
  uint8_t buffer[8] = {};
  uint32_t end = 16 * kMiB;
  EXPECT_EQ(SpiRead(end - 4, buffer, 8, 0, 0, 1), kErrSpiReadBeyondEnd);
  EXPECT_EQ(SpiWrite(end - 4, buffer, 8, 0), kErrSpiWriteBeyondEnd);
  g_InstalledDevices[1].eraseBlockSize = 4096;
  EXPECT_EQ(SpiEraseBlock(end), kErrSpiEraseBeyondEnd);
  // An address near the top of the 32-bit range does not wrap round.
  EXPECT_EQ(SpiRead(0xFFFFFFF0, buffer, 0x20, 0, 0, 1), kErrSpiReadBeyondEnd);
  EXPECT_EQ(SpiRead(end - 8, buffer, 8, 0, 0, 1), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"read 0xFFFFF8 8"});
}

TEST_F(HwSequencingTest, WithoutHardwareSequencingNothingRuns) {
  g_UseHwSequencing = 0;
  uint8_t buffer[4] = {};
  EXPECT_EQ(SpiRead(kBios, buffer, 4, 0, 0, 1), kErrSpiNoHwSequencing);
  EXPECT_EQ(SpiWrite(kBios, buffer, 4, 0), kErrSpiNoHwSequencing);
  EXPECT_TRUE(TakeCycles().empty());
}

struct FaultCase {
  const char* name;
  void (*arm)(emu::SpiControllerFaults*);
  uint32_t cycleResult;  // HwSeqExecute
  uint32_t readResult;   // SpiRead
  bool timeout;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CycleFaults : public HwSequencingTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CycleFaults, GiveTheirErrors) {
  const FaultCase& c = GetParam();
  c.arm(&spi().faults);
  uint8_t buffer[16] = {};
  auto realStart = std::chrono::steady_clock::now();
  uint64_t virtualStart = platform().clock.NowNs();
  EXPECT_EQ(HwSeqExecute(kBios, buffer, 16, kHwSeqRead, 0, 0), c.cycleResult);
  EXPECT_EQ(SpiRead(kBios, buffer, 16, 0, 0, 1), c.readResult);
  bool warned =
      Screen().find("Time out waiting for hardware to become available.") != std::string::npos;
  EXPECT_EQ(warned, c.timeout);
  if (c.timeout) {
    EXPECT_GT(platform().clock.NowNs() - virtualStart, 40ull * 1000000000ull);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count(),
              20.0);
  }

  // The next cycle after the fault is gone clears the status the failed one
  // left.
  spi().faults = emu::SpiControllerFaults();
  EXPECT_EQ(SpiRead(kBios, buffer, 16, 0, 0, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CycleFaults,
    ::testing::Values(FaultCase{"Fcerr", [](emu::SpiControllerFaults* f) { f->fcerr = true; },
                                kErrSpiFcerr, kErrSpiHwSeqFailed, false},
                      FaultCase{"Ael", [](emu::SpiControllerFaults* f) { f->ael = true; },
                                kErrSpiAel, kErrSpiHwSeqFailed, false},
                      FaultCase{"ScipStuck",
                                [](emu::SpiControllerFaults* f) { f->scipStuckReads = -1; },
                                kErrSpiTimeout, kErrSpiHwSeqFailed, true},
                      FaultCase{"CycleNeverCompletes",
                                [](emu::SpiControllerFaults* f) { f->cycleHangs = true; },
                                kErrSpiTimeout, kErrSpiHwSeqFailed, true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(HwSequencingTest, ScipThatClearsInTimeIsWaitedFor) {
  spi().faults.scipStuckReads = 5000;  // five virtual seconds
  uint8_t buffer[4] = {};
  EXPECT_EQ(SpiRead(kBios, buffer, 4, 0, 0, 1), 0u);
  EXPECT_EQ(Screen().find("Time out"), std::string::npos);
}

TEST_F(HwSequencingTest, ReadIdCopiesFdataZero) {
  uint8_t id[4] = {};
  ASSERT_EQ(HwSeqExecute(0, id, 4, kHwSeqReadId, 0, 0), 0u);
  EXPECT_EQ(TakeCycles(), Cycles{"read-id 0x0 5"});
  EXPECT_EQ(id[0], 0xA5);
  EXPECT_EQ(id[1], 0x40);
  EXPECT_EQ(id[2], 0x17);
  spi().faults.readIdFails = true;
  EXPECT_EQ(HwSeqExecute(0, id, 4, kHwSeqReadId, 0, 0), kErrSpiFcerr);
  EXPECT_EQ(ReadDeviceId(0, id), kErrSpiFcerr);
}

TEST_F(HwSequencingTest, UnknownCycleTypeStartsNothing) {
  uint8_t buffer[4] = {};
  EXPECT_EQ(HwSeqExecute(kBios, buffer, 4, 7, 0, 0), 3u);
  EXPECT_EQ(HwSeqExecute(kBios, nullptr, 4, kHwSeqRead, 0, 0), 3u);
  EXPECT_EQ(HwSeqExecute(kBios, buffer, 0, kHwSeqRead, 0, 0), 0u);
  EXPECT_TRUE(TakeCycles().empty());
}

TEST_F(HwSequencingTest, ProgressIsRewrittenOnlyWhenThePercentGrows) {
  std::vector<uint8_t> buffer(64 * 1024);
  ASSERT_EQ(SpiRead(kBios, buffer.data(), 64 * 1024, 1, 0, 1), 0u);
  std::string screen = Screen();
  size_t lines = 0;
  for (char ch : screen) lines += ch == '\r';
  EXPECT_EQ(lines, 101u);
  EXPECT_NE(screen.find("- Reading Flash [0x0800040]     0KB of    64KB -   0 percent complete.\r"),
            std::string::npos);
  EXPECT_NE(screen.find("- Reading Flash [0x0810000]    64KB of    64KB - 100 percent complete.\r"),
            std::string::npos);

  ClearScreen();
  ASSERT_EQ(SpiRead(kBios, buffer.data(), 2048, 1, 1, 1), 0u);
  EXPECT_NE(
      Screen().find("- Verifying Flash [0x0800800]     2KB of     2KB - 100 percent complete.\r"),
      std::string::npos);

  ClearScreen();
  std::vector<uint8_t> data(1024, 0x5A);
  ASSERT_EQ(SpiWrite(kBios + 0x10000, data.data(), 1024, 1), 0u);
  EXPECT_NE(
      Screen().find("- Programming Flash [0x0810400]     1KB of     1KB - 100 percent complete.\r"),
      std::string::npos);

  ClearScreen();
  ASSERT_EQ(HwSeqExecute(kBios + 0x10000, nullptr, 4096, kHwSeqErase, 1, 0), 0u);
  EXPECT_EQ(Screen(), "");
}

// SpiCheckAccess on the reference flash (host reads descriptor, BIOS, GbE,
// PDR and EC; writes BIOS, GbE and PDR; the engine region is closed).
struct AccessCase {
  const char* name;
  uint32_t start;
  uint32_t length;
  uint32_t write;
  uint32_t checkRegions;
  uint32_t denied;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class AccessRules : public HwSequencingTest, public ::testing::WithParamInterface<AccessCase> {
 protected:
  void SetUp() override {
    HwSequencingTest::SetUp();
    // Protected ranges: 0x900000-0x90FFFF read-protected, 0xA00000-0xA0FFFF
    // write-protected.
    spi().SetRegister32(kSpiProtectedRange0, 0x090F0900 | 0x8000);
    spi().SetRegister32(kSpiProtectedRange0 + 4, 0x8A0F0A00u);
  }
};

TEST_P(AccessRules, DecideFromRangesRegionsAndHostRights) {
  const AccessCase& c = GetParam();
  uint32_t denied = 7;
  EXPECT_EQ(SpiCheckAccess(c.start, c.length, c.write, c.checkRegions, &denied), 0u);
  EXPECT_EQ(denied, c.denied);
}

INSTANTIATE_TEST_SUITE_P(
    Reference, AccessRules,
    ::testing::Values(AccessCase{"ReadBios", kBios, 0x1000, 0, 1, 0},
                      AccessCase{"WriteBios", kBios, 0x1000, 1, 1, 0},
                      AccessCase{"ReadProtectedRange", 0x90FFFF, 1, 0, 1, 1},
                      AccessCase{"WriteReadProtectedRange", 0x900000, 16, 1, 1, 0},
                      AccessCase{"WriteProtectedRange", 0xA00800, 16, 1, 1, 1},
                      AccessCase{"ReadWriteProtectedRange", 0xA00800, 16, 0, 1, 0},
                      AccessCase{"RangeEndingInProtectedPage", 0x8FF000, 0x1001, 0, 1, 1},
                      AccessCase{"RangeEndingBeforeProtectedPage", 0x8FEFFF, 0x1001, 0, 1, 0},
                      AccessCase{"ReadEngineRegion", 0x13000, 4, 0, 1, 1},
                      AccessCase{"ReadEngineRegionUnchecked", 0x13000, 4, 0, 0, 0},
                      AccessCase{"WriteDescriptor", 0x10, 4, 1, 1, 1},
                      AccessCase{"ReadDescriptor", 0x10, 4, 0, 1, 0},
                      // The first page is the GbE region, the last byte's
                      // page the engine region.
                      AccessCase{"LastPageOfUnalignedRange", 0x12800, 0x1000, 0, 1, 1},
                      AccessCase{"EmptyRange", 0x13000, 0, 0, 1, 0}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; });

TEST_F(HwSequencingTest, ProtectedRangeDenialPrintsTheHintOnlyWhenVerbose) {
  spi().SetRegister32(kSpiProtectedRange0 + 8, 0x090F0900 | 0x8000);
  uint32_t denied = 0;
  ASSERT_EQ(SpiCheckAccess(0x900000, 4, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 1u);
  EXPECT_EQ(Screen(), "");
  SetVerbose(1);
  ASSERT_EQ(SpiCheckAccess(0x900000, 4, 0, 1, &denied), 0u);
  EXPECT_NE(Screen().find("Please assert Flash Descriptor Override Strap (GPIO33) to low"),
            std::string::npos);
  uint8_t buffer[4];
  EXPECT_EQ(SpiRead(0x900000, buffer, 4, 0, 0, 1), kErrSpiNoReadAccess);
  EXPECT_TRUE(TakeCycles().empty());
}

TEST_F(HwSequencingTest, AddressOutsideEveryRegionIsDeniedWhenRegionsAreChecked) {
  emu::FlashImageContents desc = emu::ReferenceFlashImage();
  desc.regions[1] = {0x900000, 0x700000};  // BIOS leaves 0x800000-0x8FFFFF uncovered
  Install(desc);
  uint32_t denied = 0;
  ASSERT_EQ(SpiCheckAccess(0x8F0000, 16, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 1u);
  ASSERT_EQ(SpiCheckAccess(0x8F0000, 16, 0, 0, &denied), 0u);
  EXPECT_EQ(denied, 0u);
}

TEST_F(HwSequencingTest, FraccIsConsultedOnlyWithoutTheOverrideStrapAndWithADescriptor) {
  uint32_t denied = 0;
  ASSERT_EQ(SpiCheckAccess(0x13000, 4, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 1u);
  spi().overrideStrap = true;
  ASSERT_EQ(SpiCheckAccess(0x13000, 4, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 0u);
  spi().overrideStrap = false;
  g_DescriptorValid = 0;
  ASSERT_EQ(SpiCheckAccess(0x13000, 4, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 0u);
}

TEST_F(HwSequencingTest, BiosRegionIsNotTestedAgainstFracc) {
  spi().SetRegister32(kSpiFracc, spi().Register32(kSpiFracc) & ~(0x0202u));
  uint32_t denied = 1;
  ASSERT_EQ(SpiCheckAccess(kBios, 4, 0, 1, &denied), 0u);
  EXPECT_EQ(denied, 0u);
  // The controller itself still refuses the cycle.
  uint8_t buffer[4];
  EXPECT_EQ(HwSeqExecute(kBios, buffer, 4, kHwSeqRead, 0, 0), kErrSpiAel);
}

TEST_F(HwSequencingTest, AccessCheckNeedsTheRegionListAndAnOutput) {
  EXPECT_EQ(SpiCheckAccess(0, 4, 0, 1, nullptr), 3u);
  // An unidentified platform has no region list.
  Rebuild({"pci.lpc_device_id=0x1234"});
  uint32_t denied = 0;
  EXPECT_EQ(SpiCheckAccess(0, 4, 0, 1, &denied), kErrSpiNoDevices);
  EXPECT_EQ(denied, 1u);
}

TEST_F(HwSequencingTest, RegionFromTheControllerPrintsAnAbsentRegionOnce) {
  uint32_t base = 0;
  uint32_t size = 0;
  ASSERT_EQ(GetRegionLocationFromSpiController(kRegionGbe, &base, &size, 1), 0u);
  EXPECT_EQ(base, 0x1000u);
  EXPECT_EQ(size, 0x2000u);

  EXPECT_EQ(GetRegionLocationFromSpiController(kRegionPdr, &base, &size, 1), kErrSpiRegionAbsent);
  EXPECT_EQ(GetRegionLocationFromSpiController(kRegionPdr, &base, &size, 1), kErrSpiRegionAbsent);
  EXPECT_EQ(Screen(), "PDR Region does not exist.\n");
  // Another absent region in between lets the first be reported again.
  EXPECT_EQ(GetRegionLocationFromSpiController(0x400, &base, &size, 1), kErrSpiRegionAbsent);
  EXPECT_EQ(GetRegionLocationFromSpiController(kRegionPdr, &base, &size, 0), kErrSpiRegionAbsent);
  EXPECT_EQ(Screen(), "PDR Region does not exist.\nTORVAN ENGINE Region does not exist.\n");

  ClearScreen();
  EXPECT_EQ(GetRegionLocationFromSpiController(0x003, &base, &size, 1), kErrSpiInvalidRegion);
  EXPECT_NE(Screen().find("Error 176: Invalid descriptor region."), std::string::npos);
  EXPECT_EQ(GetRegionLocationFromSpiController(kRegionGbe, nullptr, &size, 1), 3u);
}

TEST_F(HwSequencingTest, RegionFromTheDescriptorReadsFlmapAndTheRegionEntry) {
  uint32_t base = 0;
  uint32_t size = 0;
  ASSERT_EQ(GetRegionLocationFromSpiFlash(kRegionBios, &base, &size), 0u);
  EXPECT_EQ(base, kBios);
  EXPECT_EQ(size, 8 * kMiB);
  EXPECT_EQ(TakeCycles(), (Cycles{"read 0x14 4", "read 0x44 4"}));
  EXPECT_EQ(GetRegionLocationFromSpiFlash(kRegionPdr, &base, &size), kErrSpiRegionAbsent);
  EXPECT_EQ(GetRegionLocationFromSpiFlash(0x800, &base, &size), kErrSpiInvalidRegion);
  g_UseHwSequencing = 0;
  EXPECT_EQ(GetRegionLocationFromSpiFlash(kRegionBios, &base, &size), kErrSpiNoHwSequencing);
}

TEST_F(HwSequencingTest, DeviceInfoOfTheScannedParts) {
  SpiDeviceRecord record = {};
  ASSERT_EQ(SpiGetDeviceInfo(1, &record), 0u);
  EXPECT_EQ(record.jedecId, 0xE0B26017u);
  EXPECT_EQ(record.size, 8 * kMiB);
  EXPECT_EQ(SpiGetDeviceInfo(2, &record), kErrSpiDeviceIndex);
  EXPECT_EQ(SpiGetDeviceInfo(0, nullptr), 3u);
  g_InstalledDevices[0].jedecId = 0;
  EXPECT_EQ(SpiGetDeviceInfo(0, &record), 3u);
}

TEST_F(HwSequencingTest, ReleaseUnmapsTheWindowAndFreesTheList) {
  g_pSupportedDevices = static_cast<SpiDeviceRecord*>(calloc(2, sizeof(SpiDeviceRecord)));
  g_NumSupportedDevices = 2;
  size_t mapped = platform().mmio.Count();
  EXPECT_EQ(SpiRelease(g_SpiControllerWindowPhysical), 0u);
  EXPECT_EQ(platform().mmio.Count(), mapped - 1);
  EXPECT_EQ(g_pSupportedDevices, nullptr);
  EXPECT_EQ(g_NumSupportedDevices, 0u);
  uint32_t value = 0;
  EXPECT_EQ(SpiRegRead32(kSpiHsfsts, &value), 3u);
}

}  // namespace
}  // namespace spi_test
