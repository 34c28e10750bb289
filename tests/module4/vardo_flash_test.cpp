// Module 4's flash: the fixed part, the command engine and its opcodes,
// reads of words, halves and bytes, whole images with their progress, the
// chip erase and the engine's faults.

#include <string.h>

#include <vector>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

// The progress callback receives only a percentage and no context pointer, so the values are
// collected at file scope. The vector outlives a test, and OpenFlash empties it.
std::vector<uint8_t> Progress;
void Record(uint8_t percent) { Progress.push_back(percent); }

// Multiplying by 13, an odd number, gives 256 different values in a run of 256 bytes, and i >> 8
// shifts the next run by one so that neighbouring runs differ. With seed 0x21, bytes 0, 1 and 256
// are 0x21, 0x2E and 0x22. The pattern repeats after 0x10000 bytes.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 8));
  return bytes;
}

class VardoFlashTest : public VardoTest {
 protected:
  // Starts a new platform and card on each call, so a handle from an earlier call in the same test
  // must not be used again and the card's counters begin anew. The default flag sets up the flash
  // alone. That needs no DMA memory, so the platform runs driverless.
  VekAdapterHandle OpenFlash(const emu::VardoCardConfig& config = {},
                             uint32_t flags = 0x40000000u) {
    Start(config, false);
    Progress.clear();
    return OpenOrFail(0, flags);
  }
};

TEST_F(VardoFlashTest, TheFixedPartFillsTheFlashInformation) {
  VekAdapterHandle handle = OpenFlash();
  FlashInfo info = {};
  EXPECT_EQ(VekGetFlashInfoStructure(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.FlashId, 0x2020);
  EXPECT_EQ(info.FlashSize, 0x100000u);
  EXPECT_EQ(info.ChipSize, 0x100000u);
  // A sector size of zero goes with a sector erase opcode of zero below: erasing is by block or by
  // whole chip. The 0x100000 bytes make 16 blocks of 0x10000.
  EXPECT_EQ(info.SectorSize, 0u);
  EXPECT_EQ(info.BlockSize, 0x10000u);
  EXPECT_EQ(info.ChipEraseOpcode, 0xC7);
  EXPECT_EQ(info.SectorEraseOpcode, 0);
  EXPECT_EQ(info.BlockEraseOpcode, 0xD8);
  EXPECT_EQ(info.ReadOpcode, 0x0B);
  EXPECT_EQ(info.ProgramOpcode, 0x02);
  EXPECT_EQ(info.WriteEnableOpcodes & 0xFF, 0x06);
  EXPECT_EQ(info.Unprotect, 0);
  EXPECT_EQ(info.Populated, 1);
  EXPECT_TRUE(card->flash.log.empty() || card->flash.Count(0x01) == 0) << "nothing unprotected";
  uint16_t id = 0;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x2020);
  uint32_t size = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x100000u);

  char name[32] = {};
  uint32_t capacity = sizeof(name);
  EXPECT_EQ(VekGetFlashChipIdString(handle, name, &capacity), VEK_SUCCESS);
  EXPECT_STREQ(name, "Numonyx M25P080");
  char shortName[5] = {};
  // The capacity goes in as the buffer's size and comes back as the text's length, so it has to be
  // set again before this call. The length reported on failure, 15, does not count the terminator.
  capacity = sizeof(shortName);
  EXPECT_EQ(VekGetFlashChipIdString(handle, shortName, &capacity), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(capacity, strlen("Numonyx M25P080"));

  // Without the flash set-up nothing is filled, and no image is taken.
  handle = OpenFlash({}, 0);
  EXPECT_EQ(handle->Flash.Populated, 0);
  uint8_t image[8] = {};
  EXPECT_EQ(VekWriteFlashImage(handle, image, sizeof(image), nullptr), VEK_FLASH_BAD_IMAGE);
}

TEST_F(VardoFlashTest, OnlyTheEnginesOpcodesReachIt) {
  VekAdapterHandle handle = OpenFlash();
  emu::RegisterFile& file = card->Registers(0);
  // Being a valid command for serial flashes in general is not enough: 0x03 is a common plain
  // read, but this module reads with 0x0B. 0x1FF does not even fit the command's opcode byte.
  for (uint32_t opcode : {0x03u, 0x9Fu, 0x20u, 0x00u, 0x1FFu}) {
    SCOPED_TRACE(opcode);
    file.log.clear();
    EXPECT_EQ(_VekVardoWriteFlashCommand(handle, opcode, 0x100), VARDO_FLASH_BAD_OPCODE);
    EXPECT_TRUE(file.log.empty()) << "the engine was not touched";
  }
  file.log.clear();
  EXPECT_EQ(_VekVardoWriteFlashCommand(handle, 0x06, 0x12345678), VEK_SUCCESS);
  EXPECT_EQ(file.Count(0x28, true), 1u);
  // The address loses its top byte, 0x12, and 0x345678 is left under opcode 0x06. Index 1 also
  // fixes the order: exactly one register access comes before the command is written.
  EXPECT_EQ(file.log[1].value, 0x06345678u) << "opcode over the 24-bit address";
  EXPECT_TRUE(card->flash.writeEnabled);
  EXPECT_EQ(card->flashRefusedCommands, 0u);
}

TEST_F(VardoFlashTest, ReadsTakeTheWordThatHoldsTheOffset) {
  VekAdapterHandle handle = OpenFlash();
  const std::vector<uint8_t>& bytes = card->flash.array.bytes;
  // Builds the expected word from the card's bytes, lowest address in the lowest bits,
  // independently of the module's own read path.
  auto word = [&](uint32_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 bytes[at + 3] << 24);
  };
  // Eight offsets cover all four byte positions in two neighbouring words, so a read that ignored
  // the alignment or stayed on the first word would show.
  for (uint32_t offset = 0x40; offset < 0x48; ++offset) {
    SCOPED_TRACE(offset);
    uint32_t aligned = offset & ~3u;
    uint32_t value32 = 0;
    EXPECT_EQ(VekReadFlash32(handle, offset, &value32), VEK_SUCCESS);
    EXPECT_EQ(value32, word(aligned));
    uint8_t value8 = 0;
    EXPECT_EQ(VekReadFlash8(handle, offset, &value8), VEK_SUCCESS);
    EXPECT_EQ(value8, bytes[offset]) << "every byte of the word";
    // The half-word read takes the low half for an even offset, the high
    // one for an odd one.
    uint16_t value16 = 0;
    // For example, offset 0x42 is even and yields bytes 0x40 and 0x41, while offset 0x41 is odd
    // and yields bytes 0x42 and 0x43.
    EXPECT_EQ(VekReadFlash16(handle, offset, &value16), VEK_SUCCESS);
    EXPECT_EQ(value16, (offset & 1) == 0 ? word(aligned) & 0xFFFF : word(aligned) >> 16);
  }
  uint32_t value = 0;
  // 0x100000 is the first offset past the part. 0x1000000 needs a 25th bit, so cut to the
  // command's 24-bit address it would read offset 0. The range check must therefore look at the
  // full value.
  EXPECT_EQ(VekReadFlash32(handle, 0x100000, &value), VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(VekReadFlash32(handle, 0x1000000, &value), VEK_FLASH_BAD_INDEX);
}

TEST_F(VardoFlashTest, ImagesAreErasedByBlockAndWrittenInAHundredChunks) {
  struct Case {
    const char* name;
    uint32_t size;
    std::vector<uint8_t> progress;
    uint64_t programs;
    uint64_t erases;
  };
  // Progress runs from 0 to 99 and does not report 100. An image of fewer than a hundred words
  // starts late instead: two words report 98 and 99, a single word 99.
  std::vector<uint8_t> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<uint8_t>(i));
  const Case cases[] = {
      {"eight bytes: two chunks of a word", 8, {98, 99}, 2, 1},
      {"under a word: one padded word", 3, {99}, 1, 1},
      {"a block and a tail", 0x10003, hundred, 0x4001, 2},
  };
  // Programs are counted in words and erases in blocks, both rounded up: 0x10003 bytes take 0x4001
  // words and two blocks. A fresh card per case lets the erase count be compared outright.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VekAdapterHandle handle = OpenFlash();
    std::vector<uint8_t> image = Pattern(c.size, 0x21);
    uint64_t programs = card->flashProgramCommands;
    EXPECT_EQ(VekWriteFlashImage(handle, image.data(), c.size, Record), VEK_SUCCESS);
    EXPECT_EQ(Progress, c.progress);
    EXPECT_EQ(card->flashProgramCommands - programs, c.programs);
    EXPECT_EQ(card->flashBlockErases, c.erases);
    const std::vector<uint8_t>& flash = card->flash.array.bytes;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // Programming can only clear bits, so padding of 0xFF leaves erased flash as it was. At size 3
    // this looks at the padding byte itself, at size 8 at the first byte after the last word.
    EXPECT_EQ(flash[c.size], 0xFF) << "the tail's padding programs nothing";
    uint32_t mismatch = 0;
    EXPECT_EQ(VekVerifyFlash(handle, 0, image.data(), c.size, &mismatch, nullptr), VEK_SUCCESS);
    // One flipped bit must be reported by its byte offset, not its word's: sizes 8, 3 and 0x10003
    // give 4, 1 and 0x8001.
    image[c.size / 2] ^= 0x01;
    EXPECT_EQ(VekVerifyFlash(handle, 0, image.data(), c.size, &mismatch, nullptr),
              VEK_FLASH_BAD_IMAGE);
    EXPECT_EQ(mismatch, c.size / 2);
  }
}

TEST_F(VardoFlashTest, AnImagePastThePartIsRefused) {
  VekAdapterHandle handle = OpenFlash();
  std::vector<uint8_t> image(0x100001, 0);
  EXPECT_EQ(VekWriteFlashImage(handle, image.data(), 0x100001, Record), VEK_FLASH_BAD_IMAGE);
  // The module's function is called directly here, so its own checks of the image pointer and
  // handle are what answer.
  EXPECT_EQ(_VekVardoWriteFlashImage(handle, nullptr, 16, Record), VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(_VekVardoWriteFlashImage(nullptr, image.data(), 16, Record),
            VEK_INVALID_ADAPTER_HANDLE);
  // Opening the flash sends one command by itself. A count still at one shows that the refusals
  // came before any erase, so the old contents survive a bad request.
  EXPECT_EQ(card->flashCommands, 1u) << "only the set-up's blank check";
  EXPECT_TRUE(Progress.empty());
}

TEST_F(VardoFlashTest, TheWholeFlashIsReadBack) {
  VekAdapterHandle handle = OpenFlash();
  // The 16 spare bytes hold 0xEE to reveal a write past the flash's end.
  std::vector<uint8_t> buffer(0x100000 + 16, 0xEE);
  uint32_t size = 0x100000 - 1;
  EXPECT_EQ(VekReadFlashImage(handle, buffer.data(), &size, Record), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 0x100000u);
  // A null buffer is answered with the needed size even when the stated size is large enough, so
  // it can serve as a size query.
  size = 0x100000 + 16;
  EXPECT_EQ(VekReadFlashImage(handle, nullptr, &size, Record), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 0x100000u);
  EXPECT_TRUE(Progress.empty());

  size = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(VekReadFlashImage(handle, buffer.data(), &size, Record), VEK_SUCCESS);
  EXPECT_EQ(size, 0x100000u);
  EXPECT_TRUE(
      std::equal(card->flash.array.bytes.begin(), card->flash.array.bytes.end(), buffer.begin()));
  EXPECT_EQ(buffer[0x100000], 0xEE) << "nothing past the flash";
  ASSERT_EQ(Progress.size(), 100u);
  EXPECT_EQ(Progress.front(), 0);
  EXPECT_EQ(Progress.back(), 99);
}

TEST_F(VardoFlashTest, TheChipEraseClearsEverything) {
  VekAdapterHandle handle = OpenFlash();
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(card->flashChipErases, 1u);
  EXPECT_TRUE(card->flash.array.WasErased(0, 0x100000));
  EXPECT_FALSE(card->flash.Busy()) << "the erase was waited for";
}

TEST_F(VardoFlashTest, AStuckEngineTimesOutAfterTenSeconds) {
  emu::VardoCardConfig config;
  VekAdapterHandle handle = OpenFlash(config);
  // The fault is set only after opening, because the set-up sends a flash command of its own and
  // would meet the stuck engine first.
  card->config.faults.flashStuck = true;
  // A slow bus keeps the ten million polls few.
  card->Registers(0).accessCostNs = 1000000;
  uint64_t before = NowMs();
  uint32_t value = 0;
  EXPECT_EQ(VekReadFlash32(handle, 0, &value), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - before, 10000u);
  EXPECT_LT(NowMs() - before, 11000u);
  uint8_t image[8] = {};
  // An image write fails on the same wait before its first chunk is reported.
  EXPECT_EQ(VekWriteFlashImage(handle, image, sizeof(image), Record), VEK_TIMEOUT_ERROR);
  EXPECT_TRUE(Progress.empty());
}

TEST_F(VardoFlashTest, AFifoThatIsNeverReadyIsRecoveredOnce) {
  VekAdapterHandle handle = OpenFlash();
  // The data register holds the last word read, block-protect bits and all.
  uint32_t last = 0;
  ASSERT_EQ(VekReadFlash32(handle, 0x1C, &last), VEK_SUCCESS);
  // A precondition of the test: the stale word must have some of the bits in 0x1C set. Otherwise a
  // status write that wrongly sent the old data register could not be told from one that sent
  // zero.
  ASSERT_NE(card->flash.array.bytes[0x1C] & 0x1C, 0);
  card->config.faults.flashFifoNeverReady = true;
  card->Registers(0).accessCostNs = 1000000;
  uint64_t statusWrites = card->flash.Count(0x01);
  uint32_t word = 0x11223344;
  EXPECT_EQ(_VekVardoWriteFlashData(handle, &word, 0x2000, 1), VEK_SUCCESS);
  // The status register is cleared twice on the way, then the word goes in.
  EXPECT_EQ(card->flash.Count(0x01) - statusWrites, 2u);
  EXPECT_EQ(card->flash.status & 0x1C, 0) << "no block protected";
  // The word is stored low byte first, so 0x11223344 puts 0x44 at the first address.
  EXPECT_EQ(card->flash.array.bytes[0x2000], 0x44);
}

}  // namespace
}  // namespace vardotest
