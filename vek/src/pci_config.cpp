// Public PCI configuration access on conventional space (dwords 0 to 63).

#include <string.h>

#include "vek/src/device_records.h"
#include "vek/src/pci_access.h"

VekStatus VekReadPciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value) {
  if (value == nullptr || dwordIndex >= VEK_PCI_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  return _VekOSReadPciConfig32(location, dwordIndex, value);
}

VekStatus VekWritePciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value) {
  if (dwordIndex >= VEK_PCI_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  return _VekOSWritePciConfig32(location, dwordIndex, value);
}

namespace {

uint32_t ByteEnableMask(uint8_t byteEnables) {
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    if ((byteEnables & (1u << i)) != 0) mask |= 0xFFu << (8 * i);
  }
  return mask;
}

}  // namespace

VekStatus VekReadPciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                   uint8_t byteEnables, uint32_t* value) {
  VekStatus status = VekReadPciConfig32(location, dwordIndex, value);
  if (value != nullptr) *value &= ByteEnableMask(byteEnables);
  return status;
}

VekStatus VekWritePciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                    uint8_t byteEnables, uint32_t value) {
  if (dwordIndex >= VEK_PCI_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  return _VekOSWritePciConfigVariable(location, dwordIndex, byteEnables, value);
}

// A 16-bit register sits in the lower (offset mod 4 = 0) or upper (2) half
// of its dword; an odd offset names no register.
VekStatus _VekReadPciConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t* value) {
  if (value == nullptr || byteOffset > 255 || (byteOffset & 1) != 0) return VEK_INVALID_PARAMETER;
  bool upper = (byteOffset % 4) != 0;
  uint32_t dword = 0;
  VekStatus status = VekReadPciConfigVariable(
      location, byteOffset / 4, upper ? VEK_BYTE_ENABLE_HIGH_WORD : VEK_BYTE_ENABLE_LOW_WORD,
      &dword);
  *value = static_cast<uint16_t>(upper ? dword >> 16 : dword);
  return status;
}

VekStatus _VekWritePciConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t value) {
  if (byteOffset > 255 || (byteOffset & 1) != 0) return VEK_INVALID_PARAMETER;
  bool upper = (byteOffset % 4) != 0;
  return VekWritePciConfigVariable(location, byteOffset / 4,
                                   upper ? VEK_BYTE_ENABLE_HIGH_WORD : VEK_BYTE_ENABLE_LOW_WORD,
                                   upper ? static_cast<uint32_t>(value) << 16 : value);
}

VekStatus _VekFillPciConfigSpec(DeviceLocation location, uint32_t* image, uint32_t count) {
  if (image == nullptr || count < 1 || count > VEK_PCI_CONFIG_DWORDS) {
    return VEK_INVALID_PARAMETER;
  }
  memset(image, 0, count * sizeof(uint32_t));
  VekStatus status = _VekOSReadPciConfigSpace(location, count, image);
  uint16_t substitute = 0;
  if (VekGetSubstitutedDeviceId(&location, &substitute) == VEK_SUCCESS) {
    image[0] = static_cast<uint32_t>(substitute) << 16 | VEK_MAKER_PCI_VENDOR_ID;
  }
  return status;
}

VekStatus VekGetPciDeviceInformation(DeviceLocation location, uint32_t* image,
                                     uint32_t dwordCount) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  return _VekFillPciConfigSpec(location, image, dwordCount);
}
