// Flash over the admin queue: ownership, module reads cut at 4 KB, module
// sizes and offsets, the bank rules of the two lookups, modules inside a
// combined image and its bounds, module updates and their completion
// events (withheld, mismatching, flooding) in virtual time.

#include <string.h>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

using L = emu::BrisaNvmLayout;

class FlashTest : public BrisaTest {
 public:
  // The NVM commands of one opcode since a mark: {length, last flag}.
  // Of one module type id when asked.
  std::vector<std::pair<uint32_t, uint8_t>> Since(size_t mark, uint16_t opcode,
                                                  int module = -1) const {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    for (size_t i = mark; i < device->commands.size(); ++i) {
      const emu::BrisaCommand& c = device->commands[i];
      // A negative `module` matches every type id. The length is joined from params[2], the low
      // byte, and params[3]: 0x1000 arrives as 00 10.
      if (c.opcode == opcode && (module < 0 || c.params[1] == module)) {
        out.push_back({static_cast<uint32_t>(c.params[2] | c.params[3] << 8),
                       static_cast<uint8_t>(c.params[0] & 1)});
      }
    }
    return out;
  }
  // Changes the flash of the running controller, low byte first: 0x8010 at byte 0x88 is stored as
  // 10 80.
  void PokeWord(uint32_t byte, uint16_t value) {
    device->flash()[byte] = static_cast<uint8_t>(value);
    device->flash()[byte + 1] = static_cast<uint8_t>(value >> 8);
  }
};

TEST_F(FlashTest, OwnershipIsTakenOnceAndGivenBackOnce) {
  StartOpen();
  // The open has already taken the lock for its own reads, so the counts below are compared with
  // this mark and not with zero.
  uint32_t requests = device->resourceRequests[1];
  ASSERT_EQ(_VekBrisaAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(_VekBrisaAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(device->resourceRequests[1], requests + 1);
  EXPECT_EQ(_VekBrisaReleaseFlashOwnership(handle), VEK_SUCCESS);
  // Ownership is a flag, not a count: one release ends it after two acquires, and the second
  // release sends no command.
  EXPECT_EQ(Block()->flash_ownership_taken, 0u);
  EXPECT_FALSE(device->nvmHeld);
  EXPECT_EQ(_VekBrisaReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(device->resourceReleases[1], requests + 1);

  // Refused: "busy" when the firmware said not permitted.
  device->config.resource[1] = emu::BrisaResourceAnswer::kRefuse;
  EXPECT_EQ(_VekBrisaAcquireFlashOwnership(handle, 0), 0xC86A0009u);
  EXPECT_EQ(Block()->flash_ownership_taken, 0u);

  // A blank flash needs no ownership: no command at all.
  config = PresetConfig("blank");
  StartOpen();
  ASSERT_EQ(_VekBrisaGetFlashProgrammingMode(handle), 4u);
  // Taken after the mode query, so that anything the query sends is not held against the two
  // calls.
  size_t commands = device->commands.size();
  EXPECT_EQ(_VekBrisaAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(device->commands.size(), commands);
}

TEST_F(FlashTest, ModuleReadsAreCutAt4KbBoundaries) {
  StartOpen();
  uint32_t size = 0;
  ASSERT_EQ(_VekBrisaGetFlashModuleSize(handle, 7, &size), VEK_SUCCESS);
  ASSERT_EQ(size, L::kModule7Units * 4096);
  // One byte more than will be read; the 0xCC in it shows any write past the end.
  std::vector<uint8_t> buffer(0x2010 + 1, 0xCC);
  size_t mark = device->commands.size();
  // From 0x0FF0, 0x10 bytes reach the first 4 KB boundary, and two pieces of 0x1000 then end at
  // 0x3000. The final piece is a full one, so the last flag must come from the bytes remaining and
  // not from a short length.
  ASSERT_EQ(_VekBrisaReadFlashModule(handle, 7, 0x0FF0, buffer.data(), 0x2010), VEK_SUCCESS);
  // The filter is 0x44 and not 7, since that is the id the command carries for module 7. It keeps
  // lookups made with the same opcode out of the list.
  EXPECT_EQ(Since(mark, 0x0701, 0x44),
            (std::vector<std::pair<uint32_t, uint8_t>>{{0x10, 0}, {0x1000, 0}, {0x1000, 1}}));
  EXPECT_EQ(memcmp(buffer.data(), &device->flash()[L::kModule7 + 0x0FF0], 0x2010), 0);
  EXPECT_EQ(buffer[0x2010], 0xCC);
  EXPECT_FALSE(device->nvmHeld);

  // At the module's end nothing is read; one byte past it is refused.
  std::fill(buffer.begin(), buffer.end(), 0xCC);
  mark = device->commands.size();
  // An offset equal to the size is accepted and leaves the buffer alone, whereas size - 16 plus 17
  // bytes ends one past the module and is refused as a whole, with no partial read.
  EXPECT_EQ(_VekBrisaReadFlashModule(handle, 7, size, buffer.data(), 16), VEK_SUCCESS);
  EXPECT_EQ(buffer[0], 0xCC);
  EXPECT_EQ(_VekBrisaReadFlashModule(handle, 7, size - 16, buffer.data(), 17),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBrisaReadFlashModule(handle, 5, 0, buffer.data(), 16), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Since(mark, 0x0701, 0x44).empty());

  // Module 0 is the valid bank of the shadow RAM.
  ASSERT_EQ(_VekBrisaReadFlashModule(handle, 0, 0x30, buffer.data(), 2), VEK_SUCCESS);
  EXPECT_EQ(buffer[0] | buffer[1] << 8, 0x1234);  // word 0x18
}

TEST_F(FlashTest, ModuleSizesPointersAndOffsets) {
  StartOpen();
  std::vector<uint8_t> image = emu::BuildBrisaNvmImage();
  uint32_t size = 0;
  EXPECT_EQ(_VekBrisaGetFlashModuleSizeFromBuffer(handle, 7, image.data(), 0x200000, &size),
            VEK_SUCCESS);
  EXPECT_EQ(size, 0x10000u);  // word 0x45 = 0x0010
  size = 0xABCD;
  EXPECT_EQ(_VekBrisaGetFlashModuleSizeFromBuffer(handle, 5, image.data(), 0x200000, &size),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(size, 0xABCDu);
  for (uint32_t id = 0; id <= 14; ++id) {
    EXPECT_EQ(_VekBrisaIsFlashModuleSupported(handle, id) != 0, id == 0 || id == 7 || id == 13)
        << id;
  }

  struct Case {
    uint16_t pointer;
    VekStatus status;
    uint32_t offset;
  } cases[] = {
      {0x8010, VEK_SUCCESS, 0x10000},
      {0x8020, VEK_SUCCESS, 0x20000},
      // A word offset is for images only.
      {0x0010, 0xC86A2038, 0},
      {0xFFFF, 0xC86A2038, 0},
  };
  // With the top bit set, the other bits count 4 KB units: 0x8010 gives 0x10 * 0x1000 = 0x10000.
  // 0xFFFF has that bit too but is refused as a pointer.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pointer);
    PokeWord(2 * 0x44, c.pointer);
    uint32_t offset = 0xDEAD;
    EXPECT_EQ(_VekBrisaGetFlashModuleOffset(handle, 7, &offset), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(offset, c.offset);
    }
  }
}

TEST_F(FlashTest, TheBankRulesOfTheTwoLookups) {
  // Of the values used here, only 0x0040 marks a bank valid. The two lookups part when both banks
  // are valid: the module lookup takes bank 0, while the valid-bank lookup fails because it wants
  // exactly one.
  struct Case {
    const char* what;
    uint16_t bank0, bank1;
    VekStatus moduleStatus;
    uint32_t moduleOffset;
    VekStatus validStatus;
    uint32_t validOffset;
  } cases[] = {
      {"bank 0", 0x0040, 0xFFFF, VEK_SUCCESS, 0, VEK_SUCCESS, 0},
      {"bank 1", 0x00FF, 0x0040, VEK_SUCCESS, 0x10000, VEK_SUCCESS, 0x10000},
      {"both", 0x0040, 0x0040, VEK_SUCCESS, 0, 0xC86A200F, 0},
      {"neither", 0x0080, 0x0000, 0xC86A200F, 0, 0xC86A200F, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config = PresetConfig("production");
    Start();
    ASSERT_EQ(Open(kFullFlags), VEK_SUCCESS);
    // Poked after the open, so the bring-up still reads an intact flash. Each bank is judged by
    // its first word, and the second bank starts at byte 0x10000.
    PokeWord(0, c.bank0);
    PokeWord(0x10000, c.bank1);
    uint32_t offset = 0xDEAD;
    EXPECT_EQ(_VekBrisaGetFlashModuleOffset(handle, 0, &offset), c.moduleStatus);
    if (c.moduleStatus == VEK_SUCCESS) {
      EXPECT_EQ(offset, c.moduleOffset);
    }
    offset = 0xDEAD;
    EXPECT_EQ(_VekBrisaGetShadowRamValidBankOffset(handle, &offset), c.validStatus);
    if (c.validStatus == VEK_SUCCESS) {
      EXPECT_EQ(offset, c.validOffset);
    }
  }
}

TEST_F(FlashTest, ModulesInsideACombinedImageStayInsideIt) {
  StartOpen();
  std::vector<uint8_t> image = emu::BuildBrisaNvmImage();
  image[0x10000] = 0x40;  // both banks valid: bank 0 is taken
  struct Case {
    const char* what;
    uint32_t id;
    uint32_t imageSize;
    uint16_t pointer;  // word 0x44 of the image (0: as built)
    VekStatus status;
    uint32_t offset;
  } cases[] = {
      {"module 7", 7, 0x200000, 0, VEK_SUCCESS, L::kModule7},
      {"module 0", 0, 0x200000, 0, VEK_SUCCESS, 0},
      {"word pointer", 7, 0x200000, 0x0010, VEK_SUCCESS, 0x20},
      {"invalid pointer", 7, 0x200000, 0x7FFF, 0xC86A200F, 0},
      {"module past the image", 7, L::kModule7 + 0x8000, 0, 0xC86A2010, 0},
      {"offset at the image's end", 7, L::kModule7, 0, 0xC86A2010, 0},
      {"no room for the pointer", 7, 0x80, 0, 0xC86A2010, 0},
      {"unsupported", 5, 0x200000, 0, VEK_INVALID_PARAMETER, 0},
  };
  // Pointer 0x0010 lacks the top bit and counts words, giving byte 0x20. An image of 0x80 bytes
  // ends before the pointer at byte 0x88. With kModule7 + 0x8000 bytes the module starts inside
  // the image, but its 0x10000 bytes run past the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> copy = image;
    if (c.pointer != 0) {
      copy[2 * 0x44] = static_cast<uint8_t>(c.pointer);
      copy[2 * 0x44 + 1] = static_cast<uint8_t>(c.pointer >> 8);
    }
    uint8_t* module = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(
        _VekBrisaGetModuleFromComboImage(handle, c.id, copy.data(), c.imageSize, &module, &size),
        c.status);
    if (c.status != VEK_SUCCESS) continue;
    // The result points into the caller's buffer, so it is good only as long as that buffer lives.
    EXPECT_EQ(module, copy.data() + c.offset);
    EXPECT_LE(c.offset + size, c.imageSize);
  }
  // A bank-1 image.
  std::vector<uint8_t> bank1(0x200000, 0xFF);
  // Only the low byte changes, so the word reads 0xFF40 and still counts as valid, while bank 0
  // stays at 0xFFFF and is passed over.
  bank1[0x10000] = 0x40;
  uint8_t* module = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(_VekBrisaGetModuleFromComboImage(handle, 0, bank1.data(), 0x200000, &module, &size),
            VEK_SUCCESS);
  EXPECT_EQ(module, bank1.data() + 0x10000);
  bank1[0x10000] = 0xFF;
  // With no valid bank the image lookup gives 0xC86A2010, unlike the lookups on the controller,
  // which give 0xC86A200F.
  EXPECT_EQ(_VekBrisaGetModuleFromComboImage(handle, 0, bank1.data(), 0x200000, &module, &size),
            0xC86A2010u);
}

TEST_F(FlashTest, ModuleUpdatesAndTheirCompletionEvents) {
  StartOpen();
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5);
  size_t mark = device->commands.size();
  ASSERT_EQ(_VekBrisaUpdateFlashModule(handle, 7, 0, data.data(), 5000), VEK_SUCCESS);
  EXPECT_EQ(Since(mark, 0x0702).size(), 1u);
  // 5000 bytes go out as 4096 + 904 after a single 0x0702, and only the second write carries the
  // last flag.
  EXPECT_EQ(Since(mark, 0x0703), (std::vector<std::pair<uint32_t, uint8_t>>{{4096, 0}, {904, 1}}));
  EXPECT_EQ(memcmp(&device->flash()[L::kModule7], data.data(), 5000), 0);
  EXPECT_EQ(device->flash()[L::kModule7 + 5000], 0xFF);  // erased
  EXPECT_FALSE(device->nvmHeld);

  // Failures carry the module id, whatever the cause.
  EXPECT_EQ(_VekBrisaUpdateFlashModule(handle, 0, 0, data.data(), 16), 0xC86A2F00u);
  // The low byte of the status is the module id. Offset 0x10000 is the module's end, which a read
  // accepts but an update does not.
  EXPECT_EQ(_VekBrisaUpdateFlashModule(handle, 7, 0x10000, data.data(), 16), 0xC86A2F07u);

  struct Case {
    const char* what;
    emu::BrisaNvmEvents events;
    uint64_t minMs, maxMs;
  } cases[] = {
      {"erase event withheld", emu::BrisaNvmEvents::kWithhold, 80000, 81000},
      {"update events mismatch", emu::BrisaNvmEvents::kMismatch, 80000, 82000},
      {"unrelated events flood", emu::BrisaNvmEvents::kFlood, 80000, 90000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device->config.nvmEvents = c.events;
    uint64_t before = NowMs();
    // All three faults must end in the same status after about 80 seconds of virtual time. In the
    // flood, unrelated events must neither count as completion nor restart the wait, or the upper
    // bound would be missed.
    EXPECT_EQ(_VekBrisaUpdateFlashModule(handle, 7, 0, data.data(), 100), 0xC86A2F07u);
    uint64_t waited = NowMs() - before;
    EXPECT_GE(waited, c.minMs);
    EXPECT_LE(waited, c.maxMs);
    // The lock has to go back after a timeout too, or the next case could not start from a free
    // one.
    EXPECT_FALSE(device->nvmHeld);
  }
}

TEST_F(FlashTest, TheWholeFlashIsReadDwordByDword) {
  // Without the flash window the readers go over the admin queue; the part
  // is small so that the test stays short.
  std::vector<uint8_t> small = emu::BuildBrisaNvmImage({.flashSize = 0x40000});
  config.flash = small;
  config.flashExposed = false;
  StartOpen();
  // Set by hand after the open, so that the size query and the image reader work with the small
  // part's size.
  Adapter()->Flash.FlashSize = 0x40000;
  uint32_t flashSize = 0;
  ASSERT_EQ(VekGetFlashSize(handle, &flashSize), VEK_SUCCESS);
  ASSERT_EQ(flashSize, 0x40000u);
  std::vector<uint8_t> buffer(flashSize);
  uint32_t size = 16;
  // A buffer that is too small is refused, but `size` comes back as the length needed, and the
  // second call passes it on as the capacity.
  EXPECT_EQ(_VekBrisaReadFlashImage(handle, buffer.data(), &size, nullptr), 0xC86A0002u);
  EXPECT_EQ(size, flashSize);
  size_t mark = device->commands.size();
  ASSERT_EQ(_VekBrisaReadFlashImage(handle, buffer.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(buffer, small);
  // One command for each four bytes: 0x40000 / 4 = 65,536 reads.
  EXPECT_EQ(Since(mark, 0x0701).size(), flashSize / 4);
}

}  // namespace
}  // namespace brisatest
