// The value getters of Sorvent's feature rows. Every getter takes the
// 4096-byte value buffer (cleared by the caller), writes at most 4095
// characters of value text into it and returns a tool error code; a getter
// that fails writes nothing of use and the feature line shows "Not Available".
// A missing buffer is error 3. Getters return their errors, they never print
// them.
//
// The declarations are grouped by the file that defines them:
//   getters_versions.cpp  versions, chipset, capabilities and flash rights
//   getters_platform.cpp  flash ids, engine slots, remote management,
//                         wireless and touch
//   getters_security.cpp  security state, fuse policy, the fuse-state dump
//   feature_commands.cpp  the list displays that print for themselves
#pragma once

#include "framework/tool_types.h"

// Size of the value buffer every getter receives.
constexpr u32 kFeatureValueSize = 4096;

// One getter of the feature table.
using FeatureGetter = ToolErrorCode (*)(char* value);

// Each getter file clears its caches and once-per-run marks here; Sorvent's
// run calls all three first thing.
void ResetVersionGetters();
void ResetPlatformGetters();
void ResetSecurityGetters();

// ---- getters_versions.cpp: versions, chipset, capabilities, flash rights --

// The two version requests of -BRIKVER and -INTVER (also called directly by
// the front end).
ToolErrorCode GetBrikVersion(char* value);
ToolErrorCode GetIntVersion(u32* version);

// Versions.
ToolErrorCode GetBiosVer(char* value);
ToolErrorCode GetOrakBxVer(char* value);
ToolErrorCode GetGbeVersion(char* value);
ToolErrorCode GetDescVersion(char* value);
ToolErrorCode GetVendorInfo(char* value);
ToolErrorCode GetFwVersion(char* value);
ToolErrorCode GetMarvekVer(char* value);
ToolErrorCode GetTavikDriverVer(char* value);
ToolErrorCode GetWirelessHwVer(char* value);
ToolErrorCode GetWirelessDriverVer(char* value);

// Chipset information (the cached chipset-information reply).
ToolErrorCode GetVrkVer(char* value);
ToolErrorCode GetVrkDeviceId(char* value);
ToolErrorCode GetVrkStepData(char* value);
ToolErrorCode GetVrkSkuType(char* value);
ToolErrorCode GetVrkReplacementCounter(char* value);
ToolErrorCode GetVrkReplacementState(char* value);
ToolErrorCode GetVrkUnlockState(char* value);

// Firmware type, capabilities and feature presence/enablement ("NOT
// PRESENT", "PRESENT/ENABLED", "PRESENT/DISABLED").
ToolErrorCode GetFwType(char* value);
ToolErrorCode GetFwCap(char* value);
ToolErrorCode GetBrantelPresentEnablement(char* value);
ToolErrorCode GetMrvPresentEnablement(char* value);
ToolErrorCode GetGravPresentEnablement(char* value);
ToolErrorCode GetFenwoPresentEnablement(char* value);
ToolErrorCode GetMdnsPresentEnablement(char* value);
ToolErrorCode GetKastrPresentEnablement(char* value);
ToolErrorCode GetRtcMPersentEnablement(char* value);
// The touch-and-stylus row: a presence/enablement row of the same kind; the
// row applies only when enablement bit 4 (dependency word 1 bit 23) is set.
ToolErrorCode GetIntTouchPresentEnablement(char* value);
ToolErrorCode GetTRUPersentEnablement(char* value);

// Engine state, BIOS and flash rights.
ToolErrorCode GetBrantelState(char* value);
ToolErrorCode GetOrakLastReset(char* value);
ToolErrorCode GetBiosConfigLock(char* value);
ToolErrorCode GetGbeConfigLock(char* value);
ToolErrorCode GetHostReadAccessToOrak(char* value);
ToolErrorCode GetHostWriteAccessToOrak(char* value);
ToolErrorCode GetBiosBootState(char* value);

// ---- getters_platform.cpp: flash ids, slots, management, wireless, touch --

ToolErrorCode GetSpiFlashId1(char* value);
ToolErrorCode GetSpiFlashId2(char* value);
ToolErrorCode GetHostReadAccessToEc(char* value);
ToolErrorCode GetHostWriteAccessToEc(char* value);

// Engine slots, self-test, C-link and the localized language.
ToolErrorCode GetSlot1SysIndIDFeature(char* value);
ToolErrorCode GetSlot2SysIndIDFeature(char* value);
ToolErrorCode GetSlot3SysIndIDFeature(char* value);
ToolErrorCode GetAutobistFeature(char* value);
ToolErrorCode GetClinkAllowedStateFeature(char* value);
ToolErrorCode GetLoclIdFeature(char* value);

// Remote management.
ToolErrorCode GetBrantelLinkStatus(char* value);
ToolErrorCode GetBrantelSystemUuid(char* value);
ToolErrorCode GetBrantelMacAddress(char* value);
ToolErrorCode GetBrantelIpv4Addr(char* value);
ToolErrorCode GetBrantelWirelessMacAddr(char* value);
ToolErrorCode GetBrantelWirelessIpv4Addr(char* value);
ToolErrorCode GetBrantelIpv6Enable(char* value);
ToolErrorCode GetBrantelIpv6Addr(char* value);
ToolErrorCode GetBrantelWirelessIpv6Enable(char* value);
ToolErrorCode GetBrantelWirelessIpv6Addr(char* value);
ToolErrorCode GetBrantelConfigState(char* value);
ToolErrorCode GetBrantelProvisioningMode(char* value);

// Wireless LAN card and micro-code.
ToolErrorCode GetWlanUcodeMismatch(char* value);
ToolErrorCode GetWlanUcodeFw(char* value);
ToolErrorCode GetWlanUcodeFwName(char* value);
ToolErrorCode GetWlanHwId(char* value);
ToolErrorCode GetWlanHwName(char* value);

// Touch controller (one cached query).
ToolErrorCode GetTouchVendorId(char* value);
ToolErrorCode GetTouchDevId(char* value);
ToolErrorCode GetTouchHwRev(char* value);
ToolErrorCode GetTouchFwRev(char* value);
ToolErrorCode GetTouchFrameSize(char* value);
ToolErrorCode GetTouchFeedbackSize(char* value);
ToolErrorCode GetTouchSensorMode(char* value);
ToolErrorCode GetTouchMaxNumPoint(char* value);
ToolErrorCode GetTouchSpiFreq(char* value);
ToolErrorCode GetTouchSpiIoMode(char* value);

// ---- getters_security.cpp: security state, fuse policy, fuse dump --------

// Identity, keys and re-key state.
ToolErrorCode GetPrevoGid(char* value);
ToolErrorCode GetKeyboxProv(char* value);
ToolErrorCode GetReKeyNeeded(char* value);

// Replay-protected storage (one getter serves the RPMC and RPMB rows).
ToolErrorCode GetRpSupport(char* value);
ToolErrorCode GetRpBindingCounter(char* value);
ToolErrorCode GetRpBindStatus(char* value);
ToolErrorCode GetRpRebindingAllowed(char* value);
ToolErrorCode GetRpMaxRebinds(char* value);
ToolErrorCode GetRpStorageDeviceType(char* value);

// Security versions, hardware binding and the SMLink address.
ToolErrorCode GetRbeMinArbSvn(char* value);
ToolErrorCode GetRbeExeArbSvn(char* value);
ToolErrorCode GetTcbSvn(char* value);
ToolErrorCode GetHwBindingEnabled(char* value);
ToolErrorCode GetSmlink0bMctpAddres(char* value);

// IOM, MG and ZUN partition states.
ToolErrorCode GetIomValidBit(char* value);
ToolErrorCode GetIomDoneBit(char* value);
ToolErrorCode GetMgValidBit(char* value);
ToolErrorCode GetMgDoneBit(char* value);
ToolErrorCode GetZunValidBit(char* value);
ToolErrorCode GetZunDoneBit(char* value);

// The fuse block: the marker under the column of the fuse source in use
// (its value is the marker text) and the three enforcement-policy columns.
ToolErrorCode DisplayFpfCurrentState(char* value);
ToolErrorCode GetFpfEnfHw(char* value);
ToolErrorCode GetFpfEnfUep(char* value);
ToolErrorCode GetFpfEnfFw(char* value);

// The fuse-state dump ("FPF State", shown only when asked for by name):
// reads the engine's fuse dump and writes "FpfState_<time>.txt" when
// unexpected fuses are blown.
ToolErrorCode GetFusesDump(char* value);

// ---- feature_commands.cpp: list displays that print for themselves -------

// Versions of the engine partitions in display order.
ToolErrorCode DisplayIpuVersions(char* value);
// Every configuration variable that applies to this platform.
ToolErrorCode DisplayNvars(char* value);
// Every fuse, three columns (FPF, UEP, ORAK FW) or one line per source.
ToolErrorCode DisplayFpfs(char* value);
