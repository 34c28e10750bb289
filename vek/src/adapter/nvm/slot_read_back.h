// The read-back the dispatch adds to the region writes of the modules: a
// region write answers success only when every byte of the region reads
// back as written through the module's own flash reads. The library's
// generic region writer reads back as it writes, and a module whose region
// writer reads back itself says so in FlashRegionWritesReadBack: neither is
// read again.
// Every other operation is called as it stands.
#pragma once

#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

// Reads [offset, offset + size) of the flash back against buffer: 0,
// VEK_FLASH_WRITE_FAILED for a byte that differs, or the read's failure.
VekStatus _VekReadBackFlashRegion(AdapterStructure* adapter, const uint8_t* buffer, uint32_t size,
                                  uint32_t offset);

// The slot's operation, by slot number: called with the arguments as they
// stand, its result unchanged.
template <int Slot>
struct VekSlotReadBack {
  template <class F, class... A>
  static auto Run(F operation, A... args) {
    return operation(args...);
  }
};

// WriteFlashRegion (189) and WriteFlashRegionEx (190).
template <>
struct VekSlotReadBack<189> {
  template <class F>
  static VekStatus Run(F operation, AdapterStructure* adapter, uint8_t* buffer, uint32_t size,
                       uint32_t offset, VekProgressCallback progress) {
    VekStatus status = operation(adapter, buffer, size, offset, progress);
    if (status != VEK_SUCCESS || operation == &VekGenericWriteFlashRegion ||
        adapter->FlashRegionWritesReadBack != 0) {
      return status;
    }
    return _VekReadBackFlashRegion(adapter, buffer, size, offset);
  }
};
template <>
struct VekSlotReadBack<190> {
  template <class F>
  static VekStatus Run(F operation, AdapterStructure* adapter, uint8_t* buffer, uint32_t size,
                       uint32_t offset, uint32_t flags, VekProgressCallback progress) {
    VekStatus status = operation(adapter, buffer, size, offset, flags, progress);
    if (status != VEK_SUCCESS || operation == &VekGenericWriteFlashRegionEx ||
        adapter->FlashRegionWritesReadBack != 0) {
      return status;
    }
    return _VekReadBackFlashRegion(adapter, buffer, size, offset);
  }
};
