// The register sequences that put one PHY family, or the SerDes path of a
// MAC generation, into loopback; the PHY receiver switch of the integrated
// PHYs; and the line loopback of the PHYs that have one. Each routine
// answers success when loopback was set and 1 for a speed it cannot loop.

#include <initializer_list>
#include <utility>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kTrace = GELDA_TRACE_LINK;
constexpr uint32_t kTraceLinkPoll = 0x101000;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

VekStatus Modify(AdapterStructure* adapter, uint32_t offset, uint32_t clear, uint32_t set) {
  return Write(adapter, offset, (Read(adapter, offset) & ~clear) | set);
}

bool Chipset(uint64_t member) { return member >= 50 && member <= 58; }

VekStatus Phy(AdapterStructure* adapter, uint32_t reg, uint16_t value) {
  return _VekModuleWritePhyRegister16(adapter, reg, value);
}

// Register writes in order, every one made; the first failure is kept.
VekStatus PhyScript(AdapterStructure* adapter,
                    std::initializer_list<std::pair<uint32_t, uint16_t>> writes) {
  VekStatus status = VEK_SUCCESS;
  for (const auto& write : writes) {
    VekStatus written = Phy(adapter, write.first, write.second);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

// A register that cannot be read is not written back from a guess (its
// other bits would come back as 0); the read's failure is the answer.
VekStatus PhyModify(AdapterStructure* adapter, uint32_t reg, uint16_t clear, uint16_t set) {
  uint16_t value = 0;
  VekStatus status = _VekModuleReadPhyRegister16(adapter, reg, &value);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWritePhyRegister16(adapter, reg, static_cast<uint16_t>((value & ~clear) | set));
}

VekStatus PagedModify(AdapterStructure* adapter, uint32_t page, uint32_t reg, uint16_t clear,
                      uint16_t set) {
  uint16_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16Ex(adapter, page, reg, &value));
  return _VekModuleWritePhyRegister16Ex(adapter, page, reg,
                                        static_cast<uint16_t>((value & ~clear) | set));
}

VekStatus Loops(bool ok) { return ok ? VEK_SUCCESS : VEK_INVALID_PARAMETER; }

VekStatus InvalidSpeed(uint32_t speed) {
  VekMaskedDebugPrint(kTrace, "Invalid speed value loopback mode \"%d\"\n", speed);
  VekDelayMicroseconds(500);
  return Loops(false);
}

// The device control word that forces a speed at full duplex with the link
// set; the chipset parts also keep their link-up bit.
uint32_t ForcedControl(AdapterStructure* adapter, uint32_t speed) {
  uint32_t bits = speed == 10 ? 0x1801 : speed == 100 ? 0x1901 : 0x1A01;
  if (Chipset(adapter->MacType)) bits |= 0x40;
  return (Read(adapter, kGeldaCtrl) & ~kGeldaCtrlSpeedMask) | bits;
}

// The PCS link check of the SerDes script: a link that is down is forced
// up (extra clears bit 16 of the link control on the way).
VekStatus SerdesLinkCheck(AdapterStructure* adapter, uint32_t extraClear) {
  uint32_t status = Read(adapter, kGeldaPcsLstat);
  VekMaskedDebugPrint(kTrace, "_VekGeldaSetSerdesLoopback: GELDA_PCS_LSTAT reads 0x%08x\n", status);
  if ((status & 0x10) != 0) {
    VekMaskedDebugPrint(kTrace, "_VekGeldaSetSerdesLoopback: Link is up\n");
  } else {
    VekMaskedDebugPrint(kTrace, "_VekGeldaSetSerdesLoopback: Link is down\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPcsLctl, extraClear, 0x3D));
    VekMaskedDebugPrint(kTrace, "_VekGeldaSetSerdesLoopback: setting ILOS\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0, 0x80));
  }
  VekMaskedDebugPrint(kTrace, "_VekGeldaSetSerdesLoopback: setting SerDes loopback mode\n");
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaMphyControl, 0x0410));
  VekDelayMilliseconds(10);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaSetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  _VekGeldaHw(adapter)->autoneg_enabled = 0;
  if (speed == 100) {
    VekMaskedDebugPrint(kTrace, "Setting ga34 PHY into loopback at 100 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x6100));
  } else if (speed == 1000) {
    VekMaskedDebugPrint(kTrace, "Setting ga34 PHY into loopback at 1000 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4140));
    VekDelayMilliseconds(250);
  } else if (speed == 10) {
    VekMaskedDebugPrint(kTrace, "Setting ga34 PHY into loopback at 10 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4100));
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 16, 0, 0x4000));
  } else {
    return InvalidSpeed(speed);
  }
  uint32_t ctrl = ForcedControl(adapter, speed);
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ctrl));
  if (_VekModuleGetMediaType(handle) != 0 && (Read(adapter, kGeldaStatus) & 1) == 0) ctrl |= 0xC0;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ctrl));
  VekDelayMicroseconds(500);
  return Loops(true);
}

VekStatus _VekGa20SetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  if (speed != 10 && speed != 100 && speed != 1000) {
    VekDelayMicroseconds(500);
    return Loops(false);
  }
  VekMaskedDebugPrint(kTrace, speed == 10    ? "Setting ga20 PHY into loopback at 10 Mbps\n"
                              : speed == 100 ? "Setting ga20 PHY into loopback at 100 Mbps\n"
                                             : "Setting ga20 PHY into loopback at 1000 Mbps\n");
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 0xC00000, 0));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, ForcedControl(adapter, speed)));
  uint16_t mode = speed == 10 ? 4 : speed == 100 ? 5 : 6;
  GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 2, 21, 0x7, static_cast<uint16_t>(0x4000 | mode)));
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, speed == 10 ? 0xC100 : speed == 100 ? 0xE100 : 0xC140));
  VekDelayMilliseconds(250);
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, speed == 10 ? 0x4100 : speed == 100 ? 0x6100 : 0x4140));
  VekDelayMilliseconds(250);
  VekDelayMicroseconds(500);
  return Loops(true);
}

VekStatus _VekGeldaSetGa37PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  _VekGeldaHw(adapter)->autoneg_enabled = 0;
  uint32_t bits = 0;
  if (speed == 10) {
    VekMaskedDebugPrint(kTrace, "Setting GA37 PHY into loopback at 10 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4100));
    bits = 0x1841;
  } else if (speed == 100 || speed == 1000) {
    // A 10/100 PHY: gigabit loops at 100.
    VekMaskedDebugPrint(kTrace, "Setting GA37 PHY into loopback at 100 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x6100));
    bits = 0x1941;
  } else {
    return InvalidSpeed(speed);
  }
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, kGeldaCtrl, (Read(adapter, kGeldaCtrl) & ~kGeldaCtrlSpeedMask) | bits));
  VekDelayMicroseconds(500);
  return Loops(true);
}

VekStatus _VekGeldaSetLsiPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  if (_VekGeldaHw(adapter)->phy_type == 11) {
    VekMaskedDebugPrint(kTrace, "Entering ga42 special PHY setup\n");
    GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 21, 0x8, 0));
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 776, 18, 0, 0x1));
    GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 0, 19, 0x8001));
  }
  // Anything but 10 or 100 loops at gigabit.
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, speed == 10 ? 0x4100 : speed == 100 ? 0x6100 : 0x4140));
  VekDelayMilliseconds(500);
  return Loops(true);
}

VekStatus _VekGeldaSetAthPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  VekMaskedDebugPrint(kTrace, "Enabling Ath PHY Loopback\n");
  if (speed == 10) {
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4100));
  } else if (speed == 100) {
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x6100));
  } else {
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 20, 0x002C));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4140));
  }
  static const uint16_t kDebugPairs[][2] = {{0x29, 0}, {0x11, 0}, {0x0B, 0}, {0x03, 0x03FF}};
  for (const auto& pair : kDebugPairs) {
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 29, pair[0]));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 30, pair[1]));
  }
  VekDelayMilliseconds(250);
  GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 769, 16, 0x21C0));
  GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 776, 16, 0x0440));
  GELDA_RETURN_ON_FAILURE(_VekModuleWritePhyRegister16Ex(adapter, 776, 18, 0x0101));
  VekDelayMilliseconds(500);
  return Loops(true);
}

VekStatus _VekGeldaSetGa51PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  if (speed == 1000) {
    VekMaskedDebugPrint(kTrace, "Setting ga51 PHY into loopback at 1000 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x4140));
  } else if (speed == 100) {
    VekMaskedDebugPrint(kTrace, "Setting ga51 PHY into loopback at 100 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x6100));
  }
  VekStatus result = _VekGeldaSetGa35PhyLoopback(handle, speed);
  // Up to 5 s for the looped link; the routine's answer does not depend on it.
  for (uint32_t n = 0; n < 5000; n += 10) {
    uint32_t status = Read(adapter, kGeldaStatus);
    if ((status & 3) != 0) {
      VekMaskedDebugPrint(kTraceLinkPoll, "ga51 link up indication after %d iterations\n", n);
      if (speed == 1000) {
        if ((status & 0x80) != 0) {
          VekMaskedDebugPrint(kTraceLinkPoll,
                              "ga51 1gb loopback link detected after %d iterations\n", n);
          break;
        }
      } else if (speed == 100) {
        if ((status & 0x40) != 0) {
          VekMaskedDebugPrint(kTraceLinkPoll,
                              "ga51 100mbit loopback link detected after %d iterations\n", n);
          break;
        }
      } else {
        VekMaskedDebugPrint(kTraceLinkPoll,
                            "ga51 10mbit loopback link detected after %d iterations\n", n);
        break;
      }
    }
    VekDelayMilliseconds(10);
  }
  return result;
}

VekStatus _VekGeldaSetGa52PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  uint64_t member = adapter->MacType;
  if (member == 31) GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0, 0x80));
  // Every speed but 1000 and 100 is programmed, and looped, as 10.
  if (speed != 1000 && speed != 100) speed = 10;
  VekMaskedDebugPrint(kTrace, speed == 1000  ? "Setting ga52 PHY into loopback at 1000 Mbps\n"
                              : speed == 100 ? "Setting ga52 PHY into loopback at 100 Mbps\n"
                                             : "Setting ga52 PHY into loopback at 10 Mbps\n");
  GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 2, 21, 0x7,
                                      speed == 1000  ? 6
                                      : speed == 100 ? 5
                                                     : 4));
  GELDA_RETURN_ON_FAILURE(PhyModify(adapter, 0, 0, 0x8000));
  VekDelayMilliseconds(1);
  if (member != 31) {
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 769, 16, 0, 0x000C));
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 776, 16, 0, 0x0040));
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 769, 16, 0, 0x0040));
    GELDA_RETURN_ON_FAILURE(PagedModify(adapter, 769, 20, 0, 0x0400));
  }
  return _VekGeldaSetGa35PhyLoopback(handle, speed);
}

VekStatus _VekGeldaSetGa53PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  AdapterStructure* adapter = handle;
  _VekGeldaHw(adapter)->autoneg_enabled = 0;
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x1830, 0x01CC));
  uint16_t final = 0;
  if (speed == 100) {
    VekMaskedDebugPrint(kTrace, "Setting ga53 PHY into loopback at 100 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x55, 0x1045));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0xA100));
    final = 0x6100;
  } else if (speed == 1000) {
    VekMaskedDebugPrint(kTrace, "Setting ga53 PHY into loopback at 1000 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x55, 0x1046));
    final = 0x4140;
  } else if (speed == 10) {
    VekMaskedDebugPrint(kTrace, "Setting ga53 PHY into loopback at 10 Mbps\n");
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0x55, 0x1044));
    GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x8100));
    final = 0x4100;
  } else {
    VekMaskedDebugPrint(kTrace, "Invalid speed value loopback mode \"%d\"\n", speed);
    uint16_t control = 0;
    // Read back for the trace only: the speed is refused whatever it reads.
    (void)_VekModuleReadPhyRegister16(adapter, 0, &control);
    return Loops(false);
  }
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, final));
  uint16_t control = 0;
  // The register read back, as the PHY needs before it loops; its failure is the answer.
  GELDA_RETURN_ON_FAILURE(_VekModuleReadPhyRegister16(adapter, 0, &control));
  return Loops(true);
}

VekStatus _VekGeldaResetGa54ClkAndCrs(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  VekStatus first = PhyModify(adapter, 20, 0, 0x0070);
  VekStatus second = PhyModify(adapter, 16, 0, 0x0800);
  return first != VEK_SUCCESS ? first : second;
}

VekStatus _VekGeldaEnableGa62ExternalLoopback1000(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x0140));
  VekDelayMilliseconds(10);
  static const uint16_t kScript[][2] = {{9, 0x1A00},      {18, 0x0C10},     {18, 0x1C10},
                                        {0x1F35, 0x0065}, {0x1837, 0x3F7C}, {0x1437, 0x3FDC},
                                        {0x1237, 0x3F7C}, {0x1137, 0x3FDC}};
  for (const auto& step : kScript) GELDA_RETURN_ON_FAILURE(Phy(adapter, step[0], step[1]));
  VekDelayMilliseconds(50);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaEnableGa63ExternalLoopback1000(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrl, 0x40));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, 0x803E));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCtrlExt, 0x0DD0));
  GELDA_RETURN_ON_FAILURE(Phy(adapter, 0, 0x0140));
  VekDelayMilliseconds(10);
  static const uint16_t kScript[][2] = {{9, 0x1A00},      {18, 0x0C10}, {18, 0x1C10},
                                        {0x1F37, 0x0076}, {0x1F33, 1},  {0x1F33, 0}};
  for (const auto& step : kScript) GELDA_RETURN_ON_FAILURE(Phy(adapter, step[0], step[1]));
  VekDelayMilliseconds(50);
  return VEK_SUCCESS;
}

// The four writes of the receiver switch are all made; the first that
// fails is the answer.
VekStatus _VekGeldaDisableM88PhyReceiver(VekAdapterHandle handle) {
  return PhyScript(handle, {{29, 0x1F}, {30, 0x8FFC}, {29, 0x1A}, {30, 0x8FF0}});
}

VekStatus _VekGeldaEnableM88PhyReceiver(VekAdapterHandle handle) {
  return PhyScript(handle, {{29, 0x1F}, {30, 0}, {29, 0x1A}, {30, 0}});
}

VekStatus _VekGeldaSetSerdesLoopback(VekAdapterHandle handle) {
  AdapterStructure* adapter = handle;
  uint64_t member = adapter->MacType;
  _VekGeldaInterface(adapter)->LoopbackMode = 3;
  if (member == 20) {
    VekMaskedDebugPrint(kTrace, "Fiber/SerDes ga47 script running.\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0, 0x40));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, 0x0178, 0x80000000, 0));
    if ((Read(adapter, kGeldaStatus) & 2) == 0)
      GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0, 0x80));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaMphyControl, 0x0410));
    VekDelayMilliseconds(10);
  } else if (member == 62) {
    VekMaskedDebugPrint(kTrace, "Fiber/SerDes ga49 script running.\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRctl, 0, 0xC0));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaMphyControl, 0x0410));
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaCtrl, (Read(adapter, kGeldaCtrl) & 0xE7FFFFF7) | 0x41));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaInterconnect, 0x4, 0));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPcsLctl, 0x10000, 0x3D));
  } else if (member == 60 || member == 61) {
    VekMaskedDebugPrint(kTrace, "Fiber/SerDes ga48 script running.\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrl, 0x80, 0));
    GELDA_RETURN_ON_FAILURE(SerdesLinkCheck(adapter, 0));
  } else if (member > 63) {
    VekMaskedDebugPrint(kTrace, "Fiber/SerDes ga50 script running.\n");
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaCtrl, (Read(adapter, kGeldaCtrl) & 0xE7FFFF7F) | 0x41));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRctl, 0, 0xC0));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaInterconnect, 0x4, 0));
    if (member <= 67) GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPcsConfig, 0, 0x1));
    GELDA_RETURN_ON_FAILURE(SerdesLinkCheck(adapter, 0x10000));
  } else {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRctl, 0, 0xC0));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetMarvellLineLoopback(VekAdapterHandle handle, uint8_t enable, uint32_t page,
                                          uint32_t reg) {
  AdapterStructure* adapter = handle;
  if (enable) {
    LinkState state = {};
    state.Size = sizeof(state);
    GELDA_RETURN_ON_FAILURE(_VekModuleGetLinkState(handle, &state));
    if (state.LoopbackMode != 0) return VEK_NOT_IMPLEMENTED;
  }
  uint16_t value = 0;
  // A register that cannot be read is not written back from a guess.
  VekStatus status = _VekModuleReadPhyRegister16Ex(adapter, page, reg, &value);
  if (status != VEK_SUCCESS) return status;
  value = enable ? static_cast<uint16_t>(value | 0x4000) : static_cast<uint16_t>(value & ~0x4000);
  return _VekModuleWritePhyRegister16Ex(adapter, page, reg, value);
}

VekStatus _VekGeldaSetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (_VekModuleGetMediaType(handle) != 0) return VEK_NOT_IMPLEMENTED;
  GeldaHw* hw = _VekGeldaHw(adapter);
  if (hw->phy_type == 8 || hw->phy_type == 5) {
    return _VekGeldaSetMarvellLineLoopback(handle, enable, 2, 21);
  }
  if (adapter->MacType == 30 && hw->phy_type == 2) {
    return _VekGeldaSetMarvellLineLoopback(handle, enable, 0, 20);
  }
  return VEK_NOT_IMPLEMENTED;
}
