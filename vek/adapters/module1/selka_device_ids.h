// A name per device id of the Selka list: SELKA_DEV_<NAME>, made from the
// rows of selka_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define SELKA_DEVICE(name, id, ...) inline constexpr uint16_t SELKA_DEV_##name = (id);
#include "vek/adapters/module1/selka_devices.def"
