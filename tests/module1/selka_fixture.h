// Module 1's tests: the reference platform with a Selka adapter at 00:05.0
// (from a config, or placed by the settings as "emulate --set" takes them),
// the platform layer started with the helper driver (transmit and receive
// need it) or driverless, and what an adapter still holds after release.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator/nic/selka/selka_adapter.h"
#include "tests/support/legacy_adapter_fixture.h"
#include "vek/adapters/module1/module1.h"

namespace vektest {

const uint32_t kSelkaAllFlags = VEK_ADAPTER_INIT_COMMAND_REGISTER | VEK_ADAPTER_INIT_NVM |
                                VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_TX_RX;

class SelkaTest : public test_support::LegacyAdapterTest {
 public:
  void Start(const emu::SelkaAdapterConfig& config = {}, bool helper = true,
             std::vector<std::string> settings = {}) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      selka = emu::AddSelkaAdapter(platform, config);
      romAtStart = selka->function->Get32(0x30);
    });
  }

  // The platform from settings alone ("nic.selka=00:05.0" with the
  // adapter's other nic.selka_* settings).
  void StartFrom(std::vector<std::string> settings, bool helper = true) {
    StartPlatform(helper, std::move(settings), [&](emu::EmulatedPlatform& platform) {
      selka = emu::FindSelkaAdapter(platform, {0, 0, 5, 0});
      ASSERT_NE(selka, nullptr) << "no Selka adapter at 00:05.0";
      romAtStart = selka->function->Get32(0x30);
    });
  }

  VekStatus Open(uint32_t flags) { return VekInitializeAdapter(location, nullptr, &handle, flags); }
  void Release() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
  }

  // Opened with every set-up flag and started.
  void OpenAndStart() {
    ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }

  SelkaAdapterInterface* Block() const { return _VekSelkaInterface(handle); }

  // A command block's command word as the device sees it.
  uint16_t CommandWord(const SelkaCbDescriptor* cb) const {
    return selka->dma.Read16(cb->PhysicalAddress + 2);
  }
  uint16_t StatusWord(const SelkaCbDescriptor* cb) const {
    return selka->dma.Read16(cb->PhysicalAddress);
  }

  // Nothing of the adapter is left anywhere, no unit runs and the
  // expansion-ROM register is as it was. A controller that fell off the bus
  // took none of the release's writes: only the host side is looked at.
  void ExpectNothingHeld() {
    ExpectHostHoldsNothing();
    EXPECT_EQ(selka->dma.HeldBlocks(), 0u);
    EXPECT_EQ(Global_SelkaBlocksHeld, 0);
    if (selka->function->IsOffBus()) return;
    // A unit that stalls or ignores its abort by fault is stuck whatever the
    // module does.
    if (!selka->config.commandUnitStalls) {
      EXPECT_EQ(selka->commandUnit, emu::SelkaAdapter::CommandUnit::kIdle);
    }
    if (!selka->config.receiveUnitIgnoresAbort) {
      EXPECT_EQ(selka->receiveUnit, emu::SelkaAdapter::ReceiveUnit::kIdle);
    }
    EXPECT_EQ(selka->function->Get32(0x30), romAtStart);
  }

  const DeviceLocation location = Location(0, 5, 0);
  std::shared_ptr<emu::SelkaAdapter> selka;
  VekAdapterHandle handle = nullptr;
  uint32_t romAtStart = 0;

 protected:
  // Every test, whatever fault it set, ends with nothing of the adapter
  // left once the adapter is released.
  void AfterRelease() override {
    handle = nullptr;
    ExpectNothingHeld();
  }
  void DropCard() override { selka.reset(); }
};

}  // namespace vektest
