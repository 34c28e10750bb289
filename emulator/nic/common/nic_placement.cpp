/*
 * Turns the text of a placement setting into a list of located devices or presets, or into one
 * error message that starts with the setting's key. ParseNicPlacements cuts the text at semicolons
 * and hands each location to one of the small parsers, which share HexPair and BusDevice. Those
 * parsers test the exact length and write their output only on success, so a failed attempt leaves
 * the caller's address as it was.
 */
#include "emulator/nic/common/nic_placement.h"

#include <ctype.h>

namespace emu {

namespace {

// Two hexadecimal digits at text[at].
bool HexPair(const std::string& text, size_t at, uint8_t* value) {
  if (at + 2 > text.size()) return false;
  unsigned v = 0;
  for (size_t i = at; i < at + 2; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (isxdigit(c) == 0) return false;
    // The isxdigit test has already passed, so a character that is no digit is a letter from a to
    // f. "1F" gives 1, then 1 * 16 + 15 = 31.
    v = v * 16 + static_cast<unsigned>(isdigit(c) != 0 ? c - '0' : tolower(c) - 'a' + 10);
  }
  *value = static_cast<uint8_t>(v);
  return true;
}

// "BB:DD" at text[at], the device at most 1F.
bool BusDevice(const std::string& text, size_t at, PciAddress* where) {
  uint8_t bus = 0, device = 0;
  // The order matters: the size test must come before text[at + 2] is read, and HexPair checks its
  // own bounds.
  if (!HexPair(text, at, &bus) || text.size() < at + 5 || text[at + 2] != ':' ||
      !HexPair(text, at + 3, &device) || device > 0x1F) {
    return false;
  }
  where->bus = bus;
  where->device = device;
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Returns false in every case, so a caller can report and refuse in one return statement. A null
// error only drops the message.
bool Fail(const NicPlacementForm& form, const std::string& why, std::string* error) {
  if (error != nullptr) *error = std::string(form.key) + ": " + why;
  return false;
}

}  // namespace

bool ParseNicLocation(const std::string& text, PciAddress* at) {
  PciAddress where;
  if (text.size() != 7 || !BusDevice(text, 0, &where) || text[5] != '.' || text[6] < '0' ||
      text[6] > '7') {
    return false;
  }
  where.function = static_cast<uint8_t>(text[6] - '0');
  *at = where;
  return true;
}

bool ParseNicFullLocation(const std::string& text, PciAddress* at) {
  uint8_t high = 0, low = 0;
  PciAddress where;
  // The segment is kept from the low pair alone, so the high pair must be 00. "0001:02:03.0" gives
  // segment 1, bus 2, device 3, function 0.
  if (text.size() != 12 || !HexPair(text, 0, &high) || high != 0 || !HexPair(text, 2, &low) ||
      text[4] != ':' || !ParseNicLocation(text.substr(5), &where)) {
    return false;
  }
  where.segment = low;
  *at = where;
  return true;
}

bool ParseNicSlot(const std::string& text, PciAddress* at) {
  PciAddress where;
  if (text.size() != 5 || !BusDevice(text, 0, &where)) return false;
  *at = where;
  return true;
}

bool ParseNicPlacements(const std::string& text, const NicPlacementForm& form,
                        std::vector<NicPlacement>* items, std::string* error) {
  // Cleared first, so after a refusal the list holds just the items that came before the bad one.
  items->clear();
  if (text.empty() || text == "none") return true;
  const char* shape = form.slots ? "BB:DD" : form.presets ? "PRESET@BB:DD.F" : "BB:DD.F";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    // Skipping empty items lets a trailing or doubled semicolon pass.
    if (item.empty()) continue;
    NicPlacement placement;
    PciAddress where;
    const size_t at = item.find('@');
    const size_t eq = item.find('=');
    // Presets are tested before slots, so a form for slots must also set presets to false.
    if (form.presets) {
      // The other way round: a location, then the preset.
      if (eq != std::string::npos && ParseNicLocation(item.substr(0, eq), &where)) {
        const std::string preset = item.substr(eq + 1);
        return Fail(form,
                    Quoted(item) + " is written " + (preset.empty() ? "PRESET" : preset) + "@" +
                        item.substr(0, eq) + " (PRESET@BB:DD.F)",
                    error);
      }
      // Without an '@', at is npos and substr returns the whole item as the preset.
      placement.preset = item.substr(0, at);
      if (placement.preset.empty()) return Fail(form, Quoted(item) + " names no preset", error);
      if (at == std::string::npos) {
        if (form.needsAt) {
          return Fail(form, Quoted(item) + " names no location: write PRESET@BB:DD.F", error);
        }
      } else if (!ParseNicLocation(item.substr(at + 1), &where)) {
        return Fail(form, Quoted(item) + " is not PRESET@BB:DD.F", error);
      } else {
        placement.located = true;
        placement.at = where;
      }
    } else {
      const bool ok = form.slots ? ParseNicSlot(item, &where) : ParseNicLocation(item, &where);
      if (!ok) {
        std::string why = Quoted(item) + " is not " + shape;
        // A '@' or '=' suggests a preset was written, so that hint takes precedence over the one
        // about slots.
        if (at != std::string::npos || eq != std::string::npos) {
          why += ": " + std::string(form.key) + " takes no presets, only locations " + shape;
        } else if (form.slots) {
          why += " (a slot: the card takes its functions 0 and 1)";
        }
        return Fail(form, why, error);
      }
      placement.located = true;
      placement.at = where;
    }
    // Presets may bring their own locations: their list looks once they are
    // known (ParsePresetList).
    for (const NicPlacement& earlier : *items) {
      if (!form.presets && earlier.at == placement.at) {
        return Fail(form, "two devices at " + item, error);
      }
    }
    items->push_back(placement);
  }
  return true;
}

}  // namespace emu
