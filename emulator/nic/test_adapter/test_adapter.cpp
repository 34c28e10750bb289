/*
 * Builds a small network function whose register blocks record what the host does to them.
 * AddTestAdapter creates the function first, since the scratch, LED and reset blocks go into the
 * register file it brings, and attaches the driver and interface afterwards. Register writes
 * arrive in callbacks that update the shared TestAdapter: LED writes go to its log, resets to its
 * counters. A write to the reset block resets the register file, which reaches LedBlock::Reset and
 * so can add a log entry too.
 */
#include "emulator/nic/test_adapter/test_adapter.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "vek.h"

namespace emu {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this file.
const uint16_t kTestAdapterVendorId = VEK_MAKER_PCI_VENDOR_ID;

namespace {

// The LED register; a reset switches the LED off, which counts as a change.
class LedBlock : public RegisterBank {
 public:
  // Def copies the weak pointer while the base is built, before adapter_ takes it by move. It is
  // weak because the adapter reaches this block through its function's register file, so a strong
  // pointer could close an ownership cycle.
  explicit LedBlock(std::weak_ptr<TestAdapter> adapter)
      : RegisterBank(4, {Def(adapter)}), adapter_(std::move(adapter)) {}

  void Reset() override {
    // The bit must be read before the base class resets it; a LED that was already off adds no
    // entry.
    bool wasOn = Get(0) & 1;
    RegisterBank::Reset();
    std::shared_ptr<TestAdapter> a = adapter_.lock();
    if (a && wasOn) a->ledWrites.push_back({file()->clock().NowNs(), false, true});
  }

 private:
  static RegisterDef Def(std::weak_ptr<TestAdapter> adapter) {
    RegisterDef def;
    def.offset = 0;
    def.name = "LED";
    def.readOnly = ~1u;
    def.onWrite = [adapter](RegisterBank& bank, const RegisterWrite& w) {
      std::shared_ptr<TestAdapter> a = adapter.lock();
      // Skips writes whose mask leaves out bit 0. Writing 1 while the LED is on is still logged,
      // as on true and changed false.
      if (!a || (w.mask & 1) == 0) return;
      a->ledWrites.push_back(
          {bank.file()->clock().NowNs(), (w.after & 1) != 0, ((w.before ^ w.after) & 1) != 0});
    };
    return def;
  }
  std::weak_ptr<TestAdapter> adapter_;
};

RegisterDef ResetDef(std::weak_ptr<TestAdapter> adapter, uint64_t resetUs) {
  RegisterDef def;
  def.offset = 0;
  def.name = "RESET";
  def.readOnly = ~1u;
  def.selfClearing = 1;
  def.clearAfterUs = resetUs;  // 0: done at once, the bit never shows
  def.onWrite = [adapter, resetUs](RegisterBank& bank, const RegisterWrite& w) {
    std::shared_ptr<TestAdapter> a = adapter.lock();
    // Looks at the bit as written, so writing 0 starts no reset.
    if (!a || (w.written & w.mask & 1) == 0) return;
    ++a->resetsStarted;
    // Passing this bank leaves it out of the reset, so its bit can stay 1 until it clears itself.
    // With resetUs 1000, resetsStarted rises now and resetsDone 1000 virtual microseconds later in
    // onSelfClear; with 0 both rise here.
    bank.file()->Reset(&bank);
    if (resetUs == 0) ++a->resetsDone;
  };
  def.onSelfClear = [adapter](RegisterBank&, uint32_t, uint32_t) {
    if (std::shared_ptr<TestAdapter> a = adapter.lock()) ++a->resetsDone;
  };
  return def;
}

}  // namespace

bool TestAdapter::LedOn() const {
  // The name must match the one AddTestAdapter registers; if no such block is found, the LED
  // counts as off.
  auto led = registers().Block<RegisterBank>("led");
  return led && (led->Get(0) & 1) != 0;
}

std::shared_ptr<TestAdapter> AddTestAdapter(EmulatedPlatform& platform,
                                            const TestAdapterConfig& conf) {
  auto adapter = std::make_shared<TestAdapter>();
  adapter->conf = conf;
  NicFunctionSettings nic;
  nic.address = conf.address;
  nic.vendor = kTestAdapterVendorId;
  nic.device = conf.deviceId;
  nic.subsystemVendor = conf.subsystemVendor != 0 ? conf.subsystemVendor : kTestAdapterVendorId;
  nic.subsystem = conf.subsystem;
  nic.revision = conf.revision;
  nic.multiFunction = conf.multiFunction;
  nic.memoryBase = conf.memoryBase;
  nic.memorySize = kTestAdapterBarSize;
  nic.ioBase = conf.ioBase;
  nic.ioSize = 0x20;
  nic.interruptLine = conf.interruptLine;
  nic.csrAddressOffset = kTestAdapterCsrAddress;
  nic.csrDataOffset = kTestAdapterCsrData;
  nic.csrEnableMask = kTestAdapterCsrEnable;
  adapter->function = AddNicFunction(platform, nic);

  RegisterFile& file = *adapter->function->registers;
  std::weak_ptr<TestAdapter> weak = adapter;
  file.Add(kTestAdapterScratch, kTestAdapterScratchSize,
           std::make_shared<MemoryBlock>(kTestAdapterScratchSize), "scratch");
  file.Add(kTestAdapterLed, 4, std::make_shared<LedBlock>(weak), "led");
  file.Add(
      kTestAdapterReset, 4,
      std::make_shared<RegisterBank>(4, std::vector<RegisterDef>{ResetDef(weak, conf.resetUs)}),
      "reset");

  // A bound driver with an interface is the OS network driver's: it answers
  // the interface's ethtool requests and "ifconfig", and binds and unbinds
  // as the model's settings say.
  std::shared_ptr<PciTopology> pci = Pci(platform);
  if (!conf.osDriver.empty() && !conf.interfaceName.empty()) {
    NetInterface netif;
    netif.name = conf.interfaceName;
    netif.function = conf.address;
    netif.driver = conf.osDriver;
    OsNetDriver::Of(platform)->AddInterface(netif);
  } else if (!conf.osDriver.empty()) {
    pci->BindDriver(conf.address, conf.osDriver);
  } else if (!conf.interfaceName.empty()) {
    pci->AddInterface(conf.address, conf.interfaceName);
  }
  // The address in the name keeps adapters at different locations apart.
  platform.SetComponent("test-adapter " + conf.address.Name(), adapter);
  return adapter;
}

void BuildTestAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // The settings were checked when they were set.
  std::vector<NicPlacement> places;
  if (!ParseNicPlacements(settings.Get("nic.test_adapter"), kTestAdapterPlacement, &places,
                          nullptr)) {
    return;
  }
  uint16_t device = static_cast<uint16_t>(settings.Int("nic.test_adapter_device"));
  for (const NicPlacement& place : places) {
    TestAdapterConfig conf;
    conf.address = place.at;
    conf.deviceId = device;
    // interfaceName stays empty, so a driver set here is bound through the PCI topology, without
    // an interface.
    conf.osDriver = settings.Get("nic.test_adapter_driver");
    AddTestAdapter(platform, conf);
  }
}

}  // namespace emu
