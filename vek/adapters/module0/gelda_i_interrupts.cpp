// The interrupt masks per generation and the MSI-X window's size and
// interrupt mask.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

VekStatus Write(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, offset, value);
}

}  // namespace

VekStatus _VekGeldaSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  if (enable == 1) {
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaInterruptMaskSet, 0xFFFFFFFF));
  } else if (enable == 0) {
    if (member == 1) {
      GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaInterruptMaskClear, 0xFFFFFFF7));
    } else {
      GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaInterruptMaskClear, 0xFFFFFFFF));
      if (member == 31) {
        GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B68, 0x1F));
      } else if (member == 60) {
        GELDA_RETURN_ON_FAILURE(Write(handle, 0x1528, 0xFFFFFFFF));
        GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B68, 0x3FF));
      } else if (member >= 62) {
        GELDA_RETURN_ON_FAILURE(Write(handle, 0x1528, 0xFFFFFFFF));
        GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B68, 0x1FFFFFF));
      }
    }
  }
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetMsixMemorySize(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  uint64_t member = handle->MacType;
  return member == 31 || member >= 60 ? 0x4000 : 0;
}

uint32_t _VekGeldaGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  uint64_t member = handle->MacType;
  if (member == 60) return 0xC0000F0F;
  if (member == 31 || member > 67) return 0x1F;
  if (member >= 62 && member <= 67) return 0x1FFFFFF;
  return 0;
}
