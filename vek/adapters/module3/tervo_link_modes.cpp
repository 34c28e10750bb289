// The link modes of the first two MAC generations: their codes and names as
// the framework registers them, and setting and reading a mode through the
// link-control words AUTOC (0x42A0) and AUTOC2 (0x42A8).

#include "vek/adapters/module3/module3.h"

namespace {

struct LinkModeName {
  uint32_t Code;
  const char* Name;
};

const LinkModeName kTa01Modes[] = {
    {6, "XAUI 10gb No AN"}, {7, "CX4 10gb No AN"},
    {8, "KX/KX4 1gb/10gb"}, {9, "KX/KX4 1g/10g with Clause 37 1gb AN "},
    {10, "BX 1gb"},         {11, "BX 1gb with Clause 37 AN"},
    {12, "KX4 10gb No AN"}, {13, "KX 1gb"},
};

const LinkModeName kTa02Modes[] = {
    {6, "XAUI 10gb No AN"},
    {7, "CX4 10gb No AN"},
    {22, "SGMII KX 100mb/1gb"},
    {23, "SGMII SFI 100mb/1gb"},
    {24, "KX/BX 1gb"},
    {25, "KX/BX 1gb with Clause 37 AN"},
    {14, "SFI 1gb"},
    {15, "SFI 1gb with Clause 37 AN"},
    {16, "SFI 10gb Serial No Backplane AN"},
    {17, "KR 10gb Serial No Backplane AN"},
    {18, "XFI 10gb Serial No Backplane AN"},
    {19, "KR/KX4/KX 1gb/10gb No 1gb AN"},
    {20, "KR/KX4/KX with Clause 37 1gb AN"},
    {21, "KR/KX4/KX/SGMII 100mb/1gb/10gb"},
    {12, "KX4 10gb No AN"},
};

// What a code does to AUTOC (bits cleared, then set) and to the AUTOC2
// serial select (-1 unchanged).
struct LinkModeBits {
  uint32_t Code;
  uint32_t Clear;
  uint32_t Set;
  int32_t SerialSelect;
};

const LinkModeBits kModeBits[] = {
    {6, 0x180, 0x2000, -1},  {7, 0x180, 0x2100, -1},  {12, 0x180, 0x2080, -1},
    {8, 0x380, 0x8280, -1},  {9, 0x380, 0xC280, -1},  {13, 0, 0x200, -1},
    {24, 0, 0x200, -1},      {10, 0x200, 0, -1},      {14, 0x200, 0, -1},
    {11, 0x200, 0x4000, -1}, {15, 0x200, 0x4000, -1}, {25, 0, 0x4200, -1},
    {16, 0, 0x6000, 2},      {17, 0, 0x6000, 0},      {18, 0, 0x6000, 1},
    {19, 0x380, 0x8280, 0},  {20, 0x380, 0xC280, 0},  {21, 0x380, 0xE280, 0},
    {22, 0, 0xA200, -1},     {23, 0x200, 0xA000, -1},
};

}  // namespace

VekStatus _VekTervoGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* codes, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t type = _VekHandleToStructurePtr(handle)->MacType;
  const LinkModeName* modes = nullptr;
  uint32_t n = 0;
  if (type == TERVO_MACTYPE_TA01) {
    modes = kTa01Modes;
    n = sizeof(kTa01Modes) / sizeof(kTa01Modes[0]);
  } else if (type == TERVO_MACTYPE_TA02) {
    modes = kTa02Modes;
    n = sizeof(kTa02Modes) / sizeof(kTa02Modes[0]);
  }
  *count = n;
  if (n == 0) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (codes == nullptr) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < n; ++i) codes[i] = _VekMakeLinkMode(modes[i].Code, modes[i].Name);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetLinkMode(VekAdapterHandle handle, uint32_t code) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  bool ta02 = adapter->MacType == TERVO_MACTYPE_TA02;
  // A second change starts from what the first one wrote.
  uint32_t autoc = hw->mac.link_mode_set ? hw->mac.orig_autoc : _VekReadMacReg(handle, TERVO_AUTOC);
  uint32_t autoc2 = 0;
  if (ta02)
    autoc2 = hw->mac.link_mode_set ? hw->mac.orig_autoc2 : _VekReadMacReg(handle, TERVO_AUTOC2);
  autoc &= ~TERVO_AUTOC_LMS_MASK;
  for (const LinkModeBits& row : kModeBits) {
    if (row.Code != code) continue;
    autoc = (autoc & ~row.Clear) | row.Set;
    if (row.SerialSelect >= 0)
      autoc2 = (autoc2 & ~TERVO_AUTOC2_SERIAL_MASK) | static_cast<uint32_t>(row.SerialSelect) << 16;
    break;
  }
  hw->mac.orig_autoc = autoc;
  hw->mac.orig_autoc2 = autoc2;
  if (ta02) {
    (void)_VekModuleWriteMacRegister32(handle, TERVO_AUTOC2, autoc2);
    (void)_VekModuleWriteMacRegister32(handle, TERVO_AUTOC, autoc | TERVO_AUTOC_AN_RESTART);
    (void)tervo_reset_pipeline_ta02(hw);
  } else {
    (void)_VekModuleWriteMacRegister32(handle, TERVO_AUTOC, autoc | TERVO_AUTOC_AN_RESTART);
  }
  hw->mac.link_mode_set = 1;
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetLinkMode(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t autoc = _VekReadMacReg(handle, TERVO_AUTOC);
  uint32_t autoc2 = _VekReadMacReg(handle, TERVO_AUTOC2);
  uint32_t l = (autoc >> 13) & 0x7;
  uint32_t s = (autoc >> 7) & 0x3;
  bool b = (autoc & 0x200) != 0;
  uint32_t p = (autoc2 >> 16) & 0x3;
  uint32_t first = 0;
  if (l == 1) first = s == 2 ? 7 : s == 0 ? 6 : s == 1 ? 12 : 0;
  if (adapter->MacType == TERVO_MACTYPE_TA01) {
    if (b) {
      if (l == 0) return 13;
      if (s == 1 && l == 6) return 9;
      if (s == 1 && l == 4) return 8;
      return first;
    }
    if (l == 2) return 11;
    if (l == 0) return 10;
    return first;
  }
  if (l == 2) return b ? 25 : 15;
  if (l == 0) return b ? 24 : 14;
  if (l == 5) return b ? 22 : 23;
  if (l == 3) {
    if (p == 2) return 16;
    if (p == 1) return 18;
    if (p == 0) return 17;
    return first;
  }
  if (b && s == 1 && p == 0) {
    if (l == 4) return 19;
    if (l == 6) return 20;
    if (l == 7) return 21;
  }
  return first;
}
