// Update images: recognising an image's kind, the flash partition table of a
// full image, the code partition directories and manifests of single
// partitions and chains, and putting together the bytes a full, restore,
// partial or instance update sends to the engine's update client.
//
// All fields are little-endian. A partition id is four ASCII characters read
// as one u32, the first character in the lowest byte ("FTPR" is 0x52505446).
#pragma once

#include <stddef.h>

#include "engine/engine_queries.h"
#include "framework/tool_types.h"

// Image kinds of FwuDetermineImageType.
enum FwuImageType : u32 {
  FWU_IMAGE_FULL = 0,     // "$FPT" partition table
  FWU_IMAGE_PARTIAL = 1,  // a chain of updatable partitions
  FWU_IMAGE_RESTORE = 2,  // a restore point (a directory of FTPR)
  FWU_IMAGE_OTHER = 3,
};

// Update types of the START request.
constexpr u32 kFwuUpdateTypeFull = 0;  // full update or restore
constexpr u32 kFwuUpdateTypePartial = 1;

// The u32 of a four-character partition id or marker.
constexpr u32 FwuFourCc(const char (&text)[5]) { return PartitionId(text); }

constexpr u32 kFwuMarkerFpt = FwuFourCc("$FPT");  // 0x54504624
constexpr u32 kFwuMarkerCpd = FwuFourCc("$CPD");  // 0x44504324
constexpr u32 kFwuMarkerMn2 = FwuFourCc("$MN2");  // 0x324E4D24

constexpr u32 kFwuIdFtpr = FwuFourCc("FTPR");
constexpr u32 kFwuIdNftp = FwuFourCc("NFTP");
constexpr u32 kFwuIdRbep = FwuFourCc("RBEP");
constexpr u32 kFwuIdLocl = FwuFourCc("LOCL");
constexpr u32 kFwuIdWcod = FwuFourCc("WCOD");

// Flash partition table (full image).
constexpr u32 kFwuFptMarkerOffset = 16;
constexpr u32 kFwuFptCountOffset = 20;
constexpr u32 kFwuFptHeaderSize = 48;  // the first entry starts here
constexpr u32 kFwuFptEntrySize = 32;
constexpr u32 kFwuFptMaxEntries = 56;
// Partition entry: id at 0, offset at 8, length at 12.
constexpr u32 kFwuFptEntryOffset = 8;
constexpr u32 kFwuFptEntryLength = 12;

// Code partition directory.
constexpr u32 kFwuCpdCountOffset = 4;
constexpr u32 kFwuCpdHeaderLengthOffset = 10;  // u8
constexpr u32 kFwuCpdPartitionIdOffset = 12;
constexpr u32 kFwuCpdMinSize = 16;
constexpr u32 kFwuCpdMaxEntries = 256;
constexpr u32 kFwuCpdEntrySize = 24;
constexpr u32 kFwuCpdEntryNameSize = 12;
constexpr u32 kFwuCpdEntryOffset = 12;  // bits 0-24 the offset from the directory
constexpr u32 kFwuCpdEntryOffsetMask = 0x01FFFFFF;

// Partition manifest.
constexpr u32 kFwuManMinSize = 128;
constexpr u32 kFwuManHeaderLengthOffset = 4;  // in 4-byte words
constexpr u32 kFwuManSizeOffset = 24;         // in 4-byte words
constexpr u32 kFwuManMarkerOffset = 28;
constexpr u32 kFwuManVersionOffset = 36;  // major, minor, hotfix, build (u16 each)
constexpr u32 kFwuManMinWords = 32;       // a manifest must be larger than this
constexpr u32 kFwuManMaxWords = 2048;
// Manifest extensions: u32 type, u32 length in bytes (at least 8).
constexpr u32 kFwuExtHeaderSize = 8;
constexpr u32 kFwuExtPartitionInfo = 22;
constexpr u32 kFwuExtPartitionInfoMinSize = 88;
constexpr u32 kFwuExtPartitionLengthOffset = 12;
constexpr u32 kFwuExtInstanceIdOffset = 24;

// Assembly of a full update: the three mandatory partitions and at most 20
// updatable ones the engine lists.
constexpr u32 kFwuMaxIpuPartitions = kIpuAttrbsMaxRecords;
constexpr u32 kFwuMaxSlots = 3 + kFwuMaxIpuPartitions;

// Partition-attributes reply of the update client (1000 bytes): record count
// at 20, 48-byte records from 24 (id at 0, instance in flash at 16, expected
// instance at 24), as the engine queries lay it out.
constexpr u32 kFwuIpuReplySize = kIpuAttrbsReplySize;
constexpr u32 kFwuIpuReplyCountOffset = kIpuAttrbsCountOffset;
constexpr u32 kFwuIpuReplyRecordsOffset = kIpuAttrbsRecordsOffset;
constexpr u32 kFwuIpuRecordSize = sizeof(IpuAttributesRecord);
constexpr u32 kFwuIpuRecordFlashInstance = offsetof(IpuAttributesRecord, instanceId);
constexpr u32 kFwuIpuRecordExpectedInstance = offsetof(IpuAttributesRecord, expectedInstanceId);

// Error codes of the image checks.
constexpr u32 kErrFwuPartitionNotInImage = 326;    // "Specified partition was not found ..."
constexpr u32 kErrFwuFptNotFound = 327;            // "FPT is not found in the image."
constexpr u32 kErrFwuInvalidPartitionId = 330;     // id 0 given to a partial update
constexpr u32 kErrFwuPartitionNotSupported = 331;  // not among the engine's partitions
constexpr u32 kErrFwuImageLength = 505;            // too short / bytes outside the image
constexpr u32 kErrFwuImageCorrupted = 506;
constexpr u32 kErrFwuWrongFullStructure = 507;
constexpr u32 kErrFwuWrongPartialStructure = 508;
constexpr u32 kErrFwuMandatoryMissing = 509;
constexpr u32 kErrFwuTooManyIpus = 510;
constexpr u32 kErrFwuManifestMissing = 512;
constexpr u32 kErrFwuExtensionMissing = 513;

// The assembled bytes go to the update client's sender, sendUpdateImage
// (image, length, update type, partition id, OEM id or none, callback or none).

// Called by the sender after every data message with the bytes sent so far
// and the image's length.
using FwuProgressCallback = void (*)(u32 sent, u32 total);

// A piece of the image: offset from its first byte and length.
struct FwuPartitionSlot {
  u32 offset;
  u32 length;
};

// One updatable partition the engine lists.
struct FwuEnginePartition {
  u32 partitionId;
  u32 flashInstance;
  u32 expectedInstance;
};

ToolErrorCode FwuDetermineImageType(const u8* image, u32 size, u32* kind);

// The partition table of a full image: its entry count and the end of its
// partitions (the largest offset plus length of all entries).
ToolErrorCode FwuCheckPartitionTable(const u8* image, u32 size, u32* entryCount,
                                     u32* partitionsEnd);
// First entry with the id and a non-zero length of a checked table.
ToolErrorCode FwuFindTablePartition(const u8* image, u32 entryCount, u32 partitionId,
                                    FwuPartitionSlot* slot, i32* found);

ToolErrorCode getPartitionInstanceId(const u8* partition, u32 size, u32 partitionId,
                                     u32* instanceId);
// Wanted instance 0 takes any instance of the id.
ToolErrorCode findPartitionInChain(const u8* chain, u32 size, u32 partitionId, u32 wantedInstance,
                                   u32* offset, u32* length, i32* found);

// The engine's updatable partitions from its 1000-byte partition-attributes
// reply; more than kFwuMaxIpuPartitions records is 510.
ToolErrorCode FwuParseIpuReply(const u8* reply, u32 replySize, FwuEnginePartition* partitions,
                               u32* count);
// The slots of a full update: FTPR, NFTP and RBEP, then every listed
// partition the table holds, in the engine's order, with the instance of LOCL
// and WCOD the engine expects when the chain after the table carries it.
ToolErrorCode FwuSelectFullUpdateSlots(const u8* image, u32 size,
                                       const FwuEnginePartition* partitions, u32 partitionCount,
                                       FwuPartitionSlot* slots, u32* slotCount);
// Copies the slots one after the other into a new zero-filled buffer of
// exactly their total length (release with ZelFreeMemory).
ToolErrorCode FwuAssembleSlots(const u8* image, u32 size, const FwuPartitionSlot* slots,
                               u32 slotCount, u8** assembled, u32* assembledLength);
// The partition a partial update of the id sends (wanted instance 0: any, or
// for LOCL and WCOD the one the caller resolved).
ToolErrorCode FwuSelectPartialUpdateSlot(const u8* image, u32 size, u32 kind, u32 partitionId,
                                         u32 wantedInstance, FwuPartitionSlot* slot);

// Reads a whole image file into a new buffer (release with ZelFreeMemory);
// files of 4 GiB or more are refused with 617.
ToolErrorCode FwuReadImageFile(const char* path, u8** image, u32* size);

ToolErrorCode FwuFullUpdateFromBuffer(const u8* image, u32 size, const u8* oemId,
                                      FwuProgressCallback callback);
ToolErrorCode FwuFullUpdateFromFile(const char* path, const u8* oemId,
                                    FwuProgressCallback callback);

ToolErrorCode FwuPartialUpdateFromBufferInternal(const u8* image, u32 size, u32 partitionId,
                                                 u32 instanceId, FwuProgressCallback callback);
ToolErrorCode FwuPartialUpdateFromBuffer(const u8* image, u32 size, u32 partitionId,
                                         FwuProgressCallback callback);
ToolErrorCode FwuPartialUpdateWithInstanceIdFromBuffer(const u8* image, u32 size, u32 partitionId,
                                                       u32 instanceId,
                                                       FwuProgressCallback callback);
ToolErrorCode FwuPartialUpdateFromFile(const char* path, u32 partitionId,
                                       FwuProgressCallback callback);
ToolErrorCode FwuPartialUpdateWithInstanceIdFromFile(const char* path, u32 partitionId,
                                                     u32 instanceId, FwuProgressCallback callback);

ToolErrorCode FwuPartitionVersionFromBuffer(const u8* image, u32 size, u32 partitionId, u16* major,
                                            u16* minor, u16* hotfix, u16* build);
ToolErrorCode FwuPartitionVersionFromFile(const char* path, u32 partitionId, u16* major, u16* minor,
                                          u16* hotfix, u16* build);

// flag = 1 when the file is a restore point.
ToolErrorCode IsRestorePointImage(const char* path, i32* flag);
