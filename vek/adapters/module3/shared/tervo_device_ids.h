// A name per device id of the Tervo list: TERVO_DEV_<NAME>, made from the
// rows of tervo_devices.def. The header holds nothing but the names, so that
// the emulator's presets can take them as data.
#pragma once

#include <stdint.h>

#define TERVO_DEVICE(name, id, ...) inline constexpr uint16_t TERVO_DEV_##name = (id);
#include "vek/adapters/module3/shared/tervo_devices.def"
