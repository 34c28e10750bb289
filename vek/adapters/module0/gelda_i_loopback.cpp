// Loopback modes: the dispatcher by mode, member and PHY, MAC loopback and
// the mode in effect as the hardware shows it.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kTraceLoopback = 0x1000;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

bool Chipset(uint64_t member) { return member >= 50 && member <= 58; }

VekStatus PhyClear(AdapterStructure* adapter, uint32_t page, uint32_t reg, uint16_t bits) {
  uint16_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16Ex(adapter, page, reg, &value));
  return _VekModuleWritePhyRegister16Ex(adapter, page, reg, static_cast<uint16_t>(value & ~bits));
}

VekStatus AsStatus(bool ok) { return ok ? VEK_SUCCESS : VEK_INVALID_PARAMETER; }

// Loopback off: MAC loopback bits, the SerDes or PHY loopback undone.
VekStatus ClearLoopback(AdapterStructure* adapter, uint32_t media) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  VekMaskedDebugPrint(kTraceLoopback, "Ensuring loopback mode is not set.\n");
  block->LoopbackMode = 0;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, Read(adapter, kGeldaRctl) & ~0xC0u));
  if (media != 0) {
    if (member == 20 || member > 59) GELDA_RETURN_ON_FAILURE(Write(adapter, 0x0024, 0x400));
    if (member == 40 && adapter->SavedExtendedControl != nullptr) {
      uint32_t saved = *static_cast<uint32_t*>(adapter->SavedExtendedControl);
      VekMaskedDebugPrint(kTraceLoopback, "Writing 0x%08x to CTRL_EXT\n", saved);
      GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrlExt, saved));
    }
  } else {
    uint32_t id = hw->phy_id;
    if (id == 0x01410DD0 || id == 0x01410DC0 || id == 0x01410DF0 || id == 0x01410EA0) {
      GELDA_RETURN_ON_FAILURE(PhyClear(adapter, 6, 0x12, 0x8));
    } else if (id == 0x01410C90) {
      GELDA_RETURN_ON_FAILURE(PhyClear(adapter, 6, 0x10, 0x20));
    }
    uint16_t control = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, 0, &control));
    if ((control & 0x4000) != 0) {
      GELDA_RETURN_ON_FAILURE(
          _VekModuleWritePhyRegister16(adapter, 0, static_cast<uint16_t>(control & ~0x4000)));
      VekMaskedDebugPrint(kTraceLoopback, "Resetting PHY via shared code\n");
      (void)gelda_phy_hw_reset(hw);  // the clearing goes on; the PHY bit is already cleared
    }
  }
  if (member == 67) GELDA_RETURN_ON_FAILURE(_VekGeldaSetMphyGbeMode(adapter));
  block->LoopbackMode = 0;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaSetLoopbackMode(VekAdapterHandle handle, uint32_t mode) {
  AdapterStructure* adapter = handle;
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  uint64_t member = adapter->MacType;
  uint32_t media = _VekModuleGetMediaType(handle);
  uint32_t index = 0;
  // The trace mask only: the set-up carries on untraced without it.
  (void)VekDebugPrintCheckAndPushMask(kTraceLoopback, VEK_DEBUG_REG_WRITE, &index, 1);
  VekStatus status = VEK_INVALID_PARAMETER;
  // The MPHY back in its normal mode before another loopback (the system-on-chip member).
  VekStatus mphy = VEK_SUCCESS;
  if (mode > 5) {
    VekMaskedDebugPrint(kTraceLoopback,
                        "Invalid Loopback Mode %x specified - not setting loopback.\n", mode);
    // The mode is refused whatever the MPHY does.
    if (member == 67) (void)_VekGeldaSetMphyGbeMode(adapter);
    block->LoopbackMode = 0;
    adapter->Link.LoopbackMode = 0;
  } else if (mode == 0) {
    status = ClearLoopback(adapter, media);
  } else if (mode == 1) {
    VekMaskedDebugPrint(kTraceLoopback, "Setting MAC loopback mode.\n");
    if (member == 67) mphy = _VekGeldaSetMphyGbeMode(adapter);
    if (mphy == VEK_SUCCESS) status = _VekGeldaSetMacLoopback(handle, 0);
  } else if (mode == 2) {
    if (member == 67) mphy = _VekGeldaSetMphyGbeMode(adapter);
    GeldaHw* hw = _VekGeldaHw(adapter);
    if (mphy != VEK_SUCCESS) {
      status = mphy;
    } else if (hw->fpga_board &&
               !gelda_device_has_quirk(adapter->DeviceId, GELDA_QUIRK_NO_CABLE_LOOPBACK)) {
      // Test boards loop through the cable at a fixed speed.
      adapter->Link.AutoNegEnabled = 0;
      adapter->Link.LoopbackMode = 4;
      adapter->Link.ForcedSpeedDuplex =
          gelda_device_has_quirk(adapter->DeviceId, GELDA_QUIRK_CABLE_LOOPBACK_SPEED_8) ? 0x8 : 0x2;
      status = _VekGeldaSetExternalLoopback(handle, adapter->Link.ForcedSpeedDuplex);
    } else {
      uint32_t forced = adapter->Link.ForcedSpeedDuplex;
      uint32_t speed = forced == 0x2 ? 10 : forced == 0x8 ? 100 : 1000;
      VekMaskedDebugPrint(kTraceLoopback, speed == 10    ? "Setting PHY loopback mode at 10mbit.\n"
                                          : speed == 100 ? "Setting PHY loopback mode at 100mbit.\n"
                                                         : "Setting PHY loopback mode at 1gb.\n");
      status = _VekGeldaSetPhyLoopback(handle, speed);
    }
  } else if (mode == 3) {
    VekMaskedDebugPrint(kTraceLoopback, "Setting transceiver loopback mode.\n");
    if (member == 67) mphy = _VekGeldaSetMphyGbeMode(adapter);
    if (mphy != VEK_SUCCESS) {
      status = mphy;
    } else if (member >= 6 && member <= 8) {
      adapter->Link.LoopbackMode = 2;
      status = _VekGeldaSetLoopbackMode(handle, 2);
    } else if (media != 0) {
      status = _VekGeldaSetSerdesLoopback(handle);
    }
  } else if (mode == 4) {
    if (member == 67) mphy = _VekGeldaSetMphyGbeMode(adapter);
    if (mphy == VEK_SUCCESS) {
      status = _VekGeldaSetExternalLoopback(handle, adapter->Link.ForcedSpeedDuplex);
    }
  } else {
    VekMaskedDebugPrint(kTraceLoopback, "Setting mPHY loopback mode.\n");
    bool ok = Write(adapter, kGeldaCtrl,
                    (Read(adapter, kGeldaCtrl) & ~kGeldaCtrlSpeedMask) | 0x1A41) == VEK_SUCCESS &&
              Write(adapter, 0x4208, (Read(adapter, 0x4208) & ~0x10000u) | 0x39) == VEK_SUCCESS &&
              _VekGeldaSetMphyLoopbackInGa64Mode(handle) == VEK_SUCCESS;
    block->LoopbackMode = ok ? 5 : 0;
    status = AsStatus(ok);
  }
  VekDebugPrintCheckAndPopMask(kTraceLoopback, index);
  return status == VEK_SUCCESS ? VEK_SUCCESS : VEK_INVALID_PARAMETER;
}

VekStatus _VekGeldaGetLoopbackMode(AdapterStructure* adapter, uint32_t* mode, uint32_t media) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  uint64_t member = adapter->MacType;
  uint32_t stored = block->LoopbackMode;
  uint32_t result = 0;
  if (Chipset(member)) {
    GeldaHw* hw = _VekGeldaHw(adapter);
    if (hw->phy_type == 7) {
      result = stored;
    } else {
      uint16_t value = 0;
      (void)gelda_read_ga40_reg(hw, 3, &value);  // a failed read leaves 0: the stored mode
      uint32_t bits = value >> 12 & 3;
      result = bits == 2 ? 2 : bits != 0 ? 1 : stored;
    }
  } else {
    uint32_t bits = Read(adapter, kGeldaRctl) >> 6 & 3;
    if (bits == 1) {
      result = 1;
    } else if (bits == 3) {
      result = 3;
    } else if (media != 0 && member <= 7) {
      result = stored;
    } else {
      uint16_t control = 0;
      VekStatus status = _VekModuleReadPhyRegister16(adapter, 0, &control);
      if (status != VEK_SUCCESS) return status;
      result = (control & 0x4000) != 0 ? 2 : stored;
    }
  }
  if (result == 0 || result == 0xFFFF) result = stored;
  if (mode != nullptr) *mode = result;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetMacLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)speed;
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  uint32_t media = _VekModuleGetMediaType(handle);
  VekMaskedDebugPrint(kTraceLoopback, "_VekGeldaSetMacLoopback\n");
  if (member == 54 || member == 55 || member == 57 || member == 58) {
    GELDA_RETURN_ON_FAILURE(_VekVrk2ConfigureJumboFrames(handle, 0));
  }
  if (Chipset(member)) {
    VekMaskedDebugPrint(kTraceLoopback, "Starting ga40 loopback script.\n");
    GeldaStatus script = gelda_write_ga40_reg(hw, 2, 0x05CC);
    if (script == GELDA_SUCCESS) script = gelda_write_ga40_reg(hw, 3, 0x1000);
    if (hw->fpga_board) {
      if (script == GELDA_SUCCESS) script = gelda_write_ga40_reg(hw, 0x1F, 0x2110);
      if (script == GELDA_SUCCESS) script = gelda_write_ga40_reg(hw, 0x1F, 0x2190);
    } else if (script == GELDA_SUCCESS) {
      script = gelda_write_ga40_reg(hw, 0x1F, 0x2590);
    }
    if (script != GELDA_SUCCESS) return VEK_HARDWARE_FAILURE;
    VekMaskedDebugPrint(kTraceLoopback, "Ending ga40 loopback script.\n");
    VekDelayMilliseconds(500);
  }
  uint32_t ctrl = Read(adapter, kGeldaCtrl);
  if (media == 0) {
    uint16_t status = 0;
    // Dummy read: the link bit latches low, the second read counts.
    (void)_VekModuleReadPhyRegister16(adapter, 1, &status);
    GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, 1, &status));
    if ((status & 4) == 0 && !Chipset(member)) {
      VekMaskedDebugPrint(kTraceLoopback, "Setting I_LOS because link is down.\n");
      ctrl |= 0x80;
    }
  } else if (member == 40) {
    VekMaskedDebugPrint(kTraceLoopback,
                        "ha05 Fiber/SerDes MAC Loopback - clearing bits 22 & 23 of EXT CTRL\n");
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaCtrlExt, Read(adapter, kGeldaCtrlExt) & ~0xC00000u));
  }
  if (!Chipset(member)) ctrl &= ~kGeldaCtrlSpeedMask;
  ctrl |= hw->phy_type == 7 ? 0x1941 : 0x1A41;
  if (hw->fpga_board && hw->mac_type == 30) {
    VekMaskedDebugPrint(kTraceLoopback, "FPGA detected, using 10mb speed\n");
    ctrl &= ~kGeldaCtrlSpeedMask;
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ctrl));
  if (!Chipset(member))
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, Read(adapter, kGeldaRctl) | 0x40));
  if (media != 0 && member == 40) {
    VekMaskedDebugPrint(kTraceLoopback, "Writing 0x1F0582 to GA40 CTRL\n");
    GELDA_RETURN_ON_FAILURE(Write(adapter, 0x0034, 0x1F0582));
  }
  if (member == 31) {
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16(adapter, 0, 0x2140));
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16(adapter, 0, 0xA140));
  } else if (member == 62) {
    uint16_t control = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, 0, &control));
    GELDA_RETURN_ON_FAILURE(
        _VekModuleWritePhyRegister16(adapter, 0, static_cast<uint16_t>(control & ~0x1000)));
  }
  VekMaskedDebugPrint(kTraceLoopback, "MAC Loop Back Set\n");
  _VekGeldaInterface(adapter)->LoopbackMode = 1;
  return VEK_SUCCESS;
}
