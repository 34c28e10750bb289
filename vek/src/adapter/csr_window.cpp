// MAC registers through the window some adapters open in their PCI Express
// configuration space: the register number ORed with the enable mask goes
// to the address register, the value moves through the data register, and
// the address register is written again without the enable bits to close
// the window. The window's lock keeps the three accesses together.

#include "vek/src/adapter/adapter_interface.h"

namespace {

enum class CsrAccess { kRead, kWrite };

VekStatus AccessThroughWindow(VekAdapterHandle handle, uint32_t reg, uint32_t* value,
                              CsrAccess access) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  CsrWindow& window = handle->Csr;
  const uint32_t mask = access == CsrAccess::kRead ? VEK_DEBUG_REG_READ : VEK_DEBUG_REG_WRITE;
  VekAcquireSpinLock(&window.Lock);
  if (window.AddressRegister == 0 || window.DataRegister == 0 || window.EnableMask == 0) {
    VekMaskedDebugPrint(mask, "Improper PCI I/O registers configuration\n");
    VekReleaseSpinLock(&window.Lock);
    return VEK_INVALID_PARAMETER;
  }
  const DeviceLocation location = handle->Location;
  const uint32_t addressDword = window.AddressRegister / 4;
  const uint32_t dataDword = window.DataRegister / 4;

  VekStatus status = VekWritePciExConfig32(location, addressDword, reg | window.EnableMask);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(mask, "Setting address for the CSR register #%08X failed (#%08X)\n", reg,
                        status);
    VekReleaseSpinLock(&window.Lock);
    return status;
  }

  if (access == CsrAccess::kRead) {
    status = VekReadPciExConfig32(location, dataDword, value);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(mask, "Reading the CSR register #%08X value failed (#%08X)\n", reg,
                          status);
    }
  } else {
    status = VekWritePciExConfig32(location, dataDword, *value);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(mask, "Setting new value for the CSR register #%08X failed (#%08X)\n",
                          reg, status);
    }
  }

  // The window is closed after a failed transfer too; the first failure is
  // the one reported.
  VekStatus closing = VekWritePciExConfig32(location, addressDword, reg & ~window.EnableMask);
  if (closing != VEK_SUCCESS) {
    if (access == CsrAccess::kRead) {
      VekMaskedDebugPrint(mask, "Clearing PCI I/O enable flag failed (#%08X)\n", closing);
    } else {
      VekMaskedDebugPrint(mask, "Clearing PCI I/O enable flag flaied (#%08X)\n", closing);
    }
    if (status == VEK_SUCCESS) status = closing;
  }
  VekReleaseSpinLock(&window.Lock);
  return status;
}

}  // namespace

VekStatus _VekGenericReadMacRegister32Pci(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t* value) {
  return AccessThroughWindow(handle, offset, value, CsrAccess::kRead);
}

VekStatus _VekGenericWriteMacRegister32Pci(VekAdapterHandle handle, uint32_t offset,
                                           uint32_t value) {
  return AccessThroughWindow(handle, offset, &value, CsrAccess::kWrite);
}
