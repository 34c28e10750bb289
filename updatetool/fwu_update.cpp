// Full, restore, partial and instance updates from an image buffer or file:
// the engine is asked which partitions it updates, the bytes to send are put
// together from the image and handed to the update client's sender.

#include "engine/engine_queries.h"
#include "framework/string_helpers.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"

namespace {

ToolErrorCode EnginePartitions(FwuEnginePartition* partitions, u32* count) {
  u8 reply[kIpuAttrbsReplySize] = {};
  u32 status = GetIpuAttrbsReplyMsg(reply);
  if (status != 0) return status;
  return FwuParseIpuReply(reply, sizeof(reply), partitions, count);
}

// Sends the slots as one image and frees it.
ToolErrorCode SendSlots(const u8* image, u32 size, const FwuPartitionSlot* slots, u32 slotCount,
                        u32 updateType, u32 partitionId, const u8* oemId,
                        FwuProgressCallback callback) {
  u8* assembled = nullptr;
  u32 length = 0;
  u32 status = FwuAssembleSlots(image, size, slots, slotCount, &assembled, &length);
  if (status != 0) return status;
  status = sendUpdateImage(assembled, length, updateType, partitionId, oemId, callback);
  ZelFreeMemory(assembled);
  return status;
}

}  // namespace

ToolErrorCode FwuFullUpdateFromBuffer(const u8* image, u32 size, const u8* oemId,
                                      FwuProgressCallback callback) {
  if (image == nullptr || size == 0) return kToolInternalError;
  u32 kind = FWU_IMAGE_OTHER;
  u32 status = FwuDetermineImageType(image, size, &kind);
  if (status != 0) return status;
  if (kind == FWU_IMAGE_RESTORE) {
    return sendUpdateImage(image, size, kFwuUpdateTypeFull, 0, oemId, callback);
  }
  if (kind != FWU_IMAGE_FULL) return kErrFwuWrongFullStructure;

  // The table is checked, and the mandatory partitions looked for, before the
  // engine is asked anything.
  FwuPartitionSlot slots[kFwuMaxSlots];
  u32 slotCount = 0;
  status = FwuSelectFullUpdateSlots(image, size, nullptr, 0, slots, &slotCount);
  if (status != 0) return status;

  FwuEnginePartition partitions[kFwuMaxIpuPartitions];
  u32 partitionCount = 0;
  status = EnginePartitions(partitions, &partitionCount);
  if (status != 0) return status;
  status = FwuSelectFullUpdateSlots(image, size, partitions, partitionCount, slots, &slotCount);
  if (status != 0) return status;
  return SendSlots(image, size, slots, slotCount, kFwuUpdateTypeFull, 0, oemId, callback);
}

ToolErrorCode FwuFullUpdateFromFile(const char* path, const u8* oemId,
                                    FwuProgressCallback callback) {
  u8* image = nullptr;
  u32 size = 0;
  u32 status = FwuReadImageFile(path, &image, &size);
  if (status != 0) return status;
  status = FwuFullUpdateFromBuffer(image, size, oemId, callback);
  ZelFreeMemory(image);
  return status;
}

ToolErrorCode FwuPartialUpdateFromBufferInternal(const u8* image, u32 size, u32 partitionId,
                                                 u32 instanceId, FwuProgressCallback callback) {
  if (image == nullptr || size == 0) return kToolInternalError;
  if (partitionId == 0) return kErrFwuInvalidPartitionId;
  u32 kind = FWU_IMAGE_OTHER;
  u32 status = FwuDetermineImageType(image, size, &kind);
  if (status != 0) return status;
  if (kind != FWU_IMAGE_PARTIAL && kind != FWU_IMAGE_FULL) return kErrFwuWrongPartialStructure;

  FwuEnginePartition partitions[kFwuMaxIpuPartitions];
  u32 partitionCount = 0;
  status = EnginePartitions(partitions, &partitionCount);
  if (status != 0) return status;
  const FwuEnginePartition* listed = nullptr;
  for (u32 i = 0; i < partitionCount && listed == nullptr; ++i) {
    if (partitions[i].partitionId == partitionId) listed = &partitions[i];
  }
  if (listed == nullptr) return kErrFwuPartitionNotSupported;
  u32 wanted = instanceId != 0 ? instanceId : listed->expectedInstance;

  FwuPartitionSlot slot = {};
  status = FwuSelectPartialUpdateSlot(image, size, kind, partitionId, wanted, &slot);
  if (status != 0) return status;
  return SendSlots(image, size, &slot, 1, kFwuUpdateTypePartial, partitionId, nullptr, callback);
}

ToolErrorCode FwuPartialUpdateFromBuffer(const u8* image, u32 size, u32 partitionId,
                                         FwuProgressCallback callback) {
  return FwuPartialUpdateFromBufferInternal(image, size, partitionId, 0, callback);
}

ToolErrorCode FwuPartialUpdateWithInstanceIdFromBuffer(const u8* image, u32 size, u32 partitionId,
                                                       u32 instanceId,
                                                       FwuProgressCallback callback) {
  return FwuPartialUpdateFromBufferInternal(image, size, partitionId, instanceId, callback);
}

ToolErrorCode FwuPartialUpdateWithInstanceIdFromFile(const char* path, u32 partitionId,
                                                     u32 instanceId, FwuProgressCallback callback) {
  u8* image = nullptr;
  u32 size = 0;
  u32 status = FwuReadImageFile(path, &image, &size);
  if (status != 0) return status;
  status = FwuPartialUpdateFromBufferInternal(image, size, partitionId, instanceId, callback);
  ZelFreeMemory(image);
  return status;
}

ToolErrorCode FwuPartialUpdateFromFile(const char* path, u32 partitionId,
                                       FwuProgressCallback callback) {
  return FwuPartialUpdateWithInstanceIdFromFile(path, partitionId, 0, callback);
}
