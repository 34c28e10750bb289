// The modules' identity checks over one image of the PCI header: how the
// image is read or built, allocated and freed is the same for every family;
// only the test of the image is the module's.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

namespace {

// The zeroing matters because the readers fill only the first 64 of the 256 bytes; a module's test
// that looks further sees zeros instead of leftover heap contents. The caller owns the block and
// gives it back through FreeImage.
uint8_t* AllocateImage(const VekIdentityMemory* memory) {
  void* block = memory != nullptr ? memory->allocate(VEK_IDENTITY_IMAGE_BYTES)
                                  : VEK_ALLOCATE(VEK_IDENTITY_IMAGE_BYTES);
  if (block != nullptr) memset(block, 0, VEK_IDENTITY_IMAGE_BYTES);
  return static_cast<uint8_t*>(block);
}

// Must get the same memory argument as the AllocateImage call, so that a block returns to the
// allocator it came from.
void FreeImage(uint8_t* image, const VekIdentityMemory* memory) {
  if (memory != nullptr) {
    memory->release(image);
  } else {
    VEK_FREE(image);
  }
}

// The header from the device record of a library location, else from the
// location's configuration space.
VekStatus ReadImage(DeviceLocation* location, uint8_t* image) {
  PCI_DEVICE* header = reinterpret_cast<PCI_DEVICE*>(image);
  if (VekIsDeviceLocationAVekDeviceLocation(location)) {
    VEK_DEVICE device = {};
    VekStatus status = VekGetDeviceInformation(*location, &device);
    if (status != VEK_SUCCESS) return status;
    // The device record is a local copy, so the header has to be built from it before this
    // function returns.
    return VekGetPciDeviceFromVekDevice(&device, header);
  }
  return VekGetPciDeviceInformation(*location, header->ConfigDword, VEK_PCI_HEADER_DWORDS);
}

}  // namespace

bool _VekIsSupportedDeviceByIdentity(DeviceLocation* location, VekIdentityTest test,
                                     const VekIdentityMemory* memory) {
  if (location == nullptr || test == nullptr) return false;
  uint8_t* image = AllocateImage(memory);
  if (image == nullptr) return false;
  // The && keeps the test from ever seeing an image whose read failed, while the image is still
  // freed on the next line either way.
  bool supported = ReadImage(location, image) == VEK_SUCCESS && test(image);
  FreeImage(image, memory);
  return supported;
}

bool _VekIsSupportedIdentity(const VendorInformation* identity, VekIdentityTest test,
                             const VekIdentityMemory* memory) {
  if (identity == nullptr || test == nullptr) return false;
  uint8_t* image = AllocateImage(memory);
  if (image == nullptr) return false;
  // The copies keep the host's byte order, which on a little-endian machine is the header's own:
  // vendor id 0x1234 becomes 34 12 at offset 0. Fields not copied here, such as the class code
  // after the revision, stay zero, so a test used on this path can decide only by these five
  // values.
  memcpy(image + 0x00, &identity->VendorId, 2);
  memcpy(image + 0x02, &identity->DeviceId, 2);
  image[0x08] = identity->RevisionId;
  memcpy(image + 0x2C, &identity->SubsystemVendorId, 2);
  memcpy(image + 0x2E, &identity->SubsystemId, 2);
  bool supported = test(image);
  FreeImage(image, memory);
  return supported;
}

VekStatus _VekGetMacTypeByIdentity(DeviceLocation* location, uint64_t* macType,
                                   VekIdentityMacType typeOf, const VekIdentityMemory* memory) {
  // Cleared before the arguments are checked, so every failing return leaves 0, the value for "not
  // typed", rather than the caller's old content.
  if (macType != nullptr) *macType = 0;
  if (location == nullptr || macType == nullptr || typeOf == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t* image = AllocateImage(memory);
  if (image == nullptr) return VEK_INVALID_PCI_SLOT;
  // Reads configuration space for every location, without the device-record branch that ReadImage
  // has.
  VekStatus status = VekGetPciDeviceInformation(*location, reinterpret_cast<uint32_t*>(image),
                                                VEK_PCI_HEADER_DWORDS);
  if (status == VEK_SUCCESS) *macType = typeOf(image);
  FreeImage(image, memory);
  return status;
}
