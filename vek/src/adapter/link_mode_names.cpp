// The name of a registered link mode.

#include "vek/src/adapter/adapter_interface.h"

const char* VekGetLinkModeString(uint32_t code) {
  // Modes are registered behind one another, so the first free entry ends
  // the list.
  for (const LinkModeEntry& entry : Global_LinkModeStruct) {
    if (entry.Used == 0) break;
    if (entry.Code == code) return entry.Name;
  }
  return nullptr;
}
