// A virtual function's own queue registers for the test traffic: the
// transmit ring's registers, the receive queue's set-up and defaults and the
// give-back of a receive descriptor, all at the VF's register numbers
// (its register access translates them).

#include "vek/adapters/module3/tervo_txrx.h"

using namespace tervo_txrx;

namespace {

// Sets the enable bit and waits until the queue reports it; false when it
// never does.
bool EnableQueue(AdapterStructure* vf, uint32_t control) {
  Write(vf, control, Reg(vf, control) | kQueueEnable);
  for (int i = 0; i < 500; ++i) {
    VekDelayMilliseconds(1);
    if (Reg(vf, control) & kQueueEnable) return true;
  }
  return false;
}

}  // namespace

void _VekTervoVirtWriteTransmitRegisterDefaults(AdapterStructure* vf, TervoTxControlStructure* tx,
                                                uint32_t queue) {
  Write(vf, VfTxQueueRegister(queue, kBaseLow), static_cast<uint32_t>(tx->RingPhysicalAddress));
  Write(vf, VfTxQueueRegister(queue, kBaseHigh),
        static_cast<uint32_t>(tx->RingPhysicalAddress >> 32));
  Write(vf, VfTxQueueRegister(queue, kLength), tx->DescriptorCount * 16);
  tx->HeadRegister = VfTxQueueRegister(queue, kHead);
  tx->TailRegister = VfTxQueueRegister(queue, kTail);
  Write(vf, tx->HeadRegister, 0);
  Write(vf, tx->TailRegister, 0);
  if (VekGetCurrentResourceMethod(vf, 1) == 4 && tx->HeadWriteback != nullptr) {
    VekMaskedDebugPrint(0x8, "Turning on head write-back feature.\n");
    uint32_t low = static_cast<uint32_t>(tx->HeadWritebackPhysicalAddress) | 1;
    uint32_t high = static_cast<uint32_t>(tx->HeadWritebackPhysicalAddress >> 32);
    Write(vf, VfTxQueueRegister(queue, kWritebackLow), low);
    Write(vf, VfTxQueueRegister(queue, kWritebackHigh), high);
    VekMaskedDebugPrint(0x8, "Wrote 0x%08X'0x%08X to VFTDWBAH'VFTDWBAL \n", high, low);
  }
}

VekStatus _VekTervoVirtSetupRxDefaultsOnQueue(AdapterStructure* vf, uint32_t queue) {
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  uint32_t size = largest > 0x3FFF ? 16 : (largest % 1024 == 0 ? largest / 1024 : 2);
  TervoRxControlStructure* rx = RxRecord(vf, queue);
  uint32_t reg = VfRxQueueRegister(queue, 0x14);
  uint32_t value = Reg(vf, reg) & ~(0x3Fu | 0x3F00u | 0x07C00000u);
  value |= size | (rx != nullptr ? rx->DescriptorType : 1) << 25;
  Write(vf, reg, value);
  VekMaskedDebugPrint(kSetup, "Wrote 0x%08x to the VF SRRCTL%d\n", value, queue);
  if (vf->Vf.ParentHandle != nullptr) {
    uint32_t pool = 0xF000 + 4 * vf->Vf.VfNumber;
    uint32_t vmolr = _VekReadMacReg(vf->Vf.ParentHandle, pool) | 0x19000000;
    (void)_VekModuleWriteMacRegister32(vf->Vf.ParentHandle, pool, vmolr);
    VekMaskedDebugPrint(kSetup, "Wrote 0x%08x to the VMOLR\n", vmolr);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtSetupReceiveStructuresPerQueue(AdapterStructure* vf, uint32_t queue) {
  TervoRxControlStructure* rx = RxRecord(vf, queue);
  if (rx == nullptr || rx->Ring == nullptr) return VEK_SUCCESS;
  rx->TailRegister = VfRxQueueRegister(queue, kTail);
  rx->HeadRegister = VfRxQueueRegister(queue, kHead);
  rx->FoundResources = 0;
  rx->DescriptorType = 1;
  for (uint32_t i = 0; i < rx->DescriptorCount; ++i) {
    VEK_DESCRIPTOR d = {};
    uint64_t address = rx->Buffers != nullptr ? rx->BufferPhysicalAddresses[i] : 0;
    SetAddress(&d, 0, address);
    SetAddress(&d, 1, address);
    VekUtoKMemcpy(Slot(rx->Ring, i), &d, 16);
  }
  memset(rx->SaveArea, 0, rx->DescriptorCount * 16);
  // The ring is programmed also when the queue never showed itself enabled;
  // that queue is the failure.
  bool enabled = EnableQueue(vf, VfRxQueueRegister(queue, kControl));
  (void)_VekTervoVirtSetupRxDefaultsOnQueue(vf, queue);
  Write(vf, VfRxQueueRegister(queue, kBaseLow), static_cast<uint32_t>(rx->RingPhysicalAddress));
  Write(vf, VfRxQueueRegister(queue, kBaseHigh),
        static_cast<uint32_t>(rx->RingPhysicalAddress >> 32));
  Write(vf, VfRxQueueRegister(queue, kLength), rx->DescriptorCount * 16);
  Write(vf, rx->HeadRegister, 0);
  Write(vf, rx->TailRegister, rx->DescriptorCount - 1);
  rx->NextToClean = 0;
  return enabled ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoVirtGiveRxDescToHardware(AdapterStructure* vf, uint32_t queue, uint32_t index) {
  TervoRxControlStructure* rx = RxRecord(vf, queue);
  if (rx == nullptr || rx->Ring == nullptr || index >= rx->DescriptorCount)
    return VEK_INVALID_PARAMETER;
  VEK_DESCRIPTOR d;
  Fetch(rx->Ring, index, &d);
  memcpy(static_cast<uint8_t*>(rx->SaveArea) + 16u * index, &d, 16);
  SetDword(&d, 2, 0);
  SetDword(&d, 3, 0);
  if (rx->DescriptorType == 1) {
    SetAddress(&d, 0, rx->BufferPhysicalAddresses[index]);
    SetAddress(&d, 1, rx->BufferPhysicalAddresses[index]);
  }
  Store(rx->Ring, index, &d);
  Write(vf, rx->TailRegister, index);
  rx->NextToClean = index + 1 >= rx->DescriptorCount ? 0 : index + 1;
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->TxQueues == nullptr || queue >= block->TxQueueCount)
    return VEK_INVALID_PARAMETER;
  block->CurrentTxQueue = queue;
  VekStatus status = VEK_SUCCESS;
  TervoTxControlStructure* tx = &block->TxQueues[queue];
  if (tx->Ring == nullptr) {
    status = _VekTervoAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status == VEK_SUCCESS) (void)_VekTervoSetupTransmitStructuresPerQueue(handle, tx, queue);
  }
  if (!_VekModuleIsQueueEnabled(handle, queue, 1)) {
    uint32_t control = VfTxQueueRegister(queue, kControl);
    Write(handle, control, Reg(handle, control) | kQueueEnable);
  }
  return status;
}

VekStatus _VekTervoVirtSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr || block->RxQueues == nullptr || queue >= block->RxQueueCount)
    return VEK_INVALID_ADAPTER_HANDLE;
  block->CurrentRxQueue = queue;
  if (block->RxQueues[queue].Ring != nullptr) return VEK_SUCCESS;
  VekStatus status = _VekTervoAllocateReceiveResourcesPerQueue(handle, 0, 0, queue);
  if (status != VEK_SUCCESS) return status;
  return _VekTervoVirtSetupReceiveStructuresPerQueue(handle, queue);
}

// A VF's queues take advanced descriptors only.
VekStatus _VekTervoVirtSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (type != 1)
    VekMaskedDebugPrint(kSetup,
                        "_VekTervoVirtSetTxDescriptorType forcing advanced descriptor type. %d was "
                        "requested.\n",
                        type);
  for (uint32_t q = 0; block->TxQueues != nullptr && q < block->TxQueueCount; ++q) {
    if (block->TxQueues[q].DescriptorType == 1) continue;
    block->TxQueues[q].DescriptorType = 1;
    VekMaskedDebugPrint(kSetup, "Setting TX descriptor type %d\n", 1);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoVirtSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (type != 1)
    VekMaskedDebugPrint(kSetup,
                        "_VekTervoVirtSetRxDescriptorType forcing advanced descriptor type. %d was "
                        "requested.\n",
                        type);
  uint32_t current = block->CurrentRxQueue;
  for (uint32_t q = 0; block->RxQueues != nullptr && q < block->RxQueueCount; ++q) {
    TervoRxControlStructure& rx = block->RxQueues[q];
    if (rx.DescriptorType == 1) continue;
    rx.DescriptorType = 1;
    if (rx.Ring != nullptr) (void)_VekTervoVirtSetupRxDefaultsOnQueue(handle, q);
  }
  if (block->CurrentRxQueue != current) (void)_VekModuleSetCurrentRxQueue(handle, current);
  return VEK_SUCCESS;
}
