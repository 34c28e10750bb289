// The test adapter: a network function of the library maker's, with device
// ids no family claims, whose memory BAR holds a few plain register blocks.
// The framework's tests drive it through a stand-in module.
//
// Memory BAR (128 KiB), one block each:
//   0x0000-0x00FF  scratch: registers that read back what was written, in
//                  any width (the traced-register tests);
//   0x0100         LED: bit 0 switches the LED on; the other bits read 0.
//                  Every write is logged with its virtual time;
//   0x0200         reset: writing bit 0 resets the device: the other blocks
//                  return to their power-on values at once, and the bit
//                  reads 1 until the reset is done, resetUs later.
// I/O BAR (32 ports): the address/data window onto the memory BAR.
// CSR window in configuration space: address register 0x200, data register
// 0x204, enable mask 0x80000000.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/nic_placement.h"

namespace emu {

class ScenarioSettings;

// Ids of the test adapter: the maker's vendor id and device ids of its own.
extern const uint16_t kTestAdapterVendorId;
constexpr uint16_t kTestAdapterDeviceIds[] = {0x0EA0, 0x0EA1, 0x0EA2};

constexpr uint32_t kTestAdapterBarSize = 0x20000;
constexpr uint32_t kTestAdapterScratch = 0x0000;
constexpr uint32_t kTestAdapterScratchSize = 0x100;
constexpr uint32_t kTestAdapterLed = 0x0100;
constexpr uint32_t kTestAdapterReset = 0x0200;
constexpr uint32_t kTestAdapterCsrAddress = 0x200;  // in configuration space
constexpr uint32_t kTestAdapterCsrData = 0x204;
constexpr uint32_t kTestAdapterCsrEnable = 0x80000000;

struct TestAdapterConfig {
  PciAddress address = {0, 0, 3, 0};
  uint16_t deviceId = kTestAdapterDeviceIds[0];
  uint16_t subsystemVendor = 0;  // 0: the maker's vendor id
  uint16_t subsystem = 0x0001;
  uint8_t revision = 0x01;
  bool multiFunction = false;
  uint64_t memoryBase = 0;  // 0: picked from the location (see NicFunctionSettings)
  uint16_t ioBase = 0;
  uint8_t interruptLine = 11;
  uint64_t resetUs = 1000;  // how long a reset takes, in virtual microseconds

  // The OS network driver bound to the function and its network interface
  // ("" for none): the driver's sysfs links and the interface's directory.
  std::string osDriver;
  std::string interfaceName;
};

// One write of the LED register.
struct LedWrite {
  uint64_t timeNs;  // virtual time
  bool on;          // the state it set
  bool changed;     // whether that differs from the state before
};

class TestAdapter {
 public:
  TestAdapterConfig conf;
  std::shared_ptr<NicFunction> function;

  RegisterFile& registers() const { return *function->registers; }
  bool LedOn() const;
  // Every write of the LED register, and the state changes a reset made.
  std::vector<LedWrite> ledWrites;
  unsigned resetsStarted = 0;
  unsigned resetsDone = 0;
};

// Builds the adapter into the platform (PCI tree, address map, ports).
std::shared_ptr<TestAdapter> AddTestAdapter(EmulatedPlatform& platform,
                                            const TestAdapterConfig& conf = {});

// "nic.test_adapter": the adapters' locations, no presets.
inline constexpr NicPlacementForm kTestAdapterPlacement = {"nic.test_adapter", false, false, false};
// The "nic.test_adapter" settings.
void BuildTestAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
