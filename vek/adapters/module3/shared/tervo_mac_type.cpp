// The family's device list as a table, which devices belong to family Tervo,
// the shared-code MAC type of each and the register table of its generation.

#include "vek/adapters/module3/shared/tervo_hw.h"

// Entries 0-23: EEC, FLA, GRC, FACTPS, MNG status, SWSM, SW/FW sync, FWSM,
// eight masks nobody reads, two registers nobody reads, then the I2C bits
// and the I2C control register.
const TervoMacRegisterTable Global_TervoRegistersA = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x1,     0x2,     0x4,     0x1000000, 0x2000000, 0x4000000, 0x11088, 0x1108C,
    0x1,     0x2,     0x4,     0x8,       0x0,       0x0,       0x0,     0x28};
// Same addresses as table A; only the six masks that open the second row differ, each shifted left
// by one bit, so 0x1 becomes 0x2 and 0x1000000 becomes 0x2000000.
const TervoMacRegisterTable Global_TervoRegistersB = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11088, 0x1108C,
    0x1,     0x2,     0x4,     0x8,       0x0,       0x0,       0x0,     0x28};
// Keeps the first eight addresses and the masks of table B. The two registers after the masks, the
// I2C bits and the I2C control register (0x28 there, 0x15F5C here) are different.
const TervoMacRegisterTable Global_TervoRegistersC = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};
// Value for value the same as table C, but a table of its own, so a change for one generation has
// to be repeated here if it holds for both.
const TervoMacRegisterTable Global_TervoRegistersD = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};
// Here the first eight registers move to the 0x15Fxx range, while everything after them equals
// table D. Code that used a fixed address instead of hw->mvals would miss this generation.
const TervoMacRegisterTable Global_TervoRegistersE = {
    0x15FF8, 0x15F68, 0x15F64, 0x15F6C,   0x15FEC,   0x15F70,   0x15F78, 0x15F74,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};

// Each line of the .def file expands to one row. The name argument is dropped, and fields a line
// doesn't set are zero, which the lookups below read as "no quirk" or "no parent".
const TervoDevice Global_TervoDevices[] = {
#define TERVO_DEVICE(name, id, ...) TervoDevice{.DeviceId = (id), __VA_ARGS__},
#include "vek/adapters/module3/shared/tervo_devices.def"
};
const size_t Global_TervoDeviceCount = sizeof(Global_TervoDevices) / sizeof(Global_TervoDevices[0]);

// Linear search where the first row with the id wins. The pointer refers to the constant table, so
// it stays valid and must not be freed.
const TervoDevice* tervo_find_device(uint16_t deviceId) {
  for (const TervoDevice& row : Global_TervoDevices)
    if (row.DeviceId == deviceId) return &row;
  return nullptr;
}

// True if at least one bit of the mask is set in the row, so a mask of two quirks asks for either.
// An unknown device has no quirks.
bool tervo_device_has(uint16_t deviceId, uint32_t quirk) {
  const TervoDevice* row = tervo_find_device(deviceId);
  return row != nullptr && (row->Quirks & quirk) != 0;
}

// Zero in VfFor marks a row that is no VF of a parent. It is tested first, so a parent type of 0
// gives 0 and not the first ordinary row.
uint16_t tervo_vf_device_for(uint64_t parentMacType) {
  for (const TervoDevice& row : Global_TervoDevices)
    if (row.VfFor != 0 && row.VfFor == parentMacType) return row.DeviceId;
  return 0;
}

// Both ends of the range are included, and the comparison relies on the numeric order of the MAC
// type constants.
uint32_t tervo_device_media(uint16_t deviceId, uint32_t first, uint32_t last) {
  const TervoDevice* row = tervo_find_device(deviceId);
  if (row == nullptr || row->MacType < first || row->MacType > last) return TERVO_MEDIA_UNKNOWN;
  return row->Media;
}

TervoStatus tervo_set_mac_type(TervoHw* hw) {
  static const char* const kName = "tervo_set_mac_type";
  TERVO_ENTER(kName);
  if (hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) {
    TERVO_DEBUG(kName, "Unsupported vendor id: %x\n", hw->vendor_id);
    return TERVO_ERR_DEVICE_NOT_SUPPORTED;
  }
  // Table A goes in before the lookup, so a device that isn't found still leaves usable register
  // addresses behind. In that case mac.type keeps its former value.
  hw->mvals = Global_TervoRegistersA;
  int32_t status = TERVO_ERR_DEVICE_NOT_SUPPORTED;
  const TervoDevice* row = tervo_find_device(hw->device_id);
  if (row != nullptr && row->MacType != TERVO_MAC_UNKNOWN) {
    hw->mac.type = row->MacType;
    switch (row->MacType) {
      case TERVO_MAC_TA04:
      case TERVO_MAC_TA04_VF:
        hw->mvals = Global_TervoRegistersB;
        break;
      case TERVO_MAC_TA05:
      case TERVO_MAC_TA05_VF:
        hw->mvals = Global_TervoRegistersC;
        break;
      case TERVO_MAC_TA06:
      case TERVO_MAC_TA06_VF:
        hw->mvals = Global_TervoRegistersD;
        break;
      case TERVO_MAC_TA07:
      case TERVO_MAC_TA07_VF:
        hw->mvals = Global_TervoRegistersE;
        break;
      // The remaining MAC types stay on table A, set above.
      default:
        break;
    }
    status = TERVO_SUCCESS;
  }
  if (status != TERVO_SUCCESS) TERVO_DEBUG(kName, "Unsupported device id: %x\n", hw->device_id);
  TERVO_DEBUG(kName, "tervo_set_mac_type found mac: %d, returns: %d\n", hw->mac.type, status);
  return status;
}
