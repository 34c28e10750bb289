// Upper bounds of the settings that size a model (flash parts, memory pools,
// restore points, message lengths, padded replies): a value above one would
// make the emulator build a model larger than any real machine has, or ask
// the tool to, and is refused with a message that names the bound.
#pragma once

#include <stdint.h>

#include <string>

namespace emu {

// False, with the message, when value is above key's bound; true for every
// key without one.
bool CheckSettingBound(const std::string& key, const std::string& value, std::string* error);

// The bound of a numeric key, 0 when it has none (for the settings' list).
uint64_t SettingBound(const std::string& key);

}  // namespace emu
