// Module 5's link operations: the link modes named to the library, the
// media type, link capabilities and state, link-change detection, the link
// reset with new settings, and the loopback modes of the test traffic (MAC,
// PHY, PCS/PMA, external and switch loopback).
//
// The PHY-control value the MAC loopback replaces is kept per adapter, so
// that two adapters in MAC loopback restore their own values. A switch
// loopback whose VEB could not be made is a failure even when the VSI
// update that follows succeeds.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

QuarnAdapterInterface* Iface(VekAdapterHandle handle) { return QuarnInterfaceOf(handle); }
QuarnHw* Hw(VekAdapterHandle handle) { return &Iface(handle)->Hw; }

// One link mode and the PHY-type bits that select it.
struct LinkModeRow {
  // Bit n stands for PHY type n, so a row with several bits gathers several PHY types under one
  // mode: 0x1000400 is bits 10 and 24, and both read as "CR4 40gb". Rows for the extended types
  // leave this field at 0.
  uint32_t phyTypeBits;  // abilities bytes 0-3
  // PHY types 31 to 34 map to bits 0 to 3 here, one bit to a row. A row uses either this field or
  // phyTypeBits, never both.
  uint8_t extendedBits;  // abilities byte 13
  uint32_t number;
  const char* name;
};

// Order matters to the callers: RowOfPhyType and _VekQuarnSetLinkMode stop at the first matching
// row, and _VekQuarnGetSupportedLinkMode writes its results in this order. A new row must not
// share a bit with an existing one, or one PHY type would be listed as two modes.
constexpr LinkModeRow kLinkModes[] = {
    {1u << 0, 0, 3, "SGMII"},
    {1u << 1, 0, 13, "KX 1gb"},
    {1u << 2, 0, 12, "KX4 10gb No AN"},
    {1u << 3, 0, 17, "KR 10gb Serial No Backplane AN"},
    {1u << 4, 0, 28, "KR4 40gb Serial No Backplane AN"},
    {1u << 5, 0, 6, "XAUI 10gb No AN"},
    {1u << 6, 0, 18, "XFI 10gb Serial No Backplane AN"},
    {1u << 7, 0, 16, "SFI 10gb Serial No Backplane AN"},
    {1u << 8, 0, 29, "XLAUI"},
    {1u << 9, 0, 30, "XLPPI"},
    {0x1000400u, 0, 32, "CR4 40gb"},
    {0xC00800u, 0, 31, "CR1 10gb"},
    {0xE0000u, 0, 2, "Copper"},
    {1u << 20, 0, 35, "SR 10gb"},
    {1u << 21, 0, 33, "LR 10gb"},
    {1u << 25, 0, 36, "SR4 40gb"},
    {1u << 26, 0, 34, "LR4 40gb"},
    {1u << 30, 0, 27, "KR2 20gb Serial No Backplane AN"},
    {0, 1, 37, "KR 25gb"},
    {0, 2, 38, "CR 25gb"},
    {0, 4, 39, "SR 25gb"},
    {0, 8, 40, "LR 25gb"},
};

uint32_t ModeOf(const LinkModeRow& row) { return _VekMakeLinkMode(row.number, row.name); }
uint32_t UnknownMode() { return _VekMakeLinkMode(0, "Unknown"); }

// The row of a PHY type of the link information, or NULL.
const LinkModeRow* RowOfPhyType(uint32_t phyType) {
  // The highest extended type is 34 (31 plus bit 3). Stopping here also keeps the shift in the
  // loop below 32, where it would be undefined.
  if (phyType > 34) return nullptr;
  for (const LinkModeRow& row : kLinkModes) {
    // Type 24 gives 1 << 24, which the 0x1000400 row contains, so it is "CR4 40gb". Type 33 takes
    // the second test instead: 1 << 2 is 4, the "SR 25gb" row.
    if (phyType < 31 && (row.phyTypeBits & (1u << phyType)) != 0) return &row;
    if (phyType >= 31 && row.extendedBits == (1u << (phyType - 31))) return &row;
  }
  return nullptr;
}

// The tools queue around firmware commands.
using ToolsQueue = QuarnToolsQueue;

// The structure is zeroed first, so fields the command does not fill read as 0. The initial flag
// goes straight to the command: the supported-mode and capability queries pass true, the code that
// builds on the present configuration passes false.
QuarnStatus Abilities(QuarnHw* hw, QuarnPhyAbilities* abilities, bool initial) {
  memset(abilities, 0, sizeof(*abilities));
  return quarn_aq_get_phy_capabilities(hw, false, initial, abilities, nullptr);
}

bool QaPhyDevice(VekAdapterHandle handle) {
  return QuarnPhyOf(handle->DeviceId) == kQuarnQa08PhyKind;
}

// The qa07 PHY's own PHY and external loopbacks.
bool Qa07Loopbacks(VekAdapterHandle handle) {
  return QuarnHasQuirk(handle->DeviceId, kQuarnQa07Loopback);
}

// External loopback by admin command, from firmware 3 on.
bool ExternalLoopbackOverAq(VekAdapterHandle handle, uint32_t firmware) {
  return QuarnHasQuirk(handle->DeviceId, kQuarnExternalLoopbackAq) && firmware > 0x30000;
}

bool Partitioned(VekAdapterHandle handle) { return Hw(handle)->dev_caps.partitioning_enable; }

// Check *status before using the result. The version starts at 0, a value that fails both firmware
// comparisons above and below, but a caller can't tell that from a genuinely old firmware without
// the status.
uint32_t FirmwareVersion(VekAdapterHandle handle, VekStatus* status) {
  uint32_t version = 0;
  *status = _VekQuarnGetFirmwareVersionFromDevice(handle, &version);
  return version;
}

// Decides in several places whether loopback goes through the admin command, how the loopback byte
// is decoded and whether ability bit 0x10 is dropped from a PHY configuration. These uses belong
// together, so a change to the condition changes all of them.
bool Qa01Fw6(VekAdapterHandle handle, uint32_t firmware) {
  return handle->MacType == QUARN_MACTYPE_QA01 && firmware > QUARN_FW_6;
}

// The port's register offset: none in flash programming mode or under a
// debug firmware.
uint32_t PortOffset(VekAdapterHandle handle) {
  if (_VekModuleGetFlashProgrammingMode(handle) != 0 || QuarnDebugFirmware(handle)) return 0;
  // The per-port registers lie 4 bytes apart, so port 2 is read at the base address plus 8.
  return 4u * Hw(handle)->port;
}

// Register accesses through the firmware, one after the other: once one
// has failed the rest are skipped (so a register that could not be read is
// never written back with a value nobody read), and the first failure stays
// in *status.
uint32_t AqRead(VekAdapterHandle handle, uint32_t reg, VekStatus* status) {
  // A skipped read returns this 0, which looks like a register value. Callers chain several
  // accesses and test the shared status once at the end, or before they keep a value.
  uint32_t value = 0;
  if (*status == VEK_SUCCESS) *status = _VekQuarnReadMacRegister32Aq(handle, reg, &value);
  return value;
}

void AqWrite(VekAdapterHandle handle, uint32_t reg, uint32_t value, VekStatus* status) {
  if (*status == VEK_SUCCESS) *status = _VekQuarnWriteMacRegister32Aq(handle, reg, value);
}

// Clears first and sets afterwards, so a bit named in both masks ends up set. With clear 0x18 and
// set 0x08, a register holding 0x1B becomes 0x0B. The shared status makes the write drop out when
// the read failed.
void AqModify(VekAdapterHandle handle, uint32_t reg, uint32_t clear, uint32_t set,
              VekStatus* status) {
  const uint32_t value = AqRead(handle, reg, status);
  AqWrite(handle, reg, (value & ~clear) | set, status);
}

// The VSI properties are bytes in little-endian order, combined here without relying on the host's
// byte order or alignment. Bytes 0x00 and 0x60 at offset 2 give 0x6000, which has both the VEB bit
// and the loopback bit set.
uint16_t PropertiesWord(const QuarnVsiContext& vsi, uint32_t at) {
  return static_cast<uint16_t>(vsi.info[at] | vsi.info[at + 1] << 8);
}

void SetPropertiesWord(QuarnVsiContext* vsi, uint32_t at, uint16_t value) {
  vsi->info[at] = static_cast<uint8_t>(value);
  vsi->info[at + 1] = static_cast<uint8_t>(value >> 8);
}

constexpr uint16_t kVsiVebBit = 0x2000;       // bit 13 of properties bytes 2-3
constexpr uint16_t kVsiLoopbackBit = 0x4000;  // bit 14: local loopback

const char* StatusText(VekStatus status) { return VekGetStatusCodeDescription(status); }

// Logs the failure under the caller's name and reduces it to a bool, so the status itself is lost.
// Code that has to pass the exact status on calls _VekModuleReadPhyRegister16Ex directly instead.
bool PhyRead(VekAdapterHandle handle, const char* caller, uint32_t device, uint32_t reg,
             uint16_t* value) {
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, device, reg, value);
  if (status == VEK_SUCCESS) return true;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                      "%s: VekReadPhyRegister16Ex failed with error: 0x%x - %s\n", caller, status,
                      StatusText(status));
  return false;
}

bool PhyWrite(VekAdapterHandle handle, const char* caller, uint32_t device, uint32_t reg,
              uint16_t value) {
  VekStatus status = _VekModuleWritePhyRegister16Ex(handle, device, reg, value);
  if (status == VEK_SUCCESS) return true;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                      "%s: VekWritePhyRegister16Ex failed with error: 0x%x - %s\n", caller, status,
                      StatusText(status));
  return false;
}

// The qa07 enable functions begin with this and don't switch the mode off again, not even when
// they fail. The matching disable functions do that, so an enable has to be paired with a disable.
bool DebugModeOn(VekAdapterHandle handle, const char* caller) {
  VekStatus status = _VekQuarnSetPhyDebugMode(handle, true, true);
  if (status == VEK_SUCCESS) return true;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                      "%s: _VekQuarnSetPhyDebugMode failed with error: 0x%x - %s\n", caller, status,
                      StatusText(status));
  return false;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Link modes                                                               */
/* ------------------------------------------------------------------------ */

uint32_t _VekQuarnGetLinkMode(VekAdapterHandle handle) {
  ToolsQueue tools(handle);
  // Mode number 0 with the name "Unknown" stands for every failure here: no tools queue, no link
  // information, or a PHY type without a table row. Callers can't tell these apart.
  if (tools.status() != VEK_SUCCESS) return UnknownMode();
  QuarnHw* hw = Hw(handle);
  if (quarn_aq_get_link_info(hw, true, &hw->link_info, nullptr) != QUARN_SUCCESS) {
    return UnknownMode();
  }
  const LinkModeRow* row = RowOfPhyType(hw->link_info.phy_type);
  return row != nullptr ? ModeOf(*row) : UnknownMode();
}

// The function takes no capacity: modes must have room for one entry per table row, 22 at present.
// Adding a row to kLinkModes therefore raises what callers have to provide. On failure neither
// modes nor count is written.
VekStatus _VekQuarnGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* modes, uint32_t* count) {
  QuarnPhyAbilities a;
  QuarnStatus read;
  VekStatus released;
  {
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    // The command result is only kept here and judged after the queue has been finished, so the
    // queue is given back on failure as well. A failed command then takes precedence over a failed
    // release.
    read = Abilities(Hw(handle), &a, true);
    released = tools.Finish(VEK_SUCCESS);
  }
  if (read != QUARN_SUCCESS) return VEK_AQ_COMMAND_FAILED;
  if (released != VEK_SUCCESS) return released;
  uint32_t n = 0;
  for (const LinkModeRow& row : kLinkModes) {
    // One common bit is enough. A PHY that reports only bit 17 matches the 0xE0000 row and is
    // listed as "Copper", and a PHY reporting bits 17 and 18 still yields that row once.
    if ((a.phy_type & row.phyTypeBits) != 0 || (a.phy_type_ext & row.extendedBits) != 0) {
      modes[n++] = ModeOf(row);
    }
  }
  *count = n;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetLinkMode(VekAdapterHandle handle, uint32_t mode) {
  uint32_t phyType = 0;
  uint8_t extended = 0;
  for (const LinkModeRow& row : kLinkModes) {
    // Compares the composed mode value, number and name together, as _VekMakeLinkMode builds it.
    // Callers should hand back a value obtained from the mode queries above rather than a bare
    // mode number.
    if (ModeOf(row) == mode) {
      phyType = row.phyTypeBits;
      extended = row.extendedBits;
      break;
    }
  }
  // Tested before the first PHY command, so a partitioned adapter is refused without its
  // configuration being touched.
  if (Partitioned(handle)) {
    VekMaskedDebugPrint(0xFFFFFFFFu, "Speed & duplex settings are not available in current mode\n");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  QuarnHw* hw = Hw(handle);
  QuarnPhyAbilities a;
  // The configuration is sent as a whole, so the present values are read first and carried over.
  // Without them the speeds, the EEE fields and the low-power control would go out as zeros.
  if (Abilities(hw, &a, false) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to get PHY capabilities\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  QuarnPhyConfig config = {};
  config.phy_type = phyType;
  config.link_speed = a.link_speed;
  // On direct attach the speed bit 0x04 is withheld. _VekQuarnGetLinkCapabilities treats the same
  // bit alike and does not report 0x20 for such media, so the two have to stay in step.
  if (hw->media_type == QUARN_MEDIA_TYPE_DA) config.link_speed &= static_cast<uint8_t>(~0x04);
  config.abilities = a.abilities | 0x20;
  VekStatus versionStatus;
  const uint32_t firmware = FirmwareVersion(handle, &versionStatus);
  // An unreadable firmware version is no error here: the configuration is sent as for other
  // adapters, with bit 0x10 left as the PHY reported it. ResetLinkWith clears the same bit under
  // the same condition.
  if (versionStatus == VEK_SUCCESS && Qa01Fw6(handle, firmware)) {
    config.abilities &= static_cast<uint8_t>(~0x10);
  }
  config.eee_capability = a.eee_capability;
  config.eeer = a.eeer_val;
  config.low_power_ctrl = a.d3_lpan;
  config.phy_type_ext = extended;
  config.fec_config = 0;
  if (quarn_aq_set_phy_config(hw, &config, nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: AQ set link settings failed\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Media type, capabilities, link state                                     */
/* ------------------------------------------------------------------------ */

namespace {

// The media type, and whether the firmware could be asked for it (0xFFFF
// is also the answer for a media type nobody knows).
uint32_t MediaTypeOf(VekAdapterHandle handle, VekStatus* asked) {
  ToolsQueue tools(handle);
  *asked = tools.status();
  if (tools.status() != VEK_SUCCESS) return 0xFFFF;
  QuarnHw* hw = Hw(handle);
  QuarnStatus status = quarn_aq_get_link_info(hw, false, &hw->link_info, nullptr);
  // A critical admin queue error is answered with one queue reset and one repeat of the command. A
  // second failure of any kind is final, so the function can't loop on a broken queue.
  if (status == QUARN_ERR_AQ_CRITICAL) {
    *asked = _VekQuarnResetAdminQ(handle);
    if (*asked != VEK_SUCCESS) return 0xFFFF;
    status = quarn_aq_get_link_info(hw, false, &hw->link_info, nullptr);
  }
  *asked = QuarnAqStatus(status);
  if (status != QUARN_SUCCESS) return 0xFFFF;
  // The answers are the library's media codes, and copper is 0. A caller must therefore compare
  // with 0xFFFF to detect an unknown type and not test for zero.
  switch (hw->media_type) {
    case QUARN_MEDIA_TYPE_FIBER:
    case 4:  // fiber of a kind the firmware does not name
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Media type is fiber.\n");
      return 1;
    case QUARN_MEDIA_TYPE_BACKPLANE:
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Media type is backplane.\n");
      return 7;
    case QUARN_MEDIA_TYPE_DA:
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Media type is Direct Attach.\n");
      return 6;
    case QUARN_MEDIA_TYPE_BASET:
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Media type is copper.\n");
      return 0;
    default:
      break;
  }
  // Reached when the firmware answered but its media type has no case above. The device ID may
  // still settle it; only if that fails as well is the type unknown, with *asked still reporting
  // success.
  const uint32_t fallback = QuarnFallbackMediaOf(handle->DeviceId);
  if (fallback != kQuarnMediaUnknown) return fallback;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Media type unknown.\n");
  return 0xFFFF;
}

}  // namespace

// Drops the status, so 0xFFFF means either an unknown medium or a failed query.
// _VekQuarnGetLinkState needs the difference and calls MediaTypeOf itself.
uint32_t _VekQuarnGetMediaType(VekAdapterHandle handle) {
  VekStatus asked = VEK_SUCCESS;
  return MediaTypeOf(handle, &asked);
}

VekStatus _VekQuarnGetLinkCapabilities(VekAdapterHandle handle, uint32_t* speeds) {
  QuarnHw* hw = Hw(handle);
  // An FPGA gets a fixed answer, 0x8 and 0x20 together, without any firmware command or delay.
  if (hw->fpga) {
    *speeds = 0x28;
    return VEK_SUCCESS;
  }
  VekDelayMilliseconds(10);
  QuarnPhyAbilities a;
  QuarnStatus read;
  VekStatus released;
  {
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    static const uint32_t kWaitsMs[] = {100, 200, 400, 800};
    read = Abilities(hw, &a, true);
    // The firmware's "try again" (return value 5) comes back as the command
    // error; the PHY-not-reachable status is taken the same way.
    auto again = [&]() {
      // Both conditions are needed: the last queue status is meaningful for the retry only when
      // this command itself came back with one of the two errors.
      return (read == QUARN_ERR_UNKNOWN_PHY || read == QUARN_ERR_AQ_ERROR) &&
             hw->aq.asq_last_status == 5;
    };
    // After the first read there are up to four more, with waits that double from 100 to 800 ms. A
    // firmware that keeps answering "try again" costs 1.5 seconds of waiting before the call
    // fails.
    for (uint32_t attempt = 0; attempt < 4 && again(); ++attempt) {
      VekDelayMilliseconds(kWaitsMs[attempt]);
      read = Abilities(hw, &a, true);
    }
    released = tools.Finish(VEK_SUCCESS);
  }
  if (read != QUARN_SUCCESS) return VEK_AQ_COMMAND_FAILED;
  if (released != VEK_SUCCESS) return released;
  uint32_t result = 0;
  const uint8_t s = a.link_speed;
  // Translates the firmware's speed bits to the library's, and the two orders differ: 0x20 becomes
  // 0x100 while 0x10 becomes 0x200. A link_speed of 0x2A yields 0x8, 0x80 and 0x100, that is
  // 0x188, provided the PHY type check below lets 0x80 through. SpeedByte does the reverse and
  // must match.
  if (s & 0x02) result |= 0x8;
  if ((s & 0x04) && hw->media_type != QUARN_MEDIA_TYPE_DA) result |= 0x20;
  if (s & 0x08) {
    // The PHY type of the link decides; one that could not be asked for is
    // no answer.
    if (quarn_update_link_info(hw) != QUARN_SUCCESS) return VEK_AQ_COMMAND_FAILED;
    // These are PHY types 35 and 36, just above the range RowOfPhyType accepts. With either of
    // them the firmware's 0x08 bit is not passed on as 0x80.
    if (hw->link_info.phy_type != 0x23 && hw->link_info.phy_type != 0x24) result |= 0x80;
  }
  if (s & 0x20) result |= 0x100;
  if (s & 0x10) result |= 0x200;
  if (s & 0x40) result |= 0x1000;
  *speeds = result;
  return VEK_SUCCESS;
}

// Asking consumes the answer: events are taken off the receive queue, and those with another
// opcode are discarded. A second call returns 0 unless a new link event has arrived in between.
uint8_t _VekQuarnHasLinkChanged(VekAdapterHandle handle) {
  QuarnHw* hw = Hw(handle);
  if (hw->fpga) return 0;
  uint8_t changed = 0;
  // One more than the number of send queue entries. The limit ends the loop even if the firmware
  // adds events as fast as they are removed.
  const uint32_t limit = hw->aq.num_asq_entries + 1u;
  for (uint32_t i = 0; i < limit; ++i) {
    QuarnArqEventInfo event = {};
    uint16_t pending = 0;
    if (quarn_clean_arq_element(hw, &event, &pending) != QUARN_SUCCESS) break;
    if (event.desc.Opcode == 0x0607) changed = 1;
    if (pending == 0) break;
  }
  return changed;
}

VekStatus _VekQuarnGetLinkStateFromRegisters(VekAdapterHandle handle, LinkState* state) {
  // All ones from a controller gone from the bus is no link that is up.
  uint32_t value = 0;
  VekStatus read =
      _VekQuarnReadLiveRegister(handle, QUARN_LINK_STATUS + PortOffset(handle), &value);
  if (read != VEK_SUCCESS) return read;
  const bool second = handle->MacType == QUARN_MACTYPE_QA04;
  // Both fields are set only when bit 30 is on and are otherwise left alone. The caller must pass
  // a cleared record, as _VekQuarnGetLinkState does, or an old "up" would survive.
  if (value & (1u << 30)) {
    state->LinkEstablished = 1;
    state->MediaPresent = 1;
  }
  // Bits 27 to 29 hold a speed code whose meaning depends on the MAC type from code 2 on. A value
  // of 0x58000000 has bit 30 set and code 3: link up at 0x200, or at 0x800 on a QA04.
  switch ((value >> 27) & 7) {
    case 0:
      state->LinkSpeedDuplex = 0x8;
      break;
    case 1:
      state->LinkSpeedDuplex = 0x20;
      break;
    case 2:
      state->LinkSpeedDuplex = second ? 0x400 : 0x80;
      break;
    case 3:
      state->LinkSpeedDuplex = second ? 0x800 : 0x200;
      break;
    case 4:
      state->LinkSpeedDuplex = second ? 0x80 : 0x100;
      break;
    default:
      state->LinkSpeedDuplex = 0;
      break;
  }
  return _VekQuarnGetLoopbackMode(handle, &state->LoopbackMode);
}

VekStatus _VekQuarnGetLinkState(VekAdapterHandle handle, LinkState* state) {
  memset(state, 0, sizeof(*state));
  QuarnHw* hw = Hw(handle);
  VekStatus status = VEK_SUCCESS;
  // The firmware is asked only when the adapter is no FPGA and its init flags allow it. In the
  // other cases the state comes from the registers, and media type, FEC mode, flow control and
  // advertised speeds stay 0 from the memset.
  if (!hw->fpga && (handle->InitFlags & 0x10000000u) != 0) {
    // The loopback and media type queries below construct a tools queue of their own while this
    // one is held, so the class has to allow nesting.
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    state->Size = sizeof(LinkState);
    // The record is filled with what is known; a link status or loopback
    // mode that could not be read is the result.
    const QuarnStatus linkStatus = quarn_get_link_status(hw, &state->LinkEstablished);
    if (linkStatus != QUARN_SUCCESS) status = QuarnAqStatus(linkStatus);
    const uint8_t info = hw->link_info.link_info;
    state->MediaPresent = (info & 0x40) != 0 ? 1 : 0;  // auto-negotiation flag
    const VekStatus loopback = _VekQuarnGetLoopbackMode(handle, &state->LoopbackMode);
    if (status == VEK_SUCCESS) status = loopback;
    // A failure here is logged and does not change the result. Link status, loopback mode and
    // media type do count, and the first of their failures is returned.
    if (_VekQuarnGetAutoNegAdvertisedMode(handle, &state->Reserved[0]) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Can't read AutoNegotiation mode.\n");
    }
    // Here link_speed is a single value, not a mask as in the capabilities, but the pairs are the
    // same: 8 becomes 0x80 and 16 becomes 0x200. The loopback query above has refreshed the link
    // information this reads. A speed without a case is reported as 0.
    switch (hw->link_info.link_speed) {
      case 2:
        state->LinkSpeedDuplex = 0x8;
        break;
      case 4:
        state->LinkSpeedDuplex = 0x20;
        break;
      case 8:
        state->LinkSpeedDuplex = 0x80;
        break;
      case 16:
        state->LinkSpeedDuplex = 0x200;
        break;
      case 32:
        state->LinkSpeedDuplex = 0x100;
        break;
      case 64:
        state->LinkSpeedDuplex = 0x1000;
        break;
      default:
        state->LinkSpeedDuplex = 0;
        break;
    }
    // A media type the firmware could not be asked for is no answer.
    VekStatus asked = VEK_SUCCESS;
    state->MediaType = MediaTypeOf(handle, &asked);
    if (status == VEK_SUCCESS) status = asked;
    // Carries on: the FEC mode is reported as far as the device has one (the
    // others answer that they have none, and the field stays 0).
    (void)_VekModuleGetFecMode(handle, &state->Reserved[1]);
    const bool five = (info & 0x20) != 0;
    const bool six = (info & 0x40) != 0;
    state->LinkFlowControl = five && six ? 3 : five ? 2 : six ? 1 : 0;
    status = tools.Finish(status);
  } else {
    state->Size = sizeof(LinkState);
    status = _VekQuarnGetLinkStateFromRegisters(handle, state);
  }
  VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Link status: %s, speed: 0x%X, loopback: 0x%X\n",
                      state->LinkEstablished ? "UP" : "DOWN", state->LinkSpeedDuplex,
                      state->LoopbackMode);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Link reset                                                               */
/* ------------------------------------------------------------------------ */

namespace {

// Replaces only bits 2 to 4 of the current byte and keeps the others. Mode bits 0x4 and 0x8
// together count like 0x2: with current 0x15 and mode 0xC, 0x01 remains and 0x10 is added, giving
// 0x11. Mode 0x4 alone gives 0x05, and a mode without these bits leaves the three clear.
uint8_t FecBits(uint8_t current, uint32_t mode) {
  uint8_t fec = current & static_cast<uint8_t>(~0x1C);
  if ((mode & 0x2) || (mode & 0xC) == 0xC) {
    fec |= 0x10;
  } else if (mode & 0x4) {
    fec |= 0x04;
  } else if (mode & 0x8) {
    fec |= 0x08;
  }
  return fec;
}

// The reverse of the table in _VekQuarnGetLinkCapabilities, with two library speeds, 0x4 and 0x8,
// sharing one firmware bit. A request of 0x120 becomes 0x24. Speeds without a line here are
// dropped silently, so the result can be 0.
uint8_t SpeedByte(VekAdapterHandle handle, uint32_t speeds) {
  uint8_t byte = 0;
  if (speeds & (0x4 | 0x8)) byte |= 0x02;
  if (speeds & 0x20) byte |= 0x04;
  if (speeds & 0x80) byte |= 0x08;
  if (speeds & 0x100) byte |= 0x20;
  if (speeds & 0x200) byte |= 0x10;
  if (speeds & 0x1000) byte |= 0x40;
  // The firmware bit for 0x8000 depends on the device, and in each case it is also the bit of
  // another speed: 0x10 of 0x200, 0x40 of 0x1000 or 0x08 of 0x80. The high-speed test comes first
  // and wins over the PHY kind.
  if (speeds & 0x8000) {
    if (Iface(handle)->HighSpeedLink) {
      byte |= 0x10;
    } else if (QaPhyDevice(handle)) {
      byte |= 0x40;
    } else {
      byte |= 0x08;
    }
  }
  return byte;
}

// Each pass removes the lowest set bit: 0x2A goes to 0x28, 0x20 and 0, which makes three. Zero is
// handled and counts as 0 bits.
uint32_t BitCount(uint32_t value) {
  uint32_t n = 0;
  for (; value != 0; value &= value - 1) ++n;
  return n;
}

// Everything of a link reset after the event drain and the settings.
VekStatus ResetLinkWith(VekAdapterHandle handle, const LinkSettings& settings) {
  QuarnHw* hw = Hw(handle);
  VekStatus versionStatus;
  const uint32_t firmware = FirmwareVersion(handle, &versionStatus);
  const bool fw6 = versionStatus == VEK_SUCCESS && Qa01Fw6(handle, firmware);

  // Leaving loopback comes before the PHY configuration, and so does MAC loopback where the admin
  // command sets it. The remaining modes wait until the end of the function, after the new link
  // settings have been sent.
  if (settings.LoopbackMode == 0 || (settings.LoopbackMode == 1 && fw6)) {
    if (_VekQuarnSetLoopbackMode(handle, settings.LoopbackMode) != 1) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to set Loopback mode = 0x%X\n",
                          settings.LoopbackMode);
      return VEK_ADAPTER_RESET_FAILED;
    }
  }

  uint32_t capabilities = 0;
  // The capabilities serve only to log a request for an unsupported speed; such a request is still
  // sent to the firmware. Failing to read them does end the reset, however.
  VekStatus status = _VekModuleGetLinkCapabilities(handle, &capabilities);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to get link capabilities\n");
    return status;
  }
  QuarnPhyAbilities a;
  QuarnStatus read = Abilities(hw, &a, false);
  // A present configuration without any PHY type can't be sent back, since phy_type and
  // phy_type_ext are copied into the new one further down. The read is then repeated with the
  // initial flag set.
  if (read == QUARN_SUCCESS && a.phy_type == 0 && a.phy_type_ext == 0) {
    read = Abilities(hw, &a, true);
  }
  if (read != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to get PHY capabilities\n");
    return VEK_ADAPTER_RESET_FAILED;
  }

  const uint8_t fec = FecBits(a.fec_cfg_curr_mod_ext_info, settings.FecMode);
  uint8_t abilities = a.abilities;
  uint32_t requested;
  if (settings.AutoNegEnabled) {
    // Bits 0x08 and 0x10 separate the two cases: auto-negotiation sets both, a forced speed sets
    // 0x08 and clears 0x10. The other ability bits are kept as read, apart from the changes below.
    abilities |= 0x18;
    requested = settings.AutoNegAdvertisedSpeedDuplex;
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Autoneg link reset\n");
    if ((requested & ~capabilities) != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "AutoNeg an unsupported speed\n");
    }
  } else {
    abilities = static_cast<uint8_t>((abilities & ~0x18) | 0x08);
    requested = settings.ForcedSpeedDuplex;
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Forced link reset\n");
    if ((requested & ~capabilities) != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Forcing an unsupported speed\n");
    }
  }
  // The two lowest bits are rebuilt from the requested flow control, so what the PHY had before
  // must go first. Flow control 1 sets 0x02, 2 sets 0x01, 3 sets both and 0 leaves both clear.
  abilities &= static_cast<uint8_t>(~0x03);

  const uint32_t flow = settings.AutoNegAdvertisedFlowControl;
  // One status runs through all flow control accesses below. After the first failure the rest are
  // skipped, and the single check at the end catches it before the PHY is configured.
  VekStatus flowStatus = VEK_SUCCESS;
  if (flow == 0) {
    AqModify(handle, QUARN_FLOW_CONTROL_TX, 0x18, 0, &flowStatus);
    AqWrite(handle, QUARN_FLOW_CONTROL_RX, 0, &flowStatus);
    AqWrite(handle, QUARN_FLOW_CONTROL_REFRESH, 0, &flowStatus);
  }
  if (flow == 2 || flow == 3) {
    AqModify(handle, QUARN_FLOW_CONTROL_TX, 0x18, 0x08, &flowStatus);
    abilities |= 0x01;
  }
  if (flow == 1 || flow == 3) {
    AqModify(handle, QUARN_FLOW_CONTROL_RX, 0x04, 0x08, &flowStatus);
    abilities |= 0x02;
  }
  if (flowStatus != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Cannot set flow control (0x%X)\n",
                        flowStatus);
    return VEK_ADAPTER_RESET_FAILED;
  }

  const uint8_t speed = SpeedByte(handle, requested);
  if (fw6) {
    // Tests the abilities as read from the device, not the local copy, in which auto-negotiation
    // has already set 0x10. If the device lacks the bit, exactly one speed may be requested: 0x28
    // becomes 0x06, two bits, and is refused, and so is a request that maps to no bit at all.
    if ((a.abilities & 0x10) == 0 && BitCount(speed) != 1) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: \n");
      return VEK_ADAPTER_RESET_FAILED;
    }
    abilities &= static_cast<uint8_t>(~0x10);
  }

  VekStatus result = VEK_SUCCESS;
  // Only the PHY configuration is withheld from a partitioned adapter. The flow control registers
  // have been written by now and the loopback mode is still applied below; the result then tells
  // the caller that speed and duplex were not set.
  if (Partitioned(handle)) {
    VekMaskedDebugPrint(0xFFFFFFFFu, "Speed & duplex settings are not available in current mode\n");
    result = VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  } else {
    QuarnPhyConfig config = {};
    // The PHY types go back as they were read, because a link reset changes speeds and abilities
    // but not the link mode. That is the task of _VekQuarnSetLinkMode.
    config.phy_type = a.phy_type;
    config.link_speed = speed;
    config.abilities = abilities | 0x20;
    config.eee_capability = a.eee_capability;
    config.eeer = a.eeer_val;
    config.low_power_ctrl = a.d3_lpan;
    config.phy_type_ext = a.phy_type_ext;
    config.fec_config = fec;
    if (quarn_aq_set_phy_config(hw, &config, nullptr) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: AQ set link settings failed\n");
      return VEK_ADAPTER_RESET_FAILED;
    }
  }
  // MAC loopback set through the admin command arrives here a second time.
  // _VekQuarnSetLoopbackMode asks for the present mode first and returns 1 at once if it is still
  // in effect.
  if (settings.LoopbackMode != 0 && _VekQuarnSetLoopbackMode(handle, settings.LoopbackMode) != 1) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to set Loopback mode = 0x%X\n",
                        settings.LoopbackMode);
    return VEK_AQ_COMMAND_FAILED;
  }
  return result;
}

}  // namespace

VekStatus _VekQuarnResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekMaskedDebugPrint(0x11000, "Entering %s\n", __func__);
  QuarnHw* hw = Hw(handle);
  VekStatus result = VEK_SUCCESS;
  // With NPAR enabled nothing is reset and the settings are ignored. The call then only reports
  // the state, if one was asked for.
  if (hw->dev_caps.npar_enable != 0) {
    if (state != nullptr) return _VekModuleGetLinkState(handle, state);
    return VEK_SUCCESS;
  }
  // From here on there must be no early return: every path has to run down to QUARN_FREE. Failures
  // are therefore collected in result.
  LinkSettings* current = static_cast<LinkSettings*>(QUARN_ALLOCATE(sizeof(LinkSettings)));
  if (current == nullptr) return VEK_NOT_ENOUGH_SPACE;
  // On this FPGA only the loopback mode of the settings is applied. A call without settings takes
  // the general branch even here.
  if (handle->MacType == QUARN_MACTYPE_QA01 && hw->fpga && !Partitioned(handle) &&
      settings != nullptr) {
    if (_VekQuarnSetLoopbackMode(handle, settings->LoopbackMode) != 1) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Cannot set Loopback = 0x%X\n",
                          settings->LoopbackMode);
      result = VEK_ADAPTER_RESET_FAILED;
    }
  } else {
    // Called for its side effect: events from before the reset are removed, so they can't be taken
    // for its outcome later. The answer is of no interest.
    _VekQuarnHasLinkChanged(handle);
    if (settings != nullptr) {
      // Remembered before the reset is attempted, so handle->Link holds the last settings
      // requested, which need not have taken effect.
      handle->Link = *settings;
      *current = *settings;
      const uint32_t mask = VEK_DEBUG_LINK_SETTINGS;
      VekMaskedDebugPrint(mask, "VekQuarnResetLink - New specified settings:\n");
      VekMaskedDebugPrint(mask, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
      VekMaskedDebugPrint(mask, " AutoNegAdvertisedFlowControl = 0x%X\n",
                          settings->AutoNegAdvertisedFlowControl);
      VekMaskedDebugPrint(mask, " AutoNegAdvertisedSpeedDuplex = 0x%X\n",
                          settings->AutoNegAdvertisedSpeedDuplex);
      VekMaskedDebugPrint(mask, " ForcedSpeedDuplex            = 0x%X\n",
                          settings->ForcedSpeedDuplex);
      VekMaskedDebugPrint(mask, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
    } else {
      current->Size = VEK_LINK_SETTINGS_SIZE;
      result = _VekModuleGetLinkSettings(handle, current);
    }
    if (result == VEK_SUCCESS) result = ResetLinkWith(handle, *current);
  }
  // The state is filled in any case; the first failure is the result.
  if (state != nullptr) result = _VekFirstFailure(result, _VekModuleGetLinkState(handle, state));
  QUARN_FREE(current);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Loopback                                                                 */
/* ------------------------------------------------------------------------ */

uint8_t _VekQuarnSetLoopbackModeFpga(VekAdapterHandle handle, uint32_t mode) {
  // The same 0x8000 bit that _VekQuarnGetLoopbackMode reads on an FPGA, at the register's base
  // address without a port offset. The other bits of the register are written back unchanged.
  const uint32_t value = _VekReadMacReg(handle, QUARN_MAC_CONFIG);
  if (mode == 1) {
    if (_VekModuleWriteMacRegister32(handle, QUARN_MAC_CONFIG, value | 0x8000) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                          "ERROR: Failed to set MAC loopback mode (FPGA)\n");
    }
    return 1;
  }
  if (mode == 0) {
    if (_VekModuleWriteMacRegister32(handle, QUARN_MAC_CONFIG, value & ~0x8000u) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to reset loopback mode (FPGA)\n");
    }
    return 1;
  }
  VekMaskedDebugPrint(
      VEK_DEBUG_LINK_SETTINGS,
      "ERROR: Failed to set Loopback mode, only MAC loopback is supported on FPGA\n");
  return 0;
}

// The order is fixed: debug mode on, registers changed, debug mode off. Once the debug mode is on
// there is no return before the release at the end, whatever the registers answer. Returns 1 only
// if all accesses and the release succeeded.
uint8_t _VekQuarnSetLoopbackModeMac(VekAdapterHandle handle, uint8_t on) {
  QuarnAdapterInterface* iface = Iface(handle);
  const uint32_t offset = PortOffset(handle);
  const uint32_t port = Hw(handle)->port;
  const uint32_t phyControl = QUARN_PHY_CONTROL + offset;
  const bool highSpeed = iface->HighSpeedLink != 0;
  const bool qaPhy = QaPhyDevice(handle);
  // Without the PHY debug mode the firmware would undo the change.
  if (_VekQuarnSetPhyDebugMode(handle, true, false) != VEK_SUCCESS) return 0;
  VekStatus status = VEK_SUCCESS;
  if (on) {
    // Kept only after a successful read, so a failure can't overwrite a good value with 0.
    // Switching on twice would save the loopback value itself; _VekQuarnSetLoopbackMode prevents
    // that by returning early when the mode is already set.
    const uint32_t saved = AqRead(handle, phyControl, &status);
    if (status == VEK_SUCCESS) {
      iface->SavedPhyControl = saved;
      iface->PhyControlSaved = 1;
    }
    // Clears bit 29 and bits 8 to 10, sets bit 30, and extra then fills the cleared field. On an
    // ordinary device a saved 0x20000300 becomes 0x40000000 here and is written as 0x40000400. If
    // the read failed, saved is 0, but the shared status stops the write.
    uint32_t value = (saved & ~((1u << 29) | 0x700u)) | (1u << 30);
    uint32_t extra;
    if (highSpeed) {
      AqModify(handle, QUARN_HIGH_SPEED_MAC_CONFIG + offset, 0, 1, &status);
      extra = 0x500;
    } else if (qaPhy) {
      // This PHY kind needs more fields changed: besides the bits already handled, the mask clears
      // bits 0, 1, 16 to 18, 20 and 21, and then bits 1 and 19 are set.
      value = (value & 0xDFC8F8FCu) | 0x80002u;
      AqModify(handle, QUARN_HIGH_SPEED_MAC_CONFIG + offset, 0, 1, &status);
      extra = 0x500;
    } else {
      AqModify(handle, QUARN_MAC_CONFIG + offset, 0, 0x8000, &status);
      extra = 0x400;
    }
    AqWrite(handle, phyControl, (value | extra) & ~(1u << 23), &status);
    // Ports 0 and 1 have a register each, which can be written outright. The higher ports share
    // 0xA403C and own different bits in it, so that one is modified in place to leave the
    // neighbour's bits alone.
    if (port < 2) {
      AqWrite(handle, port == 0 ? 0x8E040 : 0x8E044, 7, &status);
    } else {
      AqWrite(handle, 0xA4038, 0xF0009038u, &status);
      AqModify(handle, 0xA403C, 0, port == 2 ? 0x6 : 0x30, &status);
    }
  } else {
    if (highSpeed || qaPhy) {
      AqModify(handle, QUARN_HIGH_SPEED_MAC_CONFIG + offset, 1, 0, &status);
    } else {
      AqModify(handle, QUARN_MAC_CONFIG + offset, 0x8000, 0, &status);
    }
    const uint32_t keep = (1u << 29) | 0x700u;
    // Without a saved value, for instance when loopback was switched on before this adapter was
    // opened, bit 29 and bits 8 to 10 are restored as zeros.
    const uint32_t saved = iface->PhyControlSaved ? iface->SavedPhyControl : 0;
    const uint32_t current = AqRead(handle, phyControl, &status);
    // Bit 30 always goes off, bit 29 and bits 8 to 10 come from the saved value, and the rest
    // stays as it is now. With 0x20000300 saved and 0x40000400 current, the result is 0x20000300.
    AqWrite(handle, phyControl, (current & ~((3u << 29) | 0x700u)) | (saved & keep), &status);
    // The saved value is given up only once it has been written back, so a failed attempt can be
    // repeated with it.
    if (status == VEK_SUCCESS) iface->PhyControlSaved = 0;
    if (port < 2) {
      AqWrite(handle, port == 0 ? 0x8E040 : 0x8E044, 1, &status);
    } else {
      AqWrite(handle, 0xA4038, 0xF0009038u, &status);
      AqModify(handle, 0xA403C, port == 2 ? 0x6 : 0x30, 0, &status);
    }
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: MAC loopback registers failed (0x%X)\n",
                        status);
  }
  // Runs after register failures too, because the firmware would otherwise stay locked out of the
  // PHY. Its own failure also makes the result 0.
  const bool released = _VekQuarnSetPhyDebugMode(handle, false, false) == VEK_SUCCESS;
  return status == VEK_SUCCESS && released ? 1 : 0;
}

VekStatus _VekQuarnSetLoopbackOnSwitch(VekAdapterHandle handle, uint32_t mode, uint8_t on) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  QuarnVsiContext& vsi = iface->Vsi;
  // Reads into the adapter's own copy of the VSI context, which is then edited in place and sent
  // back whole. Fetching it first keeps the update from writing stale properties.
  if (quarn_aq_get_vsi_params(hw, &vsi) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: failed to get VSI parameters\n");
    return VEK_CONFIGURATION_FAILED;
  }
  // MAC loopback needs no VEB of its own except on a QA04, while switch loopback always needs one.
  // The same test applies when switching off, so only a mode that created a VEB removes it.
  const bool veb = handle->MacType == QUARN_MACTYPE_QA04 || mode != 1;
  VekStatus result;
  bool vebFailed = false;
  uint16_t properties = PropertiesWord(vsi, 2);
  if (on) {
    SetPropertiesWord(&vsi, 0, 0);
    if (veb) {
      // Cleared before the attempt, so that after a failed creation no old ID is left for a later
      // switch-off to delete.
      iface->LoopbackSeid = 0;
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Create VEB\n");
      uint16_t id = 0;
      QuarnStatus status =
          quarn_aq_add_veb(hw, vsi.uplink_seid, vsi.seid, 1, false, &id, false, nullptr);
      if (status != QUARN_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Cannot create VEB - HwStatus=%x\n",
                            hw->aq.asq_last_status);
        vebFailed = true;
      } else {
        iface->LoopbackSeid = id;
        properties |= kVsiVebBit;
      }
    }
    SetPropertiesWord(&vsi, 0, static_cast<uint16_t>(PropertiesWord(vsi, 0) | 1));
    properties |= kVsiLoopbackBit;
    result = VEK_CONFIGURATION_FAILED;
  } else {
    if (veb) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Disable VEB.\n");
      const uint16_t id = iface->LoopbackSeid;
      if (id != 0) {
        uint16_t switchId = 0, statistic = 0, used = 0, free = 0;
        bool floating = false;
        // This query only provides the warning. The values it returns are not used, and the
        // deletion is tried even if the VEB was not found.
        if (quarn_aq_get_veb_parameters(hw, id, &switchId, &floating, &statistic, &used, &free,
                                        nullptr) != QUARN_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                              "WARNING: Cannot find specified VEB with SEID: 0x%X.\n", id);
        }
        if (quarn_aq_delete_element(hw, id, nullptr) != QUARN_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                              "ERROR: Can't disable VEB with SEID: 0x%X.\n", id);
          // Leaves LoopbackSeid as it is, so that another attempt can still find the VEB. An ID of
          // 0 means there is none, and the deletion is skipped.
          return VEK_CONFIGURATION_FAILED;
        }
      }
      iface->LoopbackSeid = 0;
    }
    SetPropertiesWord(&vsi, 0, static_cast<uint16_t>(PropertiesWord(vsi, 0) | 1));
    properties &= static_cast<uint16_t>(~kVsiVebBit);
    result = VEK_SUCCESS;
  }
  SetPropertiesWord(&vsi, 2, properties);
  if (quarn_aq_update_vsi_params(hw, &vsi, nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: failed to update VSI parameters\n");
    return result;
  }
  return vebFailed ? VEK_CONFIGURATION_FAILED : VEK_SUCCESS;
}

// The modes are 0 for none, 1 MAC, 2 PHY or PMA, 4 external, 6 switch and 7 PCS. Sources are asked
// in a fixed order and the first hit ends the search: link information or the external loopback
// register, then the loopbacks of the particular PHY, and last the VSI and the MAC registers.
VekStatus _VekQuarnGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  if (hw->fpga) {
    *mode = (_VekReadMacReg(handle, QUARN_MAC_CONFIG) & 0x8000) != 0 ? 1 : 0;
    return VEK_SUCCESS;
  }
  // The commands below go to the firmware: on the tools queue only while it
  // is taken.
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  // The loopback byte below is the link information's: an old one would
  // report a mode that may be gone.
  QuarnStatus linkStatus = quarn_aq_get_link_info(hw, true, &hw->link_info, nullptr);
  if (linkStatus != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "ERROR: failed to get link info - HW status = %x\n",
                        hw->aq.asq_last_status);
    return QuarnAqStatus(linkStatus);
  }
  VekStatus status;
  const uint32_t firmware = FirmwareVersion(handle, &status);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Can't read FW version from device. \n");
    return status;
  }
  const uint8_t loopback = hw->link_info.loopback;
  uint32_t found = 0;
  if (Qa01Fw6(handle, firmware)) {
    // The low six bits name the loopback and the top two tell external from internal. 0x03 is PHY
    // loopback, mode 2, while 0x43 has a top bit set and is mode 4.
    const uint8_t low = loopback & 0x3F;
    if (low == 1) {
      found = 1;
    } else if (low == 3 || low == 4) {
      found = (loopback & 0xC0) != 0 ? 4 : 2;
    }
  } else if (ExternalLoopbackOverAq(handle, firmware) &&
             QuarnPhyOf(handle->DeviceId) == kQuarnClause22Phy) {
    // Register 22 selects the page, so the present page must be read before page 6 is chosen. If
    // it can't be read nothing is changed, since there would be nothing to restore.
    uint16_t page = 0, value = 0;
    if (!PhyRead(handle, __func__, 0, 22, &page)) return VEK_AQ_COMMAND_FAILED;
    VekStatus phy = _VekModuleWritePhyRegister16Ex(handle, 0, 22, 6);
    if (phy == VEK_SUCCESS) phy = _VekModuleReadPhyRegister16Ex(handle, 0, 18, &value);
    // The page goes back in any case; the first failure is the result.
    phy = _VekFirstFailure(phy, _VekModuleWritePhyRegister16Ex(handle, 0, 22, page));
    if (phy != VEK_SUCCESS) return phy;
    found = (value & 0x8) != 0 ? 4 : 0;
  } else if (ExternalLoopbackOverAq(handle, firmware)) {
    uint16_t value = 0;
    VekStatus phy = _VekModuleReadPhyRegister16Ex(handle, 1, 0xE400, &value);
    if (phy != VEK_SUCCESS) return phy;
    found = (value & 0x8000) != 0 ? 4 : 0;
  } else {
    // Other firmware reports plain values in another order than the library's modes: 1 is PHY
    // loopback, 2 external and 4 MAC. Anything else counts as not found, and the search goes on
    // below.
    found = loopback == 2 ? 4 : loopback == 4 ? 1 : loopback == 1 ? 2 : 0;
  }
  if (found != 0) {
    *mode = found;
    return tools.Finish(VEK_SUCCESS);
  }

  if (Qa07Loopbacks(handle)) {
    if (_VekQuarnIsExternalLoopbackQa07Enabled(handle)) {
      *mode = 4;
      return tools.Finish(VEK_SUCCESS);
    }
    if (_VekQuarnIsPhyLoopbackQa07Enabled(handle)) {
      *mode = 2;
      return tools.Finish(VEK_SUCCESS);
    }
  } else if (QaPhyDevice(handle)) {
    uint16_t pcs = 0, pma = 0;
    VekStatus phy = _VekModuleReadPhyRegister16Ex(handle, 3, 0x2000, &pcs);
    if (phy != VEK_SUCCESS) return phy;
    // PCS loopback is tested before PMA loopback, so with both bits set the answer is 7. These are
    // the modes _VekQuarnSetLoopbackMode sets for this PHY kind.
    if (pcs & 0x4000) {
      *mode = 7;
      return tools.Finish(VEK_SUCCESS);
    }
    phy = _VekModuleReadPhyRegister16Ex(handle, 1, 0, &pma);
    if (phy != VEK_SUCCESS) return phy;
    if (pma & 0x1) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "PMA loopback is set.\n");
      *mode = 2;
      return tools.Finish(VEK_SUCCESS);
    }
  }

  *mode = 0;
  if (quarn_aq_get_vsi_params(hw, &iface->Vsi) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "ERROR: failed to get VSI parameters\n");
    return tools.Finish(VEK_SUCCESS);
  }
  // The VEB bit alone is not enough, because MAC loopback on a QA04 creates a VEB too.
  // LoopbackActive is set only for switch loopback. The MAC test below comes later and overrides
  // this answer.
  if ((PropertiesWord(iface->Vsi, 2) & kVsiVebBit) != 0 && iface->LoopbackActive) *mode = 6;
  const uint32_t offset = PortOffset(handle);
  VekStatus read = VEK_SUCCESS;
  bool mac;
  // Must choose the same register and bit as _VekQuarnSetLoopbackModeMac writes, or loopback would
  // be switched on without being noticed here.
  if (iface->HighSpeedLink || QaPhyDevice(handle)) {
    mac = (AqRead(handle, QUARN_HIGH_SPEED_MAC_CONFIG + offset, &read) & 1) != 0;
  } else {
    mac = (AqRead(handle, QUARN_MAC_CONFIG + offset, &read) & 0x8000) != 0;
  }
  if (read != VEK_SUCCESS) return read;
  if (mac) *mode = 1;
  return tools.Finish(VEK_SUCCESS);
}

// Answers 1 for success and 0 for failure, the reverse of what a VekStatus test would suggest. The
// present mode is read from the device each time, and it decides whether anything needs doing and
// how the old mode is undone.
uint8_t _VekQuarnSetLoopbackMode(VekAdapterHandle handle, uint32_t mode) {
  VekMaskedDebugPrint(0x11000, "Entering %s\n", __func__);
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  if (hw->fpga) return _VekQuarnSetLoopbackModeFpga(handle, mode);
  VekStatus status;
  const uint32_t firmware = FirmwareVersion(handle, &status);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Can't read FW version from device. \n");
    return 0;
  }
  uint32_t current = 0;
  if (_VekQuarnGetLoopbackMode(handle, &current) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "ERROR: Failed to get Loopback mode\n");
    return 0;
  }
  if (current == mode) return 1;
  const bool fw6 = Qa01Fw6(handle, firmware);
  const bool qa07 = Qa07Loopbacks(handle);
  const bool externalOverAq = ExternalLoopbackOverAq(handle, firmware);

  if (mode != 0) {
    // One loopback is never replaced directly by another: the old one is switched off by a call
    // with mode 0. That call skips this block, so the recursion is one level deep.
    if (current != 0) {
      uint8_t off = _VekQuarnSetLoopbackMode(handle, 0);
      if (off != 1) {
        VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                            "ERROR: Failed to reset Loopback mode to LPBK_NONE\n");
        return off;
      }
    }
    switch (mode) {
      case 1:
        if (fw6) {
          if (quarn_aq_set_lb_modes(hw, 1, 0, 0, nullptr) == QUARN_SUCCESS) {
            VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                                "AQ command for enabling MAC loopback succeeded. \n");
            return 1;
          }
          VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                              "AQ command for enabling MAC loopback failed. \n");
          return 0;
        }
        VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                            "AQ command for enabling MAC loopback is not implemented, reverting "
                            "to old method \n");
        if (_VekQuarnSetLoopbackOnSwitch(handle, 1, 1) != VEK_SUCCESS) return 0;
        return _VekQuarnSetLoopbackModeMac(handle, 1);
      case 2:
        if (QaPhyDevice(handle)) return _VekQuarnQa08SetPmaLoopback(handle, true) ? 1 : 0;
        if (qa07) {
          // A failed enable may leave the debug mode on and the PHY registers changed, so the
          // disable follows to take both back. The answer remains 0 even if that works.
          if (_VekQuarnEnablePhyLoopbackQa07(handle)) return 1;
          _VekQuarnDisablePhyLoopbackQa07(handle);
        }
        return 0;
      case 4:
        if (qa07) {
          if (_VekQuarnEnableExternalLoopbackQa07(handle)) return 1;
          _VekQuarnDisableExternalLoopbackQa07(handle);
          return 0;
        }
        if (externalOverAq) return quarn_aq_set_lb_modes(hw, 8, 0, 0, nullptr) == QUARN_SUCCESS;
        return 0;
      case 6:
        if (_VekQuarnSetLoopbackOnSwitch(handle, 6, 1) != VEK_SUCCESS) return 0;
        // Set only after the switch has accepted the loopback. _VekQuarnGetLoopbackMode won't
        // report mode 6 without it, and then a later call with mode 0 would find nothing to switch
        // off.
        iface->LoopbackActive = 1;
        return 1;
      case 7:
        if (QaPhyDevice(handle)) return _VekQuarnQa08SetPcsLoopback(handle, true) ? 1 : 0;
        return 0;
      default:
        return 0;
    }
  }

  // Only mode 0 gets here, since each case above returns, and current is not 0 because equal modes
  // returned earlier. The switch therefore picks the way out of the mode the device is in.
  switch (current) {
    case 1:
      if (fw6) {
        if (quarn_aq_set_lb_modes(hw, 0, 0, 0, nullptr) == QUARN_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                              "AQ command for disabling MAC loopback succeeded. \n");
          return 1;
        }
        VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                            "AQ command for disabling MAC loopback failed. \n");
        return 0;
      }
      if (_VekQuarnSetLoopbackOnSwitch(handle, 1, 0) != VEK_SUCCESS) return 0;
      return _VekQuarnSetLoopbackModeMac(handle, 0);
    case 2:
      if (QaPhyDevice(handle)) return _VekQuarnQa08SetPmaLoopback(handle, false) ? 1 : 0;
      if (qa07) return _VekQuarnDisablePhyLoopbackQa07(handle);
      return 0;
    case 4:
      if (qa07) return _VekQuarnDisableExternalLoopbackQa07(handle);
      // Value 16 is the counterpart of the 8 sent to switch external loopback on.
      if (externalOverAq) return quarn_aq_set_lb_modes(hw, 16, 0, 0, nullptr) == QUARN_SUCCESS;
      return 0;
    case 6:
      if (_VekQuarnSetLoopbackOnSwitch(handle, 6, 0) != VEK_SUCCESS) return 0;
      iface->LoopbackActive = 0;
      return 1;
    case 7:
      if (QaPhyDevice(handle)) return _VekQuarnQa08SetPcsLoopback(handle, false) ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// Both registers are read before either is written, and other bits are kept: with 0x5 in the
// first, on writes 0x7 and off writes 0x5. If the first write fails the second register is not
// touched.
VekStatus _VekQuarnSetLineLoopback(VekAdapterHandle handle, uint8_t on) {
  const uint32_t a = _VekReadMacReg(handle, QUARN_LINE_LOOPBACK_A);
  const uint32_t b = _VekReadMacReg(handle, QUARN_LINE_LOOPBACK_B);
  VekStatus status =
      _VekModuleWriteMacRegister32(handle, QUARN_LINE_LOOPBACK_A, on ? (a | 0x2) : (a & ~0x2u));
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteMacRegister32(handle, QUARN_LINE_LOOPBACK_B, on ? (b | 0x1) : (b & ~0x1u));
}

/* ------------------------------------------------------------------------ */
/* qa07 PHY loopbacks (the devices with kQuarnQa07Loopback)               */
/* ------------------------------------------------------------------------ */

uint8_t _VekQuarnIsPhyLoopbackQa07Enabled(VekAdapterHandle handle) {
  // All conditions must hold, and they are checked in turn. An unreadable PHY register also
  // answers 0, so 0 does not prove that the loopback is off.
  uint16_t control = 0, state = 0;
  if (!PhyRead(handle, __func__, 4, 0xC444, &control)) return 0;
  if ((control & 0x800) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "%s: 1st condition does not met\n", __func__);
    return 0;
  }
  if (!PhyRead(handle, __func__, 4, 0xE812, &state)) return 0;
  if (state != 0x3310) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "%s: 2nd condition does not met\n", __func__);
    return 0;
  }
  const uint32_t link = _VekReadMacReg(handle, QUARN_LINK_STATUS + PortOffset(handle));
  if ((link & ((1u << 30) | (1u << 28))) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "%s: 3rd condition does not met\n", __func__);
    return 0;
  }
  VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "%s: INFO PHY loopback set\n", __func__);
  return 1;
}

uint8_t _VekQuarnEnablePhyLoopbackQa07(VekAdapterHandle handle) {
  if (!DebugModeOn(handle, __func__)) return 0;
  // The value includes 0x800, the bit _VekQuarnIsPhyLoopbackQa07Enabled looks for first. The
  // register is written whole, and the disable sets it to 0.
  if (!PhyWrite(handle, __func__, 4, 0xC444, 0x803)) return 0;
  VekStatus control = VEK_SUCCESS;
  AqWrite(handle, QUARN_PHY_CONTROL + PortOffset(handle), 0x80000404u, &control);
  if (control != VEK_SUCCESS) return 0;
  // The loopback takes time to come up, so the first check is immediate and up to four follow a
  // second apart. A failing call can thus block for about four seconds.
  for (uint32_t attempt = 0; attempt < 5; ++attempt) {
    if (attempt != 0) VekDelayMilliseconds(1000);
    if (_VekQuarnIsPhyLoopbackQa07Enabled(handle)) return 1;
  }
  return 0;
}

// Also serves as the clean-up after a failed enable, so it must work when the loopback never came
// up.
uint8_t _VekQuarnDisablePhyLoopbackQa07(VekAdapterHandle handle) {
  const bool written = PhyWrite(handle, __func__, 4, 0xC444, 0);
  // The debug mode goes off in any case; either failure answers 0.
  const bool released = _VekQuarnSetPhyDebugMode(handle, false, true) == VEK_SUCCESS;
  return written && released ? 1 : 0;
}

uint8_t _VekQuarnIsExternalLoopbackQa07Enabled(VekAdapterHandle handle) {
  uint16_t control = 0, state = 0, status = 0;
  if (!PhyRead(handle, __func__, 1, 0xE400, &control) || (control & 0x8000) == 0) return 0;
  if (!PhyRead(handle, __func__, 4, 0xE812, &state) || state != 0x3310) return 0;
  // Both bits of 0x24 are required: a status of 0x20 alone means not enabled. The && and || chains
  // stop at the first register that fails or does not match, and the later ones are not read.
  if (!PhyRead(handle, __func__, 7, 1, &status) || (status & 0x24) != 0x24) return 0;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "%s: INFO external loopback set\n", __func__);
  return 1;
}

uint8_t _VekQuarnEnableExternalLoopbackQa07(VekAdapterHandle handle) {
  if (!DebugModeOn(handle, __func__)) return 0;
  uint16_t control = 0;
  // Read first, so that only bit 0x8000 changes in this register. If the read fails nothing is
  // written.
  if (!PhyRead(handle, __func__, 1, 0xE400, &control)) return 0;
  if (!PhyWrite(handle, __func__, 1, 0xE400, static_cast<uint16_t>(control | 0x8000))) return 0;
  VekStatus written = VEK_SUCCESS;
  AqWrite(handle, QUARN_PHY_CONTROL + PortOffset(handle), 0x80000404u, &written);
  if (written != VEK_SUCCESS) return 0;
  // Up to ten checks a second apart, so a failing call can take about nine seconds, more than
  // twice as long as PHY loopback.
  for (uint32_t attempt = 0; attempt < 10; ++attempt) {
    if (attempt != 0) VekDelayMilliseconds(1000);
    if (_VekQuarnIsExternalLoopbackQa07Enabled(handle)) return 1;
  }
  return 0;
}

uint8_t _VekQuarnDisableExternalLoopbackQa07(VekAdapterHandle handle) {
  uint16_t control = 0;
  // The && keeps the write from running after a failed read, when control would still be 0 and the
  // other bits of the register would be lost.
  bool done = PhyRead(handle, __func__, 1, 0xE400, &control) &&
              PhyWrite(handle, __func__, 1, 0xE400, static_cast<uint16_t>(control & ~0x8000u));
  // The debug mode goes off in any case; either failure answers 0.
  const bool released = _VekQuarnSetPhyDebugMode(handle, false, true) == VEK_SUCCESS;
  return done && released ? 1 : 0;
}
