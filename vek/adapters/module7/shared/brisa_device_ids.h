// A name per device id of the Brisa list: BRISA_DEV_<NAME>, made from the
// rows of brisa_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define BRISA_DEVICE(name, id, ...) inline constexpr uint16_t BRISA_DEV_##name = (id);
#include "vek/adapters/module7/shared/brisa_devices.def"
