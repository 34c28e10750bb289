// Getters of the SPI flash id, engine slot, self-test, C-link, localized
// language, remote-management, wireless and touch rows, and the host's
// access to the EC region. The getters themselves are declared with the
// others in feature_getters.h.
#pragma once

#include "framework/tool_types.h"
#include "infotool/feature_getters.h"

// Engine-management requests (group, command) and their shortest replies.
constexpr u8 kGroupSlotId = 0xFF;
constexpr u8 kCmdSlotId = 0x15;
constexpr u64 kSlotIdMinReply = 8;
constexpr u8 kGroupAutotest = 0x07;
constexpr u8 kCmdAutotest = 0x01;
constexpr u64 kAutotestMinReply = 16;
constexpr u8 kGroupClink = 0x00;
constexpr u8 kCmdClink = 0x11;
constexpr u64 kClinkMinReply = 8;

// Management-application requests: the command word is the class in bits
// 24-31 and the operation in bits 0-22.
constexpr u32 kMgmtLinkStatusCommand = (1u << 24) | 1u;
constexpr u32 kMgmtIpv6Command = (4u << 24) | 0x52u;
constexpr u32 kMgmtStatusOffset = 12;
constexpr u64 kMgmtMinReply = 16;
// Link status: a 16-byte payload whose last byte is 1; the reply must be
// longer than 40 bytes and byte 36 tells the link state.
constexpr u32 kLinkStatusPayloadSize = 16;
constexpr u64 kLinkStatusReplySize = 41;
constexpr u64 kLinkStatusLinkOffset = 36;
// IPv6 settings of interface 0 (wired) or 1 (wireless): the address count
// at byte 156, then entries of 56 bytes from byte 160, each starting with
// the address as text in at most 46 bytes.
constexpr u32 kIpv6InterfaceWired = 0;
constexpr u32 kIpv6InterfaceWireless = 1;
constexpr u64 kIpv6CountOffset = 156;
constexpr u64 kIpv6EntriesOffset = 160;
constexpr u64 kIpv6EntrySize = 56;
constexpr u64 kIpv6AddressTextSize = 46;
// The engine's "IPv6 is disabled on this interface", as the map names it.
constexpr u32 kErrIpv6InterfaceDisabled = 613;

// The touch controller's record, kept for the run after the first answer.
struct TouchInfoRecord {
  u32 status;  // 0 and 10 carry the controller's facts, 6: no sensor
  u16 vendorId;
  u16 deviceId;
  u32 hwRevision;
  u32 fwRevision;
  u32 frameSize;
  u32 feedbackSize;
  u32 sensorMode;
  u8 maxTouchPoints;
  u8 spiFrequency;
  u8 spiIoMode;
  u8 reserved[17];
};
static_assert(sizeof(TouchInfoRecord) == 48);

constexpr u32 kTouchStatusSuccess = 0;
constexpr u32 kTouchStatusNoSensor = 6;
constexpr u32 kTouchStatusPartial = 10;
// The query: u32 command 1 and 320 zero bytes, to the touch client on the
// third host-interface function.
constexpr u32 kTouchQueryCommand = 1;
constexpr u64 kTouchQuerySize = 324;

// The cached record, querying the engine the first time; a failed query
// leaves the cache empty, so the next call asks again.
ToolErrorCode TouchRetrieveInfo(TouchInfoRecord* out);
// The query itself: switches the transport to the touch controller's
// function and always back again. Records of statuses 0, 6 and 10 are
// answers; another status is 26.
ToolErrorCode TouchRetrieveInfoFromFw();
