// The operation table of a physical function, as rows applied in order: a
// later row overrides an earlier one for the members its condition picks.
// The table is never cleared as a whole: a slot no applying row writes keeps
// what it held; a slot a row empties answers "not implemented" through its
// public function. The conditions read the member (the context's MacType)
// and the flags of this fill.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/adapter/operation_rows.h"

// A row for the slot's own module-0 function.
#define GELDA_ROW(slot, when) VEK_OPERATION_ROW(slot, when, _VekGelda##slot)

namespace {

// The table slot's form of the filler; never called through the table.
VekStatus InitAdapterFunctionsEntry(VekAdapterHandle handle) {
  // The handle has to pass before the next statement reads InitFlags through it.
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The mask passes on just the two register-road flags and the flash I/O-bar flag.
  // VEK_ADAPTER_INIT_NVM, which NvmFlag tests, is not part of the argument handed over here.
  _VekGeldaInitAdapterFunctions(
      handle, handle->InitFlags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR |
                                   VEK_ADAPTER_INIT_FLASH_IO_BAR));
  // The filler returns nothing, so a valid handle gets success whatever rows applied.
  return VEK_SUCCESS;
}

// The member conditions below take the MacType through this one place, from the context and not
// from the adapter, so the rows of one fill judge by the same value.
uint64_t Member(const VekFillContext* c) { return c->MacType; }

/* The conditions, by member and flags. */

uint32_t Road(const VekFillContext* c) {
  // Masking down to the two register flags lets CsrRoad and IoRoad compare for equality. With
  // neither flag, or with both, neither condition holds and the unconditional ReadMacRegister32
  // and WriteMacRegister32 rows stay in force. The flash I/O-bar flag plays no part in this
  // choice.
  return c->InitFlags & (VEK_ADAPTER_INIT_CSR_WINDOW | VEK_ADAPTER_INIT_IO_BAR);
}
// Configuration-space register access, on the members that have it.
bool CsrRoad(const VekFillContext* c) {
  // Member 56 does not pass, so it keeps the default register functions even when the window flag
  // is set. The members that do pass also get through the range check of _VekGeldaConfigurePciCsr,
  // which refuses values up to 53 and from 59 to 63.
  uint64_t t = Member(c);
  return Road(c) == VEK_ADAPTER_INIT_CSR_WINDOW &&
         (t == 54 || t == 55 || t == 57 || t == 58 || t > 63);
}
// Has no member test, unlike CsrRoad: the flag alone decides. Its rows replace the 32-bit register
// read and write and leave IsPciCsrSupported as it was.
bool IoRoad(const VekFillContext* c) { return Road(c) == VEK_ADAPTER_INIT_IO_BAR; }
bool FlashIoBar(const VekFillContext* c) {
  // Looks at its own flag only, so flash access may go through the I/O bar while the registers use
  // another road.
  return (c->InitFlags & VEK_ADAPTER_INIT_FLASH_IO_BAR) != 0;
}
// The exact opposite of FlashIoBar, so one of the two sets of six flash access rows applies in
// every fill. The chipset, ga40 and unmapped rows further down then replace some or all of those
// six.
bool FlashMemoryBar(const VekFillContext* c) { return !FlashIoBar(c); }
// Matters only through Ga20Otp; on other members the flag changes no row.
bool NvmFlag(const VekFillContext* c) { return (c->InitFlags & VEK_ADAPTER_INIT_NVM) != 0; }

// Soc and NotSoc are opposites, and the MPHY slots have a row under each. Since nothing clears the
// table beforehand, the empty rows under NotSoc are what removes MPHY functions left by an earlier
// fill.
bool Soc(const VekFillContext* c) { return _VekGeldaIsSocMember(Member(c)); }
bool NotSoc(const VekFillContext* c) { return !Soc(c); }
// Both ends count: 13 and 20 pass, 12 and 21 do not. EraseEepromImage has a row under this
// condition only, so for other members that slot keeps its earlier content.
bool Ga09SizeWord(const VekFillContext* c) { return Member(c) >= 13 && Member(c) <= 20; }
// Installs the generic size-word functions for the remaining members. Where Ga15OrLater holds, a
// later row replaces UpdateEepromSizeWord again, while the calculate and verify functions stay as
// chosen here.
bool NotGa09SizeWord(const VekFillContext* c) { return !Ga09SizeWord(c); }
// The boundary is set in _VekGeldaIsGa15OrLaterMember. Moving it shifts more than the ga15 rows,
// because MsiXCapable, MacClassifier, RegisterSetErase, GenericErase and PhyResetBlock build on
// this condition too.
bool Ga15OrLater(const VekFillContext* c) { return _VekGeldaIsGa15OrLaterMember(Member(c)); }
// Rows under this condition mostly override something: the FIFO functions, WriteEepromImage and
// the two EEPROM MAC address functions already have a writer further up, so these rows must stay
// below those.
bool Ga17OrLater(const VekFillContext* c) { return _VekGeldaIsGa17OrLaterMember(Member(c)); }
// The opposite of Ga17OrLater, which gives WriteEepromImageToBuffer one writer in each fill,
// whatever the member.
bool UpToGa16(const VekFillContext* c) { return !Ga17OrLater(c); }
// Its FIFO rows come before those of Ga17OrLater, so a member that meets both conditions ends up
// with the ga17 functions. GetFilterCount has a row under both as well, but with the same
// function, so the order does not matter there.
bool VfParent(const VekFillContext* c) { return _VekGeldaIsVfParentMember(Member(c)); }
// The VfParent test is needed because of the row order: these rows follow the _VekGa46 FIFO rows
// and would overwrite them for a parent member.
bool OwnFifo(const VekFillContext* c) { return UpToGa16(c) && !VfParent(c); }
// For member 69 no row writes GetFlashInfoStructure, GetFlashSize, GetFlashChipId or
// GetEepromFlashSize, so these slots keep what they held. Its VerifyFlash slot is emptied later by
// kFlashlessRows.
bool HasFlashIdentity(const VekFillContext* c) { return Member(c) != 69; }
// Starts at member 20; for 19 and below the GetMsiCapabilities slot is not written.
bool MsiCapable(const VekFillContext* c) { return Member(c) > 19; }
// Member 31 is listed by number, in line with _VekGeldaGetMsixMemorySize, which reports 0x4000 for
// it.
bool MsiXCapable(const VekFillContext* c) { return Ga15OrLater(c) || Member(c) == 31; }
// A member outside this condition gets no empty row, so its classification slot is left as it was.
bool MacClassifier(const VekFillContext* c) { return Ga15OrLater(c) || Member(c) == 52; }
// The first member that passes is 52.
bool TornuPools(const VekFillContext* c) { return Member(c) > 51; }
// The ga20 rows stand at the end of kRows so that they win over the ga17 FIFO rows, the ga18
// GetFirmwareVersion row and the unconditional empty row for GetOtpVersion.
bool Ga20(const VekFillContext* c) { return _VekGeldaIsGa20Member(Member(c)); }
bool Timesync(const VekFillContext* c) {
  uint64_t t = Member(c);
  // The single members are listed in addition to the generation test. The conditions below combine
  // this one with a further test, so dropping a member here takes all its time sync rows away at
  // once.
  return t == 31 || t == 52 || t == 62 || Ga17OrLater(c);
}
// Members from 68 on get the other time sync functions but no TimesyncGetRxSequenceId, and that
// slot is not emptied for them either.
bool TimesyncSequenceId(const VekFillContext* c) { return Timesync(c) && Member(c) <= 67; }
// Together with TimesyncBeforeGa20 it covers the Timesync members without overlap, so
// TimesyncWriteTimeAdjustment is written once for each of them.
bool TimesyncGa20(const VekFillContext* c) { return Timesync(c) && Ga20(c); }
// Tests Timesync as well as the generation; the negated ga20 test alone would also give the
// function to members without time sync.
bool TimesyncBeforeGa20(const VekFillContext* c) { return Timesync(c) && !Ga20(c); }
// Chooses the clock-rate and system-timer functions, which split at ga17, whereas
// TimesyncWriteTimeAdjustment splits at ga20.
bool TimesyncUpToGa16(const VekFillContext* c) { return Timesync(c) && UpToGa16(c); }
// A ga20 member that also counts as ga17 or later takes its clock-rate and system-timer functions
// from here, since the ga20 rows do not replace those two.
bool TimesyncGa17OrLater(const VekFillContext* c) { return Timesync(c) && Ga17OrLater(c); }

// The flash erase, one branch per member group.
bool Ga44Erase(const VekFillContext* c) { return Member(c) == 30; }
// May hold together with a later group. The chipset and serial rows come further down, so a member
// that also meets one of those conditions ends up with that group's erase functions.
bool RegisterSetErase(const VekFillContext* c) { return Ga15OrLater(c); }
// Its rows follow the bar rows and replace all six access functions as well as both erase
// functions, so the flash I/O-bar flag has no lasting effect on a chipset member.
bool ChipsetFlash(const VekFillContext* c) { return _VekGeldaIsChipsetMember(Member(c)); }
bool SerialErase(const VekFillContext* c) {
  uint64_t t = Member(c);
  // Leaving chipset members aside, 7 and 25 pass while 8 and 30 do not: 8 lies outside the range,
  // and 30 lies inside it but belongs to Ga44Erase. Without the first two tests these rows, coming
  // later in the table, would overwrite the erase functions of those groups.
  return !Ga44Erase(c) && !ChipsetFlash(c) && (t == 7 || (t >= 11 && t <= 49));
}
// Replaces the three writes only. Member 40 still reads through the function its bar flag
// selected, unless one of the unmapped conditions further down applies.
bool Ga40SerialWrites(const VekFillContext* c) { return Member(c) == 40; }
bool GenericErase(const VekFillContext* c) {
  // Takes whatever no other erase group claims, so no member is left without the two erase
  // functions. A new group has to be excluded here too: the generic rows come after the other
  // groups and would otherwise overwrite its functions. Ga45Flash needs no exclusion, as its rows
  // follow the generic ones.
  return !Ga44Erase(c) && !RegisterSetErase(c) && !ChipsetFlash(c) && !SerialErase(c);
}

// Driverless without mappings, up to the system-on-chip part: the flash goes
// through the helper driver's socket or the serial flash interface.
bool UnmappedFlash(const VekFillContext* c) {
  // All three tests must hold. The rows that depend on this come after the bar, chipset and ga40
  // rows, so they have the last word in kRows on the six access functions. Members from 68 on keep
  // the earlier choice.
  return VekIsDriverlessMode() && !VekCanMapMemoryToUserSpace() && Member(c) <= 67;
}
bool UnmappedFlashThroughSocket(const VekFillContext* c) {
  // Descriptor 0 counts as a usable socket; only negative values mean there is none. The socket is
  // looked up in the adapter while the rows are applied, so opening or closing it later changes
  // nothing until the table is filled again. These rows put the VekMem functions in place even
  // where the I/O-bar or chipset rows had chosen others.
  return UnmappedFlash(c) && c->Adapter->OsDriverSocket >= 0;
}
bool UnmappedFlashSerial(const VekFillContext* c) {
  // Complements the socket case, so an unmapped member gets one of the two sets. Neither set
  // touches the erase functions, which stay with the group chosen above.
  return UnmappedFlash(c) && c->Adapter->OsDriverSocket < 0;
}
// Replaces EraseFlashImage, whichever group supplied it, and the unconditional WriteFlashImage.
// EraseFlashRegion keeps the function of the member's erase group.
bool Ga45Flash(const VekFillContext* c) { return Member(c) == 31; }

// Covers 54 to 58 without a gap, so 56 is included here although CsrRoad leaves it out.
bool ChipsetJumbo(const VekFillContext* c) { return Member(c) >= 54 && Member(c) <= 58; }
// Starts at 54, one member before Ecc: member 54 gets ConfigureK1 but no ConfigureEcc.
bool K1(const VekFillContext* c) { return Member(c) > 53; }
// The first member that passes is 55, and there is no upper limit.
bool Ecc(const VekFillContext* c) { return Member(c) > 54; }
// Starts at 65. For members up to 64 none of the EEE slots is written or emptied.
bool Ga18OrLater(const VekFillContext* c) { return Member(c) > 64; }
// Soc members get GetEeeStatus and lose the three parameter functions; Ga18EeeParameters does the
// reverse. The empty rows are needed on both sides, since a slot filled earlier would otherwise
// survive.
bool Ga18EeeStatus(const VekFillContext* c) { return Ga18OrLater(c) && Soc(c); }
// The other half of the split. The slots named under the two conditions are the same four, so a
// slot added to one half needs its counterpart in the other.
bool Ga18EeeParameters(const VekFillContext* c) { return Ga18OrLater(c) && !Soc(c); }
// Limited to 65, 66 and 67; later members get no row for the thermal slots, not even an empty one.
bool Thermal(const VekFillContext* c) { return Member(c) >= 65 && Member(c) <= 67; }
// Needs the member and the flag together. A ga20 fill without the flag leaves the OTP access slots
// untouched but still installs GetOtpVersion, whose row asks for Ga20 alone.
bool Ga20Otp(const VekFillContext* c) { return Ga20(c) && NvmFlag(c); }

// The parts without a flash part; the ga20's programming mode (the
// context's FlashMode) says whether it has one.
bool Flashless(const VekFillContext* c) {
  uint64_t t = Member(c);
  // FlashMode counts for member 68 only, and there only the value 2 means flashless. Members 67
  // and 69 are flashless in any mode. For 68 the answer is therefore final only after
  // _VekGeldaInitAdapterFunctions has stored the mode in the context.
  return t == 67 || t == 69 || (t == 68 && c->FlashMode == 2);
}
bool FlashlessWithoutVersion(const VekFillContext* c) {
  // Member 67 is flashless too but keeps its GetEepromVersion function. Member 68 loses it only
  // when FlashMode is 2, as Flashless has to hold first.
  return Flashless(c) && (Member(c) == 68 || Member(c) == 69);
}
// Independent of Flashless although its row sits in the same list. Other members get no row, so
// their CheckIfPhyResetIsBlocked slot is left as it is.
bool PhyResetBlock(const VekFillContext* c) { return Member(c) == 31 || Ga15OrLater(c); }
bool VirtualFunctionId(const VekFillContext* c) {
  // Goes by the device ID and not by the member. Its row replaces the unconditional ResetAdapter
  // with _VekGeldaVfResetAdapter, which succeeds without touching a register.
  return _VekGeldaIsVirtualFunction(c->DeviceId) != 0;
}

// Expands to six rows under one condition. The functions are given as reads and then writes, each
// from 32 bits down to 8; two swapped arguments of the same type would compile and land in the
// wrong slots. The last row has no comma after it, so the place of use supplies one.
#define FLASH_ROWS(when, r32, r16, r8, w32, w16, w8)                                       \
  VEK_OPERATION_ROW(ReadFlash32, when, r32), VEK_OPERATION_ROW(ReadFlash16, when, r16),    \
      VEK_OPERATION_ROW(ReadFlash8, when, r8), VEK_OPERATION_ROW(WriteFlash32, when, w32), \
      VEK_OPERATION_ROW(WriteFlash16, when, w16), VEK_OPERATION_ROW(WriteFlash8, when, w8)

// The order of the rows is part of the logic: defaults under nullptr come first, narrower
// conditions follow. WriteEepromImage, for example, gets its default and then
// _VekGa66WriteEepromImage where Ga17OrLater holds; with these two rows swapped, the default would
// win everywhere. Before adding a conditional row, look for later rows on the same slot. If
// members outside the condition must not keep an older function, add an empty row for them.
const VekOperationRow kRows[] = {
    // The operations of every adapter.
    VEK_OPERATION_ROW(InitAdapterFunctions, nullptr, InitAdapterFunctionsEntry),
    VEK_OPERATION_ROW(InitializeAdapter, nullptr, _VekGeldaInitializeAdapter),
    GELDA_ROW(ReleaseAdapter, nullptr),
    GELDA_ROW(StartAdapter, nullptr),
    GELDA_ROW(StopAdapter, nullptr),
    GELDA_ROW(ResetAdapter, nullptr),
    GELDA_ROW(ResetPhy, nullptr),
    GELDA_ROW(SetIoMode, nullptr),
    GELDA_ROW(ToggleAdapterLed, nullptr),
    GELDA_ROW(BlinkAdapterLed, nullptr),
    GELDA_ROW(GetRegisterSetAddress, nullptr),
    GELDA_ROW(GetRegisterSetIoAddress, nullptr),
    GELDA_ROW(GetMsixMemorySize, nullptr),
    GELDA_ROW(GetAdapterFamily, nullptr),
    GELDA_ROW(ReadMacRegister32, nullptr),
    GELDA_ROW(WriteMacRegister32, nullptr),
    GELDA_ROW(GetPhyAddress, nullptr),
    GELDA_ROW(GetPhyId, nullptr),
    GELDA_ROW(ReadPhyRegister16, nullptr),
    GELDA_ROW(ReadPhyRegister16Ex, nullptr),
    GELDA_ROW(WritePhyRegister16, nullptr),
    GELDA_ROW(WritePhyRegister16Ex, nullptr),
    GELDA_ROW(SetPhyAddress, nullptr),
    GELDA_ROW(ExtractPhyPage, nullptr),
    GELDA_ROW(ReadI2CEeprom8, nullptr),
    GELDA_ROW(WriteI2CEeprom8, nullptr),
    GELDA_ROW(AllocateTransmitResources, nullptr),
    GELDA_ROW(AllocateReceiveResources, nullptr),
    GELDA_ROW(FreeTransmitResources, nullptr),
    GELDA_ROW(FreeReceiveResources, nullptr),
    GELDA_ROW(DisableRxQueue, nullptr),
    GELDA_ROW(SetTransmitUnit, nullptr),
    GELDA_ROW(SetReceiveUnit, nullptr),
    GELDA_ROW(SetInterrupts, nullptr),
    GELDA_ROW(TransmitDataOnQueue, nullptr),
    GELDA_ROW(TransmitDataOnQueueAndConfirm, nullptr),
    GELDA_ROW(TransmitDataAndDescOnQueueAndConfirm, nullptr),
    GELDA_ROW(TransmitDescriptorOnQueue, nullptr),
    GELDA_ROW(TransmitDataAndDescriptorOnQueue, nullptr),
    GELDA_ROW(ReceiveDataOnQueue, nullptr),
    GELDA_ROW(ReceiveDataAndDescriptorOnQueue, nullptr),
    GELDA_ROW(LoadPackets, nullptr),
    GELDA_ROW(TransmitPackets, nullptr),
    GELDA_ROW(GetReceiveResourceCountOnQueue, nullptr),
    GELDA_ROW(SetRxDescriptorType, nullptr),
    GELDA_ROW(GetRxDescriptorType, nullptr),
    GELDA_ROW(SetTxDescriptorType, nullptr),
    GELDA_ROW(GetTxDescriptorType, nullptr),
    GELDA_ROW(GetCurrentRxHwBuffer, nullptr),
    GELDA_ROW(GetCurrentTxHwBuffer, nullptr),
    GELDA_ROW(GiveCurrentRxResourceBackToHw, nullptr),
    GELDA_ROW(SetResourceCalculationMethod, nullptr),
    GELDA_ROW(GetSupportedResourceMethods, nullptr),
    GELDA_ROW(ResetLink, nullptr),
    GELDA_ROW(GetLinkState, nullptr),
    GELDA_ROW(GetLinkSettings, nullptr),
    GELDA_ROW(GetFlowControlPauseTime, nullptr),
    GELDA_ROW(SetFlowControlPauseTime, nullptr),
    GELDA_ROW(GetLinkCapabilities, nullptr),
    GELDA_ROW(HasLinkChanged, nullptr),
    GELDA_ROW(ReadAdapterMacAddress, nullptr),
    GELDA_ROW(GetEepromSize, nullptr),
    GELDA_ROW(ManuallyDetectEeprom, nullptr),
    GELDA_ROW(SetStoreBadPacket, nullptr),
    GELDA_ROW(ReadPartNumberString, nullptr),
    GELDA_ROW(IsEepromSizeWordReadOnly, nullptr),
    GELDA_ROW(ReadEeprom16, nullptr),
    GELDA_ROW(ReadEepromBuffer16, nullptr),
    GELDA_ROW(WriteEeprom16, nullptr),
    GELDA_ROW(UpdateEepromChecksum, nullptr),
    GELDA_ROW(ValidateEepromChecksum, nullptr),
    GELDA_ROW(CalculateEepromChecksum, nullptr),
    GELDA_ROW(WriteEepromImage, nullptr),
    GELDA_ROW(WriteEepromImageKeepConfig, nullptr),
    GELDA_ROW(GetAsfEepromSupport, nullptr),
    GELDA_ROW(GetAdapterStatistics, nullptr),
    GELDA_ROW(ClearAdapterStatistics, nullptr),
    GELDA_ROW(UpdateTxRxStatistics, nullptr),
    GELDA_ROW(GetHwStatFailures, nullptr),
    GELDA_ROW(GetLanPort, nullptr),
    GELDA_ROW(GetMediaType, nullptr),
    GELDA_ROW(GetSfpType, nullptr),
    GELDA_ROW(GetRxControlStructure, nullptr),
    GELDA_ROW(GetRxControlStructureForQueue, nullptr),
    GELDA_ROW(GetTxControlStructure, nullptr),
    GELDA_ROW(GetTxControlStructureForQueue, nullptr),
    GELDA_ROW(SetCurrentTxQueue, nullptr),
    GELDA_ROW(SetCurrentRxQueue, nullptr),
    GELDA_ROW(GetCurrentTxQueue, nullptr),
    GELDA_ROW(GetCurrentRxQueue, nullptr),
    GELDA_ROW(GetTxQueueCount, nullptr),
    GELDA_ROW(GetRxQueueCount, nullptr),
    GELDA_ROW(IsQueueEnabled, nullptr),
    GELDA_ROW(GetTxResourceAllocationAmount, nullptr),
    GELDA_ROW(GetRxResourceAllocationAmount, nullptr),
    GELDA_ROW(IsTevracCapable, nullptr),
    GELDA_ROW(GetTransmitDescriptorCountOnQueue, nullptr),
    GELDA_ROW(GetUltData, nullptr),
    GELDA_ROW(InitializeOffloadCapabilities, nullptr),
    GELDA_ROW(SetOffloadMode, nullptr),
    GELDA_ROW(SetRarEntry, nullptr),
    GELDA_ROW(GetRarEntry, nullptr),
    GELDA_ROW(GetAdapterMsiXInterruptMask, nullptr),
    GELDA_ROW(GetFlashAddress, nullptr),
    GELDA_ROW(GetFlashVerifyStartOffset, nullptr),
    GELDA_ROW(GetNumberOfRarEntries, nullptr),
    GELDA_ROW(IsVlanIdEnabled, nullptr),
    GELDA_ROW(SetupVlanFiltering, nullptr),
    GELDA_ROW(SetLineLoopback, nullptr),
    GELDA_ROW(EnableEth2FilterRx, nullptr),
    GELDA_ROW(UpdatePacketContextInfo, nullptr),
    GELDA_ROW(SetPromiscuousMode, nullptr),
    GELDA_ROW(SetMacAddress, nullptr),
    GELDA_ROW(ReadMacAddressFromEeprom, nullptr),
    GELDA_ROW(WriteMacAddressToEeprom, nullptr),
    GELDA_ROW(CheckMacAdrForQueue, nullptr),
    GELDA_ROW(GetLinkMode, nullptr),
    GELDA_ROW(SetLinkMode, nullptr),
    GELDA_ROW(GetEepromVersion, nullptr),

    VEK_OPERATION_ROW(ReadMsixMemory32, nullptr, _VekGenericReadMsixMemory32),
    VEK_OPERATION_ROW(WriteMsixMemory32, nullptr, _VekGenericWriteMsixMemory32),
    VEK_OPERATION_ROW(GetMaxPacketSize, nullptr, _VekGeldaCalculateMaxPacketSize),
    VEK_OPERATION_ROW(ReleaseReceiveResourcesPerQueue, nullptr,
                      _VekGeldaFreeReceiveResourcesPerQueue),
    VEK_OPERATION_ROW(GetTransmitResourceCountOnQueue, nullptr,
                      _VekGetTransmitResourceCountOnQueue),
    VEK_OPERATION_ROW(GetIpSecMaxSecurityAssociations, nullptr, _VekGeldaGetIpSecMaxSaCount),
    VEK_OPERATION_ROW(GetUsedIpSecSaCount, nullptr, _VekGeldaGetUsedSaCount),
    VEK_OPERATION_ROW(SendVirtualMail, nullptr, _VekGeldaSendPhysicalFunctionMail),
    VEK_OPERATION_ROW(ReceiveVirtualMail, nullptr, _VekGeldaRcvPhysicalFunctionMail),
    VEK_OPERATION_ROW(ValidateManageabilityCrcs, nullptr, _VekGeldaEvaluateManageabilityCrcs),
    VEK_OPERATION_ROW(FlashWriteEnable, nullptr, _VekGeldaEnableFlashWrites),
    VEK_OPERATION_ROW(FlashWriteDisable, nullptr, _VekGeldaDisableFlashWrites),
    VEK_OPERATION_ROW(WriteFlashImage, nullptr, VekGenericWriteFlashImage),
    VEK_OPERATION_ROW(UnprotectFlash, nullptr, _VekSerialFlashWriteStatusRegister),
    VEK_OPERATION_ROW(GetSupportedLinkModes, nullptr, _VekGeldaGetSupportedLinkMode),
    VEK_PRIVATE_OPERATION_ROW(GetOriginalETrackIdOffset, nullptr,
                              _VekGeldaGetOriginalETrackIdOffset),

    VEK_OPERATION_EMPTY(ReadMacRegister16, nullptr),
    VEK_OPERATION_EMPTY(ReadMacRegister8, nullptr),
    VEK_OPERATION_EMPTY(WriteMacRegister16, nullptr),
    VEK_OPERATION_EMPTY(WriteMacRegister8, nullptr),
    VEK_OPERATION_EMPTY(GetFlashWritePercentage, nullptr),
    VEK_OPERATION_EMPTY(GetOtpVersion, nullptr),

    // The register road.
    VEK_OPERATION_ROW(ReadMacRegister32, CsrRoad, _VekGenericReadMacRegister32Pci),
    VEK_OPERATION_ROW(WriteMacRegister32, CsrRoad, _VekGenericWriteMacRegister32Pci),
    VEK_OPERATION_ROW(IsPciCsrSupported, CsrRoad, _VekGeldaIsPciCsrSupported),
    VEK_OPERATION_ROW(ReadMacRegister32, IoRoad, _VekGeldaReadMacRegisterIo32),
    VEK_OPERATION_ROW(WriteMacRegister32, IoRoad, _VekGeldaWriteMacRegisterIo32),

    // The MPHY of the system-on-chip generation.
    GELDA_ROW(ReadMphyRegister32, Soc),
    GELDA_ROW(WriteMphyRegister32, Soc),
    GELDA_ROW(SetMphyGbeMode, Soc),
    GELDA_ROW(SetMphyGa64Mode, Soc),
    GELDA_ROW(SetMphyLoopbackInGa64Mode, Soc),
    VEK_OPERATION_EMPTY(ReadMphyRegister32, NotSoc),
    VEK_OPERATION_EMPTY(WriteMphyRegister32, NotSoc),
    VEK_OPERATION_EMPTY(SetMphyGbeMode, NotSoc),
    VEK_OPERATION_EMPTY(SetMphyGa64Mode, NotSoc),
    VEK_OPERATION_EMPTY(SetMphyLoopbackInGa64Mode, NotSoc),

    // The EEPROM size word.
    GELDA_ROW(CalculateEepromSizeWord, Ga09SizeWord),
    GELDA_ROW(UpdateEepromSizeWord, Ga09SizeWord),
    GELDA_ROW(VerifyEepromSizeWord, Ga09SizeWord),
    VEK_OPERATION_ROW(EraseEepromImage, Ga09SizeWord, _VekIGa09EraseEepromImage),
    VEK_OPERATION_ROW(CalculateEepromSizeWord, NotGa09SizeWord,
                      _VekGeldaGenericCalculateEepromSizeWord),
    VEK_OPERATION_ROW(UpdateEepromSizeWord, NotGa09SizeWord, _VekGeldaGenericUpdateEepromSizeWord),
    VEK_OPERATION_ROW(VerifyEepromSizeWord, NotGa09SizeWord, _VekGeldaGenericVerifyEepromSizeWord),
    VEK_OPERATION_ROW(UpdateEepromSizeWord, Ga15OrLater, _VekGeldaUpdateEepromSizeWord),

    // Image writes to a buffer.
    VEK_OPERATION_ROW(WriteEepromImageToBuffer, UpToGa16, _VekGenericWriteEepromImageToBuffer),
    VEK_OPERATION_ROW(WriteEepromImageToBuffer, Ga17OrLater, _VekGeldaWriteEepromImageToBuffer),
    VEK_OPERATION_ROW(WriteEepromImage, Ga17OrLater, _VekGa66WriteEepromImage),

    // Flash identity.
    VEK_OPERATION_EMPTY(GetFlashChipIdString, HasFlashIdentity),
    GELDA_ROW(GetFlashInfoStructure, HasFlashIdentity),
    GELDA_ROW(GetFlashSize, HasFlashIdentity),
    GELDA_ROW(GetFlashChipId, HasFlashIdentity),
    GELDA_ROW(GetEepromFlashSize, HasFlashIdentity),
    VEK_OPERATION_ROW(VerifyFlash, HasFlashIdentity, _VekVerifyFlash),

    // FIFO access.
    VEK_OPERATION_ROW(GetFifoSize, VfParent, _VekGa46GetFifoSize),
    VEK_OPERATION_ROW(ReadFifo32, VfParent, _VekGa46ReadFifo32),
    VEK_OPERATION_ROW(WriteFifo32, VfParent, _VekGa46WriteFifo32),
    VEK_OPERATION_ROW(GetFifoRange, VfParent, _VekGa46GetFifoRange),
    GELDA_ROW(GetFifoSize, OwnFifo),
    GELDA_ROW(ReadFifo32, OwnFifo),
    GELDA_ROW(WriteFifo32, OwnFifo),
    GELDA_ROW(GetFifoRange, OwnFifo),
    VEK_OPERATION_ROW(GetFifoSize, Ga17OrLater, _VekGa17GetFifoSize),
    VEK_OPERATION_ROW(ReadFifo32, Ga17OrLater, _VekGa17ReadFifo32),
    VEK_OPERATION_ROW(WriteFifo32, Ga17OrLater, _VekGa17WriteFifo32),
    VEK_OPERATION_ROW(GetFifoRange, Ga17OrLater, _VekGa17GetFifoRange),
    VEK_OPERATION_ROW(ReadSelectedFifo32, Ga17OrLater, _VekGa17ReadSelectedFifo32),

    // The virtual functions' parent.
    GELDA_ROW(GetFilterCount, VfParent),
    GELDA_ROW(SetHwDceArbiterConfiguration, VfParent),
    GELDA_ROW(GetVfDeviceCount, VfParent),
    GELDA_ROW(EnableVirtualDevices, VfParent),
    GELDA_ROW(ScanForEnabledVirtualDevices, VfParent),
    VEK_OPERATION_ROW(GetNoOfVfsSupported, VfParent, _VekGeldaGetNumOfSupportedVfs),

    // Capabilities by generation.
    VEK_OPERATION_ROW(GetMsiCapabilities, MsiCapable, _VekGenericGetMsiCapabilities),
    VEK_OPERATION_ROW(GetMsiXCapabilities, MsiXCapable, _VekGenericGetMsiXCapabilities),
    VEK_OPERATION_ROW(SetHwMacAddressPacketClassification, MacClassifier,
                      _VekGeldaSetHwMacAddressPacketClassification),
    VEK_OPERATION_ROW(GetNoOfTornuPoolsSupported, TornuPools, _VekGeldaGetNoOfTornuPoolsSupported),
    VEK_OPERATION_ROW(CheckValidTimeStamp, Timesync, _VekGeldaCheckValidTimeStamp),

    // Flash reads, writes and erase.
    FLASH_ROWS(FlashIoBar, _VekGeldaReadFlashIo32, _VekGeldaReadFlashIo16, _VekGeldaReadFlashIo8,
               _VekGeldaWriteFlashIo32, _VekGeldaWriteFlashIo16, _VekGeldaWriteFlashIo8),
    FLASH_ROWS(FlashMemoryBar, VekMemReadFlash32, VekMemReadFlash16, VekMemReadFlash8,
               VekMemWriteFlash32, VekMemWriteFlash16, VekMemWriteFlash8),
    VEK_OPERATION_ROW(EraseFlashImage, Ga44Erase, _VekGeldaGa44EraseFlashImage),
    VEK_OPERATION_ROW(EraseFlashRegion, Ga44Erase, _VekSerialEraseFlashRegion),
    VEK_OPERATION_ROW(EraseFlashImage, RegisterSetErase, _VekGeldaRegisterSetEraseFlashImage),
    VEK_OPERATION_ROW(EraseFlashRegion, RegisterSetErase, _VekSerialEraseFlashRegion),
    FLASH_ROWS(ChipsetFlash, _VekTesk8ReadFlash32, _VekTesk8ReadFlash16, _VekTesk8ReadFlash8,
               _VekTesk8WriteFlash32, _VekTesk8WriteFlash16, _VekTesk8WriteFlash8),
    VEK_OPERATION_ROW(EraseFlashImage, ChipsetFlash, _VekTesk8EraseFlashImage),
    VEK_OPERATION_ROW(EraseFlashRegion, ChipsetFlash, _VekTesk8EraseFlashRegion),
    VEK_OPERATION_ROW(EraseFlashImage, SerialErase, _VekSerialEraseFlashImage),
    VEK_OPERATION_ROW(EraseFlashRegion, SerialErase, _VekSerialEraseFlashRegion),
    VEK_OPERATION_ROW(WriteFlash32, Ga40SerialWrites, VekSerialWriteFlash32),
    VEK_OPERATION_ROW(WriteFlash16, Ga40SerialWrites, VekSerialWriteFlash16),
    VEK_OPERATION_ROW(WriteFlash8, Ga40SerialWrites, VekSerialWriteFlash8),
    VEK_OPERATION_ROW(EraseFlashImage, GenericErase, VekGenericEraseFlashImage),
    VEK_OPERATION_ROW(EraseFlashRegion, GenericErase, _VekGenericEraseFlashRegion),
    FLASH_ROWS(UnmappedFlashThroughSocket, VekMemReadFlash32, VekMemReadFlash16, VekMemReadFlash8,
               VekMemWriteFlash32, VekMemWriteFlash16, VekMemWriteFlash8),
    FLASH_ROWS(UnmappedFlashSerial, VekSerialReadFlash32, VekSerialReadFlash16, VekSerialReadFlash8,
               VekSerialWriteFlash32, VekSerialWriteFlash16, VekSerialWriteFlash8),
    VEK_OPERATION_ROW(EraseFlashImage, Ga45Flash, _VekGeldaGa45EraseFlashImage),
    VEK_OPERATION_ROW(WriteFlashImage, Ga45Flash, _VekGeldaGa45WriteFlashImage),

    // The ga15 generations and their successors.
    GELDA_ROW(GetDescriptorCacheSize, Ga15OrLater),
    GELDA_ROW(GetDescriptorCacheRange, Ga15OrLater),
    GELDA_ROW(ReadDescriptorCache32, Ga15OrLater),
    GELDA_ROW(ReadETrackId, Ga15OrLater),
    GELDA_ROW(WriteETrackId, Ga15OrLater),
    GELDA_ROW(GetFilterCount, Ga17OrLater),
    GELDA_ROW(GetRssHwSpecs, Ga17OrLater),
    GELDA_ROW(GetQueueFromRDTable, Ga17OrLater),
    GELDA_ROW(SetWakeUpFilters, Ga17OrLater),
    GELDA_ROW(ClearWakeUpStatus, Ga17OrLater),
    GELDA_ROW(GetWakeUpStatus, Ga17OrLater),
    VEK_OPERATION_ROW(ReadMacAddressFromEeprom, Ga17OrLater, _VekIGa17ReadMacAddressFromEeprom),
    VEK_OPERATION_ROW(WriteMacAddressToEeprom, Ga17OrLater, _VekIGa17WriteMacAddressToEeprom),

    // Time sync.
    GELDA_ROW(TimesyncGetSystemTime, Timesync),
    GELDA_ROW(TimesyncGetTxPacketTimestamp, Timesync),
    GELDA_ROW(TimesyncGetRxPacketTimestamp, Timesync),
    GELDA_ROW(TimesyncClearTxPacketTimestamp, Timesync),
    GELDA_ROW(TimesyncClearRxPacketTimestamp, Timesync),
    GELDA_ROW(TimesyncGetRxSequenceId, TimesyncSequenceId),
    VEK_OPERATION_ROW(TimesyncWriteTimeAdjustment, TimesyncGa20,
                      _VekGa20TimesyncWriteTimeAdjustment),
    VEK_OPERATION_ROW(TimesyncWriteTimeAdjustment, TimesyncBeforeGa20,
                      _VekGeldaTimesyncWriteTimeAdjustment),
    VEK_OPERATION_ROW(TimesyncIncrementTargetTimeClock, Timesync, _VekGeldaUpdateTargetTimeClock),
    VEK_OPERATION_ROW(TimesyncAdjustForClockRateError, TimesyncUpToGa16,
                      _VekGeldaTimesyncAdjustForClockRateError),
    VEK_OPERATION_ROW(TimesyncSetupSystemTimer, TimesyncUpToGa16,
                      _VekGeldaTimesyncSetupSystemTimer),
    VEK_OPERATION_ROW(TimesyncAdjustForClockRateError, TimesyncGa17OrLater,
                      _VekIGa17TimesyncAdjustForClockRateError),
    VEK_OPERATION_ROW(TimesyncSetupSystemTimer, TimesyncGa17OrLater,
                      _VekIGa17TimesyncSetupSystemTimer),

    // Chipset and ga18 features.
    VEK_OPERATION_ROW(ConfigureJumboFrames, ChipsetJumbo, _VekVrk2ConfigureJumboFrames),
    VEK_OPERATION_ROW(ConfigureK1, K1, _VekGeldaConfigureK1),
    VEK_OPERATION_ROW(ConfigureEcc, Ecc, _VekVrkConfigureEcc),
    VEK_OPERATION_ROW(BlinkAdapterLeds, Ga18OrLater, _VekGa18BlinkAdapterLeds),
    VEK_OPERATION_ROW(GetFirmwareVersion, Ga18OrLater, _VekGa18GetFirmwareVersion),
    VEK_OPERATION_ROW(SetEeeSupport, Ga18OrLater, _VekGeldaSetEeeSupport),
    VEK_OPERATION_EMPTY(SetEeeParameter, Ga18EeeStatus),
    VEK_OPERATION_EMPTY(GetEeeParameter, Ga18EeeStatus),
    VEK_OPERATION_EMPTY(SetEeeParametersDefaults, Ga18EeeStatus),
    VEK_OPERATION_ROW(GetEeeStatus, Ga18EeeStatus, _VekGeldaGetEeeStatus),
    VEK_OPERATION_EMPTY(GetEeeStatus, Ga18EeeParameters),
    GELDA_ROW(SetEeeParameter, Ga18EeeParameters),
    GELDA_ROW(GetEeeParameter, Ga18EeeParameters),
    GELDA_ROW(SetEeeParametersDefaults, Ga18EeeParameters),
    VEK_OPERATION_ROW(CheckOverheating, Thermal, _VekGa18CheckOverheating),
    VEK_OPERATION_ROW(GetOverheatingMitigation, Thermal, _VekGa18GetOverheatingMitigation),
    VEK_OPERATION_ROW(ReadThermalData, Thermal, _VekGa18ReadThermalData),

    // The ga20 generation.
    VEK_OPERATION_ROW(GetFifoSize, Ga20, _VekGa20GetFifoSize),
    VEK_OPERATION_ROW(ReadFifo32, Ga20, _VekGa20ReadFifo32),
    VEK_OPERATION_ROW(WriteFifo32, Ga20, _VekGa20WriteFifo32),
    VEK_OPERATION_ROW(ReadSelectedFifo32, Ga20, _VekGa20ReadSelectedFifo32),
    VEK_OPERATION_ROW(GetFifoRange, Ga20, _VekGa20GetFifoRange),
    VEK_OPERATION_ROW(GetFlashProgrammingMode, Ga20, _VekGa20GetFlashProgrammingMode),
    VEK_OPERATION_ROW(UpdateChecksumInImage, Ga20, _VekGeldaUpdateChecksumInImage),
    VEK_OPERATION_ROW(LoadFirmware, Ga20, _VekGa21LoadFirmware),
    VEK_OPERATION_ROW(GetFirmwareVersion, Ga20, _VekGa20GetFirmwareVersion),
    VEK_OPERATION_ROW(GetFirmwareStatus, Ga20, _VekGa20GetFirmwareStatus),
    VEK_OPERATION_ROW(GetOtpVersion, Ga20, _VekGeldaGetOtpVersion),
    VEK_OPERATION_ROW(GetModuleFromComboImage, Ga20, _VekGa20GetModuleFromComboImage),
    VEK_OPERATION_ROW(InitializeOtp, Ga20Otp, _VekGa20InitializeOtp),
    VEK_OPERATION_ROW(IsOtpAvailable, Ga20Otp, _VekGa20IsOtpAvailable),
    VEK_OPERATION_ROW(ReadOtp32, Ga20Otp, _VekGa20ReadOtp32),
    VEK_OPERATION_ROW(WriteOtp32, Ga20Otp, _VekGa20WriteOtp32),
    VEK_OPERATION_ROW(GetOtpLockBit, Ga20Otp, _VekGa20GetOtpLockBit),
    VEK_OPERATION_ROW(SetOtpLockBit, Ga20Otp, _VekGa20SetOtpLockBit),
    VEK_OPERATION_ROW(GetOtpProtectionStatus, Ga20Otp, _VekGa20GetOtpProtectionStatus),
    VEK_OPERATION_ROW(GetOtpSize, Ga20Otp, _VekGetOtpSize),
    VEK_OPERATION_ROW(ReadOtp, Ga20Otp, _VekReadOtp),
    VEK_OPERATION_ROW(WriteOtp, Ga20Otp, _VekWriteOtp),
    VEK_OPERATION_ROW(GetAvailableOtpSize, Ga20Otp, _VekGetAvailableOtpSize),
};

// Applied once the ga20's programming mode can be read through the rows above.
const VekOperationRow kFlashlessRows[] = {
    VEK_OPERATION_EMPTY(ReadFlash32, Flashless),
    VEK_OPERATION_EMPTY(ReadFlash16, Flashless),
    VEK_OPERATION_EMPTY(ReadFlash8, Flashless),
    VEK_OPERATION_EMPTY(WriteFlash32, Flashless),
    VEK_OPERATION_EMPTY(WriteFlash16, Flashless),
    VEK_OPERATION_EMPTY(WriteFlash8, Flashless),
    VEK_OPERATION_EMPTY(EraseFlashImage, Flashless),
    VEK_OPERATION_EMPTY(EraseFlashRegion, Flashless),
    VEK_OPERATION_EMPTY(WriteFlashRegion, Flashless),
    VEK_OPERATION_EMPTY(FlashWriteEnable, Flashless),
    VEK_OPERATION_EMPTY(FlashWriteDisable, Flashless),
    VEK_OPERATION_EMPTY(IsFlashModuleSupported, Flashless),
    VEK_OPERATION_EMPTY(IsFlashModuleSigned, Flashless),
    VEK_OPERATION_EMPTY(GetFlashModuleSize, Flashless),
    VEK_OPERATION_EMPTY(ReadFlashModule, Flashless),
    VEK_OPERATION_EMPTY(UpdateFlashModule, Flashless),
    VEK_OPERATION_EMPTY(WriteFlashImage, Flashless),
    VEK_OPERATION_EMPTY(WriteSharedFlashImageEx, Flashless),
    VEK_OPERATION_EMPTY(VerifyFlash, Flashless),
    VEK_OPERATION_ROW(WriteOtpToShadowRam, Flashless, _VekGa20WriteOtpToShadowRam),
    VEK_OPERATION_EMPTY(GetEepromVersion, FlashlessWithoutVersion),

    VEK_OPERATION_ROW(CheckIfPhyResetIsBlocked, PhyResetBlock, _VekGeldaCheckIfPhyResetIsBlocked),
    VEK_OPERATION_ROW(ResetAdapter, VirtualFunctionId, _VekGeldaVfResetAdapter),
};

}  // namespace

// Runs in two passes because one condition of the second needs an answer that is obtained through
// the table filled by the first. Calling it again is allowed by the scheme, but slots that no
// applying row writes carry over from the previous fill.
void _VekGeldaInitAdapterFunctions(AdapterStructure* adapter, uint32_t flags) {
  // Member and flags are taken once here and serve both passes; only FlashMode is changed in
  // between.
  VekFillContext context = _VekFillContextOf(adapter, flags);
  // Only reports the choice; the register functions themselves are switched by the CsrRoad rows in
  // the next step.
  if (CsrRoad(&context)) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT,
                        "Access to the CSR via PCI I/O Configuration Space - enabled\n");
  }
  // Has to come before the mode query below, which takes the adapter and relies on the operations
  // installed here.
  _VekApplyOperationRows(adapter, &context, kRows);
  // Asked for member 68 alone, the one member for which Flashless looks at the mode.
  if (context.MacType == 68) context.FlashMode = _VekModuleGetFlashProgrammingMode(adapter);
  // Comes second so that its empty rows beat the functions just installed. For member 69 the first
  // pass fills ReadFlash32 from one of the bar sets and this pass empties it again. In between,
  // the flash slots of a flashless part are filled, so nothing should use them before this call
  // returns.
  _VekApplyOperationRows(adapter, &context, kFlashlessRows);
}
