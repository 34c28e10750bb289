// Value handlers of the engine files whose data the generic value steps
// cannot show as it stands: certificate hash entries, the UUID, the GPIO
// block, the IP address, the redirection and opt-in bits. Each rearranges the
// data and hands it to OrakFileDisplayCompare with the caller's mode, buffer
// and hashed-output flag. The commit of changed variables is here too.
#pragma once

#include "engine/nvar_tables.h"
#include "framework/tool_types.h"

// "OEM Customizable Certificate Hash Algorithm setting is set incorrectly."
constexpr u32 kErrCertHashAlgorithm = 121;
// "The attempt to commit the Manufacturing Line Configurables has failed."
constexpr u32 kErrNvarCommitFailed = 202;

// Certificate hash entry (files 126 to 133).
constexpr u32 kCertEntryMinSize = 55;
constexpr u32 kCertFlagsOffset = 0;
constexpr u8 kCertActiveBit = 0x02;
constexpr u32 kCertNameOffset = 1;
constexpr u32 kCertNameSize = 32;
constexpr u32 kCertNameLengthOffset = 33;
constexpr u32 kCertAlgorithmOffset = 34;
constexpr u32 kCertDigestOffset = 35;
constexpr u32 kCertDigestMaxSize = 64;
constexpr u32 kCertAlgorithmCount = 5;
// Digest length by algorithm index.
extern const u32 kCertDigestLengths[kCertAlgorithmCount];

// Sub-items of a certificate file.
constexpr u32 kCertItemActive = 124;
constexpr u32 kCertItemFriendlyName = 125;
constexpr u32 kCertItemStream = 126;

constexpr u32 kUuidSize = 16;
constexpr u32 kIpAddressMinSize = 18;

ToolErrorCode RetrieveCertData(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                               void* buffer, u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessCertActive(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                void* buffer, u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessCertFriendlyName(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                      void* buffer, u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessCertStream(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                void* buffer, u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessRedirection(OrakFileEntry* entry, const u8* data, u32 mode, void* buffer,
                                 u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessUuId(OrakFileEntry* entry, const u8* data, u64 size, u32 mode, void* buffer,
                          u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessGpio(OrakFileEntry* entry, const u8* data, u64 size, u32 mode, void* buffer,
                          u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessIpaddress(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                               void* buffer, u64 bufferLength, u32 hashedOutput);
ToolErrorCode ProcessOptInPolicy(OrakFileEntry* entry, const u8* data, u64 size, u32 mode,
                                 void* buffer, u64 bufferLength, u32 hashedOutput);

// Commits the changed variables; *resetNeeded becomes 1 when the engine asks
// for a reset to apply them.
ToolErrorCode CommitNvarValues(u32* resetNeeded);
