// Public access to the 4096 bytes of PCI Express configuration space:
// dwords, masked dwords, byte ranges, 8- and 16-bit writes and whole images.

#include <string.h>

#include "vek/src/device_records.h"
#include "vek/src/pci_access.h"
#include "vek/src/pci_express.h"

VekStatus VekReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value) {
  if (value == nullptr || dwordIndex >= VEK_PCIEX_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  return _VekOSReadPciExConfig32(location, dwordIndex, value);
}

VekStatus VekWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value) {
  if (dwordIndex >= VEK_PCIEX_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  return _VekOSWritePciExConfig32(location, dwordIndex, value);
}

VekStatus VekReadPciExConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                     uint8_t byteEnables, uint32_t* value) {
  VekStatus status = VekReadPciExConfig32(location, dwordIndex, value);
  if (value != nullptr) {
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      if ((byteEnables & (1u << i)) != 0) mask |= 0xFFu << (8 * i);
    }
    *value &= mask;
  }
  return status;
}

VekStatus VekWritePciExConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                      uint8_t byteEnables, uint32_t value) {
  if (dwordIndex >= VEK_PCIEX_CONFIG_DWORDS) return VEK_INVALID_PARAMETER;
  byteEnables &= VEK_BYTE_ENABLE_DWORD;
  uint32_t offset = dwordIndex * 4;
  switch (byteEnables) {
    case VEK_BYTE_ENABLE_DWORD:
      return VekWritePciExConfig32(location, dwordIndex, value);
    case VEK_BYTE_ENABLE_LOW_WORD:
      return VekWritePciExConfig16(location, offset, static_cast<uint16_t>(value));
    case VEK_BYTE_ENABLE_HIGH_WORD:
      return VekWritePciExConfig16(location, offset + 2, static_cast<uint16_t>(value >> 16));
    case 0:
      // Nothing selected: nothing is written, and that is no success.
      return VEK_INVALID_PARAMETER;
    default:
      break;
  }
  VekStatus first = VEK_SUCCESS;
  for (uint32_t k = 0; k < 4; ++k) {
    if ((byteEnables & (1u << k)) == 0) continue;
    VekStatus status =
        VekWritePciExConfig8(location, offset + k, static_cast<uint8_t>(value >> (8 * k)));
    if (first == VEK_SUCCESS) first = status;
  }
  return first;
}

VekStatus VekReadPciExConfigspace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                  void* buffer) {
  if (static_cast<uint64_t>(byteOffset) + count > VEK_PCIEX_CONFIG_BYTES) {
    return VEK_INVALID_PARAMETER;
  }
  if (count == 0) return VEK_SUCCESS;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  return _VekOsReadPciExConfigSpace(location, byteOffset, count, static_cast<uint8_t*>(buffer));
}

VekStatus VekWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                   const void* buffer) {
  if (static_cast<uint64_t>(byteOffset) + count > VEK_PCIEX_CONFIG_BYTES) {
    return VEK_INVALID_PARAMETER;
  }
  if (count == 0) return VEK_SUCCESS;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  return _VekOsWritePciExConfigSpace(location, byteOffset, count,
                                     static_cast<const uint8_t*>(buffer));
}

VekStatus VekWritePciExConfig8(DeviceLocation location, uint32_t byteOffset, uint8_t value) {
  if (byteOffset > VEK_PCIEX_CONFIG_BYTES - 1) return VEK_INVALID_PARAMETER;
  return VekWritePciExConfigSpace(location, byteOffset, 1, &value);
}

VekStatus VekWritePciExConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t value) {
  if (byteOffset > VEK_PCIEX_CONFIG_BYTES - 2) return VEK_INVALID_PARAMETER;
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return VekWritePciExConfigSpace(location, byteOffset, sizeof(bytes), bytes);
}

VekStatus _VekReadPciExDwords(DeviceLocation location, uint32_t* image, uint32_t count,
                              uint32_t* read) {
  memset(image, 0, static_cast<size_t>(count) * sizeof(uint32_t));
  // Past the space's last dword a dword read is refused.
  const uint32_t reachable = count < VEK_PCIEX_CONFIG_DWORDS ? count : VEK_PCIEX_CONFIG_DWORDS;
  uint32_t done = 0;
  VekStatus status = _VekOsReadPciExDwords(location, image, reachable, &done);
  // A failed read leaves its dword 0, as does every dword after it.
  if (done < reachable) memset(image + done, 0, static_cast<size_t>(reachable - done) * 4);
  if (status == VEK_SUCCESS && reachable < count) status = VEK_INVALID_PARAMETER;
  if (read != nullptr) *read = done;
  return status;
}

VekStatus VekGetPciExDeviceInformation(DeviceLocation location, uint32_t* image,
                                       uint32_t dwordCount) {
  if (image == nullptr || dwordCount < 1 || dwordCount > VEK_PCIEX_CONFIG_DWORDS) {
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekReadPciExDwords(location, image, dwordCount, nullptr);
  uint16_t substitute = 0;
  if (VekGetSubstitutedDeviceId(&location, &substitute) == VEK_SUCCESS) {
    image[0] = static_cast<uint32_t>(substitute) << 16 | VEK_MAKER_PCI_VENDOR_ID;
  }
  return status;
}

bool _VekIsMultiFunctionDevice(DeviceLocation location) {
  uint32_t header = 0;
  if (VekReadPciExConfig32(location, 3, &header) != VEK_SUCCESS) return false;
  // All ones is what an absent function answers, not a header type.
  return header != 0xFFFFFFFFu && (header & (1u << 23)) != 0;
}

uint16_t _VekReadPciExWordAt(DeviceLocation location, uint32_t byteOffset) {
  uint8_t bytes[2] = {};
  if (VekReadPciExConfigspace(location, byteOffset, sizeof(bytes), bytes) != VEK_SUCCESS) return 0;
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

VekStatus _VekWritePciExWordAt(DeviceLocation location, uint32_t byteOffset, uint16_t value) {
  return VekWritePciExConfig16(location, byteOffset, value);
}
