#include "emulator/nic/test_adapter/test_adapter.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "vek.h"

namespace emu {

const uint16_t kTestAdapterVendorId = VEK_MAKER_PCI_VENDOR_ID;

namespace {

// The LED register; a reset switches the LED off, which counts as a change.
class LedBlock : public RegisterBank {
 public:
  explicit LedBlock(std::weak_ptr<TestAdapter> adapter)
      : RegisterBank(4, {Def(adapter)}), adapter_(std::move(adapter)) {}

  void Reset() override {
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
    if (!a || (w.written & w.mask & 1) == 0) return;
    ++a->resetsStarted;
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
  auto led = registers().Block<RegisterBank>("led");
  return led && (led->Get(0) & 1) != 0;
}

std::shared_ptr<TestAdapter> AddTestAdapter(EmulatedPlatform& platform,
                                            const TestAdapterConfig& spec) {
  auto adapter = std::make_shared<TestAdapter>();
  adapter->spec = spec;
  NicFunctionSettings nic;
  nic.address = spec.address;
  nic.vendor = kTestAdapterVendorId;
  nic.device = spec.deviceId;
  nic.subsystemVendor = spec.subsystemVendor != 0 ? spec.subsystemVendor : kTestAdapterVendorId;
  nic.subsystem = spec.subsystem;
  nic.revision = spec.revision;
  nic.multiFunction = spec.multiFunction;
  nic.memoryBase = spec.memoryBase;
  nic.memorySize = kTestAdapterBarSize;
  nic.ioBase = spec.ioBase;
  nic.ioSize = 0x20;
  nic.interruptLine = spec.interruptLine;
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
      std::make_shared<RegisterBank>(4, std::vector<RegisterDef>{ResetDef(weak, spec.resetUs)}),
      "reset");

  // A bound driver with an interface is the OS network driver's: it answers
  // the interface's ethtool requests and "ifconfig", and binds and unbinds
  // as the model's settings say.
  std::shared_ptr<PciTopology> pci = Pci(platform);
  if (!spec.osDriver.empty() && !spec.interfaceName.empty()) {
    NetInterface netif;
    netif.name = spec.interfaceName;
    netif.function = spec.address;
    netif.driver = spec.osDriver;
    OsNetDriver::Of(platform)->AddInterface(netif);
  } else if (!spec.osDriver.empty()) {
    pci->BindDriver(spec.address, spec.osDriver);
  } else if (!spec.interfaceName.empty()) {
    pci->AddInterface(spec.address, spec.interfaceName);
  }
  platform.SetComponent("test-adapter " + spec.address.Name(), adapter);
  return adapter;
}

void BuildTestAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::string list = settings.Get("nic.test_adapter");
  if (list.empty() || list == "none") return;
  uint16_t device = static_cast<uint16_t>(settings.Int("nic.test_adapter_device"));
  for (const auto& item : SettingItems(list)) {
    unsigned bus = 0, dev = 0, fn = 0;
    if (sscanf(item.first.c_str(), "%x:%x.%x", &bus, &dev, &fn) != 3) continue;
    TestAdapterConfig spec;
    spec.address = {0, static_cast<uint8_t>(bus), static_cast<uint8_t>(dev & 0x1F),
                    static_cast<uint8_t>(fn & 7)};
    spec.deviceId = device;
    spec.osDriver = settings.Get("nic.test_adapter_driver");
    AddTestAdapter(platform, spec);
  }
}

}  // namespace emu
