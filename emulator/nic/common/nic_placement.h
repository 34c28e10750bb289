// Where the settings place network devices. Every family is placed in one
// form: PRESET@BB:DD.F items separated by ';' (a family whose devices come
// from settings of their own, not from presets, takes the bare locations
// BB:DD.F). A location is written as lspci writes it: bus and device two
// hexadecimal digits each (the device at most 1F), the function a digit
// from 0 to 7. A refusal names the key and, for an item written the other
// way round (BB:DD.F=PRESET), the form to write it in.
#pragma once

#include <string>
#include <vector>

#include "emulator/platform/pci_model.h"

namespace emu {

// "BB:DD.F" and nothing else.
bool ParseNicLocation(const std::string& text, PciAddress* at);
// "SSSS:BB:DD.F" and nothing else (segment 0000 to 00FF).
bool ParseNicFullLocation(const std::string& text, PciAddress* at);
// "BB:DD", a slot whose functions a card fills itself.
bool ParseNicSlot(const std::string& text, PciAddress* at);

// One item of a family's placement: its preset ("" for a bare location) and
// its location, when it names one.
struct NicPlacement {
  std::string preset;
  bool located = false;
  PciAddress at;
};

// How a family's placement key reads.
struct NicPlacementForm {
  const char* key;       // "nic.quarn"
  bool presets = true;   // PRESET@BB:DD.F; false: bare locations BB:DD.F
  bool needsAt = false;  // a preset without its own location needs @BB:DD.F
  bool slots = false;    // bare slots BB:DD (the card takes functions 0 and 1)
};

// "none" (or empty) for no device, else the items in order. False, with a
// message that names the key, for a malformed item, an item in the other
// form, or two items at one location.
bool ParseNicPlacements(const std::string& text, const NicPlacementForm& form,
                        std::vector<NicPlacement>* items, std::string* error);

}  // namespace emu
