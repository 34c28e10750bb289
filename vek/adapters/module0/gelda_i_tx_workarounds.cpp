// Transmit-path settings of the chipset and older PCI Express generations:
// the ha08 work-around run at start and the transmit tuning bits (exported,
// no caller in the library).

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

uint32_t Read(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

VekStatus Write(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, offset, value);
}

}  // namespace

void _VekGeldaPerformHa08SwWorkaround(VekAdapterHandle handle) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->mac_type != 25 && hw->mac_type != 26) return;
  gelda_wr32(hw, 0x5BBC, gelda_rd32(hw, 0x5BBC) | (1u << 13));
  gelda_wr32(hw, 0x3840, (gelda_rd32(hw, 0x3840) & 0xEFFFFFFF) | 0x20000000);
}

VekStatus _VekGeldaInitializeChickenBits(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  if (member < 20 || member > 59) return VEK_SUCCESS;
  uint32_t x = Read(handle, 0x3828) | 0x400000;
  uint32_t y = Read(handle, 0x3840) & 0x87FFFFFF;
  auto tarc1 = [&](uint32_t extra) {
    uint32_t value = Read(handle, 0x3940) | extra;
    if ((Read(handle, 0x0400) & (1u << 28)) != 0) {
      value &= ~(1u << 28);
    } else {
      value |= 1u << 28;
    }
    return Write(handle, 0x3940, value);
  };
  if (member == 20) {
    GELDA_RETURN_ON_FAILURE(Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000));
    GELDA_RETURN_ON_FAILURE(tarc1(0x07000000));
    y |= 0x3A00000;
  } else if (member == 30 || member == 31) {
    GELDA_RETURN_ON_FAILURE(
        Write(handle, kGeldaCtrlExt, (Read(handle, kGeldaCtrlExt) & ~0x800000u) | 0x400000));
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaCtrl, Read(handle, kGeldaCtrl) & ~(1u << 29)));
  } else if (member == 40) {
    if (_VekModuleGetMediaType(handle) != 0) y |= 0x100000;
    GELDA_RETURN_ON_FAILURE(tarc1(0));
    x |= 0x4000;
    GELDA_RETURN_ON_FAILURE(Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000));
  } else if (member >= 50 && member <= 52) {
    GELDA_RETURN_ON_FAILURE(Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000));
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaCtrlExt, Read(handle, kGeldaCtrlExt) | 0x400000));
    y |= 0x5800000;
    GELDA_RETURN_ON_FAILURE(tarc1(0x05000000));
  }
  GELDA_RETURN_ON_FAILURE(Write(handle, 0x3828, x));
  return Write(handle, 0x3840, y);
}
