// Module 1's PHY and link: clause-22 registers through the MDI control
// register, PHY identification, media, copper and fibre link set-up, the
// loopback modes, link state and link reset, the LED and the MDI/MDI-X
// set-up of the hardware reset.

#include <string.h>

#include "vek/adapters/module1/module1.h"

namespace {

const uint32_t kMdiPolls = 100;
const uint32_t kMdiPollUs = 20;
const uint32_t kLinkPolls = 55;
const uint32_t kLinkPollMs = 100;

const uint32_t kPhyLa12A = 0x00154061u;
const uint32_t kPhyLa12B = 0x004DD061u;
// An id outside the device list that the la03/la11 test also accepts, at
// revisions 15 and 16 only.
const uint16_t kLa03La11RevisedDeviceId = 0x04CD;

bool Valid(VekAdapterHandle handle) { return VEK_HANDLE_VALID(handle); }

bool IsLa12Phy(uint32_t phyId) { return phyId == kPhyLa12A || phyId == kPhyLa12B; }

// The first failure of a sequence of steps that goes on past it.
void Keep(VekStatus* first, VekStatus status) {
  if (*first == VEK_SUCCESS && status != VEK_SUCCESS) *first = status;
}

// A PHY register's value; a failed read is kept in *first.
uint16_t Phy(VekAdapterHandle handle, uint32_t reg, VekStatus* first) {
  uint16_t value = 0;
  Keep(first, _VekModuleReadPhyRegister16(handle, reg, &value));
  return value;
}

void SetPhy(VekAdapterHandle handle, uint32_t reg, uint16_t value, VekStatus* first) {
  Keep(first, _VekModuleWritePhyRegister16(handle, reg, value));
}

uint8_t* ConfigMap(VekAdapterHandle handle) { return _VekSelkaInterface(handle)->ConfigMap; }

// One MDI transaction; false when the done bit never came.
bool MdioCtrl(VekAdapterHandle handle, uint32_t phyAddress, uint32_t opcode, uint32_t reg,
              uint16_t data, uint16_t* value) {
  // A write the controller did not take shows in the polls that follow.
  (void)_VekModuleWriteMacRegister32(
      handle, SELKA_CSR_MDI_CONTROL,
      data | (reg & 0x1F) << 16 | (phyAddress & 0x1F) << 21 | opcode);
  uint32_t control = 0;
  bool done = false;
  for (uint32_t poll = 0; poll < kMdiPolls && !done; ++poll) {
    VekDelayMicroseconds(kMdiPollUs);
    // A failed read is the controller gone.
    if (_VekModuleReadMacRegister32(handle, SELKA_CSR_MDI_CONTROL, &control) != VEK_SUCCESS) {
      control = 0xFFFFFFFFu;
    }
    // Bits 31-30 read 0 on a working controller: all ones is one that no
    // longer answers, not a finished transaction, and no wait brings it
    // back.
    if (control == 0xFFFFFFFFu) break;
    done = (control & SELKA_MDI_READY) != 0;
  }
  if (!done)
    VekMaskedDebugPrint(SELKA_TRACE_ERROR, "_VekSelkaMdioCtrl: PHY operation timed out!!!\n");
  // The low 16 bits go back all the same, but not those of a controller
  // that no longer answers: its all ones would read as a PHY with link.
  if (value != nullptr && control != 0xFFFFFFFFu) *value = static_cast<uint16_t>(control);
  return done;
}

// Waits for register 1 (read twice: the link bit latches low) to show a bit:
// 0 once it does, VEK_ADAPTER_NO_LINK after the polls. A controller that no
// longer answers ends the wait with the read's failure: no link comes
// through it.
VekStatus WaitForStatusBit(VekAdapterHandle handle, uint16_t bit, uint32_t polls) {
  for (uint32_t i = 0; i < polls; ++i) {
    uint16_t status = 0;
    (void)_VekModuleReadPhyRegister16(handle, SELKA_PHY_STATUS,
                                      &status);  // dummy read: clears the latch
    VekStatus read = _VekModuleReadPhyRegister16(handle, SELKA_PHY_STATUS, &status);
    if (read == VEK_SUCCESS && (status & bit) != 0) return VEK_SUCCESS;
    if (read != VEK_SUCCESS && !_VekSelkaControllerAnswers(handle)) return read;
    VekDelayMilliseconds(kLinkPollMs);
  }
  return VEK_ADAPTER_NO_LINK;
}

// A wait whose time-out the set-up ignores; a controller gone during it is
// not ignored.
VekStatus UnlessGone(VekStatus wait) { return wait == VEK_ADAPTER_NO_LINK ? VEK_SUCCESS : wait; }

// Register 0 as forced speed and duplex want it: the parameter's verdict
// (1 for a value the PHY has no setting for), the PHY accesses' first
// failure in *access.
VekStatus ForceSpeedDuplex(VekAdapterHandle handle, LinkSettings* settings, VekStatus* access);

// The debug mask widened for link work when link tracing is on.
// Only a mask that was pushed is popped; link work runs the same either way.
struct WidenedMask {
  WidenedMask()
      : pushed(VekDebugPrintCheckAndPushMask(SELKA_TRACE_LINK, SELKA_TRACE_PHY_WRITE, &index, 1)) {}
  ~WidenedMask() {
    if (pushed == VEK_SUCCESS) VekDebugPrintCheckAndPopMask(SELKA_TRACE_LINK, index);
  }
  uint32_t index = 0;
  VekStatus pushed;
};

VekStatus _VekSelkaSetAutoNegSpeedDuplex(VekAdapterHandle handle, const LinkSettings* settings) {
  static const struct {
    uint32_t code;
    uint16_t bit;
    const char* text;
  } kAbilities[] = {{0x1, 0x0020, "_VekSelkaSetAutoNegSpeedDuplex Setting 10 half\n"},
                    {0x2, 0x0040, "_VekSelkaSetAutoNegSpeedDuplex Setting 10 full\n"},
                    {0x4, 0x0080, "_VekSelkaSetAutoNegSpeedDuplex Setting 100 half\n"},
                    {0x8, 0x0100, "_VekSelkaSetAutoNegSpeedDuplex Setting 100 full\n"}};
  VekStatus first = VEK_SUCCESS;
  uint16_t advertisement =
      static_cast<uint16_t>(Phy(handle, SELKA_PHY_ADVERTISEMENT, &first) & ~0x01E0u);
  for (const auto& a : kAbilities) {
    if ((settings->AutoNegAdvertisedSpeedDuplex & a.code) == 0) continue;
    VekMaskedDebugPrint(SELKA_TRACE_LINK, "%s", a.text);
    advertisement |= a.bit;
  }
  SetPhy(handle, SELKA_PHY_ADVERTISEMENT, advertisement, &first);
  SetPhy(handle, SELKA_PHY_CONTROL,
         static_cast<uint16_t>(Phy(handle, SELKA_PHY_CONTROL, &first) | 0x9000), &first);
  return first;
}

// Flow control from the adapter's own settings: 1 for any value but 0; the
// PHY accesses' first failure in *access.
uint32_t _VekSelkaSetAutoNegFlowControl(VekAdapterHandle handle, VekStatus* access) {
  uint8_t* map = ConfigMap(handle);
  uint16_t advertisement = Phy(handle, SELKA_PHY_ADVERTISEMENT, access);
  uint32_t flowControl = handle->Link.AutoNegAdvertisedFlowControl;
  if (flowControl == 0) {
    VekMaskedDebugPrint(SELKA_TRACE_LINK, "Setting flow control to none\n");
    SetPhy(handle, SELKA_PHY_ADVERTISEMENT, static_cast<uint16_t>(advertisement & ~0x0400u),
           access);
    map[19] = static_cast<uint8_t>((map[19] | 0x04) & ~0x18u);
    return 0;
  }
  SetPhy(handle, SELKA_PHY_ADVERTISEMENT, static_cast<uint16_t>(advertisement | 0x0400), access);
  if (flowControl == 1) {
    map[19] |= 0x0C;
  } else if (flowControl == 2) {
    map[19] &= static_cast<uint8_t>(~0x04u);
  } else if (flowControl == 3) {
    map[19] = static_cast<uint8_t>((map[19] & ~0x04u) | 0x18);
  }
  return 1;
}

// The PHY accesses' first failure; the forced speed's verdict on its value
// and the auto-negotiation wait's time-out are not the set-up's result.
VekStatus _VekSelkaSetupCopperLink(VekAdapterHandle handle, LinkSettings* settings) {
  VekStatus first = VEK_SUCCESS;
  if (settings->AutoNegEnabled != 1) {
    (void)ForceSpeedDuplex(handle, settings, &first);  // carries on: a set-up with any value
    VekDelayMilliseconds(100);
    return first;
  }
  VekStatus speed = _VekSelkaSetAutoNegSpeedDuplex(handle, settings);
  uint32_t flow = _VekSelkaSetAutoNegFlowControl(handle, &first);
  if (speed == VEK_SUCCESS && flow == 0) {
    SetPhy(handle, SELKA_PHY_CONTROL,
           static_cast<uint16_t>((Phy(handle, SELKA_PHY_CONTROL, &first) & ~0x4000u) | 0x1000 |
                                 0x0200),
           &first);
    if (settings->WaitForAutoNeg != 0 && first == VEK_SUCCESS) {
      first = UnlessGone(WaitForStatusBit(handle, 0x0020, kLinkPolls));
    }
  }
  return speed != VEK_SUCCESS ? speed : first;
}

VekStatus _VekSelka100mbitFiberSetup(VekAdapterHandle handle) {
  VekStatus first = VEK_SUCCESS;
  for (int i = 0; i < 31; ++i) {
    SetPhy(handle, SELKA_PHY_CONTROL, 0x0400, &first);
    VekDelayMicroseconds(100);
  }
  SetPhy(handle, SELKA_PHY_CONTROL,
         static_cast<uint16_t>(Phy(handle, SELKA_PHY_CONTROL, &first) & ~0x4C00u), &first);
  VekDelayMicroseconds(100);
  uint16_t fibre = Phy(handle, SELKA_PHY_VENDOR_FIBRE, &first);
  SetPhy(handle, SELKA_PHY_VENDOR_FIBRE, static_cast<uint16_t>((fibre & ~0x00C0u) | 0x0080),
         &first);
  return first;
}

VekStatus _VekSelkaCheckForMissingLink(VekAdapterHandle handle) {
  VekStatus first = VEK_SUCCESS;
  uint16_t status = 0;
  (void)_VekModuleReadPhyRegister16(handle, SELKA_PHY_STATUS,
                                    &status);  // dummy read: clears the latch
  status = Phy(handle, SELKA_PHY_STATUS, &first);
  uint16_t partner = Phy(handle, SELKA_PHY_PARTNER, &first);
  if (first != VEK_SUCCESS) return first;
  if ((status & 0x0004) != 0 && (partner & 0x4000) != 0) return VEK_SUCCESS;
  for (int i = 0; i < 200; ++i) {
    SetPhy(handle, SELKA_PHY_CONTROL, 0, &first);
    SetPhy(handle, SELKA_PHY_CONTROL, 0x2000, &first);
  }
  SetPhy(handle, SELKA_PHY_CONTROL, 0xB000, &first);
  if (first != VEK_SUCCESS) return first;
  return UnlessGone(WaitForStatusBit(handle, 0x0004, 15));
}

VekStatus _VekSelkaSetupFiberLink(VekAdapterHandle handle, LinkSettings* settings) {
  if (!Valid(handle)) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(SELKA_TRACE_LINK, "Setting up link for fiber adapter\n");
  settings->AutoNegEnabled = 0;
  settings->ForcedSpeedDuplex = 0x8;
  VekStatus first = _VekSelka100mbitFiberSetup(handle);
  Keep(&first, _VekSelkaCheckForMissingLink(handle));
  return first;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Registers and identity                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  // A register number past 31 would run into the PHY address bits.
  if (!Valid(handle) || value == nullptr || reg > 31) return VEK_INVALID_PARAMETER;
  if (!MdioCtrl(handle, _VekSelkaGetPhyAddress(handle), SELKA_MDI_READ, reg, 0, value)) {
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSelkaWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!Valid(handle) || reg > 31) return VEK_INVALID_PARAMETER;
  if (!MdioCtrl(handle, _VekSelkaGetPhyAddress(handle), SELKA_MDI_WRITE, reg, value, nullptr)) {
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetPhyId(VekAdapterHandle handle, uint32_t* phyId) {
  if (!Valid(handle) || phyId == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t high = 0;
  uint16_t low = 0;
  VekStatus status = _VekSelkaReadPhyRegister16(handle, 2, &high);
  if (status == VEK_SUCCESS) status = _VekSelkaReadPhyRegister16(handle, 3, &low);
  // An identifier half read is none.
  *phyId = status == VEK_SUCCESS ? static_cast<uint32_t>(high) << 16 | low : 0;
  return status;
}

bool _VekSelkaIsFibreBoard(AdapterStructure* adapter) {
  uint32_t subsystem =
      static_cast<uint32_t>(adapter->SubsystemId) << 16 | adapter->SubsystemVendorId;
  return subsystem == SELKA_FIBRE_SUBSYSTEM;
}

uint32_t _VekSelkaGetPhyAddress(VekAdapterHandle handle) {
  return _VekSelkaIsFibreBoard(handle) ? 0 : 1;
}

uint32_t _VekSelkaGetMediaType(VekAdapterHandle handle) {
  return _VekSelkaIsFibreBoard(handle) ? 1 : 0;
}

VekStatus _VekSelkaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  if (capabilities == nullptr) return VEK_INVALID_PARAMETER;
  *capabilities = _VekSelkaIsFibreBoard(handle) ? 0x8 : 0xF;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  memcpy(settings, &handle->Link, sizeof(LinkSettings));
  return VEK_SUCCESS;
}

VekStatus _VekSelkaGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime) {
  if (pauseTime == nullptr) return VEK_INVALID_PARAMETER;
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  *pauseTime = _VekSelkaInterface(handle)->PauseTime;
  return VEK_SUCCESS;
}

VekStatus _VekSelkaSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  block->SetPauseTime[0] = static_cast<uint8_t>(pauseTime);
  block->SetPauseTime[1] = static_cast<uint8_t>(pauseTime >> 8);
  return VEK_SUCCESS;
}

uint8_t _VekSelkaHasLinkChanged(VekAdapterHandle handle) {
  if (!Valid(handle)) return 0;
  uint32_t value = 0;
  // All ones is a controller gone, not a change.
  if (_VekModuleReadMacRegister32(handle, SELKA_CSR_LINK_CHANGE, &value) != VEK_SUCCESS ||
      value == 0xFFFFFFFFu || (value & 0x80000000u) == 0) {
    return 0;
  }
  // The change is reported whether or not the indication could be cleared.
  (void)_VekModuleWriteMacRegister32(handle, SELKA_CSR_LINK_CHANGE, value);
  return 1;
}

bool _VekSelkaIsLa12(VekAdapterHandle handle, uint64_t* macType) {
  if (macType != nullptr) *macType = 0;
  uint16_t vendor = 0;
  if (_VekModuleReadPhyRegister16(handle, SELKA_PHY_VENDOR_LED, &vendor) != VEK_SUCCESS ||
      (vendor & 0x8000) == 0) {
    return false;
  }
  uint32_t phyId = 0;
  if (_VekSelkaGetPhyId(handle, &phyId) != VEK_SUCCESS) return false;
  uint64_t type = 0;
  if (phyId == kPhyLa12A || phyId == kPhyLa12B || phyId == 0x031002A8u) {
    type = SELKA_MAC_TYPE_LA12_A;
  } else if (phyId == 0x032002A8u) {
    type = SELKA_MAC_TYPE_LA12_B;
  } else if (phyId == 0x033002A8u) {
    type = SELKA_MAC_TYPE_LA12_C;
  }
  if (macType != nullptr) *macType = type;
  return type != 0;
}

bool _VekSelkaIsLa03La11(AdapterStructure* adapter) {
  if ((_VekSelkaDeviceQuirks(adapter->DeviceId) & SELKA_QUIRK_LA03_LA11) != 0) return true;
  return adapter->DeviceId == kLa03La11RevisedDeviceId &&
         (adapter->RevisionId == 15 || adapter->RevisionId == 16) && adapter->SubsystemId != 0x70 &&
         adapter->SubsystemId != 0x71;
}

/* ------------------------------------------------------------------------ */
/* Link settings, set-up and loopback                                       */
/* ------------------------------------------------------------------------ */

void _VekSelkaSetDefaultLinkSettings(AdapterStructure* adapter) {
  LinkSettings& link = adapter->Link;
  memset(&link, 0, sizeof(link));
  link.Size = VEK_LINK_SETTINGS_SIZE;
  link.AutoNegEnabled = 0;
  link.AutoNegAdvertisedSpeedDuplex = 0xF;
  link.AutoNegAdvertisedFlowControl = 0;
  link.ForcedSpeedDuplex = VEK_LINK_KEEP;
  link.LoopbackMode = VEK_LINK_KEEP;
  link.WaitForAutoNeg = 0;
}

void _VekSelkaInitializeLinkSettings(AdapterStructure* adapter) {
  _VekSelkaSetDefaultLinkSettings(adapter);
  adapter->Link.AutoNegEnabled = 1;
}

namespace {

VekStatus ForceSpeedDuplex(VekAdapterHandle handle, LinkSettings* settings, VekStatus* access) {
  uint8_t* map = ConfigMap(handle);
  uint16_t control = Phy(handle, SELKA_PHY_CONTROL, access);
  uint16_t base = static_cast<uint16_t>(control & ~0x7100u);
  uint16_t value = static_cast<uint16_t>(control & ~0x5000u);
  VekStatus result = VEK_SUCCESS;
  switch (settings->ForcedSpeedDuplex) {
    case 0x1:
      value = base;
      map[19] &= static_cast<uint8_t>(~0x40u);
      break;
    case 0x2:
      value = static_cast<uint16_t>(base | 0x0100);
      map[19] |= 0x40;
      break;
    case 0x4:
      value = static_cast<uint16_t>(base | 0x2000);
      map[19] &= static_cast<uint8_t>(~0x40u);
      break;
    case 0x8:
      value = static_cast<uint16_t>(base | 0x2100);
      map[19] |= 0x40;
      break;
    case 0:
    case VEK_LINK_KEEP:
      break;
    default:
      result = VEK_INVALID_PARAMETER;
      break;
  }
  SetPhy(handle, SELKA_PHY_CONTROL, value, access);
  VekDelayMilliseconds(100);
  return result;
}

}  // namespace

// A failed PHY access first, else the verdict on the value.
VekStatus _VekSelkaForceSpeedDuplex(VekAdapterHandle handle, LinkSettings* settings) {
  if (!Valid(handle) || settings == nullptr) return VEK_SUCCESS;
  VekStatus access = VEK_SUCCESS;
  VekStatus result = ForceSpeedDuplex(handle, settings, &access);
  return access != VEK_SUCCESS ? access : result;
}

VekStatus _VekSelkaSetupLink(VekAdapterHandle handle, LinkSettings* settings) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  WidenedMask widened;
  LinkSettings* used = settings != nullptr ? settings : &handle->Link;
  if (_VekSelkaIsFibreBoard(handle)) return _VekSelkaSetupFiberLink(handle, used);
  return _VekSelkaSetupCopperLink(handle, used);
}

VekStatus _VekSelkaSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings) {
  WidenedMask widened;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  uint8_t* map = block->ConfigMap;
  block->LoopbackMode = settings->LoopbackMode;
  VekStatus first = VEK_SUCCESS;
  switch (settings->LoopbackMode) {
    case 0:
      VekMaskedDebugPrint(SELKA_TRACE_LINK, "_VekSelkaSetLoopbackMode: NONE\n");
      map[10] &= 0x3F;
      map[19] &= static_cast<uint8_t>(~0x40u);
      SetPhy(handle, SELKA_PHY_CONTROL,
             static_cast<uint16_t>(Phy(handle, SELKA_PHY_CONTROL, &first) & ~0x4000u), &first);
      return first;
    case 1:
      VekMaskedDebugPrint(SELKA_TRACE_LINK, "_VekSelkaSetLoopbackMode: MAC in config byte map\n");
      map[10] = static_cast<uint8_t>((map[10] & 0x3F) | 0x40);
      return VEK_SUCCESS;
    case 2:
      VekMaskedDebugPrint(SELKA_TRACE_LINK, "_VekSelkaSetLoopbackMode: PHY\n");
      SetPhy(handle, SELKA_PHY_CONTROL, 0x4000, &first);
      map[10] |= 0xC0;
      map[19] |= 0x40;
      return first;
    case 4: {
      VekMaskedDebugPrint(SELKA_TRACE_LINK,
                          "_VekSelkaSetLoopbackMode: LOOPBACK_MODE_EXTERNAL_10_100\n");
      uint32_t phyId = 0;
      Keep(&first, _VekSelkaGetPhyId(handle, &phyId));
      uint16_t control = Phy(handle, SELKA_PHY_CONTROL, &first);
      if (IsLa12Phy(phyId)) {
        (void)ForceSpeedDuplex(handle, settings, &first);  // carries on: the value read is restored
        SetPhy(handle, SELKA_PHY_CONTROL, control, &first);
      } else {
        SetPhy(handle, SELKA_PHY_CONTROL, static_cast<uint16_t>((control & ~0x4000u) | 0x9200),
               &first);
      }
      if (first != VEK_SUCCESS) return first;
      VekDelayMilliseconds(500);
      if (!IsLa12Phy(phyId)) first = UnlessGone(WaitForStatusBit(handle, 0x0020, kLinkPolls));
      if (first == VEK_SUCCESS) first = UnlessGone(WaitForStatusBit(handle, 0x0004, kLinkPolls));
      return first;
    }
    default:
      return VEK_SUCCESS;
  }
}

/* ------------------------------------------------------------------------ */
/* Link state and reset                                                     */
/* ------------------------------------------------------------------------ */

void _VekSelkaInitializeLinkState(LinkState* state) {
  state->LinkEstablished = 0;
  state->MediaPresent = 0;
  state->LinkSpeedDuplex = VEK_LINK_KEEP;
  state->LinkFlowControl = VEK_LINK_KEEP;
  state->MediaType = VEK_LINK_KEEP;
  state->LoopbackMode = VEK_LINK_KEEP;
}

VekStatus _VekSelkaGetLinkState(VekAdapterHandle handle, LinkState* state) {
  if (!Valid(handle) || state == nullptr) return VEK_INVALID_PARAMETER;
  SelkaAdapterInterface* block = _VekSelkaInterface(handle);
  _VekSelkaInitializeLinkState(state);
  uint32_t phyId = 0;
  VekStatus first = _VekSelkaGetPhyId(handle, &phyId);
  bool la12 = IsLa12Phy(phyId);
  uint16_t value = 0;
  if (la12) {
    value = Phy(handle, SELKA_PHY_VENDOR_LA12_STATUS, &first);
    state->LinkEstablished = (value & 0x0400) != 0 ? 1 : 0;
  } else {
    (void)_VekModuleReadPhyRegister16(handle, SELKA_PHY_STATUS,
                                      &value);  // dummy read: clears the latch
    value = Phy(handle, SELKA_PHY_STATUS, &first);
    state->LinkEstablished = (value & 0x0004) != 0 ? 1 : 0;
  }
  // A PHY that could not be read has shown no link: the query fails.
  if (first != VEK_SUCCESS) {
    _VekSelkaInitializeLinkState(state);
    VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE | SELKA_TRACE_ERROR,
                        "_VekSelkaGetLinkState: the PHY does not answer\n");
    return first;
  }
  state->MediaPresent = state->LinkEstablished;
  state->MediaType = _VekModuleGetMediaType(handle);
  state->LoopbackMode = block->LoopbackMode;
  if (block->LoopbackMode != 0 && block->LoopbackMode != VEK_LINK_KEEP) {
    VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, "_VekSelkaGetLinkState: Unknown link status\n");
    return VEK_ADAPTER_NO_LINK;
  }
  if (handle->Link.AutoNegEnabled != 0) {
    VekStatus status = _VekModuleReadPhyRegister16(
        handle, la12 ? SELKA_PHY_VENDOR_LA12_STATUS : SELKA_PHY_VENDOR_SPEED, &value);
    if (status != VEK_SUCCESS) return status;
    uint32_t bits = la12 ? (value >> 13 & 3) : (value & 3);
    static const struct {
      uint32_t code;
      const char* text;
    } kSpeeds[] = {{0x1, "_VekSelkaGetLinkState: 10_HALF\n"},
                   {0x2, "_VekSelkaGetLinkState: 10_FULL\n"},
                   {0x4, "_VekSelkaGetLinkState: 100_HALF\n"},
                   {0x8, "_VekSelkaGetLinkState: 100_FULL\n"}};
    state->LinkSpeedDuplex = kSpeeds[bits].code;
    VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, "%s", kSpeeds[bits].text);
    state->LinkFlowControl = VEK_LINK_KEEP;
  } else {
    state->LinkSpeedDuplex = handle->Link.ForcedSpeedDuplex;
    handle->Link.AutoNegAdvertisedSpeedDuplex = handle->Link.ForcedSpeedDuplex;
  }
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " LinkEstablished = %d\n", state->LinkEstablished);
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " LinkSpeedDuplex = 0x%x\n", state->LinkSpeedDuplex);
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " LinkFlowControl = 0x%x\n", state->LinkFlowControl);
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " MediaPresent = %d\n", state->MediaPresent);
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " MediaType = %u\n", state->MediaType);
  VekMaskedDebugPrint(SELKA_TRACE_LINK_STATE, " LoopbackMode = 0x%x\n", state->LoopbackMode);
  return VEK_SUCCESS;
}

VekStatus _VekSelkaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekStatus result = VEK_INVALID_ADAPTER_HANDLE;
  if (Valid(handle)) {
    // The first failed step; the reset goes on through the configure
    // command and the link state.
    VekStatus first = VEK_SUCCESS;
    SelkaAdapterInterface* block = _VekSelkaInterface(handle);
    if (block->AdapterStarted == 0) {
      VekMaskedDebugPrint(SELKA_TRACE_LINK,
                          "_VekSelkaResetLink - WARNING: Resetting link before calling "
                          "VekStartAdapter!!!\nStarting adapter\n");
      first = _VekSelkaStartAdapter(handle);
    }
    if (settings != nullptr) {
      memcpy(&handle->Link, settings, sizeof(LinkSettings));
      VekMaskedDebugPrint(
          SELKA_TRACE_LINK,
          "Link settings: autoneg %d, advertised 0x%x, forced 0x%x, loopback 0x%x\n",
          settings->AutoNegEnabled, settings->AutoNegAdvertisedSpeedDuplex,
          settings->ForcedSpeedDuplex, settings->LoopbackMode);
    }
    LinkSettings* used = settings != nullptr ? settings : &handle->Link;
    if (used->LoopbackMode == 0) {
      VekMaskedDebugPrint(SELKA_TRACE_LINK, "Removing loopback mode\n");
      Keep(&first, _VekSelkaSetLoopbackMode(handle, used));
      used->LoopbackMode = VEK_LINK_KEEP;
      Keep(&first, _VekSelkaSetupLink(handle, used));
    } else if (used->LoopbackMode == VEK_LINK_KEEP) {
      Keep(&first, _VekSelkaSetupLink(handle, used));
    } else {
      Keep(&first, _VekSelkaSetLoopbackMode(handle, used));
    }
    VekMaskedDebugPrint(SELKA_TRACE_LINK, "Issuing new configure command\n");
    _VekSelkaDebugPrintConfigByteMap(handle);
    result = _VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaSetupConfigureCb);
    LinkState local = {};
    local.Size = VEK_LINK_SETTINGS_SIZE;
    LinkState* target = state != nullptr ? state : &local;
    VekStatus link = _VekSelkaGetLinkState(handle, target);
    if (target->LinkEstablished == 0) result = VEK_ADAPTER_NO_LINK;
    // A link state that could not be read is no "no link".
    if (link != VEK_SUCCESS && link != VEK_ADAPTER_NO_LINK &&
        (result == VEK_SUCCESS || result == VEK_ADAPTER_NO_LINK)) {
      result = link;
    }
    if (first != VEK_SUCCESS) result = first;
  }
  VekMaskedDebugPrint(SELKA_TRACE_LINK, "Returning from _VekSelkaResetLink w/ 0x%08X\n", result);
  return result;
}

VekStatus _VekSelkaToggleAdapterLed(VekAdapterHandle handle, uint8_t on) {
  if (!Valid(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t phyId = 0;
  VekStatus first = _VekSelkaGetPhyId(handle, &phyId);
  if (first != VEK_SUCCESS) return first;
  if (IsLa12Phy(phyId)) {
    SetPhy(handle, SELKA_PHY_VENDOR_LA12_LED, on != 0 ? 0x55 : 0, &first);
  } else {
    SetPhy(handle, SELKA_PHY_VENDOR_LED, (on & 1) != 0 ? 4 : 5, &first);
  }
  return first;
}

VekStatus _VekILa05InitMdiX(VekAdapterHandle handle) {
  if (handle->RevisionId <= 14) return VEK_SUCCESS;
  uint16_t word3 = 0;
  VekStatus first = _VekSelkaReadEeprom16(handle, 3, &word3);
  if (first != VEK_SUCCESS) return first;
  uint16_t mdix = Phy(handle, SELKA_PHY_VENDOR_MDI_X, &first);
  if (first != VEK_SUCCESS) return first;
  mdix = static_cast<uint16_t>((mdix & ~0x0080u) | (word3 & 0x0080));
  SetPhy(handle, SELKA_PHY_VENDOR_MDI_X, mdix, &first);
  return first;
}
