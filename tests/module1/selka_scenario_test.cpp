// Module 1's branding texts, and the Selka scenarios and nic.selka settings
// of the emulator driven through the library from open to release.

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/module1/selka_fixture.h"
#include "tests/support/module_branding_sweep.h"
#include "vek/src/adapter/module_registry.h"

namespace vektest {
namespace {

TEST(SelkaBranding, OneTextPerDeviceIdAndTheFallback) {
  const struct {
    uint16_t vendor;
    uint16_t device;
    const char* text;
  } rows[] = {
      {VEK_MAKER_PCI_VENDOR_ID, SELKA_DEV_SK_1229, "Selka sk29 10/100 copper adapter (1229)"},
      {VEK_MAKER_PCI_VENDOR_ID, SELKA_DEV_SI2_2449,
       "Selka si2 integrated 10/100 copper function (2449)"},
      {VEK_MAKER_PCI_VENDOR_ID, SELKA_DEV_SI7_10FE,
       "Selka si7 integrated 10/100 copper function (10FE)"},
      {VEK_MAKER_PCI_VENDOR_ID, 0x1228, "Unknown Device"},
      {0x1234, SELKA_DEV_SK_1229, "Unknown Device"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.device);
    VendorInformation identity = {row.vendor, row.device, 0x1111, 0x2222, 8};
    char text[96] = {};
    uint32_t size = sizeof(text);
    ASSERT_EQ(_VekGetDeviceBrandingStringModule1FromVendorInfo(&identity, text, &size),
              VEK_SUCCESS);
    EXPECT_STREQ(text, row.text);
    EXPECT_EQ(size, strlen(row.text));
  }
  // Every id recognition accepts has its own row.
  std::vector<test_support::BrandedDevice> devices =
      test_support::RecognisedDevices(Global_ModuleEntries[1], VEK_MAKER_PCI_VENDOR_ID);
  EXPECT_EQ(devices.size(), std::size(Global_SelkaTeskLookupTable));
  for (const test_support::BrandedDevice& device : devices) {
    EXPECT_NE(device.text, "Unknown Device") << std::hex << device.deviceId;
    EXPECT_NE(device.text, "") << std::hex << device.deviceId;
  }
  // A short buffer: the text cut and terminated, the length it needs.
  VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, SELKA_DEV_SK_1229, 0, 0, 8};
  char text[6] = {};
  uint32_t size = sizeof(text);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule1FromVendorInfo(&identity, text, &size),
            VEK_NOT_ENOUGH_SPACE);
  EXPECT_STREQ(text, "Selka");
  EXPECT_EQ(size, strlen("Selka sk29 10/100 copper adapter (1229)"));
}

// A platform built from a scenario and settings alone, the helper driver in.
class SelkaScenario {
 public:
  explicit SelkaScenario(const std::string& name, std::vector<std::string> settings = {}) {
    settings.push_back("helper.installed=1");
    settings.push_back("helper.loaded=1");
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(platform_, name, settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    EXPECT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  }
  ~SelkaScenario() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    EXPECT_EQ(SelkaTest::MappingsHeld(), 0u);
    EXPECT_EQ(SelkaTest::DmaRowsHeld(), 0u);
    EXPECT_EQ(Global_SelkaBlocksHeld, 0);
    VekExitOs();
  }
  VekStatus OpenAndStart() {
    VekStatus status = VekInitializeAdapter(Location(0, 5, 0), nullptr, &handle, kSelkaAllFlags);
    return status != VEK_SUCCESS ? status : VekStartAdapter(handle);
  }

  VekAdapterHandle handle = nullptr;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

TEST(SelkaScenarios, EachOpensAndSendsInLoopback) {
  const struct {
    const char* name;
    uint64_t macType;
    uint32_t mediaType;
    uint32_t eepromWords;
  } rows[] = {{"selka", 0x10008, 0, 256},
              {"selka-fibre", 0x10008, 1, 256},
              {"selka-chipset", 0x10011, 0, 64}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SelkaScenario scenario(row.name);
    ASSERT_EQ(scenario.OpenAndStart(), VEK_SUCCESS);
    EXPECT_EQ(VekGetMacType(scenario.handle), row.macType);
    EXPECT_EQ(VekGetMediaType(scenario.handle), row.mediaType);
    EXPECT_EQ(_VekSelkaInterface(scenario.handle)->EepromSize, row.eepromWords);
    LinkSettings settings = scenario.handle->Link;
    settings.LoopbackMode = 1;
    VekResetLink(scenario.handle, &settings, nullptr);
    ASSERT_EQ(VekSetReceiveUnit(scenario.handle, 1), VEK_SUCCESS);
    std::vector<uint8_t> frame(60, 0xA5);
    ASSERT_EQ(VekTransmitDataAndConfirm(scenario.handle, frame.data(), 60, 10, nullptr),
              VEK_SUCCESS);
    std::vector<uint8_t> received(2048);
    uint32_t size = 2048;
    ASSERT_EQ(VekReceiveData(scenario.handle, received.data(), &size, nullptr), VEK_SUCCESS);
    EXPECT_EQ(size, 60u);
  }
}

TEST(SelkaScenarios, TheFaultSettingsReachTheController) {
  {
    SelkaScenario scenario("selka", {"nic.selka_fault=command-unit"});
    ASSERT_EQ(scenario.OpenAndStart(), VEK_SUCCESS);
    std::vector<uint8_t> frame(60, 1);
    EXPECT_EQ(VekTransmitDataAndConfirm(scenario.handle, frame.data(), 60, 10, nullptr),
              VEK_TRANSMIT_TIMEOUT);
  }
  {
    SelkaScenario scenario("selka", {"nic.selka_fault=mdi"});
    ASSERT_EQ(scenario.OpenAndStart(), VEK_SUCCESS);
    uint16_t value = 0;
    EXPECT_EQ(VekReadPhyRegister16(scenario.handle, 1, &value), VEK_TIMEOUT_ERROR);
  }
  {
    SelkaScenario scenario("selka", {"nic.selka_link=0", "nic.selka_flash=0"});
    ASSERT_EQ(scenario.OpenAndStart(), VEK_SUCCESS);
    EXPECT_EQ(Val(scenario.handle->Flash.FlashId), 0u);
    LinkState state = {};
    LinkSettings settings = scenario.handle->Link;
    settings.LoopbackMode = VEK_LINK_KEEP;
    EXPECT_EQ(VekResetLink(scenario.handle, &settings, &state), VEK_ADAPTER_NO_LINK);
  }
}

}  // namespace
}  // namespace vektest
