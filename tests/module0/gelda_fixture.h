// The ground of module 0's tests: the platform layer started on the
// reference platform with emulated Gelda controllers (driverless, or with the
// helper driver where transmit and receive set-up is asked for), the adapter
// opened on one of them and given back after the test, and the "nothing
// held" count: mappings, module-0 blocks, open descriptors and the
// semaphore bits.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/linux/library/os_services.h"

namespace geldatest {

inline DeviceLocation Location(uint8_t bus, uint8_t device, uint8_t function) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return location;
}

// Module 0's blocks, counted through its allocator seam; failAt makes the
// allocation of that number (from 1) fail.
struct Blocks {
  static std::set<void*>& Live() {
    static std::set<void*> live;
    return live;
  }
  static unsigned& Count() {
    static unsigned count = 0;
    return count;
  }
  static unsigned& FailAt() {
    static unsigned failAt = 0;
    return failAt;
  }
  static void* Allocate(uint32_t size, const char* file, int line) {
    if (++Count() == FailAt()) return nullptr;
    void* block = _VekAllocateMemory(size, file, line);
    if (block != nullptr) Live().insert(block);
    return block;
  }
  static void Release(void* block, const char* file, int line) {
    Live().erase(block);
    _VekFreeMemory(block, file, line);
  }
};

// Everything a test may hold that must be back at its start afterwards.
struct Held {
  size_t mappings = 0;
  size_t descriptors = 0;
  size_t blocks = 0;
  uint32_t semaphores = 0;  // SWSM bits 0-1, EECD bit 6, 0xF00 bit 5
  bool operator==(const Held& other) const {
    return mappings == other.mappings && descriptors == other.descriptors &&
           blocks == other.blocks && semaphores == other.semaphores;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Held& held) {
  return out << "{mappings " << held.mappings << ", descriptors " << held.descriptors << ", blocks "
             << held.blocks << ", semaphores 0x" << std::hex << held.semaphores << std::dec << "}";
}

class GeldaTest : public ::testing::Test {
 public:
  // Settings beyond the reference scenario, as KEY=VALUE.
  virtual std::vector<std::string> Settings() const { return {"nic.gelda=ga04-copper@02:00.0"}; }
  // Controllers beyond the presets, built as given (after the scenario).
  virtual std::vector<emu::GeldaSpec> Extra() const { return {}; }
  // True: the helper driver is installed and loaded (transmit and receive
  // set-up needs it).
  virtual bool Helper() const { return false; }

  void SetUp() override {
    Blocks::Live().clear();
    Blocks::Count() = 0;
    Blocks::FailAt() = 0;
    Global_GeldaAllocator = Blocks::Allocate;
    Global_GeldaReleaser = Blocks::Release;
    std::vector<std::string> settings = Settings();
    if (Helper()) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
    for (const emu::GeldaSpec& spec : Extra()) emu::AddGeldaDevice(platform, spec);
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(Helper() ? 0 : 0x101), VEK_SUCCESS);
    start = Holding();
  }

  void TearDown() override {
    Close();
    VekExitOs();
    delete session;
    session = nullptr;
    Global_GeldaAllocator = _VekAllocateMemory;
    Global_GeldaReleaser = _VekFreeMemory;
  }

  Held Holding() const {
    Held held;
    held.mappings = platform.mmio.Count();
    held.descriptors = platform.OpenDescriptorCount();
    held.blocks = Blocks::Live().size();
    for (const auto& device : Devices()) {
      held.semaphores = held.semaphores << 8 | (device->Peek(0x5B50) & 3) |
                        (device->Peek(0x0010) & 0x40) | (device->Peek(0x0F00) & 0x20);
    }
    return held;
  }

  std::vector<std::shared_ptr<emu::GeldaDevice>> Devices() const {
    std::vector<std::shared_ptr<emu::GeldaDevice>> all;
    for (const auto& component : platform.components) {
      if (component.first.compare(0, 6, "gelda:") == 0) {
        all.push_back(std::static_pointer_cast<emu::GeldaDevice>(component.second));
      }
    }
    return all;
  }

  std::shared_ptr<emu::GeldaDevice> Device(uint8_t bus = 2, uint8_t device = 0,
                                           uint8_t function = 0) {
    emu::PciAddress at;
    at.bus = bus;
    at.device = device;
    at.function = function;
    return emu::FindGeldaDevice(platform, at);
  }

  VekStatus Open(uint32_t flags, DeviceLocation location = Location(2, 0, 0)) {
    return VekInitializeAdapter(location, nullptr, &handle, flags);
  }

  // A preset's spec placed at a location.
  static emu::GeldaSpec Preset(const std::string& name, uint8_t bus, uint8_t device,
                               uint8_t function = 0) {
    emu::GeldaSpec spec;
    EXPECT_TRUE(emu::GeldaPreset(name, &spec)) << name;
    spec.address = {0, bus, device, function};
    spec.multiFunction = function != 0;
    return spec;
  }

  // Releases the adapter when one is open.
  VekStatus Close() {
    if (handle == nullptr) return VEK_SUCCESS;
    VekStatus status = VekReleaseAdapter(handle);
    handle = nullptr;
    return status;
  }

  AdapterStructure* Adapter() const { return _VekHandleToStructurePtr(handle); }
  GeldaHw* Hw() const { return _VekGeldaHw(handle); }
  uint64_t NowMs() const { return platform.clock.NowNs() / 1000000; }
  void AdvanceMs(uint64_t ms) { platform.clock.Advance(ms * 1000000); }

  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
  VekAdapterHandle handle = nullptr;
  Held start;
};

}  // namespace geldatest
