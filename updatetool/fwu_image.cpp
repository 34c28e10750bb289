// Image checks: the kind of an image, the flash partition table, code
// partition directories, manifests and their extensions, partition chains,
// the choice of the partitions an update sends and the partition versions an
// image carries.
//
// Every length and offset read from an image is checked against the bytes
// that remain before it is used; sums are formed in 64 bits so that none can
// wrap.

#include "updatetool/fwu_image.h"

#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/string_helpers.h"

namespace {

// The partition ids whose single-partition images are partial updates.
const u32 kPartialUpdateIds[] = {
    FwuFourCc("YEXC"), FwuFourCc("ISIC"), FwuFourCc("WCOD"), FwuFourCc("ISIF"), FwuFourCc("SAMF"),
    FwuFourCc("LOCL"), FwuFourCc("PMCP"), FwuFourCc("OEMP"), FwuFourCc("IOMP"), FwuFourCc("IUNP"),
    FwuFourCc("ZUNP"), FwuFourCc("VRKC"), FwuFourCc("DPHY"), FwuFourCc("NPHY"), FwuFourCc("PPHY"),
};

bool IsPartialUpdateId(u32 id) {
  for (u32 known : kPartialUpdateIds) {
    if (known == id) return true;
  }
  return false;
}

bool HasInstances(u32 id) { return id == kFwuIdLocl || id == kFwuIdWcod; }

// A directory whose first 16 bytes are present: the entries must fit in size.
ToolErrorCode CheckDirectory(const u8* dir, u32 size) {
  u32 count = GetLe32(dir + kFwuCpdCountOffset);
  if (count < 1 || count > kFwuCpdMaxEntries) return kErrFwuImageLength;
  u64 end =
      static_cast<u64>(dir[kFwuCpdHeaderLengthOffset]) + static_cast<u64>(count) * kFwuCpdEntrySize;
  if (end > size) return kErrFwuImageLength;
  return 0;
}

// The offset of the manifest entry "<id>.man" of a checked directory.
ToolErrorCode FindManifestEntry(const u8* dir, u32 partitionId, u32* manifestOffset) {
  u8 name[kFwuCpdEntryNameSize] = {};
  for (u32 i = 0; i < 4; ++i) name[i] = static_cast<u8>(partitionId >> (8 * i));
  name[4] = '.';
  name[5] = 'm';
  name[6] = 'a';
  name[7] = 'n';
  u32 count = GetLe32(dir + kFwuCpdCountOffset);
  const u8* entry = dir + dir[kFwuCpdHeaderLengthOffset];
  for (u32 i = 0; i < count; ++i, entry += kFwuCpdEntrySize) {
    bool same = true;
    for (u32 k = 0; k < kFwuCpdEntryNameSize && same; ++k) same = entry[k] == name[k];
    if (same) {
      *manifestOffset = GetLe32(entry + kFwuCpdEntryOffset) & kFwuCpdEntryOffsetMask;
      return 0;
    }
  }
  return kErrFwuManifestMissing;
}

// Checks the manifest at manifestOffset of a partition of size bytes and
// walks its extensions to the first partition-information one.
ToolErrorCode ReadPartitionInfo(const u8* part, u32 size, u32 manifestOffset, u32* partitionLength,
                                u32* instanceId) {
  if (static_cast<u64>(manifestOffset) + kFwuManMinSize > size) return kErrFwuImageLength;
  const u8* man = part + manifestOffset;
  if (GetLe32(man + kFwuManMarkerOffset) != kFwuMarkerMn2) return kErrFwuImageCorrupted;
  u32 words = GetLe32(man + kFwuManSizeOffset);
  u32 remaining = size - manifestOffset;
  if (words > kFwuManMaxWords || static_cast<u64>(words) * 4 > remaining) {
    return kErrFwuImageLength;
  }
  u32 headerWords = GetLe32(man + kFwuManHeaderLengthOffset);
  if (words <= kFwuManMinWords || headerWords >= words) return kErrFwuImageCorrupted;

  u32 pos = headerWords * 4;
  u32 end = words * 4;
  for (;;) {
    if (end - pos < kFwuExtHeaderSize) return kErrFwuExtensionMissing;
    u32 type = GetLe32(man + pos);
    u32 length = GetLe32(man + pos + 4);
    if (length < kFwuExtHeaderSize || length > end - pos) return kErrFwuImageCorrupted;
    if (type == kFwuExtPartitionInfo) {
      if (length < kFwuExtPartitionInfoMinSize) return kErrFwuImageCorrupted;
      if (partitionLength != nullptr) {
        *partitionLength = GetLe32(man + pos + kFwuExtPartitionLengthOffset);
      }
      if (instanceId != nullptr) *instanceId = GetLe32(man + pos + kFwuExtInstanceIdOffset);
      return 0;
    }
    pos += length;
  }
}

}  // namespace

ToolErrorCode FwuDetermineImageType(const u8* image, u32 size, u32* kind) {
  if (image == nullptr || kind == nullptr) return kToolInternalError;
  if (size < kFwuFptHeaderSize) return kErrFwuImageLength;
  if (GetLe32(image + kFwuFptMarkerOffset) == kFwuMarkerFpt) {
    *kind = FWU_IMAGE_FULL;
    return 0;
  }
  if (GetLe32(image) != kFwuMarkerCpd) return kErrFwuImageCorrupted;
  u32 id = GetLe32(image + kFwuCpdPartitionIdOffset);
  if (IsPartialUpdateId(id)) {
    *kind = FWU_IMAGE_PARTIAL;
  } else if (id == kFwuIdFtpr) {
    *kind = FWU_IMAGE_RESTORE;
  } else {
    *kind = FWU_IMAGE_OTHER;
  }
  return 0;
}

ToolErrorCode FwuCheckPartitionTable(const u8* image, u32 size, u32* entryCount,
                                     u32* partitionsEnd) {
  if (image == nullptr || entryCount == nullptr || partitionsEnd == nullptr) {
    return kToolInternalError;
  }
  if (size < kFwuFptHeaderSize) return kErrFwuImageLength;
  if (GetLe32(image + kFwuFptMarkerOffset) != kFwuMarkerFpt) return kErrFwuFptNotFound;
  u32 count = GetLe32(image + kFwuFptCountOffset);
  if (count < 1 || count > kFwuFptMaxEntries) return kErrFwuImageCorrupted;
  // Only bytes 0-15 of each entry are read, so the last entry's upper half
  // may lie past the end.
  if (size < (count + 1) * kFwuFptEntrySize) return kErrFwuImageLength;
  u32 end = 0;
  for (u32 i = 0; i < count; ++i) {
    const u8* entry = image + kFwuFptHeaderSize + i * kFwuFptEntrySize;
    u64 last =
        static_cast<u64>(GetLe32(entry + kFwuFptEntryOffset)) + GetLe32(entry + kFwuFptEntryLength);
    if (last > size) return kErrFwuImageCorrupted;
    if (last > end) end = static_cast<u32>(last);
  }
  *entryCount = count;
  *partitionsEnd = end;
  return 0;
}

ToolErrorCode FwuFindTablePartition(const u8* image, u32 entryCount, u32 partitionId,
                                    FwuPartitionSlot* slot, i32* found) {
  if (image == nullptr || slot == nullptr || found == nullptr) return kToolInternalError;
  *found = 0;
  for (u32 i = 0; i < entryCount && i < kFwuFptMaxEntries; ++i) {
    const u8* entry = image + kFwuFptHeaderSize + i * kFwuFptEntrySize;
    u32 length = GetLe32(entry + kFwuFptEntryLength);
    if (GetLe32(entry) == partitionId && length != 0) {
      slot->offset = GetLe32(entry + kFwuFptEntryOffset);
      slot->length = length;
      *found = 1;
      return 0;
    }
  }
  return 0;
}

ToolErrorCode getPartitionInstanceId(const u8* partition, u32 size, u32 partitionId,
                                     u32* instanceId) {
  if (partition == nullptr || instanceId == nullptr) return kToolInternalError;
  if (size < kFwuCpdMinSize) return kErrFwuImageLength;
  if (GetLe32(partition) != kFwuMarkerCpd ||
      GetLe32(partition + kFwuCpdPartitionIdOffset) != partitionId) {
    return kErrFwuImageCorrupted;
  }
  u32 status = CheckDirectory(partition, size);
  if (status != 0) return status;
  u32 manifestOffset = 0;
  status = FindManifestEntry(partition, partitionId, &manifestOffset);
  if (status != 0) return status;
  return ReadPartitionInfo(partition, size, manifestOffset, nullptr, instanceId);
}

ToolErrorCode findPartitionInChain(const u8* chain, u32 size, u32 partitionId, u32 wantedInstance,
                                   u32* offset, u32* length, i32* found) {
  if (chain == nullptr || offset == nullptr || length == nullptr || found == nullptr) {
    return kToolInternalError;
  }
  *found = 0;
  if (size < kFwuCpdMinSize) return kErrFwuImageLength;
  if (GetLe32(chain) != kFwuMarkerCpd) return kErrFwuImageCorrupted;
  u32 status = CheckDirectory(chain, size);
  if (status != 0) return status;

  u32 pos = 0;
  for (;;) {
    const u8* part = chain + pos;
    u32 remaining = size - pos;
    u32 ownId = GetLe32(part + kFwuCpdPartitionIdOffset);
    u32 manifestOffset = 0;
    status = FindManifestEntry(part, ownId, &manifestOffset);
    if (status != 0) return status;
    u32 partLength = 0;
    u32 instance = 0;
    status = ReadPartitionInfo(part, remaining, manifestOffset, &partLength, &instance);
    if (status != 0) return status;
    if (partLength == 0) return kErrFwuImageCorrupted;

    if (ownId == partitionId) {
      // The walk just made is the one getPartitionInstanceId makes for this
      // partition: its instance id is already at hand.
      if (wantedInstance == 0 || instance == wantedInstance) {
        if (partLength > remaining) return kErrFwuImageCorrupted;
        *offset = pos;
        *length = partLength;
        *found = 1;
        return 0;
      }
    }

    u64 next = static_cast<u64>(pos) + partLength;
    if (next >= size) return 0;
    pos = static_cast<u32>(next);
    remaining = size - pos;
    if (remaining < kFwuCpdMinSize) return kErrFwuImageLength;
    if (GetLe32(chain + pos) != kFwuMarkerCpd) return kErrFwuImageCorrupted;
    status = CheckDirectory(chain + pos, remaining);
    if (status != 0) return status;
  }
}

ToolErrorCode FwuParseIpuReply(const u8* reply, u32 replySize, FwuEnginePartition* partitions,
                               u32* count) {
  if (reply == nullptr || partitions == nullptr || count == nullptr) return kToolInternalError;
  if (replySize < kFwuIpuReplyRecordsOffset) return kToolInternalError;
  u32 records = GetLe32(reply + kFwuIpuReplyCountOffset);
  if (records > kFwuMaxIpuPartitions) return kErrFwuTooManyIpus;
  // 20 records always fit the 1000-byte reply; a shorter buffer is refused.
  if (kFwuIpuReplyRecordsOffset + static_cast<u64>(records) * kFwuIpuRecordSize > replySize) {
    return kToolInternalError;
  }
  for (u32 i = 0; i < records; ++i) {
    const u8* record = reply + kFwuIpuReplyRecordsOffset + i * kFwuIpuRecordSize;
    partitions[i].partitionId = GetLe32(record);
    partitions[i].flashInstance = GetLe32(record + kFwuIpuRecordFlashInstance);
    partitions[i].expectedInstance = GetLe32(record + kFwuIpuRecordExpectedInstance);
  }
  *count = records;
  return 0;
}

namespace {

// The copy of a LOCL or WCOD partition a full or partial update sends: the
// table's, unless it carries another instance than wanted and the chain
// after the table's partitions holds the wanted one.
ToolErrorCode ResolveInstance(const u8* image, u32 size, u32 partitionsEnd, u32 partitionId,
                              u32 wantedInstance, FwuPartitionSlot* slot) {
  if (static_cast<u64>(slot->offset) + slot->length > size) return kErrFwuImageLength;
  u32 instance = 0;
  u32 status = getPartitionInstanceId(image + slot->offset, slot->length, partitionId, &instance);
  if (status != 0) return status;
  if (instance == wantedInstance) return 0;
  // A full image need not carry further instances: with nothing after the
  // table's partitions the table's copy is sent.
  if (partitionsEnd >= size) return 0;
  u32 offset = 0;
  u32 length = 0;
  i32 found = 0;
  status = findPartitionInChain(image + partitionsEnd, size - partitionsEnd, partitionId,
                                wantedInstance, &offset, &length, &found);
  if (status != 0) return status;
  if (found) {
    u64 start = static_cast<u64>(partitionsEnd) + offset;
    if (start > 0xFFFFFFFFu) return kErrFwuImageCorrupted;
    slot->offset = static_cast<u32>(start);
    slot->length = length;
  }
  return 0;
}

}  // namespace

ToolErrorCode FwuSelectFullUpdateSlots(const u8* image, u32 size,
                                       const FwuEnginePartition* partitions, u32 partitionCount,
                                       FwuPartitionSlot* slots, u32* slotCount) {
  if (image == nullptr || slots == nullptr || slotCount == nullptr ||
      (partitions == nullptr && partitionCount != 0)) {
    return kToolInternalError;
  }
  *slotCount = 0;
  if (partitionCount > kFwuMaxIpuPartitions) return kErrFwuTooManyIpus;
  u32 entries = 0;
  u32 partitionsEnd = 0;
  u32 status = FwuCheckPartitionTable(image, size, &entries, &partitionsEnd);
  if (status != 0) return status;

  u32 placedIds[kFwuMaxSlots];
  u32 used = 0;
  static const u32 kMandatory[] = {kFwuIdFtpr, kFwuIdNftp, kFwuIdRbep};
  for (u32 id : kMandatory) {
    i32 found = 0;
    // Refuses only a null pointer; whether it was found decides.
    (void)FwuFindTablePartition(image, entries, id, &slots[used], &found);
    if (!found) return kErrFwuMandatoryMissing;
    placedIds[used++] = id;
  }

  for (u32 i = 0; i < partitionCount; ++i) {
    u32 id = partitions[i].partitionId;
    // A partition already placed (a mandatory one the engine also lists, or
    // one listed twice) is sent once.
    bool placed = false;
    for (u32 k = 0; k < used && !placed; ++k) placed = placedIds[k] == id;
    if (placed) continue;
    FwuPartitionSlot slot = {};
    i32 found = 0;
    // Refuses only a null pointer; whether it was found decides.
    (void)FwuFindTablePartition(image, entries, id, &slot, &found);
    if (!found) continue;
    if (HasInstances(id)) {
      status =
          ResolveInstance(image, size, partitionsEnd, id, partitions[i].expectedInstance, &slot);
      if (status != 0) return status;
    }
    slots[used] = slot;
    placedIds[used++] = id;
  }
  *slotCount = used;
  return 0;
}

ToolErrorCode FwuAssembleSlots(const u8* image, u32 size, const FwuPartitionSlot* slots,
                               u32 slotCount, u8** assembled, u32* assembledLength) {
  if (image == nullptr || slots == nullptr || assembled == nullptr || assembledLength == nullptr) {
    return kToolInternalError;
  }
  *assembled = nullptr;
  *assembledLength = 0;
  u64 total = 0;
  for (u32 i = 0; i < slotCount; ++i) {
    total += slots[i].length;
    if (total > 0xFFFFFFFFu) return kErrFwuImageCorrupted;
  }
  if (slotCount == 0 || total == 0) return kToolInternalError;
  for (u32 i = 0; i < slotCount; ++i) {
    if (static_cast<u64>(slots[i].offset) + slots[i].length > size) return kErrFwuImageLength;
  }
  u8* buffer = static_cast<u8*>(ZelAllocateZeroMemory(total));
  if (buffer == nullptr) return kToolAllocationError;
  u64 pos = 0;
  for (u32 i = 0; i < slotCount; ++i) {
    u32 status = ByteCopy(buffer + pos, total - pos, image + slots[i].offset, slots[i].length);
    if (status != 0) {
      ZelFreeMemory(buffer);
      return status;
    }
    pos += slots[i].length;
  }
  *assembled = buffer;
  *assembledLength = static_cast<u32>(total);
  return 0;
}

ToolErrorCode FwuSelectPartialUpdateSlot(const u8* image, u32 size, u32 kind, u32 partitionId,
                                         u32 wantedInstance, FwuPartitionSlot* slot) {
  if (image == nullptr || slot == nullptr) return kToolInternalError;
  u32 instance = HasInstances(partitionId) ? wantedInstance : 0;
  i32 found = 0;
  u32 status;
  if (kind == FWU_IMAGE_PARTIAL) {
    status = findPartitionInChain(image, size, partitionId, instance, &slot->offset, &slot->length,
                                  &found);
    if (status != 0) return status;
    return found ? 0 : kErrFwuPartitionNotInImage;
  }
  if (kind != FWU_IMAGE_FULL) return kErrFwuWrongPartialStructure;
  u32 entries = 0;
  u32 partitionsEnd = 0;
  status = FwuCheckPartitionTable(image, size, &entries, &partitionsEnd);
  if (status != 0) return status;
  // Refuses only a null pointer; whether it was found decides.
  (void)FwuFindTablePartition(image, entries, partitionId, slot, &found);
  if (!found) return kErrFwuPartitionNotInImage;
  if (HasInstances(partitionId)) {
    return ResolveInstance(image, size, partitionsEnd, partitionId, instance, slot);
  }
  return 0;
}

ToolErrorCode FwuPartitionVersionFromBuffer(const u8* image, u32 size, u32 partitionId, u16* major,
                                            u16* minor, u16* hotfix, u16* build) {
  if (image == nullptr || major == nullptr || minor == nullptr || hotfix == nullptr ||
      build == nullptr) {
    return kToolInternalError;
  }
  u32 kind = 0;
  u32 status = FwuDetermineImageType(image, size, &kind);
  if (status != 0) return status;
  if (kind == FWU_IMAGE_OTHER) return kErrFwuImageCorrupted;

  FwuPartitionSlot slot = {};
  i32 found = 0;
  if (kind == FWU_IMAGE_FULL) {
    u32 entries = 0;
    u32 partitionsEnd = 0;
    status = FwuCheckPartitionTable(image, size, &entries, &partitionsEnd);
    if (status != 0) return status;
    // Refuses only a null pointer; whether it was found decides.
    (void)FwuFindTablePartition(image, entries, partitionId, &slot, &found);
  } else {
    status = findPartitionInChain(image, size, partitionId, 0, &slot.offset, &slot.length, &found);
    if (status != 0) return status;
  }
  if (!found) return kErrFwuPartitionNotInImage;

  if (static_cast<u64>(slot.offset) + slot.length > size) return kErrFwuImageLength;
  if (slot.length < kFwuCpdMinSize) return kErrFwuImageLength;
  const u8* part = image + slot.offset;
  if (GetLe32(part) != kFwuMarkerCpd || GetLe32(part + kFwuCpdPartitionIdOffset) != partitionId) {
    return kErrFwuImageCorrupted;
  }
  status = CheckDirectory(part, slot.length);
  if (status != 0) return status;
  u32 manifestOffset = 0;
  status = FindManifestEntry(part, partitionId, &manifestOffset);
  if (status != 0) return status;
  if (static_cast<u64>(manifestOffset) + kFwuManMinSize > slot.length) return kErrFwuImageLength;
  const u8* man = part + manifestOffset;
  if (GetLe32(man + kFwuManMarkerOffset) != kFwuMarkerMn2) return kErrFwuImageCorrupted;
  *major = GetLe16(man + kFwuManVersionOffset);
  *minor = GetLe16(man + kFwuManVersionOffset + 2);
  *hotfix = GetLe16(man + kFwuManVersionOffset + 4);
  *build = GetLe16(man + kFwuManVersionOffset + 6);
  return 0;
}

ToolErrorCode FwuReadImageFile(const char* path, u8** image, u32* size) {
  if (path == nullptr || image == nullptr || size == nullptr) return kToolInternalError;
  *image = nullptr;
  *size = 0;
  u8* data = nullptr;
  u64 length = 0;
  // Image lengths travel as u32 to the engine: a larger file is refused by
  // its size, before it is read.
  u32 status = FileReadAllToBufferUpTo(path, &data, &length, 0xFFFFFFFFu);
  if (status != 0) return status;
  *image = data;
  *size = static_cast<u32>(length);
  return 0;
}

ToolErrorCode FwuPartitionVersionFromFile(const char* path, u32 partitionId, u16* major, u16* minor,
                                          u16* hotfix, u16* build) {
  u8* image = nullptr;
  u32 size = 0;
  u32 status = FwuReadImageFile(path, &image, &size);
  if (status != 0) return status;
  status = FwuPartitionVersionFromBuffer(image, size, partitionId, major, minor, hotfix, build);
  ZelFreeMemory(image);
  return status;
}

ToolErrorCode IsRestorePointImage(const char* path, i32* flag) {
  if (flag == nullptr) return kToolInternalError;
  *flag = 0;
  u8* image = nullptr;
  u32 size = 0;
  u32 status = FwuReadImageFile(path, &image, &size);
  if (status != 0) return status;
  u32 kind = FWU_IMAGE_OTHER;
  status = FwuDetermineImageType(image, size, &kind);
  ZelFreeMemory(image);
  if (status != 0) return status;
  *flag = kind == FWU_IMAGE_RESTORE ? 1 : 0;
  return 0;
}
