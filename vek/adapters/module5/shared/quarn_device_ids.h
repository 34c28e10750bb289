// A name per device id of the Quarn list: QUARN_DEV_<NAME>, made from the
// rows of quarn_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define QUARN_DEVICE(name, id, ...) inline constexpr uint16_t QUARN_DEV_##name = (id);
#include "vek/adapters/module5/shared/quarn_devices.def"
