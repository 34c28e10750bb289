// Getters of the version, chipset-information, capability and flash-rights
// rows, and the two version requests of -BRIKVER and -INTVER. The getters
// themselves are declared with the others in feature_getters.h.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_getters.h"

// Engine-management requests of these getters (group, command) and the
// shortest reply each needs.
constexpr u8 kGroupIntVersion = 0xF0;
constexpr u8 kCmdIntVersion = 0x13;
constexpr u64 kIntVersionMinReply = 8;
constexpr u8 kGroupLastReset = 0xFF;
constexpr u8 kCmdLastReset = 0x1F;
constexpr u64 kLastResetMinReply = 8;

// Reset reasons of the last-reset reply (byte 4).
constexpr u8 kResetReasonFirmware = 1;
constexpr u8 kResetReasonGlobal = 2;

// Bits of the feature-enablement word (and, for the rows other than the
// remote-management ones, of the capability word) behind the presence rows.
constexpr u32 kFeatureBitBrantel = 2;
constexpr u32 kFeatureBitGravo = 12;
constexpr u32 kFeatureBitRtcMemory = 15;
constexpr u32 kFeatureBitFenwo = 20;
constexpr u32 kFeatureBitTrudel = 25;
constexpr u32 kFeatureBitKastr = 29;
constexpr u32 kFeatureBitMdns = 30;
// The touch-and-stylus row: the enablement bit that also marks the touch
// controller present in the dependency words.
constexpr u32 kFeatureBitTouch = 4;

// Flash offset of the descriptor's version word.
constexpr u32 kDescriptorVersionOffset = 0x20;

// A presence row's value: "NOT PRESENT" when present is 0, else
// "PRESENT/ENABLED" or "PRESENT/DISABLED" by the enablement bit.
ToolErrorCode SetPresenceValue(char* value, u32 present, u32 enablementBit);
