// What the driver side tells the manageability firmware and asks of it:
// the driver-loaded bit, the firmware reset and whether the firmware
// blocks PHY resets.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

uint32_t Read(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

VekStatus Write(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, offset, value);
}

}  // namespace

// MacTypes 1, 3, 6, 7 and 8 succeed without a register access. For the others the bit is changed
// by read-modify-write, so its neighbours in the register keep their values.
VekStatus _VekGeldaSetDriverLoadedBit(VekAdapterHandle handle, uint8_t loaded) {
  uint64_t member = handle->MacType;
  uint32_t offset;
  uint32_t bit;
  switch (member) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
      return VEK_SUCCESS;
    case 11:
    case 13:
      offset = kGeldaManc;
      bit = 1u << 27;
      break;
    case 30:
    case 31:
      offset = kGeldaSwsm;
      bit = 1u << 3;
      break;
    default:
      offset = kGeldaCtrlExt;
      bit = 1u << 28;
      break;
  }
  uint32_t value = Read(handle, offset);
  // Only loaded == 1 sets the bit; any other value, 2 included, clears it.
  value = loaded == 1 ? value | bit : value & ~bit;
  return Write(handle, offset, value);
}

uint8_t _VekGeldaCheckIfPhyResetIsBlocked(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  // Without this InitFlags bit the answer is "not blocked" and the register is not read.
  if ((handle->InitFlags & 0x10) == 0) return 0;
  return (Read(handle, kGeldaManc) & (1u << 18)) != 0 ? 1 : 0;
}

VekStatus _VekGeldaResetFirmware(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // A skipped reset also returns success, so the caller cannot tell it from a performed one.
  if (_VekGeldaHw(handle)->mng_subsystem_valid != 1) return VEK_SUCCESS;
  // 0x40 has to go out before 0x80, with a wait after each.
  GELDA_RETURN_ON_FAILURE(Write(handle, 0x8F00, 0x40));
  VekDelayMilliseconds(2);
  GELDA_RETURN_ON_FAILURE(Write(handle, 0x8F00, 0x80));
  VekDelayMilliseconds(2);
  return VEK_SUCCESS;
}
