// A name per device id of the Gelda list: GELDA_DEV_<NAME>, made from the
// rows of gelda_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define GELDA_DEVICE(name, id, ...) inline constexpr uint16_t GELDA_DEV_##name = (id);
#include "vek/adapters/module0/shared/gelda_devices.def"
