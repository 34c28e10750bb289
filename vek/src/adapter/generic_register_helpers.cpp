// Register and interrupt-capability helpers that the modules install or
// call: the MSI and MSI-X capabilities, the MSI-X table and paged PHY
// registers.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"

namespace {

const uint8_t kCapabilityMsi = 0x05;
const uint8_t kCapabilityMsiX = 0x11;
const uint32_t kFirstBarDword = 4;  // configuration offset 0x10
const uint32_t kBarCount = 6;
const uint32_t kBarTypeBits = 0x6;  // bits 2-1: 64-bit memory BAR when not 0
const uint32_t kBirBits = 0x7;

uint32_t Dword(const uint8_t* image, uint32_t offset) {
  uint32_t value = 0;
  memcpy(&value, image + offset, sizeof(value));
  return value;
}

// The first 4096 bytes of the function's configuration space; what cannot
// be read (beyond a conventional function's 256 bytes) stays zero.
void ReadConfigurationSpace(const AdapterStructure* adapter, uint8_t* image) {
  memset(image, 0, VEK_PCIEX_CONFIG_BYTES);
  // Beyond a conventional function's 256 bytes the read fails; zeros stay.
  (void)VekReadPciExConfigspace(adapter->Location, 0, VEK_PCIEX_CONFIG_BYTES, image);
}

}  // namespace

VekStatus _VekGenericReadMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->MsixTable == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  *value = VekReadRegister32(handle->MsixTable + 4ull * index);
  return VEK_SUCCESS;
}

VekStatus _VekGenericWriteMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (handle->MsixTable == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  VekWriteRegister32(handle->MsixTable + 4ull * index, value);
  return VEK_SUCCESS;
}

VekStatus _VekGenericGetMsiCapabilities(VekAdapterHandle handle, uint32_t* capabilityOffset,
                                        uint8_t* present) {
  if (!VEK_HANDLE_VALID(handle) || capabilityOffset == nullptr || present == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  *capabilityOffset = 0;
  *present = 0;
  uint8_t image[VEK_PCIEX_CONFIG_BYTES];
  ReadConfigurationSpace(handle, image);
  if (VekFindPciExCapability(image, kCapabilityMsi, capabilityOffset) != nullptr) *present = 1;
  return VEK_SUCCESS;
}

VekStatus _VekGenericGetMsiXCapabilities(VekAdapterHandle handle, uint32_t* interruptMask,
                                         uint64_t* tableBarAddress, uint32_t* tableOffset,
                                         uint32_t* capabilityOffset, uint8_t* present) {
  if (!VEK_HANDLE_VALID(handle) || interruptMask == nullptr || tableBarAddress == nullptr ||
      tableOffset == nullptr || capabilityOffset == nullptr || present == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  *present = 0;
  *interruptMask = 0;
  uint8_t image[VEK_PCIEX_CONFIG_BYTES];
  ReadConfigurationSpace(handle, image);
  uint32_t offset = 0;
  if (VekFindPciExCapability(image, kCapabilityMsiX, &offset) == nullptr) {
    *tableBarAddress = 0;
    *tableOffset = 0;
    return VEK_SUCCESS;
  }
  *capabilityOffset = offset;

  uint32_t table = Dword(image, offset + 4);
  uint32_t bir = table & kBirBits;
  // BIR values 6 and 7 name no BAR; the address stays 0 for them.
  uint64_t bar = 0;
  if (bir < kBarCount) {
    uint32_t barDword = kFirstBarDword + bir;
    uint32_t low = Dword(image, 4 * barDword);
    bar = low;
    // The upper half of a 64-bit BAR is the next BAR; the last BAR has none.
    if ((low & kBarTypeBits) != 0 && bir + 1 < kBarCount) {
      bar |= static_cast<uint64_t>(Dword(image, 4 * (barDword + 1))) << 32;
    }
  }
  *tableBarAddress = bar;
  *tableOffset = table & ~kBirBits;
  *present = 1;
  *interruptMask = VekGetAdapterMsiXInterruptMask(handle);
  return VEK_SUCCESS;
}

VekStatus _VekGenericReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                         uint16_t* value) {
  return VekReadPhyRegister16(handle, (page << 5) | (reg & 0x1F), value);
}

VekStatus _VekGenericWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                          uint16_t value) {
  return VekWritePhyRegister16(handle, (page << 5) | (reg & 0x1F), value);
}
