// Family Quarn's device rows (the list itself is quarn_devices.def), the
// kinds and quirks they carry and their lookups.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module5/shared/quarn_device_ids.h"

// The generations by their chip label: qa01 (with qa02 boards) is the first,
// qa04 (with its chipset-integrated variant qa05) the second.
enum QuarnGeneration : uint8_t {
  kQuarnQa01,
  kQuarnQa04,
};

// The external PHY a device carries, by the type code the module reports.
enum QuarnPhyKind : uint8_t {
  kQuarnNoPhy,
  kQuarnFlashPhy,     // type 0x13: a PHY with a flash of its own, clause 45
  kQuarnClause22Phy,  // type 0x12: clause-22 registers
  kQuarnRetimerPhy,   // type 0x03: the I2C retimer with its EEPROM
  kQuarnQa08PhyKind,  // type 0x1F: the qa08 PHY, clause 45
};

enum QuarnDeviceQuirk : uint32_t {
  kQuarnNotDriven = 1u << 0,           // branded only: the hardware code's "any other" type
  kQuarnSlowPart = 1u << 1,            // bring-up part without link management
  kQuarnSlowAdminQueue = 1u << 2,      // the long admin-queue send time-out
  kQuarnAnvm = 1u << 3,                // adaptive NVM
  kQuarnPartitioned = 1u << 4,         // a partitioned (NPAR) board
  kQuarnPhyLeds = 1u << 5,             // the LEDs are the external PHY's
  kQuarnQa07Phy = 1u << 6,             // the qa07 PHY's firmware version
  kQuarnQa07Loopback = 1u << 7,        // the qa07 PHY's own PHY and external loopbacks
  kQuarnExternalLoopbackAq = 1u << 8,  // external loopback by admin command (firmware 3 on)
  kQuarnVfIdentity = 1u << 9,          // the id the hardware code gives a virtual function
  kQuarnDoubleUpdate = 1u << 10,       // an image of this id takes the double update
};

// The media a device reports when the firmware's media type is unknown.
constexpr uint32_t kQuarnMediaUnknown = 0xFFFF;
constexpr uint32_t kQuarnMediaCopper = 0;

// One row of the device list (quarn_devices.def) and one of a board
// branded apart; a field a row leaves out keeps its default.
struct QuarnDeviceRow {
  uint16_t id = 0;
  QuarnGeneration generation = kQuarnQa01;
  QuarnPhyKind phy = kQuarnNoPhy;
  uint32_t fallbackMedia = kQuarnMediaUnknown;
  uint32_t quirks = 0;
  const char* brand = "";
};
struct QuarnBoardRow {
  uint16_t subsystemVendor = 0;
  uint16_t subsystem = 0;
  const char* brand = "";
  const char* family = nullptr;  // NULL: the device's generation label
};

inline constexpr QuarnDeviceRow kQuarnDevices[] = {
#define QUARN_DEVICE(name, device_id, ...) QuarnDeviceRow{.id = (device_id), __VA_ARGS__},
#include "vek/adapters/module5/shared/quarn_devices.def"
};
inline constexpr size_t kQuarnDeviceCount = sizeof(kQuarnDevices) / sizeof(kQuarnDevices[0]);

// The index of a device id's row, -1 for an id of no row (an index, not a
// pointer, so that the lookups hold in constant expressions).
constexpr int QuarnDeviceIndexOf(uint16_t id) {
  for (size_t i = 0; i < kQuarnDeviceCount; ++i) {
    if (kQuarnDevices[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// The row of a device id, NULL for an id of no row.
inline const QuarnDeviceRow* quarn_find_device(uint16_t id) {
  const int i = QuarnDeviceIndexOf(id);
  return i < 0 ? nullptr : &kQuarnDevices[i];
}

constexpr bool QuarnHasQuirk(uint16_t id, uint32_t quirk) {
  const int i = QuarnDeviceIndexOf(id);
  return i >= 0 && (kQuarnDevices[i].quirks & quirk) != 0;
}

constexpr QuarnPhyKind QuarnPhyOf(uint16_t id) {
  const int i = QuarnDeviceIndexOf(id);
  return i >= 0 ? kQuarnDevices[i].phy : kQuarnNoPhy;
}

constexpr uint32_t QuarnFallbackMediaOf(uint16_t id) {
  const int i = QuarnDeviceIndexOf(id);
  return i >= 0 ? kQuarnDevices[i].fallbackMedia : kQuarnMediaUnknown;
}

// The chip label of a generation, the branding rows' family text.
constexpr const char* QuarnGenerationLabel(QuarnGeneration generation) {
  return generation == kQuarnQa04 ? "qa04" : "qa01";
}

// The family text of a device id's branding rows: its generation's label
// ("" for an id of no row).
constexpr const char* QuarnFamilyTextOf(uint16_t id) {
  const int i = QuarnDeviceIndexOf(id);
  return i >= 0 ? QuarnGenerationLabel(kQuarnDevices[i].generation) : "";
}

// The id the hardware code gives a virtual function's structure.
constexpr uint16_t QuarnVfDeviceId() {
  for (const QuarnDeviceRow& row : kQuarnDevices) {
    if ((row.quirks & kQuarnVfIdentity) != 0) return row.id;
  }
  return 0;
}
