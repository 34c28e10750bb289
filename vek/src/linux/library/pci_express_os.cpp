// Extended configuration through the OS layer's back ends. A dword goes the
// conventional dword path (the helper driver's PCI requests, or the sysfs
// file, which reaches 4096 bytes for a PCI Express function). Bytes outside
// whole aligned dwords go through the helper driver's byte requests; without
// the driver they are read from their dword and written as exactly those
// bytes, so that write-1-to-clear neighbours are never written.

#include "os/os_calls.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/pci_sysfs.h"
#include "vek/src/pci_access.h"
#include "vek/src/pci_express.h"

namespace {

bool HelperDriverMode() { return Global_OsVariables.DriverMode == 1; }

void Keep(VekStatus* first, VekStatus status) {
  if (*first == VEK_SUCCESS) *first = status;
}

uint32_t Dword(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void PutDword(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

VekStatus _VekOSReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value) {
  return _VekOSReadPciConfig32(location, dwordIndex, value);
}

VekStatus _VekOSWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value) {
  return _VekOSWritePciConfig32(location, dwordIndex, value);
}

VekStatus _VekOsReadPciExDwords(DeviceLocation location, uint32_t* image, uint32_t count,
                                uint32_t* read) {
  if (!HelperDriverMode()) return _VekOSReadPciConfigDwordsSysfs(location, count, image, read);
  uint32_t done = 0;
  VekStatus status = VEK_SUCCESS;
  for (; done < count; ++done) {
    uint32_t value = 0;
    status = _VekOSReadPciExConfig32(location, done, &value);
    if (status != VEK_SUCCESS) break;
    image[done] = value;
  }
  *read = done;
  return status;
}

VekStatus _VekOsReadPciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                     uint8_t* buffer) {
  VekStatus first = VEK_SUCCESS;
  uint32_t end = byteOffset + count;
  for (uint32_t at = byteOffset; at < end;) {
    uint32_t dword = at / 4;
    if (at % 4 == 0 && end - at >= 4) {
      uint32_t value = 0;
      Keep(&first, _VekOSReadPciExConfig32(location, dword, &value));
      PutDword(buffer + (at - byteOffset), value);
      at += 4;
      continue;
    }
    uint32_t stop = dword * 4 + 4 < end ? dword * 4 + 4 : end;
    if (HelperDriverMode()) {
      for (; at < stop; ++at) {
        uint8_t byte = 0;
        Keep(&first, _VekOsSpecReadPciExByteIoctl(location, at, &byte));
        buffer[at - byteOffset] = byte;
      }
      continue;
    }
    uint32_t value = 0;
    Keep(&first, _VekOSReadPciConfig32Sysfs(location, dword, &value));
    for (; at < stop; ++at) buffer[at - byteOffset] = static_cast<uint8_t>(value >> (8 * (at % 4)));
  }
  return first;
}

VekStatus _VekOsWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                      const uint8_t* buffer) {
  VekStatus first = VEK_SUCCESS;
  uint32_t end = byteOffset + count;
  for (uint32_t at = byteOffset; at < end;) {
    uint32_t dword = at / 4;
    if (at % 4 == 0 && end - at >= 4) {
      Keep(&first, _VekOSWritePciExConfig32(location, dword, Dword(buffer + (at - byteOffset))));
      at += 4;
      continue;
    }
    uint32_t stop = dword * 4 + 4 < end ? dword * 4 + 4 : end;
    if (HelperDriverMode()) {
      for (; at < stop; ++at) {
        Keep(&first, _VekOsWritePciExByteIoctl(location, at, buffer[at - byteOffset]));
      }
      continue;
    }
    uint8_t byteEnables = 0;
    uint32_t value = 0;
    for (; at < stop; ++at) {
      byteEnables = static_cast<uint8_t>(byteEnables | 1u << (at % 4));
      value |= static_cast<uint32_t>(buffer[at - byteOffset]) << (8 * (at % 4));
    }
    Keep(&first, _VekOSWritePciConfigVariableSysfs(location, dword, byteEnables, value));
  }
  return first;
}
