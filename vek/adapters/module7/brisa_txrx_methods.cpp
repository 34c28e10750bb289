// The rest of module 7's test traffic: how free transmit descriptors are
// counted, the completion queue and its cache, port statistics, and the
// maximum packet size, PXE and promiscuous modes, MAC address and default
// link settings.

#include <string.h>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kLink = VEK_DEBUG_LINK_STATE;

const uint32_t kCqIds = 512;
const uint32_t kCqCacheEntries = 16;
const char kFile[] = "../adapters/module7/brisa_txrx_methods";

BrisaAdapterInterface* Bi(VekAdapterHandle handle) { return BrisaInterface(handle); }

const char* Side(uint8_t transmit) { return transmit != 0 ? "transmit" : "receive"; }

// One statistics counter: its record index, its register and whether it
// is a pair of registers (low, then high 32 bits).
struct StatRow {
  uint16_t index;
  uint32_t reg;
  uint8_t pair;
  uint8_t group;  // 1 first flag, 2 second flag, 0 statistics read
};

// The rows of the statistics record, built once.
struct StatTable {
  StatRow rows[BRISA_STAT_COUNTERS];
  uint32_t count = 0;
  StatTable() {
    Add(0, 0x380000, 1, 2);
    for (uint16_t i = 0; i < 3; ++i) Add(1 + i, 0x381300 + 64u * i, 1, 2);
    for (uint16_t i = 0; i < 5; ++i) Add(63 + i, 0x380900 + 64u * i, 1, 2);
    Add(69, 0x380A40, 1, 2);
    Add(6, 0x380B40, 1, 1);
    for (uint16_t i = 0; i < 3; ++i) Add(7 + i, 0x3811C0 + 64u * i, 1, 1);
    for (uint16_t i = 0; i < 5; ++i) Add(74 + i, 0x380B80 + 64u * i, 1, 1);
    Add(80, 0x380CC0, 1, 1);
    Add(37, 0x381140, 0, 0);
    Add(38, 0x381180, 0, 0);
    Add(13, 0x380100, 0, 0);
    Add(14, 0x3801C0, 0, 0);
    Add(15, 0x380180, 0, 0);
    Add(16, 0x380040, 0, 0);
    Add(17, 0x380080, 0, 0);
    Add(18, 0x380140, 0, 0);
    Add(19, 0x380280, 0, 0);
    Add(20, 0x3802C0, 0, 0);
    Add(70, 0x380200, 0, 0);
    Add(71, 0x380AC0, 0, 0);
    Add(72, 0x380240, 0, 0);
    Add(73, 0x380B00, 0, 0);
    Add(81, 0x3800C0, 0, 0);
    for (uint16_t i = 0; i < 8; ++i) {
      Add(21 + i, 0x380300 + 64u * i, 0, 0);
      Add(29 + i, 0x380500 + 64u * i, 0, 0);
      Add(39 + i, 0x380D40 + 64u * i, 0, 0);
      Add(47 + i, 0x380F40 + 64u * i, 0, 0);
      Add(55 + i, 0x380700 + 64u * i, 0, 0);
    }
  }
  void Add(uint16_t index, uint32_t reg, uint8_t pair, uint8_t group) {
    rows[count++] = {index, reg, pair, group};
  }
};

const StatTable& Stats() {
  static const StatTable table;
  return table;
}

VekStatus ReadCounter(VekAdapterHandle handle, const StatRow& row, uint32_t port,
                      uint64_t* reading) {
  uint32_t low = 0;
  uint32_t high = 0;
  VekStatus status = _VekModuleReadMacRegister32(handle, row.reg + 8 * port, &low);
  if (status == VEK_SUCCESS && row.pair != 0) {
    status = _VekModuleReadMacRegister32(handle, row.reg + 4 + 8 * port, &high);
  }
  *reading = (uint64_t{high} << 32) | low;
  return status;
}

// A counter's value since its base, counted modulo its own width so that a
// counter that wrapped still reads right.
uint64_t SinceBase(uint64_t reading, uint64_t base, bool pair) {
  uint64_t value = reading - base;
  return pair ? value : value & 0xFFFFFFFFull;
}

// The group's counters, or the first register that did not read: a counter
// that did not read keeps what it held, and the failure is the result.
VekStatus Refresh(VekAdapterHandle handle, uint8_t group, bool into_base) {
  BrisaAdapterInterface* bi = Bi(handle);
  uint32_t lan_port = 0;
  VekStatus result = _VekModuleReadMacRegister32(handle, BRISA_LAN_PORT, &lan_port);
  if (result != VEK_SUCCESS) return result;
  uint32_t port = lan_port & 7;
  const StatTable& table = Stats();
  for (uint32_t i = 0; i < table.count; ++i) {
    const StatRow& row = table.rows[i];
    if (row.group != group) continue;
    uint64_t reading = 0;
    VekStatus status = ReadCounter(handle, row, port, &reading);
    if (status != VEK_SUCCESS) {
      if (result == VEK_SUCCESS) result = status;
      continue;
    }
    if (into_base) {
      bi->stats_base[row.index] = reading;
    } else {
      bi->stats[row.index] = SinceBase(reading, bi->stats_base[row.index], row.pair != 0);
    }
  }
  return result;
}

uint32_t Reg(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = 0xFFFFFFFFu;
  // best-effort: a read that fails leaves all ones, which the callers take
  // for a gone controller
  (void)_VekModuleReadMacRegister32(handle, offset, &value);
  return value;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Resource methods and free descriptors                                    */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit) {
  (void)handle;
  return transmit != 0 ? 9 : 1;
}

VekStatus _VekBrisaSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit) {
  if (handle == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "NULL pointer passed as Adapter Handle in %s\n",
                        __func__);
    return VEK_INVALID_PARAMETER;
  }
  uint32_t& side = transmit != 0 ? handle->TxResourceMethod : handle->RxResourceMethod;
  switch (method) {
    case BRISA_RESOURCE_METHOD_DESC_WB:
    case BRISA_RESOURCE_METHOD_DEFAULT:
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          method == BRISA_RESOURCE_METHOD_DESC_WB
                              ? "Setting %s resource calculation method to descriptor writeback\n"
                              : "Setting %s resource calculation method to default\n",
                          Side(transmit));
      side = method;
      if (transmit != 0) {
        handle->Functions.GetTransmitDescriptorCountOnQueue =
            _VekBrisaGetTransmitDescriptorCountOnQueueWb;
      }
      return VEK_SUCCESS;
    case BRISA_RESOURCE_METHOD_CQ: {
      if (transmit == 0) return VEK_INVALID_PARAMETER;
      if (Bi(handle)->cq_initialized == 0) {
        uint32_t old = side;
        side = BRISA_RESOURCE_METHOD_CQ;
        VekStatus status = _VekBrisaInitializeCompletionQueue(handle);
        if (status != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Completion Queue initialization failure\n");
          side = old;
          return status;
        }
      }
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Setting %s resource calculation method to completion queue\n",
                          Side(transmit));
      side = BRISA_RESOURCE_METHOD_CQ;
      handle->Functions.GetTransmitDescriptorCountOnQueue =
          _VekBrisaGetTransmitDescriptorCountOnQueueCq;
      return VEK_SUCCESS;
    }
    default:
      return VEK_INVALID_PARAMETER;
  }
}

VekStatus _VekBrisaGetTransmitDescriptorCountOnQueueWb(VekAdapterHandle handle, uint32_t queue,
                                                       uint32_t* count) {
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Using descriptor writeback for TX resource count\n");
  if (count == nullptr || handle->TxResourceMethod == BRISA_RESOURCE_METHOD_CQ) {
    return VEK_INVALID_PARAMETER;
  }
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->tx_control == nullptr || queue >= bi->tx_queue_count ||
      bi->tx_control[queue].ring == nullptr) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  *count = 0;
  uint32_t method = handle->TxResourceMethod;
  if (method != BRISA_RESOURCE_METHOD_DEFAULT && method != BRISA_RESOURCE_METHOD_HEAD_WB) {
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Using Head-Writeback to calculate TX resource count\n");
  BrisaQueueControl* ctl = &bi->tx_control[queue];
  uint32_t head = 0;
  VekKtoUMemcpy(&head, ctl->tx.head_wb, 4);
  if (head >= ctl->count) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Invalid value read from head writeback: Head = 0x%X, Descriptor count = "
                        "0x%X\n",
                        head, ctl->count);
    return VEK_SUCCESS;
  }
  uint32_t tail = Reg(handle, BRISA_TX_TAIL + 4 * queue) % ctl->count;
  uint32_t free = 0;
  if (head > tail) {
    free = head - tail;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                        tail, head, ctl->count, free);
  } else {
    free = ctl->count - (tail - head);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                        tail, head, ctl->count, free);
  }
  // The buffers of the descriptors the controller is done with go back.
  uint32_t at = (head + ctl->count - 1) % ctl->count;
  for (uint32_t released = 0; released < free && ctl->buf_idx[at] != BRISA_NO_BUFFER; ++released) {
    // carry-on: the count goes on and the slot is emptied whatever the pool answered
    (void)_VekReleaseTransmitBufferAt(handle, &ctl->buf_idx[at], queue);
    ctl->buf_idx[at] = BRISA_NO_BUFFER;
    at = (at + ctl->count - 1) % ctl->count;
  }
  *count = free > 2 ? free - 2 : 0;
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                      "%d TX resources available (lowered by 2 from total available)\n", *count);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetTransmitDescriptorCountOnQueueCq(VekAdapterHandle handle, uint32_t queue,
                                                       uint32_t* count) {
  (void)queue;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->TxResourceMethod == BRISA_RESOURCE_METHOD_CQ) return VEK_STATUS_NOT_SET;
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "ResourceMethod is not set to Completion Queue!\n");
  return VEK_RESOURCE_UNAVAILABLE;
}

/* ------------------------------------------------------------------------ */
/* The completion queue                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaReadCompletionTypeFromCompletionQueue(VekAdapterHandle handle, uint32_t cq_id,
                                                         uint32_t queue, uint8_t generation,
                                                         uint32_t* index, uint32_t* type) {
  if (handle == nullptr || index == nullptr || type == nullptr || generation > 1) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Parameter is invalid: %p, %d, %d\n",
                        static_cast<void*>(handle), cq_id, generation);
    return VEK_INVALID_PARAMETER;
  }
  for (uint32_t k = 0; k < kCqCacheEntries; ++k) {
    if (cq_id >= kCqIds) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Parameter is not correct: %p, %d, %d\n",
                          static_cast<void*>(handle), cq_id, k);
      return VEK_INVALID_PARAMETER;
    }
    uint32_t entry = 0;
    VekStatus status =
        _VekModuleReadMacRegister32(handle, BRISA_CQ_CACHE + 0x800 * k + 4 * cq_id, &entry);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Cannot read completion queue descriptor from cache: %s\n",
                          VekGetStatusCodeDescription(status));
      return status;
    }
    if ((entry & 0x3FFF) != queue) continue;
    uint8_t entry_generation = (entry >> 15) & 1;
    if (entry_generation != generation) {
      VekMaskedDebugPrint(VEK_DEBUG_ENTRY,
                          "Found TxQueueID (%d) in the cache, but it has different generation: "
                          "%d != %d\n",
                          queue, entry_generation, generation);
      return VEK_RESOURCE_UNAVAILABLE;
    }
    *index = (entry >> 16) & 0x1FFF;
    *type = entry >> 29;
    return VEK_SUCCESS;
  }
  return VEK_SUCCESS;
}

uint8_t _VekBrisaGetCompletionQueueGeneration(VekAdapterHandle handle, uint32_t cq_id) {
  if (handle == nullptr || cq_id >= kCqIds) return 0;
  return Reg(handle, BRISA_CQ_GENERATION + 4 * cq_id) & 1;
}

VekStatus _VekBrisaInitializeCompletionQueue(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle) || handle->ModuleBlock == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Handle is not valid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (handle->TxResourceMethod != BRISA_RESOURCE_METHOD_CQ) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Resource method is not set to completion queue\n");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->cq_initialized != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Completion queue already initialized, skipping...\n");
    return VEK_SUCCESS;
  }
  bool disabled = false;
  if ((Reg(handle, BRISA_TX_ENABLE) & 1) != 0) {
    if (_VekBrisaSetTransmitEnable(handle, false) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot disable transmit\n");
    }
    disabled = true;
  }
  VekStatus status = VEK_SUCCESS;
  bool bound = false;
  BrisaDmaMem ring = {};
  uint32_t id = kCqIds;
  for (uint32_t n = 0; n < kCqIds; ++n) {
    if (Reg(handle, BRISA_CMPLTNQ_CONTEXT + 4 * n) == 0) {
      id = n;
      break;
    }
  }
  if (id == kCqIds) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot find free completion Queue ID...\n");
    status = VEK_RESOURCE_UNAVAILABLE;
  }
  if (status == VEK_SUCCESS) {
    uint32_t binding = (_VekBrisaGetLanPort(handle) & 7) | 0x4000;
    status = _VekModuleWriteMacRegister32(handle, BRISA_CQ_BINDING + 4 * id, binding);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot reserve completion Queue ID...\n");
    } else {
      bound = true;
    }
  }
  if (status == VEK_SUCCESS) {
    ring.va = _VekAllocateDeviceDmaMemory(handle, BRISA_CQ_RING_LENGTH * BRISA_CQ_ENTRY_SIZE, 4096,
                                          &ring.pa, kFile, __LINE__);
    if (ring.va == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Cannot allocate resources for completion queue: %s - %p/0x%llx\n",
                          VekGetStatusCodeDescription(VEK_RESOURCE_ALLOCATION_FAILED), ring.va,
                          static_cast<unsigned long long>(ring.pa));
      status = VEK_RESOURCE_ALLOCATION_FAILED;
    }
  }
  if (status == VEK_SUCCESS) {
    status = _VekModuleWriteMacRegister32(handle, BRISA_CMPLTNQ_CONTEXT + 4 * id,
                                          static_cast<uint32_t>(ring.pa));
    if (status == VEK_SUCCESS) {
      status = _VekModuleWriteMacRegister32(handle, BRISA_CQ_ADDRESS_HIGH + 4 * id,
                                            static_cast<uint32_t>(ring.pa >> 32));
    }
    if (status == VEK_SUCCESS) {
      status = _VekModuleWriteMacRegister32(handle, BRISA_CQ_LENGTH + 4 * id, BRISA_CQ_RING_LENGTH);
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot write resource address in registers\n");
    }
  }
  if (status == VEK_SUCCESS) {
    status = _VekBrisaSetTransmitEnable(handle, true);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot enable transmit\n");
    } else {
      disabled = false;
    }
  }
  if (status != VEK_SUCCESS) {
    if (ring.va != nullptr) _VekFreeDeviceDmaMemory(handle, ring.va, kFile, __LINE__);
    // Teardown of a failed set-up goes on; its first failure stays the result.
    if (bound) {
      (void)_VekModuleWriteMacRegister32(handle, BRISA_CMPLTNQ_CONTEXT + 4 * id, 0);  // teardown
      (void)_VekModuleWriteMacRegister32(handle, BRISA_CQ_ADDRESS_HIGH + 4 * id, 0);  // teardown
      (void)_VekModuleWriteMacRegister32(handle, BRISA_CQ_BINDING + 4 * id, 0);       // teardown
    }
    if (disabled) (void)_VekBrisaSetTransmitEnable(handle, true);  // teardown
    return status;
  }
  bi->cq_initialized = 1;
  bi->cq_ring = ring;
  bi->cq_ring.size = BRISA_CQ_RING_LENGTH * BRISA_CQ_ENTRY_SIZE;
  bi->cq_length = BRISA_CQ_RING_LENGTH;
  bi->cq_id = id;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReleaseCompletionQueue(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle) || handle->ModuleBlock == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Handle is invalid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->cq_initialized == 0) return VEK_SUCCESS;
  bi->cq_initialized = 0;
  VekStatus status = _VekModuleWriteMacRegister32(handle, BRISA_CMPLTNQ_CONTEXT + 4 * bi->cq_id, 0);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, BRISA_CQ_ADDRESS_HIGH + 4 * bi->cq_id, 0);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, BRISA_CQ_LENGTH + 4 * bi->cq_id, 0);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot clear physical address of CQ\n");
  if (bi->cq_ring.va == nullptr) VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot release memory\n");
  _VekFreeDeviceDmaMemory(handle, bi->cq_ring.va, kFile, __LINE__);
  memset(&bi->cq_ring, 0, sizeof(bi->cq_ring));
  bi->cq_length = 0;
  bi->cq_id = 0;
  bi->cq_generation = 0;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  VekStatus status = VEK_SUCCESS;
  if (first == 1) status = Refresh(handle, 1, false);
  if (second == 1) status = _VekFirstFailure(status, Refresh(handle, 2, false));
  return status;
}

VekStatus _VekBrisaGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  if (size < BRISA_STATS_MIN_BUFFER) return VEK_NOT_ENOUGH_SPACE;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = Refresh(handle, 1, false);
  status = _VekFirstFailure(status, Refresh(handle, 2, false));
  status = _VekFirstFailure(status, Refresh(handle, 0, false));
  memcpy(buffer, Bi(handle)->stats, BRISA_STATS_SIZE);
  return status;
}

VekStatus _VekBrisaClearAdapterStatistics(VekAdapterHandle handle) {
  BrisaAdapterInterface* bi = Bi(handle);
  memset(bi->stats, 0, sizeof(bi->stats));
  memset(bi->stats_base, 0, sizeof(bi->stats_base));
  VekStatus status = Refresh(handle, 1, true);
  status = _VekFirstFailure(status, Refresh(handle, 2, true));
  status = _VekFirstFailure(status, Refresh(handle, 0, true));
  memset(bi->stats, 0, sizeof(bi->stats));
  return status;
}

/* ------------------------------------------------------------------------ */
/* The remaining operations                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  uint32_t value = largest < BRISA_MAX_FRAME_SIZE ? largest : BRISA_MAX_FRAME_SIZE;
  handle->MaxPacketSize = value;
  if (size != nullptr) *size = value;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetPxeMode(VekAdapterHandle handle, uint8_t on) {
  if (handle == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t value = 0;
  VekStatus status = _VekModuleReadMacRegister32(handle, BRISA_PXE_MODE, &value);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot disable PXE mode - Read error %s",
                        VekGetStatusCodeDescription(status));
    return status;
  }
  value = on != 0 ? value | 1 : value & ~1u;
  status = _VekModuleWriteMacRegister32(handle, BRISA_PXE_MODE, value);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot disable PXE mode - Write error %s",
                        VekGetStatusCodeDescription(status));
  }
  return status;
}

VekStatus _VekBrisaSetPromiscuousMode(VekAdapterHandle handle, uint32_t flags) {
  uint8_t mask = 0;
  if ((flags & 4) != 0) {
    mask = 0x30;
  } else if ((flags & 2) != 0) {
    mask = 0xC;
  } else if ((flags & 1) != 0) {
    mask = 0x3;
  }
  BrisaHw* hw = &Bi(handle)->hw;
  BrisaStatus status = brisa_set_vsi_promiscuous(hw, 0, mask, 0);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot set promiscuous mode: %s (%s)\n",
                        _VekBrisaGetStatusString(status),
                        _VekBrisaGetLastAdminQueueErrorString(handle));
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetPromiscuousMode(VekAdapterHandle, uint32_t*) { return VEK_STATUS_NOT_SET; }

VekStatus _VekBrisaSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address) {
  (void)index;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    return _VekModuleWriteMacAddressToEeprom(handle, 0, address);
  }
  BrisaStatus status = brisa_aq_manage_mac_write(&Bi(handle)->hw, address, 0, 0, nullptr);
  VekStatus released = _VekBrisaReleaseToolsAq(handle);
  return status == BRISA_SUCCESS ? released : VEK_HARDWARE_FAILURE;
}

VekStatus _VekBrisaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    return _VekModuleReadMacAddressFromEeprom(handle, 0, address);
  }
  uint8_t element[8] = {};
  BrisaStatus status = brisa_aq_manage_mac_read(&Bi(handle)->hw, element, sizeof(element), nullptr);
  VekStatus released = _VekBrisaReleaseToolsAq(handle);
  if (status != BRISA_SUCCESS) return VEK_HARDWARE_FAILURE;
  if (released != VEK_SUCCESS) return released;
  memcpy(address, element + 2, 6);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  memset(settings, 0, sizeof(*settings));
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegEnabled = 1;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->ForcedSpeedDuplex = 0x80;
  settings->LoopbackMode = 0;
  settings->WaitForAutoNeg = 1;
  VekStatus status = VEK_SUCCESS;
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->fpga_marker != 0) {
    settings->AutoNegAdvertisedSpeedDuplex = 0x20;
  } else {
    uint32_t capabilities = 0;
    // An adapter opened without traffic has no capabilities slot: none are
    // advertised then.
    status = _VekModuleGetLinkCapabilities(handle, &capabilities);
    if (status == VEK_NOT_IMPLEMENTED) status = VEK_SUCCESS;
    settings->AutoNegAdvertisedSpeedDuplex = capabilities;
    settings->ForcedSpeedDuplex = capabilities;
    BrisaHw* hw = &bi->hw;
    uint8_t caps[BRISA_PHY_CAPS_SIZE] = {};
    BrisaStatus hw_status = brisa_aq_get_phy_capabilities(hw, hw->pf_id, false,
                                                          BRISA_AQC_REPORT_NVM_CAP, caps, nullptr);
    if (hw_status != BRISA_SUCCESS) {
      VekMaskedDebugPrint(kLink, "ERROR: Cannot get PHY abilities - AQ cmd failed 0x%X\n",
                          hw_status);
      if (status == VEK_SUCCESS) status = VEK_AQ_COMMAND_FAILED;
    } else if ((caps[16] & 0x10) == 0) {
      settings->AutoNegEnabled = 0;
    }
  }
  VekMaskedDebugPrint(kLink, "_VekBrisaSetDefaultLinkSettings - link settings:\n");
  VekMaskedDebugPrint(kLink, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
  VekMaskedDebugPrint(kLink, " AutoNegAdvertisedFlowControl = 0x%X\n",
                      settings->AutoNegAdvertisedFlowControl);
  VekMaskedDebugPrint(kLink, " AutoNegAdvertisedSpeedDuplex = 0x%X\n",
                      settings->AutoNegAdvertisedSpeedDuplex);
  VekMaskedDebugPrint(kLink, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
  VekMaskedDebugPrint(kLink, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
  return status;
}
