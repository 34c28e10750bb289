// The Vek library as a program that links it meets it: the README's example
// (tests/install/outside/list_adapters.c, compiled as C from the public
// header alone) run on emulated adapters of six families, on a platform
// without any, and where the library cannot start; and the serial flash read
// that the public header offers, called as such a program calls it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/gelda/gelda_fla_model.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "tests/support/emulated_platform_fixture.h"
#include "vek.h"

extern "C" int vek_list_adapters_main(void);

namespace {

class ListAdaptersTest : public test_support::EmulatedPlatformTest {
 protected:
  ListAdaptersTest() : EmulatedPlatformTest("vek-list-adapters") {}
  void SetUp() override { EnterWorkDir(); }
  void TearDown() override {
    DropPlatform();
    LeaveWorkDir();
  }

  // Runs the example; its screen output and error output.
  int Run(std::string* out, std::string* err) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = vek_list_adapters_main();
    *out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return status;
  }
};

TEST_F(ListAdaptersTest, ListsEachSupportedAdapterWithItsMacAddressAndLink) {
  InstallPlatform(
      "reference",
      {"pci.topology=chipset", "nic.gelda=ga04-copper@02:00.0", "nic.tervo=tervo-ta02-sfp@00:04.0",
       "nic.selka=00:05.0", "nic.pondo=00:06.0", "nic.sulto=sulto-pf@05:00.0", "nic.vardo=06:00"});
  std::string out, err;
  ASSERT_EQ(Run(&out, &err), 0) << out << err;
  // In bus order, each opened with flags 0: the name line, then the MAC
  // address and the link the module reads.
  struct Expected {
    const char* location;
    const char* mac;
    const char* link;
  } expected[] = {
      {"0000:00:04.0", "02:7e:00:00:10:00", "link up at 10 Gb/s"},
      {"0000:00:05.0", "02:10:20:30:40:50", "link down"},
      {"0000:00:06.0", "02:10:20:30:40:50", "link up at 10 Gb/s"},
      {"0000:02:00.0", "00:11:22:33:44:55", "link down"},
      // Module 6 reports its link capabilities as the speed.
      {"0000:05:00.0", "00:12:ab:56:34:12", "link up at another speed"},
      // Module 4 answers a link that is down with VEK_ADAPTER_NO_LINK.
      {"0000:06:00.0", "02:7a:2f:00:10:00", "link down"},
      {"0000:06:00.1", "02:7a:2f:00:10:01", "link down"},
  };
  size_t at = 0;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.location);
    size_t line = out.find(e.location, at);
    ASSERT_NE(line, std::string::npos) << out;
    std::string mac = std::string("\n  MAC ") + e.mac + ", " + e.link + "\n";
    size_t found = out.find(mac, line);
    ASSERT_NE(found, std::string::npos) << out;
    EXPECT_EQ(out.find('\n', line), found) << "the name line is one line";
    at = found + mac.size();
  }
  EXPECT_EQ(out.substr(at), "adapters opened: 7\n");
  EXPECT_EQ(err, "");
  // Everything it opened it gave back, and it stopped the library.
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

TEST_F(ListAdaptersTest, AMachineWithoutSupportedAdaptersListsNone) {
  InstallPlatform("reference", {"pci.topology=chipset"});
  std::string out, err;
  EXPECT_EQ(Run(&out, &err), 0);
  EXPECT_EQ(out, "adapters opened: 0\n");
  EXPECT_EQ(err, "");
}

TEST_F(ListAdaptersTest, SaysSoWhenTheLibraryCannotStart) {
  // What the installed example meets on a machine without /dev/mem or root.
  for (const char* setting : {"process.uid=1000", "mem.devmem=refused"}) {
    SCOPED_TRACE(setting);
    InstallPlatform("reference", {"nic.gelda=ga04-copper@02:00.0", setting});
    std::string out, err;
    EXPECT_EQ(Run(&out, &err), 2);
    EXPECT_EQ(err, "cannot start the Vek library: 0xC86A8009 Access Denied\n");
    EXPECT_EQ(out.find("adapters opened"), std::string::npos) << out;
  }
}

// The serial flash behind a Gelda controller's flash-access register: the
// public range read against the part's bytes.
TEST_F(ListAdaptersTest, TheSerialFlashRangeReadOfThePublicHeader) {
  InstallPlatform("reference", {"nic.gelda=ga06-copper@02:04.0"});
  emu::PciAddress where;
  where.bus = 2;
  where.device = 4;
  auto device = emu::FindGeldaDevice(platform(), where);
  ASSERT_NE(device, nullptr);
  auto part =
      std::make_shared<emu::SpiNorFlash>(device->registers().clock(), emu::SpiNorPreset("202014"));
  device->behaviours.insert(device->behaviours.begin(),
                            std::make_shared<emu::GeldaFlaModel>(*device, part));
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  part->array.Load(0x1F0, bytes);

  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  DeviceLocation at = {};
  at.Bus = 2;
  at.DeviceFunction = VEK_DEVICE_FUNCTION(4, 0);
  VekAdapterHandle adapter = NULL;
  ASSERT_EQ(VekInitializeAdapter(at, NULL, &adapter, VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);

  static std::vector<uint8_t> reported;
  reported.clear();
  std::vector<uint8_t> read(bytes.size());
  EXPECT_EQ(VekSerialReadFlashImageFromOffset(
                adapter, static_cast<uint32_t>(read.size()), read.data(), 0x1F0,
                [](uint8_t percent) { reported.push_back(percent); }, 40),
            VEK_SUCCESS);
  EXPECT_EQ(read, bytes);
  // Every 50 bytes, from the starting percentage towards 100.
  EXPECT_EQ(reported, (std::vector<uint8_t>{50, 60, 70, 80, 90}));
  EXPECT_EQ(part->Count(0x03), 1u) << "one read command for the range";

  EXPECT_EQ(VekSerialReadFlashImageFromOffset(adapter, 4, nullptr, 0, nullptr, 0),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReleaseAdapter(adapter), VEK_SUCCESS);
  EXPECT_EQ(VekSerialReadFlashImageFromOffset(adapter, 4, read.data(), 0, nullptr, 0),
            VEK_INVALID_ADAPTER_HANDLE);
  VekExitOs();
}

}  // namespace
