/*
 * Hands a caller's image to module 0's offset lookup and drops the offset that comes back.
 */
#include "fuzz/device/module_calls.h"
#include "vek/adapters/module0/gelda_module.h"

namespace fuzz {

void Ga20ModuleOffsetFromBuffer(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                uint32_t size) {
  uint32_t offset = 0;
  _VekGa20GetFlashModuleOffsetFromBuffer(handle, id, image, size, &offset);
}

}  // namespace fuzz
