// The other roads to the MAC registers and the register windows: the ga01
// register map, the circuit-breaker registers of the chipset generations,
// the CSR window through PCI configuration space, and the register windows'
// addresses.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

// Registers are reached here by routes other than a plain offset into the memory window. Member 1
// has its offsets translated through a table, and the chipset members reach the circuit-breaker
// registers by posting an address and a command, then polling for completion. The configuration
// space window is only described in the adapter's Csr record, and its support is judged by a trial
// read of the status register. The window address queries return what the adapter already holds
// and map nothing.
uint32_t Read(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

VekStatus Write(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, offset, value);
}

const uint32_t kGa01Map[][2] = {
    {0x2160, 0x0168}, {0x2168, 0x0160}, {0x2410, 0x8000}, {0x2418, 0x8008}, {0x2800, 0x0110},
    {0x2804, 0x0114}, {0x2808, 0x0118}, {0x2810, 0x0120}, {0x2818, 0x0128}, {0x2820, 0x0108},
    {0x2900, 0x0138}, {0x2904, 0x013C}, {0x2908, 0x0140}, {0x2910, 0x0148}, {0x2918, 0x0150},
    {0x3410, 0x8010}, {0x3418, 0x8018}, {0x3800, 0x0420}, {0x3804, 0x0424}, {0x3808, 0x0428},
    {0x3810, 0x0430}, {0x3818, 0x0438}, {0x3820, 0x0440}, {0x5200, 0x0200}, {0x5400, 0x0040},
    {0x5600, 0x0600},
};

// The chipset generations reach these registers through a command window.
VekStatus CircuitBreakerAccess(VekAdapterHandle handle, uint32_t offset, uint32_t* value,
                               bool write) {
  // Other members have these registers at their plain offsets, so an ordinary access is enough.
  if (!_VekGeldaIsChipsetMember(handle->MacType)) {
    if (write) return Write(handle, offset, *value);
    return _VekModuleReadMacRegister32(handle, offset, value);
  }
  // Address and data must be in place before the command in 0x5B60, since the command starts the
  // transfer: 3 for a write, 1 for a read.
  GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B64, offset));
  if (write) GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B6C, *value));
  GELDA_RETURN_ON_FAILURE(Write(handle, 0x5B60, write ? 3 : 1));
  // Up to 50 polls with 2 microseconds between them, so about 100 microseconds of waiting before
  // the timeout. Bit 2 marks completion, and the data register is read only after it is seen; a
  // read that times out leaves the caller's value untouched.
  for (int i = 0; i < 50; ++i) {
    if (gelda_bits_set(Read(handle, 0x5B60), 1u << 2)) {
      if (!write) *value = Read(handle, 0x5B68);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(2);
  }
  return VEK_TIMEOUT_ERROR;
}

}  // namespace

// Only exact matches are translated: 0x2800 becomes 0x0110, while 0x2801 comes back unchanged, as
// does any other offset not in the table.
uint32_t _VekIGa01TranslateMacRegister(uint32_t offset) {
  for (const auto& pair : kGa01Map) {
    if (pair[0] == offset) return pair[1];
  }
  return offset;
}

VekStatus _VekWriteCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return CircuitBreakerAccess(handle, offset, &value, true);
}

VekStatus _VekReadCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return CircuitBreakerAccess(handle, offset, value, false);
}

VekStatus _VekGeldaConfigurePciCsr(VekAdapterHandle handle) {
  uint64_t member = handle->MacType;
  // Members 54 to 58 and those from 64 up get through; the rest are refused before the record is
  // touched.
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
  // The fields above may be refilled on each call, but the lock is initialised only once, because
  // doing it again could reset a lock that is in use.
  if (csr.Created == 0) {
    VekInitializeSpinLock(&csr.Lock);  // returns 0; failures are logged
    csr.Created = 1;
  }
  return VEK_SUCCESS;
}

// More than a query: for a member that has the window, it also fills in the Csr record and creates
// its lock.
uint8_t _VekGeldaIsPciCsrSupported(VekAdapterHandle handle) {
  VekMaskedDebugPrint(GELDA_TRACE_INIT,
                      "Checking if the access to CSR via PCI I/O Configuration Space is "
                      "allowed\n");
  if (_VekGeldaConfigurePciCsr(handle) != VEK_SUCCESS) {
    VekMaskedDebugPrint(GELDA_TRACE_INIT,
                        "Access to CSR via I/O PCI is not supported for this device\n");
    return 0;
  }
  uint32_t status = 0;
  VekStatus result = handle->Functions.ReadMacRegister32 != nullptr
                         ? handle->Functions.ReadMacRegister32(handle, kGeldaStatus, &status)
                         : VEK_NOT_IMPLEMENTED;
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "CSR via PCI I/O: STATUS #%08X\n", status);
  // A successful read is not enough. All ones is what a device that does not respond reads as, and
  // 0 is not accepted as a live status either.
  if (result == VEK_SUCCESS && status != 0 && status != 0xFFFFFFFF) return 1;
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "CSR via PCI I/O: STATUS RD error (#%08x)\n", result);
  return 0;
}

uint64_t _VekGeldaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  // Cleared before the handle is checked, so a caller with an invalid handle gets 0 in both
  // results instead of a stale address.
  if (physicalAddress != nullptr) *physicalAddress = 0;
  if (!VEK_HANDLE_VALID(handle)) return 0;
  if (physicalAddress != nullptr) *physicalAddress = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

// 0 stands for an invalid handle and also for an adapter without an I/O base, which the port
// accessors refuse.
uint16_t _VekGeldaGetRegisterSetIoAddress(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return handle->IoBase;
}
