// The Sulto device rows (the list itself is sulto_devices.def) and their
// lookup.
#pragma once

#include <stdint.h>

#include "vek/adapters/module6/sulto_device_ids.h"
#include "vek/adapters/module6/sulto_hw.h"

// One row of the device list and one of a board branded apart; a field a
// row leaves out keeps its default.
struct SultoDeviceRow {
  uint16_t device_id = 0;
  uint32_t mac_type = SULTO_MAC_PF;  // SULTO_MAC_PF or SULTO_MAC_VF
  const char* text = "";
};
struct SultoBoardRow {
  uint16_t subsystem_vendor = 0;
  uint16_t subsystem = 0;
  const char* text = "";
};

inline constexpr SultoDeviceRow Global_SultoDevices[] = {
#define SULTO_DEVICE(name, id, ...) SultoDeviceRow{.device_id = (id), __VA_ARGS__},
#include "vek/adapters/module6/sulto_devices.def"
};

// The list's row of a device id; NULL for an id that is not the family's.
inline const SultoDeviceRow* sulto_find_device(uint16_t device_id) {
  for (const SultoDeviceRow& row : Global_SultoDevices) {
    if (row.device_id == device_id) return &row;
  }
  return nullptr;
}
