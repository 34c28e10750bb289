// The offloads of test traffic: what goes into a transmit data descriptor
// and its context descriptor for the adapter's offload mode and packet
// context, the security and RSS results of received descriptors, switching
// the offload mode, and the receive filters tests use (MAC-address
// classification, VLAN filtering, promiscuous mode, bad packets) with
// round-robin transmit arbitration.

#include <string.h>

#include "vek/adapters/module3/module3.h"
#include "vek/adapters/module3/tervo_txrx.h"

namespace {

uint32_t Reg(VekAdapterHandle handle, uint32_t reg) { return _VekReadMacReg(handle, reg); }
void Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(handle, reg, value);
}
void SetBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  Write(handle, reg, Reg(handle, reg) | bits);
}
void ClearBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  Write(handle, reg, Reg(handle, reg) & ~bits);
}

uint64_t MacType(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle)->MacType; }
bool Ta01(VekAdapterHandle handle) { return MacType(handle) == TERVO_MACTYPE_TA01; }
bool Ta02ToLast(VekAdapterHandle handle) {
  uint64_t type = MacType(handle);
  return type >= TERVO_MACTYPE_TA02 && type <= 0x30063;
}

constexpr uint32_t kBit(unsigned n) { return 1u << n; }
constexpr uint32_t kChecksumModes = 0x20000D;  // bits 0, 2, 3 and 21
constexpr uint32_t kTestMask = 0x100000;

// The word a descriptor argument may lack.
void Or(uint32_t* descriptor, unsigned dword, uint32_t bits) {
  if (descriptor != nullptr) descriptor[dword] |= bits;
}

const PacketContextInfo& Context(VekAdapterHandle handle) {
  return _VekHandleToStructurePtr(handle)->PacketContext;
}

// Context dword 0: the MAC header length above the IP header length.
uint32_t HeaderLengths(const PacketContextInfo& c) {
  return static_cast<uint32_t>(c.MacHeaderLength) << 9 | (c.IpHeaderLength & 0xFF);
}

void PrintDescriptor(const char* text, const uint32_t* d) {
  if (d != nullptr) VekMaskedDebugPrint(kTestMask, text, d[1], d[0], d[3], d[2]);
}

// The pools of the receive addresses, as the test traffic counts them.
uint32_t PoolCount(VekAdapterHandle handle) {
  uint32_t pools = 0;
  if (_VekModuleGetNoOfTornuPoolsSupported(handle, &pools, nullptr, nullptr) != VEK_SUCCESS)
    return 0;
  return pools;
}

uint32_t RxQueueControl(uint32_t n) { return n < 64 ? 0x1028 + 0x40 * n : 0xC028 + 0x40 * n; }
uint32_t PoolRegister(uint32_t i) { return i < 16 ? 0x5480 + 4 * i : 0xEA00 + 4 * i; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Transmit descriptors                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetupSctpCrcOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                             uint32_t* context) {
  if (MacType(handle) <= TERVO_MACTYPE_TA01) return VEK_NOT_IMPLEMENTED;
  const PacketContextInfo& c = Context(handle);
  uint32_t mode = _VekHandleToStructurePtr(handle)->OffloadMode;
  VekMaskedDebugPrint(kTestMask, "In SetupSctpCrcOffload function\n");
  if (c.IpType == 1) Or(context, 2, kBit(10));
  Or(context, 2, 0x20201000);
  Or(context, 0, HeaderLengths(c));
  PrintDescriptor("\nContextDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", context);
  Or(data, 3, (mode & kBit(0) ? 3u : 2u) << 8);
  Or(data, 2, 0x2000000);
  PrintDescriptor("\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", data);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupIpSecInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context) {
  if (!Ta02ToLast(handle)) return VEK_NOT_IMPLEMENTED;
  if (data == nullptr || context == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const PacketContextInfo& c = adapter->PacketContext;
  data[3] |= 0x400;
  context[2] = c.IpType == 1 ? (context[2] | kBit(10)) : (context[2] & ~kBit(10));
  context[2] = c.L4Type == 1 ? (context[2] | kBit(11)) : (context[2] & ~kBit(11));
  context[2] |= tervo_txrx::kContextType;
  context[0] |= HeaderLengths(c);
  // The association the test traffic uses: its index is the adapter's
  // current one, its kind the record's mode word.
  TervoIpSecSa sa = {};
  (void)_VekGetCurrentIpSecSa(handle, reinterpret_cast<IpSecAssociation*>(&sa));
  context[1] |= adapter->IpSec.CurrentAssociation & 0xFFu;
  context[2] |= c.TrailerLength;
  if (sa.Mode == 2) {
    context[2] |= kBit(13) | kBit(14);
  } else if (sa.Mode == 1) {
    context[2] = (context[2] | kBit(13)) & ~kBit(14);
  } else {
    context[2] &= ~(kBit(13) | kBit(14));
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupMacSecInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context) {
  (void)context;
  if (MacType(handle) <= TERVO_MACTYPE_TA01) return VEK_NOT_IMPLEMENTED;
  if (data == nullptr) return VEK_INVALID_PARAMETER;
  data[2] |= 0x40000;
  PrintDescriptor("\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", data);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTimeSyncInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context) {
  (void)context;
  if (MacType(handle) <= TERVO_MACTYPE_TA01) return VEK_NOT_IMPLEMENTED;
  if (data == nullptr) return VEK_INVALID_PARAMETER;
  data[2] |= 0x80000;
  PrintDescriptor("Timesync Tx Desc - Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", data);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupCmTagOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                           uint32_t* context) {
  if (data == nullptr || context == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (MacType(handle) > TERVO_MACTYPE_TA01) {
    data[3] |= 0x80;
    PrintDescriptor("\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", data);
    status = VEK_SUCCESS;
  }
  context[2] |= tervo_txrx::kContextType;
  return status;
}

VekStatus _VekTervoSetupFcoeCrcOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                             uint32_t* context) {
  if (MacType(handle) <= TERVO_MACTYPE_TA01) return VEK_NOT_IMPLEMENTED;
  const PacketContextInfo& c = Context(handle);
  VekMaskedDebugPrint(kTestMask, "In SetupFcoeCrcOffload function\n");
  // The FCoE frame without its 8-byte header.
  uint32_t fcoe = static_cast<uint32_t>(c.FcoeLength) - 8;
  if (context != nullptr) {
    context[2] |= 0x8000 | tervo_txrx::kContextType;
    context[1] |= 0x5400;
    context[0] |= 0x3800 | (fcoe & 0x1FF);
  }
  Or(data, 2, 0x23300000u | c.PayloadLength);
  Or(data, 3, 0x80u | (context != nullptr ? fcoe : 0u) << 14);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue, uint32_t* data,
                                        uint32_t* context, uint8_t* needsContext) {
  if (needsContext != nullptr) *needsContext = 1;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (block->TxQueues == nullptr || queue >= block->TxQueueCount ||
      block->TxQueues[queue].DescriptorType != 1)
    return VEK_NOT_IMPLEMENTED;
  const uint32_t m = adapter->OffloadMode;
  const PacketContextInfo& c = adapter->PacketContext;
  const uint32_t k = c.KindFlags;
  VekStatus result;

  if ((m & (kBit(13) | kBit(17))) && (k & kBit(4))) {
    // Segmentation.
    Or(data, 2, 0x82000000);
    Or(data, 3, 3u << 8);
    Or(data, 3, static_cast<uint32_t>(c.PayloadLength) << 14);
    Or(context, 3, c.MaximumSegmentSize << 16 | static_cast<uint32_t>(c.L4HeaderLength) << 8);
    if (c.IpType == 1) Or(context, 2, kBit(10));
    if (c.L4Type == 1) Or(context, 2, kBit(11));
    Or(context, 2, tervo_txrx::kContextType);
    Or(context, 0, HeaderLengths(c));
    result = VEK_SUCCESS;
  } else if ((m & kBit(21)) && (k & (kBit(4) | kBit(5)))) {
    result = _VekTervoSetupSctpCrcOffloadInDesc(handle, data, context);
  } else if (((m & kBit(29)) && (k & kBit(9))) || ((m & kBit(2)) && (k & kBit(4))) ||
             ((m & kBit(3)) && (k & kBit(5))) || ((m & kBit(0)) && (k & 0x3))) {
    // Checksums.
    if (m & (kBit(2) | kBit(3))) Or(data, 3, 0x200);
    if (m & kBit(0)) Or(data, 3, 0x100);
    Or(data, 2, 0x2000000);
    if (m & kBit(29)) Or(data, 3, 0x400);
    if (c.IpType == 1) Or(context, 2, kBit(10));
    if (c.L4Type == 1) {
      Or(context, 2, kBit(11));
    } else if (c.L4Type != 0) {
      Or(context, 2, kBit(12));
    }
    Or(context, 2, tervo_txrx::kContextType);
    Or(context, 0, HeaderLengths(c));
    if (m & kBit(29)) {
      VekMaskedDebugPrint(kTestMask, "Setting up IPSec in descriptor for CTSL3 header\n");
      Or(context, 2, c.TrailerLength | 0x2000u);
    }
    result = VEK_SUCCESS;
  } else {
    result = VEK_NOT_IMPLEMENTED;
  }

  if ((m & kBit(14)) && adapter->MacSecSetting != 0) {
    VekMaskedDebugPrint(kTestMask, "Enabling MacSec in Hw\n");
    if (needsContext != nullptr) *needsContext = 0;
    result = _VekTervoSetupMacSecInDesc(handle, data, context);
  } else if (m & kBit(15)) {
    VekMaskedDebugPrint(kTestMask, "Setting up Ipsec offload in descriptor\n");
    result = _VekTervoSetupIpSecInDesc(handle, data, context);
  }
  if (m & kBit(16)) {
    VekMaskedDebugPrint(kTestMask, "Setting up Timesync offload in descriptor\n");
    if (needsContext != nullptr) *needsContext = 0;
    result = _VekTervoSetupTimeSyncInDesc(handle, data, context);
  }
  if (m & kBit(19)) result = _VekTervoSetupCmTagOffloadInDesc(handle, data, context);
  if (m & kBit(23)) {
    VekMaskedDebugPrint(kTestMask, "Setting up Fcoe CRC offload in descriptor\n");
    result = _VekTervoSetupFcoeCrcOffloadInDesc(handle, data, context);
  }
  if ((k & (kBit(11) | kBit(12))) && (m & kChecksumModes) && data != nullptr) {
    // A tunnelled packet: its kind in the data descriptor, the outer and
    // tunnel header lengths in the context.
    bool second = (k & kBit(11)) != 0;
    if (adapter->MacType == TERVO_MACTYPE_TA07) {
      data[2] |= second ? 0x4010000u : 0x4000000u;
    } else {
      data[2] |= second ? 0x30000u : 0x20000u;
    }
    Or(context, 1,
       static_cast<uint32_t>(c.OuterHeaderLength) << 16 |
           static_cast<uint32_t>(c.TunnelHeaderLength) << 24);
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* Received descriptors                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      const uint32_t* descriptor, uint32_t* status) {
  (void)queue;
  if (!Ta02ToLast(handle) || descriptor == nullptr || status == nullptr)
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  if ((descriptor[2] & kBit(17)) == 0 || (descriptor[0] & 0x3000) == 0)
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  *status |= 0x10000u << ((descriptor[2] >> 27) & 0x3);
  return VEK_SUCCESS;
}

VekStatus _VekTervoCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       const uint32_t* descriptor, uint32_t* status) {
  (void)queue;
  if (!Ta02ToLast(handle) || descriptor == nullptr || status == nullptr)
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  if ((descriptor[2] & kBit(17)) == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  *status |= 0x1000u << ((descriptor[2] >> 27) & 0x3);
  VekMaskedDebugPrint(kTestMask, "RxDescriptor: \n");
  VekMaskedDebugPrint(kTestMask, "LowPart: %08X, %08X\n", descriptor[1], descriptor[0]);
  VekMaskedDebugPrint(kTestMask, "HighPart: %08X, %08X\n", descriptor[3], descriptor[2]);
  VekMaskedDebugPrint(kTestMask, "StatusError = %08X\n", *status);
  return VEK_SUCCESS;
}

VekStatus _VekTervoCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    const uint32_t* descriptor, uint32_t* status) {
  (void)queue;
  if (!Ta02ToLast(handle) || descriptor == nullptr || status == nullptr)
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  uint32_t type = descriptor[0] & 0xF;
  if (type == 0) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  *status |= type << 23;
  _VekHandleToStructurePtr(handle)->Rss.LastHash = descriptor[1];
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The offload mode                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoEnableTsoOffloadMode(VekAdapterHandle handle, uint8_t enable) {
  if (!enable) return VEK_SUCCESS;
  SetBits(handle, TERVO_MAC_CONTROL, 0x401);
  VekDelayMilliseconds(10);
  return VEK_SUCCESS;
}

VekStatus _VekTervoEnableTxChecksumOffloadMode(VekAdapterHandle handle, uint8_t enable) {
  if (!enable) return VEK_SUCCESS;
  SetBits(handle, TERVO_MAC_CONTROL, 0x1);
  VekDelayMilliseconds(10);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupFcoeCrcOffload(VekAdapterHandle handle, uint8_t enable) {
  if (!enable || MacType(handle) < TERVO_MACTYPE_TA02) return VEK_SUCCESS;
  SetBits(handle, TERVO_MAC_CONTROL, 0x1);
  VekDelayMilliseconds(10);
  return VEK_SUCCESS;
}

VekStatus _VekTervoEnableRscOffloadMode(VekAdapterHandle handle, uint8_t enable) {
  if (!enable || MacType(handle) < TERVO_MACTYPE_TA02) return VEK_SUCCESS;
  (void)_VekModuleSetInterrupts(handle, 0);
  SetBits(handle, 0x900, kBit(7));
  SetBits(handle, 0x102C, kBit(0));
  Write(handle, 0x12000, (Reg(handle, 0x12000) | kBit(0)) & ~kBit(1));
  SetBits(handle, TERVO_MAC_CONTROL, kBit(1));
  SetBits(handle, 0x2100, kBit(25));
  ClearBits(handle, 0x2F00, kBit(7));
  SetBits(handle, 0x5480, 0x110);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  const uint32_t current = VekGetOffloadMode(handle);
  const uint32_t on = mode & ~current;
  const uint32_t off = current & ~mode;
  VekStatus result = VEK_ADAPTER_FEATURE_NOT_SUPPORTED;

  if (on & kBit(13)) result = _VekTervoEnableTsoOffloadMode(handle, 1);
  if (on & kChecksumModes) result = _VekTervoEnableTxChecksumOffloadMode(handle, 1);
  if (on & 0xF0) result = VEK_SUCCESS;
  if (on & kBit(17)) result = _VekTervoEnableRscOffloadMode(handle, 1);
  if (on & kBit(14)) result = _VekTervoSetupMacSecOffload(handle, 0, 1);
  if (on & kBit(15)) {
    // IPsec and MACsec do not go together.
    result =
        (mode & kBit(14)) ? VEK_INITIALIZATION_FAILED : _VekTervoSetupIpSecOffload(handle, 0, 1);
  }
  if (on & (kBit(18) | kBit(26))) {
    (void)_VekTervoSetupTupleFilters(handle, 1);
    (void)_VekModuleResetAdapter(handle);
    result = _VekTervoSetupTupleFilters(handle, 1);
  }
  if (on & kBit(19)) result = _VekTervoSetupCmTagOffload(handle, 1);
  if (on & kBit(20)) result = VEK_SUCCESS;
  if (on & kBit(23)) result = _VekTervoSetupFcoeCrcOffload(handle, 1);
  if (on & kBit(16)) result = _VekTervoSetupTimeSyncOffload(handle, 0, 1);
  if (on & kBit(24)) result = _VekTervoSetupRss(handle, 1);
  if (on & kBit(25)) result = _VekTervoSetupFDFilters(handle, 1);
  if (on & 0x70000000) result = _VekTervoEnableCtsSiaHeader(handle, mode, 1);

  if (off & 0xF0) result = VEK_SUCCESS;
  if (off & kBit(17)) result = _VekTervoEnableRscOffloadMode(handle, 0);
  if (off & kBit(14)) result = _VekTervoSetupMacSecOffload(handle, 0, 0);
  if (off & kBit(15)) result = _VekTervoSetupIpSecOffload(handle, 0, 0);
  if (off & kBit(16)) result = _VekTervoSetupTimeSyncOffload(handle, 0, 0);
  if (off & (kBit(18) | kBit(26))) result = _VekTervoSetupTupleFilters(handle, 0);
  if (off & kBit(19)) result = _VekTervoSetupCmTagOffload(handle, 0);
  if (off & kBit(24)) result = _VekTervoSetupRss(handle, 0);
  if (off & kBit(25)) result = _VekTervoSetupFDFilters(handle, 0);
  if (off & 0x70000000) result = _VekTervoEnableCtsSiaHeader(handle, mode, 0);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Receive filters and arbitration                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  bool ta01 = Ta01(handle);
  const RssParams& rss = adapter->Rss;
  bool rssMode = rss.UseCallerQueueCount == 1 && rss.QueueCount != 0;
  if (!enable) {
    if (ta01) {
      ClearBits(handle, 0x581C, kBit(0));
      ClearBits(handle, 0x2F00, kBit(5));
    } else {
      ClearBits(handle, 0x5818, kBit(3));
      Write(handle, 0x51B0, 0);
      Write(handle, 0x51E0, 0);
      Write(handle, 0x51E4, 0);
    }
    return VEK_SUCCESS;
  }
  if (ta01) {
    Write(handle, 0x581C, (Reg(handle, 0x581C) & ~0x3u) | 0x1);
    SetBits(handle, 0x2F00, kBit(5));
  } else {
    uint32_t mrqc = Reg(handle, 0x5818);
    if (!rssMode) {
      mrqc |= 0x8;
    } else if (rss.QueueCount == 4) {
      mrqc |= 0xA;
    } else if (rss.QueueCount == 2) {
      mrqc |= 0xB;
    }
    Write(handle, 0x5818, mrqc);
    Write(handle, 0x51B0, 1);
    Write(handle, 0x51E0, 0xFFFFFFFF);
    Write(handle, 0x51E4, 0xFFFFFFFF);
  }
  uint32_t pools = PoolCount(handle);
  uint32_t entries = pools != 0 ? _VekModuleGetNumberOfRarEntries(handle) : 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t p = i % pools;
    if (ta01) {
      uint32_t high = i <= 15 ? 0x5404 + 8 * i : 0xA204 + 8 * i;
      SetBits(handle, high, p << 18);
    } else {
      Write(handle, 0xA600 + 8 * i, p < 32 ? 1u << p : 0u);
      Write(handle, 0xA604 + 8 * i, p < 32 ? 0u : 1u << (p - 32));
    }
  }
  if (!ta01 && rssMode) {
    for (uint32_t i = 0; i < pools; ++i) Write(handle, PoolRegister(i), (rss.QueueCount & 7) << 29);
  }
  return VEK_SUCCESS;
}

uint8_t _VekTervoIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId) {
  if (vlanId >= 4096) return 0;
  return (Reg(handle, 0xA000 + 4 * (vlanId / 32)) >> (vlanId & 31)) & 1;
}

VekStatus _VekTervoSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable) {
  bool ta01 = Ta01(handle);
  uint32_t control = Reg(handle, 0x5088);
  if (enable) {
    control = ((control | 0x40000000) & ~(0x20000000u | 0xFFFFu)) | 0x8100;
    if (ta01) control |= 0x80000000;
  } else {
    control &= ~0x60000000u;
    if (ta01) control &= ~0x80000000u;
  }
  Write(handle, 0x5088, control);
  if (!ta01) {
    uint32_t queues = _VekTervoInterface(handle)->RxQueueCount;
    for (uint32_t n = 0; n < queues; ++n) {
      if (enable) {
        SetBits(handle, RxQueueControl(n), kBit(30));
      } else {
        ClearBits(handle, RxQueueControl(n), kBit(30));
      }
    }
  }
  if (enable) {
    for (uint32_t w = 0; w < 128; ++w) Write(handle, 0xA000 + 4 * w, 0xFFFFFFFF);
    Write(handle, 0xA004, 0);
    Write(handle, 0xA1FC, 0xAAAAAAAA);
  } else {
    (void)tervo_clear_vfta(_VekTervoHw(handle));
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  if (enable == 1) {
    SetBits(handle, TERVO_FCTRL, kBit(1));
  } else {
    ClearBits(handle, TERVO_FCTRL, kBit(1));
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode) {
  uint32_t control = Reg(handle, TERVO_FCTRL) & ~0x700u;
  if (mode & 0x4) control |= kBit(10);
  if (mode & 0x2) control |= kBit(8);
  if (mode & 0x1) control |= kBit(9);
  Write(handle, TERVO_FCTRL, control);
  return VEK_SUCCESS;
}

namespace {

VekStatus RoundRobin(VekAdapterHandle handle, uint32_t arbiter) {
  if (Reg(handle, arbiter) & 0x1) ClearBits(handle, arbiter, 0x1);
  if (_VekTervoInterface(handle)->TxPacketBufferCount == 1 && (Reg(handle, 0xCD00) & 0x20))
    Write(handle, 0xCD00, 0);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoTa02EnableRoundRobinTxQueue(VekAdapterHandle handle) {
  return RoundRobin(handle, 0x4900);
}

VekStatus _VekTervoTa01EnableRoundRobinTxQueue(VekAdapterHandle handle) {
  return RoundRobin(handle, 0x7F40);
}
