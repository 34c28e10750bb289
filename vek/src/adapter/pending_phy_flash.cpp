// A stand-in for the generic page write of an external PHY's flash until
// it is built in. Removed when it lands.

#include "vek/src/adapter/adapter_interface.h"

VekStatus _VekAquantiaWritePhyFlashPageGeneric(VekAdapterHandle handle, uint8_t* buffer,
                                               uint32_t length, uint32_t pageOffset) {
  (void)handle;
  (void)buffer;
  (void)length;
  (void)pageOffset;
  return VEK_NOT_IMPLEMENTED;
}
