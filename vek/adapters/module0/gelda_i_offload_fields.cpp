// What shapes the test traffic: the offload-mode switch with the receive
// checksum and TSO enables, the offload fields of extended and advanced
// transmit descriptors and their context descriptors, the decoding of the
// same features from written-back receive descriptors, and receive
// filtering (promiscuous and bad-packet modes, VLAN filtering, receive
// addresses, classification into pools, the member-62 arbiter).

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kModeTso = 0x2000;
constexpr uint32_t kModeTcpUdp = 0x00C0;
constexpr uint32_t kModeIpv4 = 0x0010;
constexpr uint32_t kModeIpv6 = 0x0020;
constexpr uint32_t kModeSctp = 0x400000;
constexpr uint32_t kModeTevrac = 0x4000;
constexpr uint32_t kModeIpSec = 0x8000;
constexpr uint32_t kModeTimesync = 0x10000;
constexpr uint32_t kModeCmTag = 0x80000;
constexpr uint32_t kModeRss = 0x1000000;
constexpr uint32_t kModeTuples = 0x40000 | 0x4000000;

constexpr uint32_t kTraceDescriptors = 0x38;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

VekStatus Modify(AdapterStructure* adapter, uint32_t offset, uint32_t clear, uint32_t set) {
  return Write(adapter, offset, (Read(adapter, offset) & ~clear) | set);
}

uint32_t Dword(const VEK_DESCRIPTOR* d, unsigned n) {
  uint32_t words[4];
  memcpy(words, d, 16);
  return words[n];
}

void SetDword(VEK_DESCRIPTOR* d, unsigned n, uint32_t value) {
  uint32_t words[4];
  memcpy(words, d, 16);
  words[n] = value;
  memcpy(d, words, 16);
}

void OrDword(VEK_DESCRIPTOR* d, unsigned n, uint32_t bits) { SetDword(d, n, Dword(d, n) | bits); }

void SetBit(VEK_DESCRIPTOR* d, unsigned n, unsigned bit, bool on) {
  uint32_t value = Dword(d, n) & ~(1u << bit);
  SetDword(d, n, on ? value | 1u << bit : value);
}

bool Between(uint64_t member, uint64_t low, uint64_t high) {
  return member >= low && member <= high;
}

// Members with the Tevrac engine of the first kind.
bool FirstTevracKind(uint64_t member) {
  return Between(member, 52, 55) || member == 57 || member == 58;
}

uint8_t ContextByte(const PacketContextInfo& context, unsigned at) {
  return reinterpret_cast<const uint8_t*>(&context)[at];
}

uint16_t ContextWord(const PacketContextInfo& context, unsigned at) {
  uint16_t value;
  memcpy(&value, reinterpret_cast<const uint8_t*>(&context) + at, 2);
  return value;
}

void TraceDescriptor(uint32_t mask, const char* format, const VEK_DESCRIPTOR* d) {
  VekMaskedDebugPrint(mask, format, Dword(d, 1), Dword(d, 0), Dword(d, 3), Dword(d, 2));
}

uint32_t TevracWord(AdapterStructure* adapter) {
  uint32_t value;
  memcpy(&value, adapter->MacSec.Bytes + 212, 4);
  return value;
}

uint32_t ReceiveAddressHigh(uint32_t index) {
  return index < 16 ? 0x5404 + 8 * index : 0x5464 + 8 * index;
}

}  // namespace

/* Receive checksum and TSO enables */

VekStatus _VekGeldaEnableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 0, 1u << 8));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaDisableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 1u << 8, 0));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaEnableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 0, 1u << 9));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaDisableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 1u << 9, 0));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaEnableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 0, 1u << 10));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaDisableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 1u << 10, 0));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaEnableSctpRxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 0, 1u << 11));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaDisableSctpRxChecksumOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRxChecksumControl, 1u << 11, 0));
  return VEK_SUCCESS;
}

// Segmentation stays on once enabled: there is no way back here.
VekStatus _VekGeldaEnableTsoOffloadMode(VekAdapterHandle handle) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaTctl, 0, 1u << 3));
  return VEK_SUCCESS;
}

/* The offload-mode switch */

VekStatus _VekGeldaSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->MacType < 20) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  uint32_t current = handle->OffloadMode;
  uint32_t added = mode & ~current;
  uint32_t removed = current & ~mode;
  VekStatus status = VEK_SUCCESS;
  if ((added & kModeTso) != 0) {
    status = _VekGeldaEnableTsoOffloadMode(handle);
    if ((added & 0xD) != 0) status = VEK_SUCCESS;
  }
  if ((added & kModeTcpUdp) != 0) status = _VekGeldaEnableTcpUdpRxChecksumOffloadMode(handle);
  if ((added & kModeIpv4) != 0) status = _VekGeldaEnableIpVer4RxChecksumOffloadMode(handle);
  if ((added & kModeIpv6) != 0) status = _VekGeldaEnableIpVer6RxChecksumOffloadMode(handle);
  if ((added & kModeSctp) != 0) {
    VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "Checksum offload mode enabled\n");
    status = _VekGeldaEnableSctpRxChecksumOffloadMode(handle);
  }
  if ((added & kModeTevrac) != 0) status = _VekGeldaSetupMacSecOffload(handle, 0, 1);
  if ((added & kModeIpSec) != 0) {
    // The two security engines exclude each other.
    status = (mode & kModeTevrac) != 0 ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED
                                       : _VekGeldaSetupIpSecOffload(handle, 0, 1);
  }
  if ((added & kModeTimesync) != 0) status = _VekGeldaSetupTimesyncOffload(handle, 0, 1);
  if ((added & kModeCmTag) != 0) status = _VekGeldaSetupCmTagOffload(handle, 1);
  if ((added & kModeRss) != 0) status = _VekGeldaSetupRss(handle, 1);
  if ((added & kModeTuples) != 0) status = _VekGeldaSetupTupleFilters(handle, 1);

  if ((removed & kModeTcpUdp) != 0) status = _VekGeldaDisableTcpUdpRxChecksumOffloadMode(handle);
  if ((removed & kModeIpv4) != 0) status = _VekGeldaDisableIpVer4RxChecksumOffloadMode(handle);
  if ((removed & kModeIpv6) != 0) status = _VekGeldaDisableIpVer6RxChecksumOffloadMode(handle);
  if ((removed & kModeSctp) != 0) status = _VekGeldaDisableSctpRxChecksumOffloadMode(handle);
  if ((removed & kModeTevrac) != 0) status = _VekGeldaSetupMacSecOffload(handle, 0, 0);
  if ((removed & kModeIpSec) != 0) status = _VekGeldaSetupIpSecOffload(handle, 0, 0);
  if ((removed & kModeTimesync) != 0) status = _VekGeldaSetupTimesyncOffload(handle, 0, 0);
  if ((removed & kModeCmTag) != 0) status = _VekGeldaSetupCmTagOffload(handle, 0);
  if ((removed & kModeRss) != 0) status = _VekGeldaSetupRss(handle, 0);
  if ((removed & kModeTuples) != 0) status = _VekGeldaSetupTupleFilters(handle, 0);
  return status;
}

/* Transmit offload fields */

VekStatus _VekGeldaSetupExtDescTxOffload(VekAdapterHandle handle, uint32_t queue,
                                         VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context) {
  (void)queue;
  if (!Between(handle->MacType, 20, 59)) return VEK_NOT_IMPLEMENTED;
  uint32_t mode = handle->OffloadMode;
  bool tso = (mode & kModeTso) != 0;
  const PacketContextInfo& p = handle->PacketContext;
  if (data != nullptr) {
    OrDword(data, 2, (tso ? 0x06000000u : 0x02000000u) | 0x29100000u);
    OrDword(data, 3, (mode & 0x2004) != 0 ? 0x300u : 0x100u);
  }
  if (context != nullptr) {
    SetBit(context, 2, 25, p.IpType == 1);
    SetBit(context, 2, 24, p.L4Type == 1);
    uint32_t before = Dword(context, 2);
    OrDword(context, 2, 0x20000000);
    OrDword(context, 1, uint32_t{ContextByte(p, 16)} | uint32_t{ContextByte(p, 14)} << 8);
    uint32_t start = p.MacHeaderLength & 0xFF;
    uint32_t offset = (start + ContextWord(p, 26)) & 0xFF;
    uint32_t end = (p.IpHeaderLength + start - 1) & 0xFFFF;
    OrDword(context, 0, start | offset << 8 | end << 16);
    if (tso) {
      SetDword(context, 2, before | 0x24000000 | p.PayloadLength);
      OrDword(context, 3, p.MaximumSegmentSize << 16);
      OrDword(context, 3, ((p.L4HeaderLength + p.MacHeaderLength + p.IpHeaderLength) & 0xFF) << 8);
      if (ContextByte(p, 12) == 1) OrDword(context, 2, 0x40000000);
    }
    TraceDescriptor(GELDA_TRACE_DESCRIPTORS,
                    "Context Desc: Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", context);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupAdvDescTxOffload(VekAdapterHandle handle, uint32_t queue,
                                         VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context,
                                         bool* contextNeeded) {
  (void)queue;
  if (contextNeeded != nullptr) *contextNeeded = false;
  if (handle->MacType < 60) return VEK_NOT_IMPLEMENTED;
  uint32_t mode = handle->OffloadMode;
  bool tso = (mode & kModeTso) != 0;
  const PacketContextInfo& p = handle->PacketContext;
  if (data != nullptr) {
    OrDword(data, 2, 0x02000000);
    OrDword(data, 3, (mode & 0x2005) != 0 ? 0x300u : 0x200u);
    if (tso) {
      OrDword(data, 2, 0x80000000u);
      OrDword(data, 3, uint32_t{p.PayloadLength} << 14);
    }
    TraceDescriptor(kTraceDescriptors, "\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n",
                    data);
  }
  if (context != nullptr) {
    if (contextNeeded != nullptr) *contextNeeded = true;
    SetBit(context, 2, 10, p.IpType == 1);
    SetBit(context, 2, 11, p.L4Type == 1);
    SetBit(context, 2, 12, p.L4Type == 2);
    OrDword(context, 2, 0x20200000);
    OrDword(context, 0, uint32_t{p.MacHeaderLength} << 9 | (p.IpHeaderLength & 0xFF));
    if (tso) {
      OrDword(context, 3, p.MaximumSegmentSize << 16 | uint32_t{p.L4HeaderLength} << 8);
      if (ContextByte(p, 12) == 1) OrDword(context, 2, 0x200);
    }
    TraceDescriptor(kTraceDescriptors,
                    "\nContextDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", context);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupTxOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                        VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context,
                                        bool* contextNeeded) {
  uint64_t t = handle->MacType;
  if (t >= 60) return _VekGeldaSetupAdvDescTxOffload(handle, queue, data, context, contextNeeded);
  if (t >= 20) {
    VekStatus status = _VekGeldaSetupExtDescTxOffload(handle, queue, data, context);
    if (status == VEK_SUCCESS && contextNeeded != nullptr) *contextNeeded = true;
    return status;
  }
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupIpSecInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* data,
                                    VEK_DESCRIPTOR* context) {
  (void)queue;
  if (data == nullptr || context == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->MacType != 62) return VEK_NOT_IMPLEMENTED;
  const PacketContextInfo& p = handle->PacketContext;
  OrDword(data, 3, 0x400);
  SetBit(context, 2, 10, p.IpType == 1);
  SetBit(context, 2, 11, p.L4Type == 1);
  OrDword(context, 2, 0x20200000);
  OrDword(context, 0, uint32_t{p.MacHeaderLength} << 9 | (p.IpHeaderLength & 0xFF));
  IpSecAssociation sa;
  memset(&sa, 0, sizeof sa);
  uint32_t index = _VekGetCurrentIpSecSa(handle, &sa);
  OrDword(context, 1, index & 0xFF);
  OrDword(context, 2, p.TrailerLength);
  uint32_t saMode;
  memcpy(&saMode, sa.Bytes + 40, 4);
  uint32_t dword2 = Dword(context, 2) & ~(3u << 13);
  if (saMode == 2) dword2 |= 3u << 13;
  if (saMode == 1) dword2 |= 1u << 13;
  SetDword(context, 2, dword2);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupMacSecInDesc(VekAdapterHandle handle, uint32_t queue,
                                     VEK_DESCRIPTOR* data) {
  (void)queue;
  if (data == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t t = handle->MacType;
  if (t == 62) {
    OrDword(data, 2, 0x40000);
  } else if (FirstTevracKind(t)) {
    OrDword(data, 2, 0x10000000);
  } else {
    return VEK_NOT_IMPLEMENTED;
  }
  VekMaskedDebugPrint(GELDA_TRACE_DESCRIPTORS, "Tx Desc: ");
  _VekDebugPrintDescriptor(data, 3);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupTimeSyncInDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* data) {
  (void)queue;
  if (data == nullptr) return VEK_INVALID_PARAMETER;
  uint64_t t = handle->MacType;
  if (t >= 62) {
    OrDword(data, 2, 0x80000);
  } else if (t == 52 || t == 31) {
    OrDword(data, 3, 0x10);
  } else {
    return VEK_NOT_IMPLEMENTED;
  }
  TraceDescriptor(GELDA_TRACE_DESCRIPTORS,
                  "Timesync Tx Desc - Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", data);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupCmTagOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                           VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context) {
  (void)queue;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->MacType == 62 && data != nullptr) {
    OrDword(data, 3, 0x80);
    VekMaskedDebugPrint(GELDA_TRACE_DESCRIPTORS, "Tx Desc: ");
    _VekDebugPrintDescriptor(data, 0);
    status = VEK_SUCCESS;
  }
  if (context != nullptr) OrDword(context, 2, 0x20200000);
  return status;
}

VekStatus _VekGeldaSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                        VEK_DESCRIPTOR* data, VEK_DESCRIPTOR* context,
                                        bool* contextNeeded) {
  bool scratch = false;
  if (contextNeeded == nullptr) contextNeeded = &scratch;
  *contextNeeded = false;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  if (block == nullptr || block->TxControl == nullptr || queue >= block->TxQueueCount ||
      block->TxControl[queue].DescriptorType != 1) {
    return VEK_SUCCESS;
  }
  uint32_t mode = handle->OffloadMode;
  uint32_t req = handle->PacketContext.KindFlags;
  VekStatus status = VEK_SUCCESS;
  if ((mode & 0x202005) != 0 && req != 0 && ((req & 0x10) != 0 || (mode & 0x2004) == 0) &&
      ((req & 0x30) != 0 || (mode & 0x200000) == 0) && ((mode & 1) == 0 || (req & 3) != 0)) {
    status = _VekGeldaSetupTxOffloadInDesc(handle, queue, data, context, contextNeeded);
  }
  if ((mode & kModeTevrac) != 0 && TevracWord(handle) != 0) {
    *contextNeeded = false;
    status = _VekGeldaSetupMacSecInDesc(handle, queue, data);
  } else if ((mode & kModeIpSec) != 0) {
    status = _VekGeldaSetupIpSecInDesc(handle, queue, data, context);
    if (status == VEK_SUCCESS) *contextNeeded = true;
  }
  if ((mode & kModeTimesync) != 0) {
    *contextNeeded = false;
    status = _VekGeldaSetupTimeSyncInDesc(handle, queue, data);
  }
  if ((mode & kModeCmTag) != 0) {
    status = _VekGeldaSetupCmTagOffloadInDesc(handle, queue, data, context);
    if (status == VEK_SUCCESS) *contextNeeded = true;
  }
  return status;
}

/* Receive checks: each applies or answers "not enabled" for the next. */

VekStatus _VekGeldaCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)queue;
  if (descriptor == nullptr || flags == nullptr) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  uint32_t type = Dword(descriptor, 0) & 0xF;
  if (handle->MacType < 64 || type == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  *flags |= type << 23;
  handle->LastRssHash = Dword(descriptor, 1);
  handle->Rss.LastHash = handle->LastRssHash;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)queue;
  if (descriptor == nullptr || flags == nullptr) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  uint32_t dword2 = Dword(descriptor, 2);
  if (handle->MacType != 62 || (dword2 & 1u << 17) == 0 || (Dword(descriptor, 0) & 0x3000) == 0) {
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  *flags |= (dword2 & 1u << 27) != 0 ? 0x20000u : (dword2 & 1u << 28) != 0 ? 0x40000u : 0x10000u;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)queue;
  if (descriptor == nullptr || flags == nullptr) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  uint64_t t = handle->MacType;
  if (t == 62) {
    uint32_t dword2 = Dword(descriptor, 2);
    if ((dword2 & 1u << 17) == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
    *flags |= (dword2 & 1u << 27) != 0 ? 0x2000u : (dword2 & 1u << 28) != 0 ? 0x4000u : 0x1000u;
    return VEK_SUCCESS;
  }
  if (FirstTevracKind(t)) {
    uint32_t dword0 = Dword(descriptor, 0);
    if ((dword0 & 1u << 24) == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
    *flags |= (dword0 & 0x60000000) == 0 ? 0x1000u : (dword0 & 1u << 29) != 0 ? 0x2000u : 0x4000u;
    return VEK_SUCCESS;
  }
  return VEK_FEATURE_NOT_ENABLED_IN_HW;
}

/* Receive filtering */

VekStatus _VekGeldaSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode) {
  uint32_t rctl = Read(handle, kGeldaRctl) & ~(1u << 3 | 1u << 4 | 1u << 15);
  if ((mode & 4) != 0) rctl |= 1u << 15;
  if ((mode & 2) != 0) rctl |= 1u << 4;
  if ((mode & 1) != 0) rctl |= 1u << 3;
  GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaRctl, rctl));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaRctl, enable != 0 ? 0 : 4u, enable != 0 ? 4u : 0));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
  ctrl = enable != 0 ? ctrl | 1u << 30 : ctrl & ~(1u << 30);
  if (Between(adapter->MacType, 50, 58)) {
    gelda_wr32(hw, kGeldaCtrl, ctrl);
    return VEK_SUCCESS;
  }
  uint32_t rctl = gelda_rd32(hw, kGeldaRctl);
  rctl = enable != 0 ? (rctl | 1u << 18) & ~(1u << 19) : rctl & ~(1u << 18);
  gelda_wr32(hw, kGeldaCtrl, ctrl);
  gelda_wr32(hw, kGeldaRctl, rctl);
  if (enable != 0) {
    for (uint32_t i = 0; i < kGeldaVlanTableWords; ++i) gelda_write_vfta_generic(hw, i, 0xFFFFFFFF);
    gelda_write_vfta_generic(hw, 1, 0);
    gelda_write_vfta_generic(hw, 127, 0xAAAAAAAA);
  } else {
    gelda_clear_vfta(hw);
  }
  return VEK_SUCCESS;
}

uint8_t _VekGeldaIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId) {
  if (Between(handle->MacType, 50, 58)) return 1;
  uint32_t word = gelda_rd32_array(_VekGeldaHw(handle), kGeldaVlanTable, vlanId >> 5 & 0x7F);
  return (word >> (vlanId & 0x1F) & 1) != 0 ? 1 : 0;
}

VekStatus _VekGeldaSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (gelda_rar_set(_VekGeldaHw(handle), address, index) != GELDA_SUCCESS)
    return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address,
                               uint64_t* pool, uint8_t* valid) {
  if (address == nullptr || index >= _VekModuleGetNumberOfRarEntries(handle)) {
    return VEK_INVALID_PARAMETER;
  }
  GeldaHw* hw = _VekGeldaHw(handle);
  uint32_t high = gelda_rd32(hw, ReceiveAddressHigh(index));
  uint32_t low = gelda_rd32(hw, ReceiveAddressHigh(index) - 4);
  // A half of all ones (for the high half, its reserved bits set) may come
  // from a device that is gone: its status register tells.
  if (gelda_all_ones(high) || gelda_all_ones(low)) {
    VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
    if (answer != VEK_SUCCESS) return answer;
  }
  for (unsigned i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(low >> 8 * i);
  address[4] = static_cast<uint8_t>(high);
  address[5] = static_cast<uint8_t>(high >> 8);
  uint32_t field = high >> 18 & 0xFF;
  if (pool != nullptr) {
    if (handle->MacType <= 61) {
      *pool = field;
    } else {
      // Later members keep one bit per pool: the highest one counts.
      uint64_t highest = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        if ((field & 1u << bit) != 0) highest = bit;
      }
      *pool = highest;
    }
  }
  if (valid != nullptr) *valid = static_cast<uint8_t>(high >> 31);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                              uint32_t* second, uint8_t* flag) {
  uint64_t t = handle->MacType;
  uint32_t pools = 1, other = 1;
  uint8_t kind = 1;
  if (t == 52) {
    pools = 2, other = 2, kind = 0;
  } else if (t == 60) {
    pools = 4;
  } else if (t == 62) {
    pools = 8, other = 2, kind = 0;
  } else if (t == 64 || t == 65 || t == 67) {
    pools = 8;
  }
  if (poolCount != nullptr) *poolCount = pools;
  if (second != nullptr) *second = other;
  if (flag != nullptr) *flag = kind;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  uint64_t t = adapter->MacType;
  uint32_t low = t == 52 ? 3u : 7u;
  uint32_t control = Read(adapter, kGeldaPoolControl) & ~low;
  if (enable == 0) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaPoolControl, control));
    return VEK_SUCCESS;
  }
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaPoolControl, control | (t == 52 ? 2u : 3u)));
  if (t != 52) GELDA_RETURN_ON_FAILURE(Write(adapter, 0x581C, 0));
  uint32_t pools = 1;
  GELDA_RETURN_ON_FAILURE(_VekGeldaGetNoOfTornuPoolsSupported(handle, &pools, nullptr, nullptr));
  uint32_t entries = _VekModuleGetNumberOfRarEntries(handle);
  GeldaHw* hw = _VekGeldaHw(adapter);
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t reg = ReceiveAddressHigh(i);
    uint32_t high = gelda_rd32(hw, reg);
    if (t == 52 || t == 60) {
      high |= 0x80000000u | (i % pools) << 18;
    } else if (t > 60) {
      high |= 0x80000000u | 1u << (18 + i % pools);
    }
    gelda_wr32(hw, reg, high);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                void* configuration) {
  AdapterStructure* adapter = handle;
  uint32_t count = 2;
  if (configuration != nullptr) memcpy(configuration, &count, sizeof count);
  if (enable == 0 || adapter->MacType != 62) {
    // Switching off goes on: an adapter without rings has none to free or
    // to choose (they answer so).
    (void)_VekModuleFreeReceiveResources(handle);
    (void)_VekModuleSetCurrentTxQueue(handle, 0);
    (void)_VekModuleSetCurrentRxQueue(handle, 0);
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(0x18, "Setting TX FIFO size to 2 buffers of 20K\n");
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0x3404, 0x140014));
  VekMaskedDebugPrint(0x18, "Setting RX FIFO size to 2 buffers of 32K\n");
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0x2404, 0x200020));
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 0, 1u << 29));
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPoolControl, 0, 1));
  GELDA_RETURN_ON_FAILURE(_VekModuleSetTxDescriptorType(handle, 1));
  GELDA_RETURN_ON_FAILURE(_VekModuleSetRxDescriptorType(handle, 1));
  // Every queue pair is chosen; the first failure is the result.
  VekStatus status = VEK_SUCCESS;
  for (uint32_t k = 0; k < count; ++k) {
    _VekKeepFirstFailure(&status, _VekModuleSetCurrentTxQueue(handle, 8 * k));
    _VekKeepFirstFailure(&status, _VekModuleSetCurrentRxQueue(handle, 8 * k));
  }
  return status;
}

uint32_t _VekGeldaGetNumberOfRarEntries(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return _VekGeldaHw(handle)->rar_count;
}
