// The ground of module 0's tests: the platform layer started on the
// reference platform with emulated Gelda controllers (driverless, or with the
// helper driver where transmit and receive set-up is asked for), the adapter
// opened on one of them and given back after the test, and the "nothing
// held" count: mappings, module-0 blocks, open descriptors and the
// semaphore bits.
//
// With VEK_GELDA_BRIDGE set in the environment the same cases run with the
// controllers on a second machine (the board), served over the line
// protocol, and the platform the library runs on reaches them through the
// remote-device bridge: configuration cycles, BARs and port I/O all cross
// the socket, and the board's clock follows the virtual one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/platform/physical_memory.h"
#include "tests/module0/line_protocol_server.h"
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

inline bool ThroughBridge() {
  const char* value = getenv("VEK_GELDA_BRIDGE");
  return value != nullptr && *value != '\0' && strcmp(value, "0") != 0;
}

class GeldaTest : public ::testing::Test {
 public:
  // Settings beyond the reference scenario, as KEY=VALUE.
  virtual std::vector<std::string> Settings() const { return {"nic.gelda=ga04-copper@02:00.0"}; }
  // Controllers beyond the presets, built as given (after the scenario).
  virtual std::vector<emu::GeldaBoard> Extra() const { return {}; }
  // True: the helper driver is installed and loaded (transmit and receive
  // set-up needs it).
  virtual bool Helper() const { return false; }
  // True: the controllers sit on the board behind the bridge (the
  // environment decides unless a fixture does), with these settings beyond
  // the bridge's own for the platform.
  virtual bool Bridged() const { return ThroughBridge(); }
  virtual std::vector<std::string> BridgeSettings() const { return {}; }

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
    if (Bridged()) {
      BuildBridged(settings);
      if (HasFatalFailure()) return;
    } else {
      ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
      for (const emu::GeldaBoard& conf : Extra()) emu::AddGeldaDevice(platform, conf);
    }
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(Helper() ? 0 : 0x101), VEK_SUCCESS);
    start = Holding();
  }

  void TearDown() override {
    Close();
    VekExitOs();
    delete session;
    session = nullptr;
    server.reset();
    Global_GeldaAllocator = _VekAllocateMemory;
    Global_GeldaReleaser = _VekFreeMemory;
  }

  // The board gets the controllers ("nic.*" settings and Extra()), the
  // platform everything else and the bridge onto the board's controllers,
  // each at the location it has on the board.
  void BuildBridged(const std::vector<std::string>& settings) {
    std::vector<std::string> local, remote;
    for (const std::string& pair : settings) {
      (pair.compare(0, 4, "nic.") == 0 ? remote : local).push_back(pair);
    }
    std::string error;
    board = std::make_unique<emu::EmulatedPlatform>();
    ASSERT_TRUE(emu::BuildScenario(*board, "reference", remote, &error)) << error;
    for (const emu::GeldaBoard& conf : Extra()) emu::AddGeldaDevice(*board, conf);
    // The board's memory that a bridged DMA pool may take.
    emu::PhysMem(*board)->AddRam(kBoardMemory, kBoardMemoryBytes, "board memory", 0xAA);
    server = std::make_unique<LineProtocolServer>(*board, serverBehaviour);
    std::string devices;
    for (const auto& device : Devices()) {
      std::string at = device->function->address.Name().substr(5);
      devices += (devices.empty() ? "" : ";") + at + "=" + at;
    }
    local.push_back("bridge.socket=" + server->Path());
    local.push_back("bridge.devices=" + devices);
    for (const std::string& pair : BridgeSettings()) local.push_back(pair);
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", local, &error)) << error;
  }

  // Where the controllers are: the board through the bridge, else the platform.
  emu::EmulatedPlatform& Board() const {
    return board ? *board : const_cast<emu::EmulatedPlatform&>(platform);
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
    for (const auto& component : Board().components) {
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
    return emu::FindGeldaDevice(Board(), at);
  }

  VekStatus Open(uint32_t flags, DeviceLocation location = Location(2, 0, 0)) {
    return VekInitializeAdapter(location, nullptr, &handle, flags);
  }

  // A preset's configuration placed at a location.
  static emu::GeldaBoard Preset(const std::string& name, uint8_t bus, uint8_t device,
                                uint8_t function = 0) {
    emu::GeldaBoard conf;
    EXPECT_TRUE(emu::GeldaPreset(name, &conf)) << name;
    conf.address = {0, bus, device, function};
    conf.multiFunction = function != 0;
    return conf;
  }

  // The test's platform and library as SetUp makes them, afresh (a device
  // that fell off the bus is back).
  void Rebuild() {
    TearDown();
    server.reset();
    board.reset();
    platform.~EmulatedPlatform();
    new (&platform) emu::EmulatedPlatform();
    SetUp();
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
  static constexpr uint64_t kBoardMemory = 0x20000000;
  static constexpr uint64_t kBoardMemoryBytes = 0x100000;
  // Through the bridge: what the server does from the first request on, the
  // controllers' machine and its server.
  LineProtocolServer::Behaviour serverBehaviour = LineProtocolServer::Behaviour::kAnswers;
  std::unique_ptr<emu::EmulatedPlatform> board;
  std::unique_ptr<LineProtocolServer> server;
  emu::EmulatorSession* session = nullptr;
  VekAdapterHandle handle = nullptr;
  Held start;
};

}  // namespace geldatest
