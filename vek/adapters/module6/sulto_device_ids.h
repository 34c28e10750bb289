// A name per device id of the Sulto list: SULTO_DEV_<NAME>, made from the
// rows of sulto_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define SULTO_DEVICE(name, id, ...) inline constexpr uint16_t SULTO_DEV_##name = (id);
#include "vek/adapters/module6/sulto_devices.def"
