// Loopback of the test traffic at four places: inside the MAC, inside the
// PHY, in the transceiver in front of the PHY or optics, and outside the
// adapter. The mode (0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external) lives
// in the hardware and is mirrored in the module block; changing it reverts
// the current one first. The register sequences differ by generation and
// device; side-band registers are port 0's numbers (port 1 adds 0x4000).

#include <initializer_list>
#include <utility>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kMask = 0x101000;

AdapterStructure* Record(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle); }

void SetMode(VekAdapterHandle handle, uint32_t mode) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block != nullptr) block->LoopbackMode = mode;
}

uint32_t Reg(VekAdapterHandle handle, uint32_t reg) { return _VekReadMacReg(handle, reg); }
void SetBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  (void)_VekModuleWriteMacRegister32(handle, reg, Reg(handle, reg) | bits);
}
void ClearBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  (void)_VekModuleWriteMacRegister32(handle, reg, Reg(handle, reg) & ~bits);
}

bool Ta04OrLater(const AdapterStructure* a) {
  return a->MacType >= TERVO_MACTYPE_TA04 && a->MacType <= TERVO_MACTYPE_TA07;
}
bool Has(const AdapterStructure* a, uint32_t quirk) { return tervo_device_has(a->DeviceId, quirk); }
// The ports whose loopback is a transceiver sequence through the side band:
// the ta07 SFP cage without a retimer, its SGMII and KR ports.
bool Ta07SfpCage(const AdapterStructure* a) { return Has(a, TERVO_QUIRK_SFP_MODULE); }
bool Ta07Sgmii(const AdapterStructure* a) { return Has(a, TERVO_QUIRK_SGMII); }
bool Ta07Kr(const AdapterStructure* a) {
  return a->MacType == TERVO_MACTYPE_TA07 && Has(a, TERVO_QUIRK_KR_PHY);
}

// One read-modify-write of a side-band register of this port.
struct SideBand {
  VekAdapterHandle handle;
  VekStatus status = VEK_SUCCESS;  // the first failure stops the sequence

  uint32_t Port(uint32_t reg) const { return TERVO_SB_PORT(_VekTervoHw(handle), reg); }
  void Change(uint32_t reg, uint32_t keep, uint32_t set, uint32_t destination = 0) {
    if (status != VEK_SUCCESS) return;
    uint32_t value = 0;
    status = _VekModuleReadSideBandRyvelRegister32(handle, Port(reg), destination, &value);
    if (status != VEK_SUCCESS) return;
    status = _VekModuleWriteSideBandRyvelRegister32(handle, Port(reg), destination,
                                                    (value & keep) | set);
  }
  void Or(uint32_t reg, uint32_t bits, uint32_t destination = 0) {
    Change(reg, 0xFFFFFFFF, bits, destination);
  }
  void Clear(uint32_t reg, uint32_t bits, uint32_t destination = 0) {
    Change(reg, ~bits, 0, destination);
  }
  void Write(uint32_t reg, uint32_t value) {
    if (status == VEK_SUCCESS)
      status = _VekModuleWriteSideBandRyvelRegister32(handle, Port(reg), 0, value);
  }
  // Sets bit 31 and waits, bounded, until the fabric clears it; a failed
  // read ends only the wait.
  void Pulse(uint32_t reg) {
    Or(reg, 0x80000000);
    if (status != VEK_SUCCESS) return;
    for (int i = 0; i < 100; ++i) {
      uint32_t value = 0;
      if (_VekModuleReadSideBandRyvelRegister32(handle, Port(reg), 0, &value) != VEK_SUCCESS)
        return;
      if ((value & 0x80000000) == 0) return;
      VekDelayMicroseconds(10);
    }
  }
};

// ta02's analog registers of one page, under the MAC CSR semaphore.
struct AnalogPage {
  TervoHw* hw;
  int32_t status;
  explicit AnalogPage(VekAdapterHandle handle) : hw(_VekTervoHw(handle)) {
    status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  }
  ~AnalogPage() {
    if (status == TERVO_SUCCESS || held_) tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  }
  bool Ok() {
    held_ = status == TERVO_SUCCESS;
    return held_;
  }
  void Page(uint8_t page) { (void)tervo_write_analog_reg8(hw, 1, page); }
  void Write(uint32_t reg, uint8_t value) { (void)tervo_write_analog_reg8(hw, reg, value); }
  uint8_t Read(uint32_t reg) {
    uint8_t value = 0;
    (void)tervo_read_analog_reg8(hw, reg, &value);
    return value;
  }
  void Or(uint32_t reg, uint8_t bits) { Write(reg, static_cast<uint8_t>(Read(reg) | bits)); }
  void And(uint32_t reg, uint8_t bits) { Write(reg, static_cast<uint8_t>(Read(reg) & bits)); }

 private:
  bool held_ = false;
};

VekStatus AnalogStatus(int32_t status) {
  return status == TERVO_SUCCESS ? VEK_SUCCESS : VEK_NOT_IMPLEMENTED;
}

// The ta02 fiber analog settings of external loopback (loop) or the
// defaults (back).
void ExternalAnalogSettings(AnalogPage& page, bool loop) {
  page.Page(4);
  page.Write(121, loop ? 0x00 : 0x34);
  page.Write(130, loop ? 0xFC : 0x18);
  page.Page(7);
  page.Write(3, loop ? 0x40 : 0xC0);
  page.Write(7, loop ? 0x00 : 0x80);
  for (uint32_t reg : {11u, 15u, 19u, 23u}) page.Write(reg, loop ? 0x20 : 0xA0);
  page.Write(27, loop ? 0x00 : 0x80);
  for (uint32_t reg : {31u, 35u}) page.Write(reg, loop ? 0x20 : 0xA0);
  page.Write(39, loop ? 0x00 : 0x80);
  for (uint32_t reg : {43u, 47u, 51u, 55u, 59u}) page.Write(reg, loop ? 0x20 : 0xA0);
  page.Page(13);
  for (uint32_t reg = 2; reg <= 29; reg += 3) page.Write(reg, loop ? 0x08 : 0x88);
  page.Write(32, loop ? 0x10 : 0x90);
  for (uint32_t reg : {35u, 38u, 41u}) page.Write(reg, loop ? 0x18 : 0x98);
}

bool FiberAnalogApplies(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (!Has(a, TERVO_QUIRK_SFI_ANALOG_LOOPBACK) || ((Reg(handle, TERVO_AUTOC2) >> 16) & 0x3) != 2)
    return false;
  uint32_t layers = 0;
  (void)_VekModuleGetSupportedPhysicalLayerType(handle, &layers);
  return layers == 0x10 || layers == 0x40;
}

// Bit 3 of register 18 on page 6 of the clause-22 copper PHYs.
VekStatus CopperExternalBit(VekAdapterHandle handle, bool set, bool* isSet) {
  uint16_t page = 0, value = 0;
  VekStatus status = _VekModuleReadPhyRegister16(handle, 22, &page);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWritePhyRegister16(handle, 22, 6);
  if (status == VEK_SUCCESS) status = _VekModuleReadPhyRegister16(handle, 18, &value);
  if (status == VEK_SUCCESS && isSet == nullptr)
    status = _VekModuleWritePhyRegister16(handle, 18,
                                          static_cast<uint16_t>(set ? value | 0x8 : value & ~0x8));
  if (isSet != nullptr) *isSet = (value & 0x8) != 0;
  VekStatus restore = _VekModuleWritePhyRegister16(handle, 22, page);
  return status != VEK_SUCCESS ? status : restore;
}

uint32_t PhyType(VekAdapterHandle handle) { return _VekTervoHw(handle)->phy.type; }
bool HasPhyLoopback(uint32_t type) {
  return type == TERVO_PHY_TNX || type == TERVO_PHY_GENERIC_10G || type == TERVO_PHY_EXT_10GT ||
         type == TERVO_PHY_EXT_1G_T || type == TERVO_PHY_FW;
}
bool ClauseTwentyTwo(uint32_t type) { return type == TERVO_PHY_EXT_1G_T || type == TERVO_PHY_FW; }

VekStatus ChangePhy(VekAdapterHandle handle, uint32_t device, uint32_t reg, uint16_t set,
                    uint16_t clear) {
  uint16_t value = 0;
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, device, reg, &value);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWritePhyRegister16Ex(handle, device, reg,
                                        static_cast<uint16_t>((value & ~clear) | set));
}

// Clause-22 register 0 bit 14 of the 1 Gb PHYs.
VekStatus ChangeCopperLoopback(VekAdapterHandle handle, bool on) {
  uint16_t value = 0;
  VekStatus status = _VekModuleReadPhyRegister16(handle, 0, &value);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWritePhyRegister16(handle, 0,
                                      static_cast<uint16_t>(on ? value | 0x4000 : value & ~0x4000));
}

// Bits 31:28 of the port's side-band register on ta07.
VekStatus Ta07PhyLoopbackState(VekAdapterHandle handle, uint32_t nibble) {
  SideBand sb{handle};
  sb.Change(0x5054, 0x0FFFFFFF, nibble << 28);
  return sb.status;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* MAC, PHY and line loopback                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoApplyMacLoopbackMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  VekMaskedDebugPrint(0x1000, "Entering MAC loopback\n");
  if (Ta04OrLater(a)) {
    SetBits(handle, TERVO_LOOPBACK_ENABLE, 0x1);
    SetBits(handle, TERVO_MAC_CONTROL, TERVO_MAC_CONTROL_LOOPBACK);
  } else {
    // Bit 13 selects the 10 Gb path: not when 1 Gb/s full duplex (0x20) is forced.
    uint32_t autoc = (Reg(handle, TERVO_AUTOC) & ~0xE000u) | 0x1001;
    if (a->Link.ForcedSpeedDuplex != 0x20) autoc |= 0x2000;
    (void)_VekModuleWriteMacRegister32(handle, TERVO_AUTOC, autoc);
    if (a->MacType == TERVO_MACTYPE_TA02) {
      (void)tervo_reset_pipeline_ta02(_VekTervoHw(handle));
      SetBits(handle, TERVO_MAC_CONTROL, TERVO_MAC_CONTROL_LOOPBACK);
    } else {
      SetBits(handle, TERVO_MAC_CONTROL, TERVO_MAC_CONTROL_LOOPBACK);
      (void)_VekTa01DisableTxTa14(handle);
    }
  }
  VekMaskedDebugPrint(kMask, "Applied MAC loopback mode.\n");
  SetMode(handle, 1);
  return VEK_SUCCESS;
}

void _VekTervoRevertMacLoopbackMode(AdapterStructure* adapter) {
  ClearBits(adapter, TERVO_MAC_CONTROL, TERVO_MAC_CONTROL_LOOPBACK);
  if (adapter->MacType == TERVO_MACTYPE_TA01 || adapter->MacType == TERVO_MACTYPE_TA02) {
    TervoHw* hw = _VekTervoHw(adapter);
    uint32_t autoc =
        (Reg(adapter, TERVO_AUTOC) & ~0xE001u) | (hw->mac.orig_autoc & 0xE000) | 0x1000;
    (void)_VekModuleWriteMacRegister32(adapter, TERVO_AUTOC, autoc);
    if (adapter->MacType == TERVO_MACTYPE_TA02) (void)tervo_reset_pipeline_ta02(hw);
  } else {
    ClearBits(adapter, TERVO_LOOPBACK_ENABLE, 0x1);
  }
  VekMaskedDebugPrint(kMask, "Cleared MAC loopback mode.\n");
  SetMode(adapter, 0);
}

VekStatus _VekTervoApplyPhyLoopbackMode(AdapterStructure* adapter) {
  uint32_t type = PhyType(adapter);
  if (!HasPhyLoopback(type)) return VEK_NOT_IMPLEMENTED;
  VekStatus status = VEK_SUCCESS;
  if (adapter->MacType == TERVO_MACTYPE_TA05) {
    VekMaskedDebugPrint(kMask, "Setting up PHY System Interface - System Loopback\n");
    (void)ChangePhy(adapter, 0x1E, 0xC47A, 0x803, 0);
    SetBits(adapter, TERVO_LOOPBACK_ENABLE, 0x1);
  } else if (ClauseTwentyTwo(type)) {
    VekMaskedDebugPrint(0x1000, "Setting M88E1500 PHY into loopback at 1000 Mbps\n");
    status = ChangeCopperLoopback(adapter, true);
    if (adapter->MacType == TERVO_MACTYPE_TA07) status = Ta07PhyLoopbackState(adapter, 0xA);
  } else {
    VekMaskedDebugPrint(kMask, "Setting up PHY 10G PCS DSQ System Loopback\n");
    (void)ChangePhy(adapter, 3, 0, 0x4000, 0);
    if (Ta04OrLater(adapter)) SetBits(adapter, TERVO_LOOPBACK_ENABLE, 0x1);
  }
  if (type == TERVO_PHY_TNX) VekDelayMilliseconds(4000);
  VekMaskedDebugPrint(kMask, "Applied PHY loopback mode.\n");
  SetMode(adapter, 2);
  return status;
}

VekStatus _VekTervoRevertPhyLoopbackMode(AdapterStructure* adapter) {
  uint32_t type = PhyType(adapter);
  if (!HasPhyLoopback(type)) return VEK_NOT_IMPLEMENTED;
  if (adapter->MacType == TERVO_MACTYPE_TA05) {
    ClearBits(adapter, TERVO_LOOPBACK_ENABLE, 0x1);
    (void)ChangePhy(adapter, 0x1E, 0xC47A, 0, 0x803);
  } else if (ClauseTwentyTwo(type)) {
    (void)ChangeCopperLoopback(adapter, false);
    if (adapter->MacType == TERVO_MACTYPE_TA07) (void)Ta07PhyLoopbackState(adapter, 0xC);
  } else {
    VekMaskedDebugPrint(kMask, "Undo PHY 10G PCS DSQ System Loopback\n");
    if (Ta04OrLater(adapter)) ClearBits(adapter, TERVO_LOOPBACK_ENABLE, 0x1);
    (void)ChangePhy(adapter, 3, 0, 0, 0x4000);
  }
  VekMaskedDebugPrint(kMask, "Cleared PHY loopback mode.\n");
  SetMode(adapter, 0);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  LinkState state = {};
  (void)_VekModuleGetLinkState(handle, &state);
  if (PhyType(handle) == TERVO_PHY_TNX) {
    (void)ChangePhy(handle, 4, 0, enable ? 0x4000 : 0, enable ? 0 : 0x4000);
    return VEK_SUCCESS;
  }
  if (enable) {
    if (state.LoopbackMode != 0) return VEK_NOT_IMPLEMENTED;
    SetBits(handle, TERVO_LINE_LOOPBACK_REG, TERVO_LINE_LOOPBACK);
  } else {
    ClearBits(handle, TERVO_LINE_LOOPBACK_REG, TERVO_LINE_LOOPBACK);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* ta01 analog transmit switch                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekTa01DisableTxTa14(VekAdapterHandle handle) {
  uint8_t value = 0;
  (void)_VekTervoReadAnalogReg8(handle, 36, &value);
  VekStatus status = _VekTervoWriteAnalogReg8(handle, 36, static_cast<uint8_t>(value | 0x10));
  for (uint32_t reg : {11u, 12u, 13u}) {
    (void)_VekTervoReadAnalogReg8(handle, reg, &value);
    status = _VekTervoWriteAnalogReg8(handle, reg, static_cast<uint8_t>(value | 0xF0));
  }
  return status;
}

VekStatus _VekTa01EnableTxTa14(VekAdapterHandle handle) {
  uint8_t value = 0;
  VekStatus status = _VekTervoReadAnalogReg8(handle, 36, &value);
  if (status != VEK_SUCCESS || (value & 0x10) == 0) return status;
  status = _VekTervoWriteAnalogReg8(handle, 36, static_cast<uint8_t>(value & ~0x10));
  for (uint32_t reg : {11u, 12u, 13u}) {
    (void)_VekTervoReadAnalogReg8(handle, reg, &value);
    status = _VekTervoWriteAnalogReg8(handle, reg, static_cast<uint8_t>(value & 0x0F));
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Transceiver loopback                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoApplyTranscieverLoopbackMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  SideBand sb{handle};
  if (a->MacType == TERVO_MACTYPE_TA01) {
    VekMaskedDebugPrint(kMask, "Setting up ta14 loopback\n");
    uint8_t value = 0;
    (void)_VekTervoReadAnalogReg8(handle, 36, &value);
    (void)_VekTervoWriteAnalogReg8(handle, 36, static_cast<uint8_t>(value | 0x1));
    (void)_VekTervoReadAnalogReg8(handle, 7, &value);
    (void)_VekTervoWriteAnalogReg8(handle, 7, static_cast<uint8_t>(value | 0x10));
    SetMode(handle, 3);
    return VEK_SUCCESS;
  }
  if (Ta07SfpCage(a)) {
    sb.Change(0x420C, ~0x20000700u, 0x400);
    sb.Or(0x5054, 0x40);
    sb.Pulse(0x5054);
    sb.Or(0x5900, 0x80000000);
    sb.Or(0x4100, 0x600);
    sb.Pulse(0x5054);
    sb.Or(0x5900, 0x80000000);
    sb.Or(0x4228, 0x8);
    sb.Change(0x420C, ~0x20000700u, 0x400);
    sb.Or(0x4010, 0x800);
    sb.Or(0x4B00, 0x4);
    sb.Or(0x4294, 0x80);
    sb.Or(0x4224, 0x400000);
    return sb.status;
  }
  if (Ta07Sgmii(a)) {
    sb.Or(0x4010, 0x400);
    sb.Or(0x5900, 0x1);
    return sb.status;
  }
  if (Ta07Kr(a)) {
    sb.Or(0x5054, 0x40);
    sb.Or(0x4010, 0x400);
    sb.Write(0x5900, 1);
    sb.Or(0x4100, 0x600);
    return sb.status;
  }
  if (a->MacType == TERVO_MACTYPE_TA02) {
    VekMaskedDebugPrint(kMask, "Setting up ta15 loopback\n");
    (void)_VekModuleWriteMacRegister32(handle, TERVO_AUTOC,
                                       (Reg(handle, TERVO_AUTOC) & ~0x8000u) | 0x7000);
    (void)tervo_reset_pipeline_ta02(_VekTervoHw(handle));
    AnalogPage page(handle);
    if (page.Ok()) {
      page.Page(4);
      page.Or(134, 0x2);
      page.Or(0, 0x1);
    }
    VekMaskedDebugPrint(kMask, "Applied transceiver loopback mode.\n");
    SetMode(handle, 3);
    return AnalogStatus(page.status);
  }
  uint32_t type = PhyType(handle);
  if (a->MacType == TERVO_MACTYPE_TA06 && type == TERVO_PHY_KR) {
    // Each step goes on whatever the one before it answered.
    sb.Change(0x420C, ~0x20000700u, 0x400);
    for (auto [reg, bits] : {std::pair<uint32_t, uint32_t>{0x4B00, 0x4},
                             {0x4E08, 0x20000},
                             {0x4100, 0x600},
                             {0x4010, 0x800},
                             {0x4C18, 0x40},
                             {0x420C, 0x80000000}}) {
      sb.status = VEK_SUCCESS;
      sb.Or(reg, bits);
    }
    SetMode(handle, 3);
    return VEK_SUCCESS;
  }
  if (type == TERVO_PHY_KX4) {
    sb.Change(0x4C, ~0x20000F00u, 0x0B00, 2);
    sb.status = VEK_SUCCESS;
    sb.Or(0x4000, 0x20, 1);
    SetMode(handle, 3);
    return VEK_SUCCESS;
  }
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekTervoRevertTranscieverLoopbackMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  SideBand sb{handle};
  if (a->MacType == TERVO_MACTYPE_TA01) {
    VekMaskedDebugPrint(kMask, "Clearing ta14 loopback\n");
    uint8_t value = 0;
    (void)_VekTervoReadAnalogReg8(handle, 36, &value);
    (void)_VekTervoWriteAnalogReg8(handle, 36, static_cast<uint8_t>(value & 0xFE));
    (void)_VekTervoReadAnalogReg8(handle, 7, &value);
    (void)_VekTervoWriteAnalogReg8(handle, 7, static_cast<uint8_t>(value & 0xEF));
    SetMode(handle, 0);
    return VEK_SUCCESS;
  }
  if (Ta07SfpCage(a)) {
    sb.Clear(0x4228, 0x8);
    sb.Change(0x420C, ~0x700u, 0x20000000);
    sb.Clear(0x4010, 0x800);
    sb.Clear(0x4B00, 0x4);
    sb.Clear(0x4294, 0x80);
    sb.Clear(0x4224, 0x400000);
    return sb.status;
  }
  if (Ta07Sgmii(a)) {
    sb.Clear(0x4010, 0x400);
    sb.Clear(0x5900, 0x1);
    return sb.status;
  }
  if (Ta07Kr(a)) {
    sb.Clear(0x4010, 0x400);
    sb.Write(0x5900, 0x254);
    sb.Or(0x4100, 0x400);
    sb.Clear(0x5054, 0x60);
    return sb.status;
  }
  if (a->MacType == TERVO_MACTYPE_TA02) {
    VekMaskedDebugPrint(kMask, "Clearing ta15 loopback\n");
    int32_t semaphore = TERVO_SUCCESS;
    {
      AnalogPage page(handle);
      semaphore = page.status;
      if (page.Ok()) {
        page.Page(4);
        page.And(134, 0xFD);
        page.And(0, 0xFE);
      }
    }
    TervoHw* hw = _VekTervoHw(handle);
    (void)_VekModuleWriteMacRegister32(
        handle, TERVO_AUTOC,
        (Reg(handle, TERVO_AUTOC) & ~0xE000u) | (hw->mac.orig_autoc & 0xE000) | 0x1000);
    (void)tervo_reset_pipeline_ta02(hw);
    VekMaskedDebugPrint(kMask, "Cleared transceiver loopback mode.\n");
    SetMode(handle, 0);
    return AnalogStatus(semaphore);
  }
  uint32_t type = PhyType(handle);
  if (a->MacType == TERVO_MACTYPE_TA06 && type == TERVO_PHY_KR) {
    sb.Change(0x420C, ~0x700u, 0x20000000);
    sb.status = VEK_SUCCESS;
    for (auto [reg, bits] : {std::pair<uint32_t, uint32_t>{0x4B00, 0x4},
                             {0x4E08, 0x20000},
                             {0x4100, 0x600},
                             {0x4010, 0x800},
                             {0x4C18, 0x40}}) {
      sb.Clear(reg, bits);
      sb.status = VEK_SUCCESS;
    }
    sb.Or(0x420C, 0x80000000);
    return VEK_SUCCESS;
  }
  if (type == TERVO_PHY_KX4) {
    sb.Change(0x4C, ~0xF00u, 0x20000000, 2);
    sb.status = VEK_SUCCESS;
    sb.Clear(0x4000, 0x20, 1);
    return VEK_SUCCESS;
  }
  return VEK_NOT_IMPLEMENTED;
}

/* ------------------------------------------------------------------------ */
/* External loopback                                                        */
/* ------------------------------------------------------------------------ */

// Reports success where the loopback was applied: the adapters that have no
// PHY of type 7 applied theirs all the same.
VekStatus _VekTervoApplyExternalLoopbackMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  uint32_t type = PhyType(handle);
  VekStatus status = VEK_SUCCESS;
  bool applied = true;
  if (_VekTervoGetMediaType(handle) == 1) {
    VekMaskedDebugPrint(kMask, "Setting external loopback for fiber\n");
    if (FiberAnalogApplies(handle)) {
      {
        AnalogPage page(handle);
        if (page.Ok()) {
          VekMaskedDebugPrint(kMask, "Applying analog settings for external loopback\n");
          ExternalAnalogSettings(page, true);
        }
      }
      (void)tervo_reset_pipeline_ta02(_VekTervoHw(handle));
    }
    VekMaskedDebugPrint(kMask, "Applied external loopback mode.\n");
    SetMode(handle, 4);
  } else if (ClauseTwentyTwo(type)) {
    status = CopperExternalBit(handle, true, nullptr);
    SetMode(handle, 4);
  } else if (Has(a, TERVO_QUIRK_XAUI_LOOPBACK)) {
    VekMaskedDebugPrint(kMask, "Setting external loopback for XAUI\n");
    VekMaskedDebugPrint(kMask, "Applied external loopback mode.\n");
    SetMode(handle, 4);
  } else if (a->MacType == TERVO_MACTYPE_TA04 || a->MacType == TERVO_MACTYPE_TA05) {
    VekMaskedDebugPrint(kMask, "Setting external loopback for copper\n");
    status = ChangePhy(handle, 1, 0xE400, 0x8000, 0);
    if (status == VEK_SUCCESS) {
      VekMaskedDebugPrint(kMask, "Applied external loopback mode.\n");
      uint16_t state = 0;
      status = _VekModuleReadPhyRegister16Ex(handle, 7, 51216, &state);
      VekMaskedDebugPrint(kMask, "External loopback mode %s established.\n",
                          ((state >> 9) & 0x1F) == 4 ? "" : "NOT");
    }
    SetMode(handle, 4);
  } else if (a->MacType == TERVO_MACTYPE_TA06) {
    VekMaskedDebugPrint(kMask, "Setting external loopback for Backplane\n");
    VekMaskedDebugPrint(kMask, "Applied external loopback mode.\n");
    SetMode(handle, 4);
  } else {
    applied = false;
  }
  if (a->MacType == TERVO_MACTYPE_TA05) {
    LinkState link = {};
    for (int i = 0; i < 200; ++i) {
      (void)_VekModuleGetLinkState(handle, &link);
      if (link.LinkEstablished == 1) break;
      VekDelayMicroseconds(100);
    }
    (void)_VekModuleWritePhyRegister16Ex(handle, 3, 0xC485, 0x14);
  }
  if (type == TERVO_PHY_EXT_10GT) {
    uint16_t value = 0;
    (void)_VekModuleReadPhyRegister16Ex(handle, 1, 0xE400, &value);
    if (status != VEK_SUCCESS) {
      (void)_VekModuleWritePhyRegister16Ex(handle, 1, 0xE400,
                                           static_cast<uint16_t>(value | 0x8000));
      return status;
    }
    return VEK_SUCCESS;
  }
  if (!applied) return VEK_NOT_IMPLEMENTED;
  return status;
}

VekStatus _VekTervoRevertExternalLoopbackMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  uint32_t type = PhyType(handle);
  if (a->MacType == TERVO_MACTYPE_TA05) (void)_VekModuleWritePhyRegister16Ex(handle, 3, 0xC485, 0);
  if (a->MacType == TERVO_MACTYPE_TA04 || a->MacType == TERVO_MACTYPE_TA05) {
    (void)ChangePhy(handle, 1, 0xE400, 0, 0x8000);
    VekMaskedDebugPrint(kMask, "Cleared external loopback mode.\n");
    VekDelayMilliseconds(2000);
    uint16_t state = 0;
    (void)_VekModuleReadPhyRegister16Ex(handle, 7, 51216, &state);
    VekMaskedDebugPrint(kMask, "PHY state %s moved to autonegotiation.\n",
                        ((state >> 9) & 0x1F) == 2 ? "" : "NOT");
    SetMode(handle, 0);
    return VEK_SUCCESS;
  }
  if (ClauseTwentyTwo(type)) {
    VekStatus status = CopperExternalBit(handle, false, nullptr);
    SetMode(handle, 0);
    return status;
  }
  if (a->MacType == TERVO_MACTYPE_TA02) {
    int32_t semaphore = TERVO_SUCCESS;
    {
      AnalogPage page(handle);
      semaphore = page.status;
      if (page.Ok()) {
        VekMaskedDebugPrint(kMask, "Applying default analog settings\n");
        ExternalAnalogSettings(page, false);
      }
    }
    (void)tervo_reset_pipeline_ta02(_VekTervoHw(handle));
    VekMaskedDebugPrint(kMask, "Cleared external loopback mode.\n");
    SetMode(handle, 0);
    return AnalogStatus(semaphore);
  }
  if (type == TERVO_PHY_EXT_10GT) return ChangePhy(handle, 1, 0xE400, 0, 0x8000);
  return VEK_NOT_IMPLEMENTED;
}

/* ------------------------------------------------------------------------ */
/* Dispatch and read-back                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoApplyLoopbackMode(VekAdapterHandle handle, uint32_t mode) {
  switch (mode) {
    case 0:
      return VEK_SUCCESS;
    case 1:
      (void)_VekTervoApplyMacLoopbackMode(handle);
      return VEK_SUCCESS;
    case 2:
      return _VekTervoApplyPhyLoopbackMode(handle);
    case 3:
      return _VekTervoApplyTranscieverLoopbackMode(handle);
    case 4:
      return _VekTervoApplyExternalLoopbackMode(handle);
    default:
      return VEK_NOT_IMPLEMENTED;
  }
}

VekStatus _VekTervoRevertLoopbackMode(VekAdapterHandle handle, uint32_t mode) {
  VekStatus status = VEK_SUCCESS;
  switch (mode) {
    case 0:
      break;
    case 1:
      _VekTervoRevertMacLoopbackMode(handle);
      break;
    case 2:
      status = _VekTervoRevertPhyLoopbackMode(handle);
      break;
    case 3:
      status = _VekTervoRevertTranscieverLoopbackMode(handle);
      break;
    case 4:
      status = _VekTervoRevertExternalLoopbackMode(handle);
      break;
    default:
      status = VEK_NOT_IMPLEMENTED;
      break;
  }
  SetMode(handle, 0);
  return status;
}

VekStatus _VekTervoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr || mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = 0;
  if (Reg(handle, TERVO_MAC_CONTROL) & TERVO_MAC_CONTROL_LOOPBACK) {
    *mode = 1;
    return VEK_SUCCESS;
  }
  TervoHw* hw = _VekTervoHw(handle);
  if (Ta07Kr(a) || Ta07SfpCage(a) || Ta07Sgmii(a)) {
    uint32_t value = 0;
    VekStatus status =
        _VekModuleReadSideBandRyvelRegister32(handle, TERVO_SB_PORT(hw, 0x4010), 0, &value);
    // The transceiver sequences set bit 10 on the KR and SGMII ports and
    // bit 11 on the SFP cage: either is the loopback.
    if (status == VEK_SUCCESS && (value & (Ta07SfpCage(a) ? 0x800u : 0x400u))) *mode = 3;
    return status;
  }
  if (hw->mac.fixed_link) return VEK_SUCCESS;
  uint32_t type = hw->phy.type;
  if (_VekTervoGetMediaType(handle) != 0) {
    if (a->MacType == TERVO_MACTYPE_TA01) {
      uint8_t value = 0;
      if (_VekTervoReadAnalogReg8(handle, 36, &value) == VEK_SUCCESS && (value & 0x1)) *mode = 3;
    } else if (a->MacType == TERVO_MACTYPE_TA06 && type == TERVO_PHY_KR) {
      uint32_t value = 0;
      if (_VekModuleReadSideBandRyvelRegister32(handle, TERVO_SB_PORT(hw, 0x4E08), 0, &value) ==
              VEK_SUCCESS &&
          (value & 0x20000))
        *mode = 3;
    } else if (type == TERVO_PHY_KX4) {
      uint32_t value = 0;
      if (_VekModuleReadSideBandRyvelRegister32(handle, TERVO_SB_PORT(hw, 0x4000), 1, &value) ==
              VEK_SUCCESS &&
          (value & 0x20))
        *mode = 3;
    } else if (a->MacType == TERVO_MACTYPE_TA02) {
      {
        AnalogPage page(handle);
        if (!page.Ok()) return AnalogStatus(page.status);
        page.Page(4);
        if (page.Read(134) & 0x2) *mode = 3;
      }
      if (Has(a, TERVO_QUIRK_SFI_ANALOG_LOOPBACK) &&
          ((Reg(handle, TERVO_AUTOC2) >> 16) & 0x3) == 2) {
        AnalogPage page(handle);
        if (!page.Ok()) return AnalogStatus(page.status);
        page.Page(7);
        if (page.Read(3) == 0x40) *mode = 4;
      }
    }
    return VEK_SUCCESS;
  }
  uint16_t value = 0;
  if (type == TERVO_PHY_TNX || type == TERVO_PHY_GENERIC_10G || type == TERVO_PHY_EXT_10GT) {
    VekStatus status = VEK_SUCCESS;
    if (Ta04OrLater(a)) {
      status = _VekModuleReadPhyRegister16Ex(handle, 1, 0xE400, &value);
      if (status == VEK_SUCCESS && (value & 0x8000)) {
        *mode = 4;
        return status;
      }
    }
    if (a->MacType == TERVO_MACTYPE_TA05 &&
        _VekModuleReadPhyRegister16Ex(handle, 0x1E, 0xC47A, &value) == VEK_SUCCESS &&
        (value & 0x800)) {
      *mode = 2;
      return status;
    }
    VekStatus pcs = _VekModuleReadPhyRegister16Ex(handle, 3, 0, &value);
    if (pcs == VEK_SUCCESS && (value & 0x4000)) *mode = 2;
    return Ta04OrLater(a) ? status : pcs;
  }
  if (ClauseTwentyTwo(type)) {
    VekStatus status = _VekModuleReadPhyRegister16(handle, 0, &value);
    if (status == VEK_SUCCESS && (value & 0x4000)) {
      *mode = 2;
      return status;
    }
    bool external = false;
    (void)CopperExternalBit(handle, false, &external);
    if (external) *mode = 4;
    return status;
  }
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekTervoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr || settings == nullptr) return VEK_INVALID_PARAMETER;
  if (a->MacType == TERVO_MACTYPE_TA01) (void)_VekTa01EnableTxTa14(handle);
  uint32_t current = 0;
  VekStatus status = _VekTervoGetLoopbackMode(handle, &current);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMask, "_VekTervoGetLoopbackMode failed!\n");
    return status;
  }
  if (current == settings->LoopbackMode) {
    SetMode(handle, current);
    return VEK_SUCCESS;
  }
  status = _VekTervoRevertLoopbackMode(handle, current);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMask, "_VekTervoRevertLoopbackMode failed!\n");
    return status;
  }
  status = _VekTervoApplyLoopbackMode(handle, settings->LoopbackMode);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(kMask, "_VekTervoApplyLoopbackMode failed!\n");
  return status;
}
