// What a setting's value may be. Every value is checked when it is set,
// before anything is built: a yes-or-no setting takes 1, 0, yes, no, true,
// false, on or off; a number takes whole decimal, 0x hexadecimal or 0 octal
// digits within its width; a mode takes one word of its list; a fault or an
// adapter list takes what its model parses. A value that is none of these is
// refused with a message that names the setting and what it takes.
//
// Upper bounds of the settings that size a model (flash parts, memory pools,
// restore points, message lengths, padded replies): a value above one would
// make the emulator build a model larger than any real machine has, or ask
// the tool to, and is refused with a message that names the bound.
#pragma once

#include <stdint.h>

#include <string>

namespace emu {

// False, with the message, when value is not of the kind key takes or is
// above key's bound; true for free text (names, versions, item lists that
// their models read).
bool CheckSettingBound(const std::string& key, const std::string& value, std::string* error);

// The bound of a numeric key, 0 when it has none (for the settings' list).
uint64_t SettingBound(const std::string& key);

// Whether text is a whole number of at most maximum: decimal, 0x
// hexadecimal or 0 octal digits and nothing else (no sign, no blanks).
bool SettingWholeNumber(const std::string& text, uint64_t maximum, uint64_t* value);

}  // namespace emu
