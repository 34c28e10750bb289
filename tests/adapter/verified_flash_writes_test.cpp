// The library's flash writers answer success only for bytes that read back
// as written: the bit-banged image writer, the polling parallel writer's
// erased bytes, and every module's region writer behind the dispatch. The
// faults are cells that were never erased (a caller's "already erased" that
// was wrong, an erase that did not take) and a writer that stored nothing.

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class VerifiedFlashWritesTest : public FlashTest {
 public:
  void OpenParallel(uint16_t id) {
    emu::TestAdapterFlashConfig conf;
    conf.parallel = emu::ParallelFlashPreset(id);
    OpenFlash(conf, FlashRoad::kParallel);
  }
  std::vector<uint8_t>& ParallelCells() { return flash->parallel->array.bytes; }
};

// Programming only clears bits: on cells left at 0x00 nothing the writers
// send takes, and the busy polls still end at once.
TEST_F(VerifiedFlashWritesTest, BitBangedWritesOverCellsThatWereNotErasedFail) {
  OpenSerial(Part("ef4015"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  std::vector<uint8_t> image = Pattern(0x200);
  // Flags 3: no MAC preservation, and the caller says the part is erased.
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x200, 3, nullptr), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0, 0x200), image);
  Spi().array.Load(0x100, {0x00});
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x200, 3, nullptr), VEK_FLASH_WRITE_FAILED);
  // The region writer the same way, beyond the cell that stayed.
  Spi().array.Erase(0x0, 0x1000);
  Spi().array.Load(0x10, {0x00});
  EXPECT_EQ(VekWriteFlashRegionEx(handle, image.data(), 0x100, 0, 1, nullptr),
            VEK_FLASH_WRITE_FAILED);
}

TEST_F(VerifiedFlashWritesTest, ThePollingWriterReadsTheBytesItLeavesErased) {
  OpenParallel(0xBFD4);
  ASSERT_EQ(identified, VEK_SUCCESS);
  // Every byte but the first is the erased value, which the writer does
  // not program.
  std::vector<uint8_t> image(0x100, 0xFF);
  image[0] = 0x12;
  ASSERT_GE(ParallelCells().size(), image.size());
  ParallelCells()[0x80] = 0x00;
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x100, 3, nullptr), VEK_FLASH_WRITE_FAILED);
  ParallelCells()[0x80] = 0xFF;
  EXPECT_EQ(VekWriteFlashImageEx(handle, image.data(), 0x100, 3, nullptr), VEK_SUCCESS);
  EXPECT_EQ(ParallelCells()[0], 0x12);
}

// A module's region writer that answers success: its region is read back
// through the module's flash reads, whatever writer the slot holds.
VekStatus StoresNothing(VekAdapterHandle, uint8_t*, uint32_t, uint32_t, VekProgressCallback) {
  return VEK_SUCCESS;
}
VekStatus StoresNothingEx(VekAdapterHandle, uint8_t*, uint32_t, uint32_t, uint32_t,
                          VekProgressCallback) {
  return VEK_SUCCESS;
}

TEST_F(VerifiedFlashWritesTest, ARegionWriterThatStoredNothingFails) {
  OpenSerial(Part("ef4015"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  std::vector<uint8_t> region = Pattern(0x100, 3);
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x100, 0x1000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0x1000, 0x100), region);

  auto writer = handle->Functions.WriteFlashRegion;
  auto writerEx = handle->Functions.WriteFlashRegionEx;
  handle->Functions.WriteFlashRegion = StoresNothing;
  handle->Functions.WriteFlashRegionEx = StoresNothingEx;
  std::vector<uint8_t> other = Pattern(0x100, 4);
  EXPECT_EQ(VekWriteFlashRegion(handle, other.data(), 0x100, 0x1000, nullptr),
            VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(VekWriteFlashRegionEx(handle, other.data(), 0x100, 0x1000, 1, nullptr),
            VEK_FLASH_WRITE_FAILED);
  // What is there already reads back, and an empty region has nothing to
  // read.
  EXPECT_EQ(VekWriteFlashRegion(handle, region.data(), 0x100, 0x1000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekWriteFlashRegion(handle, other.data(), 0, 0x1000, nullptr), VEK_SUCCESS);
  handle->Functions.WriteFlashRegion = writer;
  handle->Functions.WriteFlashRegionEx = writerEx;
}

}  // namespace
}  // namespace vektest
