// The descriptive strings of an adapter besides its branding: the names of
// its physical-layer types and of its flash chip.

#include "vek/src/adapter/adapter_interface.h"

namespace {

struct PhyLayerTypeName {
  uint32_t Type;
  const char* Text;
};

// The values VekGetSupportedPhysicalLayerType answers with; any other is
// "None".
const PhyLayerTypeName kPhyLayerTypeNames[] = {
    {0x0, "Unknown"},
    {0x1, "10GBase-T"},
    {0x2, "1000Base-T"},
    {0x3, "10GBase-T / 1000Base-T"},
    {0x4, "100Base-TX"},
    {0x7, "10GBase-T / 1000Base-T / 100Base-TX"},
    {0x8, "SFP Plus CU"},
    {0x10, "10GBase-LR"},
    {0x20, "10GBase-LRM"},
    {0x40, "10GBase-SR"},
    {0x80, "10GBase-KX4"},
    {0x100, "10GBase-CX4"},
    {0x200, "1000Base-KX"},
    {0x280, "10GBase-KX4 / 1000Base-KX"},
    {0x400, "1000Base-BX"},
    {0x800, "10GBase-KR"},
    {0x880, "10GBase-KR / 10GBase-KX4"},
    {0xA80, "10GBase-KR / 10GBase-KX4 / 1000Base-KX"},
    {0x2000, "SFP Plus Active DA"},
    {0x4000, "40GBase-KR4"},
    {0x8000, "40GBase-CR4"},
    {0x10000, "10GBase-CR1"},
    {0x20000, "40GBase-SR4"},
    {0x40000, "40GBase-LR4"},
    {0x80000, "20GBase-KR2"},
    {0x100000, "1GBase-SGMII"},
    {0x200000, "10GBase-XFI"},
    {0x400000, "10GBase-SFI"},
    {0x800000, "40GBase-XLAUI"},
    {0x1000000, "40GBase-XLPPI"},
    {0x20000000, "10Base-T"},
    {0x40000000, "2.5GBASE-KX"},
};

const char* PhyLayerTypeText(uint32_t type) {
  for (const PhyLayerTypeName& name : kPhyLayerTypeNames) {
    if (name.Type == type) return name.Text;
  }
  return "None";
}

bool MeansNoFlash(uint16_t flashId) {
  switch (flashId) {
    case 0x0000:
    case 0x9090:
    case 0x9292:
    case 0xE700:
    case 0xFFFF:
      return true;
    default:
      return false;
  }
}

}  // namespace

VekStatus VekGetPhyLayerTypeString(VekAdapterHandle handle, char* buffer,
                                   uint32_t* capacityLength) {
  if (capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t type = 0;
  if (VekGetSupportedPhysicalLayerType(handle, &type) != VEK_SUCCESS) type = 0;
  const char* text = PhyLayerTypeText(type);
  if (buffer == nullptr) {
    // A length query: there is nothing to deliver into; the length is all
    // it hands back, and the call stays refused.
    (void)_VekDeliverText(text, nullptr, capacityLength);
    return VEK_INVALID_PARAMETER;
  }
  return _VekDeliverText(text, buffer, capacityLength);
}

VekStatus _VekLookupFlashChipIdAndStatus(uint16_t flashId, const char** name) {
  if (name != nullptr) *name = nullptr;
  if (MeansNoFlash(flashId)) return VEK_FLASH_DOES_NOT_EXIST;
  // An id the table does not list gets the generic row.
  const FlashChipEntry* row = nullptr;
  _VekGetFlashChipInformationById(&flashId, &row);
  if (name != nullptr) *name = row->Name;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetFlashChipIdString(VekAdapterHandle handle, char* buffer,
                                         uint32_t* capacityLength) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->Functions.GetFlashChipIdString != nullptr) {
    VekStatus status = adapter->Functions.GetFlashChipIdString(handle, buffer, capacityLength);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  uint16_t flashId = 0;
  VekStatus status = VekGetFlashChipId(handle, &flashId);
  if (status == VEK_SUCCESS) {
    const char* name = nullptr;
    if (adapter->Flash.Populated != 0) {
      name = adapter->Flash.ChipName;
      if (name == nullptr) status = VEK_FLASH_DOES_NOT_EXIST;
    } else {
      status = _VekLookupFlashChipIdAndStatus(flashId, &name);
    }
    if (status == VEK_SUCCESS) return _VekDeliverText(name, buffer, capacityLength);
  }
  // The text explains the failure, which is the answer whatever its delivery.
  if (status == VEK_FLASH_DOES_NOT_EXIST) {
    (void)_VekDeliverText("No FLASH", buffer, capacityLength);
  } else if (status == VEK_FLASH_ID_UNKNOWN) {
    char text[sizeof("Unknown [FFFF]")];
    VekPrintStringFormattedSafe(text, sizeof(text), "Unknown [%-4.4X]", flashId);
    (void)_VekDeliverText(text, buffer, capacityLength);
  }
  return status;
}
