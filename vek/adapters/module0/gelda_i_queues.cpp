// Steering the test queues: the transmit and receive unit enables, single
// queue enables, descriptor types, resource-calculation methods, the
// current queues (a queue gets its ring when first selected) and copies of
// the queues' control records.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

// Queue state lives in two places that these functions keep in step: the adapter's interface
// block, with its counts, current queues and control records, and the MAC registers. Selecting a
// queue stores its number, gives it a ring if it has none and, on the transmit side, sets its
// enable bit. Switching the transmit unit on ends in that same selection, while the receive unit
// is steered by register writes alone. Register layouts differ by member, so most paths branch on
// MacType, with 20 and 60 as the main borders. A refused argument gives a bare 1, and a failed
// register write ends the call with the earlier writes still in place.
uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

// Control register of a transmit queue on members below 60, one block of 0x100 bytes per queue:
// queue 0 is at 0x3840, queue 2 at 0x3A40. Selecting a queue and asking whether it is enabled both
// go through here, so they look at the same bit.
uint32_t LegacyTxControl(uint32_t queue) { return 0x3840 + 0x100 * queue; }

const char* Side(uint8_t transmit) { return transmit != 0 ? "transmit" : "receive"; }

}  // namespace

// The handle is used without a validity check, so the caller must pass a live one. Members below
// 60 are refused with 1, as is a queue number at or beyond the receive count. Only the enable bit
// is cleared; the ring and the control record stay as they are.
VekStatus _VekGeldaDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (queue >= block->RxQueueCount || handle->MacType < 60) return 1;
  uint32_t control = _VekGeldaRxQueueRegister(queue, GELDA_RING_CONTROL);
  GELDA_RETURN_ON_FAILURE(Write(handle, control, Read(handle, control) & ~kGeldaQueueEnable));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t tctl = Read(handle, kGeldaTctl);
  if (enable != 0) {
    // The unit goes on before the queue is chosen. Bit 1 is the only bit this function changes in
    // the register, so the other transmit settings survive an on and off cycle.
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaTctl, tctl | 2));
    // The unit is on; an adapter without rings has no queue to choose (it
    // answers 1), and the transmit that needs one fails on its own.
    (void)_VekModuleSetCurrentTxQueue(handle, _VekGeldaInterface(handle)->CurrentTxQueue);
  } else {
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaTctl, tctl & ~2u));
  }
  return VEK_SUCCESS;
}

// Enabling works in a fixed order: the control register first, then the tail register, then the
// valid bit of the first receive address. Disabling undoes the control bits and takes the valid
// bit from 15 address entries, not just the first. A write that fails leaves the steps before it
// in force.
VekStatus _VekGeldaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  uint64_t member = adapter->MacType;
  uint32_t rctl = Read(adapter, kGeldaRctl);
  if (enable != 0) {
    // 0x801E is bits 1 to 4 and bit 15. The disable branch masks with 0xFFFF7FE1, the exact
    // complement, so a bit added here must be taken out there too.
    rctl |= 0x801E;
    if (member >= 62 && (Read(adapter, kGeldaPoolControl) & 3) == 3) {
      VekMaskedDebugPrint(0x200,
                          "Tornu is set. Disabling promiscuious modes unicast, multicast, and "
                          "broadcast in RCTL register\n");
      // Of the bits just set, 3, 4 and 15 go again and 1 and 2 stay: 0x801E without 0x8018 leaves
      // 0x0006. The unit is still enabled, only without the promiscuous and broadcast bits.
      rctl &= ~0x8018u;
    }
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl));
    GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
    if (member == 64 && _VekGeldaHw(adapter)->fpga_board != 0) {
      VekDelayMilliseconds(500);
      // The tail is set to the last descriptor of queue 0, so a ring of 256 gives 255. This comes
      // after the unit is on and the half second has passed.
      uint32_t count = block->RxControl != nullptr ? block->RxControl[0].DescriptorCount : 0;
      GELDA_RETURN_ON_FAILURE(Write(adapter, 0x2818, count - 1));
    }
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaReceiveAddressHigh,
                                  Read(adapter, kGeldaReceiveAddressHigh) | 0x80000000u));
    // The tail is written back with the value it already holds, so the ring position does not
    // move. On a member 64 FPGA board this repeats the tail written above.
    if (member >= 60) GELDA_RETURN_ON_FAILURE(Write(adapter, 0x2818, Read(adapter, 0x2818)));
  } else {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl & 0xFFFF7FE1u));
    // The address entries are 8 bytes apart, so k = 14 reaches 112 bytes past the first. Only bit
    // 31 is cleared and the rest of each high word is kept. Enabling sets the bit again for entry
    // 0 alone.
    for (uint32_t k = 0; k < 15; ++k) {
      uint32_t high = kGeldaReceiveAddressHigh + 8 * k;
      GELDA_RETURN_ON_FAILURE(Write(adapter, high, Read(adapter, high) & ~0x80000000u));
    }
    GELDA_RETURN_ON_FAILURE(Write(adapter, 0x5800, 0));
  }
  // Runs after enabling and after disabling alike, so bit 12 of 0x2814 is clear whichever way the
  // unit was switched.
  if (gelda_device_has_quirk(adapter->DeviceId, GELDA_QUIRK_QUEUE_BIT12))
    GELDA_RETURN_ON_FAILURE(Write(adapter, 0x2814, Read(adapter, 0x2814) & ~0x1000u));
  return VEK_SUCCESS;
}

// Only the control records change here; no register is written. Without control records the loop
// does not run and the call still succeeds, so success does not prove that a type was stored.
VekStatus _VekGeldaSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  if (handle->MacType < 20) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (type > 1) return 1;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  for (uint32_t q = 0; q < block->TxQueueCount && block->TxControl != nullptr; ++q) {
    if (block->TxControl[q].DescriptorType == type) continue;
    block->TxControl[q].DescriptorType = type;
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Setting TX descriptor type %d\n", type);
  }
  return VEK_SUCCESS;
}

// Unlike the transmit side, a change also reaches the hardware: members 20 to 59 get a bit in a
// register shared by all queues, and a queue that already has a ring gets its defaults set up
// again. Queues already of this type are skipped, so a repeated call touches no register for them.
VekStatus _VekGeldaSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  if (handle->MacType < 20) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (type > 1) return 1;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  // Kept because the per-queue setup below may leave another queue selected; the selection is put
  // back at the end only if it has moved.
  uint32_t remembered = block->CurrentRxQueue;
  uint64_t member = handle->MacType;
  for (uint32_t q = 0; q < block->RxQueueCount && block->RxControl != nullptr; ++q) {
    GeldaRxControlStructure* rx = &block->RxControl[q];
    if (rx->DescriptorType == type) continue;
    rx->DescriptorType = type;
    if (member >= 20 && member <= 59) {
      uint32_t rfctl = Read(handle, kGeldaRfctl);
      GELDA_RETURN_ON_FAILURE(
          Write(handle, kGeldaRfctl, type == 1 ? rfctl | 0x8000 : rfctl & ~0x8000u));
    }
    if (rx->Ring != nullptr) GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRxDefaultsOnQueue(handle, q));
  }
  if (block->CurrentRxQueue != remembered) return _VekModuleSetCurrentRxQueue(handle, remembered);
  return VEK_SUCCESS;
}

// 0 is both a real descriptor type and the answer when there is no record to read or the member is
// below 20, so a caller cannot tell these cases apart.
uint32_t _VekGeldaGetTxDescriptorType(VekAdapterHandle handle) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (handle->MacType < 20 || block->TxControl == nullptr ||
      block->CurrentTxQueue >= block->TxQueueCount) {
    return 0;
  }
  return block->TxControl[block->CurrentTxQueue].DescriptorType;
}

uint32_t _VekGeldaGetRxDescriptorType(VekAdapterHandle handle) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (handle->MacType < 20 || block->RxControl == nullptr ||
      block->CurrentRxQueue >= block->RxQueueCount) {
    return 0;
  }
  return block->RxControl[block->CurrentRxQueue].DescriptorType;
}

// The method is stored per direction for the whole adapter, not per queue. Methods 0 to 2 suit
// both directions and index the trace table, so that bound must match its three entries. Method 4
// is accepted only for transmit from member 60 on; 3 and anything higher return 1 and leave the
// stored method alone.
VekStatus _VekGeldaSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmitSide) {
  static const char* const kTraces[] = {
      "Setting %s resource calculation method to default\n",
      "Setting %s resource calculation method to writeback\n",
      "Setting %s resource calculation method to head/tail math\n",
  };
  const uint32_t mask = VEK_DEBUG_TX_RX | VEK_DEBUG_DESCRIPTORS;
  if (method <= 2) {
    VekMaskedDebugPrint(mask, kTraces[method], Side(transmitSide));
  } else if (method == 4 && transmitSide != 0 && handle->MacType >= 60) {
    VekMaskedDebugPrint(mask, "Setting %s resource calculation method to head writeback\n",
                        Side(transmitSide));
  } else {
    return 1;
  }
  (transmitSide != 0 ? handle->TxResourceMethod : handle->RxResourceMethod) = method;
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmitSide) {
  // The answer is the method values combined as bits: 1 | 2 gives 3, and head writeback adds 4 to
  // make 7. The default method has the value 0 and so has no bit.
  return transmitSide != 0 && handle->MacType >= 60 ? 7 : 3;
}

VekStatus _VekGeldaGetTxControlStructure(VekAdapterHandle handle, void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekGeldaGetTxControlStructureForQueue(handle, _VekGeldaInterface(handle)->CurrentTxQueue,
                                                control);
}

// The caller's buffer must hold a whole GeldaTxControlStructure, since no size is passed. The copy
// is shallow: its Ring pointer still refers to the adapter's own ring, and later changes to the
// record do not show in it.
VekStatus _VekGeldaGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (control == nullptr || queue >= block->TxQueueCount || block->TxControl == nullptr) return 1;
  memcpy(control, &block->TxControl[queue], sizeof(GeldaTxControlStructure));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetRxControlStructure(VekAdapterHandle handle, void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekGeldaGetRxControlStructureForQueue(handle, _VekGeldaInterface(handle)->CurrentRxQueue,
                                                control);
}

VekStatus _VekGeldaGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (control == nullptr || queue >= block->RxQueueCount || block->RxControl == nullptr) return 1;
  memcpy(control, &block->RxControl[queue], sizeof(GeldaRxControlStructure));
  return VEK_SUCCESS;
}

// Hands out the live record of the current queue rather than a copy, so writes through it change
// the adapter's state. Without control records the pointer is set to null and the call still
// succeeds, so callers must test the pointer as well as the status.
VekStatus _VekGeldaGetTxControlPointer(VekAdapterHandle handle, GeldaTxControlStructure** control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (control == nullptr) return 1;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  *control = block->TxControl == nullptr ? nullptr : &block->TxControl[block->CurrentTxQueue];
  return VEK_SUCCESS;
}

// The number is stored before the ring is made, so after a failed allocation the new queue is
// already the current one. Members below 20 have no enable bit set here, and selecting a queue
// does not disable the one selected before.
VekStatus _VekGeldaSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (queue >= block->TxQueueCount || block->TxControl == nullptr) return 1;
  block->CurrentTxQueue = queue;
  // Rings are made on demand only when there is more than one queue; with a single queue its ring
  // has to come from elsewhere. A partial allocation is good enough to go on with.
  if (block->TxQueueCount > 1 && block->TxControl[queue].Ring == nullptr) {
    VekStatus status = _VekGeldaAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS && status != VEK_RESOURCE_ALLOCATION_PARTIAL) return status;
    GELDA_RETURN_ON_FAILURE(_VekGeldaSetupTransmitStructuresPerQueue(handle, queue));
  }
  uint64_t member = handle->MacType;
  if (member >= 60) {
    uint32_t control = _VekGeldaTxQueueRegister(queue, GELDA_RING_CONTROL);
    GELDA_RETURN_ON_FAILURE(Write(handle, control, Read(handle, control) | kGeldaQueueEnable));
  } else if (member >= 20) {
    uint32_t value = Read(handle, LegacyTxControl(queue)) | 0x400;
    // Member 51 also needs the two lowest bits to read 1, so 0x403 becomes 0x401.
    if (member == 51) value = (value & ~3u) | 1;
    GELDA_RETURN_ON_FAILURE(Write(handle, LegacyTxControl(queue), value));
  }
  return VEK_SUCCESS;
}

// Mirrors the transmit selection with two differences: a partial allocation counts as a failure,
// and no enable bit is written here.
VekStatus _VekGeldaSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (queue >= block->RxQueueCount || block->RxControl == nullptr) return 1;
  block->CurrentRxQueue = queue;
  if (block->RxQueueCount > 1 && block->RxControl[queue].Ring == nullptr) {
    VekStatus status = _VekGeldaAllocateReceiveResourcesPerQueue(handle, 0xFFFFFFFF, 0, queue);
    if (status != VEK_SUCCESS) return status;
    GELDA_RETURN_ON_FAILURE(_VekGeldaSetupReceiveStructuresPerQueue(handle, queue));
  }
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetCurrentTxQueue(VekAdapterHandle handle) {
  return _VekGeldaInterface(handle)->CurrentTxQueue;
}

uint32_t _VekGeldaGetCurrentRxQueue(VekAdapterHandle handle) {
  return _VekGeldaInterface(handle)->CurrentRxQueue;
}

uint32_t _VekGeldaGetTxQueueCount(VekAdapterHandle handle) {
  return _VekGeldaInterface(handle)->TxQueueCount;
}

uint32_t _VekGeldaGetRxQueueCount(VekAdapterHandle handle) {
  return _VekGeldaInterface(handle)->RxQueueCount;
}

// Registers are read only where the member has a bit to look at. Elsewhere the answer is fixed:
// queue 0 counts as enabled and the others do not, which on the transmit side covers members below
// 50 and member 59.
uint8_t _VekGeldaIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  uint64_t member = handle->MacType;
  if (transmit != 0) {
    if (member >= 60) {
      return (Read(handle, _VekGeldaTxQueueRegister(queue, GELDA_RING_CONTROL)) &
              kGeldaQueueEnable) != 0;
    }
    if (member >= 50 && member <= 58) return (Read(handle, LegacyTxControl(queue)) & 0x400) != 0;
    return queue == 0;
  }
  if (member >= 60) {
    return (Read(handle, _VekGeldaRxQueueRegister(queue, GELDA_RING_CONTROL)) &
            kGeldaQueueEnable) != 0;
  }
  // For member 52, either of the two low pool control bits makes the queues above 0 count as
  // enabled as well.
  if (member == 52) return queue == 0 || (Read(handle, kGeldaPoolControl) & 3) != 0;
  return queue == 0;
}
