// The steps of the module's later work that the adapter code already runs:
// the virtual-function side, loopback, flash identification, offload
// defaults and the test-traffic rings. Until that work is built each step
// does nothing and succeeds, so an adapter opens, starts and releases with
// its rings, loopback and flash untouched; a virtual function is not opened.

#include "vek/adapters/module3/module3.h"

VekStatus _VekTervoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t second) {
  (void)handle;
  (void)count;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekTervoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second) {
  (void)handle;
  (void)count;
  (void)second;
  return VEK_SUCCESS;
}

VekStatus _VekTervoFreeTransmitResources(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekTervoFreeReceiveResources(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTxRxResources(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetNumberOfTxPB(VekAdapterHandle handle, uint32_t count) {
  (void)handle;
  (void)count;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetNumberOfRxPB(VekAdapterHandle handle, uint32_t count) {
  (void)handle;
  (void)count;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTxDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupRxDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

void _VekTervoReleaseTestResources(VekAdapterHandle handle) { (void)handle; }
