// The ULT data: the bit-reversed fields of the two fuse registers 0x5B7C
// and 0x5B80 of the generations from member 60 on.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/debug_log.h"

namespace {

uint32_t Read(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

uint32_t Field(uint64_t raw, uint32_t low, uint32_t high) {
  uint32_t width = high - low + 1;
  return static_cast<uint32_t>((raw >> low) & ((1ull << width) - 1));
}

uint32_t Reversed(uint64_t raw, uint32_t low, uint32_t high) {
  return _VekBitSwap(Field(raw, low, high), high - low + 1);
}

}  // namespace

VekStatus _VekGeldaGetUltData(VekAdapterHandle handle, void* record) {
  if (!VEK_HANDLE_VALID(handle) || record == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->MacType < 60) return VEK_NOT_IMPLEMENTED;
  uint64_t raw = static_cast<uint64_t>(Read(handle, 0x5B80)) << 32 | Read(handle, 0x5B7C);
  if (raw == 0) return VEK_NOT_IMPLEMENTED;
  uint8_t* ult = static_cast<uint8_t*>(record);
  ult[0] = 0;
  memcpy(ult + 8, &raw, sizeof(raw));
  ult[16] = static_cast<uint8_t>(Reversed(raw, 0, 1));
  ult[17] = static_cast<uint8_t>(Reversed(raw, 2, 5));
  ult[18] = static_cast<uint8_t>(Reversed(raw, 6, 11));
  uint16_t wafer = static_cast<uint16_t>(Reversed(raw, 12, 21));
  memcpy(ult + 20, &wafer, sizeof(wafer));
  uint32_t c = Reversed(raw, 22, 35);
  uint32_t high = c >> 4;
  memcpy(ult + 24, &high, sizeof(high));
  ult[28] = static_cast<uint8_t>(c & 0xF);
  ult[29] = static_cast<uint8_t>(Reversed(raw, 36, 42));
  ult[31] = static_cast<uint8_t>(Reversed(raw, 43, 49));
  ult[33] = static_cast<uint8_t>(Field(raw, 50, 50));
  ult[30] = 0;
  ult[32] = 0;
  if ((ult[29] & 0x40) != 0) {
    ult[29] &= static_cast<uint8_t>(~0x40u);
    ult[30] = 1;
  }
  if ((ult[31] & 0x40) != 0) {
    ult[31] &= static_cast<uint8_t>(~0x40u);
    ult[32] = 1;
  }
  if (ult[17] < 6 || ult[17] > 12) return VEK_NOT_IMPLEMENTED;
  ult[0] = 1;
  return VEK_SUCCESS;
}
