// A write that did not take is never a success: with the register that
// carries an EEPROM word write stuck (writes dropped, reads answering what
// it held), the word write fails with VEK_EEPROM_WRITE_FAILURE on every
// family whose part acknowledges a cycle that never reached it, and the
// word is as it was; with the flash access register of a ta04 stuck, a
// region write fails. Each row also writes once on the healthy part, which
// must succeed and read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/platform/pci_model.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace vektest {
namespace {

struct Board {
  const char* name;
  const char* setting;  // the board, placed by the settings
  uint8_t device;       // on bus 0, function 0
  uint32_t stuck;       // the register that carries the write
  bool helper = false;  // the platform layer with the helper driver
};

void PrintTo(const Board& board, std::ostream* out) { *out << board.name; }

class VerifiedWritesTest : public ::testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    std::string error;
    std::vector<std::string> settings = {GetParam().setting};
    if (GetParam().helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    ASSERT_TRUE(emu::BuildScenario(platform_, "reference", settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    ASSERT_EQ(VekInitializeOsEx(GetParam().helper ? 0 : 0x101), VEK_SUCCESS);
    DeviceLocation at = {};
    at.DeviceFunction = VEK_DEVICE_FUNCTION(GetParam().device, 0);
    ASSERT_EQ(VekInitializeAdapter(at, nullptr, &handle_,
                                   VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                                       VEK_ADAPTER_INIT_COMMAND_REGISTER),
              VEK_SUCCESS);
    emu::PciAddress address;
    address.device = GetParam().device;
    nic_ = std::dynamic_pointer_cast<emu::NicFunction>(emu::Pci(platform_)->Find(address));
    ASSERT_TRUE(nic_);
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle_), VEK_SUCCESS);
    }
    VekExitOs();
    session_.reset();
  }
  void Stick(uint32_t offset) { nic_->registers->faults.Set(emu::RegisterFault::Stuck(offset)); }
  void Unstick() { nic_->registers->faults.Clear(); }

  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::shared_ptr<emu::NicFunction> nic_;
  VekAdapterHandle handle_ = nullptr;
};

// Word 0x10: no checksum, address or pointer word on any of the boards.
constexpr uint32_t kWord = 0x10;

TEST_P(VerifiedWritesTest, AnEepromWordThatWasNotStoredFails) {
  uint16_t before = 0;
  ASSERT_EQ(VekReadEeprom16(handle_, kWord, &before), VEK_SUCCESS);
  const uint16_t value = static_cast<uint16_t>(before ^ 0x5AA5);

  Stick(GetParam().stuck);
  EXPECT_EQ(VekWriteEeprom16(handle_, kWord, value), VEK_EEPROM_WRITE_FAILURE);
  Unstick();
  uint16_t after = 0;
  ASSERT_EQ(VekReadEeprom16(handle_, kWord, &after), VEK_SUCCESS);
  EXPECT_EQ(after, before) << "the write reached the part after all";

  EXPECT_EQ(VekWriteEeprom16(handle_, kWord, value), VEK_SUCCESS);
  ASSERT_EQ(VekReadEeprom16(handle_, kWord, &after), VEK_SUCCESS);
  EXPECT_EQ(after, value);
}

// The image writers store their words through the same cycle: the image
// fails as its first word does, and the healthy write of the same image
// leaves the changed word in place.
TEST_P(VerifiedWritesTest, AnEepromImageThatWasNotStoredFails) {
  constexpr uint32_t kWords = 0x40;
  std::vector<uint16_t> image(kWords);
  for (uint32_t i = 0; i < kWords; ++i) {
    ASSERT_EQ(VekReadEeprom16(handle_, i, &image[i]), VEK_SUCCESS);
  }
  const uint16_t before = image[kWord];
  image[kWord] = static_cast<uint16_t>(before ^ 0x5AA5);

  Stick(GetParam().stuck);
  EXPECT_EQ(VekWriteEepromImage(handle_, image.data(), kWords, 1, nullptr),
            VEK_EEPROM_WRITE_FAILURE);
  Unstick();
  uint16_t after = 0;
  ASSERT_EQ(VekReadEeprom16(handle_, kWord, &after), VEK_SUCCESS);
  EXPECT_EQ(after, before);

  EXPECT_EQ(VekWriteEepromImage(handle_, image.data(), kWords, 1, nullptr), VEK_SUCCESS);
  ASSERT_EQ(VekReadEeprom16(handle_, kWord, &after), VEK_SUCCESS);
  EXPECT_EQ(after, image[kWord]);
}

// Module 1's EEPROM control sits in the dword at 0x0C, module 2's EECD at
// 0x18, the ta04's word write register at 0x10018, module 4's EEPROM
// command register at 0x20.
INSTANTIATE_TEST_SUITE_P(
    Families, VerifiedWritesTest,
    ::testing::Values(Board{"selka", "nic.selka=00:05.0", 5, 0x0C},
                      Board{"pondo", "nic.pondo=00:05.0", 5, 0x18},
                      Board{"ta04", "nic.tervo=tervo-ta04-copper@00:04.0", 4, 0x10018},
                      Board{"vardo", "nic.vardo=00:05", 5, 0x20}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

using VerifiedFlashRegionTest = VerifiedWritesTest;

// The ta04's flash access register carries the sector erase and its busy
// bit: stuck, the erase command is dropped and the wait sees the part idle
// at once, so the region's old bytes stay under the new ones.
TEST_P(VerifiedFlashRegionTest, ARegionOverBytesThatWereNotErasedFails) {
  constexpr uint32_t kOffset = 0x10000;
  std::vector<uint8_t> first(256, 0x5A);
  std::vector<uint8_t> region(256);
  for (uint32_t i = 0; i < region.size(); ++i) region[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_EQ(VekWriteFlashRegion(handle_, first.data(), 256, kOffset, nullptr), VEK_SUCCESS);

  Stick(GetParam().stuck);
  EXPECT_NE(VekWriteFlashRegion(handle_, region.data(), 256, kOffset, nullptr), VEK_SUCCESS);
  Unstick();

  EXPECT_EQ(VekWriteFlashRegion(handle_, region.data(), 256, kOffset, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> stored(256);
  for (uint32_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(VekReadFlash8(handle_, kOffset + i, &stored[i]), VEK_SUCCESS);
  }
  EXPECT_EQ(stored, region);
}

INSTANTIATE_TEST_SUITE_P(
    Ta04, VerifiedFlashRegionTest,
    ::testing::Values(Board{"ta04", "nic.tervo=tervo-ta04-copper@00:04.0", 4, 0x1001C}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

// The region writers of their own (the ta05's through its firmware, the
// Sulto's): with the erase answering success and clearing nothing, a region
// programmed over the bytes of an earlier one does not read back, and the
// write fails.
VekStatus ErasesNothing(VekAdapterHandle, uint32_t, uint32_t) { return VEK_SUCCESS; }

using OwnRegionWriterTest = VerifiedWritesTest;

TEST_P(OwnRegionWriterTest, ARegionOverBytesThatWereNotErasedFails) {
  constexpr uint32_t kOffset = 0x10000;
  std::vector<uint8_t> first(256, 0x5A);
  std::vector<uint8_t> region(256);
  for (uint32_t i = 0; i < region.size(); ++i) region[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_EQ(VekWriteFlashRegion(handle_, first.data(), 256, kOffset, nullptr), VEK_SUCCESS);

  auto erase = handle_->Functions.EraseFlashRegion;
  handle_->Functions.EraseFlashRegion = ErasesNothing;
  EXPECT_EQ(VekWriteFlashRegion(handle_, region.data(), 256, kOffset, nullptr),
            VEK_FLASH_WRITE_FAILED);
  handle_->Functions.EraseFlashRegion = erase;

  EXPECT_EQ(VekWriteFlashRegion(handle_, region.data(), 256, kOffset, nullptr), VEK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, OwnRegionWriterTest,
    ::testing::Values(Board{"ta05", "nic.tervo=tervo-ta05-copper@00:04.0", 4, 0},
                      Board{"sulto", "nic.sulto=sulto-pf@00:04.0", 4, 0}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

// Module 7's SPI engine programs an image a dword at a time and skips the
// dwords that are erased already; under flag 1 (the caller erased the part)
// nothing is erased first. Over the bytes of an earlier image the erased
// dwords stay as they were, every command ends without an error, and only
// the image read back shows it.
using SpiImageTest = VerifiedWritesTest;

TEST_P(SpiImageTest, AnImageOverAPartThatWasNotErasedFails) {
  std::vector<uint8_t> image(0x1000);
  for (uint32_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 1);
  // Flag 2: the image's own addresses, nothing carried over from the flash.
  ASSERT_EQ(VekWriteFlashImageEx(handle_, image.data(), 0x1000, 2, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> erased(0x1000, 0xFF);
  EXPECT_EQ(VekWriteFlashImageEx(handle_, erased.data(), 0x1000, 3, nullptr),
            VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(VekWriteFlashImageEx(handle_, erased.data(), 0x1000, 2, nullptr), VEK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Brisa, SpiImageTest,
                         ::testing::Values(Board{"brisa_spi", "nic.brisa=spi@00:08.0", 8, 0, true}),
                         [](const ::testing::TestParamInfo<Board>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vektest
