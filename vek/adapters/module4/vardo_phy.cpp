// Module 4's PHYs: identification from the EEPROM, clause-22 and clause-45
// MDIO frames through the indexed frame register, the ten-gigabit PHYs'
// firmware start and heartbeat, and the resets and set-up by PHY type.

#include "vek/adapters/module4/module4.h"

namespace {

const uint32_t kSetupMask = VEK_DEBUG_DEVICE_SETUP;

// A clause-22 frame has no completion bit; it is given this long.
const uint32_t kClause22FrameMs = 3;
const uint32_t kFrameDonePolls = 1000;

// Section 2's PHY words (from its start).
const uint32_t kPhyTypeWord = 12;
const uint32_t kPhyAddressWord = 56;

struct PhyScriptRow {
  uint32_t mmd;
  uint32_t reg;
  uint16_t value;
};

// The PHY address sits in bits 27-23 and the MMD (with the port term that
// reaches the second port's PHY) in bits 23-18: masked so that a caller's
// value never reaches the start and operation bits.
uint32_t FrameAddress(VardoInterface* vardo) { return (vardo->PhyAddress & 0x1Fu) << 23; }
uint32_t FrameDevice(uint32_t device) { return (device & 0x3Fu) << 18; }

bool TypeHasTenGigabitFirmware(uint32_t type) { return type == 4 || type == 8; }

// The MDIO frame register: all ones is a card that no longer answers (a
// frame's start and turnaround bits never read so), not a register value.
VekStatus ReadFrame(VekAdapterHandle handle, uint32_t* frame) {
  VekStatus status = _VekVardoReadIndexedMacRegister32(handle, VARDO_MDIO_FRAME, frame);
  if (status != VEK_SUCCESS) return status;
  if (VardoGone(*frame)) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ | VEK_DEBUG_PHY_WRITE,
                        "PHY frame register reads all ones: the card does not answer\n");
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

// Identification runs once, while the type is still unknown.
VekStatus EnsureIdentified(VekAdapterHandle handle, VardoInterface* vardo) {
  return vardo->PhyType == 0 ? _VekVardoIdentifyPhy(handle) : VEK_SUCCESS;
}

VekStatus WritePort(VekAdapterHandle handle, VardoInterface* vardo, uint32_t mmd, uint32_t reg,
                    uint16_t value) {
  return _VekModuleWritePhyRegister16Ex(handle, vardo->Port * 32u + mmd, reg, value);
}

// The first failure of a sequence of steps that goes on past it.
void Keep(VekStatus* first, VekStatus status) {
  if (*first == VEK_SUCCESS && status != VEK_SUCCESS) *first = status;
}

// Every row is written; the first write that failed is the result.
VekStatus RunScript(VekAdapterHandle handle, VardoInterface* vardo, const PhyScriptRow* rows,
                    uint32_t count) {
  VekStatus first = VEK_SUCCESS;
  for (uint32_t i = 0; i < count; ++i)
    Keep(&first, WritePort(handle, vardo, rows[i].mmd, rows[i].reg, rows[i].value));
  return first;
}

// A clause-22 register, the fallback when the read fails; the failure is
// kept in *first.
uint16_t ReadOr(VekAdapterHandle handle, uint32_t reg, uint16_t fallback, VekStatus* first) {
  uint16_t value = fallback;
  VekStatus status = _VekModuleReadPhyRegister16(handle, reg, &value);
  Keep(first, status);
  return status == VEK_SUCCESS ? value : fallback;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoIdentifyPhy(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (vardo->PhyType != 0) return VEK_SUCCESS;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  uint32_t pair = vardo->Port < 2 ? 0u : 1u;
  bool highByte = (vardo->Port % 2) == 0;

  uint16_t word = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, start + kPhyTypeWord + pair, &word);
  if (status == VEK_SUCCESS) {
    uint32_t type = highByte ? word >> 8 : word & 0xFFu;
    vardo->TenGigabitPhy = type == 4 || type == 8 || type > 8 ? 1 : 0;
    vardo->Clause22Phy = type == 2 || type == 5 ? 1 : 0;
    vardo->PhyType = type > 10 ? 10 : type;
  }
  status = _VekModuleReadEeprom16(handle, start + kPhyAddressWord + pair, &word);
  if (status == VEK_SUCCESS) vardo->PhyAddress = highByte ? word >> 8 : word & 0xFFu;
  VekMaskedDebugPrint(kSetupMask, "_VekVardoIdentifyPhy: Phy identified as PHY TYPE %d.\n",
                      static_cast<int>(vardo->PhyType));
  VekMaskedDebugPrint(kSetupMask, "_VekVardoIdentifyPhy: Phy address set to %d.\n",
                      static_cast<int>(vardo->PhyAddress));
  return status;
}

uint32_t _VekVardoGetPhyAddress(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  return vardo != nullptr ? vardo->PhyAddress : 0xFFFFFFFFu;
}

VekStatus _VekVardoGetPhyId(VekAdapterHandle handle, uint32_t* id) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || id == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->PhyId == 0 && vardo->PhyType >= 4 && vardo->PhyType <= 9) {
    uint16_t high = 0;
    uint16_t low = 0;
    status = _VekModuleReadPhyRegister16Ex(handle, 1, 2, &high);
    if (status == VEK_SUCCESS) status = _VekModuleReadPhyRegister16Ex(handle, 1, 3, &low);
    // An identifier half read is none, and is not kept.
    if (status != VEK_SUCCESS) return status;
    vardo->PhyId = static_cast<uint32_t>(high) << 16 | (low & 0xFFF0u);
    vardo->PhyRevision = low & 0xFu;
  }
  *id = vardo->PhyId;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* MDIO                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoCheckPhyInterruptStatus(VekAdapterHandle handle) {
  uint32_t status = 0;
  for (uint32_t i = 0; i < kFrameDonePolls; ++i) {
    // A read that failed is the card gone.
    if (_VekVardoReadIndexedMacRegister32(handle, VARDO_MDIO_STATUS, &status) != VEK_SUCCESS) {
      status = 0xFFFFFFFFu;
    }
    // All ones is a card that no longer answers, not a finished frame; no
    // wait brings it back.
    if (VardoGone(status)) break;
    if ((status & 1u) != 0) {
      return _VekVardoWriteIndexedMacRegister32(handle, VARDO_MDIO_STATUS, 1);
    }
    VekDelayMicroseconds(1);
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ | VEK_DEBUG_PHY_WRITE,
                      "PHY Not Responding, interrupt Status = 0x%X.\n", status);
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekVardoReadPhyRegisterClause45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                           uint16_t* value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t target = FrameAddress(vardo) | FrameDevice(device);
  VekStatus status = _VekVardoWriteIndexedMacRegister32(
      handle, VARDO_MDIO_FRAME, VARDO_MDIO_C45_ADDRESS | target | (reg & 0xFFFFu));
  if (status == VEK_SUCCESS) status = _VekVardoCheckPhyInterruptStatus(handle);
  if (status != VEK_SUCCESS) return status;
  status =
      _VekVardoWriteIndexedMacRegister32(handle, VARDO_MDIO_FRAME, VARDO_MDIO_C45_READ | target);
  if (status == VEK_SUCCESS) status = _VekVardoCheckPhyInterruptStatus(handle);
  if (status != VEK_SUCCESS) return status;
  uint32_t frame = 0;
  status = ReadFrame(handle, &frame);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint16_t>(frame);
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "_VekVardoReadPhyRegisterClause45 returned value %d.\n",
                      static_cast<int>(*value));
  return VEK_SUCCESS;
}

VekStatus _VekVardoWritePhyRegisterClause45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                            uint16_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t target = FrameAddress(vardo) | FrameDevice(device);
  VekStatus status = _VekVardoWriteIndexedMacRegister32(
      handle, VARDO_MDIO_FRAME, VARDO_MDIO_C45_ADDRESS | target | (reg & 0xFFFFu));
  if (status == VEK_SUCCESS) status = _VekVardoCheckPhyInterruptStatus(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekVardoWriteIndexedMacRegister32(handle, VARDO_MDIO_FRAME,
                                              VARDO_MDIO_C45_WRITE | target | value);
  if (status != VEK_SUCCESS) return status;
  return _VekVardoCheckPhyInterruptStatus(handle);
}

VekStatus _VekVardoReadPhyRegisterClause22(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekVardoWriteIndexedMacRegister32(
      handle, VARDO_MDIO_FRAME, VARDO_MDIO_C22_READ | FrameAddress(vardo) | (reg & 0x1Fu) << 18);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(kClause22FrameMs);
  uint32_t frame = 0;
  status = ReadFrame(handle, &frame);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint16_t>(frame);
  return VEK_SUCCESS;
}

VekStatus _VekVardoWritePhyRegisterClause22(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekVardoWriteIndexedMacRegister32(
      handle, VARDO_MDIO_FRAME,
      VARDO_MDIO_C22_WRITE | FrameAddress(vardo) | (reg & 0x1Fu) << 18 | value);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(kClause22FrameMs);
  // The frame has no completion bit: the frame register read back after it
  // tells a card that took it from one that went.
  uint32_t frame = 0;
  return ReadFrame(handle, &frame);
}

VekStatus _VekVardoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->Clause22Phy != 0) return _VekVardoReadPhyRegisterClause22(handle, reg, value);
  return _VekVardoReadPhyRegisterClause45(handle, 1, reg, value);
}

VekStatus _VekVardoReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                       uint16_t* value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->Clause22Phy != 0) return _VekVardoReadPhyRegisterClause22(handle, reg, value);
  return _VekVardoReadPhyRegisterClause45(handle, device, reg, value);
}

VekStatus _VekVardoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->Clause22Phy != 0) return _VekVardoWritePhyRegisterClause22(handle, reg, value);
  return _VekVardoWritePhyRegisterClause45(handle, 1, reg, value);
}

VekStatus _VekVardoWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                        uint16_t value) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->Clause22Phy != 0) return _VekVardoWritePhyRegisterClause22(handle, reg, value);
  return _VekVardoWritePhyRegisterClause45(handle, device, reg, value);
}

/* ------------------------------------------------------------------------ */
/* Ten-gigabit PHY firmware                                                 */
/* ------------------------------------------------------------------------ */

bool _VekVardoCheckPhyFwHeartbeat(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return false;
  uint16_t first = 0;
  uint16_t second = 0;
  // A heartbeat that could not be read is none.
  if (_VekModuleReadPhyRegister16Ex(handle, vardo->Port * 32u + 3u, VARDO_PHY_HEARTBEAT, &first) !=
      VEK_SUCCESS) {
    return false;
  }
  VekDelayMilliseconds(10);
  if (_VekModuleReadPhyRegister16Ex(handle, vardo->Port * 32u + 3u, VARDO_PHY_HEARTBEAT, &second) !=
      VEK_SUCCESS) {
    return false;
  }
  if (first == second) return false;
  VekMaskedDebugPrint(kSetupMask, "HeartBeat found\n");
  return true;
}

VekStatus _VekVardoInit10gbPhyFw(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(kSetupMask, "Entering Function _VekVardo10gbPhyFw.\n");
  const bool fibre = TypeHasTenGigabitFirmware(vardo->PhyType);
  const PhyScriptRow script[] = {
      {1, 0x0000, 0x8000},
      {1, 0xC300, 0},
      {1, 0xC316, 10},
      {1, 0xC318, 0x52},
      {1, 0xC302, static_cast<uint16_t>(fibre ? 0xC : 4)},
      {1, 0xC319, static_cast<uint16_t>(fibre ? 8 : 0x38)},
      {3, 0x0027, static_cast<uint16_t>(fibre ? 1 : 0x13)},
      {1, 0xC31A, 0x98},
      {3, 0x0026, 0xE00},
      {1, 0xD006, 7},
      {1, 0xD007, 10},
      {1, 0xD008, 9},
      {3, 0x0028, 0xA528},
      {1, 0xC300, 2},
  };
  VekStatus status = RunScript(handle, vardo, script, sizeof(script) / sizeof(script[0]));
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(690);
  for (int i = 0; i < 10; ++i) {
    VekDelayMilliseconds(1);
    if (_VekVardoCheckPhyFwHeartbeat(handle)) return VEK_SUCCESS;
  }
  return VEK_ADAPTER_INIT_FAILED;
}

namespace {

// Types 3, 4 and 8: the firmware runs (started here when its heartbeat is
// still), then its status must pass 0x2F before the PHY is set up.
VekStatus ResetFirmwarePhy(VekAdapterHandle handle) {
  if (!_VekVardoCheckPhyFwHeartbeat(handle)) {
    VekStatus status = _VekVardoInit10gbPhyFw(handle);
    if (status != VEK_SUCCESS) return status;
  }
  bool ready = false;
  bool first = true;
  for (int i = 0; i < 600 && !ready; ++i) {
    uint16_t value = 0;
    VekStatus status = _VekModuleReadPhyRegister16Ex(handle, 3, VARDO_PHY_FIRMWARE_STATUS, &value);
    if (status == VEK_SUCCESS && first && value == 0) {
      // A firmware that reports nothing yet is kicked once.
      status = _VekModuleWritePhyRegister16Ex(handle, 3, 0xE854, 0xC0);
      if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 3, 0xE854, 0x40);
      if (status == VEK_SUCCESS)
        status = _VekModuleReadPhyRegister16Ex(handle, 3, VARDO_PHY_FIRMWARE_STATUS, &value);
    }
    // A PHY that does not answer has no firmware status to wait for.
    if (status != VEK_SUCCESS) return status;
    first = false;
    if (value > 0x2F) {
      ready = true;
    } else {
      VekDelayMilliseconds(10);
    }
  }
  if (!ready) return VEK_ADAPTER_INIT_FAILED;
  VekStatus status = _VekModuleWritePhyRegister16Ex(handle, 1, 0xD003, 0);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 1, 0xF00D, 0xFE);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 1, 0xF00E, 0x32);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 1, 0xF00F, 2);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 1, 0xC314, 0x63);
  return status;
}

VekStatus ResetTypeNinePhy(VekAdapterHandle handle, VardoInterface* vardo) {
  const PhyScriptRow script[] = {
      {1, 0x0000, 0x8000},
      {1, 0xC300, 0},
      {1, 0xC302, 0xC},
      {1, 0xC316, 10},
      {1, 0xC318, 0x52},
      {1, 0xC31A, 0x80},
      {3, 0x0026, static_cast<uint16_t>(vardo->PhyLoopbackLatch == 1 ? 0xE03 : 0xE00)},
      {1, 0xC319, 0x10},
      {3, 0x0027, 0x13},
      {1, 0xD006, 7},
      {1, 0xD007, 10},
      {1, 0xD008, 9},
      {3, 0x0028, 0xA528},
      {3, 0x0022, 0x406D},
      {3, 0x0023, 0x20},
      {1, 0xC300, 2},
      {1, 0xD006, 0xB},
      {1, 0xD007, 3},
      {1, 0xD008, 4},
  };
  VekStatus status = RunScript(handle, vardo, script, sizeof(script) / sizeof(script[0]));
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(10);
  for (int i = 0; i < 11; ++i) {
    if (_VekVardoCheckPhyFwHeartbeat(handle)) return VEK_SUCCESS;
    VekDelayMilliseconds(100);
  }
  return VEK_ADAPTER_INIT_FAILED;
}

}  // namespace

VekStatus _VekVardoResetPhy(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Entering Function _VekVardoResetPhy.\n");
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  switch (vardo->PhyType) {
    case 3:
    case 4:
    case 8:
      return ResetFirmwarePhy(handle);
    case 2:
      return _VekVardoInit1gbPhyFw(handle);
    case 9:
      return ResetTypeNinePhy(handle, vardo);
    default:
      return VEK_SUCCESS;
  }
}

/* ------------------------------------------------------------------------ */
/* One-gigabit PHY                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoReset1gbPhy(VekAdapterHandle handle) {
  VekStatus status = _VekModuleWritePhyRegister16(handle, 0, 0x8000);
  if (status != VEK_SUCCESS) return status;
  for (int i = 0; i < 100; ++i) {
    VekStatus read = VEK_SUCCESS;
    uint16_t control = ReadOr(handle, 0, 0x8000, &read);
    // A PHY that does not answer never finishes its reset.
    if (read != VEK_SUCCESS) return read;
    if ((control & 0x8000u) == 0) return VEK_SUCCESS;
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekVardoSet1gbPhyLoopback(VekAdapterHandle handle, uint8_t enable) {
  if (enable != 0) return VEK_NOT_IMPLEMENTED;
  VekStatus first = VEK_SUCCESS;
  uint16_t control = ReadOr(handle, 0, 0, &first);
  Keep(&first, _VekModuleWritePhyRegister16(handle, 0,
                                            static_cast<uint16_t>((control & ~0x4000u) | 0x1140u)));
  ReadOr(handle, 0, 0, &first);
  ReadOr(handle, 0x17, 0, &first);
  ReadOr(handle, 0x1E, 0, &first);
  return first;
}

VekStatus _VekVardoInit1gbPhyFw(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(kSetupMask, "Entering Function _VekVardo1gbPhyFw.\n");
  uint32_t control = VARDO_PORT_BLOCK(vardo->Port) + VARDO_MAC_CONTROL;
  VardoWriteIndexed(handle, control, (VardoReadIndexed(handle, control) & ~0x1Cu) | 0x4u);
  // Every step after the reset runs; the first that failed is the result.
  VekStatus first = VEK_SUCCESS;
  ReadOr(handle, 1, 0, &first);
  Keep(&first, _VekModuleWritePhyRegister16(handle, 0x17, 0xB000));
  VekStatus status = _VekVardoReset1gbPhy(handle);
  if (status != VEK_SUCCESS) return status;
  Keep(&first, _VekVardoSet1gbPhyLoopback(handle, 0));

  ReadOr(handle, 0x19, 0, &first);
  Keep(&first, _VekModuleWritePhyRegister16(handle, 0x19, 0xFFEE));
  ReadOr(handle, 0x19, 0, &first);
  uint16_t value = ReadOr(handle, 4, 0, &first);
  Keep(&first,
       _VekModuleWritePhyRegister16(handle, 4, static_cast<uint16_t>((value & 0x3C1Fu) | 0xC000u)));
  ReadOr(handle, 4, 0, &first);
  value = ReadOr(handle, 9, 0, &first);
  Keep(&first, _VekModuleWritePhyRegister16(handle, 9, static_cast<uint16_t>(value & 0xFEFFu)));
  ReadOr(handle, 9, 0, &first);
  return first;
}

VekStatus _VekVardoInitializePhy(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekMaskedDebugPrint(kSetupMask, "Entering Function _VekVardoInitializePhy.\n");
  VekStatus status = EnsureIdentified(handle, vardo);
  if (status != VEK_SUCCESS) return status;
  if (vardo->PhyType >= 4 && vardo->PhyType <= 9) {
    VardoWriteIndexed(handle, VARDO_MAC_CONTROL,
                      (VardoReadIndexed(handle, VARDO_MAC_CONTROL) & ~0x1Cu) | 0x15u);
  } else if (vardo->PhyType == 2) {
    return _VekVardoInit1gbPhyFw(handle);
  }
  return VEK_SUCCESS;
}
