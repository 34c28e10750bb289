// Module 3's tests: the reference platform with a Tervo controller of one
// preset at 00:04.0 (or placed by the settings as "emulate --set" takes
// them), the library started in driver mode (the helper driver
// present, so every microsecond delay is a request that moves the virtual
// clock) or driverless, and after every case the check that nothing is left:
// no semaphore or request the library holds in the model, no block module 3
// allocated, no DMA block of the helper driver, no mapping and no adapter
// record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/tervo/tervo_image.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module3/module3.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"

namespace vektest {

using BoardTweak = std::function<void(emu::TervoBoard&)>;

// A pointer that never was a handle.
inline VekAdapterHandle ForgedHandleForTervo() {
  static AdapterStructure forged = {};
  return &forged;
}

class TervoTest : public ::testing::Test {
 public:
  // Builds the platform afresh with the preset's controller (changed by the
  // tweak) and starts the library.
  void Start(const std::string& preset, const BoardTweak& tweak = {}, bool helper = true) {
    Build({}, helper, [&] {
      emu::TervoBoard board;
      ASSERT_TRUE(emu::TervoPreset(preset, &board)) << preset;
      board.address = emu::PciAddress{0, 0, 4, 0};
      if (tweak) tweak(board);
      nic = emu::AddTervoAdapter(*platform_, board);
    });
  }

  // Builds the platform afresh from settings alone ("nic.tervo=PRESET" or
  // "PRESET@00:04.0", with "nic.tervo_fault=...") and starts the library.
  void StartFrom(const std::vector<std::string>& settings, bool helper = true) {
    Build(settings, helper, [&] {
      nic = emu::FindTervoAdapter(*platform_, {0, 0, 4, 0});
      ASSERT_NE(nic, nullptr) << "no Tervo controller at 00:04.0";
    });
  }

  void Build(std::vector<std::string> settings, bool helper, const std::function<void()>& place) {
    Stop();
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    place();
    if (HasFatalFailure()) return;
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    blocksAtStart_ = Global_TervoBlocksHeld;
    dmaAtStart_ = emu::DmaMemory(*platform_).HeldBlocks();
    ASSERT_EQ(VekInitializeOsEx(helper ? 0 : 0x101), VEK_SUCCESS);
  }

  // Opens the controller; the handle (which a failed initialisation leaves
  // to the caller too) is released with the test.
  VekStatus Open(uint32_t flags = 0) {
    handle = nullptr;
    return VekInitializeAdapter(location, nullptr, &handle, flags);
  }
  // Opens and asserts success.
  void OpenOk(uint32_t flags = 0) { ASSERT_EQ(Open(flags), VEK_SUCCESS); }

  void Release() {
    if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
      EXPECT_EQ(VekReleaseAdapter(handle), 0u);
    }
    handle = nullptr;
  }

  // Nothing of the adapter is left held, in the library or in the model.
  void ExpectNothingHeld() {
    ASSERT_TRUE(nic);
    EXPECT_EQ(nic->Held(), "") << "the library left this held in the controller";
    ExpectNothingHeldInTheLibrary();
  }

  // The library's own share: its blocks, the helper driver's DMA blocks, the
  // mappings and the adapter records.
  void ExpectNothingHeldInTheLibrary() {
    EXPECT_EQ(Global_TervoBlocksHeld, blocksAtStart_) << "module 3 blocks not freed";
    EXPECT_EQ(emu::DmaMemory(*platform_).HeldBlocks(), dmaAtStart_) << "DMA blocks not freed";
    uint32_t mappings = 0;
    for (const MemoryMapEntry& row : Global_MemoryMapTable) mappings += row.Used != 0 ? 1 : 0;
    EXPECT_EQ(mappings, 0u) << "mappings left";
    uint32_t records = 0;
    for (AdapterStructure* adapter : Global_VekAdapters) records += adapter != nullptr ? 1 : 0;
    EXPECT_EQ(records, 0u) << "adapter records left";
  }

  void Stop() {
    if (!session_) return;
    for (AdapterStructure* record : Global_VekAdapters)
      if (record != nullptr) VekReleaseAdapter(record);
    handle = nullptr;
    VekExitOs();
    session_.reset();
    nic.reset();
    platform_.reset();
  }

  void TearDown() override {
    if (session_) {
      Release();
      ExpectNothingHeld();
    }
    Stop();
  }

  emu::EmulatedPlatform& Platform() { return *platform_; }
  uint64_t NowUs() const { return platform_->clock.NowNs() / 1000; }
  AdapterStructure* Record() { return _VekHandleToStructurePtr(handle); }
  TervoHw* Hw() { return _VekTervoHw(handle); }
  TervoAdapterInterface* Block() { return _VekTervoInterface(handle); }
  // The module's own register access, as the operations use it.
  uint32_t Reg(uint32_t offset) { return _VekReadMacReg(handle, offset); }

  DeviceLocation location = Location(0, 4, 0);
  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TervoAdapter> nic;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  int32_t blocksAtStart_ = 0;
  size_t dmaAtStart_ = 0;
};

}  // namespace vektest
