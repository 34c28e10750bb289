// Module 5 without the helper driver: the shadow RAM and flash through the
// operating system's network driver (its ethtool EEPROM requests, with the
// NVM access word in the magic field).

#include <gtest/gtest.h>

#include <errno.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module5/module5.h"

namespace vektest {
namespace {

constexpr uint8_t kBus = 0x3B;

class QuarnDriverless : public ::testing::Test {
 public:
  void SetUp() override {
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", {}, &error)) << error;
    emu::QuarnControllerConfig config;
    config.address = Address(kBus, 0, 0);
    quarn = emu::AddQuarnAdapter(*platform_, config);
    emu::NetInterface netif;
    netif.name = "eth5";
    netif.function = config.address;
    netif.driver = "qdrv";
    Driver().AddInterface(netif);
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    ASSERT_TRUE(VekIsDriverlessMode());
    DeviceLocation location = Location(kBus, 0, 0);
    ASSERT_EQ(VekInitializeAdapter(location, nullptr, &handle,
                                   VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH),
              VEK_SUCCESS);
    ASSERT_TRUE(QuarnDriverConnected(handle));
  }
  void TearDown() override {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
    quarn.reset();
    platform_.reset();
  }
  emu::OsNetDriver& Driver() { return *emu::OsNetDriver::Of(*platform_); }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::QuarnController> quarn;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

TEST_F(QuarnDriverless, ShadowRamWordsGoThroughTheDriver) {
  Driver().requests.clear();
  uint16_t value = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 0x10, &value), VEK_SUCCESS);
  bool read = false;
  for (const emu::EthtoolRequest& r : Driver().RequestsOf(emu::kEthtoolGetEeprom)) {
    if (r.module == 0 && r.offset == 0x20 && r.length == 2) read = true;
  }
  EXPECT_TRUE(read) << "a two-byte read of module 0 at byte 0x20";
  EXPECT_EQ(quarn->commands.size(), 0u) << "no admin queue of the library's own";

  Driver().requests.clear();
  ASSERT_EQ(VekWriteEeprom16(handle, 0x11, 0xA55A), VEK_SUCCESS);
  bool written = false;
  for (const emu::EthtoolRequest& r : Driver().RequestsOf(emu::kEthtoolSetEeprom)) {
    if (r.module == 0 && r.offset == 0x22 && r.data.size() == 2 && r.data[0] == 0x5A &&
        r.data[1] == 0xA5) {
      written = true;
      EXPECT_EQ(r.accessCode, static_cast<uint32_t>(emu::kNvmSingle));
    }
  }
  EXPECT_TRUE(written);
  ASSERT_EQ(VekReadEeprom16(handle, 0x11, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xA55A);
}

TEST_F(QuarnDriverless, ABusyDriverIsAskedAgainAndAFailingOneFails) {
  uint16_t value = 0;
  Driver().FailCommand(emu::kEthtoolGetEeprom, EBUSY, 3);
  EXPECT_EQ(VekReadEeprom16(handle, 0x10, &value), VEK_SUCCESS);
  Driver().ClearFaults();
  Driver().FailCommand(emu::kEthtoolGetEeprom, EIO);
  EXPECT_NE(VekReadEeprom16(handle, 0x10, &value), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
