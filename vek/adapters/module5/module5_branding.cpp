// The family's branding rows, made from the device list (quarn_devices.def):
// OEM boards of a device id first, each subsystem vendor with subsystem id 0
// before its boards, then the device's wildcard row, so that every board of
// a device the module drives has a name; the fallback last. A row's family
// text is the generation label of its device, unless the board names its own.

#include <iterator>

#include "vek/adapters/module5/module5.h"
#include "vek/src/adapter/module_registry.h"

namespace {

constexpr AdapterLookupEntry QuarnBrandRow(uint16_t id, uint16_t subsystemVendor,
                                           uint16_t subsystem, const char* text,
                                           const char* family) {
  return {VEK_MAKER_PCI_VENDOR_ID,
          id,
          subsystemVendor,
          subsystem,
          VEK_ANY_REVISION,
          0xFF,
          text,
          family};
}
constexpr AdapterLookupEntry QuarnBoardEntry(uint16_t id, const QuarnBoardRow& board) {
  return QuarnBrandRow(id, board.subsystemVendor, board.subsystem, board.brand,
                       board.family != nullptr ? board.family : QuarnFamilyTextOf(id));
}
constexpr AdapterLookupEntry QuarnDeviceEntry(const QuarnDeviceRow& device) {
  return QuarnBrandRow(device.id, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, device.brand,
                       QuarnGenerationLabel(device.generation));
}

}  // namespace

constexpr AdapterLookupEntry Global_Module5AdapterLookupTable[] = {
#define QUARN_BOARD(name, ...) QuarnBoardEntry(QUARN_DEV_##name, QuarnBoardRow{__VA_ARGS__}),
#define QUARN_DEVICE(name, device_id, ...) \
  QuarnDeviceEntry(QuarnDeviceRow{.id = (device_id), __VA_ARGS__}),
#include "vek/adapters/module5/shared/quarn_devices.def"
    VEK_FALLBACK_LOOKUP_ROW};

const uint32_t Global_Module5AdapterLookupRows =
    static_cast<uint32_t>(std::size(Global_Module5AdapterLookupTable));

namespace {

// Every branded id is a row of the device list, and every id the module
// drives has a wildcard row (a name on any board).
constexpr bool EveryRowIsListed() {
  for (size_t i = 0; i + 1 < std::size(Global_Module5AdapterLookupTable); ++i) {
    if (QuarnDeviceIndexOf(Global_Module5AdapterLookupTable[i].DeviceId) < 0) return false;
  }
  return true;
}
constexpr bool EveryDrivenIdHasAWildcardRow() {
  for (const QuarnDeviceRow& device : kQuarnDevices) {
    if ((device.quirks & kQuarnNotDriven) != 0) continue;
    bool found = false;
    for (const AdapterLookupEntry& row : Global_Module5AdapterLookupTable) {
      found =
          found || (row.DeviceId == device.id && row.SubsystemVendorId == VEK_ANY_SUBSYSTEM_ID &&
                    row.SubsystemId == VEK_ANY_SUBSYSTEM_ID);
    }
    if (!found) return false;
  }
  return true;
}
static_assert(EveryRowIsListed(), "a branding row of an id the device list lacks");
static_assert(EveryDrivenIdHasAWildcardRow(), "a driven id without a wildcard branding row");

}  // namespace
