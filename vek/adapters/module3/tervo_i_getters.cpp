// The small getters of the operation table: the PHY address, the SFP type
// in the library's numbering, FIFO and descriptor-cache sizes, the MSI-X
// mask and size, the family, RSC, the filter and IPsec SA counts and the
// RSS queue and table sizes.

#include "vek/adapters/module3/module3.h"

namespace {

bool Ta02OrLater(AdapterStructure* adapter) {
  return adapter->MacType >= TERVO_MACTYPE_TA02 && adapter->MacType <= TERVO_MACTYPE_TA07;
}

}  // namespace

VekStatus _VekTervoGetRssHwSpecs(VekAdapterHandle handle, uint32_t* queues, uint32_t* tableSize) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (queues == nullptr || tableSize == nullptr) return VEK_INVALID_PARAMETER;
  *queues = 0;
  if (adapter->MacType == TERVO_MACTYPE_TA01) return VEK_SUCCESS;
  *tableSize = 128;
  const RssParams& rss = adapter->Rss;
  if (rss.UseCallerQueueCount != 1 || rss.QueueCount == 0) {
    *queues = 16;
    return VEK_SUCCESS;
  }
  if (rss.QueueCount == 2 || rss.QueueCount == 4) {
    *queues = rss.QueueCount;
    return VEK_SUCCESS;
  }
  return VEK_INVALID_PARAMETER;
}

uint32_t _VekTervoGetPhyAddress(VekAdapterHandle handle) { return _VekTervoHw(handle)->phy.addr; }

VekStatus _VekTervoSetPhyAddress(VekAdapterHandle handle, uint32_t address) {
  if (!VEK_HANDLE_VALID(handle) || address > 31) return VEK_INVALID_PARAMETER;
  _VekTervoHw(handle)->phy.addr = address;
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetSfpType(VekAdapterHandle handle) {
  switch (_VekTervoHw(handle)->phy.sfp_type) {
    case 0:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
      return 0;
    case 1:
    case 2:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      return 1;
    case TERVO_SFP_NOT_PRESENT:
      return 2;
    default:
      return 3;
  }
}

uint32_t _VekTervoGetFifoSize(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block->TxPacketBufferSize + block->RxPacketBufferSize;
}

uint32_t _VekTervoGetDescriptorCacheSize(VekAdapterHandle handle) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  return block->TxDescriptorCacheSize + block->RxDescriptorCacheSize;
}

uint32_t _VekTervoGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return 0xFFFF;
}

uint32_t _VekTervoGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return 3;
}

uint32_t _VekTervoGetMsixMemorySize(VekAdapterHandle handle) {
  (void)handle;
  return 0x4000;
}

uint8_t _VekTervoIsRscCapable(VekAdapterHandle handle) {
  return (_VekHandleToStructurePtr(handle)->OffloadCapabilities & 0x20000) ? 1 : 0;
}

uint32_t _VekTervoGetFilterCount(VekAdapterHandle handle, uint32_t kind) {
  if (!Ta02OrLater(_VekHandleToStructurePtr(handle))) return 0;
  switch (kind) {
    case 0:
      return 8;
    case 1:
      return 128;
    case 2:
      return 8191;
    default:
      return 0;
  }
}

uint32_t _VekTervoGetIpSecMaxSaCount(VekAdapterHandle handle) {
  return Ta02OrLater(_VekHandleToStructurePtr(handle)) ? 1024 : 0;
}
