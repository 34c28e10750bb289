// Small per-generation operations: interrupt masks, the driver-loaded bit,
// the ga01 register map, the circuit-breaker registers, CSR access through
// PCI configuration space, a chipset work-around, the host-interface
// checksum, bus information, MSI-X sizes and masks, register windows, the
// reset block, the ULT data and two exported routines without callers.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kCtrlExt = 0x0018;
constexpr uint32_t kInterruptMaskSet = 0x00D0;
constexpr uint32_t kInterruptMaskClear = 0x00D8;
constexpr uint32_t kManageabilityControl = 0x5820;
constexpr uint32_t kSoftwareSemaphore = 0x5B50;

uint32_t Read(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

VekStatus Write(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return VekWriteMacRegister32(handle, offset, value);
}

// Each pair holds the offset the caller uses and the offset that takes its place on the ga01:
// 0x2800 becomes 0x0110. No first value occurs twice, so the order of the pairs does not affect
// the lookup.
const uint32_t kGa01Map[][2] = {
    {0x2160, 0x0168}, {0x2168, 0x0160}, {0x2410, 0x8000}, {0x2418, 0x8008}, {0x2800, 0x0110},
    {0x2804, 0x0114}, {0x2808, 0x0118}, {0x2810, 0x0120}, {0x2818, 0x0128}, {0x2820, 0x0108},
    {0x2900, 0x0138}, {0x2904, 0x013C}, {0x2908, 0x0140}, {0x2910, 0x0148}, {0x2918, 0x0150},
    {0x3410, 0x8010}, {0x3418, 0x8018}, {0x3800, 0x0420}, {0x3804, 0x0424}, {0x3808, 0x0428},
    {0x3810, 0x0430}, {0x3818, 0x0438}, {0x3820, 0x0440}, {0x5200, 0x0200}, {0x5400, 0x0040},
    {0x5600, 0x0600},
};

}  // namespace

// Installed as ResetAdapter for virtual function device IDs, where a reset request is answered
// with success and nothing is done.
VekStatus _VekGeldaVfResetAdapter(VekAdapterHandle) { return VEK_SUCCESS; }

// Values of enable other than 0 and 1 change no mask and still return success. The results of the
// register writes are not passed on either.
VekStatus _VekGeldaSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  if (enable == 1) {
    Write(handle, kInterruptMaskSet, 0xFFFFFFFF);
  } else if (enable == 0) {
    if (member == 1) {
      // Member 1 leaves bit 3 out of the clear: 0xFFFFFFF7 has every bit set but that one.
      Write(handle, kInterruptMaskClear, 0xFFFFFFF7);
    } else {
      Write(handle, kInterruptMaskClear, 0xFFFFFFFF);
      // Some members have further mask registers to write, with a width that depends on the
      // member: 5 bits for 31, 10 for 60 and 25 from 62 on. Member 61 matches no branch and gets
      // the common write only.
      if (member == 31) {
        Write(handle, 0x5B68, 0x1F);
      } else if (member == 60) {
        Write(handle, 0x1528, 0xFFFFFFFF);
        Write(handle, 0x5B68, 0x3FF);
      } else if (member >= 62) {
        Write(handle, 0x1528, 0xFFFFFFFF);
        Write(handle, 0x5B68, 0x1FFFFFF);
      }
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetDriverLoadedBit(VekAdapterHandle handle, uint8_t loaded) {
  uint64_t member = handle->MacType;
  uint32_t offset;
  uint32_t bit;
  switch (member) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
      return VEK_SUCCESS;
    case 11:
    case 13:
      offset = kManageabilityControl;
      bit = 1u << 27;
      break;
    case 30:
    case 31:
      offset = kSoftwareSemaphore;
      bit = 1u << 3;
      break;
    default:
      offset = kCtrlExt;
      bit = 1u << 28;
      break;
  }
  uint32_t value = Read(handle, offset);
  // In the default case a register value of 0 becomes 0x10000000 on loading and returns to 0 on
  // unloading.
  value = loaded == 1 ? value | bit : value & ~bit;
  return Write(handle, offset, value);
}

uint32_t _VekIGa01TranslateMacRegister(uint32_t offset) {
  for (const auto& pair : kGa01Map) {
    if (pair[0] == offset) return pair[1];
  }
  // An offset without a pair is passed through unchanged, so 0x0008 stays 0x0008 and callers need
  // no check for a miss.
  return offset;
}

namespace {

// The chipset generations reach these registers through a command window.
VekStatus CircuitBreakerAccess(VekAdapterHandle handle, uint32_t offset, uint32_t* value,
                               bool write) {
  // Other members access the register directly, and the result of that access is returned as it
  // is.
  if (!_VekGeldaIsChipsetMember(handle->MacType)) {
    if (write) return Write(handle, offset, *value);
    return VekReadMacRegister32(handle, offset, value);
  }
  // The offset, and for a write the value, must be in place before the command goes to 0x5B60.
  Write(handle, 0x5B64, offset);
  if (write) Write(handle, 0x5B6C, *value);
  Write(handle, 0x5B60, write ? 3 : 1);
  // Polls bit 2 of the command register up to 50 times with 2 microseconds in between, so a
  // timeout takes at least 100 microseconds. After a timed-out read *value is unchanged.
  for (int i = 0; i < 50; ++i) {
    if ((Read(handle, 0x5B60) & (1u << 2)) != 0) {
      // Read data comes from 0x5B68, not from 0x5B6C where write data goes, and is fetched only
      // once bit 2 is seen.
      if (!write) *value = Read(handle, 0x5B68);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(2);
  }
  return VEK_TIMEOUT_ERROR;
}

}  // namespace

VekStatus _VekWriteCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The address is that of the local parameter copy, so the shared helper can take a pointer for
  // both directions.
  return CircuitBreakerAccess(handle, offset, &value, true);
}

VekStatus _VekReadCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return CircuitBreakerAccess(handle, offset, value, false);
}

VekStatus _VekGeldaConfigurePciCsr(VekAdapterHandle handle) {
  uint64_t member = handle->MacType;
  // Accepts 54 to 58 and everything from 64 on. The function fills in the adapter's record and
  // accesses no register itself.
  if (member <= 53 || (member >= 59 && member <= 63)) return VEK_RESOURCE_UNAVAILABLE;
  VekMaskedDebugPrint(GELDA_TRACE_INIT,
                      "Registers for access to the CSR via PCI I/O Configuration Space - "
                      "configured\n");
  CsrWindow& csr = handle->Csr;
  // The window's registers are configuration dwords 38 and 39; the record
  // holds their byte offsets.
  csr.AddressRegister = 38 * 4;
  csr.DataRegister = 39 * 4;
  csr.EnableMask = 0x80000000;
  // A repeated call rewrites the offsets but must not initialize the lock again, as another thread
  // might be holding it. Created is set only once the lock is ready.
  if (csr.Created == 0) {
    VekInitializeSpinLock(&csr.Lock);
    csr.Created = 1;
  }
  return VEK_SUCCESS;
}

uint8_t _VekGeldaIsPciCsrSupported(VekAdapterHandle handle) {
  VekMaskedDebugPrint(GELDA_TRACE_INIT,
                      "Checking if the access to CSR via PCI I/O Configuration Space is "
                      "allowed\n");
  // The window's record has to be filled before the probe read below, which may go through it.
  if (_VekGeldaConfigurePciCsr(handle) != VEK_SUCCESS) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT,
                        "Access to CSR via I/O PCI is not supported for this device\n");
    return 0;
  }
  uint32_t status = 0;
  // Calls the table slot directly, so the probe tests whichever register road the last fill
  // installed. An empty slot counts as a failed read.
  VekStatus result = handle->Functions.ReadMacRegister32 != nullptr
                         ? handle->Functions.ReadMacRegister32(handle, kStatus, &status)
                         : VEK_NOT_IMPLEMENTED;
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "CSR via PCI I/O: STATUS #%08X\n", status);
  // A successful call is not enough: all ones is what a PCI read typically yields when no device
  // answers, and zero is rejected as well.
  if (result == VEK_SUCCESS && status != 0 && status != 0xFFFFFFFF) return 1;
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "CSR via PCI I/O: STATUS RD error (#%08x)\n", result);
  return 0;
}

void _VekGeldaPerformHa08SwWorkaround(VekAdapterHandle handle) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->mac_type != 25 && hw->mac_type != 26) return;
  gelda_wr32(hw, 0x5BBC, gelda_rd32(hw, 0x5BBC) | (1u << 13));
  // Clears bit 28 and sets bit 29, keeping the rest of the register.
  gelda_wr32(hw, 0x3840, (gelda_rd32(hw, 0x3840) & 0xEFFFFFFF) | 0x20000000);
}

uint8_t _VekGeldaUpdateHostInterfaceChecksum(uint8_t* buffer, uint32_t length) {
  uint8_t sum = 0;
  uint32_t count = length % 65536;
  for (uint32_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
  // Negating the sum makes all bytes plus the checksum add up to 0 modulo 256: 0x10 and 0x20 sum
  // to 0x30 and give 0xD0. If the checksum byte lies inside the buffer, it must be zero during the
  // calculation.
  return static_cast<uint8_t>(0 - sum);
}

VekStatus _VekGeldaGetBusInfo(VekAdapterHandle handle, uint8_t) {
  GeldaHw* hw = _VekGeldaHw(handle);
  gelda_get_bus_info(hw);
  // Must follow gelda_get_bus_info so that for members up to 59 the function number from the PCI
  // location is the one that stays.
  if (handle->MacType <= 59) hw->lan_function = VEK_LOCATION_FUNCTION(handle->Location);
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetMsixMemorySize(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  uint64_t member = handle->MacType;
  // Zero stands for no MSI-X memory and is also the answer to an invalid handle.
  return member == 31 || member >= 60 ? 0x4000 : 0;
}

uint32_t _VekGeldaGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  uint64_t member = handle->MacType;
  // Member 60 has a mask of its own. Members from 68 on share the five-bit mask of 31, those from
  // 62 to 67 use 25 bits, and 61 falls through to 0.
  if (member == 60) return 0xC0000F0F;
  if (member == 31 || member > 67) return 0x1F;
  if (member >= 62 && member <= 67) return 0x1FFFFFF;
  return 0;
}

uint32_t _VekGeldaGetNumberOfRarEntries(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return _VekGeldaHw(handle)->rar_count;
}

uint32_t _VekGeldaGetAdapterFamily(VekAdapterHandle) { return 0; }

uint64_t _VekGeldaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  // Cleared before the handle check, so a caller with an invalid handle finds 0 in both results.
  // The pointer is optional.
  if (physicalAddress != nullptr) *physicalAddress = 0;
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (physicalAddress != nullptr) *physicalAddress = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

uint16_t _VekGeldaGetRegisterSetIoAddress(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return handle->IoBase;
}

uint8_t _VekGeldaCheckIfPhyResetIsBlocked(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if ((handle->InitFlags & 0x10) == 0) return 0;
  // Reduces bit 18 to 0 or 1, as the masked value itself would not fit into the uint8_t result.
  return (Read(handle, kManageabilityControl) & (1u << 18)) != 0 ? 1 : 0;
}

namespace {

uint32_t Field(uint64_t raw, uint32_t low, uint32_t high) {
  // Both ends are included: bits 2 to 5 give a width of 4 and the mask 0xF. The width must stay
  // below 64 for the shift to be defined, and the result keeps at most 32 bits.
  uint32_t width = high - low + 1;
  return static_cast<uint32_t>((raw >> low) & ((1ull << width) - 1));
}

uint32_t Reversed(uint64_t raw, uint32_t low, uint32_t high) {
  // The width goes along with the value because the field's leading zeros cannot be told from the
  // value alone.
  return _VekBitSwap(Field(raw, low, high), high - low + 1);
}

}  // namespace

// The record must offer at least 34 bytes, as ult[33] is the last one written. ult[0] is the valid
// mark: cleared before decoding and set only after the final range check.
VekStatus _VekGeldaGetUltData(VekAdapterHandle handle, void* record) {
  if (!VEK_HANDLE_VALID(handle) || record == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->MacType < 60) return VEK_NOT_IMPLEMENTED;
  uint64_t raw = static_cast<uint64_t>(Read(handle, 0x5B80)) << 32 | Read(handle, 0x5B7C);
  // Zero in both registers is taken as no data, and the record is left untouched.
  if (raw == 0) return VEK_NOT_IMPLEMENTED;
  uint8_t* ult = static_cast<uint8_t*>(record);
  ult[0] = 0;
  memcpy(ult + 8, &raw, sizeof(raw));
  ult[16] = static_cast<uint8_t>(Reversed(raw, 0, 1));
  ult[17] = static_cast<uint8_t>(Reversed(raw, 2, 5));
  ult[18] = static_cast<uint8_t>(Reversed(raw, 6, 11));
  uint16_t wafer = static_cast<uint16_t>(Reversed(raw, 12, 21));
  memcpy(ult + 20, &wafer, sizeof(wafer));
  // The 14-bit field is split: the upper ten bits go to offset 24, the lower four to ult[28].
  // 0x1234 becomes 0x123 and 4.
  uint32_t c = Reversed(raw, 22, 35);
  uint32_t high = c >> 4;
  memcpy(ult + 24, &high, sizeof(high));
  ult[28] = static_cast<uint8_t>(c & 0xF);
  ult[29] = static_cast<uint8_t>(Reversed(raw, 36, 42));
  ult[31] = static_cast<uint8_t>(Reversed(raw, 43, 49));
  ult[33] = static_cast<uint8_t>(Field(raw, 50, 50));
  ult[30] = 0;
  ult[32] = 0;
  // Bit 6 of the seven-bit value moves into a byte of its own: 0x45 becomes 5 with ult[30] set to
  // 1. The same is done for ult[31] and ult[32].
  if ((ult[29] & 0x40) != 0) {
    ult[29] &= static_cast<uint8_t>(~0x40u);
    ult[30] = 1;
  }
  if ((ult[31] & 0x40) != 0) {
    ult[31] &= static_cast<uint8_t>(~0x40u);
    ult[32] = 1;
  }
  // Values from 6 to 12 are accepted. On refusal the decoded fields are already in the record, so
  // a caller must go by the status or ult[0].
  if (ult[17] < 6 || ult[17] > 12) return VEK_NOT_IMPLEMENTED;
  ult[0] = 1;
  return VEK_SUCCESS;
}

void _VekGeldaResetFirmware(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return;
  // Without a valid management subsystem nothing is written and no time is spent waiting.
  if (_VekGeldaHw(handle)->mng_subsystem_valid != 1) return;
  Write(handle, 0x8F00, 0x40);
  VekDelayMilliseconds(2);
  Write(handle, 0x8F00, 0x80);
  VekDelayMilliseconds(2);
}

void _VekGeldaInitializeChickenBits(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return;
  uint64_t member = handle->MacType;
  if (member < 20 || member > 59) return;
  // x and y collect the changes for 0x3828 and 0x3840 and are written once at the end. The mask on
  // y clears bits 27 to 30 before the member branches add theirs.
  uint32_t x = Read(handle, 0x3828) | 0x400000;
  uint32_t y = Read(handle, 0x3840) & 0x87FFFFFF;
  // Sets the extra bits in 0x3940 and makes its bit 28 the opposite of bit 28 in 0x0400, so 0x0400
  // must already hold its intended value.
  auto tarc1 = [&](uint32_t extra) {
    uint32_t value = Read(handle, 0x3940) | extra;
    if ((Read(handle, 0x0400) & (1u << 28)) != 0) {
      value &= ~(1u << 28);
    } else {
      value |= 1u << 28;
    }
    Write(handle, 0x3940, value);
  };
  if (member == 20) {
    Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000);
    tarc1(0x07000000);
    y |= 0x3A00000;
  } else if (member == 30 || member == 31) {
    Write(handle, kCtrlExt, (Read(handle, kCtrlExt) & ~0x800000u) | 0x400000);
    Write(handle, kCtrl, Read(handle, kCtrl) & ~(1u << 29));
  } else if (member == 40) {
    if (VekGetMediaType(handle) != 0) y |= 0x100000;
    tarc1(0);
    x |= 0x4000;
    Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000);
  } else if (member >= 50 && member <= 52) {
    Write(handle, 0x3928, Read(handle, 0x3928) | 0x400000);
    Write(handle, kCtrlExt, Read(handle, kCtrlExt) | 0x400000);
    y |= 0x5800000;
    tarc1(0x05000000);
  }
  // Members from 20 to 59 without a branch of their own, such as 25, still get these two writes.
  Write(handle, 0x3828, x);
  Write(handle, 0x3840, y);
}

VekStatus _VekGeldaGetOriginalETrackIdOffset(uint32_t* offset) {
  // The offset is 0 in all cases; a null pointer is accepted and still returns success.
  if (offset != nullptr) *offset = 0;
  return VEK_SUCCESS;
}
