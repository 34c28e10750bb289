// The trial identification of the protected onboard flash (ga11): the chip
// does not answer on the serial lines and the NVM is not valid, so a test
// image is committed with each pair of erase opcodes until one erases the
// marked bytes; the NVM is put back afterwards either way.

#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_onboard_flash.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kFlop = 0x103C;

class FlashTrialTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }

  void OpenWith(uint8_t sectorErase) {
    conf = Preset("ga11-copper", 2, 0);
    conf.onboardFlashSectorErase = sectorErase;
    conf.eecdStraps |= 1u << 25;  // not shared with the platform: identify it
    emu::AddGeldaDevice(Board(), conf);
    Device()->eecdPresent = false;  // the NVM's settings cannot be trusted
    ASSERT_EQ(Open(0x70000000), VEK_SUCCESS);
  }
  emu::GeldaBoard conf;
};

TEST_F(FlashTrialTest, TheOpcodesThatEraseNameTheChipAndTheNvmComesBack) {
  struct Case {
    uint8_t sectorErase;
    VekStatus status;
    uint16_t id;
    unsigned commits;  // the trials and the restore
  } cases[] = {
      {0x20, VEK_SUCCESS, 0xBF86, 2},
      {0xD7, VEK_SUCCESS, 0x9D86, 3},
      {0xDB, VEK_SUCCESS, 0x2086, 4},
      {0x52, VEK_FLASH_DOES_NOT_EXIST, 0, 4},  // no pair erases: given up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int(c.sectorErase));
    TearDown();
    SetUp();
    OpenWith(c.sectorErase);
    auto device = Device();
    uint32_t flopBefore = device->Peek(kFlop);
    uint16_t id = 0;
    EXPECT_EQ(VekGetFlashChipId(handle, &id), c.status);
    emu::GeldaOnboardFlash& flash = *device->onboardFlash;
    EXPECT_EQ(flash.commits, c.commits);
    // The shadow RAM holds the NVM it held before the trial, as the words
    // read back (the controller's fixed bits of words 0x19, 0x1B and 0x4A
    // applied).
    std::vector<uint16_t> expected = conf.nvm;
    expected[0x19] |= 1u << 12;
    expected[0x1B] &= static_cast<uint16_t>(~0x3C0u);
    expected[0x4A] &= static_cast<uint16_t>(~(1u << 5));
    EXPECT_EQ(device->nvm.words, expected);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(id, c.id);
      EXPECT_EQ((device->Peek(kFlop) >> 8) & 0xFF, c.sectorErase);
      // The restore erased and programmed it: the flash holds the NVM.
      EXPECT_EQ(flash.erases, 2u);
      for (uint32_t w = 0; w < 2048; ++w) {
        uint16_t word = static_cast<uint16_t>(flash.data[2 * w] | flash.data[2 * w + 1] << 8);
        ASSERT_EQ(word, expected[w]) << w;
      }
    } else {
      EXPECT_EQ(flash.erases, 0u);
      EXPECT_EQ(device->Peek(kFlop), flopBefore);
      EXPECT_EQ(Adapter()->Flash.FlashId, 0);
      EXPECT_EQ(Adapter()->Flash.FlashWindow, 0u);
    }
    EXPECT_EQ(Holding().semaphores, start.semaphores);
  }
}

}  // namespace
}  // namespace geldatest
