// The Brisa device rows (the list itself is brisa_devices.def) and their
// lookup.
#pragma once

#include <stdint.h>

#include "vek/adapters/module7/shared/brisa_device_ids.h"
#include "vek/adapters/module7/shared/brisa_hw.h"

#define BRISA_DEVICE_FPGA_MARKER 0x1u

// One row of the device list; a field a row leaves out keeps its default.
struct BrisaDeviceRow {
  uint16_t device_id = 0;
  uint32_t mac_type = BRISA_MAC_UNKNOWN;  // BRISA_MAC_FPGA, BRISA_MAC_PRODUCTION or unknown
  uint32_t quirks = 0;                    // BRISA_DEVICE_...
  const char* text = "";
};

inline constexpr BrisaDeviceRow Global_BrisaDevices[] = {
#define BRISA_DEVICE(name, id, ...) BrisaDeviceRow{.device_id = (id), __VA_ARGS__},
#include "vek/adapters/module7/shared/brisa_devices.def"
};

// The list's row of a device id; NULL for an id the list does not hold.
inline const BrisaDeviceRow* brisa_find_device(uint16_t device_id) {
  for (const BrisaDeviceRow& row : Global_BrisaDevices) {
    if (row.device_id == device_id) return &row;
  }
  return nullptr;
}
