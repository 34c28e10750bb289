// The side-band fabric registers of the ta06 and ta07 controllers, for the
// adapter's callers.

#include "vek/adapters/module3/module3.h"

namespace {

VekStatus _VekTervoReadSBRyvelRegister32Steps(VekAdapterHandle handle, uint32_t offset,
                                              uint32_t destination, uint32_t* value) {
  if ((destination & ~0x7u) != 0 || (offset & 0xFFFF0000) != 0 || value == nullptr)
    return VEK_INVALID_PARAMETER;
  if (tervo_read_ryvel_sb_reg(_VekTervoHw(handle), offset, destination, value) != TERVO_SUCCESS) {
    VekMaskedDebugPrint(0x80, "Error reading from SB Ryvel");
    return 0xC86A4012;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoReadSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value) {
  return _VekTervoAnswered(handle,
                           _VekTervoReadSBRyvelRegister32Steps(handle, offset, destination, value));
}

VekStatus _VekTervoWriteSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value) {
  if ((destination & ~0x7u) != 0 || (offset & 0xFFFF0000) != 0) return VEK_INVALID_PARAMETER;
  if (tervo_write_ryvel_sb_reg(_VekTervoHw(handle), offset, destination, value) != TERVO_SUCCESS) {
    VekMaskedDebugPrint(0x80, "Error reading from SB Ryvel");
    return 0xC86A4012;
  }
  return VEK_SUCCESS;
}
