// The EEPROM and external-PHY NVM engines' tests: the stand-in's adapter on
// the test adapter, opened with the device profile, with the test adapter's
// EEPROM and PHY management registers and the stand-in's EEPROM profile;
// PHYs are attached to the management buses by the tests that need them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/eeprom_phy.h"
#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/common/nvr_phy.h"
#include "emulator/nic/test_adapter/test_adapter_phy_nvm.h"
#include "tests/adapter/adapter_fixture.h"
#include "tests/adapter/debug_capture.h"
#include "tests/support/stand_in_nvm_profile.h"

namespace vektest {

class NvmAdapterTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    block = emu::AddTestAdapterPhyNvm(*adapter, BlockConfig());
    ASSERT_NE(block, nullptr);
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = test_support::StandInProfile::kDevice;
    standIn = &AddStandIn(config);
    ASSERT_EQ(Open(&handle), VEK_SUCCESS);
    eeprom = std::make_unique<test_support::EepromProfile>(handle, block);
  }

  void TearDown() override {
    phy.reset();
    eeprom.reset();
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    AdapterTest::TearDown();
  }

  virtual emu::TestAdapterPhyNvmConfig BlockConfig() const { return {}; }

  emu::VirtualClock& Clock() { return adapter->registers().clock(); }
  uint64_t NowMs() { return Clock().NowNs() / 1000000; }

  // The PHY with its own flash on the management bus at address 1.
  std::shared_ptr<emu::NvrPhy> AddNvrPhy(emu::SpiNorPart flash) {
    auto model = std::make_shared<emu::NvrPhy>(Clock(), std::move(flash));
    // The processor's reset is over before the host's 100 ms wait ends.
    model->resetNs = 50000000;
    block->mdio.Attach(1, model);
    phy.reset();
    handle->Phy = ExternalPhyState{};
    phy = std::make_unique<test_support::PhyProfile>(handle, block,
                                                     test_support::PhyKind::kNvrFlash, 1);
    return model;
  }

  // The PHY with a configuration EEPROM, on the two-wire bus at an even
  // device address, or on the management bus at a PHY address.
  std::shared_ptr<emu::EepromPhy> AddEepromPhyOnI2c(uint8_t address) {
    auto model = std::make_shared<emu::EepromPhy>(Clock());
    block->i2c.Attach(std::make_shared<emu::CombinedRegisterSlave>(address, *model));
    eepromPhys.push_back(model);
    phy.reset();
    phy = std::make_unique<test_support::PhyProfile>(handle, block,
                                                     test_support::PhyKind::kEepromI2c, 0);
    return model;
  }
  std::shared_ptr<emu::EepromPhy> AddEepromPhyOnMdio(unsigned address, uint32_t current) {
    auto model = std::make_shared<emu::EepromPhy>(Clock());
    block->mdio.Attach(address, model);
    phy.reset();
    phy = std::make_unique<test_support::PhyProfile>(handle, block,
                                                     test_support::PhyKind::kEepromMdio, current);
    return model;
  }

  test_support::StandInModule* standIn = nullptr;
  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TestAdapterPhyNvm> block;
  std::unique_ptr<test_support::EepromProfile> eeprom;
  std::unique_ptr<test_support::PhyProfile> phy;
  std::vector<std::shared_ptr<emu::EepromPhy>> eepromPhys;  // the I2C slaves hold references
};

}  // namespace vektest
