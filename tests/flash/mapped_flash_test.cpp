// Flash through the mapped window: the accessors with and without flash
// ownership, the range read that continues on the lines beyond the window,
// the image read, the parallel parts' writers and erases, and the two
// window writers of serial parts.

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class MappedFlashTest : public FlashTest {
 public:
  // A 2 MB serial part behind a 128 KB window, with the flash semaphore.
  void OpenWindow(bool semaphoreAccessors = false) {
    emu::TestAdapterFlashConfig spec;
    spec.serial = Part("ef4015");
    spec.handshake = true;
    spec.windowSize = 0x20000;
    spec.semaphore = true;
    OpenFlash(spec, FlashRoad::kWindow, false);
    profile->semaphoreAccessors = semaphoreAccessors;
    profile->Install();
    identified = profile->Identify();
  }
  void OpenParallel(uint16_t id) {
    emu::TestAdapterFlashConfig spec;
    spec.parallel = emu::ParallelFlashPreset(id);
    OpenFlash(spec, FlashRoad::kParallel);
  }
  emu::ParallelFlash& Parallel() { return *flash->parallel; }
  size_t Events(emu::ParallelFlashEventKind kind) { return Parallel().Count(kind); }
  uint64_t Acquisitions() { return flash->semaphore->acquisitions; }
};

TEST_F(MappedFlashTest, AccessorsStayInsideTheWindow) {
  OpenWindow();
  ASSERT_EQ(identified, VEK_SUCCESS);
  ASSERT_EQ(Val(handle->Flash.FlashSize), 0x20000u);
  Spi().array.Load(0x1FFFC, {1, 2, 3, 4});
  uint32_t dword = 0;
  EXPECT_EQ(VekMemReadFlash32(handle, 0x1FFFC, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x04030201u);
  EXPECT_EQ(VekMemReadFlash32(handle, 0x1FFFD, &dword), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMemReadFlash32(handle, 0xFFFFFFFE, &dword), VEK_INVALID_PARAMETER);  // no wrap
  EXPECT_EQ(VekMemReadFlash16(handle, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMemWriteFlash16(handle, 0x1FFFF, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMemReadFlash8(ForgedHandle(), 0, nullptr), VEK_INVALID_ADAPTER_HANDLE);
  // A write reaches the part while the adapter's write enable is on.
  EXPECT_EQ(VekMemWriteFlash8(handle, 0x100, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(Cells()[0x100], 0xFF);
  EXPECT_EQ(VekFlashWriteEnable(handle), VEK_SUCCESS);
  EXPECT_EQ(VekMemWriteFlash16(handle, 0x100, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0x100, 2), (std::vector<uint8_t>{0x34, 0x12}));
  VekFlashWriteDisable(handle);
  // Not mapped.
  handle->Flash.FlashWindow = 0;
  uint8_t byte = 0;
  EXPECT_EQ(VekMemReadFlash8(handle, 0, &byte), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMemWriteFlash32(handle, 0, 0), VEK_INVALID_PARAMETER);
}

TEST_F(MappedFlashTest, SemaphoreFormsTakeOwnershipUnlessTheCallerHoldsIt) {
  OpenWindow(true);
  uint8_t byte = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0, &byte), VEK_SUCCESS);
  EXPECT_EQ(Acquisitions(), 1u);
  EXPECT_EQ(flash->semaphore->releases, 1u);
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  VekFlashWriteEnable(handle);
  EXPECT_EQ(VekMemWriteFlash8WithSemaphore(handle, 0x10, 0x42), VEK_SUCCESS);
  EXPECT_EQ(VekMemWriteFlash32WithSemaphore(handle, 0x20, 0x11223344), VEK_SUCCESS);
  EXPECT_EQ(Acquisitions(), 2u);  // only the caller's own
  EXPECT_TRUE(flash->semaphore->Held());
  EXPECT_EQ(Val(handle->Flash.WriteOwnershipHeld), 1);
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  VekFlashWriteDisable(handle);
  EXPECT_EQ(Cells()[0x10], 0x42);
  EXPECT_EQ(CellsAt(0x20, 4), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  // A refused semaphore is the access's answer.
  flash->semaphore->neverGrant = true;
  EXPECT_EQ(VekMemReadFlash16WithSemaphore(handle, 0, nullptr), VEK_FLASH_BUSY);
}

TEST_F(MappedFlashTest, RangeReadGoesThroughTheWindowThenOnTheLines) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x30000);
  Spi().array.Load(0, image);
  Spi().log.clear();
  std::vector<uint8_t> read(0x30000);
  EXPECT_EQ(VekMemReadFlashData(handle, 0, 0x30000, read.data(), Report), VEK_SUCCESS);
  EXPECT_EQ(read, image);
  // Ownership given back after every 4 KB of the window part.
  EXPECT_EQ(Acquisitions(), 0x20000u / 0x1000);
  // The rest by bit-banging, one command from the window's end.
  ASSERT_EQ(Commands(0x03).size(), 1u);
  EXPECT_EQ(Commands(0x03)[0].address, 0x20000u);
  EXPECT_EQ(Commands(0x03)[0].length, 0x10000u);
  ASSERT_GT(Reported().size(), 31u);
  EXPECT_EQ(Reported()[0], 2);    // after the first 4 KB
  EXPECT_EQ(Reported()[30], 64);  // the window part's last report
  EXPECT_EQ(Reported()[31], 66);  // the line part starts at 66 percent
  EXPECT_EQ(Reported().back(), 99);

  // A range inside the window, and one wholly beyond it.
  std::vector<uint8_t> part(0x100);
  EXPECT_EQ(VekMemReadFlashData(handle, 0x1FF80, 0x100, part.data(), nullptr), VEK_SUCCESS);
  EXPECT_EQ(part, std::vector<uint8_t>(image.begin() + 0x1FF80, image.begin() + 0x20080));
  EXPECT_EQ(VekMemReadFlashData(handle, 0x28000, 0x100, part.data(), nullptr), VEK_SUCCESS);
  EXPECT_EQ(part, std::vector<uint8_t>(image.begin() + 0x28000, image.begin() + 0x28100));
  EXPECT_EQ(VekMemReadFlashData(handle, 0x1FFF00, 0x200, part.data(), nullptr),
            VEK_INVALID_PARAMETER);
}

TEST_F(MappedFlashTest, RangeReadEndsWhenOwnershipIsLost) {
  OpenWindow();
  flash->semaphore->lostAfterGrants = 3;
  std::vector<uint8_t> read(0x8000);
  EXPECT_EQ(VekMemReadFlashData(handle, 0, 0x8000, read.data(), nullptr), VEK_FLASH_BUSY);
  EXPECT_EQ(Acquisitions(), 3u);
  EXPECT_EQ(flash->semaphore->refusals, 1u);
}

TEST_F(MappedFlashTest, ImageReadAsksForTheWholeFlash) {
  OpenWindow(true);
  std::vector<uint8_t> read(0x20000);
  uint32_t size = 0x1FFFF;
  EXPECT_EQ(VekReadFlashImage(handle, read.data(), &size, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 0x20000u);
  size = 0x20000;
  EXPECT_EQ(VekReadFlashImage(handle, nullptr, &size, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(VekReadFlashImage(handle, read.data(), &size, nullptr), VEK_SUCCESS);
  // More than the chip holds: the chip size comes back.
  handle->Flash.ChipSize = 0x20000;
  std::vector<uint8_t> big(0x20001);
  size = 0x20001;
  EXPECT_EQ(VekReadFlashImage(handle, big.data(), &size, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(size, 0x20000u);
  handle->Flash.FlashWindow = 0;
  EXPECT_EQ(VekMemReadFlashImageWithSemaphore(handle, read.data(), &size, nullptr),
            VEK_INVALID_PARAMETER);
}

TEST_F(MappedFlashTest, WindowWritersRefuseAnOffsetBeyondTheWindow) {
  OpenWindow();
  std::vector<uint8_t> image = Pattern(0x1800);
  // Through the operations, cut at the window's end.
  EXPECT_EQ(_VekSerialFlashUsingBarsWriteImage(handle, image.data(), 0x1800, 0x1F000, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0x1F000, 0x1000), std::vector<uint8_t>(image.begin(), image.begin() + 0x1000));
  EXPECT_EQ(Cells()[0x20000], 0xFF);
  // Under ownership: given back every 4 KB.
  uint64_t before = Acquisitions();
  EXPECT_EQ(_VekSerialFlashUsingBarsWriteImageWithSemaphore(handle, image.data(), 0x1800, 0x4000,
                                                            nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(CellsAt(0x4000, 0x1800), image);
  EXPECT_EQ(Acquisitions() - before, 2u);
  // Beyond the window there is nothing to store into.
  uint64_t writes = flash->window->writes;
  EXPECT_EQ(_VekSerialFlashUsingBarsWriteImage(handle, image.data(), 0x10, 0x20001, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(
      _VekSerialFlashUsingBarsWriteImageWithSemaphore(handle, image.data(), 0x10, 0x30000, nullptr),
      VEK_INVALID_PARAMETER);
  EXPECT_EQ(flash->window->writes, writes);
  // A byte that will not program fails after 25 tries, ownership returned.
  Spi().array.unprogrammable.insert(0x8003);
  EXPECT_EQ(
      _VekSerialFlashUsingBarsWriteImageWithSemaphore(handle, image.data(), 0x10, 0x8000, nullptr),
      VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(_VekSerialFlashUsingBarsWriteImage(handle, image.data(), 0x10, 0x8000, nullptr),
            VEK_FLASH_WRITE_FAILED);
}

TEST_F(MappedFlashTest, ParallelEraseOnlyWhatIsFilled) {
  OpenParallel(0xBFD4);
  ASSERT_EQ(Val(handle->Flash.ChipSize), 0x10000u);
  // Blank: no command at all.
  uint64_t writes = Parallel().writes;
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(Parallel().writes, writes);
  // Filled: the six-write erase.
  Parallel().array.Load(0x1234, {0x00});
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kChipErase), 1u);
  EXPECT_EQ(Parallel().array.bytes[0x1234], 0xFF);
  EXPECT_FALSE(Parallel().writeEnabled);

  // A two-command part: 0x20 0x20 and an erase-verify pass.
  Restart();
  OpenParallel(0x31B9);
  Parallel().array.Load(0x10, {0x00});
  EXPECT_EQ(VekGenericEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kChipErase), 1u);
  // A byte that will not erase fails after ten attempts.
  Parallel().array.Load(0x20, {0x00});
  Parallel().array.unerasable.insert(0x20);
  EXPECT_EQ(VekGenericEraseFlashImage(handle), VEK_IO_FAILURE);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kChipErase), 11u);
}

TEST_F(MappedFlashTest, SixWriteEraseChecksByHandWhenPollingFails) {
  OpenParallel(0xBFD4);
  // Erased, but the poll never settles: the bytes are checked by hand, and
  // the toggling poll address reads as not erased.
  Parallel().array.Load(0x40, {0x00});
  Parallel().toggleForever = true;
  uint64_t start = NowMs();
  EXPECT_EQ(_VekSixByteCommandErase(handle), VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kChipErase), 1u);
  EXPECT_EQ(Parallel().array.bytes[0x40], 0xFF);
  EXPECT_GE(NowMs() - start, 20000u);  // the poll's time bound
  EXPECT_LE(NowMs() - start, 21000u);
  EXPECT_EQ(_VekFlashWaitBit6Toggle(handle), VEK_FLASH_WRITE_FAILED);
  // A part whose poll settles is done as soon as it does.
  Parallel().toggleForever = false;
  Parallel().array.Load(0x40, {0x00});
  start = NowMs();
  EXPECT_EQ(_VekSixByteCommandErase(handle), VEK_SUCCESS);
  EXPECT_LE(NowMs() - start, 1100u);  // the part's 1 s erase
}

TEST_F(MappedFlashTest, PollingWriterSkipsErasedBytes) {
  OpenParallel(0xBFD4);
  std::vector<uint8_t> image = Pattern(0x900);
  for (uint32_t i = 0; i < image.size(); i += 3) image[i] = 0xFF;
  size_t programmed = 0;
  for (uint8_t b : image) programmed += b != 0xFF ? 1 : 0;
  VekFlashWriteEnable(handle);
  EXPECT_EQ(_VekPollingFlashWriteImage(handle, image.data(), 0x900, Report), VEK_SUCCESS);
  VekFlashWriteDisable(handle);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kProgram), programmed);
  EXPECT_EQ(
      std::vector<uint8_t>(Parallel().array.bytes.begin(), Parallel().array.bytes.begin() + 0x900),
      image);
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 44, 88, 100}));
  // A byte that never reads back fails the write.
  Parallel().array.unprogrammable.insert(0x2000);
  VekFlashWriteEnable(handle);
  std::vector<uint8_t> high(0x2001, 0xFF);
  high[0x2000] = 0x12;
  EXPECT_EQ(_VekPollingFlashWriteImage(handle, high.data(), 0x2001, nullptr),
            VEK_FLASH_WRITE_FAILED);
  VekFlashWriteDisable(handle);
}

TEST_F(MappedFlashTest, PageWriterProgramsByPage) {
  OpenParallel(0x1FDC);  // 64-byte pages
  std::vector<uint8_t> image = Pattern(100);
  VekFlashWriteEnable(handle);
  EXPECT_EQ(_VekPageFlashWriteImage(handle, image.data(), 100, nullptr), VEK_SUCCESS);
  std::vector<uint32_t> lengths;
  for (const emu::ParallelFlashEvent& e : Parallel().log) {
    if (e.kind == emu::ParallelFlashEventKind::kPageProgram) lengths.push_back(e.length);
  }
  EXPECT_EQ(lengths, (std::vector<uint32_t>{64, 36}));
  EXPECT_EQ(
      std::vector<uint8_t>(Parallel().array.bytes.begin(), Parallel().array.bytes.begin() + 100),
      image);
  // A page whose read-back differs ten times fails.
  Parallel().array.unprogrammable.insert(0x1005);
  std::vector<uint8_t> page = Pattern(0x1040);
  EXPECT_EQ(_VekPageFlashWriteImage(handle, page.data(), 0x1040, nullptr), VEK_FLASH_WRITE_FAILED);
  VekFlashWriteDisable(handle);
}

TEST_F(MappedFlashTest, TwoCommandWriterVerifiesEachByte) {
  OpenParallel(0x31B9);
  std::vector<uint8_t> image = Pattern(0x40);
  VekFlashWriteEnable(handle);
  EXPECT_EQ(_VekNonPollingFlashWriteImage(handle, image.data(), 0x40, Report), VEK_SUCCESS);
  EXPECT_EQ(
      std::vector<uint8_t>(Parallel().array.bytes.begin(), Parallel().array.bytes.begin() + 0x40),
      image);
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0}));  // no 100 at the end
  EXPECT_EQ(_VekNonPollingFlashWriteImage(handle, image.data(), 0, nullptr), VEK_SUCCESS);
  // A byte that will not program gets 25 attempts.
  Parallel().array.unprogrammable.insert(0x41);
  Parallel().array.Load(0, std::vector<uint8_t>(0x40, 0xFF));
  uint64_t programs = Events(emu::ParallelFlashEventKind::kProgram);
  std::vector<uint8_t> withBad(0x42, 0x00);
  EXPECT_EQ(_VekNonPollingFlashWriteImage(handle, withBad.data(), 0x42, nullptr),
            VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(Events(emu::ParallelFlashEventKind::kProgram) - programs, 0x41u + 25u);
  VekFlashWriteDisable(handle);
}

}  // namespace
}  // namespace vektest
