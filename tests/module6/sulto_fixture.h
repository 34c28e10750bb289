// The ground of module 6's tests: the reference platform with emulated Sulto
// endpoints added as each test asks (a PF at 00:04.0 by default, VFs beside
// it) or placed by the settings as "emulate --set" takes them, the platform
// layer started (with the helper driver where transmit
// and receive set-up needs DMA memory), adapters opened on them and given
// back afterwards, and the "nothing held" count: mappings, module blocks,
// open descriptors and DMA blocks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/sulto/sulto_device.h"
#include "emulator/nic/sulto/sulto_nvm_image.h"
#include "emulator/nic/sulto/sulto_spi.h"
#include "emulator/nic/sulto/sulto_switch_manager.h"
#include "emulator/nic/sulto/sulto_traffic.h"
#include "emulator/platform/helper_driver_model.h"
#include "vek.h"
#include "vek/adapters/module6/module6.h"
#include "vek/adapters/module6/sulto_device_ids.h"
#include "vek/adapters/module6/sulto_hw.h"

namespace sultotest {

constexpr uint32_t kInitNvm = 1u << 29;
constexpr uint32_t kInitFlash = 1u << 30;
constexpr uint32_t kInitTxRx = 1u << 31;

inline DeviceLocation Location(uint8_t bus, uint8_t device, uint8_t function) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return location;
}

inline emu::SultoDeviceConfig Pf(uint16_t deviceId = SULTO_DEV_SA02_15A4) {
  emu::SultoDeviceConfig config;
  config.name = "test-pf";
  config.address = {0, 0, 4, 0};
  config.deviceId = deviceId;
  config.nvm = emu::BuildSultoNvm(emu::SultoNvmLayout());
  return config;
}

inline emu::SultoDeviceConfig Vf(uint8_t device = 5) {
  emu::SultoDeviceConfig config;
  config.name = "test-vf";
  config.address = {0, 0, device, 0};
  config.deviceId = emu::kSultoVfDeviceId;
  config.flash = emu::SultoFlashKind::kNone;
  config.vfDescCache = {0x50000, 0x50008};
  return config;
}

// A VPD image: identifier string, a read-only list with "VP" (and what else
// is given), the end tag.
inline std::vector<uint8_t> Vpd(const std::vector<uint8_t>& vp, bool end = true) {
  std::vector<uint8_t> v = {0x82, 5, 0, 'S', 'u', 'l', 't', 'o'};
  std::vector<uint8_t> list = {
      'P', 'N', 3, 'a', 'b', 'c', 'V', 'P', static_cast<uint8_t>(vp.size())};
  list.insert(list.end(), vp.begin(), vp.end());
  v.push_back(0x90);
  v.push_back(static_cast<uint8_t>(list.size()));
  v.push_back(0);
  v.insert(v.end(), list.begin(), list.end());
  if (end) v.push_back(0x78);
  return v;
}

class SultoTest : public ::testing::Test {
 public:
  // True: the helper driver is installed and loaded (transmit and receive
  // set-up needs its DMA memory).
  virtual bool Helper() const { return false; }
  // Settings beyond the reference scenario, as "emulate --set" takes them
  // (endpoints placed by "nic.sulto", found with emu::FindSultoDevice).
  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    std::vector<std::string> settings = Settings();
    if (Helper()) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(Helper() ? 0 : 0x101), VEK_SUCCESS);
    startMappings = platform.mmio.Count();
    startBlocks = Global_SultoBlocksHeld;
  }

  void TearDown() override {
    CloseAll();
    VekExitOs();
    delete session;
    session = nullptr;
  }

  std::shared_ptr<emu::SultoDevice> Add(const emu::SultoDeviceConfig& config) {
    return emu::AddSultoDevice(platform, config);
  }

  // Opens the adapter of a device; the handle is released after the test.
  VekStatus Open(uint32_t flags, const emu::SultoDeviceConfig& config, VekAdapterHandle* out) {
    *out = nullptr;
    VekStatus status = VekInitializeAdapter(
        Location(config.address.bus, config.address.device, config.address.function), nullptr, out,
        flags);
    if (status == VEK_SUCCESS) handles.push_back(*out);
    return status;
  }

  // A PF with the default flash, opened with the flags; the device.
  std::shared_ptr<emu::SultoDevice> OpenPf(uint32_t flags, emu::SultoDeviceConfig config = Pf()) {
    std::shared_ptr<emu::SultoDevice> device = Add(config);
    EXPECT_EQ(Open(flags, config, &handle), VEK_SUCCESS);
    return device;
  }

  VekStatus Close(VekAdapterHandle h) {
    for (size_t i = 0; i < handles.size(); ++i) {
      if (handles[i] == h) handles.erase(handles.begin() + static_cast<long>(i));
    }
    return VekReleaseAdapter(h);
  }

  void CloseAll() {
    while (!handles.empty()) Close(handles.back());
    handle = nullptr;
  }

  // Nothing of the adapters is left: no mapping, no module block.
  void ExpectNothingHeld() {
    EXPECT_EQ(platform.mmio.Count(), startMappings);
    EXPECT_EQ(Global_SultoBlocksHeld, startBlocks);
  }

  SultoAdapterInterface* Block(VekAdapterHandle h = nullptr) const {
    return _VekSultoInterface(_VekHandleToStructurePtr(h != nullptr ? h : handle));
  }
  SultoHw* Hw(VekAdapterHandle h = nullptr) const { return &Block(h)->hw; }
  AdapterStructure* Adapter(VekAdapterHandle h = nullptr) const {
    return _VekHandleToStructurePtr(h != nullptr ? h : handle);
  }
  uint64_t NowMs() const { return platform.clock.NowNs() / 1000000; }

  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
  VekAdapterHandle handle = nullptr;
  std::vector<VekAdapterHandle> handles;
  size_t startMappings = 0;
  int32_t startBlocks = 0;
};

class SultoHelperTest : public SultoTest {
 public:
  bool Helper() const override { return true; }
  size_t DmaBlocks() {
    std::shared_ptr<emu::HelperDriverModel> helper = emu::HelperDriverModel::Of(platform);
    return helper->pool ? helper->pool->HeldBlocks() : 0;
  }
  // Nothing of the adapters is left with the library or the helper driver,
  // whatever became of the endpoint: no mapping, module block or DMA block,
  // no in-use mark, claimed resource or interrupt block, no more adapter
  // records than the given count.
  void ExpectHostHoldsNothing(uint32_t adapters = 0) {
    ExpectNothingHeld();
    EXPECT_EQ(DmaBlocks(), 0u);
    EXPECT_TRUE(emu::HelperDriverModel::Of(platform)->HoldsNothing());
    EXPECT_EQ(LiveAdapters(), adapters);
  }
  static uint32_t LiveAdapters() {
    uint32_t live = 0;
    for (AdapterStructure* adapter : Global_VekAdapters) live += adapter != nullptr ? 1 : 0;
    return live;
  }
};

}  // namespace sultotest
