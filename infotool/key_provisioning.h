// Key provisioning: the key-provisioning information client (the group
// identity and re-key state), the keybox client and the HDCP receiver-key
// client. Only the information query and the keybox query are used by the
// tool's feature rows; the provisioning requests are kept for completeness.
//
// Key material read from files never leaves the request buffer: nothing here
// prints, logs or dumps it, and every buffer that held it is wiped before it
// is released.
#pragma once

#include "framework/tool_types.h"

// Codes of this module (rows of the error catalogue).
constexpr u32 kErrKeyProvisionStatus = 26;     // a non-zero status in the information reply
constexpr u32 kErrKeyReplyTooShort = 35;       // reply shorter than its record
constexpr u32 kErrKeyboxFileSize = 226;        // "Keybox file size invalid."
constexpr u32 kErrKeyboxNotProvisioned = 237;  // "Keybox is not provisioned."
constexpr u32 kErrKeyFileInvalid = 275;        // "File is invalid."

// Status-map families of the two key clients (both use the protected-media
// map).
constexpr u32 kFamilyKeybox = 7;
constexpr u32 kFamilyHdcpRx = 9;

// The key-provisioning information request (32 bytes) and its reply: u32
// status at byte 12, u32 status at byte 24 and a 24-byte information record
// from byte 16.
constexpr u32 kKeyInfoRequestSize = 32;
constexpr u32 kKeyInfoRecordSize = 24;
constexpr u32 kKeyInfoRecordOffset = 16;
constexpr u32 kKeyInfoReplyMin = kKeyInfoRecordOffset + kKeyInfoRecordSize;  // 40
// Sub-commands of the information request.
constexpr u32 kKeyInfoGroupId = 0x30000;  // group identity and first re-key flag
constexpr u32 kKeyInfoReKey = 0x40000;    // second re-key flag
constexpr u32 kKeyInfoTimeoutMs = 10000;

// Header of the keybox and HDCP receiver requests and of their 16-byte
// replies (little-endian).
struct KeyClientHeader {
  u32 version;        // 0x10000
  u32 command;        // command id in bits 0-15, class in bits 16-31
  u32 status;         // 0 in requests; the reply's status
  u32 payloadLength;  // bytes after the header
};
static_assert(sizeof(KeyClientHeader) == 16);
constexpr u32 kKeyClientVersion = 0x10000;
constexpr u32 kKeyClientReplySize = 16;
constexpr u32 kKeyClientTimeoutMs = 10000;

constexpr u32 KeyClientCommand(u32 commandClass, u32 commandId) {
  return commandClass << 16 | commandId;
}
constexpr u32 kKeyboxProvisionCommand = KeyClientCommand(0x0A, 0x0E);
constexpr u32 kKeyboxQueryCommand = KeyClientCommand(0x0A, 0x0F);
constexpr u32 kHdcpRxProvisionCommand = KeyClientCommand(0x03, 0x15);
constexpr u32 kHdcpRxQueryCommand = KeyClientCommand(0x03, 0x27);

// Keybox provision: 160 bytes, payload 144 with the 128-byte keybox first.
constexpr u32 kKeyboxFileSize = 128;
constexpr u32 kKeyboxRequestSize = 160;
constexpr u32 kKeyboxPayloadLength = kKeyboxRequestSize - sizeof(KeyClientHeader);
// HDCP receiver provision: 796 bytes, the 256-byte key file at byte 16 and
// the 522-byte key file at byte 272; the payload-length field stays 0.
constexpr u32 kHdcpRxShortFileSize = 256;
constexpr u32 kHdcpRxLongFileSize = 522;
constexpr u32 kHdcpRxShortFileOffset = 16;
constexpr u32 kHdcpRxLongFileOffset = kHdcpRxShortFileOffset + kHdcpRxShortFileSize;
constexpr u32 kHdcpRxRequestSize = 796;

// One information query. out receives the 24-byte record from reply byte 16.
// 3, the transport's codes, 26 for a non-zero status, 35 for a short reply.
ToolErrorCode QueryKeyProvisioningInfo(u8 out[kKeyInfoRecordSize], u32 subCommand);

// Sends the keybox file (exactly 128 bytes, else 226) to the keybox client.
ToolErrorCode ProvisionKeybox(const char* path);
// 0 when the keybox client reports a keybox, 237 when it does not, or the
// request's error.
ToolErrorCode IsKeyboxProvisioned();
// Sends the two HDCP receiver key files (one of 256 and one of 522 bytes, in
// either order; else 275). Both paths are needed (3).
ToolErrorCode ProvisionHdcpRx(const char* path1, const char* path2);
// The HDCP receiver client's answer to the query, as a tool error code.
ToolErrorCode IsHdcpRxProvisioned();

// Overwrites a buffer that held key material so that the compiler cannot
// drop the stores.
void WipeKeyMaterial(void* buffer, u64 length);
