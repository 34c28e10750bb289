// Module 0's device list as an array, and its lookups.

#include "vek/adapters/module0/shared/gelda_devices.h"

#include "vek/adapters/module0/shared/gelda_hw.h"

const GeldaDevice Global_GeldaDevices[] = {
#define GELDA_DEVICE(name, id, ...) GeldaDevice{.DeviceId = (id), __VA_ARGS__},
#include "vek/adapters/module0/shared/gelda_devices.def"
};
const uint32_t Global_GeldaDeviceCount =
    sizeof(Global_GeldaDevices) / sizeof(Global_GeldaDevices[0]);

const GeldaDevice* gelda_find_device(uint16_t device_id) {
  for (const GeldaDevice& row : Global_GeldaDevices) {
    if (row.DeviceId == device_id) return &row;
  }
  return nullptr;
}

bool gelda_device_has_quirk(uint16_t device_id, uint32_t quirk) {
  const GeldaDevice* row = gelda_find_device(device_id);
  return row != nullptr && (row->Quirks & quirk) != 0;
}

uint32_t gelda_device_media(uint16_t device_id) {
  const GeldaDevice* row = gelda_find_device(device_id);
  return row != nullptr ? row->Media : GELDA_MEDIA_UNKNOWN;
}
