// Register access with a trace line per access: MAC registers in three
// widths, PHY registers flat and paged, mPHY and side-band registers. The
// modules reach their registers through the _VekModule forms (one call to
// the record's slot); the public functions are the handle test in front of
// them. A MAC-register read of all ones is where a gone device shows.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/debug_log.h"

// The trace's mask test, made here: an access that is not traced costs no
// call (VekMaskedDebugPrint makes the same test again).
namespace {
inline bool Traced(uint32_t mask) {
  return (mask & (Global_DebugPrintMask | Global_SdkDebugPrintMask)) != 0;
}

// A read of all ones, of the width read: the device may be gone (a record
// already found gone is not asked again).
__attribute__((noinline)) bool GoneAfterAllOnes(AdapterStructure* adapter) {
  return _VekConfirmAdapterGone(adapter);
}
}  // namespace

/* MAC registers: a failing access is not traced. */

// The 32-bit read, inlined into the public read as well: a program's
// register read is one call to the slot beside the checks.
static __attribute__((always_inline)) inline VekStatus ReadMac32(AdapterStructure* adapter,
                                                                 uint32_t offset, uint32_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.ReadMacRegister32 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReadMacRegister32(adapter, offset, value);
  if (status != VEK_SUCCESS) return status;
  if (__builtin_expect(*value == 0xFFFFFFFFu, 0)) (void)GoneAfterAllOnes(adapter);  // marks it
  if (__builtin_expect(Traced(VEK_DEBUG_REG_READ), 0)) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read  MAC Register offset 0x%08x = 0x%08x\n", offset,
                        *value);
  }
  return VEK_SUCCESS;
}

VekStatus _VekModuleReadMacRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t* value) {
  return ReadMac32(adapter, offset, value);
}

VekStatus _VekModuleReadMacRegister16(AdapterStructure* adapter, uint32_t offset, uint16_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.ReadMacRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReadMacRegister16(adapter, offset, value);
  if (status != VEK_SUCCESS) return status;
  if (*value == 0xFFFFu) (void)GoneAfterAllOnes(adapter);  // marks it
  VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read MAC Register (16-bit) offset 0x%08x = 0x%04x\n",
                      offset, (uint32_t)*value);
  return VEK_SUCCESS;
}

VekStatus _VekModuleReadMacRegister8(AdapterStructure* adapter, uint32_t offset, uint8_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.ReadMacRegister8 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.ReadMacRegister8(adapter, offset, value);
  if (status != VEK_SUCCESS) return status;
  if (*value == 0xFFu) (void)GoneAfterAllOnes(adapter);  // marks it
  VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read MAC Register (8-bit) offset 0x%08x = 0x%02x\n",
                      offset, (uint32_t)*value);
  return VEK_SUCCESS;
}

// Writes go out even to a gone device: the bus drops them, and what the
// module gives back (a semaphore, an ownership) it has still given back
// should the device answer again.
VekStatus _VekModuleWriteMacRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.WriteMacRegister32 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.WriteMacRegister32(adapter, offset, value);
  if (__builtin_expect(Traced(VEK_DEBUG_REG_WRITE), 0) && status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register offset 0x%08x = 0x%08x\n", offset,
                        value);
  }
  return status;
}

VekStatus _VekModuleWriteMacRegister16(AdapterStructure* adapter, uint32_t offset, uint16_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.WriteMacRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.WriteMacRegister16(adapter, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register (16-bit) offset 0x%08x = 0x%04x\n",
                        offset, (uint32_t)value);
  }
  return status;
}

VekStatus _VekModuleWriteMacRegister8(AdapterStructure* adapter, uint32_t offset, uint8_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Functions.WriteMacRegister8 == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = adapter->Functions.WriteMacRegister8(adapter, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register (8-bit) offset 0x%08x = 0x%02x\n",
                        offset, (uint32_t)value);
  }
  return status;
}

// A program's read of a gone device fails at once (its writes still go
// out, as the module's do); from within another public call an access
// answers as the module's road does, and the outer call answers for the
// device.
inline bool GoneForCaller(VekAdapterHandle handle) {
  // No record gone: one global load on the healthy path.
  return __builtin_expect(Global_VekGoneRecords != 0, 0) && handle->Gone != 0 &&
         Global_VekPublicCallDepth == 0;
}

namespace {

// A read of all ones on the healthy road: the device is asked once.
__attribute__((noinline, cold)) VekStatus AllOnesRead(VekAdapterHandle handle, VekStatus status) {
  (void)GoneAfterAllOnes(handle);  // marks it
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

// The road with a record gone, the trace on or no slot.
__attribute__((noinline)) VekStatus CheckedRead32(VekAdapterHandle handle, uint32_t offset,
                                                  uint32_t* value) {
  if (__builtin_expect(GoneForCaller(handle), 0)) {
    *value = 0xFFFFFFFFu;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  VekStatus status = ReadMac32(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

}  // namespace

VekStatus VekReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  // The healthy untraced read, no record gone: the slot and two compares.
  VekStatus (*read)(AdapterStructure*, uint32_t, uint32_t*) = handle->Functions.ReadMacRegister32;
  if (__builtin_expect(read == nullptr || Global_VekGoneRecords != 0, 0) ||
      __builtin_expect(Traced(VEK_DEBUG_REG_READ), 0)) {
    return CheckedRead32(handle, offset, value);
  }
  VekStatus status = read(handle, offset, value);
  if (__builtin_expect(status != VEK_SUCCESS || *value != 0xFFFFFFFFu, 1)) return status;
  return AllOnesRead(handle, status);
}

VekStatus VekReadMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (__builtin_expect(GoneForCaller(handle), 0)) {
    *value = 0xFFFFu;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  VekStatus status = _VekModuleReadMacRegister16(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

VekStatus VekReadMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (__builtin_expect(GoneForCaller(handle), 0)) {
    *value = 0xFFu;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  VekStatus status = _VekModuleReadMacRegister8(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

VekStatus VekWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = _VekModuleWriteMacRegister32(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

VekStatus VekWriteMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = _VekModuleWriteMacRegister16(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

VekStatus VekWriteMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = _VekModuleWriteMacRegister8(handle, offset, value);
  return GoneForCaller(handle) ? VEK_CANNOT_ACCESS_REGISTERS : status;
}

uint32_t _VekReadMacReg(AdapterStructure* adapter, uint32_t offset) {
  uint32_t value = 0;
  // Any value the caller holds: a handle that is not live reads 0.
  if (!VEK_HANDLE_VALID(adapter)) return 0;
  if (_VekModuleReadMacRegister32(adapter, offset, &value) != VEK_SUCCESS) return 0;
  return value;
}

uint64_t _VekRead64BitMacReg(AdapterStructure* adapter, uint32_t offset) {
  uint64_t low = _VekReadMacReg(adapter, offset);
  uint64_t high = _VekReadMacReg(adapter, offset + 4);
  return high << 32 | low;
}

/* PHY, mPHY and side-band registers: an empty slot or a failing operation
   is traced as a failed access. */

namespace {
// The operation's result, or the empty slot's.
template <class Slot, class... Args>
VekStatus Call(AdapterStructure* adapter, Slot slot, Args... args) {
  if (slot == nullptr) return VEK_NOT_IMPLEMENTED;
  return slot(adapter, args...);
}
}  // namespace

VekStatus _VekModuleReadPhyRegister16(AdapterStructure* adapter, uint32_t reg, uint16_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.ReadPhyRegister16, reg, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read PHY Register offset 0x%08x = 0x%04x\n", reg,
                        (uint32_t)*value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read PHY Register offset 0x%08x\n", reg);
  return status;
}

VekStatus _VekModuleReadPhyRegister16Ex(AdapterStructure* adapter, uint32_t page, uint32_t reg,
                                        uint16_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.ReadPhyRegister16Ex, page, reg, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ,
                        "Read PHY Register page 0x%04x, offset 0x%08x = 0x%04x\n", page, reg,
                        (uint32_t)*value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ,
                      "FAILED to read PHY Register page 0x%04x, offset 0x%08x\n", page, reg);
  return status;
}

VekStatus _VekModuleWritePhyRegister16(AdapterStructure* adapter, uint32_t reg, uint16_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.WritePhyRegister16, reg, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "Write PHY Register offset 0x%08x = 0x%04x\n", reg,
                        (uint32_t)value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "FAILED to Write PHY Register offset 0x%08x\n", reg);
  return status;
}

VekStatus _VekModuleWritePhyRegister16Ex(AdapterStructure* adapter, uint32_t page, uint32_t reg,
                                         uint16_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.WritePhyRegister16Ex, page, reg, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE,
                        "Write PHY Register page 0x%04x, offset 0x%08x = 0x%04x\n", page, reg,
                        (uint32_t)value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE,
                      "FAILED to Write PHY Register page 0x%04x, offset 0x%08x\n", page, reg);
  return status;
}

VekStatus _VekModuleReadMphyRegister32(AdapterStructure* adapter, uint32_t offset,
                                       uint32_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.ReadMphyRegister32, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read mPHY Register offset 0x%08x = 0x%04x\n", offset,
                        *value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read mPHY Register offset 0x%08x\n", offset);
  return status;
}

VekStatus _VekModuleWriteMphyRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t value,
                                        uint8_t laneFlag) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = Call(adapter, adapter->Functions.WriteMphyRegister32, offset, value, laneFlag);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "Write mPHY Register offset 0x%08x = 0x%04x\n", offset,
                        value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "FAILED to Write mPHY Register offset 0x%08x\n", offset);
  return status;
}

VekStatus _VekModuleReadSideBandRyvelRegister32(AdapterStructure* adapter, uint32_t offset,
                                                uint32_t destination, uint32_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status =
      Call(adapter, adapter->Functions.ReadSideBandRyvelRegister32, offset, destination, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read SB RYVEL Register offset 0x%08x = 0x%08x\n",
                        offset, *value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read SB RYVEL Register offset 0x%08x\n",
                      offset);
  return status;
}

VekStatus _VekModuleWriteSideBandRyvelRegister32(AdapterStructure* adapter, uint32_t offset,
                                                 uint32_t destination, uint32_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status =
      Call(adapter, adapter->Functions.WriteSideBandRyvelRegister32, offset, destination, value);
  if (status == VEK_SUCCESS) {
    // The value, not the destination.
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "Written SB RYVEL Register offset 0x%08x = 0x%08x\n",
                        offset, value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "FAILED to write SB RYVEL Register offset 0x%08x\n",
                      offset);
  return status;
}

VekStatus VekReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadPhyRegister16(handle, reg, value));
}

VekStatus VekReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadPhyRegister16Ex(handle, page, reg, value));
}

VekStatus VekWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWritePhyRegister16(handle, reg, value));
}

VekStatus VekWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                  uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWritePhyRegister16Ex(handle, page, reg, value));
}

VekStatus VekReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadMphyRegister32(handle, offset, value));
}

VekStatus VekWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                 uint8_t laneFlag) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWriteMphyRegister32(handle, offset, value, laneFlag));
}

VekStatus VekReadSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadSideBandRyvelRegister32(handle, offset, destination, value));
}

VekStatus VekWriteSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWriteSideBandRyvelRegister32(handle, offset, destination, value));
}

/* The adapter's own configuration space. */

VekStatus _VekModuleReadPciConfig32(AdapterStructure* adapter, uint32_t dword, uint32_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Gone != 0) {
    *value = 0xFFFFFFFFu;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  VekStatus status = VekReadPciConfig32(adapter->Location, dword, value);
  // A virtual function's dword 0 reads all ones while it is there.
  bool suspicious = status != VEK_SUCCESS ||
                    (dword == 0 && adapter->Location.Virtual != 1 && (*value & 0xFFFFu) == 0xFFFFu);
  if (suspicious && _VekConfirmAdapterGone(adapter)) return VEK_CANNOT_ACCESS_REGISTERS;
  return status;
}

VekStatus _VekModuleWritePciConfig32(AdapterStructure* adapter, uint32_t dword, uint32_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (adapter->Gone != 0) return VEK_CANNOT_ACCESS_REGISTERS;
  VekStatus status = VekWritePciConfig32(adapter->Location, dword, value);
  if (status != VEK_SUCCESS && _VekConfirmAdapterGone(adapter)) return VEK_CANNOT_ACCESS_REGISTERS;
  return status;
}
