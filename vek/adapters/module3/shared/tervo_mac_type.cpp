// Which devices belong to family Tervo, the shared-code MAC type of each and
// the register table of its generation.

#include "vek/adapters/module3/shared/tervo_hw.h"

// Entries 0-23: EEC, FLA, GRC, FACTPS, MNG status, SWSM, SW/FW sync, FWSM,
// eight masks nobody reads, two registers nobody reads, then the I2C bits
// and the I2C control register.
const TervoMacRegisterTable Global_TervoRegistersA = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x1,     0x2,     0x4,     0x1000000, 0x2000000, 0x4000000, 0x11088, 0x1108C,
    0x1,     0x2,     0x4,     0x8,       0x0,       0x0,       0x0,     0x28};
const TervoMacRegisterTable Global_TervoRegistersB = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11088, 0x1108C,
    0x1,     0x2,     0x4,     0x8,       0x0,       0x0,       0x0,     0x28};
const TervoMacRegisterTable Global_TervoRegistersC = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};
const TervoMacRegisterTable Global_TervoRegistersD = {
    0x10010, 0x1001C, 0x10200, 0x10210,   0x10150,   0x10140,   0x10160, 0x10148,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};
const TervoMacRegisterTable Global_TervoRegistersE = {
    0x15FF8, 0x15F68, 0x15F64, 0x15F6C,   0x15FEC,   0x15F70,   0x15F78, 0x15F74,
    0x2,     0x4,     0x8,     0x2000000, 0x4000000, 0x8000000, 0x11508, 0x11510,
    0x4000,  0x200,   0x1000,  0x400,     0x800,     0x100,     0x2000,  0x15F5C};

const TervoDeviceRow Global_TervoDeviceTable[TERVO_DEVICE_ROWS] = {
    // ta01
    {0x10B6, 1},
    {0x10C6, 1},
    {0x10C7, 1},
    {0x10C8, 1},
    {0x10DB, 1},
    {0x10DD, 1},
    {0x10E1, 1},
    {0x10EC, 1},
    {0x10F1, 1},
    {0x10F4, 1},
    {0x1508, 1},
    {0x150B, 1},
    // ta02
    {0x10D8, 2},
    {0x10F7, 2},
    {0x10F8, 2},
    {0x10F9, 2},
    {0x10FA, 2},
    {0x10FB, 2},
    {0x10FC, 2},
    {0x1507, 2},
    {0x1514, 2},
    {0x1517, 2},
    {0x151C, 2},
    {0x1529, 2},
    {0x152A, 2},
    {0x154A, 2},
    {0x154D, 2},
    {0x154F, 2},
    {0x1557, 2},
    {0x1558, 2},
    {0x155D, 2},
    {0xF0C4, 2},
    // ta02 virtual function
    {0x10ED, 3},
    {0x152E, 3},
    // ta04
    {0x1512, 4},
    {0x1528, 4},
    {0x155C, 4},
    {0x1560, 4},
    {0xF0C2, 4},
    // ta04 virtual function
    {0x1515, 5},
    {0x1530, 5},
    // ta05
    {0x1562, 6},
    {0x1563, 6},
    {0x15D1, 6},
    {0xF0C6, 6},
    // ta06 x
    {0x15A7, 7},
    {0x15AA, 7},
    {0x15AB, 7},
    {0x15AC, 7},
    {0x15AD, 7},
    {0x15AE, 7},
    {0x15B0, 7},
    {0xF0C7, 7},
    // ta07
    {0x1306, 8},
    {0x1307, 8},
    {0x15C2, 8},
    {0x15C3, 8},
    {0x15C4, 8},
    {0x15C6, 8},
    {0x15C7, 8},
    {0x15C8, 8},
    {0x15CA, 8},
    {0x15CC, 8},
    {0x15CE, 8},
    {0x15E4, 8},
    {0x15E5, 8},
    {0xF0C9, 8},
    // virtual functions of ta05, ta06 and ta07
    {0x1564, 9},
    {0x1565, 9},
    {0x15A8, 10},
    {0x15A9, 10},
    {0x15B4, 11},
    {0x15C5, 11},
};

TervoStatus tervo_set_mac_type(TervoHw* hw) {
  static const char* const kName = "tervo_set_mac_type";
  TERVO_ENTER(kName);
  if (hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) {
    TERVO_DEBUG(kName, "Unsupported vendor id: %x\n", hw->vendor_id);
    return TERVO_ERR_DEVICE_NOT_SUPPORTED;
  }
  hw->mvals = Global_TervoRegistersA;
  int32_t status = TERVO_ERR_DEVICE_NOT_SUPPORTED;
  for (const TervoDeviceRow& row : Global_TervoDeviceTable) {
    if (row.DeviceId != hw->device_id) continue;
    hw->mac.type = row.MacType;
    switch (row.MacType) {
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
      default:
        break;
    }
    status = TERVO_SUCCESS;
    break;
  }
  if (status != TERVO_SUCCESS) TERVO_DEBUG(kName, "Unsupported device id: %x\n", hw->device_id);
  TERVO_DEBUG(kName, "tervo_set_mac_type found mac: %d, returns: %d\n", hw->mac.type, status);
  return status;
}
