// The library's generic transmit and receive descriptor and its copies to
// and from a ring in DMA memory. Descriptor types 0 to 3 are 16 bytes, the
// others 32.
//
// A ring is mapped memory, so it is always read and written through the OS
// layer's copies, also when the caller asks for direct use of a ring mapped
// into the process: the fetch then hands out the local copy, and the return
// writes it back, so that a caller that changes the descriptor between the
// two still reaches the ring.

#include "vek/src/adapter/adapter_interface.h"

namespace {

uint32_t DescriptorBytes(uint32_t type) { return type <= 3 ? 16u : 32u; }

}  // namespace

VEK_DESCRIPTOR* _VekSwapGenericDescriptor(VEK_DESCRIPTOR* descriptor, uint32_t type) {
  (void)type;  // the device and the host share byte order
  return descriptor;
}

void _VekReturnGenericDescriptor(void* descriptorMemory, VEK_DESCRIPTOR* descriptor, uint32_t type,
                                 uint8_t direct) {
  (void)direct;
  if (descriptorMemory == nullptr || descriptor == nullptr) return;
  VekUtoKMemcpy(descriptorMemory, descriptor, DescriptorBytes(type));
}

VEK_DESCRIPTOR* _VekFetchGenericDescriptor(void* descriptorMemory, VEK_DESCRIPTOR* local,
                                           uint32_t type, uint8_t direct) {
  (void)direct;
  if (descriptorMemory == nullptr || local == nullptr) return local;
  VekKtoUMemcpy(local, descriptorMemory, DescriptorBytes(type));
  return local;
}

void _VekDebugPrintDescriptor(VEK_DESCRIPTOR* descriptor, uint32_t type) {
  if (descriptor == nullptr) return;
  if (type <= 3) {
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " LowPart.LowDword:\t%08X LowPart.HighDword:\t%08X\n",
                        descriptor->LowPart.LowDword, descriptor->LowPart.HighDword);
    VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " HighPart.LowDword:\t%08X HighPart.HighDword:\t%08X\n",
                        descriptor->HighPart.LowDword, descriptor->HighPart.HighDword);
    return;
  }
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " PartOne.LowDword:\t%08X LowPart.HighDword:\t%08X\n",
                      descriptor->PartOne.LowDword, descriptor->PartOne.HighDword);
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " PartTwo.LowDword:\t%08X HighPart.HighDword:\t%08X\n",
                      descriptor->PartTwo.LowDword, descriptor->PartTwo.HighDword);
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " PartThree.LowDword:\t%08X PartThree.HighDword:\t%08X\n",
                      descriptor->PartThree.LowDword, descriptor->PartThree.HighDword);
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, " PartFour.LowDword:\t%08X PartFour.HighDword:\t%08X\n",
                      descriptor->PartFour.LowDword, descriptor->PartFour.HighDword);
}
