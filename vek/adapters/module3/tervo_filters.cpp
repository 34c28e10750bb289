// Receive classification and shaping for test traffic: the 5-tuple filters,
// the Ethertype filters, FCoE filtering, double VLAN, wake-up filters,
// interrupt masking and throttling, RSS with its redirection table, the
// queue of a MAC address, the DCB arbiters, the physical function's
// mailbox, receive-address entries and a few small register operations.

#include <string.h>

#include "vek/adapters/module3/module3.h"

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
bool Ta05OrLater(VekAdapterHandle handle) {
  uint64_t type = MacType(handle);
  return type >= TERVO_MACTYPE_TA05 && type <= 0x30063;
}

uint32_t Swap32(uint32_t value) { return __builtin_bswap32(value); }
uint32_t Swap16(uint16_t value) { return static_cast<uint16_t>(value >> 8 | value << 8); }

void ProgramTupleFilter(VekAdapterHandle handle, uint32_t i, const TervoTupleFilter& f) {
  Write(handle, TERVO_TUPLE_SOURCE + 4 * i, Swap32(f.SourceAddress));
  Write(handle, TERVO_TUPLE_DESTINATION + 4 * i, Swap32(f.DestinationAddress));
  Write(handle, TERVO_TUPLE_PORTS + 4 * i, Swap16(f.DestinationPort) << 16 | Swap16(f.SourcePort));
  uint32_t control = (f.Protocol & 0x3u) | (f.Priority & 0x7u) << 2 |
                     static_cast<uint32_t>(f.Mask & 0x1F) << 25 | 0x40000000u;
  if (f.PoolMask == 1) control |= 0x80000000u;
  Write(handle, TERVO_TUPLE_CONTROL + 4 * i, control);
  uint32_t queue = Reg(handle, TERVO_TUPLE_QUEUE + 4 * i) & ~TERVO_TUPLE_QUEUE_FIELD;
  Write(handle, TERVO_TUPLE_QUEUE + 4 * i, queue | static_cast<uint32_t>(f.Queue & 0x7F) << 21);
}

// The redirection-table register r: the first 32 at 0x5C00, the rest of the
// later generations' 128 at 0xEE00.
uint32_t RedirectionRegister(uint32_t r) { return r < 32 ? 0x5C00 + 4 * r : 0xEE00 + 4 * r; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* 5-tuple filters                                                          */
/* ------------------------------------------------------------------------ */

void _VekTervoDisable5TupleFilter(VekAdapterHandle handle, uint32_t index) {
  ClearBits(handle, TERVO_TUPLE_QUEUE + 4 * index, TERVO_TUPLE_QUEUE_FIELD);
  Write(handle, TERVO_TUPLE_CONTROL + 4 * index, 0);
  Write(handle, TERVO_TUPLE_SOURCE + 4 * index, 0);
  Write(handle, TERVO_TUPLE_DESTINATION + 4 * index, 0);
  Write(handle, TERVO_TUPLE_PORTS + 4 * index, 0);
}

VekStatus _VekTervoSetupTupleFilters(VekAdapterHandle handle, uint8_t mode) {
  if (mode == 0) {
    for (uint32_t i = 0; i < TERVO_TUPLE_FILTERS; ++i) _VekTervoDisable5TupleFilter(handle, i);
    return VEK_SUCCESS;
  }
  const TupleParams& params = _VekHandleToStructurePtr(handle)->Tuple;
  if (mode != 1 || params.Filters == nullptr) return VEK_INITIALIZATION_FAILED;
  if (TERVO_TUPLE_DISABLE_ALL(params) == 1) {
    for (uint32_t i = 0; i < TERVO_TUPLE_FILTERS; ++i) _VekTervoDisable5TupleFilter(handle, i);
  }
  const TervoTupleFilter* filters = reinterpret_cast<const TervoTupleFilter*>(params.Filters);
  for (uint32_t i = 0; i < TERVO_TUPLE_FILTERS; ++i) {
    const TervoTupleFilter& f = filters[i];
    if (f.Action == 1) {
      _VekTervoDisable5TupleFilter(handle, i);
    } else if (f.Action == 0 && f.SourceAddress != 0) {
      ProgramTupleFilter(handle, i, f);
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTupleDefaults(VekAdapterHandle handle) {
  uint32_t bytes = TERVO_TUPLE_FILTERS * static_cast<uint32_t>(sizeof(TervoTupleFilter));
  TervoTupleFilter* filters = static_cast<TervoTupleFilter*>(TERVO_ALLOCATE(bytes));
  if (filters == nullptr) return VEK_SUCCESS;
  memset(filters, 0, bytes);
  TervoTupleFilter& first = filters[0];
  first.SourceAddress = 20;
  first.DestinationAddress = 21;
  first.SourcePort = 20;
  first.DestinationPort = 21;
  first.Protocol = 0;
  first.Queue = 1;
  first.Mask = 0;
  first.Priority = 1;
  first.PoolMask = 1;
  first.Action = 1;
  TupleParams params = {};
  params.Filters = reinterpret_cast<TupleFilter*>(filters);
  TERVO_TUPLE_DISABLE_ALL(params) = 1;
  (void)VekSetTupleParams(handle, &params, 1);
  TERVO_FREE(filters);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Ethertype, FCoE, double VLAN, wake-up                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable) {
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  if (MacType(handle) == TERVO_MACTYPE_TA01 || block->RxQueueCount == 0 ||
      _VekModuleGetFilterCount(handle, 0) == 0)
    return VEK_NOT_IMPLEMENTED;
  uint32_t f = filter % 8u;
  uint32_t q = queue % block->RxQueueCount;
  if (!enable) {
    Write(handle, 0x8B00, 0);
    Write(handle, 0x4A90, 0);
    Write(handle, 0x5128 + 4 * f, 0);
    return VEK_SUCCESS;
  }
  uint32_t value = 0x80000000u | etherType;
  if (etherType == 0x8886) {
    SetBits(handle, 0x8B00, 0x88860000);
    Write(handle, 0x4A90, (Reg(handle, 0x4A90) & 0x7FFFFF00) | 0xFF);
    VekMaskedDebugPrint(0x100000, "Queue %d and filter %d for BCN\n", static_cast<int>(q),
                        static_cast<int>(f));
    value = 0x90008886;
  }
  Write(handle, 0x5128 + 4 * f, value);
  uint32_t queueRegister = Reg(handle, 0xEC00 + 4 * f) & ~0x7F0000u;
  Write(handle, 0xEC00 + 4 * f, queueRegister | q << 16 | 0x80000000u);
  return VEK_SUCCESS;
}

VekStatus _VekTervoEnableRxFcoeFiltering(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  uint32_t entries = Ta05OrLater(handle) ? 64 : 8;
  if (enable) {
    VekStatus status = VEK_SUCCESS;
    for (uint32_t k = 0; k < entries; ++k) {
      status = _VekModuleWriteMacRegister32(handle, 0xED10 + 4 * k, k & 7);
      if (status != VEK_SUCCESS) break;
    }
    if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, 0x5130, 0x88008906);
    if (status == VEK_SUCCESS)
      status = _VekModuleWriteMacRegister32(handle, 0xEC08, Reg(handle, 0xEC08) & ~0x84000000u);
    if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, 0xED00, 1);
    return status;
  }
  for (uint32_t k = 0; k < entries; ++k) Write(handle, 0xED10 + 4 * k, 0);
  Write(handle, 0x5130, Reg(handle, 0x5130) & 0x77FF76F9);
  ClearBits(handle, 0xED00, 0x1);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetLegacyRxFcoeFiltering(VekAdapterHandle handle, uint8_t legacy) {
  if (legacy == 1) {
    VekMaskedDebugPrint(0x100000, "Testing FCoE in LEGACY mode.");
    Write(handle, 0xED00, 3);
  } else {
    Write(handle, 0xED00, 1);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoEnableDoubleVlanTag(VekAdapterHandle handle, uint8_t enable) {
  uint32_t dma = Reg(handle, 0x4A80);
  uint32_t control = Reg(handle, 0x18);
  bool dmaOn = (dma & 0x8) != 0, controlOn = (control & 0x4000000) != 0;
  bool on = enable != 0;
  if (dmaOn == on && controlOn == on) return VEK_SUCCESS;
  Write(handle, 0x4A80, on ? (dma | 0x8) : (dma & ~0x8u));
  Write(handle, 0x18, on ? (control | 0x4000000) : (control & ~0x4000000u));
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters) {
  Write(handle, 0x5808, filters);
  return VEK_SUCCESS;
}

VekStatus _VekTervoClearWakeUpStatus(VekAdapterHandle handle) {
  Write(handle, 0x5810, 0xFFFFFFFF);
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status) {
  if (status == nullptr) return VEK_INVALID_PARAMETER;
  *status = Reg(handle, 0x5810);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Interrupts                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  if (enable) {
    Write(handle, 0x880, 0xFFFFFFFF);
    return VEK_SUCCESS;
  }
  Write(handle, 0x810, 0);
  VekDelayMicroseconds(1);
  Write(handle, 0x888, 0xFFFFFFFF);
  VekDelayMicroseconds(1);
  (void)Reg(handle, 0x800);
  VekDelayMicroseconds(1);
  Write(handle, 0x11068, 0xFFFFF);
  VekDelayMicroseconds(1);
  return VEK_SUCCESS;
}

VekStatus _VekTervoStartInterruptThrottleTimer(VekAdapterHandle handle, uint32_t vector,
                                               uint32_t interval) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->mac.type == 4 && hw->mac.fixed_link) {
    uint64_t scaled = static_cast<uint64_t>(interval) * 3;
    interval = scaled < 511 ? static_cast<uint32_t>(scaled) : 511;
  }
  uint32_t value = (interval << 3) & 0xFFFF0FF8;
  Write(handle, vector <= 23 ? 0x820 + 4 * vector : 0x122A0 + 4 * vector, value);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* RSS                                                                      */
/* ------------------------------------------------------------------------ */

void _VekTervoSetupRssRedirectionTable(VekAdapterHandle handle) {
  uint32_t queues = 0, tableSize = 0;
  (void)_VekTervoGetRssHwSpecs(handle, &queues, &tableSize);
  if (queues == 0) return;
  uint32_t registers = Ta05OrLater(handle) ? 128 : 32;
  for (uint32_t r = 0; r < registers; ++r) {
    uint32_t value = 0;
    for (uint32_t j = 0; j < 4; ++j) value |= (((4 * r + j) % queues) & 0xF) << (8 * j);
    Write(handle, RedirectionRegister(r), value);
  }
}

VekStatus _VekTervoSetupRss(VekAdapterHandle handle, uint8_t enable) {
  if (enable != 1) {
    Write(handle, 0x5818, 0);
    ClearBits(handle, 0x5000, 0x2000);
    return VEK_SUCCESS;
  }
  _VekTervoSetupRssRedirectionTable(handle);
  VekDelayMilliseconds(100);
  uint32_t mrqc = Reg(handle, 0x5818);
  uint32_t low = mrqc & 0xFFFF;
  if (low != 10 && low != 11) mrqc |= 0x1;
  Write(handle, 0x5818, mrqc | 0x338000);
  for (uint32_t i = 0; i < 10; ++i) {
    const uint8_t* key = VekRssRandomKey + 4 * i;
    uint32_t word = static_cast<uint32_t>(key[0]) | static_cast<uint32_t>(key[1]) << 8 |
                    static_cast<uint32_t>(key[2]) << 16 | static_cast<uint32_t>(key[3]) << 24;
    Write(handle, 0x5C80 + 4 * i, word);
  }
  SetBits(handle, 0x5000, 0x2000);
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetQueueFromRDTable(VekAdapterHandle handle, uint32_t entry) {
  uint32_t value = Reg(handle, 0x5C00 + (entry & 0x7C));
  return (value >> (8 * (entry & 3))) & 0xF;
}

uint8_t _VekTervoCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue) {
  if (address == nullptr) return 0;
  uint32_t pools = 0, poolMode = 0;
  (void)_VekModuleGetNoOfTornuPoolsSupported(handle, &pools, &poolMode, nullptr);
  if (pools == 0) return 0;
  bool ta01 = MacType(handle) == TERVO_MACTYPE_TA01;
  uint32_t bit = poolMode == 1 ? queue / pools : queue % pools;
  uint32_t count = _VekModuleGetNumberOfRarEntries(handle);
  bool matched = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[6] = {};
    uint64_t poolBits = 0;
    uint8_t valid = 0;
    if (_VekModuleGetRarEntry(handle, i, entry, &poolBits, &valid) != VEK_SUCCESS) continue;
    if (!matched) {
      matched = ta01 ? (poolBits == queue || poolBits == queue % pools)
                     : (bit < 64 && (poolBits >> bit) & 1);
    }
    if (matched && valid && memcmp(entry, address, 6) == 0) return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------ */
/* DCB arbiters                                                             */
/* ------------------------------------------------------------------------ */

namespace {

// Priority i to traffic class i, three bits per priority.
uint32_t IdentityPriorityMap() {
  uint32_t map = 0;
  for (uint32_t i = 0; i < 8; ++i) map |= i << (3 * i);
  return map;
}

void ReportClasses(void* configuration) {
  if (configuration != nullptr) *static_cast<uint32_t*>(configuration) = 8;
}

}  // namespace

VekStatus _VekTervoTa02SetHwDcbArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                    void* configuration) {
  ReportClasses(configuration);
  if (!enable) {
    (void)_VekTervoSetNumberOfTxPB(handle, 0);
    (void)_VekTervoSetNumberOfRxPB(handle, 0);
    SetBits(handle, 0x2430, 0x40);
    Write(handle, 0x3020, 0);
    Write(handle, 0xC800, 0);
    (void)_VekModuleFreeReceiveResources(handle);
    (void)_VekModuleSetCurrentTxQueue(handle, 0);
    return _VekModuleSetCurrentRxQueue(handle, 0);
  }
  (void)_VekTervoSetNumberOfTxPB(handle, 1);
  (void)_VekTervoSetNumberOfRxPB(handle, 1);
  ClearBits(handle, 0x2430, 0x40);
  SetBits(handle, 0x5818, 0x2);
  SetBits(handle, 0x8120, 0xD);
  (void)_VekModuleSetTxDescriptorType(handle, 0);
  (void)_VekModuleSetRxDescriptorType(handle, 1);
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t tx = i <= 1 ? 32 * i : (i <= 3 ? 16 * i + 32 : 8 * i + 64);
    (void)_VekModuleSetCurrentTxQueue(handle, tx);
    status = _VekModuleSetCurrentRxQueue(handle, 16 * i);
  }
  Write(handle, 0x3020, IdentityPriorityMap());
  Write(handle, 0xC800, IdentityPriorityMap());
  return status;
}

VekStatus _VekTervoTa01SetHwDcbArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                    void* configuration) {
  ReportClasses(configuration);
  if (!enable) {
    (void)_VekTervoSetNumberOfTxPB(handle, 0);
    (void)_VekTervoSetNumberOfRxPB(handle, 0);
    SetBits(handle, 0x3D00, 0x40);
    ClearBits(handle, 0x50A0, 0x80000000);
    (void)_VekModuleFreeReceiveResources(handle);
    (void)_VekModuleSetCurrentTxQueue(handle, 0);
    return _VekModuleSetCurrentRxQueue(handle, 0);
  }
  (void)_VekTervoSetNumberOfTxPB(handle, 1);
  (void)_VekTervoSetNumberOfRxPB(handle, 1);
  ClearBits(handle, 0x3D00, 0x40);
  SetBits(handle, 0x50A0, 0x80000000);
  (void)_VekModuleSetTxDescriptorType(handle, 0);
  (void)_VekModuleSetRxDescriptorType(handle, 1);
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < 8; ++i) {
    (void)_VekModuleSetCurrentTxQueue(handle, 4 * i);
    status = _VekModuleSetCurrentRxQueue(handle, 8 * i);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* The physical function's mailbox                                          */
/* ------------------------------------------------------------------------ */

namespace {

struct MailMessage {
  uint16_t VfNumber;
  uint16_t Size;  // 32-bit words
  uint32_t Data[1];
};

}  // namespace

VekStatus _VekTervoRcvPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  if (message == nullptr) return VEK_INVALID_PARAMETER;
  MailMessage* mail = static_cast<MailMessage*>(message);
  TervoHw* hw = _VekTervoHw(handle);
  // The VF's message bit sits in its own event register (16 VFs to a
  // register); the check clears it, so that one message is read once.
  for (uint32_t attempt = 0; attempt < 1000; ++attempt) {
    if (tervo_check_for_msg(hw, mail->VfNumber) == 0) {
      int32_t status = tervo_read_mbx(hw, mail->Data, mail->Size, mail->VfNumber);
      return status == 0 ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
    }
    VekDelayMilliseconds(5);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoSendPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  if (message == nullptr) return VEK_INVALID_PARAMETER;
  MailMessage* mail = static_cast<MailMessage*>(message);
  int32_t status = tervo_write_mbx(_VekTervoHw(handle), mail->Data, mail->Size, mail->VfNumber);
  return status == 0 ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
}

uint32_t _VekTervoGetNumOfSupportedVfs(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->MacType == TERVO_MACTYPE_TA01) return 0;
  // TotalVFs, in the upper half of the SR-IOV capability's dword 3.
  uint32_t offset = 0, value = 0;
  if (VekHasPciExExtendedCapability(&adapter->Location, VEK_PCIEX_EXT_CAPABILITY_SRIOV, &offset) !=
      VEK_SUCCESS)
    return 0;
  if (VekReadPciExConfig32(adapter->Location, offset / 4 + 3, &value) != VEK_SUCCESS) return 0;
  return value >> 16;
}

/* ------------------------------------------------------------------------ */
/* Receive addresses and small operations                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetMacAddress(VekAdapterHandle handle, uint32_t entry, uint8_t* address) {
  TervoHw* hw = _VekTervoHw(handle);
  if (address == nullptr || entry >= tervo_get_num_rx_addrs(hw)) return VEK_INVALID_PARAMETER;
  (void)tervo_set_rar(hw, entry, address, 0, 1);
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                           uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  const TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint32_t rx = block->RxDescriptorCacheSize, tx = block->TxDescriptorCacheSize;
  if (side) {
    *start = rx / 4;
    *end = (rx + tx) / 4;
  } else {
    *start = 0;
    *end = rx / 4;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  const uint8_t* before = reinterpret_cast<const uint8_t*>(&adapter->PacketContext);
  const uint8_t* after = reinterpret_cast<const uint8_t*>(context);
  bool changed = false;
  for (size_t i = 0; i < sizeof(PacketContextInfo); ++i) {
    // The kind flags, the payload length and the changed flag itself do not
    // make a new context.
    if (i <= 1 || i == 24 || i == 25 || i == 29) continue;
    if (before[i] != after[i]) changed = true;
  }
  adapter->PacketContext = *context;
  if (changed) adapter->PacketContext.Changed = 1;
  return VEK_SUCCESS;
}

VekStatus _VekTa05ConfigureVxlanUdpPort(VekAdapterHandle handle, uint16_t port) {
  Write(handle, 0x507C, port);
  return VEK_SUCCESS;
}
