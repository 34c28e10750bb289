// The Brisa device ids, one row each. Recognition (the hardware code's MAC
// type and FPGA flag of a device id), the FPGA marker of the adapter block
// and the branding table are made from this list; a device id of the family
// is one row here.
//
//   BRISA_DEVICE(id, generation, quirks, text)
//     id          the PCI device id (with the maker's vendor id)
//     generation  FPGA or PRODUCTION: the hardware code's MAC type
//                 BRISA_MAC_<generation> (the FPGA generation also sets the
//                 FPGA flag); UNKNOWN for an id that is branded but not the
//                 module's
//     quirks      BRISA_DEVICE_FPGA_MARKER: a successful bring-up sets the
//                 adapter block's FPGA marker; or 0
//     text        the product name the branding gives
#pragma once

#include <stdint.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

#define BRISA_DEVICE_FPGA_MARKER 0x1u

#define BRISA_DEVICE_LIST(BRISA_DEVICE)                                                            \
  BRISA_DEVICE(0x18E4, UNKNOWN, 0, "Brisa Control-Queue Network Adapter")                          \
  BRISA_DEVICE(0x18ED, UNKNOWN, 0, "Brisa Control-Queue Network Adapter (second function)")        \
  BRISA_DEVICE(0xF0A5, FPGA, BRISA_DEVICE_FPGA_MARKER, "Brisa Network Controller (FPGA platform)") \
  BRISA_DEVICE(0xF0A6, FPGA, 0, "Brisa Network Controller (FPGA platform, second id)")             \
  BRISA_DEVICE(0x1590, PRODUCTION, BRISA_DEVICE_FPGA_MARKER, "Brisa Network Controller")

struct BrisaDeviceRow {
  uint16_t device_id;
  uint32_t mac_type;  // BRISA_MAC_FPGA, BRISA_MAC_PRODUCTION or BRISA_MAC_UNKNOWN
  uint32_t quirks;    // BRISA_DEVICE_...
  const char* text;
};

#define BRISA_DEVICE_ROW(id, generation, quirks, text) {id, BRISA_MAC_##generation, quirks, text},
inline constexpr BrisaDeviceRow Global_BrisaDevices[] = {BRISA_DEVICE_LIST(BRISA_DEVICE_ROW)};
#undef BRISA_DEVICE_ROW

// The list's row of a device id; NULL for an id the list does not hold.
inline const BrisaDeviceRow* _VekBrisaDeviceRow(uint16_t device_id) {
  for (const BrisaDeviceRow& row : Global_BrisaDevices) {
    if (row.device_id == device_id) return &row;
  }
  return nullptr;
}
