// Platform glue of the hardware code: the ga01 register map, the chipset
// flash-controller window, PCI configuration words, the memory-write-and-
// invalidate switch, ports, the I/O-BAR register window and the chipset's
// software flag.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

struct RegisterPair {
  uint32_t Offset;
  uint32_t Ga01Offset;
};

// Note the crossed pair 0x2160/0x2168.
const RegisterPair kGa01Registers[] = {
    {0x2160, 0x168},  {0x2168, 0x160},  {0x2410, 0x8000}, {0x2418, 0x8008}, {0x2800, 0x110},
    {0x2804, 0x114},  {0x2808, 0x118},  {0x2810, 0x120},  {0x2818, 0x128},  {0x2820, 0x108},
    {0x2900, 0x138},  {0x2904, 0x13C},  {0x2908, 0x140},  {0x2910, 0x148},  {0x2918, 0x150},
    {0x3410, 0x8010}, {0x3418, 0x8018}, {0x3800, 0x420},  {0x3804, 0x424},  {0x3808, 0x428},
    {0x3810, 0x430},  {0x3818, 0x438},  {0x3820, 0x440},  {0x5200, 0x200},  {0x5400, 0x40},
    {0x5600, 0x600},
};

}  // namespace

uint32_t gelda_translate_register_ga01(uint32_t offset) {
  for (const RegisterPair& pair : kGa01Registers) {
    if (pair.Offset == offset) return pair.Ga01Offset;
  }
  return offset;
}

uint32_t _VekGeldaReadTesk8Reg(GeldaHw*, uint64_t base, uint32_t offset) {
  return VekReadRegister32(base + offset);
}
void _VekGeldaWriteTesk8Reg(GeldaHw*, uint64_t base, uint32_t offset, uint32_t value) {
  VekWriteRegister32(base + offset, value);
}
uint16_t _VekGeldaReadTesk8Reg16(GeldaHw*, uint64_t base, uint32_t offset) {
  return VekReadRegister16(base + offset);
}
void _VekGeldaWriteTesk8Reg16(GeldaHw*, uint64_t base, uint32_t offset, uint16_t value) {
  VekWriteRegister16(base + offset, value);
}
uint8_t _VekGeldaReadTesk8Reg8(GeldaHw*, uint64_t base, uint32_t offset) {
  return VekReadRegister8(base + offset);
}
void _VekGeldaWriteTesk8Reg8(GeldaHw*, uint64_t base, uint32_t offset, uint8_t value) {
  VekWriteRegister8(base + offset, value);
}

// The flag is shared with the firmware and the other functions of the part.
// A flag that stays held is reported and then ignored: the caller always
// proceeds, but only a flag this code set is ever cleared again.
GeldaStatus gelda_acquire_swflag_tesk8lan_tull(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t control = gelda_rd32(hw, kGeldaExtcnfCtrl);
  bool free = false;
  for (int i = 0; i < 100; ++i) {
    control = gelda_rd32(hw, kGeldaExtcnfCtrl);
    if ((control & kGeldaExtcnfCtrlSwflag) == 0) {
      free = true;
      break;
    }
    if (gelda_all_ones(control)) break;  // a device that is gone holds nothing
    VekDelayMilliseconds(1);
  }
  if (!free) {
    GELDA_DEBUG(
        "SW/FW/HW has locked the resource for too long, ignoring. Flag is set, leaving it "
        "set.\n");
    return GELDA_SUCCESS;
  }
  const uint32_t before = control;
  gelda_wr32(hw, kGeldaExtcnfCtrl, before | kGeldaExtcnfCtrlSwflag);
  for (int i = 0; i < 200; ++i) {
    control = gelda_rd32(hw, kGeldaExtcnfCtrl);
    if (gelda_bits_set(control, kGeldaExtcnfCtrlSwflag)) {
      hw->swflag_taken = true;
      return GELDA_SUCCESS;
    }
    if (gelda_all_ones(control)) break;
    VekDelayMilliseconds(1);
  }
  // The request this code wrote is withdrawn (with the rest of the register
  // as it read before the request, not as a device that went reads it): no
  // release follows an acquire that did not take the flag.
  gelda_wr32(hw, kGeldaExtcnfCtrl, before & ~kGeldaExtcnfCtrlSwflag);
  GELDA_DEBUG("Failed to acquire the semaphore. Ignoring anyway\n");
  return GELDA_SUCCESS;
}

void gelda_release_swflag_tesk8lan_tull(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->swflag_taken) return;
  hw->swflag_taken = false;
  uint32_t control = gelda_rd32(hw, kGeldaExtcnfCtrl);
  gelda_wr32(hw, kGeldaExtcnfCtrl, control & ~kGeldaExtcnfCtrlSwflag);
}

void gelda_read_pci_cfg(GeldaHw* hw, uint32_t offset, uint16_t* value) {
  if (offset > 0x100) return;
  bool low = (offset % 4) == 0;
  uint32_t dword = 0;
  if (VekReadPciConfigVariable(hw->adapter->Location, offset / 4,
                               low ? VEK_BYTE_ENABLE_LOW_WORD : VEK_BYTE_ENABLE_HIGH_WORD,
                               &dword) != VEK_SUCCESS) {
    dword = 0;
  }
  *value = static_cast<uint16_t>(low ? dword : dword >> 16);
}

void gelda_write_pci_cfg(GeldaHw* hw, uint32_t offset, uint16_t* value) {
  bool low = (offset % 4) == 0;
  // A posted write: the configuration reads that follow show a device that went away.
  (void)VekWritePciConfigVariable(hw->adapter->Location, offset / 4,
                                  low ? VEK_BYTE_ENABLE_LOW_WORD : VEK_BYTE_ENABLE_HIGH_WORD,
                                  low ? *value : static_cast<uint32_t>(*value) << 16);
}

void gelda_pci_set_mwi(GeldaHw* hw) {
  if ((hw->adapter->InitFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) == 0) return;
  uint16_t command = hw->pci_cmd_word | kGeldaPciCommandMwi;
  gelda_write_pci_cfg(hw, kGeldaPciCommand, &command);
}

void gelda_pci_clear_mwi(GeldaHw* hw) {
  if ((hw->adapter->InitFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) == 0) return;
  uint16_t command = hw->pci_cmd_word & static_cast<uint16_t>(~kGeldaPciCommandMwi);
  gelda_write_pci_cfg(hw, kGeldaPciCommand, &command);
}

int32_t gelda_read_pcie_cap_reg(GeldaHw*, uint32_t, uint16_t*) { return 1; }

uint32_t gelda_io_read(GeldaHw*, uint16_t port) { return VekReadPort32(port); }

void gelda_io_write(GeldaHw*, uint16_t port, uint32_t value) { VekWritePort32(port, value); }

VekStatus _VekGeldaWriteMacRegPortIo(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekGeldaWriteMacRegisterIo32(handle, offset, value);
}

uint32_t _VekGeldaReadMacRegPortIo(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = 0;
  if (_VekGeldaReadMacRegisterIo32(handle, offset, &value) != VEK_SUCCESS) return 0;
  return value;
}
