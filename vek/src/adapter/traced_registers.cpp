// Register access with a trace line per access: MAC registers in three
// widths, PHY registers flat and paged, mPHY and side-band registers. Every
// register access of the family modules comes through here, so the MAC
// paths add nothing but the mask test of the trace to the dispatch.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/debug_log.h"

// The trace's mask test, made here: an access that is not traced costs no
// call (VekMaskedDebugPrint makes the same test again).
namespace {
inline bool Traced(uint32_t mask) {
  return (mask & (Global_DebugPrintMask | Global_SdkDebugPrintMask)) != 0;
}
}  // namespace

/* MAC registers: a failing access is not traced. */

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedReadMacRegister32(VekAdapterHandle handle,
                                                            uint32_t offset, uint32_t* value) {
  VekStatus status = handle->Functions.ReadMacRegister32(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read  MAC Register offset 0x%08x = 0x%08x\n", offset,
                        *value);
  }
  return status;
}
}  // namespace

VekStatus VekReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadMacRegister32 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_READ)) return TracedReadMacRegister32(handle, offset, value);
  return handle->Functions.ReadMacRegister32(handle, offset, value);
}

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedReadMacRegister16(VekAdapterHandle handle,
                                                            uint32_t offset, uint16_t* value) {
  VekStatus status = handle->Functions.ReadMacRegister16(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read MAC Register (16-bit) offset 0x%08x = 0x%04x\n",
                        offset, (uint32_t)*value);
  }
  return status;
}
}  // namespace

VekStatus VekReadMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadMacRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_READ)) return TracedReadMacRegister16(handle, offset, value);
  return handle->Functions.ReadMacRegister16(handle, offset, value);
}

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedReadMacRegister8(VekAdapterHandle handle, uint32_t offset,
                                                           uint8_t* value) {
  VekStatus status = handle->Functions.ReadMacRegister8(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Read MAC Register (8-bit) offset 0x%08x = 0x%02x\n",
                        offset, (uint32_t)*value);
  }
  return status;
}
}  // namespace

VekStatus VekReadMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadMacRegister8 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_READ)) return TracedReadMacRegister8(handle, offset, value);
  return handle->Functions.ReadMacRegister8(handle, offset, value);
}

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedWriteMacRegister32(VekAdapterHandle handle,
                                                             uint32_t offset, uint32_t value) {
  VekStatus status = handle->Functions.WriteMacRegister32(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register offset 0x%08x = 0x%08x\n", offset,
                        value);
  }
  return status;
}
}  // namespace

VekStatus VekWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.WriteMacRegister32 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_WRITE)) return TracedWriteMacRegister32(handle, offset, value);
  return handle->Functions.WriteMacRegister32(handle, offset, value);
}

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedWriteMacRegister16(VekAdapterHandle handle,
                                                             uint32_t offset, uint16_t value) {
  VekStatus status = handle->Functions.WriteMacRegister16(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register (16-bit) offset 0x%08x = 0x%04x\n",
                        offset, (uint32_t)value);
  }
  return status;
}
}  // namespace

VekStatus VekWriteMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.WriteMacRegister16 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_WRITE)) return TracedWriteMacRegister16(handle, offset, value);
  return handle->Functions.WriteMacRegister16(handle, offset, value);
}

namespace {
// The traced access, apart: the untraced one needs no frame of its own.
__attribute__((noinline)) VekStatus TracedWriteMacRegister8(VekAdapterHandle handle,
                                                            uint32_t offset, uint8_t value) {
  VekStatus status = handle->Functions.WriteMacRegister8(handle, offset, value);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE, "Write MAC Register (8-bit) offset 0x%08x = 0x%02x\n",
                        offset, (uint32_t)value);
  }
  return status;
}
}  // namespace

VekStatus VekWriteMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.WriteMacRegister8 == nullptr) return VEK_NOT_IMPLEMENTED;
  // Untraced, the operation's answer is the answer: a tail call.
  if (Traced(VEK_DEBUG_REG_WRITE)) return TracedWriteMacRegister8(handle, offset, value);
  return handle->Functions.WriteMacRegister8(handle, offset, value);
}

/* PHY, mPHY and side-band registers: an empty slot or a failing operation
   is traced as a failed access. */

VekStatus VekReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadPhyRegister16 != nullptr) {
    status = handle->Functions.ReadPhyRegister16(handle, reg, value);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read PHY Register offset 0x%08x = 0x%04x\n", reg,
                        (uint32_t)*value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read PHY Register offset 0x%08x\n", reg);
  return status;
}

VekStatus VekReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadPhyRegister16Ex != nullptr) {
    status = handle->Functions.ReadPhyRegister16Ex(handle, page, reg, value);
  }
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

VekStatus VekWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WritePhyRegister16 != nullptr) {
    status = handle->Functions.WritePhyRegister16(handle, reg, value);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "Write PHY Register offset 0x%08x = 0x%04x\n", reg,
                        (uint32_t)value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "FAILED to Write PHY Register offset 0x%08x\n", reg);
  return status;
}

VekStatus VekWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                  uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WritePhyRegister16Ex != nullptr) {
    status = handle->Functions.WritePhyRegister16Ex(handle, page, reg, value);
  }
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

VekStatus VekReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadMphyRegister32 != nullptr) {
    status = handle->Functions.ReadMphyRegister32(handle, offset, value);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read mPHY Register offset 0x%08x = 0x%04x\n", offset,
                        *value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read mPHY Register offset 0x%08x\n", offset);
  return status;
}

VekStatus VekWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                 uint8_t laneFlag) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WriteMphyRegister32 != nullptr) {
    status = handle->Functions.WriteMphyRegister32(handle, offset, value, laneFlag);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "Write mPHY Register offset 0x%08x = 0x%04x\n", offset,
                        value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE, "FAILED to Write mPHY Register offset 0x%08x\n", offset);
  return status;
}

VekStatus VekReadSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadSideBandRyvelRegister32 != nullptr) {
    status = handle->Functions.ReadSideBandRyvelRegister32(handle, offset, destination, value);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Read SB RYVEL Register offset 0x%08x = 0x%08x\n",
                        offset, *value);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "FAILED to read SB RYVEL Register offset 0x%08x\n",
                      offset);
  return status;
}

VekStatus VekWriteSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WriteSideBandRyvelRegister32 != nullptr) {
    status = handle->Functions.WriteSideBandRyvelRegister32(handle, offset, destination, value);
  }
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
