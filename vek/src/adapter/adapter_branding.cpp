// The branding of an open adapter: its device's branding, except for the
// partner adapter, whose name depends on how it was opened and on its NVM.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/product_names.h"

namespace {

bool CarriesPartnerName(AdapterStructure* adapter) {
  if (adapter->VendorId != VEK_PARTNER_ADAPTER_VENDOR_ID ||
      adapter->DeviceId != VEK_PARTNER_ADAPTER_DEVICE_ID ||
      adapter->SubsystemVendorId != VEK_PARTNER_ADAPTER_SUBSYSTEM_VENDOR_ID ||
      adapter->SubsystemId != VEK_PARTNER_ADAPTER_SUBSYSTEM_ID) {
    return false;
  }
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) return false;
  // A word that cannot be read says nothing: the device's own name stays.
  uint16_t word = 0;
  if (VekReadEeprom16(adapter, VEK_PARTNER_ADAPTER_EEPROM_WORD, &word) != VEK_SUCCESS) {
    return false;
  }
  return (word & VEK_PARTNER_ADAPTER_EEPROM_BIT) == 0;
}

}  // namespace

namespace {

VekStatus Branding(AdapterStructure* adapter, char* buffer, uint32_t* capacityLength) {
  uint32_t capacity = capacityLength != nullptr ? *capacityLength : 0;
  DeviceLocation location = adapter->Location;
  VekStatus status = VekGetDeviceBrandingString(&location, buffer, capacityLength);
  if (status != VEK_SUCCESS || !CarriesPartnerName(adapter)) return status;
  if (capacity < VEK_PARTNER_ADAPTER_NAME_LENGTH + 1) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                        "VekGetAdapterBrandingString: Buffer is too small (%d>=%d)\n",
                        (int)VEK_PARTNER_ADAPTER_NAME_LENGTH, (int)capacity);
  }
  // The replacement goes out by the same rule as every other text: cut and
  // terminated, its full length reported, and a short buffer told so.
  *capacityLength = capacity;
  return _VekDeliverText(VEK_PARTNER_ADAPTER_NAME, buffer, capacityLength);
}

}  // namespace

VekStatus _VekModuleGetAdapterBrandingString(VekAdapterHandle handle, char* buffer,
                                             uint32_t* capacityLength) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr) return VEK_INVALID_PARAMETER;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Branding(adapter, buffer, capacityLength);
  // The name comes from the function's ids as they read during the call: an
  // open adapter whose function has left the bus is named "unknown device",
  // which is no answer for it. Whether it is there is asked the one way for
  // every function (a VF, whose ids read all ones by definition, by its
  // class dword).
  if (_VekConfirmAdapterGone(adapter)) return VEK_CANNOT_ACCESS_REGISTERS;
  return status;
}
