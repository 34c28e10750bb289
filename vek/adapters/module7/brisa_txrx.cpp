// Module 7's test traffic: per-queue control records, descriptor rings and
// buffers in DMA memory, the receive and transmit contexts written into
// the controller, loading and sending packets, confirming a transmit and
// taking received packets.

#include <string.h>

#include <initializer_list>
#include <utility>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kSetup = VEK_DEBUG_DESC_SETUP;
const uint32_t kResources = VEK_DEBUG_DRIVER_MMAP;

const uint32_t kDescSize = 16;
const uint32_t kTxDefaultCount = 128;
const uint32_t kRxDefaultCount = 64;
const uint32_t kMaxDescriptors = 8184;  // the context's 13-bit length, whole groups of 8
const uint32_t kQueueEnablePolls = 20;
const uint32_t kQueueEnablePollMs = 5;

const char kFile[] = "../adapters/module7/brisa_txrx";

BrisaAdapterInterface* Bi(VekAdapterHandle handle) { return BrisaInterface(handle); }

uint32_t Reg(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = 0xFFFFFFFFu;
  // best-effort: a read that fails leaves all ones, which the callers take
  // for a gone controller
  (void)_VekModuleReadMacRegister32(handle, offset, &value);
  return value;
}

// Writes the registers in order and stops at the first that fails.
VekStatus SetRegs(VekAdapterHandle handle,
                  std::initializer_list<std::pair<uint32_t, uint32_t>> writes) {
  for (const auto& [reg, value] : writes) {
    VekStatus status = _VekModuleWriteMacRegister32(handle, reg, value);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

uint32_t BufferSize() {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  return largest < BRISA_MAX_FRAME_SIZE ? largest : BRISA_MAX_FRAME_SIZE;
}

uint32_t RoundedCount(uint32_t count, uint32_t fallback) {
  if (count == 0 || count == 0xFFFFFFFFu) return fallback;
  return (count + 7) & ~7u;
}

void* AllocDma(AdapterStructure* adapter, uint32_t size, uint32_t alignment, uint64_t* pa) {
  return _VekAllocateDeviceDmaMemory(adapter, size, alignment, pa, kFile, __LINE__);
}

void FreeDma(AdapterStructure* adapter, void* va) {
  _VekFreeDeviceDmaMemory(adapter, va, kFile, __LINE__);
}

uint8_t* RingEntry(const BrisaQueueControl& ctl, uint32_t index) {
  return static_cast<uint8_t*>(ctl.ring) + uint64_t{index} * kDescSize;
}

uint32_t RxSlots(const BrisaQueueControl& ctl) {
  return ctl.rx.desc_type == 1 ? ctl.count / 2 : ctl.count;
}

uint32_t RxSlotSize(const BrisaQueueControl& ctl) { return ctl.rx.desc_type == 1 ? 32 : 16; }

void FreeTxQueue(AdapterStructure* adapter, BrisaQueueControl* ctl) {
  if (ctl->ring != nullptr) {
    VekMaskedDebugPrint(kResources, "Freeing TX descriptors.\n");
    FreeDma(adapter, ctl->ring);
  }
  VEK_FREE(ctl->shadow);
  if (ctl->tx.head_wb != nullptr) {
    VekMaskedDebugPrint(kResources, "Freeing TX Head write-back memory.\n");
    FreeDma(adapter, ctl->tx.head_wb);
  }
  VEK_FREE(ctl->buf_idx);
  memset(ctl, 0, sizeof(*ctl));
}

void FreeRxQueue(AdapterStructure* adapter, BrisaQueueControl* ctl, uint32_t queue) {
  if (ctl->ring != nullptr) {
    VekMaskedDebugPrint(kResources, "Freeing RX descriptors for Q%d.\n", queue);
    FreeDma(adapter, ctl->ring);
  }
  if (ctl->buf_va != nullptr) {
    VekMaskedDebugPrint(kResources, "Freeing RX buffers for Q%d.\n", queue);
    for (uint32_t i = 0; i < ctl->rx.buf_count; ++i) FreeDma(adapter, ctl->buf_va[i]);
  }
  VEK_FREE(ctl->buf_va);
  VEK_FREE(ctl->buf_pa);
  VEK_FREE(ctl->shadow);
  uint32_t type = ctl->rx.desc_type;
  memset(ctl, 0, sizeof(*ctl));
  ctl->rx.desc_type = type;
}

bool TxQueueOk(VekAdapterHandle handle, uint32_t queue) {
  BrisaAdapterInterface* bi = Bi(handle);
  return bi->tx_control != nullptr && queue < bi->tx_queue_count;
}

bool RxQueueOk(VekAdapterHandle handle, uint32_t queue) {
  BrisaAdapterInterface* bi = Bi(handle);
  return bi->rx_control != nullptr && queue < bi->rx_queue_count;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Allocation                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue) {
  if (!TxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaQueueControl* ctl = &Bi(handle)->tx_control[queue];
  const char* failure = nullptr;
  if (ctl->ring == nullptr) {
    uint32_t n = RoundedCount(count, kTxDefaultCount);
    if (n > kMaxDescriptors) return VEK_INVALID_PARAMETER;
    VekMaskedDebugPrint(kResources, "TX Resources allocated %d\n", n);
    ctl->count = n;
    ctl->ring = AllocDma(handle, n * kDescSize, 4096, &ctl->ring_pa);
    if (ctl->ring == nullptr) {
      failure = "ERROR: Tx Desc (DMA) alloc failed\n";
    } else if ((ctl->shadow = VEK_ALLOCATE(n * kDescSize)) == nullptr) {
      failure = "ERROR: Tx Desc (cache) alloc failed\n";
    } else if ((ctl->buf_idx = static_cast<uint32_t*>(VEK_ALLOCATE(n * 4))) == nullptr) {
      failure = "ERROR: Tx Buffer Index table alloc failed\n";
    } else {
      for (uint32_t i = 0; i < n; ++i) ctl->buf_idx[i] = BRISA_NO_BUFFER;
    }
  }
  if (failure == nullptr && ctl->tx.head_wb == nullptr) {
    ctl->tx.head_wb = AllocDma(handle, 4, 16, &ctl->tx.head_wb_pa);
    if (ctl->tx.head_wb == nullptr) failure = "ERROR: Tx Head WB alloc failed\n";
  }
  if (failure != nullptr) {
    VekMaskedDebugPrint(kResources, "%s", failure);
    VekMaskedDebugPrint(kResources, "ERROR: TX Recource allocation failed.\n");
    FreeTxQueue(handle, ctl);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t second) {
  (void)second;
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->tx_control == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (handle->TxPool.Count == 0) {
    uint32_t buffers =
        count == 0 || count == 0xFFFFFFFFu
            ? (bi->tx_queue_count > kTxDefaultCount ? bi->tx_queue_count : kTxDefaultCount)
            : count;
    VekStatus status = _VekAllocateTransmitBuffers(handle, buffers, BufferSize(), 4096);
    if (status != VEK_SUCCESS && status != VEK_RESOURCE_ALLOCATION_PARTIAL) return status;
  }
  for (uint32_t queue = 0; queue < bi->tx_queue_count; ++queue) {
    VekStatus status = _VekBrisaAllocateTransmitResourcesPerQueue(handle, count, queue);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kResources,
                          "ERROR: Cannot allocate resources for all queues (%d), stopped at Q %d\n",
                          bi->tx_queue_count, queue);
      return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue) {
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaQueueControl* ctl = &Bi(handle)->rx_control[queue];
  const char* failure = nullptr;
  if (ctl->ring == nullptr) {
    uint32_t n = RoundedCount(count, kRxDefaultCount);
    if (n > kMaxDescriptors) return VEK_INVALID_PARAMETER;
    VekMaskedDebugPrint(kResources, "RX Resources allocated %d\n", n);
    ctl->count = n;
    ctl->ring = AllocDma(handle, n * kDescSize, 4096, &ctl->ring_pa);
    if (ctl->ring == nullptr) {
      failure = "ERROR: Rx Desc (DMA) alloc failed\n";
    } else if ((ctl->shadow = VEK_ALLOCATE(n * kDescSize)) == nullptr) {
      failure = "ERROR: Rx Desc (cache) alloc failed\n";
    }
  }
  if (failure == nullptr && ctl->buf_va == nullptr) {
    uint32_t n = ctl->count;
    if ((ctl->buf_pa = static_cast<uint64_t*>(VEK_ALLOCATE(n * 8))) == nullptr) {
      failure = "ERROR: Rx Buffer (physical ptr table) alloc failed\n";
    } else if ((ctl->buf_va = static_cast<void**>(VEK_ALLOCATE(n * 8))) == nullptr) {
      failure = "ERROR: Rx Buffer (virtual ptr table) alloc failed\n";
    } else {
      for (uint32_t i = 0; i < n && failure == nullptr; ++i) {
        ctl->buf_va[i] = AllocDma(handle, BRISA_MAX_FRAME_SIZE, 4096, &ctl->buf_pa[i]);
        if (ctl->buf_va[i] == nullptr) {
          failure = "ERROR: Rx Buffer (DMA) alloc failed\n";
        } else {
          ctl->rx.buf_count = i + 1;
        }
      }
    }
  }
  if (failure != nullptr) {
    VekMaskedDebugPrint(kResources, "%s", failure);
    VekMaskedDebugPrint(kResources, "ERROR: RX Recource allocation failed.\n");
    FreeRxQueue(handle, ctl, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second) {
  (void)second;
  if (Bi(handle)->rx_control == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  return _VekBrisaAllocateReceiveResourcesPerQueue(handle, count, 0);
}

/* ------------------------------------------------------------------------ */
/* Queue set-up                                                             */
/* ------------------------------------------------------------------------ */

namespace {
// Whether a receive queue's control register shows the state; all ones is
// no state at all (the device gone).
bool RxQueueShows(uint32_t value, bool enable) {
  return value != 0xFFFFFFFFu && ((value >> 2) & 1) == (enable ? 1u : 0u);
}
// Whether an enable bit reads set; a register that reads all ones (the
// device gone) shows nothing enabled.
bool RegisterShows(uint32_t value, unsigned bit) {
  return value != 0xFFFFFFFFu && ((value >> bit) & 1) != 0;
}
}  // namespace

VekStatus _VekBrisaEnableRxQueue(AdapterStructure* adapter, uint32_t queue, bool enable) {
  uint32_t reg = BRISA_RX_QUEUE_CONTROL + 4 * queue;
  uint32_t value = Reg(adapter, reg);
  if (RxQueueShows(value, enable)) return VEK_SUCCESS;
  value = enable ? value | 1 : value & ~1u;
  VekStatus written = _VekModuleWriteMacRegister32(adapter, reg, value);
  if (written != VEK_SUCCESS) return written;
  for (uint32_t poll = 0; poll < kQueueEnablePolls; ++poll) {
    VekDelayMilliseconds(kQueueEnablePollMs);
    if (RxQueueShows(Reg(adapter, reg), enable)) return VEK_SUCCESS;
  }
  if (enable) {
    VekMaskedDebugPrint(kSetup,
                        "ERROR: Could not enable Rx queue no %d, although tried for 100 "
                        "milliseconds\n",
                        queue);
    return VEK_QUEUE_ENABLE_FAILED;
  }
  VekMaskedDebugPrint(kSetup,
                      "ERROR: Could not disable Rx queue no %d, although tried for 100 "
                      "milliseconds\n",
                      queue);
  return VEK_QUEUE_DISABLE_FAILED;
}

VekStatus _VekBrisaSetupReceiveStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  BrisaAdapterInterface* bi = Bi(adapter);
  if (bi->rx_control == nullptr) {
    VekMaskedDebugPrint(kSetup, "ERROR: Rx Control not allocated.\n");
    return VEK_INVALID_PARAMETER;
  }
  if (queue >= bi->rx_queue_count || bi->rx_control[queue].ring == nullptr) {
    VekMaskedDebugPrint(kSetup, "ERROR: Queue %d Rx Ring not allocated.\n", queue);
    return VEK_INVALID_PARAMETER;
  }
  BrisaQueueControl* ctl = &bi->rx_control[queue];
  uint32_t slots = RxSlots(*ctl);
  uint32_t slot_size = RxSlotSize(*ctl);
  for (uint32_t s = 0; s < slots && s < ctl->rx.buf_count; ++s) {
    uint8_t desc[32] = {};
    memcpy(desc, &ctl->buf_pa[s], 8);
    VekUtoKMemcpy(RingEntry(*ctl, s * (slot_size / kDescSize)), desc, slot_size);
    memset(static_cast<uint8_t*>(ctl->shadow) + s * slot_size, 0, slot_size);
  }
  BrisaHw* hw = &bi->hw;
  BrisaStatus status = brisa_clear_rxq_context(hw, queue);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "ERROR: Failed to clear RxQ context: %s\n",
                        _VekBrisaGetStatusString(status));
  }
  BrisaRlanCtx ctx = {};
  uint32_t frame = BufferSize();
  ctx.base = ctl->ring_pa / 128;
  ctx.qlen = static_cast<uint16_t>(slots);
  ctx.dbuf = static_cast<uint16_t>(frame / 128);
  ctx.dsize = ctl->rx.desc_type == 1 ? 1 : 0;
  ctx.crcstrip = 1;
  ctx.rxmax = frame;
  ctx.lrxqthresh = 1;
  status = brisa_write_rxq_context(hw, &ctx, queue);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "ERROR: Failed to clear RxQ context: %s\n",
                        _VekBrisaGetStatusString(status));
    return VEK_CONFIGURATION_FAILED;
  }
  ctl->rx.tail = slots - 1;
  VekStatus result =
      SetRegs(adapter, {{BRISA_RX_TAIL + 4 * queue, 0}, {BRISA_RX_TAIL + 4 * queue, ctl->rx.tail}});
  if (result == VEK_SUCCESS) result = _VekBrisaEnableRxQueue(adapter, queue, true);
  if (result != VEK_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "ERROR - Cannot enable RX Queue: %s\n",
                        VekGetStatusCodeDescription(result));
    return result;
  }
  ctl->next_to_clean = 0;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetTransmitEnable(AdapterStructure* adapter, bool enable) {
  VekStatus written = _VekModuleWriteMacRegister32(adapter, BRISA_TX_ENABLE, enable ? 1 : 0);
  if (written != VEK_SUCCESS || !enable) return written;
  // The bit must read back set; all ones is no read-back (the device gone).
  uint32_t value = Reg(adapter, BRISA_TX_ENABLE);
  if (value == 0xFFFFFFFFu || (value & 1) == 0) return VEK_CANNOT_ENABLE_TRANSMIT;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetupTransmitStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  BrisaAdapterInterface* bi = Bi(adapter);
  if (bi->tx_control == nullptr) {
    VekMaskedDebugPrint(kSetup, "ERROR: Tx Control not allocated.\n");
    return VEK_INVALID_PARAMETER;
  }
  if (queue >= bi->tx_queue_count || bi->tx_control[queue].ring == nullptr) {
    VekMaskedDebugPrint(kSetup, "ERROR: Queue %d Tx Ring not allocated.\n", queue);
    return VEK_INVALID_PARAMETER;
  }
  bool completion = adapter->TxResourceMethod == BRISA_RESOURCE_METHOD_CQ;
  if (completion && bi->cq_initialized == 0) {
    VekMaskedDebugPrint(kSetup, "Completion queue is not initialized\n");
    return VEK_INITIALIZATION_FAILED;
  }
  BrisaQueueControl* ctl = &bi->tx_control[queue];
  VekKMemset(ctl->ring, 0, ctl->count * kDescSize);
  ctl->next_to_use = 0;
  ctl->next_to_clean = 0;
  ctl->free_count = ctl->count;
  for (uint32_t i = 0; i < ctl->count; ++i) ctl->buf_idx[i] = BRISA_NO_BUFFER;
  VekStatus written = SetRegs(
      adapter,
      {{BRISA_TX_HEAD + 4 * queue, 0},
       {BRISA_TX_TAIL + 4 * queue, 0},
       {BRISA_TX_HEAD_WB_LOW + 4 * queue, static_cast<uint32_t>(ctl->tx.head_wb_pa)},
       {BRISA_TX_HEAD_WB_HIGH + 4 * queue, static_cast<uint32_t>(ctl->tx.head_wb_pa >> 32)}});
  if (written != VEK_SUCCESS) return written;
  uint32_t zero = 0;
  VekUtoKMemcpy(ctl->tx.head_wb, &zero, 4);

  BrisaTlanCtx ctx = {};
  ctx.base = ctl->ring_pa / 128;
  ctx.vmvf_type = 2;
  ctx.src_vsi = 1;
  ctx.wb_mode = completion ? 1 : 0;
  ctx.cmpq_id = completion ? static_cast<uint16_t>(bi->cq_id) : 0;
  ctx.qnum_in_func = static_cast<uint16_t>(queue);
  ctx.qlen = ctl->count;
  ctx.tso_ena = 1;
  ctx.legacy_int = 1;

  BrisaHw* hw = &bi->hw;
  BrisaPortInfo* pi =
      hw->port_info != nullptr ? brisa_find_port_info_by_logical_id(hw, hw->pf_id) : nullptr;
  BrisaAqcAddTxqs group = {};
  group.parent_teid = pi != nullptr ? pi->last_node_teid : 0;
  group.num_txqs = 1;
  group.txq_id = static_cast<uint16_t>(queue);
  BrisaStatus status =
      brisa_set_ctx(reinterpret_cast<const uint8_t*>(&ctx), group.txq_ctx, brisa_tlan_ctx_info);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "Cannot set CTX: %s (%s)\n", _VekBrisaGetStatusString(status),
                        _VekBrisaGetLastAdminQueueErrorString(adapter));
    return VEK_CONFIGURATION_FAILED;
  }
  status = brisa_aq_add_lan_txq(hw, 1, &group, sizeof(group), nullptr);
  if (status != BRISA_SUCCESS &&
      !(status == BRISA_ERR_AQ_ERROR && hw->adminq.sq_last_status == BRISA_AQ_RC_EEXIST)) {
    VekMaskedDebugPrint(kSetup, "Cannot add LAN txq: %s (%s)\n", _VekBrisaGetStatusString(status),
                        _VekBrisaGetLastAdminQueueErrorString(adapter));
    return VEK_CONFIGURATION_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PRINT, " AqData.tx_queues[0].tx_q_id: %d\n", group.txq_id);
  VekMaskedDebugPrint(VEK_DEBUG_PRINT, " AqData.tx_queues[0].queue_teid: %d\n", group.q_teid);
  VekStatus result = _VekBrisaSetTransmitEnable(adapter, true);
  if (result != VEK_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "Cannot enable transmit: %s\n",
                        VekGetStatusCodeDescription(result));
    return result;
  }
  VekMaskedDebugPrint(kSetup, "Setup transmit structures result: Success\n");
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetupTransmitStructures(AdapterStructure* adapter) {
  BrisaAdapterInterface* bi = Bi(adapter);
  if (bi->tx_control == nullptr || bi->tx_queue_count == 0) return VEK_INVALID_PARAMETER;
  for (uint32_t queue = 0; queue < bi->tx_queue_count; ++queue) {
    VekStatus status = _VekBrisaSetupTransmitStructuresPerQueue(adapter, queue);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetupReceiveStructures(AdapterStructure* adapter) {
  BrisaAdapterInterface* bi = Bi(adapter);
  if (bi->rx_control == nullptr || bi->rx_queue_count == 0) return VEK_INVALID_PARAMETER;
  for (uint32_t queue = 0; queue < bi->rx_queue_count; ++queue) {
    // Queues without a ring (only queue 0 gets one at start) are set up
    // when they are selected.
    if (bi->rx_control[queue].ring == nullptr && queue != 0) continue;
    VekStatus status = _VekBrisaSetupReceiveStructuresPerQueue(adapter, queue);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetupTxRxResources(AdapterStructure* adapter) {
  VekStatus status = _VekBrisaSetupTransmitStructures(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "ERROR: Could not setup Tx Resources (queue context).\n");
    return status;
  }
  status = _VekBrisaSetupReceiveStructures(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kSetup, "ERROR: Could not setup Rx Resources (queue context).\n");
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Queue selection and simple accessors                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!TxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = Bi(handle);
  bi->current_tx_queue = queue;
  if (bi->tx_control[queue].ring == nullptr) {
    VekStatus status = _VekBrisaAllocateTransmitResourcesPerQueue(handle, 0, queue);
    if (status != VEK_SUCCESS) return status;
    return _VekBrisaSetupTransmitStructuresPerQueue(handle, queue);
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = Bi(handle);
  bi->current_rx_queue = queue;
  if (bi->rx_control[queue].ring == nullptr) {
    VekStatus status = _VekBrisaAllocateReceiveResourcesPerQueue(handle, 0, queue);
    if (status != VEK_SUCCESS) return status;
    return _VekBrisaSetupReceiveStructuresPerQueue(handle, queue);
  }
  return VEK_SUCCESS;
}

uint32_t _VekBrisaGetCurrentTxQueue(VekAdapterHandle handle) {
  return Bi(handle)->current_tx_queue;
}
uint32_t _VekBrisaGetCurrentRxQueue(VekAdapterHandle handle) {
  return Bi(handle)->current_rx_queue;
}
uint32_t _VekBrisaGetTxQueueCount(VekAdapterHandle handle) { return Bi(handle)->tx_queue_count; }
uint32_t _VekBrisaGetRxQueueCount(VekAdapterHandle handle) { return Bi(handle)->rx_queue_count; }

VekStatus _VekBrisaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->tx_control == nullptr) {
    VekMaskedDebugPrint(kResources, "ERROR: Tx Resources not allocated.\n");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  *count = bi->tx_control[bi->current_tx_queue].count;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->rx_control == nullptr) {
    VekMaskedDebugPrint(kResources, "ERROR: Rx Resources not allocated.\n");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  *count = bi->rx_control[bi->current_rx_queue].count;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (control == nullptr || !TxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  memcpy(control, &Bi(handle)->tx_control[queue], sizeof(BrisaQueueControl));
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetTxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekBrisaGetTxControlStructureForQueue(handle, Bi(handle)->current_tx_queue, control);
}

VekStatus _VekBrisaGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (control == nullptr || !RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  memcpy(control, &Bi(handle)->rx_control[queue], sizeof(BrisaQueueControl));
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetRxControlStructure(VekAdapterHandle handle, void* control) {
  return _VekBrisaGetRxControlStructureForQueue(handle, Bi(handle)->current_rx_queue, control);
}

VekStatus _VekBrisaSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  BrisaAdapterInterface* bi = Bi(handle);
  if (type > 1 || bi->rx_control == nullptr || bi->rx_queue_count == 0) {
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint32_t queue = 0; queue < bi->rx_queue_count; ++queue) {
    BrisaQueueControl* ctl = &bi->rx_control[queue];
    if (ctl->rx.desc_type == type) continue;
    VekMaskedDebugPrint(kSetup, "Setting descriptor type %d in queue %d\n", type, queue);
    ctl->rx.desc_type = type;
    if (ctl->ring != nullptr) status = _VekBrisaSetupReceiveStructuresPerQueue(handle, queue);
  }
  return status;
}

uint32_t _VekBrisaGetRxDescriptorType(VekAdapterHandle handle) {
  BrisaAdapterInterface* bi = Bi(handle);
  if (bi->rx_control == nullptr) return 0;
  uint32_t type = bi->rx_control[bi->current_rx_queue].rx.desc_type;
  VekMaskedDebugPrint(kSetup, "Getting RX descriptor type %d for queue %d\n", type,
                      bi->current_rx_queue);
  return type;
}

VekStatus _VekBrisaDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  return _VekBrisaEnableRxQueue(handle, queue, false);
}

uint8_t _VekBrisaIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  if (transmit != 0) {
    if (!TxQueueOk(handle, queue)) return 0;
    return RegisterShows(Reg(handle, BRISA_TX_ENABLE), 0) ? 1 : 0;
  }
  if (!RxQueueOk(handle, queue)) return 0;
  return RegisterShows(Reg(handle, BRISA_RX_QUEUE_CONTROL + 4 * queue), 2) ? 1 : 0;
}

VekStatus _VekBrisaSetTransmitUnit(VekAdapterHandle, uint8_t) { return VEK_SUCCESS; }
VekStatus _VekBrisaSetReceiveUnit(VekAdapterHandle, uint8_t) { return VEK_SUCCESS; }

/* ------------------------------------------------------------------------ */
/* Transmit                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t data_size, uint32_t packet_size, uint32_t* count) {
  if (!TxQueueOk(handle, queue) || data == nullptr || count == nullptr || packet_size == 0) {
    return VEK_INVALID_PARAMETER;
  }
  BrisaQueueControl* ctl = &Bi(handle)->tx_control[queue];
  if (ctl->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t packets = data_size / packet_size;
  if (packets == 0) return VEK_INVALID_PARAMETER;
  uint32_t free = 0;
  VekStatus status = _VekModuleGetTransmitResourceCountOnQueue(handle, queue, &free);
  if (status != VEK_SUCCESS) return status;
  if (free == 0) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t* table = static_cast<uint32_t*>(VEK_ALLOCATE(packets * 4));
  if (table == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  *count = *count == 0xFFFFFFFFu ? ctl->count : (*count < free ? *count : free);

  TransmitBufferPool& pool = handle->TxPool;
  uint32_t size = packet_size < pool.BufferSize ? packet_size : pool.BufferSize;
  for (uint32_t i = 0; i < packets; ++i) {
    uint32_t index = _VekGetNextAvailableTransmitBuffer(handle, queue);
    if (index == 0xFFFFFFFFu) {
      if (i == 0) {
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                            "Not enough buffers (%d) to transmit any of the requested packets "
                            "(%d)\n",
                            i, packets);
        VEK_FREE(table);
        return VEK_RESOURCE_UNAVAILABLE;
      }
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                          "Not enough buffers (%d) to transmit all packets (%d).Only pakets that "
                          "have assigned buffer will be transmitted\n",
                          i, packets);
      packets = i;
      break;
    }
    VekUtoKMemcpy(pool.Buffers[index].VirtualAddress,
                  static_cast<const uint8_t*>(data) + uint64_t{i} * packet_size, size);
    table[i] = index;
  }
  uint64_t second = (uint64_t{packet_size} << BRISA_TX_DESC_BUF_SZ_SHIFT) | BRISA_TX_DESC_CMD_EOP |
                    BRISA_TX_DESC_CMD_RS;
  uint32_t position = Reg(handle, BRISA_TX_TAIL + 4 * queue) % ctl->count;
  for (uint32_t j = 0; j < *count; ++j) {
    uint32_t index = table[j % packets];
    if (j >= packets) {
      VekStatus status = _VekIncrementTransmitBufferReferenceAt(handle, index, queue);
      if (status != VEK_SUCCESS) {
        VEK_FREE(table);
        return status;
      }
    }
    ctl->buf_idx[position] = index;
    uint64_t desc[2] = {pool.Buffers[index].PhysicalAddress, second};
    memcpy(static_cast<uint8_t*>(ctl->shadow) + uint64_t{position} * kDescSize, desc, kDescSize);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                        index, position, packet_size);
    position = (position + 1) % ctl->count;
  }
  VEK_FREE(table);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t data_size, uint32_t packet_size, uint32_t* count) {
  if (!TxQueueOk(handle, queue) || count == nullptr) return VEK_INVALID_PARAMETER;
  BrisaQueueControl* ctl = &Bi(handle)->tx_control[queue];
  if (ctl->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  VekStatus status = VEK_SUCCESS;
  if (data != nullptr) {
    status = _VekModuleLoadPackets(handle, queue, data, data_size, packet_size, count);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count from VekLoadPackets = %d\n", *count);
    if (*count == ctl->count) *count -= 2;
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t free = 0;
    status = _VekGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (*count > free) *count = free;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Packet Count = %d\n", *count);
  }
  uint32_t position = ctl->next_to_use;
  uint32_t moved = *count < ctl->count ? *count : ctl->count;
  for (uint32_t k = 0; k < moved; ++k) {
    VekUtoKMemcpy(RingEntry(*ctl, position),
                  static_cast<uint8_t*>(ctl->shadow) + uint64_t{position} * kDescSize, kDescSize);
    position = (position + 1) % ctl->count;
  }
  uint32_t head = Reg(handle, BRISA_TX_HEAD + 4 * queue);
  if (moved != 0) {
    // The tail never meets the head: that would read as an empty ring.
    if ((position + 1) % ctl->count == head)
      position = position == 0 ? ctl->count - 1 : position - 1;
    VekStatus written = _VekModuleWriteMacRegister32(handle, BRISA_TX_TAIL + 4 * queue, position);
    if (status == VEK_SUCCESS) status = written;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PRINT, "Head = %d, Tail = %d\n", head, position);
  ctl->next_to_use = position;
  return status;
}

VekStatus _VekBrisaTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* flags,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)flags;
  if (!TxQueueOk(handle, queue) || descriptor == nullptr) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = Bi(handle);
  BrisaQueueControl* ctl = &bi->tx_control[queue];
  if (ctl->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  bool context = (descriptor->PartTwo.LowDword & 0xF) == BRISA_TX_DESC_DTYPE_CTX;
  uint32_t free = 0;
  VekStatus status = data != nullptr ? _VekGetTransmitResourceCountOnQueue(handle, queue, &free)
                                     : _VekGetTransmitDescriptorCountOnQueue(handle, queue, &free);
  if (status != VEK_SUCCESS) return status;
  ctl->free_count = free;
  if (free <= 3) return VEK_RESOURCE_UNAVAILABLE;

  VEK_DESCRIPTOR desc = *descriptor;
  if (!context && data != nullptr) {
    TransmitBufferPool& pool = handle->TxPool;
    // A packet larger than a pool buffer does not fit one.
    if (length > pool.BufferSize) return VEK_PACKET_TOO_LARGE;
    uint32_t index = _VekGetNextAvailableTransmitBuffer(handle, queue);
    if (index == 0xFFFFFFFFu) return VEK_RESOURCE_UNAVAILABLE;
    ctl->buf_idx[ctl->next_to_use] = index;
    VekUtoKMemcpy(pool.Buffers[index].VirtualAddress, data, length);
    desc.PartOne.LowDword = static_cast<uint32_t>(pool.Buffers[index].PhysicalAddress);
    desc.PartOne.HighDword = static_cast<uint32_t>(pool.Buffers[index].PhysicalAddress >> 32);
  }
  VekUtoKMemcpy(RingEntry(*ctl, ctl->next_to_use), &desc, kDescSize);
  ctl->next_to_use = (ctl->next_to_use + 1) % ctl->count;
  if (!context) {
    status = _VekModuleWriteMacRegister32(handle, BRISA_TX_TAIL + 4 * queue, ctl->next_to_use);
    if (status != VEK_SUCCESS) return status;
  }
  if (handle->TxResourceMethod == BRISA_RESOURCE_METHOD_CQ) {
    bi->cq_generation = _VekBrisaGetCompletionQueueGeneration(handle, bi->cq_id);
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* flags) {
  VEK_DESCRIPTOR desc = {};
  uint64_t second = uint64_t{length} << BRISA_TX_DESC_BUF_SZ_SHIFT;
  if (handle->TxResourceMethod == 0 || handle->TxResourceMethod == 1)
    second |= BRISA_TX_DESC_CMD_RS;
  const uint32_t* packet_flags = static_cast<const uint32_t*>(flags);
  if (packet_flags == nullptr || (*packet_flags & 1) != 0) second |= BRISA_TX_DESC_CMD_EOP;
  desc.PartTwo.LowDword = static_cast<uint32_t>(second);
  desc.PartTwo.HighDword = static_cast<uint32_t>(second >> 32);
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &desc);
}

VekStatus _VekBrisaTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  return _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

VekStatus _VekBrisaConfirmTransmit(AdapterStructure* adapter, BrisaQueueControl* control,
                                   uint32_t tries, uint32_t queue) {
  if (adapter == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "NULL pointer passed as Adapter Handle in %s\n",
                        __func__);
    return VEK_INVALID_PARAMETER;
  }
  BrisaAdapterInterface* bi = Bi(adapter);
  uint32_t watched = (control->next_to_use + control->count - 1) % control->count;
  for (uint64_t poll = 0; poll <= tries; ++poll) {
    if (adapter->TxResourceMethod == BRISA_RESOURCE_METHOD_CQ) {
      uint8_t generation = _VekBrisaGetCompletionQueueGeneration(adapter, bi->cq_id);
      if (generation != bi->cq_generation) {
        uint32_t index = 0;
        uint32_t type = 7;
        VekStatus status = _VekBrisaReadCompletionTypeFromCompletionQueue(
            adapter, bi->cq_id, queue, generation, &index, &type);
        if (status != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Cannot read completion type: %s\n",
                              VekGetStatusCodeDescription(status));
          return status;
        }
        if (type >= 1 && type <= 3) return VEK_SUCCESS;
        VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Transmission completion type: %d\n", type);
      }
    } else {
      uint64_t desc[2] = {};
      VekKtoUMemcpy(desc, RingEntry(*control, watched), kDescSize);
      if ((desc[1] & 0xF) == BRISA_TX_DESC_DTYPE_DONE) {
        if (control->buf_idx[watched] != BRISA_NO_BUFFER) {
          return _VekReleaseTransmitBufferAt(adapter, &control->buf_idx[watched], queue);
        }
        return VEK_SUCCESS;
      }
    }
    VekDelayMicroseconds(1);
  }
  return VEK_TRANSMIT_TIMEOUT;
}

VekStatus _VekBrisaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t tries,
                                                 void* flags) {
  VekStatus status = _VekModuleTransmitDataOnQueue(handle, queue, data, length, flags);
  if (status != VEK_SUCCESS) return status;
  return _VekBrisaConfirmTransmit(handle, &Bi(handle)->tx_control[queue], tries, queue);
}

VekStatus _VekBrisaTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t length, uint32_t tries,
                                                        VEK_DESCRIPTOR* descriptor) {
  VekStatus status =
      _VekModuleTransmitDataAndDescriptorOnQueue(handle, queue, data, length, nullptr, descriptor);
  if (status != VEK_SUCCESS) return status;
  return _VekBrisaConfirmTransmit(handle, &Bi(handle)->tx_control[queue], tries, queue);
}

/* ------------------------------------------------------------------------ */
/* Receive                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaQueueControl* ctl = &Bi(handle)->rx_control[queue];
  if (ctl->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t slots = RxSlots(*ctl);
  uint32_t step = RxSlotSize(*ctl) / kDescSize;
  uint32_t ready = 0;
  for (uint32_t slot = ctl->next_to_clean; ready < slots; slot = (slot + 1) % slots) {
    uint64_t desc[2] = {};
    VekKtoUMemcpy(desc, RingEntry(*ctl, slot * step), kDescSize);
    if ((desc[1] & BRISA_RX_DESC_DD) == 0) break;
    ++ready;
  }
  ctl->next_to_use = ready;
  *count = ready;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGiveRxDescToHardware(AdapterStructure* adapter, BrisaQueueControl* control,
                                        uint32_t queue, uint32_t slot) {
  uint32_t slot_size = RxSlotSize(*control);
  uint8_t* entry = RingEntry(*control, slot * (slot_size / kDescSize));
  VekKtoUMemcpy(static_cast<uint8_t*>(control->shadow) + uint64_t{slot} * slot_size, entry,
                slot_size);
  uint64_t armed[4] = {control->buf_pa[slot], control->buf_pa[slot], 0, 0};
  VekUtoKMemcpy(entry, armed, slot_size);
  VekStatus written = _VekModuleWriteMacRegister32(adapter, BRISA_RX_TAIL + 4 * queue, slot);
  control->next_to_clean = (slot + 1) % RxSlots(*control);
  return written;
}

VekStatus _VekBrisaReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length,
                                                   uint32_t* status_out,
                                                   VEK_DESCRIPTOR* descriptor) {
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "%s (RX Queue = %d)\n", __func__, queue);
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  BrisaQueueControl* ctl = &Bi(handle)->rx_control[queue];
  if (ctl->ring == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t slot = ctl->next_to_clean;
  uint32_t slot_size = RxSlotSize(*ctl);
  uint8_t* entry = RingEntry(*ctl, slot * (slot_size / kDescSize));
  uint64_t desc[4] = {};
  VekKtoUMemcpy(desc, entry, slot_size);
  if ((desc[1] & BRISA_RX_DESC_DD) == 0) {
    uint64_t pa = ctl->ring_pa + uint64_t{slot} * slot_size;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC,
                        "_VekBrisaReceiveDataAndDescriptorOnQueue: Resource not available.  Queue "
                        "= %X\n",
                        queue);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Descriptor Physical:  %08X'%08X\n",
                        static_cast<uint32_t>(pa >> 32), static_cast<uint32_t>(pa));
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (status_out != nullptr) {
    uint32_t status = 0;
    if ((desc[1] & BRISA_RX_DESC_EOP) != 0) {
      status = 1;
      static const struct {
        unsigned bit;
        uint32_t value;
      } kErrors[] = {{19, 0x100000}, {20, 0x200000}, {21, 0x400000},
                     {22, 0x40},     {23, 0x20},     {24, 0x1000000}};
      for (const auto& error : kErrors) {
        if (((desc[1] >> error.bit) & 1) != 0) status |= error.value;
      }
    }
    if ((desc[1] & BRISA_RX_DESC_L2TAG1P) != 0) {
      uint32_t tag = static_cast<uint32_t>((desc[0] >> 16) & 0xFFFF);
      status = (status & 0xFFFF) | (tag << 16);
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag = 0x%04X\n",
                          tag);
    }
    if (slot_size == 32 && (desc[2] & 1) != 0) {
      uint32_t tag = static_cast<uint32_t>(desc[2] >> 48);
      status = (status & 0xFFFF) | (tag << 16);
      VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Vlan packet is identified.  VLAN Tag 2 = 0x%04X\n",
                          tag);
    }
    *status_out = status;
  }
  if (buffer != nullptr && length != nullptr && *length != 0) {
    uint32_t packet = static_cast<uint32_t>(desc[1] >> BRISA_RX_DESC_LEN_SHIFT);
    uint32_t copy = packet;
    if (copy > *length) copy = *length;
    if (copy > handle->MaxPacketSize) copy = handle->MaxPacketSize;
    if (copy > BRISA_MAX_FRAME_SIZE) copy = BRISA_MAX_FRAME_SIZE;
    VekKtoUMemcpy(buffer, ctl->buf_va[slot], copy);
    *length = copy;
  }
  if (descriptor != nullptr) {
    memset(descriptor, 0, sizeof(*descriptor));
    memcpy(descriptor, desc, slot_size);
  }
  return _VekBrisaGiveRxDescToHardware(handle, ctl, queue, slot);
}

VekStatus _VekBrisaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* status) {
  return _VekModuleReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

/* ------------------------------------------------------------------------ */
/* Freeing                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!TxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  FreeTxQueue(handle, &Bi(handle)->tx_control[queue]);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaFreeTransmitResources(VekAdapterHandle handle) {
  BrisaAdapterInterface* bi = Bi(handle);
  VekStatus result = VEK_SUCCESS;
  for (uint32_t queue = 0; bi->tx_control != nullptr && queue < bi->tx_queue_count; ++queue) {
    VekStatus status = _VekBrisaFreeTransmitResourcesPerQueue(handle, queue);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kResources, "ERROR: Could not free resources of Tx queue no %d\n", queue);
      result = status;
    }
  }
  if (handle->TxPool.Count != 0) {
    VekStatus status = _VekFreeTransmitBuffers(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kResources, "ERROR: Could not free Tx buffers.\n");
      result = status;
    }
  }
  return result;
}

VekStatus _VekBrisaFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  if (!RxQueueOk(handle, queue)) return VEK_INVALID_PARAMETER;
  if (_VekBrisaIsQueueEnabled(handle, queue, 0) != 0) {
    VekMaskedDebugPrint(kResources,
                        "ERROR: Rx queue no %d is still enabled. Disable queue prior to freeing "
                        "its resources. \n",
                        queue);
    return VEK_QUEUE_DISABLE_FAILED;
  }
  // The queue's memory goes whatever the context clear answered.
  BrisaStatus cleared = brisa_clear_rxq_context(&Bi(handle)->hw, queue);
  FreeRxQueue(handle, &Bi(handle)->rx_control[queue], queue);
  return cleared == BRISA_SUCCESS ? VEK_SUCCESS : VEK_CONFIGURATION_FAILED;
}

VekStatus _VekBrisaFreeReceiveResources(VekAdapterHandle handle) {
  BrisaAdapterInterface* bi = Bi(handle);
  VekStatus result = VEK_SUCCESS;
  for (uint32_t queue = 0; bi->rx_control != nullptr && queue < bi->rx_queue_count; ++queue) {
    if (bi->rx_control[queue].ring == nullptr && bi->rx_control[queue].buf_va == nullptr) continue;
    VekStatus status = _VekBrisaEnableRxQueue(handle, queue, false);
    // A queue whose control register reads all ones cannot be disabled,
    // but its device is gone and writes into none of the queue's memory:
    // the memory goes all the same, and the failure stays the result.
    if (status == VEK_SUCCESS || Reg(handle, BRISA_RX_QUEUE_CONTROL + 4 * queue) == 0xFFFFFFFFu) {
      VekStatus freed = _VekBrisaFreeReceiveResourcesPerQueue(handle, queue);
      if (status == VEK_SUCCESS) status = freed;
    }
    if (status != VEK_SUCCESS) result = status;
  }
  return result;
}
