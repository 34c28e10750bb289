// The external PHY's flash through its NVR interface (reads with their
// semaphore pauses and progress, page writes and the group padding) and the
// ta04 firmware version text.

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

std::vector<uint8_t> Progress;
void RecordProgress(uint8_t percent) { Progress.push_back(percent); }

class PhyFlashTest : public TervoTest {
 public:
  void OpenWithPhyFlash() {
    Start("tervo-ta06-10gt", [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; });
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    nic->phyNvr->flash.array.Load(0, bytes);
    pattern = bytes;
    OpenOk();
  }
  std::vector<uint8_t> pattern;
};

TEST_F(PhyFlashTest, ReadPausesEveryKilobyteAndReportsProgress) {
  OpenWithPhyFlash();
  std::vector<uint8_t> buffer(2048);
  Progress.clear();
  uint64_t start = NowUs();
  ASSERT_EQ(_VekTervoReadAquantiaPhyFlashImage(handle, buffer.data(), 2048, RecordProgress),
            VEK_SUCCESS);
  EXPECT_EQ(buffer, std::vector<uint8_t>(pattern.begin(), pattern.begin() + 2048));
  EXPECT_EQ(Progress, (std::vector<uint8_t>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
  EXPECT_GE(NowUs() - start, 2 * 50000u) << "the firmware's two 50 ms windows";
  EXPECT_EQ(nic->phyNvr->Count(0x800B), 512u);
  EXPECT_EQ(nic->Held(), "");

  // A size that is not a multiple of four fills only the buffer.
  std::vector<uint8_t> odd(7, 0xEE);
  odd.resize(8, 0x5C);
  ASSERT_EQ(_VekTervoReadAquantiaPhyFlashImage(handle, odd.data(), 7, nullptr), VEK_SUCCESS);
  EXPECT_EQ(odd[6], pattern[6]);
  EXPECT_EQ(odd[7], 0x5C) << "the byte after the buffer is untouched";
}

TEST_F(PhyFlashTest, PageWritePadsTheImageAndEndsWithTheFinalCommand) {
  OpenWithPhyFlash();
  // 18 bytes: the image ends two bytes into the page's fifth group.
  std::vector<uint8_t> image(18);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
  nic->phyNvr->log.clear();
  ASSERT_EQ(VekWritePhyFlashImage(handle, image.data(), 18, 1, nullptr), VEK_SUCCESS);
  std::vector<emu::NvrCommandRecord> page;
  for (const emu::NvrCommandRecord& r : nic->phyNvr->log)
    if (r.command == 0xC402 || r.command == 0xC002) page.push_back(r);
  ASSERT_EQ(page.size(), 64u);
  EXPECT_EQ(page[63].command, 0xC002);
  EXPECT_EQ(page[62].command, 0xC402);
  EXPECT_EQ(page[4].data[0], 0xB0);
  EXPECT_EQ(page[4].data[1], 0xB1);
  EXPECT_EQ(page[4].data[2], 0xFF);
  EXPECT_EQ(page[4].data[3], 0xFF);
  EXPECT_EQ(page[5].data[0], 0xFF);
  for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(nic->phyNvr->flash.array.Read(i), image[i]) << i;
  EXPECT_EQ(nic->phyNvr->flash.array.Read(18), 0xFF);
  EXPECT_EQ(nic->Held(), "");
}

TEST_F(PhyFlashTest, Ta04FirmwareVersionFromTheFlash) {
  Start("tervo-ta04-copper", [](emu::TervoBoard& s) {
    if (s.image.size() < 16) s.image.resize(16, 0xFFFF);
    s.image[15] = 0x0010;  // the firmware module at 64 KB
  });
  // Word at base + 8: L = 4; base + 2L + 10 / 12 / 14: date, day, revision.
  nic->flash->array.Load(0x10008, {0x04, 0x00});
  nic->flash->array.Load(0x10012, {0x05, 0x0C, 0x14, 0x00, 0x03, 0x02});
  OpenOk(VEK_ADAPTER_INIT_FLASH);
  char text[64] = {};
  ASSERT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "DATE:12-5-20 REV:2.3");
}

}  // namespace
}  // namespace vektest
