// A name per device id of the Pondo list: PONDO_DEV_<NAME>, made from the
// rows of pondo_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define PONDO_DEVICE(name, id, ...) inline constexpr uint16_t PONDO_DEV_##name = (id);
#include "vek/adapters/module2/pondo_devices.def"
