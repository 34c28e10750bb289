// The module registry: search order, validity codes, and the empty places 8
// and 9 that no family fills.

#include <string.h>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using test_support::StandInConfig;
using test_support::StandInModule;

class RegistryTest : public AdapterTest {};

// One bit per module that is built into the library.
constexpr uint32_t kBuiltInModules =
    (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7);

StandInConfig At(uint32_t module) {
  StandInConfig config;
  config.module = module;
  return config;
}

TEST_F(RegistryTest, WithoutModulesNoDeviceIsSupported) {
  DeviceLocation location = nicLocation;
  EXPECT_FALSE(VekDoesAnyModuleSupportDevice(&location, nullptr));
  EXPECT_FALSE(VekIsSupportedDeviceLocation(&location));
  EXPECT_EQ(VekGetDeviceFamily(&location), 0xFFFFFFFFu);
  VekAdapterHandle handle = ForgedHandle();
  EXPECT_EQ(Open(&handle), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(handle, ForgedHandle()) << "no record was taken";
  for (uint32_t module = 0; module < VEK_MODULE_COUNT; ++module) {
    SCOPED_TRACE(module);
    // The modules built in are active, with their codes, and they refuse the device.
    bool builtIn = (kBuiltInModules >> module) & 1;
    EXPECT_EQ(VekModuleIsActive(module), builtIn);
    EXPECT_EQ(VekModuleGetValidityCode(module), builtIn ? ModuleValidityCodes[module] : 0u);
    EXPECT_EQ(VekModuleInitializeAdapter(&location, nullptr, &handle, 0, module),
              builtIn ? VEK_DEVICE_NOT_SUPPORTED_BY_MODULE : VEK_MODULE_NO_VALIDITY_SIGNATURE);
  }
  ExpectNothingHeld();
}

TEST_F(RegistryTest, SearchesRunInModuleOrderAndTheAnvmQueryPrefersFive) {
  StandInConfig three = At(3);
  three.anvm = false;
  StandInConfig five = At(5);
  five.anvm = true;
  AddStandIn(three);
  AddStandIn(five);
  DeviceLocation location = nicLocation;

  uint32_t module = 99;
  EXPECT_TRUE(VekDoesAnyModuleSupportDevice(&location, &module));
  EXPECT_EQ(module, 3u);
  EXPECT_EQ(VekGetDeviceFamily(&location), 3u);
  EXPECT_EQ(VekModuleGetMacTypeFromPci(&location), (3ull << 16) | 1);
  EXPECT_TRUE(VekIsAnvmSupportedByAdapterFamily(&location));
  EXPECT_FALSE(VekIsAnvmSupportedByAdapterFamily(nullptr));

  VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, test_support::kStandInDeviceB, 0, 0, 0};
  module = 99;
  EXPECT_TRUE(VekDoesAnyModuleSupportDeviceFromVendorInfo(&identity, &module));
  EXPECT_EQ(module, 3u);
  identity.DeviceId = 0x9DB8;  // the root port's id: no built-in module's
  module = 99;
  EXPECT_FALSE(VekDoesAnyModuleSupportDeviceFromVendorInfo(&identity, &module));
  EXPECT_EQ(module, 99u) << "the out-parameter stays untouched";
  EXPECT_FALSE(VekModuleIsSupportedDeviceFromVendorInfo(nullptr, 3));

  DeviceLocation other = Location(0, 0x1C, 0);  // the reference platform's root port
  EXPECT_FALSE(VekIsSupportedDeviceLocation(&other));
  EXPECT_EQ(VekModuleGetMacTypeFromPci(&other), 0u);
  VEK_DEVICE device;
  EXPECT_EQ(VekModuleGetDeviceInformation(other, &device), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
}

TEST_F(RegistryTest, AWrongValidityCodeKeepsTheModuleFromInitialising) {
  StandInConfig wrong = At(3);
  wrong.wrongValidityCode = true;
  StandInModule& three = AddStandIn(wrong);
  StandInModule& five = AddStandIn(At(5));
  DeviceLocation location = nicLocation;

  VekAdapterHandle handle = nullptr;
  EXPECT_EQ(VekModuleInitializeAdapter(&location, nullptr, &handle, 0, 3),
            VEK_MODULE_NO_VALIDITY_SIGNATURE);
  EXPECT_EQ(three.initializations, 0) << "the module is not called";
  // A supporting module with a wrong code does not end the walk.
  EXPECT_TRUE(VekIsAdaptersModuleValid(&location));
  five.config.wrongValidityCode = true;
  EXPECT_FALSE(VekIsAdaptersModuleValid(&location));

  // Through VekInitializeAdapter the first supporting module is the one
  // asked; its wrong code fails the initialisation after the record exists.
  EXPECT_EQ(Open(&handle), VEK_MODULE_NO_VALIDITY_SIGNATURE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(RegistryTest, ModuleNumbersOutsideTheTable) {
  DeviceLocation location = nicLocation;
  VekAdapterHandle handle = nullptr;
  char text[32];
  uint32_t capacity = sizeof(text);
  VendorInformation identity = {};
  EXPECT_EQ(VekModuleInitializeAdapter(&location, nullptr, &handle, 0, 10),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(VekModuleGetValidityCode(12), 0u);
  EXPECT_FALSE(VekModuleIsActive(10));
  EXPECT_FALSE(VekModuleIsSupportedDevice(&location, 10));
  EXPECT_EQ(VekModuleGetDeviceBrandingString(&location, text, &capacity, 10),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(VekModuleGetDeviceBrandingStringFromVendorInfo(&identity, text, &capacity, 11),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(_VekReplaceModuleEntries(10, &Global_ModuleEntries[0]), VEK_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EmptyModulesBrandEveryDeviceAsUnknown) {
  VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, 0x1F40, 0x1234, 0x0001, 3};
  for (uint32_t module : {7u, 8u, 9u}) {
    SCOPED_TRACE(module);
    char text[32];
    memset(text, 'x', sizeof(text));
    uint32_t capacity = sizeof(text);
    EXPECT_EQ(VekModuleGetDeviceBrandingStringFromVendorInfo(&identity, text, &capacity, module),
              VEK_SUCCESS);
    EXPECT_STREQ(text, "Unknown Device");
    EXPECT_EQ(capacity, 14u);
    DeviceLocation location = nicLocation;
    capacity = sizeof(text);
    EXPECT_EQ(VekModuleGetDeviceBrandingString(&location, text, &capacity, module),
              VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  }
  // Module 0 recognises the id (a ga19), so it has a row of its own there.
  char text[32];
  uint32_t capacity = sizeof(text);
  EXPECT_EQ(VekModuleGetDeviceBrandingStringFromVendorInfo(&identity, text, &capacity, 0),
            VEK_SUCCESS);
  EXPECT_STREQ(text, "Gelda ga19 gigabit adapter");
  uint64_t macType = 7;
  DeviceLocation location = nicLocation;
  EXPECT_EQ(_VekGetMacTypeFromPciModule9(&location, &macType), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(macType, 0u);
}

TEST_F(RegistryTest, TheVirtualDeviceScanAsksEveryModule) {
  std::vector<StandInModule*> modules;
  for (uint32_t module = 0; module < VEK_MODULE_COUNT; ++module) {
    StandInConfig config = At(module);
    // An early failure does not end the scan.
    if (module == 1) config.scanResult = VEK_HARDWARE_FAILURE;
    modules.push_back(&AddStandIn(config));
  }
  EXPECT_EQ(VekModuleScanForVirtualDevices(1, 2), VEK_SUCCESS);
  for (StandInModule* module : modules) EXPECT_EQ(module->scans, 1);
}

TEST_F(RegistryTest, AStandInInitialisesThroughTheRegistry) {
  StandInModule& five = AddStandIn(At(5));
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle, VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  EXPECT_EQ(five.initializations, 1);
  EXPECT_EQ(handle->MacType, five.MacType());
  EXPECT_EQ(five.lastInitFlags, VEK_ADAPTER_INIT_NVM);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
