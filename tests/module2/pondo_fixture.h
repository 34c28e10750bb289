// Module 2's tests: the reference platform with a Pondo adapter at 00:04.0
// (from a config, or placed by the settings as "emulate --set" takes them),
// the platform layer started with the helper driver (transmit and receive
// need it) or driverless, and what an adapter still holds after release.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator/nic/pondo/pondo_adapter.h"
#include "tests/support/legacy_adapter_fixture.h"
#include "vek/adapters/module2/module2.h"

namespace vektest {

const uint32_t kPondoAllFlags = VEK_ADAPTER_INIT_COMMAND_REGISTER | VEK_ADAPTER_INIT_NVM |
                                VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_TX_RX;

class PondoTest : public test_support::LegacyAdapterTest {
 public:
  void Start(const emu::PondoAdapterConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      pondo = emu::AddPondoAdapter(platform, config);
    });
  }

  // The platform from settings alone ("nic.pondo=00:04.0" with the
  // adapter's other nic.pondo_* settings).
  void StartFrom(std::vector<std::string> settings, bool helper = true) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      pondo = emu::FindPondoAdapter(platform, {0, 0, 4, 0});
      ASSERT_NE(pondo, nullptr) << "no Pondo adapter at 00:04.0";
    });
  }

  VekStatus Open(uint32_t flags) { return VekInitializeAdapter(location, nullptr, &handle, flags); }
  void Release() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
  }

  // Started with every set-up flag, transmit and receive on, MAC loopback.
  void OpenForTraffic() {
    ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  }

  PondoAdapterInterface* Block() const { return _VekPondoInterface(handle); }
  PondoHw* Hw() const { return _VekPondoHw(handle); }
  uint32_t Reg(uint32_t offset) const { return pondo->Reg(offset); }

  // Nothing of the adapter is left anywhere, and the controller's units
  // are off. A controller that fell off the bus took none of the release's
  // writes: only the host side is looked at.
  void ExpectNothingHeld() {
    ExpectHostHoldsNothing();
    EXPECT_EQ(pondo->dma.HeldBlocks(), 0u);
    EXPECT_EQ(Global_PondoBlocksHeld, 0);
    if (pondo->function->IsOffBus()) return;
    EXPECT_EQ(Reg(PONDO_TCTL) & PONDO_UNIT_ENABLE, 0u);
    EXPECT_EQ(Reg(PONDO_RCTL) & PONDO_UNIT_ENABLE, 0u);
  }

  const DeviceLocation location = Location(0, 4, 0);
  std::shared_ptr<emu::PondoAdapter> pondo;
  VekAdapterHandle handle = nullptr;

 protected:
  // Every test, whatever fault it set, ends with nothing of the adapter
  // left once the adapter is released.
  void AfterRelease() override {
    handle = nullptr;
    ExpectNothingHeld();
  }
  void DropCard() override { pondo.reset(); }
};

}  // namespace vektest
