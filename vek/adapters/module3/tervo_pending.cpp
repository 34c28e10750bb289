// The steps of the module's later work that the adapter code already runs.
// Until that work is built each step does nothing.

#include "vek/adapters/module3/module3.h"

// The flow-director filters of the offload mode: not built yet.
VekStatus _VekTervoSetupFDFilters(VekAdapterHandle handle, uint8_t mode) {
  (void)handle;
  (void)mode;
  return VEK_NOT_IMPLEMENTED;
}
