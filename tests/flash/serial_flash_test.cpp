// The bit-banged serial flash engine against the serial part model: what
// goes over the lines (the part's command log), what the part holds after
// each write and erase, and the time-outs in virtual time.

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class SerialFlashTest : public FlashTest {};

TEST_F(SerialFlashTest, WriteEnableIsSentTwice) {
  OpenSerial(Part("ef4015"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  Spi().log.clear();
  EXPECT_EQ(VekFlashWriteEnable(handle), VEK_SUCCESS);
  ASSERT_EQ(Spi().log.size(), 2u);
  EXPECT_EQ(Spi().log[0].opcode, 0x06);
  EXPECT_EQ(Spi().log[1].opcode, 0x06);
  EXPECT_TRUE(Spi().writeEnabled);
  EXPECT_EQ(VekFlashWriteDisable(handle), VEK_SUCCESS);
  EXPECT_FALSE(Spi().writeEnabled);
}

TEST_F(SerialFlashTest, ReadsAssembleBytesLowAddressFirst) {
  OpenSerial(Part("ef4015"));
  Spi().array.Load(0x10, {0x34, 0x12, 0x78, 0x56});
  uint8_t byte = 0;
  uint16_t word = 0;
  uint32_t dword = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0x11, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x12);
  EXPECT_EQ(VekReadFlash16(handle, 0x10, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(VekReadFlash32(handle, 0x10, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x56781234u);
  // Each byte is one read command at its own address, bracketed by hooks.
  EXPECT_EQ(Addresses(0x03), (std::vector<uint32_t>{0x11, 0x10, 0x11, 0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(VekSerialReadFlash8(handle, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekSerialReadFlash16(ForgedHandle(), 0, &word), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(SerialFlashTest, RangeReadSendsOneCommandAndReportsEveryFiftyBytes) {
  OpenSerial(Part("ef4015"));
  std::vector<uint8_t> image = Pattern(300);
  Spi().array.Load(0x1F0, image);
  Spi().log.clear();
  std::vector<uint8_t> read(300);
  adapter->registers().logging = true;
  uint64_t accessesBefore = adapter->registers().log.size();
  EXPECT_EQ(VekSerialReadFlashImageFromOffset(handle, 300, read.data(), 0x1F0, Report, 40),
            VEK_SUCCESS);
  EXPECT_EQ(read, image);
  ASSERT_EQ(Spi().log.size(), 1u);
  EXPECT_EQ(Spi().log[0].address, 0x1F0u);
  EXPECT_EQ(Spi().log[0].length, 300u);
  // From the starting percentage on, after bytes 50, 100, ... 250.
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{50, 60, 70, 80, 90}));
  // At most 40 register accesses per data byte.
  uint64_t accesses = adapter->registers().log.size() - accessesBefore;
  EXPECT_LE(accesses, 40u * 300 + 400);
  EXPECT_EQ(VekSerialReadFlashImage(handle, 0, read.data()), VEK_SUCCESS);
  EXPECT_EQ(Spi().log.size(), 1u);  // a zero length sends nothing
  EXPECT_EQ(VekSerialReadFlashImage(handle, 4, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(SerialFlashTest, ByteWritesRunInsideTheCallersWriteEnable) {
  OpenSerial(Part("ef4015"));
  Spi().log.clear();
  unsigned hooks = profile->beginHooks;
  // No hooks of its own: outside the module's write-enable bracket the
  // lines are not the host's and the part sees nothing.
  EXPECT_EQ(VekSerialWriteFlash8(handle, 0x40, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(profile->beginHooks, hooks);
  EXPECT_GT(flash->ungrantedLineWrites, 0u);
  EXPECT_TRUE(Spi().log.empty());
  ASSERT_EQ(VekFlashWriteEnable(handle), VEK_SUCCESS);
  EXPECT_EQ(VekWriteFlash16(handle, 0x40, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(VekFlashWriteDisable(handle), VEK_SUCCESS);
  // The low byte went in; the high one came while the part was busy with
  // it, and one enable covers one program anyway.
  EXPECT_EQ(CellsAt(0x40, 2), (std::vector<uint8_t>{0x34, 0xFF}));
  std::vector<emu::SpiNorCommand> programs = Commands(0x02);
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].address, 0x40u);
  EXPECT_TRUE(programs[0].accepted);
  EXPECT_FALSE(programs[1].accepted);
  EXPECT_EQ(VekSerialWriteFlash8(ForgedHandle(), 0, 0), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(SerialFlashTest, RangeEraseCoversEveryUnitTheRangeTouches) {
  OpenSerial(Part("ef4015"));  // 4 KB sectors, opcode 0x20
  Spi().array.Load(0, Pattern(0x6000));
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1800, 0x3000), VEK_SUCCESS);
  EXPECT_EQ(Addresses(0x20), (std::vector<uint32_t>{0x1000, 0x2000, 0x3000, 0x4000}));
  EXPECT_TRUE(Spi().array.WasErased(0x1000, 0x4000));
  EXPECT_FALSE(Spi().array.WasErased(0x0000, 0x1000));
  EXPECT_FALSE(Spi().array.WasErased(0x5000, 0x1000));
  // An empty range erases nothing; one past the part is refused.
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1000, 0), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1FF000, 0x2000), VEK_INVALID_PARAMETER);
  EXPECT_EQ(Commands(0x20).size(), 4u);
  EXPECT_EQ(VekEraseFlashSectorRange(ForgedHandle(), 0, 0x1000), VEK_TIMEOUT_ERROR);
}

TEST_F(SerialFlashTest, ARangeEraseNeedsAnEraseUnit) {
  OpenSerial(Part("202018"));  // a family row with neither sector nor block erase
  ASSERT_EQ(Val(handle->Flash.FlashId), 0x2020);
  Spi().log.clear();
  EXPECT_EQ(VekEraseFlashRegion(handle, 0, 0x1000), VEK_FLASH_CHIP_NOT_SUPPORTED);
  EXPECT_TRUE(Spi().log.empty());
}

struct ImageEraseCase {
  uint32_t size;
  uint8_t opcode;
  std::vector<uint32_t> addresses;
};

TEST_F(SerialFlashTest, ImageEraseUsesBlocksOrSectorsAndCoversTheImage) {
  // Row 38: sector 0x1000 (0x20), block 0x1000A (0xD8); the part's blocks
  // are 64 KB.
  const ImageEraseCase cases[] = {
      {0x20000, 0xD8, {0, 0x1000A}},
      {0x20004, 0xD8, {0, 0x1000A, 0x20014}},  // the tail's block too
      {0x800, 0x20, {0}},
  };
  for (const ImageEraseCase& c : cases) {
    SCOPED_TRACE(c.size);
    Restart();
    OpenSerial(Part("bf2541"));
    ASSERT_EQ(Val(handle->Flash.FlashId), 0xBF41);
    Spi().log.clear();
    EXPECT_EQ(VekEraseSectorsForImage(handle, c.size), VEK_SUCCESS);
    EXPECT_EQ(Addresses(c.opcode), c.addresses);
    EXPECT_TRUE(Spi().array.WasErased(0, c.size));
  }
  EXPECT_EQ(VekEraseSectorsForImage(ForgedHandle(), 0x1000), VEK_INVALID_PARAMETER);
}

TEST_F(SerialFlashTest, WholePartErase) {
  OpenSerial(Part("ef4015"));
  Spi().array.Load(0, Pattern(0x1000));
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(Commands(0xC7).size(), 1u);
  EXPECT_TRUE(Spi().array.WasErased(0, Spi().array.Size()));

  // Without a chip-erase opcode: unit by unit over the chip, each in its
  // own transaction (row 25 erases 64 KB blocks with 0xD8).
  Restart();
  OpenSerial(Part("208014"));
  ASSERT_EQ(Val(handle->Flash.ChipEraseOpcode), 0);
  unsigned hooks = profile->beginHooks;
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(Commands(0xD8).size(), 16u);
  EXPECT_TRUE(Spi().array.WasErased(0, 0x100000));
  EXPECT_EQ(profile->beginHooks, hooks + 1);

  // An unidentified part has no opcodes to erase with.
  Restart();
  OpenSerial(Part("absent"));
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_FLASH_CHIP_NOT_SUPPORTED);
}

TEST_F(SerialFlashTest, APartThatStaysBusyTimesOutInVirtualTime) {
  OpenSerial(Part("ef4015"));
  Spi().faults.busyForever = true;
  uint64_t start = NowMs();
  EXPECT_EQ(VekEraseFlashRegion(handle, 0, 0x1000), VEK_TIMEOUT_ERROR);
  // 100 polls 100 ms apart.
  EXPECT_GE(NowMs() - start, 10000u);
  EXPECT_LT(NowMs() - start, 10200u);
  EXPECT_EQ(Commands(0x05).size(), 100u);

  Spi().log.clear();
  start = NowMs();
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - start, 60000u);
  EXPECT_EQ(Commands(0x05).size(), 600u);

  Spi().log.clear();
  std::vector<uint8_t> image = Pattern(300);
  EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, image.data(), 300, 0, nullptr),
            VEK_FLASH_WRITE_FAILED);
  // The first group's 1,000 polls, then the writer stops.
  EXPECT_EQ(Commands(0x05).size(), 1000u);
  EXPECT_EQ(Commands(0x02).size(), 1u);
}

struct PageWriteCase {
  uint32_t offset;
  uint32_t length;
  std::vector<uint32_t> groups;  // program addresses
  std::vector<uint32_t> lengths;
};

TEST_F(SerialFlashTest, PageProgramGroupsEndAtPageBoundaries) {
  const PageWriteCase cases[] = {
      {0x100, 300, {0x100, 0x200}, {256, 44}},
      {0x180, 300, {0x180, 0x200}, {128, 172}},
      {0x0, 0x400, {0, 0x100, 0x200, 0x300}, {256, 256, 256, 256}},
  };
  for (const PageWriteCase& c : cases) {
    SCOPED_TRACE(c.offset);
    Restart();
    OpenSerial(Part("ef4015"));
    std::vector<uint8_t> image = Pattern(c.length, static_cast<uint8_t>(c.offset));
    Spi().log.clear();
    EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, image.data(), c.length, c.offset, nullptr),
              VEK_SUCCESS);
    EXPECT_EQ(Addresses(0x02), c.groups);
    std::vector<uint32_t> lengths;
    for (const emu::SpiNorCommand& command : Commands(0x02)) lengths.push_back(command.length);
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(CellsAt(c.offset, c.length), image);
    // A write enable pair before every group.
    EXPECT_EQ(Commands(0x06).size(), 2 * c.groups.size());
  }
}

TEST_F(SerialFlashTest, PageWriterChecksTheChipAndReportsProgress) {
  OpenSerial(Part("ef4015"));
  std::vector<uint8_t> image = Pattern(0x900);
  EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, image.data(), 0x900, 0, Report), VEK_SUCCESS);
  EXPECT_EQ(Reported(), (std::vector<uint8_t>{0, 44, 88}));
  EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, nullptr, 4, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, image.data(), 0x900, 0x1FF800, nullptr),
            VEK_INVALID_PARAMETER);
  handle->Flash.ChipSize = 0;
  EXPECT_EQ(_VekAtmelSerialFlashWriteImage(handle, image.data(), 4, 0, nullptr),
            VEK_FLASH_DOES_NOT_EXIST);
}

struct AutoIncrementCase {
  const char* preset;
  uint32_t offset;
  uint32_t length;
  uint8_t opcode;
  size_t steps;  // program commands sent
};

TEST_F(SerialFlashTest, AutoIncrementWritersProgramTheWholeImage) {
  const AutoIncrementCase cases[] = {
      {"bf2541", 0, 512, 0xAD, 256},  // words
      {"bf2541", 0, 301, 0xAD, 151},  // an odd length: the last high byte erased
      {"bf2541", 0x101, 4, 0xAD, 3},  // an odd start: the first low byte erased
      {"bf80", 0, 300, 0xAF, 300},    // bytes
  };
  for (const AutoIncrementCase& c : cases) {
    SCOPED_TRACE(c.preset);
    SCOPED_TRACE(c.length);
    Restart();
    OpenSerial(Part(c.preset));
    ASSERT_EQ(Val(handle->Flash.Kind), VEK_FLASH_KIND_SST);
    ASSERT_EQ(Val(handle->Flash.ProgramOpcode), c.opcode);
    std::vector<uint8_t> image = Pattern(c.length, 7);
    Spi().log.clear();
    EXPECT_EQ(_VekSstSerialFlashWriteImage(handle, image.data(), c.length, c.offset, nullptr),
              VEK_SUCCESS);
    EXPECT_EQ(CellsAt(c.offset, c.length), image);
    EXPECT_EQ(Cells()[c.offset + c.length], 0xFF);
    if (c.offset > 0) {
      EXPECT_EQ(Cells()[c.offset - 1], 0xFF);
    }
    EXPECT_EQ(Commands(c.opcode).size(), c.steps);
    // Each 256-byte group ends with a write disable.
    EXPECT_EQ(Commands(0x04).size(), (c.length + 255) / 256);
  }
}

TEST_F(SerialFlashTest, StatusRegisterWrites) {
  struct {
    const char* preset;
    uint8_t unprotect;
    uint8_t enable;
    uint8_t protectBits;  // after the write
  } cases[] = {
      {"bf2541", 1, 0x50, 0x00},  // the auto-address-increment kind: 0x50 first
      {"bf2541", 0, 0x50, 0x3C},
      {"ef4015", 0, 0x06, 0x1C},  // any other kind: a write enable
      {"ef4015", 1, 0x06, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    SCOPED_TRACE(c.unprotect);
    Restart();
    OpenSerial(Part(c.preset));
    Spi().log.clear();
    EXPECT_EQ(_VekSerialFlashWriteStatusRegister(handle, c.unprotect), VEK_SUCCESS);
    ASSERT_EQ(Spi().log.size(), 2u);
    EXPECT_EQ(Spi().log[0].opcode, c.enable);
    EXPECT_EQ(Spi().log[1].opcode, 0x01);
    EXPECT_TRUE(Spi().log[1].accepted);
    EXPECT_EQ(Spi().status & Spi().conf().protectMask, c.protectBits);
  }
  EXPECT_EQ(_VekSerialFlashWriteStatusRegister(ForgedHandle(), 1), VEK_INVALID_ADAPTER_HANDLE);
}

}  // namespace
}  // namespace vektest
