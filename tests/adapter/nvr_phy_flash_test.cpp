// The flash of an external PHY through its NVR interface, over the shared
// model of such a PHY on the test adapter's management bus: sizing by id,
// bytes and words, images page by page and read back, erase, the buffer
// part, the PHY's reset and the time-outs, with ownership given back on
// every path.

#include "tests/adapter/nvm_fixture.h"

namespace vektest {
namespace {

using emu::NvrCommandRecord;

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + seed);
  return data;
}

std::vector<uint8_t> gProgress;
void Progress(uint8_t percent) { gProgress.push_back(percent); }

class NvrPhyFlashTest : public NvmAdapterTest {
 public:
  void SetUp() override {
    NvmAdapterTest::SetUp();
    gProgress.clear();
  }

  // Nothing of the PHY's flash is held by the host after an operation.
  void ExpectGivenBack() {
    EXPECT_EQ(handle->Phy.Flash.Owned, 0);
    EXPECT_FALSE(nvr->HostOwnsFlash());
  }
  // The page-program steps the PHY saw, in order.
  std::vector<NvrCommandRecord> PageSteps() const {
    std::vector<NvrCommandRecord> steps;
    for (const NvrCommandRecord& r : nvr->log) {
      uint16_t plain = r.command & ~0x0400;
      if (plain == 0xC002 || plain == 0xC082) steps.push_back(r);
    }
    return steps;
  }
  std::vector<uint8_t> Content(size_t length) const {
    return std::vector<uint8_t>(nvr->flash.array.bytes.begin(),
                                nvr->flash.array.bytes.begin() + length);
  }

  std::shared_ptr<emu::NvrPhy> nvr;
};

TEST_F(NvrPhyFlashTest, TheFlashIsSizedByItsId) {
  struct Case {
    uint8_t id[3];
    uint32_t size;  // 0: not a listed part
  };
  const Case cases[] = {
      {{0x1F, 0x44, 0x01}, 0x80000}, {{0x1F, 0x23, 0x00}, 0x40000},  {{0x1F, 0x26, 0x00}, 0x200000},
      {{0x1F, 0x27, 0x00}, 0},       {{0xEF, 0x40, 0x15}, 0x200000}, {{0xEF, 0x40, 0x13}, 0x80000},
      {{0xEF, 0x40, 0x14}, 0},       {{0xC2, 0x20, 0xFF}, 0x200000}, {{0x20, 0x20, 0x15}, 0x200000},
      {{0x9D, 0x40, 0x15}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.id[0]} << " " << int{c.id[1]} << " " << int{c.id[2]});
    nvr = AddNvrPhy(emu::SpiNorGenericPart(c.id[0], c.id[1], c.id[2], 0x80000));
    PhyFlashInfo info = {};
    VekStatus status = VekGetPhyFlashInfo(handle, &info);
    EXPECT_EQ(info.ManufacturerId, c.id[0]);
    EXPECT_EQ(info.DeviceId, uint32_t{c.id[1]} << 8 | c.id[2]);
    EXPECT_EQ(info.Size, c.size);
    EXPECT_EQ(info.Present, c.size != 0 ? 1 : 0);
    EXPECT_EQ(status, c.size != 0 ? VEK_SUCCESS : VEK_FLASH_DOES_NOT_EXIST);
    ExpectGivenBack();
    // Identified once; an unlisted part is asked again.
    VekGetPhyFlashInfo(handle, &info);
    EXPECT_EQ(nvr->Count(0x809F), c.size != 0 ? 1u : 2u);
  }
}

TEST_F(NvrPhyFlashTest, BytesAndBigEndianWords) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  nvr->flash.array.Load(0, {0x12, 0x34, 0x56, 0x78});
  uint16_t word = 0;
  uint32_t dword = 0;
  uint8_t byte = 0;
  EXPECT_EQ(VekReadPhyFlash16(handle, 0, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(VekReadPhyFlash32(handle, 0, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x12345678u);
  EXPECT_EQ(VekReadPhyFlash8(handle, 0x1FFFFF, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(VekWritePhyFlash16(handle, 0x100, 0xABCD), VEK_SUCCESS);
  EXPECT_EQ(VekWritePhyFlash32(handle, 0x200, 0x01020304), VEK_SUCCESS);
  EXPECT_EQ(VekWritePhyFlash8(handle, 0x1FFFFF, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(Content(0x104)[0x100], 0xAB);
  EXPECT_EQ(Content(0x104)[0x101], 0xCD);
  EXPECT_EQ(std::vector<uint8_t>(nvr->flash.array.bytes.begin() + 0x200,
                                 nvr->flash.array.bytes.begin() + 0x204),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(nvr->flash.array.Read(0x1FFFFF), 0x5A);
  // Each byte write is one single-byte command between write enable and
  // disable.
  EXPECT_EQ(nvr->Count(0xC00B), 7u);
  EXPECT_EQ(nvr->Count(0xC006), 7u);
  EXPECT_EQ(nvr->Count(0xC004), 7u);
  ExpectGivenBack();
  // The module's own range test: no command for a byte past the flash.
  size_t commands = nvr->log.size();
  EXPECT_EQ(_VekAquantiaWritePhyFlash8(handle, 0x200000, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(nvr->log.size(), commands);
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, AnImageIsWrittenInPagesOfSixtyFourSteps) {
  for (uint32_t length : {300u, 301u}) {
    SCOPED_TRACE(length);
    nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
    gProgress.clear();
    std::vector<uint8_t> image = Pattern(length, 3);
    EXPECT_EQ(VekWritePhyFlashImage(handle, image.data(), length, 1, Progress), VEK_SUCCESS);
    EXPECT_EQ(Content(length), image);
    EXPECT_EQ(nvr->flash.array.Read(length), 0xFF);
    EXPECT_EQ(gProgress, (std::vector<uint8_t>{0, static_cast<uint8_t>(25600 / length), 100}));
    std::vector<NvrCommandRecord> steps = PageSteps();
    ASSERT_EQ(steps.size(), 128u);
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].command, i % 64 == 63 ? 0xC002 : 0xC402) << i;
    }
    // The second page: bytes 256 on, then 0xFF in both data registers.
    for (uint32_t k = 0; k < 64; ++k) {
      const NvrCommandRecord& step = steps[64 + k];
      for (uint32_t b = 0; b < 4; ++b) {
        uint32_t at = 256 + 4 * k + b;
        EXPECT_EQ(step.data[b], at < length ? image[at] : 0xFF) << k << " " << b;
      }
    }
    EXPECT_EQ(nvr->Count(0xC006), 3u) << "erase, then one write enable per page";
    EXPECT_EQ(nvr->Count(0xC0C7), 1u);
    ExpectGivenBack();
  }
}

TEST_F(NvrPhyFlashTest, AnImageReadsBackInFourByteSteps) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  std::vector<uint8_t> content = Pattern(1000, 11);
  nvr->flash.array.Load(0, content);
  std::vector<uint8_t> buffer(1002, 0xEE);
  EXPECT_EQ(_VekAquantiaReadPhyFlashImage(handle, buffer.data(), 998, Progress), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 998),
            std::vector<uint8_t>(content.begin(), content.begin() + 998));
  EXPECT_EQ(buffer[998], 0xEE) << "nothing at or past the length";
  EXPECT_EQ(nvr->Count(0x800B), 250u);
  EXPECT_EQ(gProgress, (std::vector<uint8_t>{0, 25, 51, 76, 100}));
  ExpectGivenBack();
}

// Programming only clears bits: without the erase, over cells left at zero,
// every page step ends as usual and only the image read back shows it. The
// same image takes with the erase.
TEST_F(NvrPhyFlashTest, AnImageOverCellsThatWereNotErasedFails) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  std::vector<uint8_t> image = Pattern(300, 3);
  nvr->flash.array.Load(200, {0x00});
  EXPECT_EQ(VekWritePhyFlashImage(handle, image.data(), 300, 0, nullptr), VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(nvr->flash.array.Read(200), 0x00);
  ExpectGivenBack();
  EXPECT_EQ(VekWritePhyFlashImage(handle, image.data(), 300, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Content(300), image);
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, EraseAndItsError) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  nvr->flash.array.Load(0, {0, 0, 0});
  uint64_t start = NowMs();
  EXPECT_EQ(VekErasePhyFlash(handle), VEK_SUCCESS);
  EXPECT_EQ(nvr->flash.array.Read(1), 0xFF);
  EXPECT_GE(NowMs() - start, 3000u) << "the whole-part erase runs in virtual time";
  ExpectGivenBack();
  nvr->flash.faults.eraseError = true;
  EXPECT_EQ(VekErasePhyFlash(handle), VEK_FLASH_ERASE_FAILED);
  ExpectGivenBack();
  std::vector<uint8_t> image(16, 0);
  EXPECT_EQ(VekWritePhyFlashImage(handle, image.data(), 16, 1, nullptr), VEK_FLASH_ERASE_FAILED);
  EXPECT_TRUE(PageSteps().empty()) << "nothing is programmed after a failed erase";
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, TheBufferPartHasItsOwnCommands) {
  nvr = AddNvrPhy(emu::SpiNorPreset("1f2400"));
  PhyFlashInfo info = {};
  ASSERT_EQ(VekGetPhyFlashInfo(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.DeviceId, 0x2400u);
  EXPECT_EQ(info.Size, 0x80000u);
  // Its page size is not yet 256 bytes: the acquisition switches it, which
  // takes effect at the next power-up.
  EXPECT_EQ(VekAcquirePhyFlashOwnership(handle), VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(handle->Phy.Flash.Owned, 0);
  EXPECT_EQ(nvr->Count(0xC03D), 1u);
  nvr->PowerCycle();
  nvr->log.clear();

  std::vector<uint8_t> image = Pattern(300, 5);
  EXPECT_EQ(VekWritePhyFlashImage(handle, image.data(), 300, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Content(300), image);
  std::vector<NvrCommandRecord> steps = PageSteps();
  ASSERT_EQ(steps.size(), 128u);
  EXPECT_EQ(steps[0].command, 0xC482);
  EXPECT_EQ(steps[63].command, 0xC082);
  EXPECT_EQ(nvr->Count(0xC006) + nvr->Count(0xC004), 0u) << "no latch to set or clear";
  EXPECT_EQ(nvr->Count(0x8005), 0u);
  EXPECT_GT(nvr->Count(0x80D7), 0u);
  std::vector<NvrCommandRecord> erases;
  for (const NvrCommandRecord& r : nvr->log) {
    if (r.command == 0xC0C7) erases.push_back(r);
  }
  ASSERT_EQ(erases.size(), 1u);
  EXPECT_EQ(erases[0].dataBytes, 3);
  EXPECT_EQ(std::vector<uint8_t>(erases[0].data, erases[0].data + 3),
            (std::vector<uint8_t>{0x94, 0x80, 0x9A}));
  // A byte write sends no write enable either.
  nvr->log.clear();
  EXPECT_EQ(VekWritePhyFlash8(handle, 0x400, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(nvr->Count(0xC00B), 1u);
  EXPECT_EQ(nvr->Count(0xC006) + nvr->Count(0xC004), 0u);
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, ABusyInterfaceTimesOutInVirtualTime) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  nvr->interfaceBusyForever = true;
  uint64_t start = NowMs();
  PhyFlashInfo info = {};
  EXPECT_EQ(VekGetPhyFlashInfo(handle, &info), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - start, 3000u);
  EXPECT_LT(NowMs() - start, 3200u);
  EXPECT_EQ(info.Present, 0);
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, AFailingRegisterEndsTheOperationAndGivesTheFlashBack) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  PhyFlashInfo info = {};
  ASSERT_EQ(VekGetPhyFlashInfo(handle, &info), VEK_SUCCESS);
  // The PHY stops answering in the middle of the transfer.
  nvr->regs.accesses = 0;
  nvr->regs.failAfterAccesses = 200;
  std::vector<uint8_t> buffer(0x200000);
  EXPECT_NE(VekReadPhyFlashImage(handle, buffer.data(), 0x200000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.Flash.Owned, 0);
  nvr->regs.failAfterAccesses = -1;
  // The host's hold on the flash goes with the next release that works.
  EXPECT_EQ(VekErasePhyFlash(handle), VEK_SUCCESS);
  ExpectGivenBack();
}

TEST_F(NvrPhyFlashTest, TheResetAndTheFirmwareVersion) {
  nvr = AddNvrPhy(emu::SpiNorPreset("ef4015"));
  nvr->regs.Set(0x1E, 0x0020, 0x0305);
  uint16_t version = 0;
  EXPECT_EQ(VekGetPhyFirmwareVersion(handle, &version), VEK_SUCCESS);
  EXPECT_EQ(version, 0x0305);
  uint64_t resets = nvr->resets;
  EXPECT_EQ(_VekAquantiaResetPhy(handle), VEK_SUCCESS);
  EXPECT_EQ(nvr->resets, resets + 1);
  EXPECT_EQ(nvr->regs.Get(0x1E, 0xC001) & 0x8000, 0x8000);
  nvr->resetNeverEnds = true;
  uint64_t start = NowMs();
  EXPECT_EQ(_VekAquantiaResetPhy(handle), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - start, 250u + 1500u);
}

}  // namespace
}  // namespace vektest
