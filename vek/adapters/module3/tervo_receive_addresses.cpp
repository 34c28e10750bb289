// The adapter's receive-address entries as the operation table offers
// them: their count, and one entry set or read with its pools and valid bit.

#include "vek/adapters/module3/module3.h"

namespace {

uint32_t RarLow(uint32_t i) { return i <= 15 ? 0x05400 + 8 * i : 0x0A200 + 8 * i; }
uint32_t RarHigh(uint32_t i) { return i <= 15 ? 0x05404 + 8 * i : 0x0A204 + 8 * i; }

}  // namespace

uint32_t _VekTervoGetNumberOfRarEntries(VekAdapterHandle handle) {
  if (_VekHandleToStructurePtr(handle) == nullptr) return 0;
  return tervo_get_num_rx_addrs(_VekTervoHw(handle));
}

VekStatus _VekTervoSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index) {
  if (_VekHandleToStructurePtr(handle) == nullptr || address == nullptr)
    return VEK_INVALID_PARAMETER;
  return static_cast<VekStatus>(tervo_set_rar(_VekTervoHw(handle), index, address, 0, 1));
}

VekStatus _VekTervoGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address,
                               uint64_t* pool, uint8_t* valid) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || address == nullptr) return VEK_INVALID_PARAMETER;
  if (index >= _VekModuleGetNumberOfRarEntries(handle)) return VEK_INVALID_PARAMETER;
  uint32_t low = _VekReadMacReg(handle, RarLow(index));
  uint32_t high = _VekReadMacReg(handle, RarHigh(index));
  for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(low >> (8 * i));
  for (int i = 0; i < 2; ++i) address[4 + i] = static_cast<uint8_t>(high >> (8 * i));
  if (valid != nullptr) *valid = (high & 0x80000000) != 0 ? 1 : 0;
  if (pool != nullptr) {
    if (adapter->MacType == TERVO_MACTYPE_TA01) {
      *pool = (high >> 18) & 0xF;
    } else {
      *pool = static_cast<uint64_t>(_VekReadMacReg(handle, 0xA604 + 8 * index)) << 32 |
              _VekReadMacReg(handle, 0xA600 + 8 * index);
    }
  }
  return VEK_SUCCESS;
}
