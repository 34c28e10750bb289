// The 16-bit words of an adapter's PCI Express configuration space that the
// family hardware code reads and writes through the adapter's handle.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/pci_express.h"

uint16_t _VekReadPciExWord(VekAdapterHandle handle, uint32_t offset) {
  if (handle == nullptr) return 0;
  return _VekReadPciExWordAt(handle->Location, offset);
}

VekStatus _VekWritePciExWord(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (handle == nullptr) return VEK_INVALID_PARAMETER;
  return _VekWritePciExWordAt(handle->Location, offset, value);
}
