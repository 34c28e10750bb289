// Module 5's adapter tests: the reference platform with one family Quarn
// controller (from a config, or placed by the settings as "emulate --set"
// takes them), the helper driver loaded for DMA memory, and the adapter
// opened through the module registry. What an adapter holds (DMA blocks,
// mappings, the tools queue) is counted after opening and checked again.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module5/module5.h"
#include "vek/adapters/module5/shared/quarn_hw.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

class QuarnAdapterTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  // The platform with the controller, and the adapter opened with the flags;
  // the status of the open is returned (on a failure the record the open
  // made is released and the handle stays NULL).
  VekStatus Open(emu::QuarnControllerConfig config, uint32_t flags = 0) {
    config.address = Address(kBus, 0, 0);
    return Build({}, flags, [&] { quarn = emu::AddQuarnAdapter(*platform_, config); });
  }

  // The same with the platform from settings alone: they place the
  // controller at kBus:00.0 ("nic.quarn=qa01@3b:00.0" with
  // "nic.quarn_fault=...").
  VekStatus OpenFrom(const std::vector<std::string>& settings, uint32_t flags = 0) {
    return Build(settings, flags,
                 [&] { quarn = emu::FindQuarnController(*platform_, Address(kBus, 0, 0)); });
  }

  VekStatus Build(std::vector<std::string> settings, uint32_t flags,
                  const std::function<void()>& place) {
    Stop();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    settings.push_back("helper.installed=1");
    settings.push_back("helper.loaded=1");
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    place();
    EXPECT_NE(quarn, nullptr) << "no Quarn controller at its place";
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    EXPECT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    dmaBefore = DmaBlocks();
    mappingsBefore = Mappings();
    DeviceLocation location = Location(kBus, 0, 0);
    VekStatus status = VekInitializeAdapter(location, nullptr, &handle, flags);
    if (status != VEK_SUCCESS) {
      // A failed open still hands out its record: the caller releases it.
      if (handle != nullptr) VekReleaseAdapter(handle);
      handle = nullptr;
    }
    return status;
  }

  void Release() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    handle = nullptr;
  }

  void Stop() {
    if (!session_) return;
    Release();
    VekExitOs();
    session_.reset();
    quarn.reset();
    platform_.reset();
  }

  size_t DmaBlocks() const { return emu::HelperDriverModel::Of(*platform_)->pool->HeldBlocks(); }
  uint32_t Mappings() const {
    uint32_t n = 0;
    for (const MemoryMapEntry& row : Global_MemoryMapTable) n += row.Used != 0 ? 1 : 0;
    return n;
  }

  QuarnAdapterInterface* Iface() const { return QuarnInterfaceOf(handle); }
  QuarnHw* Hw() const { return &Iface()->Hw; }
  emu::EmulatedPlatform& Platform() { return *platform_; }

  static constexpr uint8_t kBus = 0x3B;
  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::QuarnController> quarn;
  size_t dmaBefore = 0;
  uint32_t mappingsBefore = 0;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

inline emu::QuarnControllerConfig QuarnOf(uint16_t deviceId, const std::string& preset = "") {
  emu::QuarnControllerConfig config;
  if (!preset.empty()) emu::QuarnPreset(preset, &config);
  config.deviceId = deviceId;
  return config;
}

}  // namespace vektest
