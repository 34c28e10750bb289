// A name per device id of the Vardo list: VARDO_DEV_<NAME>, made from the
// rows of vardo_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define VARDO_DEVICE(name, id, ...) inline constexpr uint16_t VARDO_DEV_##name = (id);
#include "vek/adapters/module4/vardo_devices.def"
