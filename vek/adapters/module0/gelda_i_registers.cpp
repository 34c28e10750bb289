// Module 0's register access: the MAC register accessors through the memory
// window and the I/O-BAR window, the register and MSI-X windows with the
// access test of a fresh mapping, the 16-bit PHY accessors and the SFP
// EEPROM bytes.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kLastMemoryOffset = 0x1FFFC;
constexpr uint32_t kLastIoOffset = 0x1FFFF;

// The four bytes lie in the 128 KiB register space; the two oldest
// generations have no registers from 0x5800 to 0xFFFF.
bool MemoryOffsetAllowed(uint64_t member, uint32_t offset) {
  if (offset > kLastMemoryOffset) return false;
  if (member >= 1 && member <= 5 && offset >= 0x5800 && offset <= 0xFFFF) return false;
  return true;
}

uint32_t MemoryOffset(AdapterStructure* adapter, uint32_t offset) {
  return adapter->MacType == 1 ? _VekIGa01TranslateMacRegister(offset) : offset;
}

// The I/O window needs a base and a platform that reaches ports; without
// port access a port cycle would do nothing and report nothing.
VekStatus IoWindowReady(AdapterStructure* adapter, uint32_t offset) {
  if (adapter->IoBase == 0) return VEK_IO_FAILURE;
  if (offset > kLastIoOffset) return VEK_INVALID_MAC_REGISTER;
  if (!VekOsSupportsIoMode()) return VEK_IO_FAILURE;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  offset = MemoryOffset(handle, offset);
  if (!MemoryOffsetAllowed(handle->MacType, offset)) return VEK_INVALID_MAC_REGISTER;
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  offset = MemoryOffset(handle, offset);
  if (!MemoryOffsetAllowed(handle->MacType, offset)) return VEK_INVALID_MAC_REGISTER;
  VekWriteRegister32(handle->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = IoWindowReady(handle, offset);
  if (status != VEK_SUCCESS) return status;
  VekWritePort32(handle->IoBase, offset);
  VekWritePort32(static_cast<uint16_t>(handle->IoBase + 4), value);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = IoWindowReady(handle, offset);
  if (status != VEK_SUCCESS) return status;
  VekWritePort32(handle->IoBase, offset);
  *value = VekReadPort32(static_cast<uint16_t>(handle->IoBase + 4));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaTestRegisterAccess(AdapterStructure* adapter) {
  uint32_t status = 0;
  VekStatus result = _VekGeldaReadMacRegister32(adapter, 0x0008, &status);
  if (result != VEK_SUCCESS) return result;
  if (status == 0xFFFFFFFF) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT,
                        "_VekGeldaTestRegisterAccess: Cannot access to registers - the read "
                        "register value is 0x%X\n",
                        status);
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

// The registers still answer, through whatever road the adapter takes: the
// status register of a device that has fallen off the bus reads all ones.
// A road that refuses the read (port I/O without access) tells nothing of
// the device and is left to the calls that use it.
VekStatus _VekGeldaCheckRegistersAnswer(VekAdapterHandle handle) {
  uint32_t status = 0;
  if (_VekModuleReadMacRegister32(handle, 0x0008, &status) != VEK_SUCCESS) return VEK_SUCCESS;
  if (status == 0xFFFFFFFF) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT, "The device does not answer: its status reads 0x%X\n",
                        status);
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  // A removed device reads 0 under a machine emulator; a live one rarely
  // does, and says so when asked.
  if (status == 0 && _VekConfirmAdapterGone(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  return VEK_SUCCESS;
}

// A mapping that fails the access test is given back before the window is
// cleared, so that the fall-back to the configuration window holds nothing.
VekStatus _VekGeldaGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* mapped,
                                    uint64_t* physical) {
  *physical = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  if (*mapped != 0 || *physical == 0) return VEK_SUCCESS;
  uint32_t length = kGeldaRegisterWindowBytes;
  VekStatus status = VekMmapAddress(mapped, *physical, &length);
  if (status == VEK_SUCCESS) {
    uint64_t window = adapter->RegisterWindow;
    adapter->RegisterWindow = *mapped;
    status = _VekGeldaTestRegisterAccess(adapter);
    adapter->RegisterWindow = window;
    // Release of a window that fails the test: the test's failure is the answer.
    if (status != VEK_SUCCESS) (void)VekUnmapAddress(*mapped, *physical, kGeldaRegisterWindowBytes);
  }
  if (status != VEK_SUCCESS) {
    *mapped = 0;
    *physical = 0;
  }
  return status;
}

uint64_t _VekGeldaGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device) {
  uint64_t member = adapter->MacType;
  if (member <= 59 && member != 31) return 0;
  uint64_t physical = VekGetMemoryResource(device, 2, VEK_RESOURCE_MEMORY);
  if (physical == 0) physical = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  adapter->MsixTablePhysical = physical;
  if (physical == 0) return 0;
  uint32_t length = kGeldaMsixWindowBytes;
  uint64_t mapped = 0;
  if (VekMmapAddress(&mapped, physical, &length) != VEK_SUCCESS) mapped = 0;
  adapter->MsixTable = mapped;
  return mapped;
}

namespace {

// The two oldest generations route their MDIO pins before every access.
VekStatus PrepareOldMdio(VekAdapterHandle handle) {
  if (handle->MacType > 5) return VEK_SUCCESS;
  uint32_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadMacRegister32(handle, 0x0018, &value));
  return _VekModuleWriteMacRegister32(handle, 0x0018, value | 0x0F10);
}

}  // namespace

VekStatus _VekGeldaReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(PrepareOldMdio(handle));
  _VekGeldaDetectPhy(handle);
  if (gelda_read_phy_reg(_VekGeldaHw(handle), reg, value) != GELDA_SUCCESS) {
    return VEK_HARDWARE_FAILURE;
  }
  // All ones from a device that no longer answers is no register value.
  if (*value == 0xFFFF) return _VekGeldaCheckRegistersAnswer(handle);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GELDA_RETURN_ON_FAILURE(PrepareOldMdio(handle));
  _VekGeldaDetectPhy(handle);
  return gelda_write_phy_reg(_VekGeldaHw(handle), reg, value) == GELDA_SUCCESS
             ? VEK_SUCCESS
             : VEK_HARDWARE_FAILURE;
}

VekStatus _VekGeldaReadI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t* value) {
  return gelda_read_sfp_data_byte(_VekGeldaHw(handle), byteOffset, value) == GELDA_SUCCESS
             ? VEK_SUCCESS
             : VEK_SFP_EEPROM_ACCESS_FAILED;
}

VekStatus _VekGeldaWriteI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t value) {
  return gelda_write_sfp_data_byte(_VekGeldaHw(handle), byteOffset, value) == GELDA_SUCCESS
             ? VEK_SUCCESS
             : VEK_SFP_EEPROM_ACCESS_FAILED;
}
