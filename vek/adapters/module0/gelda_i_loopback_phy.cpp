// PHY and external loopback: the PHY-loopback procedure chosen by member and
// PHY, the integrated and non-integrated PHY procedures, the chipset parts'
// loopback through their interconnect, and external loopback through the
// cable at a forced or negotiated speed.

#include <initializer_list>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kTrace = GELDA_TRACE_LINK;
constexpr uint32_t kTraceExternal = 0x101000;

// Trace texts that name the PHY family of the integrated-PHY procedure.
constexpr const char* kIntegratedPhyLoopback = "Enabling integrated copper PHY loopback mode.\n";

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

VekStatus Modify(AdapterStructure* adapter, uint32_t offset, uint32_t clear, uint32_t set) {
  return Write(adapter, offset, (Read(adapter, offset) & ~clear) | set);
}

VekStatus Phy(AdapterStructure* adapter, uint32_t reg, uint16_t value) {
  return _VekModuleWritePhyRegister16(adapter, reg, value);
}

// A register that cannot be read is not written back from a guess.
VekStatus PhyModify(AdapterStructure* adapter, uint32_t reg, uint16_t clear, uint16_t set) {
  uint16_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, reg, &value));
  return Phy(adapter, reg, static_cast<uint16_t>((value & ~clear) | set));
}

VekStatus PagedModify(AdapterStructure* adapter, uint32_t page, uint32_t reg, uint16_t clear,
                      uint16_t set) {
  uint16_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16Ex(adapter, page, reg, &value));
  return _VekModuleWritePhyRegister16Ex(adapter, page, reg,
                                        static_cast<uint16_t>((value & ~clear) | set));
}

// True when PHY register reg reads expected; a failed read is the answer.
VekStatus PhyReads(AdapterStructure* adapter, uint32_t reg, uint16_t expected, bool* match) {
  uint16_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, reg, &value));
  *match = value == expected;
  return VEK_SUCCESS;
}

void Ga40Modify(GeldaHw* hw, uint32_t reg, uint16_t clear) {
  uint16_t value = 0;
  if (gelda_read_ga40_reg(hw, reg, &value) != GELDA_SUCCESS) return;
  // The loopback set-up goes on; its own check of the PHY decides.
  (void)gelda_write_ga40_reg(hw, reg, value & static_cast<uint16_t>(~clear));
}

VekStatus Loops(bool ok) { return ok ? VEK_SUCCESS : VEK_INVALID_PARAMETER; }

bool Copper(AdapterStructure* adapter) { return _VekModuleGetMediaType(adapter) == 0; }

bool IsIn(uint32_t value, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

// A link reset that negotiates only the one ability given, and waits for it.
// The adapter's settings stay those of the loopback asked for.
// A link that does not come is not the set-up's failure (the loopback test
// tells); a device that does not answer is.
VekStatus NegotiateOnly(AdapterStructure* adapter, uint32_t advertised) {
  LinkSettings asked = adapter->Link;
  LinkSettings settings = {};
  settings.Size = VEK_LINK_SETTINGS_SIZE;
  settings.AutoNegEnabled = 1;
  settings.AutoNegAdvertisedSpeedDuplex = advertised;
  settings.WaitForAutoNeg = 1;
  VekStatus status = _VekModuleResetLink(adapter, &settings, nullptr);
  adapter->Link = asked;
  return status == VEK_ADAPTER_NO_LINK ? VEK_SUCCESS : status;
}

// The forced 10 or 100 full-duplex external loopback.
VekStatus ForcedExternal(AdapterStructure* adapter, bool hundred) {
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, hundred ? 0xA100 : 0x8100));
  VekDelayMilliseconds(10);
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, hundred ? 0x2100 : 0x0100));
  VekDelayMilliseconds(10);
  return Modify(adapter, kGeldaCtrl, kGeldaCtrlSpeedMask, hundred ? 0x1941 : 0x1841);
}

// External loopback at 1000 or at the maximum speed, by PHY and member.
// Success, 1 when the speed has no script, or the first failing access.
VekStatus GigabitExternal(AdapterStructure* adapter, uint32_t forced) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint32_t type = hw->phy_type;
  uint32_t id = hw->phy_id;
  uint64_t member = adapter->MacType;
  if (type == 3) {
    return _VekGeldaEnableGa63ExternalLoopback1000(adapter);
  }
  if (type == 4) {
    return _VekGeldaEnableGa62ExternalLoopback1000(adapter);
  }
  if (gelda_device_has_quirk(adapter->DeviceId, GELDA_QUIRK_LOOPBACK_1G_EXTERNAL)) {
    VekMaskedDebugPrint(kTrace, "Setting up 1gb external loopback\n");
    GELDA_RETURN_ON_FAILURE(NegotiateOnly(adapter, 0x20));
    VekDelayMilliseconds(1000);
    return VEK_SUCCESS;
  }
  if (IsIn(type, {2, 10, 11, 12, 13, 15})) {
    if (member <= 67) {
      GELDA_RETURN_ON_FAILURE(NegotiateOnly(adapter, 0x20));
      if (IsIn(id, {0x01410DD0, 0x01410DF0, 0x01410EA0, 0x01410DC0})) {
        GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 6, 0x12, 0, 0x8));
      } else if (id == 0x01410C90) {
        GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 6, 0x10, 0, 0x20));
      }
      GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0x13, 0, 0x80));
    } else {
      GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 6, 0x12, 0x8));
      GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 0xC00000, 0));
      GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0, 0x4000, 0x1100));
      GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0, 0, 0x0200));
      GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0, 0, 0x8000));
      GELDA_RETURN_ON_FAILURE(NegotiateOnly(adapter, 0x20));
    }
    VekDelayMilliseconds(100);
    return VEK_SUCCESS;
  }
  if (type == 9) {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, kGeldaCtrlSpeedMask, 0x1A41));
    VekDelayMilliseconds(100);
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0x0B, 0, 0x8000));
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 0, 0x11, 0, 0x1));
    for (uint32_t frame : {0x045D000Bu, 0x045E3C00u, 0x045D0011u, 0x045E7553u}) {
      GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaMdic, frame));
      VekDelayMilliseconds(100);
    }
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8140));
    VekDelayMilliseconds(100);
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 0x301, 0x10, 0x21C0));
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 0x308, 0x10, 0x0440));
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 0x308, 0x12, 0x0101));
    VekDelayMilliseconds(500);
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, kGeldaCtrlSpeedMask, 0x1A41));
    VekDelayMilliseconds(100);
    return VEK_SUCCESS;
  }
  if (type == 5 || type == 8 || member == 31) {
    VekMaskedDebugPrint(kTrace, "Setting up ga53 1gb external loopback\n");
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 6, 0x10, 0, 0x20));
    GELDA_RETURN_ON_FAILURE(NegotiateOnly(adapter, 0x20));
    VekDelayMilliseconds(1000);
    return VEK_SUCCESS;
  }
  if (type == 6) {
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x0140));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 9, 0x1B00));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x12, 0x1610));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x1F37, 0x3F1C));
    return VEK_SUCCESS;
  }
  if (member == 30) {
    VekMaskedDebugPrint(kTrace, "Setting up ga44 external loopback at 1gb\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x12, 0));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 9, 0x1B00));
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0, 0, 0x8000));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x1D, 7));
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0x1E, 0, 0x8));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x1D, 0x10));
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0x1E, 0, 0x2));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x1D, 0x12));
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0x1E, 0, 0x1));
    return VEK_SUCCESS;
  }
  if (forced == 0x8000) {
    VekMaskedDebugPrint(
        kTrace, "Warning: No script provided for this PHY so defaulting to 'max' 100mbit extlb.\n");
    return ForcedExternal(adapter, true);
  }
  VekMaskedDebugPrint(
      kTrace, "Error: 1gb or max external loopback specified but no PHY type programmed.\n");
  return Loops(false);
}

enum class Procedure { kUnsupported, kM88, kGa35 };

}  // namespace

VekStatus _VekGeldaSetIntegratedM88PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  hw->autoneg_enabled = 0;
  uint32_t media = _VekModuleGetMediaType(handle);
  if (_VekModuleGetLinkMode(handle) == _VekMakeLinkMode(3, "SGMII")) {
    uint32_t pcs = speed == 100 ? 0x3B : speed == 1000 ? 0x3D : 0x39;
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPcsLctl, 0x3F, pcs));
  }
  bool listed = IsIn(hw->phy_id, {0x01410DC0, 0x01410DF0, 0x01410C00, 0x01410EA0, 0x01410DD0});
  bool ok = true;
  if (speed == 100) {
    VekMaskedDebugPrint(kTrace, "Setting integrated PHY into loopback at 100 Mbps\n");
    if (listed) {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x16, 0));
    } else {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x10, 0x0808));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x9140));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8140));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8100));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x14, 0x0C14));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0xE100));
    }
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x6100));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, kGeldaCtrlSpeedMask, 0x19C1));
  } else if (speed == 1000) {
    VekMaskedDebugPrint(kTrace, "Setting integrated PHY into loopback at 1000 Mbps\n");
    if (listed) {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x16, 0));
    } else {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x10, 0x0808));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x9140));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8140));
    }
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4140));
    uint32_t base = Read(adapter, kGeldaCtrl) & ~kGeldaCtrlSpeedMask;
    uint32_t ctrl = base | 0x1A01;
    if (media == 3) {
      GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ctrl));
      VekDelayMilliseconds(100);
      ctrl = Read(adapter, kGeldaCtrl);
    }
    if (media != 0) {
      if ((Read(adapter, kGeldaStatus) & 1) == 0) {
        VekMaskedDebugPrint(kTrace, "Link seems unstable in PHY Loopback setup\n");
        ctrl |= 0xC0;
      }
    } else if (hw->phy_type == 2) {
      ctrl = base | 0x1A81;
    }
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ctrl));
  } else if (speed == 10) {
    VekMaskedDebugPrint(kTrace, "Setting integrated PHY into loopback at 10 Mbps\n");
    if (listed) {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x16, 0));
    } else {
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x10, 0x0808));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x9140));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8140));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8100));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x14, 0x0C04));
      GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8100));
    }
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4100));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, kGeldaCtrlSpeedMask, 0x18C1));
  } else {
    VekMaskedDebugPrint(kTrace, "Invalid speed value loopback mode \"%d\"\n", speed);
    ok = false;
  }
  GELDA_RETURN_ON_FAILURE(_VekGeldaDisableM88PhyReceiver(handle));
  VekDelayMicroseconds(500);
  return Loops(ok);
}

VekStatus _VekGeldaSetNonIntegratedPhyLoopback(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0, 0x1A81));
  GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0x10, 0x60, 0));
  (void)gelda_phy_commit(_VekGeldaHw(adapter));  // the read-back check at the end decides
  GELDA_RETURN_ON_FAILURE(_VekGeldaResetGa54ClkAndCrs(handle));
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8100));
  VekDelayMicroseconds(500);
  GELDA_RETURN_ON_FAILURE(_VekGeldaResetGa54ClkAndCrs(handle));
  GELDA_RETURN_ON_FAILURE(_VekGeldaDisableM88PhyReceiver(handle));
  GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0, 0, 0x4000));
  GELDA_RETURN_ON_FAILURE(_VekGeldaResetGa54ClkAndCrs(handle));
  bool control = false, clock = false, page = false;
  GELDA_RETURN_ON_FAILURE(PhyReads(adapter, 0, 0x4100, &control));
  GELDA_RETURN_ON_FAILURE(PhyReads(adapter, 0x14, 0x0070, &clock));
  GELDA_RETURN_ON_FAILURE(PhyReads(adapter, 0x1D, 0x001A, &page));
  return Loops(control && clock && page);
}

VekStatus _VekGeldaSetGa55Loopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  bool interconnectPhy = hw->phy_type == 6 || hw->phy_type == 8;
  if (interconnectPhy) {
    VekMaskedDebugPrint(kTrace, "Enabling ga55 ga40 phy loopback mode.\n");
    // The set-up goes on; the PHY loopback's own check decides.
    (void)gelda_write_ga40_reg(hw, 0x1F, speed == 100 ? 0x2390 : speed == 1000 ? 0x2590 : 0x2190);
    Ga40Modify(hw, 2, 0x2);
    Ga40Modify(hw, 3, 0x1000);
    if (speed < 1000) GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0x10, 0, 0x4000));
  }
  VekStatus status = VEK_INVALID_PARAMETER;
  if (interconnectPhy) {
    status = _VekGeldaSetGa51PhyLoopback(handle, speed);
  } else if (hw->phy_type == 7) {
    status = _VekGeldaSetGa37PhyLoopback(handle, speed);
  }
  if (status != VEK_SUCCESS) return Loops(false);
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 0x80000, 0x8000));
  return Loops(true);
}

VekStatus _VekGeldaSetPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  uint8_t stopped = adapter->Stopped;
  adapter->Stopped = 0;
  Procedure procedure = Procedure::kUnsupported;
  VekStatus status = VEK_INVALID_PARAMETER;
  bool chosen = false;  // a member-specific routine ran
  if (member == 3) {
    if (Copper(adapter)) {
      VekMaskedDebugPrint(kTrace, "Enabling ga02-{GC,PC} PHYloopback workaround\n");
      for (int attempt = 0; attempt < 10 && status != VEK_SUCCESS; ++attempt) {
        status = _VekGeldaSetNonIntegratedPhyLoopback(handle);
      }
      chosen = true;
    }
  } else if (member == 6) {
    if (Copper(adapter)) procedure = Procedure::kM88;
  } else if (member == 7 || member == 8 || member == 30) {
    procedure = Procedure::kM88;
  } else if (member == 11 || member == 13 || member == 20) {
    procedure = Procedure::kGa35;
  } else if (member == 31) {
    VekMaskedDebugPrint(kTrace, "Enabling ga52 for ga45 loopback mode.\n");
    status = _VekGeldaSetGa52PhyLoopback(handle, speed);
    chosen = true;
  } else if (member == 40) {
    if (hw->phy_type == 6) {
      procedure = Procedure::kGa35;
    } else {
      VekMaskedDebugPrint(kTrace, kIntegratedPhyLoopback);
      status = _VekGeldaSetGa53PhyLoopback(handle, speed);
      chosen = true;
    }
  } else if (member >= 50 && member <= 58) {
    VekMaskedDebugPrint(kTrace, "Enabling ga55 loopback mode for phy %d.\n", hw->phy_type);
    uint32_t type = hw->phy_type;
    if (type == 8) {
      status = _VekGeldaSetGa52PhyLoopback(handle, speed);
    } else if (type >= 10 && type <= 13) {
      status = _VekGeldaSetLsiPhyLoopback(handle, speed);
    } else if (type == 9) {
      status = _VekGeldaSetAthPhyLoopback(handle, speed);
    } else {
      status = _VekGeldaSetGa55Loopback(handle, speed);
    }
    chosen = true;
  } else if (member == 60 || member == 62) {
    VekMaskedDebugPrint(kTrace, "Enabling ga48/ga49/ga50/ga51 loopback mode.\n");
    status = _VekGeldaSetGa51PhyLoopback(handle, speed);
    chosen = true;
  } else if (member == 68 || member == 69) {
    VekMaskedDebugPrint(kTrace, "Enabling ga56/ga57 loopback mode.\n");
    status = _VekGa20SetGa35PhyLoopback(handle, speed);
    chosen = true;
  } else {
    VekMaskedDebugPrint(kTrace, "Falling to DEFAULT PHY LB enable\n");
    procedure = hw->phy_type == 2 ? Procedure::kM88 : Procedure::kGa35;
  }
  if (!chosen) {
    if (procedure == Procedure::kM88) {
      VekMaskedDebugPrint(kTrace, kIntegratedPhyLoopback);
      status = _VekGeldaSetIntegratedM88PhyLoopback(handle, speed);
    } else if (procedure == Procedure::kGa35) {
      VekMaskedDebugPrint(kTrace, "Enabling ga34a loopback mode.\n");
      status = _VekGeldaSetGa35PhyLoopback(handle, speed);
    } else {
      VekMaskedDebugPrint(kTrace,
                          "gelda_set_phy_loopback called on non-supported adapter.  No action.\n");
    }
  }
  if (status == VEK_SUCCESS) _VekGeldaInterface(adapter)->LoopbackMode = 2;
  adapter->Stopped = stopped;
  return Loops(status == VEK_SUCCESS);
}

VekStatus _VekGeldaSetExternalLoopback(VekAdapterHandle handle, uint32_t forced) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  bool negotiates = hw->phy_type == 9 || hw->phy_type == 10;
  bool ok = false;
  if (forced == 0x2 || forced == 0x8) {
    bool hundred = forced == 0x8;
    if (negotiates) {
      VekMaskedDebugPrint(kTraceExternal,
                          hundred ? "Using AutoNeg with only 100M FULL for external loopback\n"
                                  : "Using AutoNeg with only 10M FULL for external loopback\n");
      GELDA_RETURN_ON_FAILURE(NegotiateOnly(adapter, forced));
      GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 0x308, 0x12, 0x0101));
      VekDelayMilliseconds(500);
    } else {
      GELDA_RETURN_ON_FAILURE(ForcedExternal(adapter, hundred));
    }
    ok = true;
  } else if (forced == 0x20 || forced == 0x8000) {
    VekStatus status = GigabitExternal(adapter, forced);
    if (status != VEK_SUCCESS && status != VEK_INVALID_PARAMETER) return status;
    ok = status == VEK_SUCCESS;
  }
  if (member == 53 || member == 54) GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x6051, 0x9004));
  if (member == 67) GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 6, 0x12, 0x8));
  if (ok) _VekGeldaInterface(adapter)->LoopbackMode = 4;
  return Loops(ok);
}
