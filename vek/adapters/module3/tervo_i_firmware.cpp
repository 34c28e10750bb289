// The adapter's firmware status and overheating checks, thermal data, the
// PHY reset block, side-band register access, PHY-interface ownership, the
// RSS specification, the small getters of the operation table, the driver-
// loaded bit, the transmit-buffer reset, the offload capabilities and the
// bypass controller's programming pins.

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

bool Ta02OrLater(AdapterStructure* adapter) {
  return adapter->MacType >= TERVO_MACTYPE_TA02 && adapter->MacType <= TERVO_MACTYPE_TA06_A;
}

}  // namespace

uint8_t _VekTervoCheckIfPhyResetIsBlocked(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if ((adapter->InitFlags & 0x10) == 0) return 0;
  return (_VekReadMacReg(handle, TERVO_MMNGC) & 0x1) ? 1 : 0;
}

VekStatus _VekTervoReadSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value) {
  if ((destination & ~0x7u) != 0 || (offset & 0xFFFF0000) != 0 || value == nullptr)
    return VEK_INVALID_PARAMETER;
  if (tervo_read_ryvel_sb_reg(_VekTervoHw(handle), offset, destination, value) != TERVO_SUCCESS) {
    VekMaskedDebugPrint(0x80, "Error reading from SB Ryvel");
    return 0xC86A4012;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoWriteSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value) {
  if ((destination & ~0x7u) != 0 || (offset & 0xFFFF0000) != 0) return VEK_INVALID_PARAMETER;
  if (tervo_write_ryvel_sb_reg(_VekTervoHw(handle), offset, destination, value) != TERVO_SUCCESS) {
    VekMaskedDebugPrint(0x80, "Error reading from SB Ryvel");
    return 0xC86A4012;
  }
  return VEK_SUCCESS;
}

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

VekStatus _VekTa05GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  TervoHw* hw = _VekTervoHw(handle);
  uint32_t fwsm = 0;
  VekStatus read = VEK_INVALID_PARAMETER;
  if (status != nullptr) read = VekReadMacRegister32(handle, TERVO_MVALS(hw, TERVO_FWSM), &fwsm);
  if (status == nullptr || read != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x80000, "Error: _VekGa20GetFirmwareStatus returned %x\n", read);
    return read;
  }
  if (fwsm & 0x8000) {
    VekMaskedDebugPrint(0x80000, "Firmware is valid.\n");
    *status = 0;
  } else {
    VekMaskedDebugPrint(0x80000, "Firmware is corrupted!.\n");
    *status = 1;
  }
  return read;
}

VekStatus _VekTervoCheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  if (overheated == nullptr) return VEK_INVALID_PARAMETER;
  *overheated = 0;
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.type == TERVO_PHY_FW) {
    if (hw->phy.ops.check_overtemp != nullptr && hw->phy.ops.check_overtemp(hw) != TERVO_SUCCESS)
      *overheated = 1;
  } else if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_FWSM)) & 0x1) {
    if (_VekReadMacReg(handle, TERVO_STATUS) & 0x100000) *overheated = 1;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTa06TCheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  if (overheated == nullptr) return VEK_INVALID_PARAMETER;
  *overheated = 0;
  uint16_t value = 0;
  VekStatus status = VekReadPhyRegister16Ex(handle, 0x1E, 0xCC00, &value);
  if (value & 0x4000) *overheated = 1;
  return status;
}

VekStatus _VekTervoReadThermalData(VekAdapterHandle handle, void* thermalData) {
  TervoHw* hw = _VekTervoHw(handle);
  if (thermalData == nullptr || tervo_get_thermal_sensor_data(hw) != TERVO_SUCCESS)
    return VEK_NOT_IMPLEMENTED;
  memcpy(thermalData, &hw->mac.thermal_sensor_data, sizeof(hw->mac.thermal_sensor_data));
  return VEK_SUCCESS;
}

VekStatus _VekTervoAcquirePhyInterfaceOwnership(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_SW_FW_SYNC)) != 0) return VEK_SUCCESS;
  uint32_t mask = hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (tervo_acquire_swfw_semaphore(hw, mask) == TERVO_SUCCESS) return VEK_SUCCESS;
    VekDelayMilliseconds(10);
  }
  VekMaskedDebugPrint(0x180, "Error: Unable to acquire SW semaphore\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoReleasePhyInterfaceOwnership(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_SW_FW_SYNC)) != 0)
    tervo_release_swfw_semaphore(hw, hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Getters                                                                  */
/* ------------------------------------------------------------------------ */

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
  AdapterInterface* block = _VekTervoInterface(handle);
  return block->TxPacketBufferSize + block->RxPacketBufferSize;
}

uint32_t _VekTervoGetDescriptorCacheSize(VekAdapterHandle handle) {
  AdapterInterface* block = _VekTervoInterface(handle);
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

/* ------------------------------------------------------------------------ */
/* Driver-loaded bit, transmit buffers, offloads, bypass pins               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetDriverLoadedBit(VekAdapterHandle handle, uint8_t on) {
  uint32_t value = _VekReadMacReg(handle, TERVO_CTRL_EXT);
  value = on ? value | 0x10000000 : value & ~0x10000000u;
  VekWriteMacRegister32(handle, TERVO_CTRL_EXT, value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoResetAllTransmitBuffers(VekAdapterHandle handle) {
  AdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->TxQueues == nullptr) return VEK_SUCCESS;
  (void)_VekResetAllTransmitBuffers(_VekHandleToStructurePtr(handle));
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    TxControlStructure& queue = block->TxQueues[q];
    if (queue.BufferMap == nullptr) continue;
    for (uint32_t i = 0; i < queue.DescriptorCount; ++i) queue.BufferMap[i] = 0xFFFFFFFF;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoInitializeOffloadCapabilities(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint64_t macType = adapter->MacType;
  uint32_t capabilities;
  if (macType < TERVO_MACTYPE_TA02 || macType > 0x30063) {
    capabilities = 0x0010205D;
  } else if (macType == TERVO_MACTYPE_TA02 && _VekTervoHw(handle)->revision_id == 2) {
    capabilities = 0x7FFF605D | 0x8000;
  } else if (macType == TERVO_MACTYPE_TA05) {
    capabilities = 0x5FFF605D | 0x8000;
  } else {
    capabilities = 0xFFF605D | 0x8000;
  }
  adapter->OffloadCapabilities = capabilities;
  return VEK_SUCCESS;
}

void _VekTervoIcspDetectRegister(AdapterStructure* adapter) {
  if (adapter->DeviceId != 0x155C && adapter->DeviceId != 0x155D) return;
  if (VEK_LOCATION_FUNCTION(adapter->Location) != 1) return;
  adapter->BypassIcspPresent = 1;
  if (adapter->MacType == TERVO_MACTYPE_TA02) {
    adapter->BypassPins[0] = {0x20, 0x1, 0x100};
    adapter->BypassPins[1] = {0x20, 0x80, 0x8000};
    adapter->BypassPins[2] = {0x20, 0x40, 0x4000};
  } else if (adapter->MacType == TERVO_MACTYPE_TA04) {
    adapter->BypassPins[0] = {0x20, 0x8, 0x800};
    adapter->BypassPins[1] = {0x20, 0x2, 0x200};
    adapter->BypassPins[2] = {0x20, 0x1, 0x100};
  }
}
