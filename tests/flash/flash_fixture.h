// The NIC flash engines' tests: the stand-in's adapter on the test adapter,
// carrying the flash a test asks for, opened with the device profile and
// given the flash profile of one road. Every test ends with nothing held:
// the flash semaphore given back as often as it was taken, no ownership
// flag set, the lines' request dropped.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/test_adapter/test_adapter_flash.h"
#include "tests/adapter/adapter_fixture.h"
#include "tests/support/stand_in_flash_profile.h"

namespace vektest {

using test_support::FlashRoad;

// A part of the chip table's rows by preset key.
inline emu::SpiNorPart Part(const std::string& key) {
  bool found = false;
  emu::SpiNorPart spec = emu::SpiNorPreset(key, &found);
  EXPECT_TRUE(found) << key;
  return spec;
}

// Bytes that differ from their neighbours and from the erased value.
inline std::vector<uint8_t> Pattern(uint32_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(x >> 16);
    if (bytes[i] == 0xFF) bytes[i] = 0x5A;
  }
  return bytes;
}

// Progress values as a callback reports them.
inline std::vector<uint8_t>& Reported() {
  static std::vector<uint8_t> values;
  return values;
}
inline void Report(uint8_t percent) { Reported().push_back(percent); }

class FlashTest : public AdapterTest {
 public:
  void SetUp() override { AdapterTest::SetUp(); }

  // A fresh platform for the next case of a table: the profile goes first,
  // while its adapter is still open.
  void Restart() {
    profile.reset();
    handle = nullptr;
    flash.reset();
    Start({}, false);
  }

  // Adds the flash to the test adapter, opens the stand-in's adapter and
  // puts the profile of the road on it; identify runs the module's
  // identification.
  void OpenFlash(const emu::TestAdapterFlashConfig& spec, FlashRoad road, bool identify = true) {
    flash = emu::AddTestAdapterFlash(Platform(), *adapter, spec);
    // Bit-banging makes dozens of accesses per byte; a test that counts
    // them switches the log on.
    adapter->registers().logging = false;
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = test_support::StandInProfile::kDevice;
    AddStandIn(config);
    ASSERT_EQ(Open(&handle), VEK_SUCCESS);
    profile = std::make_unique<test_support::FlashProfile>(handle, flash, road);
    if (identify) identified = profile->Identify();
    Reported().clear();
  }

  // A serial part on the lines, optionally behind a window.
  void OpenSerial(const emu::SpiNorPart& part, FlashRoad road = FlashRoad::kBitBang,
                  uint32_t windowSize = 0, bool semaphore = false, bool identify = true) {
    emu::TestAdapterFlashConfig spec;
    spec.serial = part;
    spec.handshake = true;
    spec.windowSize = windowSize;
    spec.semaphore = semaphore;
    OpenFlash(spec, road, identify);
  }

  void TearDown() override {
    if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
      EXPECT_EQ(Val(handle->Flash.ReadOwnershipHeld), 0) << "read ownership left held";
      EXPECT_EQ(Val(handle->Flash.WriteOwnershipHeld), 0) << "write ownership left held";
    }
    if (flash) {
      if (flash->semaphore) {
        EXPECT_EQ(flash->semaphore->acquisitions, flash->semaphore->releases);
        EXPECT_FALSE(flash->semaphore->Held());
      }
      EXPECT_FALSE(flash->grant.Requested()) << "flash lines left requested";
    }
    if (profile) {
      EXPECT_EQ(profile->beginHooks - profile->refusedHooks, profile->endHooks);
    }
    profile.reset();
    if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
    flash.reset();
    AdapterTest::TearDown();
  }

  emu::SpiNorFlash& Spi() { return *flash->serial; }
  std::vector<uint8_t>& Cells() { return flash->serial->array.bytes; }
  std::vector<uint8_t> CellsAt(uint32_t offset, uint32_t size) {
    return std::vector<uint8_t>(Cells().begin() + offset, Cells().begin() + offset + size);
  }
  // The serial part's commands with one opcode, in order.
  std::vector<emu::SpiNorCommand> Commands(uint8_t opcode) {
    std::vector<emu::SpiNorCommand> found;
    for (const emu::SpiNorCommand& c : Spi().log) {
      if (c.opcode == opcode) found.push_back(c);
    }
    return found;
  }
  std::vector<uint32_t> Addresses(uint8_t opcode) {
    std::vector<uint32_t> found;
    for (const emu::SpiNorCommand& c : Commands(opcode)) found.push_back(c.address);
    return found;
  }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TestAdapterFlash> flash;
  std::unique_ptr<test_support::FlashProfile> profile;
  VekStatus identified = VEK_SUCCESS;
};

}  // namespace vektest
