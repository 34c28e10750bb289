// The flash command-register engine against the flash sequencer model: the
// commands and bursts it sends, the flash contents, ownership per burst and
// erase window, and the done poll's time-out.

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class FlswFlashTest : public FlashTest {
 public:
  void SetUp() override {
    FlashTest::SetUp();
    emu::TestAdapterFlashConfig spec;
    spec.flswSize = kFlashSize;
    spec.semaphore = true;
    OpenFlash(spec, FlashRoad::kFlsw);
    ASSERT_EQ(identified, VEK_SUCCESS);
  }

  emu::FlswSequencer& Flsw() { return *flash->flsw; }
  std::vector<uint8_t>& Array() { return flash->flswArray->bytes; }
  // The sequencer's accepted commands with an opcode: their burst counts.
  std::vector<uint32_t> Bursts(uint8_t opcode) {
    std::vector<uint32_t> bursts;
    for (const emu::FlswCommandRecord& r : Flsw().log) {
      if (r.accepted && r.opcode == opcode) bursts.push_back(r.burst);
    }
    return bursts;
  }

  static constexpr uint32_t kFlashSize = 0x40000;
};

TEST_F(FlswFlashTest, BurstCounterAndCommandChecks) {
  EXPECT_EQ(_VekSetFlswFlashBurstCounter(handle, 4095), VEK_SUCCESS);
  EXPECT_EQ(Flsw().ReadBurst(), 4095u);
  EXPECT_EQ(_VekSetFlswFlashBurstCounter(handle, 4096), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Flsw().ReadBurst(), 4095u);
  size_t commands = Flsw().log.size();
  EXPECT_EQ(_VekWriteFlswFlashCommand(handle, 0, 0x1000000), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekWriteFlswFlashCommand(handle, 0x10000000, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekWriteFlswFlashCommand(handle, 0x00800000 | 0x1, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Flsw().log.size(), commands);
  // A command the sequencer does not take.
  Flsw().faults.rejectCommands = true;
  EXPECT_EQ(_VekWriteFlswFlashCommand(handle, 0, 0x100), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Flsw().log.size(), commands + 1);
  uint32_t value = 0;
  EXPECT_EQ(VekReadFlash32(handle, 0, &value), VEK_INVALID_PARAMETER);
  Flsw().faults.rejectCommands = false;
  uint8_t ready = 0;
  EXPECT_EQ(_VekGetFlswFlashOperationDone(handle, &ready), VEK_SUCCESS);
  EXPECT_EQ(ready, 1);
}

TEST_F(FlswFlashTest, SingleAccesses) {
  flash->flswArray->Load(0x100, {0x11, 0x22, 0x33, 0x44});
  uint32_t dword = 0;
  uint16_t word = 0;
  uint8_t byte = 0;
  EXPECT_EQ(VekReadFlash32(handle, 0x100, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x44332211u);
  EXPECT_EQ(VekReadFlash16(handle, 0x102, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0x4433);
  EXPECT_EQ(VekReadFlash8(handle, 0x101, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x22);
  EXPECT_EQ(VekReadFlash32(handle, kFlashSize - 3, &dword), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekFlswReadData(handle, 0, 5, &dword), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekFlswReadFlash8(ForgedHandle(), 0, &byte), VEK_INVALID_ADAPTER_HANDLE);
  // Writes hold the semaphore for themselves.
  EXPECT_EQ(VekWriteFlash16(handle, 0x200, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(VekWriteFlash8(handle, 0x202, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(Array().begin() + 0x200, Array().begin() + 0x203),
            (std::vector<uint8_t>{0xEF, 0xBE, 0x5A}));
  EXPECT_EQ(flash->semaphore->acquisitions, 2u);
  EXPECT_EQ(Bursts(1), (std::vector<uint32_t>{2, 1}));
  // Without the semaphore nothing is written, and that is no success.
  flash->semaphore->neverGrant = true;
  EXPECT_EQ(VekWriteFlash32(handle, 0x300, 0), VEK_FLASH_BUSY);
  EXPECT_EQ(Array()[0x300], 0xFF);
  EXPECT_EQ(Bursts(1).size(), 2u);
}

TEST_F(FlswFlashTest, BurstReadsOf1023DwordsAndTheirProgress) {
  std::vector<uint8_t> image = Pattern(8192);
  flash->flswArray->Load(0x1000, image);
  std::vector<uint8_t> read(8192);
  EXPECT_EQ(_VekFlswReadFlashData(handle, 0x1000, 8192, read.data(), Report), VEK_SUCCESS);
  EXPECT_EQ(read, image);
  EXPECT_EQ(Bursts(0), (std::vector<uint32_t>{4092, 4092, 8}));
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{49, 99, 99}));
  EXPECT_EQ(Flsw().dataReads, 2048u);
  EXPECT_EQ(_VekFlswReadFlashData(handle, 0, 6, read.data(), nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekFlswReadFlashData(handle, kFlashSize - 4, 8, read.data(), nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekFlswReadFlashData(ForgedHandle(), 0, 4, read.data(), nullptr),
            VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(FlswFlashTest, BurstWritesOf64DwordsAndTheBytesAfterThem) {
  std::vector<uint8_t> image = Pattern(259);
  EXPECT_EQ(_VekFlswWriteFlashData(handle, 0x400, 259, image.data(), Report), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(Array().begin() + 0x400, Array().begin() + 0x400 + 259), image);
  // One burst of 64 dwords, then three single bytes.
  EXPECT_EQ(Bursts(1), (std::vector<uint32_t>{256, 1, 1, 1}));
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 100}));
  // Ownership for the burst and for each byte.
  EXPECT_EQ(flash->semaphore->acquisitions, 4u);

  // A burst that stops: the write ends with the time-out, ownership given
  // back.
  Reported().clear();
  Flsw().faults.burstStopsAfterDwords = 3;
  adapter->registers().accessCostNs = 1000;  // a register read's round trip
  std::vector<uint8_t> more = Pattern(64);
  EXPECT_EQ(_VekFlswWriteFlashData(handle, 0x800, 64, more.data(), nullptr), VEK_TIMEOUT_ERROR);
  EXPECT_FALSE(flash->semaphore->Held());
  EXPECT_EQ(_VekFlswWriteFlashData(handle, kFlashSize, 1, more.data(), nullptr),
            VEK_INVALID_PARAMETER);
}

TEST_F(FlswFlashTest, RegionEraseInOwnershipWindows) {
  flash->flswArray->Load(0, Pattern(0x8000));
  uint64_t start = NowMs();
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x0800, 0x5000), VEK_SUCCESS);
  std::vector<uint32_t> sectors;
  for (const emu::FlswCommandRecord& r : Flsw().log) {
    if (r.accepted && r.opcode == 2) sectors.push_back(r.address);
  }
  EXPECT_EQ(sectors, (std::vector<uint32_t>{0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000}));
  EXPECT_TRUE(flash->flswArray->WasErased(0, 0x6000));
  EXPECT_NE(Array()[0x6000], 0xFF);
  EXPECT_EQ(flash->semaphore->acquisitions, 2u);  // two 16 KB windows
  // Six 40 ms sector erases and one 10 ms pause.
  EXPECT_GE(NowMs() - start, 6 * 40u + 10u);
  EXPECT_EQ(VekFlswEraseFlashRegion(handle, kFlashSize - 0x800, 0x1000), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekFlswEraseFlashRegion(handle, 0x800, 0), VEK_SUCCESS);  // nothing
  EXPECT_EQ(flash->semaphore->acquisitions, 2u);
}

TEST_F(FlswFlashTest, RegionWriteKeepsTheRestOfItsSectors) {
  std::vector<uint8_t> before = Pattern(0x4000, 3);
  flash->flswArray->Load(0, before);
  std::vector<uint8_t> region = Pattern(0x1100, 9);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x1100, 0x1080, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> expected = before;
  std::copy(region.begin(), region.end(), expected.begin() + 0x1080);
  EXPECT_EQ(std::vector<uint8_t>(Array().begin(), Array().begin() + 0x4000), expected);
  EXPECT_TRUE(flash->flswArray->WasErased(0x1000, 0x2000));
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0, 0x1000, nullptr), VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x1100, kFlashSize - 0x1000, nullptr),
            VEK_FLASH_BAD_IMAGE);
}

TEST_F(FlswFlashTest, ImageReadNeedsAWholeFlashBuffer) {
  std::vector<uint8_t> image = Pattern(kFlashSize);
  flash->flswArray->Load(0, image);
  std::vector<uint8_t> read(kFlashSize);
  uint32_t size = kFlashSize - 4;
  EXPECT_EQ(VekReadFlashImage(handle, read.data(), &size, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, kFlashSize);
  EXPECT_EQ(VekReadFlashImage(handle, read.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(read, image);
  size = kFlashSize + 4;
  read.resize(size);
  EXPECT_EQ(VekReadFlashImage(handle, read.data(), &size, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(FlswFlashTest, ADoneThatNeverComesIsATimeout) {
  // The read's data is not taken from a sequencer still busy with it.
  adapter->registers().accessCostNs = 1000;  // a register read's round trip
  flash->flswArray->Load(0, {0x12, 0x34, 0x56, 0x78});
  Flsw().faults.hangAfterCommand = true;
  uint64_t start = NowMs();
  uint32_t value = 0;
  EXPECT_EQ(VekReadFlash32(handle, 0, &value), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - start, 10000u);
  EXPECT_LE(NowMs() - start, 10100u);
  EXPECT_EQ(Flsw().dataReads, 0u);
}

}  // namespace
}  // namespace vektest
