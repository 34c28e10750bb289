// The adapter's bypass operations: the bypass mode of each event, the
// watchdog and the clearing of the bypass controller's event log, all read
// from and written to the controller on every call; and the pin map of the
// in-circuit programming interface of the bypass boards.

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kEventCount = 6;
constexpr uint32_t kEventMasks[kEventCount] = {0x3, 0x30, 0xC0, 0x300, 0xC00, 0x3000};
constexpr uint32_t kEventShifts[kEventCount] = {0, 4, 6, 8, 10, 12};

// The log: entries of five bytes at base + 5 * index, index 0-43; the walk
// goes from the newest entry backwards and wraps from 0 to 43.
constexpr uint32_t kLogSlots = 44;
constexpr uint32_t kLogMaxEntries = 43;

const char kRwFailed[] = "Error in _VekTervoClearBypassLog: tervo_bypass_rw() failed ";
const char kEepFailed[] = "Error in _VekTervoClearBypassLog: tervo_bypass_rd_eep() failed ";

struct LogEntry {
  uint32_t word;
  uint32_t address;
  uint8_t fifth;
};

}  // namespace

VekStatus _VekTervoGetBypassMode(VekAdapterHandle handle, uint32_t event, uint32_t* mode) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr || mode == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t status = 0;
  if (tervo_bypass_rw(hw, 0, &status) != TERVO_SUCCESS) return VEK_CONFIGURATION_FAILED;
  if (event >= kEventCount) return VEK_INVALID_PARAMETER;
  uint32_t field = (status & kEventMasks[event]) >> kEventShifts[event];
  // A zero field is the bypass state "normal" for event 0 and "no action"
  // (mode 4) for the others.
  *mode = (field == 0 && event != 0) ? 4 : field;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetBypassMode(VekAdapterHandle handle, uint32_t event, uint32_t mode) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr || mode > 4 || event >= kEventCount) return VEK_INVALID_PARAMETER;
  uint32_t field = mode == 4 ? 0 : mode;
  if (tervo_bypass_set(hw, 0, kEventMasks[event], field << kEventShifts[event]) != TERVO_SUCCESS)
    return VEK_INVALID_PARAMETER;
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetBypassWatchdogSettings(VekAdapterHandle handle, uint8_t* enabled,
                                             uint32_t* timeoutIndex) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr || enabled == nullptr || timeoutIndex == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t status = 0;
  if (tervo_bypass_rw(hw, 0, &status) != TERVO_SUCCESS) return VEK_CONFIGURATION_FAILED;
  *enabled = (status & TERVO_BYPASS_WDT_ENABLE) != 0 ? 1 : 0;
  *timeoutIndex = (status & TERVO_BYPASS_WDT_TIMEOUT) >> 16;
  return VEK_SUCCESS;
}

VekStatus _VekTervoEnableBypassWatchdogTimer(VekAdapterHandle handle, uint8_t enable) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t value = enable == 1 ? TERVO_BYPASS_WDT_ENABLE : 0;
  if (tervo_bypass_set(hw, 0, TERVO_BYPASS_WDT_ENABLE, value) != TERVO_SUCCESS)
    return VEK_INVALID_PARAMETER;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetBypassWatchdogTimer(VekAdapterHandle handle, uint32_t timeoutIndex) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr || timeoutIndex > 7) return VEK_INVALID_PARAMETER;
  if (tervo_bypass_set(hw, 0, TERVO_BYPASS_WDT_TIMEOUT, timeoutIndex << 16) != TERVO_SUCCESS)
    return VEK_INVALID_PARAMETER;
  return VEK_SUCCESS;
}

VekStatus _VekTervoClearBypassLog(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t logStatus = 0;
  if (tervo_bypass_rw(hw, 0xA0000100, &logStatus) != TERVO_SUCCESS ||
      tervo_bypass_rw(hw, 0x80000100, &logStatus) != TERVO_SUCCESS) {
    VekDebugPrint("%s", kRwFailed);
    return VEK_CONFIGURATION_FAILED;
  }
  uint32_t base = logStatus & 0xFF;
  uint32_t index = (logStatus >> 20) & 0xFF;

  // Collect the used entries from the newest back; nothing is written until
  // the whole walk has been read.
  LogEntry entries[kLogMaxEntries];
  uint32_t count = 0;
  while (count < kLogMaxEntries) {
    uint32_t address = base + 5 * index;
    uint8_t bytes[5];
    for (uint32_t i = 0; i < 5; ++i) {
      if (tervo_bypass_rd_eep(hw, address + i, &bytes[i]) != TERVO_SUCCESS) {
        VekDebugPrint("%s", kEepFailed);
        return VEK_EEPROM_READ_FAILED;
      }
    }
    uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if ((word & TERVO_BYPASS_LOG_END) != 0 || (word & TERVO_BYPASS_LOG_USED) == 0) break;
    entries[count++] = {word, address, bytes[4]};
    index = index == 0 ? kLogSlots - 1 : index - 1;
  }

  // Rewrite each entry's fourth byte, the oldest first.
  for (uint32_t i = count; i > 0; --i) {
    const LogEntry& entry = entries[i - 1];
    uint32_t command = 0xA0010000 | ((entry.address + 3) & 0xFF) << 8 | ((entry.word >> 24) & 0xF7);
    uint32_t answer = 0;
    if (tervo_bypass_rw(hw, command, &answer) != TERVO_SUCCESS) {
      VekDebugPrint("%s", kRwFailed);
      return VEK_CONFIGURATION_FAILED;
    }
  }
  return VEK_SUCCESS;
}

void _VekTervoIcspDetectRegister(AdapterStructure* adapter) {
  if (!tervo_device_has(adapter->DeviceId, TERVO_QUIRK_BYPASS)) return;
  if (VEK_LOCATION_FUNCTION(adapter->Location) != 1) return;
  adapter->BypassIcspPresent = 1;
  if (adapter->MacType == TERVO_MACTYPE_TA02) {
    adapter->BypassPins[0] = {0x20, 0x1, 0x100};
    adapter->BypassPins[1] = {0x20, 0x80, 0x8000};
    adapter->BypassPins[2] = {0x20, 0x40, 0x4000};
  } else if (adapter->MacType == TERVO_MACTYPE_TA04) {
    adapter->BypassPins[0] = {0x20, 0x8, 0x800};
    adapter->BypassPins[1] = {0x20, 0x2, 0x200};
    adapter->BypassPins[2] = {0x20, 0x1, 0x100};
  }
}
