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
using FeatureGetter = u32 (*)(char* value);

// Each getter file clears its caches and once-per-run marks here; Sorvent's
// run calls all three first thing.
void ResetVersionGetters();
void ResetPlatformGetters();
void ResetSecurityGetters();

// ---- getters_versions.cpp: versions, chipset, capabilities, flash rights --

// The two version requests of -BRIKVER and -INTVER (also called directly by
// the front end).
u32 GetBrikVersion(char* value);
u32 GetIntVersion(u32* version);

// Versions.
u32 GetBiosVer(char* value);
u32 GetOrakBxVer(char* value);
u32 GetGbeVersion(char* value);
u32 GetDescVersion(char* value);
u32 GetVendorInfo(char* value);
u32 GetFwVersion(char* value);
u32 GetMarvekVer(char* value);
u32 GetTavikDriverVer(char* value);
u32 GetWirelessHwVer(char* value);
u32 GetWirelessDriverVer(char* value);

// Chipset information (the cached chipset-information reply).
u32 GetVrkVer(char* value);
u32 GetVrkDeviceId(char* value);
u32 GetVrkStepData(char* value);
u32 GetVrkSkuType(char* value);
u32 GetVrkReplacementCounter(char* value);
u32 GetVrkReplacementState(char* value);
u32 GetVrkUnlockState(char* value);

// Firmware type, capabilities and feature presence/enablement ("NOT
// PRESENT", "PRESENT/ENABLED", "PRESENT/DISABLED").
u32 GetFwType(char* value);
u32 GetFwCap(char* value);
u32 GetBrantelPresentEnablement(char* value);
u32 GetMrvPresentEnablement(char* value);
u32 GetGravPresentEnablement(char* value);
u32 GetFenwoPresentEnablement(char* value);
u32 GetMdnsPresentEnablement(char* value);
u32 GetKastrPresentEnablement(char* value);
u32 GetRtcMPersentEnablement(char* value);
// The touch-and-stylus row: a presence/enablement row of the same kind; the
// row applies only when enablement bit 4 (dependency word 1 bit 23) is set.
u32 GetIntTouchPresentEnablement(char* value);
u32 GetTRUPersentEnablement(char* value);

// Engine state, BIOS and flash rights.
u32 GetBrantelState(char* value);
u32 GetOrakLastReset(char* value);
u32 GetBiosConfigLock(char* value);
u32 GetGbeConfigLock(char* value);
u32 GetHostReadAccessToOrak(char* value);
u32 GetHostWriteAccessToOrak(char* value);
u32 GetBiosBootState(char* value);

// ---- getters_platform.cpp: flash ids, slots, management, wireless, touch --

u32 GetSpiFlashId1(char* value);
u32 GetSpiFlashId2(char* value);
u32 GetHostReadAccessToEc(char* value);
u32 GetHostWriteAccessToEc(char* value);

// Engine slots, self-test, C-link and the localized language.
u32 GetSlot1SysIndIDFeature(char* value);
u32 GetSlot2SysIndIDFeature(char* value);
u32 GetSlot3SysIndIDFeature(char* value);
u32 GetAutobistFeature(char* value);
u32 GetClinkAllowedStateFeature(char* value);
u32 GetLoclIdFeature(char* value);

// Remote management.
u32 GetBrantelLinkStatus(char* value);
u32 GetBrantelSystemUuid(char* value);
u32 GetBrantelMacAddress(char* value);
u32 GetBrantelIpv4Addr(char* value);
u32 GetBrantelWirelessMacAddr(char* value);
u32 GetBrantelWirelessIpv4Addr(char* value);
u32 GetBrantelIpv6Enable(char* value);
u32 GetBrantelIpv6Addr(char* value);
u32 GetBrantelWirelessIpv6Enable(char* value);
u32 GetBrantelWirelessIpv6Addr(char* value);
u32 GetBrantelConfigState(char* value);
u32 GetBrantelProvisioningMode(char* value);

// Wireless LAN card and micro-code.
u32 GetWlanUcodeMismatch(char* value);
u32 GetWlanUcodeFw(char* value);
u32 GetWlanUcodeFwName(char* value);
u32 GetWlanHwId(char* value);
u32 GetWlanHwName(char* value);

// Touch controller (one cached query).
u32 GetTouchVendorId(char* value);
u32 GetTouchDevId(char* value);
u32 GetTouchHwRev(char* value);
u32 GetTouchFwRev(char* value);
u32 GetTouchFrameSize(char* value);
u32 GetTouchFeedbackSize(char* value);
u32 GetTouchSensorMode(char* value);
u32 GetTouchMaxNumPoint(char* value);
u32 GetTouchSpiFreq(char* value);
u32 GetTouchSpiIoMode(char* value);

// ---- getters_security.cpp: security state, fuse policy, fuse dump --------

// Identity, keys and re-key state.
u32 GetPrevoGid(char* value);
u32 GetKeyboxProv(char* value);
u32 GetReKeyNeeded(char* value);

// Replay-protected storage (one getter serves the RPMC and RPMB rows).
u32 GetRpSupport(char* value);
u32 GetRpBindingCounter(char* value);
u32 GetRpBindStatus(char* value);
u32 GetRpRebindingAllowed(char* value);
u32 GetRpMaxRebinds(char* value);
u32 GetRpStorageDeviceType(char* value);

// Security versions, hardware binding and the SMLink address.
u32 GetRbeMinArbSvn(char* value);
u32 GetRbeExeArbSvn(char* value);
u32 GetTcbSvn(char* value);
u32 GetHwBindingEnabled(char* value);
u32 GetSmlink0bMctpAddres(char* value);

// IOM, MG and ZUN partition states.
u32 GetIomValidBit(char* value);
u32 GetIomDoneBit(char* value);
u32 GetMgValidBit(char* value);
u32 GetMgDoneBit(char* value);
u32 GetZunValidBit(char* value);
u32 GetZunDoneBit(char* value);

// The fuse block: the marker under the column of the fuse source in use
// (its value is the marker text) and the three enforcement-policy columns.
u32 DisplayFpfCurrentState(char* value);
u32 GetFpfEnfHw(char* value);
u32 GetFpfEnfUep(char* value);
u32 GetFpfEnfFw(char* value);

// The fuse-state dump ("FPF State", shown only when asked for by name):
// reads the engine's fuse dump and writes "FpfState_<time>.txt" when
// unexpected fuses are blown.
u32 GetFusesDump(char* value);

// ---- feature_commands.cpp: list displays that print for themselves -------

// Versions of the engine partitions in display order.
u32 DisplayIpuVersions(char* value);
// Every configuration variable that applies to this platform.
u32 DisplayNvars(char* value);
// Every fuse, three columns (FPF, UEP, ORAK FW) or one line per source.
u32 DisplayFpfs(char* value);
