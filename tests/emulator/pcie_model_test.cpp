// The PCI Express hot-plug slot model and low memory, reached through the
// port as the kernel's sysfs files and /dev/mem would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/platform/chipset_windows.h"
#include "emulator/platform/pcie/pcie_hierarchy.h"
#include "emulator/platform/pcie/pcie_ports.h"
#include "emulator/platform/physical_memory.h"
#include "os/os_calls.h"

namespace emu {
namespace {

// Writes a 16-bit value into a function's config file at offset.
bool WriteConfig16(const PciAddress& address, uint32_t offset, uint16_t value) {
  std::string path = "/sys/bus/pci/devices/" + address.Name() + "/config";
  int fd = Os().open(path.c_str(), O_WRONLY, 0);
  if (fd < 0) return false;
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  bool written = Os().pwrite(fd, bytes, 2, offset) == 2;
  Os().close(fd);
  return written;
}

TEST(PcieModel, SlotPowerTakesTheFunctionsBelowAwayAndBringsThemBackAsBuilt) {
  EmulatedPlatform p;
  std::string error;
  ASSERT_TRUE(BuildScenario(p, "reference", {"pcie.hierarchy=hotplug"}, &error)) << error;
  EmulatorSession session(p);
  std::shared_ptr<PcieHotPlugPort> slot = FindHotPlugPort(p, kHotPlugRootPort);
  ASSERT_NE(slot, nullptr);
  const uint32_t control = kPcieCapabilityOffset + kPcieSlotControl;
  std::shared_ptr<PciFunction> endpoint = Pci(p)->Find(kHotPlugEndpoint);
  endpoint->Set32(0x10, 0x12340000);  // changed since power-up

  ASSERT_TRUE(WriteConfig16(kHotPlugRootPort, control, slot->SlotControl() | kSlotControlPowerOff));
  EXPECT_FALSE(slot->PoweredOn());
  for (const PciAddress& gone : {kSwitchUpstreamPort, kSwitchDownstreamPort, kHotPlugEndpoint}) {
    EXPECT_EQ(Pci(p)->Find(gone), nullptr);
    EXPECT_FALSE(p.files.Exists("/sys/bus/pci/devices/" + gone.Name()));
  }
  EXPECT_NE(Pci(p)->Find(kPlainEndpoint), nullptr);
  // The configuration window reads all ones where the adapter was.
  EcamWindow ecam(p);
  EXPECT_EQ(ecam.Read(4u << 20, 4), 0xFFFFFFFFu);

  ASSERT_TRUE(
      WriteConfig16(kHotPlugRootPort, control, slot->SlotControl() & ~kSlotControlPowerOff));
  EXPECT_TRUE(slot->PoweredOn());
  ASSERT_NE(Pci(p)->Find(kHotPlugEndpoint), nullptr);
  EXPECT_TRUE(p.files.Exists("/sys/bus/pci/devices/0000:04:00.1/config"));
  EXPECT_EQ(endpoint->Get32(0x10), 0xD0000000u);
  EXPECT_EQ(ecam.Read(4u << 20, 4), 0x1F417A1Eu);
  EXPECT_EQ(slot->powerOffs.size(), 1u);
  EXPECT_EQ(slot->powerOns.size(), 1u);
  // Both switches were signalled: the interrupt was enabled.
  EXPECT_EQ(slot->hotPlugInterrupts, 2u);

  // Each indicator change is logged with its time; other writes are not.
  p.clock.Advance(3000000);
  ASSERT_TRUE(WriteConfig16(kHotPlugRootPort, control, (slot->SlotControl() & ~0x300) | 0x200));
  ASSERT_TRUE(WriteConfig16(kHotPlugRootPort, control, slot->SlotControl() | 0x1));
  ASSERT_EQ(slot->indicatorLog.size(), 1u);
  EXPECT_EQ(slot->indicatorLog[0].value, 2u);
  EXPECT_EQ(slot->indicatorLog[0].ns, p.clock.NowNs());
}

TEST(PcieModel, LowMemoryIsOneRangeWhoseMappingsCanBeRefused) {
  EmulatedPlatform p;
  std::string error;
  ASSERT_TRUE(BuildScenario(p, "reference", {"mem.low_map_refusals=2"}, &error)) << error;
  EmulatorSession session(p);
  int fd = Os().open("/dev/mem", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Os().mmap(nullptr, 0x60000, PROT_READ, MAP_SHARED, fd, 0xA0000), MAP_FAILED);
  }
  void* all = Os().mmap(nullptr, 0x60000, PROT_READ, MAP_SHARED, fd, 0xA0000);
  ASSERT_NE(all, MAP_FAILED);
  // The iBFT at 0xA8000 and the root pointer at 0xF0500 in the one mapping.
  EXPECT_EQ(Os().memRead32(static_cast<uint8_t*>(all) + 0x8000), 0x54464269u);   // "iBFT"
  EXPECT_EQ(Os().memRead32(static_cast<uint8_t*>(all) + 0x50500), 0x20445352u);  // "RSD "
  EXPECT_EQ(Os().munmap(all, 0x60000), 0);
  Os().close(fd);
}

}  // namespace
}  // namespace emu
