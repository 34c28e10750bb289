// Virtual functions: the physical function's VF count and mail, and the
// parts of a VF adapter that stand on their own (its register whitelist,
// its statistics, its mail and its fixed answers).

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"

namespace {

constexpr uint32_t kMailboxCause = 0x0C80;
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
  (void)_VekGeldaVirtReadMacRegister32(handle, offset, &value);
  return value;
}

uint32_t VfNumberOf(VekAdapterHandle handle) {
  uint64_t halves[2];
  memcpy(halves, &handle->Location, sizeof(halves));
  return static_cast<uint32_t>(_VekGeldaGetVfNumber(halves[0], halves[1]));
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
  return VekReadPciExConfig32(handle->Location, 92, count);
}

uint32_t _VekGeldaGetNumOfSupportedVfs(VekAdapterHandle handle) {
  if (handle->MacType != 62) return 0;
  uint32_t dword = 0;
  (void)VekReadPciExConfig32(handle->Location, 91, &dword);
  uint32_t total = dword >> 16;
  uint32_t flash = static_cast<uint32_t>(_VekGeldaGetEepromFlashSize(handle)) >> 16;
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
    (void)VekReadMacRegister32(handle, kMailboxCause, &cause);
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
  (void)secondHalf;
  // Byte 1 of the location: the routing id's low bits past the first-VF
  // offset (16) and a stride of 2.
  int32_t routing = static_cast<int32_t>((firstHalf >> 8) & 0x7F);
  return (routing - 16) >> 1;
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
  (void)_VekGeldaVirtUpdateTxRxStatistics(handle, 1, 1);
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
      // A failed read leaves the message for the next try.
      if (gelda_read_mbx(hw, mail->words, mail->length, 0) == GELDA_SUCCESS) return VEK_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

uint8_t _VekGeldaVirtHasLinkChanged(VekAdapterHandle handle) {
  (void)VfRead(handle, 0x8);
  bool changed = g_linkChangePending;
  g_linkChangePending = false;
  return changed ? 1 : 0;
}

VekStatus _VekGeldaVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                       uint32_t* value) {
  VekAdapterHandle parent = handle->Vf.ParentHandle;
  uint32_t vf = VfNumberOf(handle);
  (void)VekWriteMacRegister32(parent, 0x5B88, dwordIndex * 4 | 0x80000000u | vf << 16);
  (void)VekReadMacRegister32(parent, 0x5B8C, value);
  (void)VekWriteMacRegister32(parent, 0x5B88, 0);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                        uint32_t value) {
  VekAdapterHandle parent = handle->Vf.ParentHandle;
  uint32_t vf = VfNumberOf(handle);
  (void)VekWriteMacRegister32(parent, 0x5B88, dwordIndex * 4 | 0x80000000u | vf << 16);
  (void)VekWriteMacRegister32(parent, 0x5B8C, value);
  (void)VekWriteMacRegister32(parent, 0x5B88, 0);
  return VEK_SUCCESS;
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
