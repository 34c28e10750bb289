// Module 4's tests: the reference platform with a Vardo cluster adapter at
// 00:0A (port 0 on function 0, port 1 on function 1; from a config, or
// placed by the settings as "emulate --set" takes them), the platform layer
// started with the helper driver (the queues and buffers need its DMA
// memory) or driverless, and the counts of what an adapter holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator/nic/vardo/vardo_card.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/support/legacy_adapter_fixture.h"
#include "vek.h"
#include "vek/adapters/module4/module4.h"

namespace vardotest {

using vektest::Location;

// Initialisation with everything set up: NVM (PHY), flash, transmit and receive.
constexpr uint32_t kAllFlags = 0x20000000u | 0x40000000u | 0x80000000u;
constexpr uint32_t kNoTraffic = 0x20000000u | 0x40000000u;

class VardoTest : public test_support::LegacyAdapterTest {
 public:
  // The reference platform afresh with the card, started with the helper
  // driver (helper) or driverless.
  void Start(const emu::VardoCardConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      card = emu::AddVardoCard(platform, config);
    });
    Global_VardoLoopbackReset = 0;
  }

  // The platform from settings alone ("nic.vardo=00:0A" with the card's
  // other nic.vardo_* settings).
  void StartFrom(std::vector<std::string> settings, bool helper = true) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      card = emu::FindVardoCard(platform, {0, 0, 0x0A, 0});
      ASSERT_NE(card, nullptr) << "no Vardo card in slot 00:0A";
    });
    Global_VardoLoopbackReset = 0;
  }

  // Opens a port's adapter; the test ends with it released unless it
  // releases it itself.
  VekStatus Open(unsigned port, VekAdapterHandle* handle, uint32_t flags = kAllFlags) {
    return VekInitializeAdapter(PortLocation(port), nullptr, handle, flags);
  }
  VekAdapterHandle OpenOrFail(unsigned port, uint32_t flags = kAllFlags) {
    VekAdapterHandle handle = nullptr;
    EXPECT_EQ(Open(port, &handle, flags), VEK_SUCCESS);
    return handle;
  }
  DeviceLocation PortLocation(unsigned port) const {
    return Location(card->config.address.bus, card->config.address.device,
                    static_cast<uint8_t>(port));
  }

  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(Platform()); }

  // DMA memory of the helper driver by its physical address.
  uint8_t* Dma(uint64_t physical, uint64_t length) {
    emu::HelperDriverModel& helper = Helper();
    return helper.pool->At(physical - helper.poolBase, length);
  }

  // After release: no record, no mapping, no DMA block, no queue in the
  // controller and no unit running on either port. A card that fell off the
  // bus took none of the release's requests: only the host side is looked
  // at.
  void ExpectNothingHeld() {
    ExpectHostHoldsNothing();
    if (card->functions[0]->IsOffBus() || card->functions[1]->IsOffBus()) return;
    EXPECT_EQ(card->queues.LiveQueues(), 0u);
    for (unsigned port = 0; port < 2; ++port) {
      EXPECT_EQ(card->Indexed(port * 0x200 + 0x2000), 0u) << "transmit unit of port " << port;
      EXPECT_EQ(card->Indexed(port * 0x200 + 0x200C), 0u) << "receive unit of port " << port;
    }
  }

  std::shared_ptr<emu::VardoCard> card;

 protected:
  void DropCard() override { card.reset(); }
};

// Card configurations.
inline emu::VardoCardConfig WithPhys(uint8_t port0, uint8_t port1) {
  emu::VardoCardConfig config;
  config.ports[0].phyType = port0;
  config.ports[1].phyType = port1;
  return config;
}

}  // namespace vardotest
