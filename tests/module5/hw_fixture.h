// The hardware layer's tests: the reference platform with one family Quarn
// controller (and its buses and external PHYs), the helper driver loaded for
// DMA memory, and the adapter opened through module 5. What a case holds is
// counted before it and checked after it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_hw_layer.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/adapter/debug_capture.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module5/module5.h"
#include "vek/adapters/module5/shared/quarn_hw.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

// What an adapter may hold between cases.
struct QuarnHolds {
  size_t dmaBlocks = 0;
  uint32_t mappings = 0;
  uint32_t toolsUses = 0;
  uint8_t phyInterfaceOwned = 0;
  uint8_t phyFlashOwned = 0;
  uint8_t flashReadOwned = 0;
  uint8_t flashWriteOwned = 0;
};

// The library's global rows in use: adapter records, mappings, DMA blocks.
struct QuarnLibraryRows {
  uint32_t records = 0;
  uint32_t mappings = 0;
  uint32_t dmaRows = 0;
};

class QuarnHwTest : public ::testing::Test {
 public:
  void TearDown() override { Stop(); }

  // The platform with a controller of the config, the layer started with the
  // helper driver, and the adapter opened with the flags.
  void Open(emu::QuarnControllerConfig config, uint32_t flags = 0,
            std::vector<std::string> settings = {}) {
    ASSERT_EQ(TryOpen(config, flags, std::move(settings)), VEK_SUCCESS);
  }
  // As Open, with the status of the open returned; a failed open leaves in
  // `handle` the record it made (or NULL), for the caller to release.
  // `beforeOpen` runs between the layer's start and the open.
  VekStatus TryOpen(emu::QuarnControllerConfig config, uint32_t flags = 0,
                    std::vector<std::string> settings = {},
                    const std::function<void()>& beforeOpen = nullptr) {
    Stop();
    settings.push_back("helper.installed=1");
    settings.push_back("helper.loaded=1");
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    config.address = Address(kBus, 0, 0);
    quarn = emu::AddQuarnAdapter(*platform_, config);
    layer = emu::QuarnHwLayer::Install(*quarn);
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    EXPECT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    dmaBlocksBeforeOpen = emu::HelperDriverModel::Of(*platform_)->pool->HeldBlocks();
    rowsBeforeOpen = LibraryRows();
    if (beforeOpen) beforeOpen();
    DeviceLocation location = Location(kBus, 0, 0);
    VekStatus status = VekInitializeAdapter(location, nullptr, &handle, flags);
    if (status != VEK_SUCCESS) return status;  // the record it made, if any, is the caller's
    hw = QuarnHwOf(handle);
    EXPECT_NE(hw, nullptr);
    baseline = Holds();
    return status;
  }

  // The admin queue up with the firmware's versions, as module 5 leaves it;
  // the queue's own blocks count as held before the case.
  void BringUp() {
    if (hw->aq.asq.count != 0) return;  // the module's set-up brought it up
    ASSERT_EQ(quarn_init_adminq(hw), QUARN_SUCCESS);
    queueUp_ = true;
    openBaseline_ = baseline;
    baseline = Holds();
  }
  void BringDown() {
    if (!queueUp_) return;
    quarn_shutdown_adminq(hw);
    queueUp_ = false;
    baseline = openBaseline_;
  }

  void Stop() {
    if (!session_) return;
    BringDown();
    if (handle != nullptr) VekReleaseAdapter(handle);
    handle = nullptr;
    hw = nullptr;
    VekExitOs();
    session_.reset();
    layer.reset();
    quarn.reset();
    platform_.reset();
  }

  QuarnHolds Holds() const {
    QuarnHolds h;
    h.dmaBlocks = emu::HelperDriverModel::Of(*platform_)->pool->HeldBlocks();
    for (const MemoryMapEntry& row : Global_MemoryMapTable) h.mappings += row.Used != 0 ? 1 : 0;
    h.toolsUses = QuarnInterfaceOf(handle)->ToolsAqUseCount;
    h.phyInterfaceOwned = handle->PhyInterfaceOwned;
    h.phyFlashOwned = handle->Phy.Flash.Owned;
    h.flashReadOwned = handle->Flash.ReadOwnershipHeld;
    h.flashWriteOwned = handle->Flash.WriteOwnershipHeld;
    return h;
  }

  // Nothing of a case is left: the firmware's NVM resource free and its PHY
  // debug mode off, the holds as they were before the case.
  void ExpectNothingHeld() {
    EXPECT_FALSE(quarn->nvm.owned) << "NVM resource still held";
    for (const auto& [port, on] : layer->phyDebugOn)
      EXPECT_FALSE(on) << "PHY debug mode on port " << int(port);
    QuarnHolds now = Holds();
    EXPECT_EQ(now.dmaBlocks, baseline.dmaBlocks) << "DMA blocks";
    EXPECT_EQ(now.mappings, baseline.mappings) << "mappings";
    ExpectNoOwnershipHeld();
  }
  // What the library marks as taken (the tools queue's uses, the PHY
  // interface, the PHY flash and the flash ownership) is given back; a
  // device gone from the bus keeps whatever it last took.
  void ExpectNoOwnershipHeld() {
    QuarnHolds now = Holds();
    EXPECT_EQ(now.toolsUses, baseline.toolsUses) << "tools queue uses";
    EXPECT_EQ(now.phyInterfaceOwned, baseline.phyInterfaceOwned) << "PHY interface";
    EXPECT_EQ(now.phyFlashOwned, baseline.phyFlashOwned) << "PHY flash ownership";
    EXPECT_EQ(now.flashReadOwned, baseline.flashReadOwned) << "flash read ownership";
    EXPECT_EQ(now.flashWriteOwned, baseline.flashWriteOwned) << "flash write ownership";
  }
  // Released: no adapter record, mapping, DMA row or DMA block of the
  // adapter is left, and nobody is marked as using it.
  void ExpectReleased() {
    QuarnLibraryRows now = LibraryRows();
    EXPECT_EQ(now.records, rowsBeforeOpen.records) << "adapter records";
    EXPECT_EQ(now.mappings, rowsBeforeOpen.mappings) << "mappings";
    EXPECT_EQ(now.dmaRows, rowsBeforeOpen.dmaRows) << "DMA rows";
    EXPECT_EQ(emu::HelperDriverModel::Of(*platform_)->pool->HeldBlocks(), dmaBlocksBeforeOpen)
        << "DMA blocks";
    EXPECT_EQ(_VekIsAdapterInUse(Location(kBus, 0, 0)), 0) << "the adapter's in-use mark";
  }
  static QuarnLibraryRows LibraryRows() {
    QuarnLibraryRows rows;
    for (AdapterStructure* adapter : Global_VekAdapters) rows.records += adapter != nullptr ? 1 : 0;
    for (const MemoryMapEntry& row : Global_MemoryMapTable) rows.mappings += row.Used != 0 ? 1 : 0;
    for (const DmaMemoryEntry& row : Global_DmaMemoryTable) rows.dmaRows += row.Used != 0 ? 1 : 0;
    return rows;
  }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  uint64_t NowUs() const { return platform_->clock.NowNs() / 1000; }

  // The commands of one opcode the firmware took, as sent.
  std::vector<emu::QuarnRecordedCommand> Sent(uint16_t opcode) const {
    std::vector<emu::QuarnRecordedCommand> found;
    for (const auto& cmd : layer->recorded) {
      if (cmd.desc.Opcode == opcode) found.push_back(cmd);
    }
    return found;
  }
  size_t RegisterWrites(uint32_t offset) const { return quarn->WritesOf(offset); }

  static constexpr uint8_t kBus = 0x3B;
  VekAdapterHandle handle = nullptr;
  QuarnHw* hw = nullptr;
  std::shared_ptr<emu::QuarnController> quarn;
  std::shared_ptr<emu::QuarnHwLayer> layer;
  QuarnHolds baseline;
  size_t dmaBlocksBeforeOpen = 0;
  QuarnLibraryRows rowsBeforeOpen;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool queueUp_ = false;
  QuarnHolds openBaseline_;
};

// A controller config for a device id, the rest as the preset leaves it.
inline emu::QuarnControllerConfig QuarnDevice(uint16_t deviceId, const std::string& preset = "") {
  emu::QuarnControllerConfig config;
  if (!preset.empty()) emu::QuarnPreset(preset, &config);
  config.deviceId = deviceId;
  return config;
}

// The 16 parameter bytes of a descriptor.
inline std::vector<uint8_t> ParamsOf(const AdminQDescriptor& desc) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&desc.Param0);
  return std::vector<uint8_t>(p, p + 16);
}

}  // namespace vektest
