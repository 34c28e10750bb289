// The emulated host-interface functions: firmware status registers in the
// configuration space of 00:16.0 as the kernel's accesses see them, the
// sibling functions and the chipset identity settings.
#include "emulator/engine/engine_pci.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "os/os_calls.h"

namespace emu {
namespace {

// Each test calls Build with its own settings and then opens an EmulatorSession on p before it
// reads configuration files through Os().
class EnginePciTest : public ::testing::Test {
 protected:
  // A failed ASSERT_TRUE returns from Build only, so the calling test still runs on after it.
  void Build(const std::vector<std::string>& settings = {}) {
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", settings, &error)) << error;
  }
  // Bytes of a configuration file read with one pread.
  std::vector<uint8_t> Config(const std::string& name, off_t offset, size_t count) {
    std::string path = "/sys/bus/pci/devices/" + name + "/config";
    int fd = Os().open(path.c_str(), O_RDONLY, 0);
    // A refused open gives an empty vector, which matches no expected byte list.
    if (fd < 0) return {};
    std::vector<uint8_t> bytes(count);
    ssize_t got = Os().pread(fd, bytes.data(), count, offset);
    Os().close(fd);
    // A failed pread returns -1, which must become 0 before the cast or resize would ask for a
    // huge size. A short read shortens the vector, so a comparison also checks the length.
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
  }
  EmulatedPlatform p;
};

TEST_F(EnginePciTest, RegistersInEveryAccessWidth) {
  // Register 1 sits at 0x40 and register 2 at 0x48, little-endian. Eleven bytes from 0x41
  // therefore give 33 22 11 of the first, four zeros for 0x44 to 0x47, then D4 C3 B2 A1.
  Build({"fwsts.reg1=0x11223344", "fwsts.reg2=0xA1B2C3D4", "fwsts.reg6=0xCAFEF00D"});
  EmulatorSession session(p);
  // An odd start: byte, word, then dwords, across registers 1 and 2.
  EXPECT_EQ(Config("0000:00:16.0", 0x41, 11),
            (std::vector<uint8_t>{0x33, 0x22, 0x11, 0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(Config("0000:00:16.0", 0x6C, 4), (std::vector<uint8_t>{0x0D, 0xF0, 0xFE, 0xCA}));
  // Writes do not move them.
  int fd = Os().open("/sys/bus/pci/devices/0000:00:16.0/config", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  uint32_t zero = 0;
  // The write reports all 4 bytes as taken although the register keeps its value, so the read
  // afterwards is what proves it was ignored.
  EXPECT_EQ(Os().pwrite(fd, &zero, 4, 0x40), 4);
  Os().close(fd);
  EXPECT_EQ(Config("0000:00:16.0", 0x40, 1), std::vector<uint8_t>{0x44});
  // The rest of the header is the plain function's.
  EXPECT_EQ(Config("0000:00:16.0", 0x02, 2), (std::vector<uint8_t>{0xE0, 0x9D}));
}

TEST_F(EnginePciTest, LiveRegister) {
  Build();
  EmulatorSession session(p);
  uint32_t phase = 0;
  // The callback runs once for each read and yields 0, then 0x10000000. Only the top byte changes,
  // and that is the byte at 0x4B.
  FwStatus(p)->SetLive(2, [&phase] { return (phase++) << 28; });
  EXPECT_EQ(Config("0000:00:16.0", 0x4B, 1), std::vector<uint8_t>{0x00});
  EXPECT_EQ(Config("0000:00:16.0", 0x4B, 1), std::vector<uint8_t>{0x10});
  // The counters are indexed from 0, so register 2 is counted in reads[1].
  EXPECT_EQ(FwStatus(p)->reads[1], 2u);
  // Clearing the callback brings back the register's fixed value, here 0x60000000.
  FwStatus(p)->SetLive(2, nullptr);
  EXPECT_EQ(Config("0000:00:16.0", 0x48, 4), (std::vector<uint8_t>{0, 0, 0, 0x60}));
}

TEST_F(EnginePciTest, HostInterfaceFunctions) {
  Build({"pci.hostif_functions=0,4", "pci.config_fault=open"});
  EmulatorSession session(p);
  std::shared_ptr<PciTopology> pci = Pci(p);
  // Find looks in the topology directly, so the open fault set above does not affect these checks.
  ASSERT_NE(pci->Find({0, 0, 0x16, 4}), nullptr);
  EXPECT_EQ(pci->Find({0, 0, 0x16, 1}), nullptr);
  EXPECT_EQ(pci->Find({0, 0, 0x16, 4})->Get16(0x02), 0x9DE4);
  // Bit 7 of the header type at 0x0E marks a device with several functions.
  EXPECT_EQ(pci->Find({0, 0, 0x16, 0})->Get8(0x0E) & 0x80, 0x80);
  // The configuration faults reach the siblings too.
  EXPECT_LT(Os().open("/sys/bus/pci/devices/0000:00:16.4/config", O_RDONLY, 0), 0);
  EXPECT_LT(Os().open("/sys/bus/pci/devices/0000:00:16.0/config", O_RDONLY, 0), 0);
}

TEST_F(EnginePciTest, NoEngineFunction) {
  // The list is taken as written: function 0 is absent unless it is named.
  Build({"pci.hostif_functions=1"});
  EXPECT_EQ(Pci(p)->Find({0, 0, 0x16, 0}), nullptr);
  EXPECT_NE(Pci(p)->Find({0, 0, 0x16, 1}), nullptr);
}

TEST_F(EnginePciTest, ChipsetIdentity) {
  // The two IDs agree unless chipset.engine_lpc_device_id is set, which changes the engine's view
  // alone.
  struct {
    std::vector<std::string> settings;
    uint16_t sysfs;
    uint16_t engine;
  } cases[] = {
      {{}, 0x9D84, 0x9D84},
      {{"chipset.platform_type=3"}, 0x3484, 0x3484},
      {{"pci.lpc_device_id=0xA305"}, 0xA305, 0xA305},
      {{"chipset.engine_lpc_device_id=0x0284"}, 0x9D84, 0x0284},
  };
  for (const auto& c : cases) {
    EmulatedPlatform platform;
    std::string error;
    ASSERT_TRUE(BuildScenario(platform, "reference", c.settings, &error)) << error;
    EXPECT_EQ(Chipset(platform)->lpcDeviceId, c.sysfs);
    EXPECT_EQ(Chipset(platform)->engineLpcDeviceId, c.engine);
    // The configuration space of 00:1F.0 must show the same ID as the chipset record.
    EXPECT_EQ(Pci(platform)->Find({0, 0, 0x1F, 0})->Get16(0x02), c.sysfs);
  }
  EmulatedPlatform other;
  ASSERT_TRUE(BuildScenario(other, "other-platform"));
  EXPECT_EQ(Chipset(other)->lpcDeviceId, LpcDeviceIdForType(3));
  // A type without an ID gives 0.
  EXPECT_EQ(LpcDeviceIdForType(9), 0);
}

}  // namespace
}  // namespace emu
