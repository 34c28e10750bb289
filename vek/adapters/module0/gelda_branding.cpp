// Module 0's branding rows, one per row of the device list (every device id
// the recognition accepts, the two rewritten before it among them): the
// brand text and the generation. The last row matches everything.

#include "vek/adapters/module0/gelda_module.h"

namespace {

constexpr AdapterLookupEntry Row(const GeldaDevice& device) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          device.DeviceId,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_SUBSYSTEM_ID,
          VEK_ANY_REVISION,
          0xFF,
          device.Brand,
          device.Generation};
}

}  // namespace

constexpr AdapterLookupEntry kAnyDevice = {
    0xFFFF,           0xFFFF, VEK_ANY_SUBSYSTEM_ID,    VEK_ANY_SUBSYSTEM_ID,
    VEK_ANY_REVISION, 0xFF,   VEK_UNKNOWN_DEVICE_TEXT, ""};

const AdapterLookupEntry Global_Module0AdapterLookupTable[] = {
#define GELDA_DEVICE(name, id, ...) Row(GeldaDevice{.DeviceId = (id), __VA_ARGS__}),
#include "vek/adapters/module0/shared/gelda_devices.def"
    kAnyDevice,
};

const uint32_t Global_Module0AdapterLookupRows =
    sizeof(Global_Module0AdapterLookupTable) / sizeof(Global_Module0AdapterLookupTable[0]);
