// Virtual functions: the physical function's VF count and mail, and the
// parts of a VF adapter that stand on their own (its register whitelist,
// its statistics, its mail and its fixed answers).

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/pci_sriov.h"

namespace {

constexpr uint32_t kVfRegisterLimit = 0x4000;

// The mail record both sides use: a u16 (the VF number on the PF side), the
// length in 32-bit words, the words.
struct MailRecord {
  uint16_t vf;
  uint16_t length;
  uint32_t words[1];
};

uint32_t VfRead(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = 0;
  // A value: a register that cannot be read counts as 0, as _VekReadMacReg gives it.
  (void)_VekGeldaVirtReadMacRegister32(handle, offset, &value);
  return value;
}

// Set from the location when the VF was opened.
uint32_t VfNumberOf(VekAdapterHandle handle) { return handle->Vf.VfNumber; }

// The PF's SR-IOV register at +at of its capability (0 without one or when
// it cannot be read).
VekStatus ReadIov(VekAdapterHandle handle, uint32_t at, uint32_t* value) {
  VekSriov sriov = {};
  VekStatus status = _VekReadSriov(handle->Location, &sriov);
  if (status != VEK_SUCCESS) return status;
  return VekReadPciExConfig32(handle->Location, (sriov.Offset + at) / 4, value);
}

struct Range {
  uint32_t first, last;
};

constexpr uint32_t kVfRegisters[] = {0x0,    0x4,    0x8,    0xC40,  0xF04,  0xF10,  0xF14,  0xF18,
                                     0xF34,  0xF3C,  0xF40,  0xF44,  0xF48,  0xF50,  0x1048, 0x1520,
                                     0x1524, 0x1528, 0x152C, 0x1530, 0x1580, 0x1680, 0x1684, 0x1688,
                                     0x1700, 0x1740, 0x24E8, 0x2828, 0x2830, 0x2928, 0x2930, 0x30E8,
                                     0x34E8, 0x3828, 0x3838, 0x383C, 0x3928, 0x3938, 0x393C};
constexpr Range kVfRanges[] = {
    {0x800, 0x83F}, {0x2800, 0x2818}, {0x2900, 0x2918}, {0x3800, 0x3818}, {0x3900, 0x3918}};

// Counters of the statistics record, numbered from 0 in 8-byte steps.
enum : unsigned {
  kGoodReceived = 26,
  kMulticastReceived = 28,
  kGoodTransmitted = 29,
  kReceivedOctets = 30,
  kTransmittedOctets = 31,
  kVfGoodReceived = 42,
  kVfGoodTransmitted = 43,
  kVfReceivedOctets = 40,
  kVfTransmittedOctets = 41,
};

// The process has seen no link change report yet.
bool g_linkChangePending = true;

}  // namespace

/* ------------------------------------------------------------------------ */
/* The physical function                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetVfDeviceCount(VekAdapterHandle handle, uint32_t* count) {
  if (handle->MacType != 62) return 1;
  return ReadIov(handle, VEK_SRIOV_NUM_VFS, count);
}

uint32_t _VekGeldaGetNumOfSupportedVfs(VekAdapterHandle handle) {
  if (handle->MacType != 62) return 0;
  uint32_t dword = 0;
  // A count: a capability or an NVM that cannot be read offers no function.
  if (ReadIov(handle, VEK_SRIOV_TOTAL_VFS, &dword) != VEK_SUCCESS) return 0;
  uint32_t total = dword >> 16;
  VekStatus read = VEK_SUCCESS;
  uint32_t flash = _VekGeldaEepromFlashSize(handle, &read) >> 16;
  if (read != VEK_SUCCESS) return 0;
  if (flash == 0) {
    VekMaskedDebugPrint(0x100000,
                        " _VekGeldaGetNumOfSupportedVfs: Flash did not have any memory for VFs.");
  }
  return total < flash ? total : flash;
}

VekStatus _VekGeldaSendPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  MailRecord* mail = static_cast<MailRecord*>(message);
  if (gelda_write_mbx(_VekGeldaHw(handle), mail->words, mail->length, mail->vf) != GELDA_SUCCESS) {
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaRcvPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  MailRecord* mail = static_cast<MailRecord*>(message);
  uint32_t bit = 1u << (mail->vf & 31);
  for (int poll = 0; poll < 1000; ++poll) {
    uint32_t cause = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadMacRegister32(handle, kGeldaMbxIcr, &cause));
    if ((cause & bit) != 0) {
      if (gelda_read_mbx(_VekGeldaHw(handle), mail->words, mail->length, mail->vf) !=
          GELDA_SUCCESS) {
        return VEK_TIMEOUT_ERROR;
      }
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

/* ------------------------------------------------------------------------ */
/* The virtual function                                                     */
/* ------------------------------------------------------------------------ */

int32_t _VekGeldaGetVfNumber(uint64_t firstHalf, uint64_t secondHalf) {
  // The VF's routing id (bytes 0-3 of the location) less its PF's (bytes
  // 8-11) and the PF's First VF Offset, in VF Strides: the inverse of the
  // listing. -1 when the PF has no SR-IOV capability or no VF sits there.
  DeviceLocation function = {};
  function.Bus = static_cast<uint8_t>(firstHalf);
  function.DeviceFunction = static_cast<uint8_t>(firstHalf >> 8);
  function.Segment = static_cast<uint8_t>(firstHalf >> 24);
  DeviceLocation pf = {};
  pf.Bus = static_cast<uint8_t>(secondHalf);
  pf.DeviceFunction = static_cast<uint8_t>(secondHalf >> 8);
  pf.Segment = static_cast<uint8_t>(secondHalf >> 24);
  VekSriov sriov = {};
  if (_VekReadSriov(pf, &sriov) != VEK_SUCCESS) return -1;
  return _VekSriovVfNumber(pf, sriov, function);
}

bool _VekGeldaVirtDoesRegisterExist(VekAdapterHandle handle, uint32_t offset) {
  (void)handle;
  if (offset >= kVfRegisterLimit) return false;
  for (uint32_t known : kVfRegisters) {
    if (offset == known) return true;
  }
  for (const Range& range : kVfRanges) {
    if (offset >= range.first && offset <= range.last) return true;
  }
  return false;
}

VekStatus _VekGeldaVirtReadMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  if (!_VekGeldaVirtDoesRegisterExist(handle, offset)) {
    VekMaskedDebugPrint(0x2, "Read of illegal register offset 0x%05x\n", offset);
    if (offset >= kVfRegisterLimit) return VEK_INVALID_MAC_REGISTER;
  }
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtWriteMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t value) {
  if (!_VekGeldaVirtDoesRegisterExist(handle, offset)) {
    VekMaskedDebugPrint(0x4, "Write of illegal register offset 0x%05x\n", offset);
    if (offset >= kVfRegisterLimit) return VEK_INVALID_MAC_REGISTER;
  }
  VekWriteRegister32(handle->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

void _VekGeldaVirtUpdateStat(uint64_t* counter, uint32_t value, uint32_t* wrapCount) {
  if (value < static_cast<uint32_t>(*counter)) ++*wrapCount;
  *counter = static_cast<uint64_t>(*wrapCount) << 32 | value;
}

VekStatus _VekGeldaVirtUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first,
                                            uint8_t second) {
  uint64_t* stats = _VekGeldaInterface(handle)->Statistics;
  uint32_t* wraps = handle->Vf.WrapCounts;
  if (first) _VekGeldaVirtUpdateStat(&stats[kVfGoodTransmitted], VfRead(handle, 0xF14), &wraps[0]);
  if (second) _VekGeldaVirtUpdateStat(&stats[kVfGoodReceived], VfRead(handle, 0xF10), &wraps[1]);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtGetAdapterStatistics(VekAdapterHandle handle, void* statistics,
                                            uint32_t size) {
  uint64_t* stats = _VekGeldaInterface(handle)->Statistics;
  uint32_t* wraps = handle->Vf.WrapCounts;
  GELDA_RETURN_ON_FAILURE(_VekGeldaVirtUpdateTxRxStatistics(handle, 1, 1));
  stats[kGoodTransmitted] = stats[kVfGoodTransmitted];
  stats[kGoodReceived] = stats[kVfGoodReceived];
  _VekGeldaVirtUpdateStat(&stats[kVfReceivedOctets], VfRead(handle, 0xF18), &wraps[2]);
  stats[kReceivedOctets] = stats[kVfReceivedOctets];
  _VekGeldaVirtUpdateStat(&stats[kVfTransmittedOctets], VfRead(handle, 0xF34), &wraps[3]);
  stats[kTransmittedOctets] = stats[kVfTransmittedOctets];
  stats[kMulticastReceived] = VfRead(handle, 0xF3C);
  if (statistics == nullptr) return 1;
  if (size < GELDA_STATISTICS_BYTES) return VEK_NOT_ENOUGH_SPACE;
  memcpy(statistics, stats, GELDA_STATISTICS_BYTES);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSendVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  MailRecord* mail = static_cast<MailRecord*>(message);
  GeldaHw* hw = _VekGeldaHw(handle);
  if (gelda_write_mbx(hw, mail->words, mail->length, 0) != GELDA_SUCCESS) return VEK_TIMEOUT_ERROR;
  for (int check = 0; check < 500; ++check) {
    if (gelda_check_for_ack(hw, 0) == GELDA_SUCCESS) return VEK_SUCCESS;
    VekDelayMilliseconds(5);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekGeldaRcvVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  MailRecord* mail = static_cast<MailRecord*>(message);
  GeldaHw* hw = _VekGeldaHw(handle);
  for (int check = 0; check < 501; ++check) {
    if (gelda_check_for_msg(hw, 0) == GELDA_SUCCESS) {
      // A failed read leaves the message for the next try. Words that read
      // all ones from a function that no longer answers are no message.
      if (gelda_read_mbx(hw, mail->words, mail->length, 0) == GELDA_SUCCESS) {
        const uint32_t* words = mail->words;
        bool allOnes = mail->length != 0;
        for (uint32_t i = 0; i < mail->length && allOnes; ++i) allOnes = words[i] == 0xFFFFFFFFu;
        return allOnes ? _VekGeldaCheckRegistersAnswer(handle) : VEK_SUCCESS;
      }
    }
    VekDelayMilliseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

uint8_t _VekGeldaVirtHasLinkChanged(VekAdapterHandle handle) {
  // Dummy read of the status: the change itself comes with the mailbox.
  (void)VfRead(handle, 0x8);
  bool changed = g_linkChangePending;
  g_linkChangePending = false;
  return changed ? 1 : 0;
}

VekStatus _VekGeldaVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                       uint32_t* value) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtReadPciConfig32"));
  VekAdapterHandle parent = handle->Vf.ParentHandle;
  uint32_t vf = VfNumberOf(handle);
  GELDA_RETURN_ON_FAILURE(
      _VekModuleWriteMacRegister32(parent, 0x5B88, dwordIndex * 4 | 0x80000000u | vf << 16));
  VekStatus status = _VekModuleReadMacRegister32(parent, 0x5B8C, value);
  // The window closes whatever the read did; the first failure is the result.
  _VekKeepFirstFailure(&status, _VekModuleWriteMacRegister32(parent, 0x5B88, 0));
  return status;
}

VekStatus _VekGeldaVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                        uint32_t value) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtWritePciConfig32"));
  VekAdapterHandle parent = handle->Vf.ParentHandle;
  uint32_t vf = VfNumberOf(handle);
  GELDA_RETURN_ON_FAILURE(
      _VekModuleWriteMacRegister32(parent, 0x5B88, dwordIndex * 4 | 0x80000000u | vf << 16));
  VekStatus status = _VekModuleWriteMacRegister32(parent, 0x5B8C, value);
  // The window closes whatever the write did; the first failure is the result.
  _VekKeepFirstFailure(&status, _VekModuleWriteMacRegister32(parent, 0x5B88, 0));
  return status;
}

uint32_t _VekGeldaVirtGetMsixMemorySize(VekAdapterHandle handle) {
  (void)handle;
  return 16384;
}

VekStatus _VekGeldaVirtSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  (void)handle;
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  *size = largest < 9216 ? largest : 9216;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtInitializeOffloadCapabilities(VekAdapterHandle handle) {
  handle->OffloadCapabilities = 0x2055;
  return VEK_SUCCESS;
}

uint32_t _VekGeldaVirtGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return 7;
}

uint32_t _VekGeldaVirtGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

/* ------------------------------------------------------------------------ */
/* Enabling and listing the VFs of a physical function                      */
/* ------------------------------------------------------------------------ */

namespace {

// The SR-IOV registers, from the capability's offset on the extended list.
constexpr uint32_t kIovControl = VEK_SRIOV_CONTROL;
constexpr uint32_t kIovNumVfs = VEK_SRIOV_NUM_VFS;
constexpr uint32_t kIovPageSize = VEK_SRIOV_SYSTEM_PAGE;
constexpr uint32_t kIovBar0 = VEK_SRIOV_VF_BAR0;
constexpr uint32_t kIovBar3 = VEK_SRIOV_VF_BAR0 + 12;
constexpr uint32_t kPfBar1 = 0x14;
constexpr uint32_t kIovVfEnable = 1u << 0;
constexpr uint32_t kIovMemoryAndAri = (1u << 3) | (1u << 4);
constexpr uint32_t kMinimumVfPage = 16384;

uint32_t Dword(const uint8_t* space, uint32_t offset) {
  uint32_t value;
  memcpy(&value, space + offset, 4);
  return value;
}

VekStatus WriteConfig(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return VekWritePciExConfig32(handle->Location, offset / 4, value);
}

// A register that cannot be read is not written back from a guess.
VekStatus SetBits(VekAdapterHandle handle, uint32_t offset, uint32_t bits) {
  uint32_t value = 0;
  GELDA_RETURN_ON_FAILURE(_VekModuleReadMacRegister32(handle, offset, &value));
  return _VekModuleWriteMacRegister32(handle, offset, value | bits);
}

}  // namespace

VekStatus _VekGeldaEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable) {
  // Nothing enabled is not reported as done: no work memory, a
  // configuration space that cannot be read, a function without the SR-IOV
  // capability (when enabling) and a refused configuration write all say
  // so. Enabling stops at the first refused write; disabling makes every
  // write and reports the first refusal.
  uint8_t* space = static_cast<uint8_t*>(_VekGeldaAllocateMemory(4096));
  if (space == nullptr) {
    VekMaskedDebugPrint(
        0x400000, "_VekGeldaEnableVirtualDevices: Extended PCIe IOV Capability ID: 0x%8.8x\n", 0u);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  VekStatus status = VekReadPciExConfigspace(handle->Location, 0, 4096, space);
  if (status != VEK_SUCCESS) {
    _VekGeldaFreeMemory(space);
    return status;
  }
  // The capability where the extended list has it.
  uint32_t iov = 0;
  bool found = VekHasPciExExtendedCapability(&handle->Location, VEK_PCIEX_EXT_CAPABILITY_SRIOV,
                                             &iov) == VEK_SUCCESS;
  uint32_t capability = found ? Dword(space, iov) : 0;
  VekMaskedDebugPrint(0x400000,
                      "_VekGeldaEnableVirtualDevices: Extended PCIe IOV Capability ID: 0x%8.8x\n",
                      capability);
  if (!found || (capability & 0xFFFF) != VEK_PCIEX_EXT_CAPABILITY_SRIOV) {
    _VekGeldaFreeMemory(space);
    return enable == 1 ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  }
  uint32_t control = Dword(space, iov + kIovControl);
  uint32_t numVfs = Dword(space, iov + kIovNumVfs);
  if (enable == 1) {
    if ((numVfs & 0xF) != count) {
      // A new count replaces the old one, and only with the VFs disabled:
      // NumVFs holds still while VF Enable is set.
      if ((control & kIovVfEnable) != 0) {
        control &= ~kIovVfEnable;
        status = WriteConfig(handle, iov + kIovControl, control);
      }
      numVfs &= ~0xFu;
      uint32_t bar1 = Dword(space, kPfBar1);
      uint32_t page = Dword(space, iov + kIovPageSize) << 12;
      if (page < kMinimumVfPage) page = kMinimumVfPage;
      const uint32_t writes[][2] = {
          {iov + kIovBar0, bar1},
          {iov + kIovBar3, page * count + bar1},
          {kPfBar1, 0},
          {iov + kIovNumVfs, numVfs | count},
          {iov + kIovControl, control | kIovMemoryAndAri},
      };
      for (const auto& write : writes) {
        if (status == VEK_SUCCESS) status = WriteConfig(handle, write[0], write[1]);
      }
      if (status == VEK_SUCCESS) {
        VekDelayMilliseconds(5);
        status = WriteConfig(handle, iov + kIovControl, control | kIovMemoryAndAri | kIovVfEnable);
      }
      if (status != VEK_SUCCESS) {
        _VekGeldaFreeMemory(space);
        return status;
      }
    }
    // The pools and the VFs' addresses: the first failing step ends the
    // set-up with its failure.
    uint32_t pool = 0;
    status = _VekModuleReadMacRegister32(handle, 0x5818, &pool);
    if (status == VEK_SUCCESS)
      status = _VekModuleWriteMacRegister32(handle, 0x5818, (pool & 7) | 3);
    uint8_t base[6] = {};
    if (status == VEK_SUCCESS) status = _VekModuleReadAdapterMacAddress(handle, base);
    for (uint32_t bank = 0; bank < 2 && status == VEK_SUCCESS; ++bank) {
      for (uint32_t k = 0; k < 8 && status == VEK_SUCCESS; ++k) {
        uint8_t address[6];
        status = _VekComputeMacAddress(base, k, address);
        if (status == VEK_SUCCESS) status = _VekModuleSetRarEntry(handle, address, 8 * bank + k);
        if (status == VEK_SUCCESS) {
          status = SetBits(handle, (bank == 0 ? 0x5404 : 0x5444) + 8 * k, 1u << (18 + k));
        }
      }
    }
    if (status == VEK_SUCCESS) status = SetBits(handle, 0x5B00, 1u << 0);
    if (status == VEK_SUCCESS) status = SetBits(handle, 0x18, 1u << 14);
  } else {
    const uint32_t writes[][2] = {
        {iov + kIovControl, control & ~kIovVfEnable},
        {iov + kIovNumVfs, numVfs & ~0xFu},
        {kPfBar1, Dword(space, iov + kIovBar0)},
    };
    for (const auto& write : writes) {
      VekStatus written = WriteConfig(handle, write[0], write[1]);
      if (status == VEK_SUCCESS) status = written;
    }
  }
  _VekGeldaFreeMemory(space);
  return status;
}

VekStatus _VekGeldaScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                                uint32_t* count) {
  // A capability that cannot be read lists no function.
  VekSriov sriov = {};
  if (_VekReadSriov(handle->Location, &sriov) != VEK_SUCCESS) sriov = {};
  *count = sriov.NumVfs & 0xF;
  // Only VFs whose routing ids exist are listed.
  DeviceLocation probe = {};
  while (*count != 0 && !_VekSriovVfLocation(handle->Location, sriov, *count - 1, &probe)) {
    --*count;
  }
  if (locations == nullptr) return VEK_NOT_ENOUGH_SPACE;
  uint32_t parent;
  memcpy(&parent, &handle->Location, 4);
  for (uint32_t i = 0; i < *count; ++i) {
    // VF i's routing id: the PF's + First VF Offset + i x VF Stride, a
    // 16-bit sum that may carry into the bus number.
    DeviceLocation& location = locations[i];
    memset(&location, 0, sizeof(location));
    (void)_VekSriovVfLocation(handle->Location, sriov, i, &location);  // fits: counted above
    location.Tag = 0xA55A5AA5u;
    location.PhysicalFunctionSlot = parent;
    location.ModuleNumber = 0;
    location.Virtual = 1;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* What a VF asks its parent, and its queue enables                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaVirtGetLinkState(VekAdapterHandle handle, LinkState* state) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtGetLinkState"));
  return _VekModuleGetLinkState(handle->Vf.ParentHandle, state);
}

VekStatus _VekGeldaVirtGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtGetLinkCapabilities"));
  return _VekModuleGetLinkCapabilities(handle->Vf.ParentHandle, capabilities);
}

uint32_t _VekGeldaVirtGetMediaType(VekAdapterHandle handle) {
  return _VekModuleGetMediaType(handle->Vf.ParentHandle);
}

VekStatus _VekGeldaVirtResetLink(VekAdapterHandle handle, LinkSettings* settings,
                                 LinkState* state) {
  (void)settings;
  if (state != nullptr) return _VekGeldaVirtGetLinkState(handle, state);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtParentOrRefuse(VekAdapterHandle handle, const char* operation) {
  if (handle->Vf.ParentHandle != nullptr) return VEK_SUCCESS;
  // A parent that is just not open fails the operation through the public
  // layer's handle check, as it always has.
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (block == nullptr || block->ParentDriver[0] == '\0') return VEK_SUCCESS;
  VekMaskedDebugPrint(GELDA_TRACE_INIT | 0x400000u,
                      "%s: needs the physical function's registers, which its OS driver '%s' "
                      "holds\n",
                      operation, block->ParentDriver);
  return VEK_OS_DRIVER_MUST_BE_UNLOADED;
}

namespace {

uint32_t ReceiveAddressHigh(uint32_t index) {
  return index < 16 ? 0x5404 + 8 * index : 0x5464 + 8 * index;
}

}  // namespace

// The address the PF assigned to the VF: the first valid receive-address
// entry of the parent whose pool bits hold the VF's pool; where the PF has
// set none, the entry of the VF's number. Without a parent (its OS driver
// holds it), the address the PF driver gave the VF at its reset.
VekStatus _VekGeldaVirtReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  VekAdapterHandle parent = handle->Vf.ParentHandle;
  uint32_t vf = VfNumberOf(handle);
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (parent == nullptr && block != nullptr && block->ParentDriver[0] != '\0') {
    GeldaHw* hw = _VekGeldaHw(handle);
    static const uint8_t kNone[6] = {};
    if (memcmp(hw->perm_mac_addr, kNone, 6) != 0) {
      memcpy(address, hw->perm_mac_addr, 6);
      return VEK_SUCCESS;
    }
    return _VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtReadAdapterMacAddress");
  }
  uint32_t entries = _VekModuleGetNumberOfRarEntries(parent);
  for (uint32_t i = 0; i < entries && vf < 8; ++i) {
    uint32_t high = 0;
    if (_VekModuleReadMacRegister32(parent, ReceiveAddressHigh(i), &high) != VEK_SUCCESS) break;
    if (high == 0xFFFFFFFFu || (high & kGeldaReceiveAddressValid) == 0) continue;
    if ((high >> kGeldaReceiveAddressHighPoolShift & 1u << vf) == 0) continue;
    return _VekModuleGetRarEntry(parent, i, address, nullptr, nullptr);
  }
  return _VekModuleGetRarEntry(parent, vf, address, nullptr, nullptr);
}

namespace {

uint32_t TxQueueControl(uint32_t queue) {
  return queue < 4 ? 0x3828 + 0x100 * queue : 0xE028 + 0x40 * (queue - 4);
}
uint32_t RxQueueControl(uint32_t queue) {
  return queue < 4 ? 0x2828 + 0x100 * queue : 0xC028 + 0x40 * (queue - 4);
}

VekStatus ClearEnable(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = VfRead(handle, offset);
  return _VekGeldaVirtWriteMacRegister32(handle, offset, value & ~kGeldaQueueEnable);
}

}  // namespace

uint8_t _VekGeldaVirtIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  uint32_t queues = transmit ? block->TxQueueCount : block->RxQueueCount;
  if (queue >= queues) return 0;
  uint32_t control = VfRead(handle, transmit ? TxQueueControl(queue) : RxQueueControl(queue));
  return (control & kGeldaQueueEnable) != 0 ? 1 : 0;
}

VekStatus _VekGeldaVirtSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (enable) {
    GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtSetTransmitUnit"));
    VekAdapterHandle parent = handle->Vf.ParentHandle;
    GELDA_RETURN_ON_FAILURE(SetBits(parent, 0xC90, 1u << VfNumberOf(handle)));
    uint32_t tctl = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadMacRegister32(parent, 0x400, &tctl));
    if ((tctl & 0x2) == 0)
      GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(parent, 0x400, tctl | 0x2));
    uint32_t control = VfRead(handle, TxQueueControl(0));
    GELDA_RETURN_ON_FAILURE(
        _VekGeldaVirtWriteMacRegister32(handle, TxQueueControl(0), control | kGeldaQueueEnable));
  } else {
    for (uint32_t queue = 0; queue < block->TxQueueCount; ++queue) {
      GELDA_RETURN_ON_FAILURE(ClearEnable(handle, TxQueueControl(queue)));
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (enable) {
    GELDA_RETURN_ON_FAILURE(_VekGeldaVirtParentOrRefuse(handle, "_VekGeldaVirtSetReceiveUnit"));
    uint32_t control = VfRead(handle, RxQueueControl(0)) & ~kGeldaQueueEnable;
    GELDA_RETURN_ON_FAILURE(_VekGeldaVirtWriteMacRegister32(handle, RxQueueControl(0), control));
    GELDA_RETURN_ON_FAILURE(
        _VekGeldaVirtWriteMacRegister32(handle, RxQueueControl(0), control | kGeldaQueueEnable));
    GELDA_RETURN_ON_FAILURE(_VekGeldaVirtWriteMacRegister32(handle, 0x2810, 0));
    uint32_t descriptors = block->RxControl != nullptr ? block->RxControl[0].DescriptorCount : 0;
    GELDA_RETURN_ON_FAILURE(_VekGeldaVirtWriteMacRegister32(handle, 0x2818, descriptors - 1));
    VekAdapterHandle parent = handle->Vf.ParentHandle;
    GELDA_RETURN_ON_FAILURE(SetBits(parent, 0xC8C, 1u << VfNumberOf(handle)));
    uint32_t rctl = 0;
    GELDA_RETURN_ON_FAILURE(_VekModuleReadMacRegister32(parent, 0x100, &rctl));
    if ((rctl & 0x801A) != 0x801A) {
      GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(parent, 0x100, rctl | 0x801A));
    }
  } else {
    for (uint32_t queue = 0; queue < block->RxQueueCount; ++queue) {
      GELDA_RETURN_ON_FAILURE(ClearEnable(handle, RxQueueControl(queue)));
    }
  }
  return VEK_SUCCESS;
}
