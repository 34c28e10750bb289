// The test queues' rings: queue counts per generation, allocation and
// freeing of the descriptor rings and buffers in DMA memory, the per-queue
// ring registers of both banks, and the receive and transmit defaults.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

// Allocates, programs and frees the descriptor rings of the transmit and receive queues.
// _VekGeldaDetermineQueueCounts has to run first, because the record lookup checks queue numbers
// against the counts it stores. Allocation then fills a queue's record with memory, set-up resets
// that memory and writes its addresses to the queue's registers, and freeing nulls the pointers so
// that a later allocation starts afresh. A non-null pointer means the resource exists, which lets
// allocation be repeated and lets set-up pass over a queue without a ring. Receive set-up ends in
// one of four register routines, chosen by MacType.
constexpr uint32_t kMaxBuffer = 16384;
constexpr uint32_t kTraceAlloc = 0x200000;
constexpr uint32_t kTraceDesc = 0x800;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

// Size of one packet buffer: 16384 bytes, or the platform's contiguous limit where that is
// smaller. Allocation and the receive defaults both call this, so that the programmed size matches
// the buffers.
uint32_t BufferSize() {
  uint32_t limit = VekGetMaximumContiguousAllocationSize();
  return limit < kMaxBuffer ? limit : kMaxBuffer;
}

// Rounds up to a multiple of 8: 1 gives 8, 64 stays 64, 65 gives 72. Counts above 0xFFFFFFF8 are
// held at that value, because adding 7 to them would wrap and the mask would give 0.
uint32_t RoundUp8(uint32_t count) { return count > 0xFFFFFFF8u ? 0xFFFFFFF8u : (count + 7) & ~7u; }

bool IsVf(AdapterStructure* adapter) { return adapter->Vf.Marker == 1; }

// Null means no interface block, no record array or no such queue. Callers read it in two ways:
// allocation fails on it, while freeing and set-up take it as nothing to do and succeed.
GeldaTxControlStructure* TxRecord(AdapterStructure* adapter, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block == nullptr || block->TxControl == nullptr || queue >= block->TxQueueCount) {
    return nullptr;
  }
  return &block->TxControl[queue];
}

GeldaRxControlStructure* RxRecord(AdapterStructure* adapter, uint32_t queue) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block == nullptr || block->RxControl == nullptr || queue >= block->RxQueueCount) {
    return nullptr;
  }
  return &block->RxControl[queue];
}

// The receive core shared by the generations' register routines.
VekStatus WriteRingBase(AdapterStructure* adapter, GeldaRxControlStructure* rx, uint32_t queue) {
  GELDA_RETURN_ON_FAILURE(Write(adapter, _VekGeldaRxQueueRegister(queue, GELDA_RING_BASE_LOW),
                                static_cast<uint32_t>(rx->RingPhysicalAddress)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, _VekGeldaRxQueueRegister(queue, GELDA_RING_BASE_HIGH),
                                static_cast<uint32_t>(rx->RingPhysicalAddress >> 32)));
  return Write(adapter, _VekGeldaRxQueueRegister(queue, GELDA_RING_LENGTH),
               rx->DescriptorCount * 16);
}

// Restarts the ring at descriptor 0 and, when tail is set, writes the last index as the tail, 63
// for a ring of 64. Both register addresses come from the record, so
// _VekGeldaSetupReceiveStructuresPerQueue must have stored them first.
VekStatus PostRing(AdapterStructure* adapter, GeldaRxControlStructure* rx, bool tail) {
  GELDA_RETURN_ON_FAILURE(Write(adapter, rx->HeadRegister, 0));
  if (tail) GELDA_RETURN_ON_FAILURE(Write(adapter, rx->TailRegister, rx->DescriptorCount - 1));
  rx->NextToExamine = 0;
  return VEK_SUCCESS;
}

}  // namespace

// Queues 0 to 3 lie 0x100 apart from 0x3800; later ones lie 0x40 apart, counted from 0xE000 with
// the full queue number. So queue 3 starts at 0x3B00 and queue 4 at 0xE100, not at 0xE000.
uint32_t _VekGeldaTxQueueRegister(uint32_t queue, uint32_t which) {
  return queue <= 3 ? 0x3800 + 0x100 * queue + which : 0xE000 + 0x40 * queue + which;
}

uint32_t _VekGeldaRxQueueRegister(uint32_t queue, uint32_t which) {
  return queue <= 3 ? 0x2800 + 0x100 * queue + which : 0xC000 + 0x40 * queue + which;
}

// Starts from one queue each way, which is also what members without a branch get, such as 61. The
// counts bound the record lookups and the loops over queues, so lowering them while queues hold
// memory would put that memory out of reach of the free routines.
void _VekGeldaDetermineQueueCounts(AdapterStructure* adapter, uint32_t flags) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  uint64_t member = adapter->MacType;
  uint16_t id = adapter->DeviceId;
  bool fewer = gelda_device_has_quirk(id, GELDA_QUIRK_ONE_QUEUE);
  uint32_t tx = 1, rx = 1;
  // Tested before the 20 to 59 range, which contains both numbers; the other way round this branch
  // would not be reached. The second queue depends on the flag, the PHY type and the PHY register
  // together.
  if (member == 50 || member == 51) {
    if ((flags & 0x80000000u) != 0 && _VekGeldaHw(adapter)->phy_type != 7) {
      uint16_t value = 0;
      // Set-up carries on with one queue each; its closing register check
      // fails a device that went away.
      (void)_VekModuleReadPhyRegister16Ex(adapter, 776, 19, &value);
      if (value == 0x3C7 || value == 0x1FF) tx = rx = 2;
    }
  } else if (member >= 20 && member <= 59) {
    // The quirk brings transmit down to one queue. Receive gets a second one just for the members
    // listed next, so member 30 without the quirk has two transmit queues and one receive queue.
    tx = fewer ? 1 : 2;
    if (member == 31 || member == 52 || member == 53 || member == 54 || member == 55 ||
        member == 57 || member == 58) {
      rx = fewer ? 1 : 2;
    }
  } else if (member == 60 || member == 68) {
    tx = rx = 4;
  } else if (member == 62) {
    tx = rx = 16;
  } else if (member == 64 || member == 65 || member == 67) {
    tx = rx = 8;
  } else if (member == 69) {
    tx = rx = 2;
  }
  block->TxQueueCount = tx;
  block->RxQueueCount = rx;
}

// Allocates the buffer pool shared by the transmit queues, unless it exists, then a ring for each
// queue. A count of 0 or 0xFFFFFFFF asks for the defaults: 64 buffers, 32 descriptors on queue 0
// and 8 on each other queue. A count of 128 gives 128 buffers and 128 descriptors per queue.
VekStatus _VekGeldaAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t second) {
  (void)second;
  AdapterStructure* adapter = handle;
  bool defaults = count == 0 || count == 0xFFFFFFFF;
  uint32_t buffers = defaults ? 64 : count;
  uint32_t first = defaults ? 32 : count;
  uint32_t others = defaults ? 8 : count;
  VekStatus status = VEK_SUCCESS;
  if (adapter->TxPool.Buffers == nullptr) {
    status = _VekAllocateTransmitBuffers(adapter, buffers, BufferSize(), 0);
    if (status != VEK_SUCCESS && status != VEK_RESOURCE_ALLOCATION_PARTIAL) return status;
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block->TxControl == nullptr || block->TxQueueCount == 0) return status;
  // From here the result speaks for the rings alone, so a partly allocated pool no longer shows in
  // it.
  status = VEK_SUCCESS;
  // Every queue is tried; the first failure is the answer.
  for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
    VekStatus one =
        _VekGeldaAllocateTransmitResourcesPerQueue(handle, q == 0 ? first : others, 0, q);
    if (status == VEK_SUCCESS) status = one;
  }
  return status;
}

// Gives one queue its ring, its buffer numbers and, from MacType 60, a head write-back word. An
// existing ring is kept, so a repeated call with another count does not resize it. On failure the
// queue's memory is released, including parts from an earlier call.
VekStatus _VekGeldaAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t second, uint32_t queue) {
  (void)second;
  AdapterStructure* adapter = handle;
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  if (count == 0 || count == 0xFFFFFFFF) count = 64;
  bool failed = false;
  if (tx->Ring == nullptr) {
    VekMaskedDebugPrint(kTraceAlloc, "VekGeldaAllocateTransmitResources: AllocationAmount is %d",
                        count);
    tx->DescriptorCount = RoundUp8(count);
    if (tx->DescriptorCount == 0) {
      VekMaskedDebugPrint(kTraceAlloc, "TX descriptor count is zero - skipping allocation.\n");
      failed = true;
    } else {
      tx->Ring = _VekAllocateDeviceDmaMemory(handle, tx->DescriptorCount * 16, 4096,
                                             &tx->RingPhysicalAddress, __FILE__, __LINE__);
      if (tx->Ring == nullptr) {
        failed = true;
      } else {
        VekMaskedDebugPrint(kTraceAlloc, "TX descriptor ring at physical addr: 0x%08X'%08X\n",
                            static_cast<uint32_t>(tx->RingPhysicalAddress >> 32),
                            static_cast<uint32_t>(tx->RingPhysicalAddress));
        tx->BufferNumbers =
            static_cast<uint32_t*>(_VekGeldaAllocateMemory(tx->DescriptorCount * 4));
        if (tx->BufferNumbers == nullptr) {
          failed = true;
        } else {
          for (uint32_t i = 0; i < tx->DescriptorCount; ++i) tx->BufferNumbers[i] = 0xFFFFFFFF;
        }
      }
    }
  }
  // Tested apart from the ring, so that a queue whose ring already exists can still gain this
  // word. The limit of 60 matches the one under which set-up turns the feature on.
  if (!failed && adapter->MacType >= 60 && tx->HeadWriteBack == nullptr) {
    tx->HeadWriteBack = _VekAllocateDeviceDmaMemory(
        handle, 4, 16, &tx->HeadWriteBackPhysicalAddress, __FILE__, __LINE__);
    if (tx->HeadWriteBack == nullptr) {
      failed = true;
    } else {
      VekMaskedDebugPrint(kTraceAlloc, "TX head writeback at physical addr: 0x%08X'%08X\n",
                          static_cast<uint32_t>(tx->HeadWriteBackPhysicalAddress >> 32),
                          static_cast<uint32_t>(tx->HeadWriteBackPhysicalAddress));
    }
  }
  if (failed) {
    // Teardown after the failure, which is the answer.
    (void)_VekGeldaFreeTransmitResourcesPerQueue(handle, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  return VEK_SUCCESS;
}

// Allocates for queue 0 alone. Further receive queues get memory through direct calls to the
// per-queue routine; until then set-up passes them over, because they have no ring.
VekStatus _VekGeldaAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (block->RxControl == nullptr) return VEK_SUCCESS;
  return _VekGeldaAllocateReceiveResourcesPerQueue(handle, count, second, 0);
}

// Works in two stages that are skipped separately: ring and shadow when there is no ring, then the
// packet buffers when there is no buffer array. A failure in either stage releases what the queue
// holds, not just the newest part.
VekStatus _VekGeldaAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t second, uint32_t queue) {
  (void)second;
  AdapterStructure* adapter = handle;
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  if (count == 0 || count == 0xFFFFFFFF) count = queue == 0 ? 64 : 16;
  if (rx->Ring == nullptr) {
    rx->DescriptorCount = RoundUp8(count);
    if (rx->DescriptorCount == 0) {
      VekMaskedDebugPrint(kTraceAlloc, "RX descriptor count is zero - skipping allocation.\n");
      // Teardown after the failure, which is the answer.
      (void)_VekGeldaFreeReceiveResourcesPerQueue(handle, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    rx->Ring = _VekAllocateDeviceDmaMemory(handle, rx->DescriptorCount * 16, 4096,
                                           &rx->RingPhysicalAddress, __FILE__, __LINE__);
    if (rx->Ring == nullptr) {
      // Teardown after the failure, which is the answer.
      (void)_VekGeldaFreeReceiveResourcesPerQueue(handle, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekMaskedDebugPrint(kTraceAlloc, "RX descriptor ring at physical addr: 0x%08X'%08X\n",
                        static_cast<uint32_t>(rx->RingPhysicalAddress >> 32),
                        static_cast<uint32_t>(rx->RingPhysicalAddress));
    rx->Shadow = _VekGeldaAllocateMemory(rx->DescriptorCount * 16);
    if (rx->Shadow == nullptr) {
      // Teardown after the failure, which is the answer.
      (void)_VekGeldaFreeReceiveResourcesPerQueue(handle, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
  }
  if (rx->Buffers != nullptr) return VEK_SUCCESS;
  // Sized from the stored DescriptorCount and not from count, since a ring kept from an earlier
  // call may have another length.
  rx->BufferPhysicalAddresses =
      static_cast<uint64_t*>(_VekGeldaAllocateMemory(rx->DescriptorCount * 8));
  rx->Buffers = static_cast<void**>(_VekGeldaAllocateMemory(rx->DescriptorCount * sizeof(void*)));
  if (rx->BufferPhysicalAddresses == nullptr || rx->Buffers == nullptr) {
    // Nothing is held in the arrays yet: freeing walks no buffers.
    rx->BufferCount = 0;
    // Teardown after the failure, which is the answer.
    (void)_VekGeldaFreeReceiveResourcesPerQueue(handle, queue);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  // Set before the loop, so that a failure part-way lets the free routine walk the array and
  // release the buffers obtained so far. That walk skips null entries, so entries not yet filled
  // have to read as null.
  rx->BufferCount = rx->DescriptorCount;
  uint32_t size = BufferSize();
  for (uint32_t i = 0; i < rx->BufferCount; ++i) {
    rx->Buffers[i] = _VekAllocateDeviceDmaMemory(handle, size, 256, &rx->BufferPhysicalAddresses[i],
                                                 __FILE__, __LINE__);
    if (rx->Buffers[i] == nullptr) {
      VekMaskedDebugPrint(kTraceAlloc,
                          "_VekGeldaAllocateReceiveResources: Rx Buffer Alloc Failed\n");
      // Teardown after the failure, which is the answer.
      (void)_VekGeldaFreeReceiveResourcesPerQueue(handle, queue);
      return VEK_RESOURCE_ALLOCATION_FAILED;
    }
    VekKMemset(rx->Buffers[i], 0, size);
  }
  return VEK_SUCCESS;
}

// Nulls each pointer as it frees, so a second call finds no DMA memory to release and allocation
// can build the queue anew. DescriptorCount keeps its old value: a null Ring, not the count, tells
// that the queue is empty.
VekStatus _VekGeldaFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  GeldaTxControlStructure* tx = TxRecord(handle, queue);
  if (tx == nullptr) return VEK_SUCCESS;
  if (tx->Ring != nullptr) {
    VekMaskedDebugPrint(kTraceAlloc, "Freeing TX descriptors.\n");
    _VekFreeDeviceDmaMemory(handle, tx->Ring, __FILE__, __LINE__);
    tx->Ring = nullptr;
    tx->RingPhysicalAddress = 0;
  }
  if (tx->HeadWriteBack != nullptr) {
    VekMaskedDebugPrint(kTraceAlloc, "Freeing TX Head write-back memory.\n");
    _VekFreeDeviceDmaMemory(handle, tx->HeadWriteBack, __FILE__, __LINE__);
    tx->HeadWriteBack = nullptr;
    tx->HeadWriteBackPhysicalAddress = 0;
  }
  _VekGeldaFreeMemory(tx->BufferNumbers);
  tx->BufferNumbers = nullptr;
  return VEK_SUCCESS;
}

// The shared pool goes after the queues, and also when there are no queue records, since
// _VekGeldaAllocateTransmitResources can allocate it without them.
VekStatus _VekGeldaFreeTransmitResources(VekAdapterHandle handle) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  VekStatus status = VEK_SUCCESS;
  if (block->TxControl != nullptr) {
    for (uint32_t q = 0; q < block->TxQueueCount; ++q) {
      // Every queue is freed; the first failure is the result.
      _VekKeepFirstFailure(&status, _VekGeldaFreeTransmitResourcesPerQueue(handle, q));
    }
  }
  _VekKeepFirstFailure(&status, _VekFreeTransmitBuffers(handle));
  return status;
}

VekStatus _VekGeldaFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(handle, queue);
  if (rx == nullptr) return VEK_SUCCESS;
  if (rx->Ring != nullptr) {
    VekMaskedDebugPrint(kTraceAlloc, "Freeing RX descriptors.\n");
    _VekFreeDeviceDmaMemory(handle, rx->Ring, __FILE__, __LINE__);
    rx->Ring = nullptr;
    rx->RingPhysicalAddress = 0;
  }
  if (rx->Buffers != nullptr) {
    VekMaskedDebugPrint(kTraceAlloc, "Freeing RX buffers.\n");
    // The buffers have to go before the pointer array that names them is freed below.
    for (uint32_t i = 0; i < rx->BufferCount; ++i) {
      if (rx->Buffers[i] != nullptr)
        _VekFreeDeviceDmaMemory(handle, rx->Buffers[i], __FILE__, __LINE__);
    }
  }
  _VekGeldaFreeMemory(rx->Buffers);
  rx->Buffers = nullptr;
  _VekGeldaFreeMemory(rx->BufferPhysicalAddresses);
  rx->BufferPhysicalAddresses = nullptr;
  _VekGeldaFreeMemory(rx->Shadow);
  rx->Shadow = nullptr;
  // Keeps set-up from indexing the freed address array, because it looks up an address just for
  // entries below BufferCount.
  rx->BufferCount = 0;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaFreeReceiveResources(VekAdapterHandle handle) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (block->RxControl == nullptr || block->RxQueueCount == 0) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < block->RxQueueCount; ++q) {
    status = _VekGeldaFreeReceiveResourcesPerQueue(handle, q);
  }
  return status;
}

VekStatus _VekGeldaSetupTxRxResources(AdapterStructure* adapter) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupReceiveStructures(adapter));
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupTransmitStructures(adapter));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupReceiveStructures(AdapterStructure* adapter) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = 0; q < block->RxQueueCount && block->RxControl != nullptr; ++q) {
    status = _VekGeldaSetupReceiveStructuresPerQueue(adapter, q);
  }
  return status;
}

VekStatus _VekGeldaSetupTransmitStructures(AdapterStructure* adapter) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  for (uint32_t q = 0; q < block->TxQueueCount && block->TxControl != nullptr; ++q) {
    GELDA_RETURN_ON_FAILURE(_VekGeldaSetupTransmitStructuresPerQueue(adapter, q));
  }
  return VEK_SUCCESS;
}

// Brings one transmit queue to its empty starting state. Ring, buffer numbers and counters are
// reset before head and tail go to 0, so that software and hardware agree that nothing is queued.
// Descriptors still pending in the ring are lost.
VekStatus _VekGeldaSetupTransmitStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaTxControlStructure* tx = TxRecord(adapter, queue);
  if (tx == nullptr || tx->Ring == nullptr) return VEK_SUCCESS;
  VekKMemset(tx->Ring, 0, tx->DescriptorCount * 16);
  tx->NextAvailable = 0;
  tx->FreeDescriptors = tx->DescriptorCount;
  for (uint32_t i = 0; i < tx->DescriptorCount; ++i) tx->BufferNumbers[i] = 0xFFFFFFFF;
  tx->Spare = 0;
  GELDA_RETURN_ON_FAILURE(Write(adapter, _VekGeldaTxQueueRegister(queue, GELDA_RING_BASE_LOW),
                                static_cast<uint32_t>(tx->RingPhysicalAddress)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, _VekGeldaTxQueueRegister(queue, GELDA_RING_BASE_HIGH),
                                static_cast<uint32_t>(tx->RingPhysicalAddress >> 32)));
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, _VekGeldaTxQueueRegister(queue, GELDA_RING_LENGTH), tx->DescriptorCount * 16));
  // MacType 1 has its head and tail at fixed addresses outside the queue bank, the same ones
  // whatever the queue.
  if (adapter->MacType == 1) {
    tx->HeadRegister = 0x430;
    tx->TailRegister = 0x438;
  } else {
    tx->HeadRegister = _VekGeldaTxQueueRegister(queue, GELDA_RING_HEAD);
    tx->TailRegister = _VekGeldaTxQueueRegister(queue, GELDA_RING_TAIL);
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, tx->HeadRegister, 0));
  GELDA_RETURN_ON_FAILURE(Write(adapter, tx->TailRegister, 0));
  if (adapter->MacType >= 60 && adapter->TxResourceMethod == 4 && tx->HeadWriteBack != nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Turning on head write-back feature.\n");
    // Bit 0 of the low word turns the feature on, so the physical address itself must have that
    // bit clear: 0x12345670 is written as 0x12345671.
    uint32_t low = static_cast<uint32_t>(tx->HeadWriteBackPhysicalAddress) | 1;
    uint32_t high = static_cast<uint32_t>(tx->HeadWriteBackPhysicalAddress >> 32);
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, _VekGeldaTxQueueRegister(queue, GELDA_TX_WRITE_BACK_LOW), low));
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Wrote 0x%X to TDWBAL\n", low);
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, _VekGeldaTxQueueRegister(queue, GELDA_TX_WRITE_BACK_HIGH), high));
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Wrote 0x%X to TDWBAH\n", high);
    // Starts the written-back head at 0, level with the head register, so that a value from an
    // earlier run is not taken for progress.
    VekKMemset(tx->HeadWriteBack, 0, 4);
  }
  return VEK_SUCCESS;
}

// Fills the ring with the queue's buffer addresses, then leaves the registers to the routine for
// the adapter's generation. Each descriptor is rewritten, so a used ring can be restarted with its
// own buffers.
VekStatus _VekGeldaSetupReceiveStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr || rx->Ring == nullptr) return VEK_SUCCESS;
  VekMaskedDebugPrint(kTraceDesc, "_VekGeldaSetupReceiveStructuresPerQueue: Queue Number is %d\n",
                      queue);
  VekMaskedDebugPrint(kTraceDesc, "_VekGeldaSetupReceiveStructuresPerQueue: RxControl is %p\n",
                      static_cast<void*>(rx));
  VekMaskedDebugPrint(kTraceDesc, "_VekGeldaSetupReceiveStructuresPerQueue: Desc Type is %d\n",
                      rx->DescriptorType);
  // Stored before the register routines run, because PostRing takes both addresses from the
  // record.
  rx->HeadRegister = _VekGeldaRxQueueRegister(queue, GELDA_RING_HEAD);
  rx->TailRegister = _VekGeldaRxQueueRegister(queue, GELDA_RING_TAIL);
  rx->LastResourceCount = 0;
  // Descriptor type 1 on MacType 60 and above takes the buffer address in both 8-byte words;
  // otherwise the second word is 0.
  bool both = adapter->MacType >= 60 && rx->DescriptorType == 1;
  uint8_t* shadow = static_cast<uint8_t*>(rx->Shadow);
  for (uint32_t i = 0; i < rx->DescriptorCount; ++i) {
    uint64_t address = i < rx->BufferCount ? rx->BufferPhysicalAddresses[i] : 0;
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "Setup: setting desc %d buffer address to 0x%08x'%08x\n",
                        i, static_cast<uint32_t>(address >> 32), static_cast<uint32_t>(address));
    uint64_t words[2] = {address, both ? address : 0};
    VekUtoKMemcpy(static_cast<uint8_t*>(rx->Ring) + 16 * i, words, 16);
    memset(shadow + 16 * i, 0, 16);
  }
  uint64_t member = adapter->MacType;
  // Tested from the highest limit down, since each limit also admits the members above it: 65 goes
  // to the first routine, 62 to the second, 31 to the third and 1 to the last.
  if (member >= 64) return _VekIGa17SetupReceiveRegistersPerQueue(adapter, queue);
  if (member >= 60) return _VekIGa15SetupReceiveRegistersPerQueue(adapter, queue);
  if (member >= 20) return _VekIGa09SetupReceiveRegistersPerQueue(adapter, queue);
  return _VekGeldaSetupReceiveRegistersPerQueue(adapter, queue);
}

// The plainest of the four variants: it neither enables the queue nor sets the receive defaults,
// so those need their own call. The tail is left unwritten when IsVf holds.
VekStatus _VekGeldaSetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_SUCCESS;
  GELDA_RETURN_ON_FAILURE(WriteRingBase(adapter, rx, queue));
  GELDA_RETURN_ON_FAILURE(PostRing(adapter, rx, !IsVf(adapter)));
  if (adapter->MacType == 1) {
    static const uint32_t kGa01Receive[] = {0x2900, 0x2904, 0x2908, 0x2910, 0x2918};
    for (uint32_t offset : kGa01Receive) GELDA_RETURN_ON_FAILURE(Write(adapter, offset, 0));
  }
  return VEK_SUCCESS;
}

VekStatus _VekIGa09SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_SUCCESS;
  uint32_t rfctl = Read(adapter, kGeldaRfctl);
  // RFCTL has no queue index, so the queues share this choice and the last write counts. Unless
  // IsVf holds, the defaults call below writes it again from _VekGeldaGetRxDescriptorType, so the
  // queue's type and that answer must agree.
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, kGeldaRfctl,
            rx->DescriptorType == 1 ? rfctl | kGeldaRfctlExtended : rfctl & ~kGeldaRfctlExtended));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, Read(adapter, kGeldaRctl) & ~0xC00u));
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRxDefaultsOnQueue(adapter, queue));
  GELDA_RETURN_ON_FAILURE(WriteRingBase(adapter, rx, queue));
  GELDA_RETURN_ON_FAILURE(PostRing(adapter, rx, !IsVf(adapter)));
  return VEK_SUCCESS;
}

// Switches on RCTL bit 0x2 and the queue before the ring is described, and writes the tail last.
// When IsVf holds, both enables and the tail are left alone here.
VekStatus _VekIGa15SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_SUCCESS;
  if (!IsVf(adapter)) {
    uint32_t rctl = Read(adapter, kGeldaRctl);
    if ((rctl & 2) == 0) GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl | 2));
    if (!_VekGeldaIsQueueEnabled(adapter, queue, 0)) {
      uint32_t control = _VekGeldaRxQueueRegister(queue, GELDA_RING_CONTROL);
      GELDA_RETURN_ON_FAILURE(Write(adapter, control, Read(adapter, control) | kGeldaQueueEnable));
    }
  }
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRxDefaultsOnQueue(adapter, queue));
  GELDA_RETURN_ON_FAILURE(WriteRingBase(adapter, rx, queue));
  GELDA_RETURN_ON_FAILURE(PostRing(adapter, rx, !IsVf(adapter)));
  return VEK_SUCCESS;
}

// Differs from the MacType 60 variant in order: the base is written before the queue is enabled,
// and RCTL bit 0x2 follows the defaults. It enables the queue and writes the tail even when IsVf
// holds.
VekStatus _VekIGa17SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  GeldaRxControlStructure* rx = RxRecord(adapter, queue);
  if (rx == nullptr) return VEK_SUCCESS;
  GELDA_RETURN_ON_FAILURE(WriteRingBase(adapter, rx, queue));
  if (!_VekGeldaIsQueueEnabled(adapter, queue, 0)) {
    uint32_t control = _VekGeldaRxQueueRegister(queue, GELDA_RING_CONTROL);
    GELDA_RETURN_ON_FAILURE(Write(adapter, control, Read(adapter, control) | kGeldaQueueEnable));
  }
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRxDefaultsOnQueue(adapter, queue));
  // Read again after the defaults, which write RCTL themselves; a value read earlier would undo
  // their bits.
  uint32_t rctl = Read(adapter, kGeldaRctl);
  if ((rctl & 2) == 0) GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl | 2));
  GELDA_RETURN_ON_FAILURE(PostRing(adapter, rx, true));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupRxDefaults(AdapterStructure* adapter) {
  return _VekGeldaSetupRxDefaultsOnQueue(adapter, 0);
}

// Decides where the buffer size is programmed: as a code in RCTL below MacType 60 or for sizes
// under 4096, and in the queue's SRRCTL from MacType 60 for sizes above 2048. RCTL is shared by
// the queues, while VMOLR and SRRCTL are addressed per queue.
VekStatus _VekGeldaSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue) {
  if (IsVf(adapter)) return _VekGeldaVirtSetupRxDefaultsOnQueue(adapter, queue);
  uint64_t member = adapter->MacType;
  uint32_t size = BufferSize();
  uint32_t rctl = Read(adapter, kGeldaRctl) | 0x04000020;
  if (member < 60 || size < 4096) {
    rctl &= ~kGeldaQueueEnable;
    // Listed sizes above 2048 set 0x2000000 beside the code in 0x30000, so one code serves two
    // sizes: 0x10000 is 1024 and 0x2010000 is 16384. A platform limit that is not listed, such as
    // 12288, takes the default.
    switch (size) {
      case 2048:
        break;
      case 1024:
        rctl |= 0x10000;
        break;
      case 512:
        rctl |= 0x20000;
        break;
      case 4096:
        rctl |= 0x2030000;
        break;
      case 8192:
        rctl |= 0x2020000;
        break;
      case 16384:
        rctl |= 0x2010000;
        break;
      default:
        rctl |= 0x30000;
        break;
    }
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl));
  if (member >= 62) {
    uint32_t vmolr = 0x5AD0 + 4 * queue;
    uint32_t value = Read(adapter, vmolr) | 0x59010000;
    GELDA_RETURN_ON_FAILURE(Write(adapter, vmolr, value));
    VekMaskedDebugPrint(kTraceDesc, "Wrote 0x%08x to the VMOLR\n", value);
  }
  if (member >= 20 && member <= 59) {
    rctl &= ~0xC00u;
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRctl, rctl));
    VekMaskedDebugPrint(kTraceDesc, "Wrote 0x%08x to the RCTL\n", rctl);
    uint32_t rfctl = Read(adapter, kGeldaRfctl);
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRfctl,
                                  _VekGeldaGetRxDescriptorType(adapter) == 1
                                      ? rfctl | kGeldaRfctlExtended
                                      : rfctl & ~kGeldaRfctlExtended));
  }
  if (member >= 60) {
    GeldaRxControlStructure* rx = RxRecord(adapter, queue);
    uint32_t srrctl = _VekGeldaRxQueueRegister(queue, GELDA_RX_SRRCTL);
    uint32_t value = Read(adapter, srrctl);
    // Here the size counts in units of 1024 bytes: 16384 gives 16 and 4096 gives 4.
    if (size > 2048) value |= size / 1024;
    // The old type is cleared before the new one is merged in at bit 25, so type 1 becomes
    // 0x2000000.
    value &= ~(0x3F00u | 0x6000000u);
    value |= (rx != nullptr ? rx->DescriptorType : 0) << 25;
    value |= 0x80000000u;
    GELDA_RETURN_ON_FAILURE(Write(adapter, srrctl, value));
    VekMaskedDebugPrint(0x100800, "Wrote 0x%08x to the SRRCTL%d\n", value, queue);
  }
  return VEK_SUCCESS;
}

// Set once for the adapter, since neither register has a queue index. TIPG depends on MacType and,
// above 2, on whether the media type is 0.
VekStatus _VekGeldaSetupTxDefaults(AdapterStructure* adapter) {
  uint64_t member = adapter->MacType;
  uint32_t tctl = Read(adapter, kGeldaTctl);
  if (member == 50 || member == 51) tctl |= 1u << 28;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTctl, tctl | 0x3F0F8));
  uint32_t tipg = 0x00A0080A;
  if (member > 2) tipg = _VekGeldaGetMediaType(adapter) == 0 ? 0x00602008 : 0x00602009;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTipg, tipg));
  return VEK_SUCCESS;
}
