// The adapter's offload-capability word, by generation.

#include "vek/adapters/module3/module3.h"

VekStatus _VekTervoInitializeOffloadCapabilities(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint64_t macType = adapter->MacType;
  uint32_t capabilities;
  if (macType < TERVO_MACTYPE_TA02 || macType > 0x30063) {
    capabilities = 0x0010205D;
  } else if (macType == TERVO_MACTYPE_TA02 && _VekTervoHw(handle)->revision_id == 2) {
    capabilities = 0x7FFF605D | 0x8000;
  } else if (macType == TERVO_MACTYPE_TA05) {
    capabilities = 0x5FFF605D | 0x8000;
  } else {
    capabilities = 0xFFF605D | 0x8000;
  }
  adapter->OffloadCapabilities = capabilities;
  return VEK_SUCCESS;
}
