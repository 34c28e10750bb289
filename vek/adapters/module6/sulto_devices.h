// The Sulto devices, one row each. Recognition (the hardware layer's MAC
// type of a device id) and the branding table are made from this list; a
// device id of the family is one row here.
//
//   SULTO_DEVICE(id, function, branding, text)
//     id        the PCI device id (with the maker's vendor id)
//     function  PF or VF: the hardware layer's MAC type SULTO_MAC_<function>
//     branding  ANY_SUBSYSTEM: one branding row, for any subsystem;
//               MAKER_SUBSYSTEM: a row for the maker's subsystem 0x0001 first,
//               then the one for any subsystem, both with the text
//     text      the product name the branding gives
#pragma once

#include <stdint.h>

#include "vek/adapters/module6/sulto_hw.h"

#define SULTO_DEVICE_LIST(SULTO_DEVICE)                                                \
  SULTO_DEVICE(0x15A4, PF, ANY_SUBSYSTEM, "Sulto sa02 switch host interface (15A4)")   \
  SULTO_DEVICE(0x15A5, VF, ANY_SUBSYSTEM,                                              \
               "Sulto sa02 switch host interface, virtual function (15A5)")            \
  SULTO_DEVICE(0x15D0, PF, MAKER_SUBSYSTEM, "Sulto sa02 switch host interface (15D0)") \
  SULTO_DEVICE(0x15D5, PF, MAKER_SUBSYSTEM, "Sulto sa02 switch host interface (15D5)")

struct SultoDeviceRow {
  uint16_t device_id;
  uint32_t mac_type;  // SULTO_MAC_PF or SULTO_MAC_VF
  const char* text;
};

#define SULTO_DEVICE_ROW(id, function, branding, text) {id, SULTO_MAC_##function, text},
inline constexpr SultoDeviceRow Global_SultoDevices[] = {SULTO_DEVICE_LIST(SULTO_DEVICE_ROW)};
#undef SULTO_DEVICE_ROW

// The list's row of a device id; NULL for an id that is not the family's.
inline const SultoDeviceRow* _VekSultoDeviceRow(uint16_t device_id) {
  for (const SultoDeviceRow& row : Global_SultoDevices) {
    if (row.device_id == device_id) return &row;
  }
  return nullptr;
}
