// The driver-loaded bit of the extended device control register, which tells
// the firmware that a driver owns the port.

#include "vek/adapters/module3/module3.h"

VekStatus _VekTervoSetDriverLoadedBit(VekAdapterHandle handle, uint8_t on) {
  uint32_t value = _VekReadMacReg(handle, TERVO_CTRL_EXT);
  value = on ? value | 0x10000000 : value & ~0x10000000u;
  return _VekModuleWriteMacRegister32(handle, TERVO_CTRL_EXT, value);
}
