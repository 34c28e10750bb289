// The steps of the module's later work that the adapter code already runs:
// the virtual-function side, loopback, flash identification, offload
// defaults and the test offloads. Until that work is built each step does
// nothing and succeeds, so an adapter opens, starts and releases with its
// loopback and flash untouched; a virtual function is not opened.

#include "vek/adapters/module3/module3.h"

VekStatus _VekTervoInitOffloadDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

// The test offloads: until they are built no offload reaches a descriptor
// and a received descriptor adds no security or RSS result.
VekStatus _VekTervoSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                        VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context,
                                        uint8_t* needsContext) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)context;
  if (needsContext != nullptr) *needsContext = 0;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekTervoCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      VEK_DESCRIPTOR* descriptor, uint32_t* status) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)status;
  return VEK_FEATURE_NOT_ENABLED_IN_HW;
}

VekStatus _VekTervoCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor, uint32_t* status) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)status;
  return VEK_FEATURE_NOT_ENABLED_IN_HW;
}

VekStatus _VekTervoCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    VEK_DESCRIPTOR* descriptor, uint32_t* status) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)status;
  return VEK_FEATURE_NOT_ENABLED_IN_HW;
}

// The later rows of the set-ups: none yet.
const TervoOpsRowList Global_TervoTa01Rows = {nullptr, 0};
const TervoOpsRowList Global_TervoTa01PhyRows = {nullptr, 0};
