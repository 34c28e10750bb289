// Every device id a module's recognition accepts under one vendor id, asked
// of the module itself (all 65,536 ids), with the text its branding gives
// each: a module's branding table must name every device it drives.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "vek/src/adapter/adapter_interface.h"

namespace test_support {

struct BrandedDevice {
  uint16_t deviceId;
  std::string text;
};

inline std::string BrandingOf(const ModuleInterface& module, const VendorInformation& identity) {
  char text[256] = {};
  uint32_t size = sizeof(text);
  VendorInformation copy = identity;
  if (module.GetDeviceBrandingStringFromVendorInfo(&copy, text, &size) != VEK_SUCCESS) return "";
  return text;
}

inline std::vector<BrandedDevice> RecognisedDevices(const ModuleInterface& module,
                                                    uint16_t vendor) {
  std::vector<BrandedDevice> found;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    VendorInformation identity = {vendor, static_cast<uint16_t>(id), 0, 0, 0};
    if (!module.IsSupportedDeviceFromVendorInfo(&identity)) continue;
    found.push_back({static_cast<uint16_t>(id), BrandingOf(module, identity)});
  }
  return found;
}

}  // namespace test_support
