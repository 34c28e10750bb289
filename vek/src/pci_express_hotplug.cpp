// The hot-plug slot controls of the PCI Express bridge above a device: slot
// power with the configuration kept across the power cycle, the hot-plug
// interrupt enable, the power indicator and presence detect.

#include <string.h>

#include "vek/src/pci_access.h"
#include "vek/src/pci_express.h"

namespace {

// The slot whose power the last VekPowerOffSlot switched off: while it is
// off, the bridges between the device and the slot have vanished with the
// device, so the power-on cannot find the slot by walking up again.
struct PoweredOffSlot {
  uint8_t Valid;
  DeviceLocation Device;
  DeviceLocation Bridge;
  uint32_t CapabilityOffset;
};
PoweredOffSlot Global_PoweredOffSlot;

// At most one level per bus number: a malformed hierarchy cannot keep the
// walk up going for ever.
const int kMaxLevels = 256;

uint32_t SlotCapabilities(const uint8_t* capability) {
  const uint8_t* at = capability + VEK_PCIEX_SLOT_CAPABILITIES;
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t SlotWord(const uint8_t* capability, uint32_t offset) {
  return static_cast<uint16_t>(capability[offset] | capability[offset + 1] << 8);
}

void SetSlotControl(uint8_t* capability, uint16_t value) {
  capability[VEK_PCIEX_SLOT_CONTROL] = static_cast<uint8_t>(value);
  capability[VEK_PCIEX_SLOT_CONTROL + 1] = static_cast<uint8_t>(value >> 8);
}

bool SameFunction(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

VekStatus ReadCapability(const DeviceLocation& location, uint32_t offset, uint8_t* capability) {
  return VekReadPciExConfigspace(location, offset, VEK_PCIEX_CAPABILITY_BYTES, capability);
}

// Writes the 28 bytes back. Device Status, Link Status and Slot Status go as
// 0: their event bits clear on a written 1, and the values just read would
// clear every event still pending.
VekStatus WriteCapability(const DeviceLocation& location, uint32_t offset,
                          const uint8_t* capability) {
  static const uint32_t kStatusWords[] = {10, 18, VEK_PCIEX_SLOT_STATUS};
  uint8_t bytes[VEK_PCIEX_CAPABILITY_BYTES];
  memcpy(bytes, capability, sizeof(bytes));
  for (uint32_t word : kStatusWords) {
    bytes[word] = 0;
    bytes[word + 1] = 0;
  }
  return VekWritePciExConfigSpace(location, offset, sizeof(bytes), bytes);
}

void ForgetSavedLocations() { Global_SavedDeviceLocationMaxIndex = 0; }

}  // namespace

void _VekForgetPoweredOffSlot(void) {
  memset(&Global_PoweredOffSlot, 0, sizeof(Global_PoweredOffSlot));
}

VekStatus FindHotPlugDevice(const DeviceLocation* location, DeviceLocation* bridge,
                            uint8_t* capability, uint32_t* capabilityOffset, uint8_t save) {
  if (location == nullptr || capability == nullptr) return VEK_INVALID_PARAMETER;
  DeviceLocation current = *location;
  for (int level = 0; level < kMaxLevels; ++level) {
    DeviceLocation parent = {};
    VekStatus status = VekGetPciExpParentBridge(&current, &parent);
    if (status != VEK_SUCCESS) {
      ForgetSavedLocations();
      return status;
    }
    if (save != 0) {
      // A function whose configuration cannot be kept, or whose location
      // cannot be recorded for the power-on, would come back unconfigured:
      // the slot is left powered.
      if (Global_SavedDeviceLocationMaxIndex >= VEK_SAVED_LOCATIONS ||
          _VekStoreConfigSpace(current) == VEK_NOT_ENOUGH_SPACE) {
        ForgetSavedLocations();
        return VEK_NOT_ENOUGH_SPACE;
      }
      Global_SavedDeviceLocations[Global_SavedDeviceLocationMaxIndex++] = current;
    }
    uint32_t offset = 0;
    if (VekHasPciExCapability(&parent, VEK_PCI_CAPABILITY_PCI_EXPRESS, &offset) != VEK_SUCCESS) {
      current = parent;
      continue;
    }
    status = ReadCapability(parent, offset, capability);
    if (status != VEK_SUCCESS) {
      ForgetSavedLocations();
      return status;
    }
    if ((SlotCapabilities(capability) & VEK_SLOT_CAP_HOT_PLUG_CAPABLE) != 0) {
      if (bridge != nullptr) *bridge = parent;
      if (capabilityOffset != nullptr) *capabilityOffset = offset;
      return VEK_SUCCESS;
    }
    current = parent;
  }
  ForgetSavedLocations();
  return VEK_INVALID_PCI_SLOT;
}

VekStatus VekInitHotPlug(DeviceLocation location) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekInitHotPlug \n");
  uint32_t offset = 0;
  VekStatus status = VekHasPciExCapability(&location, VEK_PCI_CAPABILITY_PCI_EXPRESS, &offset);
  if (status != VEK_SUCCESS) return status;
  uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
  status = ReadCapability(location, offset, capability);
  if (status != VEK_SUCCESS) return status;
  capability[VEK_PCIEX_SLOT_CONTROL] &= static_cast<uint8_t>(~VEK_SLOT_CONTROL_HOT_PLUG_INTERRUPT);
  status = WriteCapability(location, offset, capability);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(500);
  return VEK_SUCCESS;
}

VekStatus VekPowerOffSlot(DeviceLocation location, uint8_t save) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekPowerOffSlot \n");
  DeviceLocation bridge = {};
  uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
  uint32_t offset = 0;
  VekStatus status = FindHotPlugDevice(&location, &bridge, capability, &offset, save);
  if (status != VEK_SUCCESS) return status;

  VekMaskedDebugPrint(VEK_DEBUG_PCI,
                      "we need to turn off Hotplug interrupt, since the card is Hotplug capable\n");
  status = VekInitHotPlug(bridge);
  if (status != VEK_SUCCESS) return status;
  // The copy read before must not switch the interrupt on again.
  uint16_t control = SlotWord(capability, VEK_PCIEX_SLOT_CONTROL);
  control = static_cast<uint16_t>(control & ~VEK_SLOT_CONTROL_HOT_PLUG_INTERRUPT);
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Found Virtual bridge\n");

  if ((SlotCapabilities(capability) & VEK_SLOT_CAP_POWER_CONTROLLER) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI,
                        "The slot does not have Power controller present, cannot switch off "
                        "power\n");
    return VEK_NOT_IMPLEMENTED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, (control & VEK_SLOT_CONTROL_POWER_OFF) != 0
                                         ? "power is already off\n"
                                         : "power is on!!!!!\n");
  SetSlotControl(capability, static_cast<uint16_t>(control | VEK_SLOT_CONTROL_POWER_OFF));
  status = WriteCapability(bridge, offset, capability);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Wrote 1 to turn off power\n");
  VekDelayMilliseconds(200);
  status = ReadCapability(bridge, offset, capability);
  if (status != VEK_SUCCESS) return status;
  if ((SlotWord(capability, VEK_PCIEX_SLOT_CONTROL) & VEK_SLOT_CONTROL_POWER_OFF) == 0) {
    // Power that stays on is a failure, as it is for the power-on.
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "power is still on!!!!!\n");
    return VEK_NOT_IMPLEMENTED;
  }
  Global_PoweredOffSlot.Valid = 1;
  Global_PoweredOffSlot.Device = location;
  Global_PoweredOffSlot.Bridge = bridge;
  Global_PoweredOffSlot.CapabilityOffset = offset;
  return VEK_SUCCESS;
}

VekStatus VekPowerOnSlot(DeviceLocation location, uint8_t restore) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekPowerOnSlot \n");
  DeviceLocation bridge = {};
  uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
  uint32_t offset = 0;
  VekStatus status;
  if (Global_PoweredOffSlot.Valid != 0 && SameFunction(Global_PoweredOffSlot.Device, location)) {
    bridge = Global_PoweredOffSlot.Bridge;
    offset = Global_PoweredOffSlot.CapabilityOffset;
    status = ReadCapability(bridge, offset, capability);
  } else {
    status = FindHotPlugDevice(&location, &bridge, capability, &offset, 0);
  }
  if (status != VEK_SUCCESS) return status;

  uint16_t control = SlotWord(capability, VEK_PCIEX_SLOT_CONTROL);
  SetSlotControl(capability, static_cast<uint16_t>(control & ~VEK_SLOT_CONTROL_POWER_OFF));
  status = WriteCapability(bridge, offset, capability);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(1000);
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "Wrote 0 to turn on power\n");
  status = ReadCapability(bridge, offset, capability);
  if (status != VEK_SUCCESS) return status;
  if ((SlotWord(capability, VEK_PCIEX_SLOT_CONTROL) & VEK_SLOT_CONTROL_POWER_OFF) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "power is still off!!!!!\n");
    return VEK_NOT_IMPLEMENTED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PCI, "power is back and on\n");
  _VekForgetPoweredOffSlot();
  if (restore != 1) return VEK_SUCCESS;

  // The last function kept is the one nearest the slot: bridges get their
  // bus numbers back before the functions behind them.
  while (Global_SavedDeviceLocationMaxIndex > 0) {
    const DeviceLocation& saved =
        Global_SavedDeviceLocations[Global_SavedDeviceLocationMaxIndex - 1];
    status = _VekRestoreConfigSpace(saved);
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Status from restore config space %d\n",
                        static_cast<int>(status));
    if (status != VEK_SUCCESS) return status;
    VekDelayMilliseconds(1000);
    --Global_SavedDeviceLocationMaxIndex;
  }
  return VEK_SUCCESS;
}

VekStatus VekGetPciExpCapRegSetOfVBridge(const DeviceLocation* location, uint8_t skipCheck,
                                         uint8_t* capability, uint32_t* bridge,
                                         uint32_t* capabilityOffset) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekGetPciExpCapRegSetOfVBridge \n");
  if (location == nullptr || capability == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status;
  if (skipCheck == 0) {
    status = VekHasPciExCapability(location, VEK_PCI_CAPABILITY_PCI_EXPRESS, nullptr);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_PCI, "Adapter at %d.%d.%d not PCI Express Capable\n",
                          location->Bus, VEK_LOCATION_DEVICE(*location),
                          VEK_LOCATION_FUNCTION(*location));
      return status;
    }
  }
  DeviceLocation found = {};
  status = _VekFindSlotBridge(location, &found);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PCI, "Could not find Virtual Bridge associated with slot\n");
    return status;
  }
  // Bus, device and function, 0 and the segment: the first four bytes of the
  // bridge's location.
  if (bridge != nullptr) {
    *bridge = static_cast<uint32_t>(found.Bus) | static_cast<uint32_t>(found.DeviceFunction) << 8 |
              static_cast<uint32_t>(found.Segment) << 24;
  }
  uint32_t offset = 0;
  status = VekHasPciExCapability(&found, VEK_PCI_CAPABILITY_PCI_EXPRESS, &offset);
  if (status != VEK_SUCCESS) return status;
  status = ReadCapability(found, offset, capability);
  if (capabilityOffset != nullptr) *capabilityOffset = offset;
  return status;
}

VekStatus VekFlashSlotLeds(const DeviceLocation* location) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekFlashSlotLeds \n");
  uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
  uint32_t bridgeWord = 0;
  uint32_t offset = 0;
  VekStatus status = VekGetPciExpCapRegSetOfVBridge(location, 0, capability, &bridgeWord, &offset);
  if (status != VEK_SUCCESS) return status;
  if ((SlotCapabilities(capability) & VEK_SLOT_CAP_POWER_INDICATOR) == 0) {
    return VEK_NOT_IMPLEMENTED;
  }
  DeviceLocation bridge = {};
  bridge.Bus = static_cast<uint8_t>(bridgeWord);
  bridge.DeviceFunction = static_cast<uint8_t>(bridgeWord >> 8);
  bridge.Segment = static_cast<uint8_t>(bridgeWord >> 24);
  uint16_t control = SlotWord(capability, VEK_PCIEX_SLOT_CONTROL);
  control = static_cast<uint16_t>(control & ~VEK_SLOT_CONTROL_INDICATOR_MASK);
  SetSlotControl(capability, static_cast<uint16_t>(control | VEK_SLOT_CONTROL_INDICATOR_BLINK));
  status = WriteCapability(bridge, offset, capability);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(10000);
  SetSlotControl(capability, static_cast<uint16_t>(control | VEK_SLOT_CONTROL_INDICATOR_OFF));
  return WriteCapability(bridge, offset, capability);
}

bool VekIsHotplugCapable(const DeviceLocation* location, DeviceLocation* bridge) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekIsHotplugCapable \n");
  if (location == nullptr || location->Bus == 0) return false;
  // Walks up as the slot search does: each bridge above the device in turn.
  DeviceLocation current = *location;
  for (int level = 0; level < kMaxLevels; ++level) {
    DeviceLocation parent = {};
    if (VekGetPciExpParentBridge(&current, &parent) != VEK_SUCCESS) return false;
    if (bridge != nullptr) *bridge = parent;
    uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
    if (VekGetPciExpCapRegSetOfVBridge(&current, 1, capability, nullptr, nullptr) == VEK_SUCCESS &&
        (SlotCapabilities(capability) & VEK_SLOT_CAP_HOT_PLUG_CAPABLE) != 0) {
      return true;
    }
    if (parent.Bus == 0) return false;
    current = parent;
  }
  return false;
}

bool VekIsCardPresent(const DeviceLocation* location) {
  VekMaskedDebugPrint(VEK_DEBUG_PCI, " FUNC: VekIsCardPresent \n");
  if (location == nullptr) return false;
  uint8_t capability[VEK_PCIEX_CAPABILITY_BYTES];
  // The slot's own presence detect answers, also while its power is off and
  // the card's functions cannot be read.
  if (VekGetPciExpCapRegSetOfVBridge(location, 1, capability, nullptr, nullptr) != VEK_SUCCESS) {
    return false;
  }
  return (SlotWord(capability, VEK_PCIEX_SLOT_STATUS) & VEK_SLOT_STATUS_PRESENCE) != 0;
}
