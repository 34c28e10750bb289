// The controller features the test offload modes switch: the capability
// word, IPsec security associations (member 62), the Tevrac MAC security
// engine, the CM tag and EtherType filters, the five-tuple receive filters,
// receive-side scaling, the per-packet context and the receive addresses
// that tie an address to a queue.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

// IPsec.
constexpr uint32_t kSaTableSize = 256;
// The receive SA engine finishes within microseconds; a second of polling
// means it is stuck.
constexpr uint32_t kBusyPolls = 10000;

// Byte positions in a security association.
constexpr unsigned kSaAddress = 0;
constexpr unsigned kSaSpi = 16;
constexpr unsigned kSaKey = 20;
constexpr unsigned kSaSalt = 36;
constexpr unsigned kSaMode = 40;
constexpr unsigned kSaAction = 52;
constexpr unsigned kSaIpv6 = 53;

// Byte positions in the Tevrac block.
constexpr unsigned kMsStation = 0;
constexpr unsigned kMsStationHigh = 4;
constexpr unsigned kMsTxKey = 8;
constexpr unsigned kMsRxKey = 24;
constexpr unsigned kMsWord168 = 168;
constexpr unsigned kMsWord172 = 172;
constexpr unsigned kMsWord176 = 176;
constexpr unsigned kMsWord180 = 180;
constexpr unsigned kMsWord184 = 184;
constexpr unsigned kMsThreshold = 200;
constexpr unsigned kMsWord204 = 204;
constexpr unsigned kMsWord208 = 208;
constexpr unsigned kMsWord212 = 212;
constexpr unsigned kMsByte216 = 216;
constexpr unsigned kMsByte217 = 217;
constexpr unsigned kMsByte218 = 218;
constexpr unsigned kMsSkip = 219;
// The key pattern the Tevrac test defaults load into both key sets.
constexpr uint32_t kMsTestKey = 0x5A3C96E1u;

// Byte positions in a five-tuple filter record.
constexpr unsigned kTfDestinationPort = 10;
constexpr unsigned kTfProtocol = 12;
constexpr unsigned kTfPriority = 13;
constexpr unsigned kTfFlags = 14;
constexpr unsigned kTfPortHigh = 15;
constexpr unsigned kTfByte16 = 16;
constexpr unsigned kTfAction = 17;
constexpr unsigned kTfRecordBytes = 20;
constexpr unsigned kTpDisableFirst = 10;  // in the five-tuple block

constexpr uint32_t kTraceSetup = 0x18;

uint32_t Read(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus Write(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

VekStatus Modify(AdapterStructure* adapter, uint32_t offset, uint32_t clear, uint32_t set) {
  return Write(adapter, offset, (Read(adapter, offset) & ~clear) | set);
}

uint32_t Get32(const uint8_t* bytes, unsigned at) {
  uint32_t value;
  memcpy(&value, bytes + at, 4);
  return value;
}

uint16_t Get16(const uint8_t* bytes, unsigned at) {
  uint16_t value;
  memcpy(&value, bytes + at, 2);
  return value;
}

void Put32(uint8_t* bytes, unsigned at, uint32_t value) { memcpy(bytes + at, &value, 4); }

void Put16(uint8_t* bytes, unsigned at, uint16_t value) { memcpy(bytes + at, &value, 2); }

uint32_t Swap32(uint32_t value) {
  return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

uint16_t Swap16(uint16_t value) { return static_cast<uint16_t>(value >> 8 | value << 8); }

bool Between(uint64_t member, uint64_t low, uint64_t high) {
  return member >= low && member <= high;
}

// The set-up traces widen the debug mask while they program; whichever way
// the set-up ends, the mask it pushed goes back once.
class SetupMask {
 public:
  // The trace mask only: the set-up runs untraced without it.
  SetupMask() { (void)VekDebugPrintCheckAndPushMask(kTraceSetup, 4, &index_, 1); }
  ~SetupMask() { VekDebugPrintCheckAndPopMask(kTraceSetup, index_); }
  SetupMask(const SetupMask&) = delete;
  SetupMask& operator=(const SetupMask&) = delete;

 private:
  uint32_t index_ = 0xFFFFFFFF;
};

// Polls the receive SA engine's busy bit in 100 us steps.
bool WaitSaIdle(AdapterStructure* adapter) {
  for (uint32_t poll = 0; poll < kBusyPolls; ++poll) {
    if ((Read(adapter, kGeldaRxSaControl) & kGeldaSaBusy) == 0) return true;
    VekDelayMicroseconds(100);
  }
  return (Read(adapter, kGeldaRxSaControl) & kGeldaSaBusy) == 0;
}

// Searches the receive SAs in use for the entry the transmit side held and
// takes its valid bit away.
VekStatus DeleteRxSa(AdapterStructure* adapter, const uint32_t oldAddress[4], uint32_t oldSpi) {
  uint32_t used = Read(adapter, kGeldaRxSaControl) >> 8 & 0x1FF;
  // The index field is replaced by each candidate's.
  uint32_t select = Read(adapter, kGeldaRxSaIndex) & ~0xFFu;
  for (uint32_t j = 0; j < used; ++j) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRxSaIndex, select | 0x80000000u | j));
    VekDelayMicroseconds(100);
    if (Read(adapter, kGeldaIpSecRxSpi) != oldSpi) continue;
    bool same = true;
    for (unsigned w = 0; w < 4; ++w)
      same = same && Read(adapter, kGeldaIpSecRxAddress + 4 * w) == oldAddress[w];
    if (!same) continue;
    VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "Found a match to delete from Rx SA entry\n");
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRxSaControl, kGeldaSaValid, 0));
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "Error Found no match in Rx table\n");
  return VEK_INVALID_PARAMETER;
}

VekStatus AddRxSa(AdapterStructure* adapter, const uint8_t* sa) {
  if (!WaitSaIdle(adapter)) return VEK_TIMEOUT_ERROR;
  for (unsigned w = 0; w < 4; ++w)
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaIpSecRxAddress + 4 * w, Get32(sa, kSaAddress + 4 * w)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaIpSecRxSpi, Get32(sa, kSaSpi)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaIpSecRxSalt, Swap32(Get32(sa, kSaSalt))));
  for (unsigned w = 0; w < 4; ++w)
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaIpSecRxKey + 4 * w, Swap32(Get32(sa, kSaKey + 4 * w))));
  uint32_t mode = Get32(sa, kSaMode);
  uint32_t control = Read(adapter, kGeldaRxSaControl) & ~0x1Cu;
  if (sa[kSaIpv6] != 0) control |= 0x10;
  if (mode != 0) control |= 0x04;
  if (mode == 2) control |= 0x08;
  GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRxSaControl, control | kGeldaSaValid));
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaInitializeOffloadCapabilities(VekAdapterHandle handle) {
  uint64_t t = handle->MacType;
  if (t < 20) return VEK_NOT_IMPLEMENTED;
  uint32_t word = 0x2055;
  if (t == 52 || t == 53 || t == 54 || t == 62) word = 0x6055;
  if (t == 62) word |= 0x88000;
  if (t == 31 || t == 52) word |= 0x10000;
  if (t == 62 || t > 63) word |= 0x8010000;
  if (t > 63) word |= 0x5600000;
  if (t == 64 || t == 65 || t == 67) word |= 0x40000;
  handle->OffloadCapabilities = word;
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetIpSecMaxSaCount(VekAdapterHandle handle) {
  return handle->MacType < 62 ? 0 : kSaTableSize;
}

uint32_t _VekGeldaGetUsedSaCount(VekAdapterHandle handle) {
  return Read(handle, kGeldaRxSaControl) >> 8 & 0x1FF;
}

uint8_t _VekGeldaIsTevracCapable(VekAdapterHandle handle) {
  return handle->MacType > 61 || handle->MacType == 52 ? 1 : 0;
}

uint32_t _VekGeldaGetFilterCount(VekAdapterHandle handle, uint32_t filterKind) {
  if (filterKind == 0) return 8;
  if (filterKind == 1) return handle->MacType > 63 ? 8 : 0;
  return 0;
}

/* IPsec */

VekStatus _VekGeldaIpSecSetEnableBit(VekAdapterHandle handle, uint8_t transmit, uint8_t receive) {
  uint32_t set = (transmit == 1 ? 1u : 0u) | (receive == 1 ? 2u : 0u);
  GELDA_RETURN_ON_FAILURE(Modify(handle, kGeldaIpSecControl, 3, set));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupIpSecOffload(VekAdapterHandle handle, uint8_t useDefaults, uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (adapter->MacType != 62) return enable != 0 ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  if (useDefaults == 1) GELDA_RETURN_ON_FAILURE(_VekSetupIpSecDefaults(handle));
  IpSecParams& params = adapter->IpSec;
  // Switching IPsec off leaves the associations programmed.
  if (enable != 1 || params.Skip != 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(kTraceSetup, "Initializing IpSec configuration settings:\n");
  SetupMask mask;
  GELDA_RETURN_ON_FAILURE(
      _VekGeldaIpSecSetEnableBit(handle, params.TransmitEnable, params.ReceiveEnable));
  if (params.Flag == 1) GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaIpSecControl, 0, 4));
  if (params.Associations == nullptr) return VEK_SUCCESS;
  for (uint32_t i = 0; i < kSaTableSize; ++i) {
    uint8_t* sa = params.Associations[i].Bytes;
    bool end = true;
    for (unsigned w = 0; w < 4; ++w) end = end && Get32(sa, kSaAddress + 4 * w) == 0;
    if (end) return VEK_SUCCESS;
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaTxSaIndex, 0xFF, i));
    uint8_t action = sa[kSaAction];
    if (action == 1) memset(sa + kSaAddress, 0, 20);  // address words and SPI
    uint32_t oldAddress[4];
    for (unsigned w = 0; w < 4; ++w) oldAddress[w] = Read(adapter, kGeldaIpSecTxAddress + 4 * w);
    uint32_t oldSpi = Read(adapter, kGeldaIpSecTxSpi);
    for (unsigned w = 0; w < 4; ++w)
      GELDA_RETURN_ON_FAILURE(
          Write(adapter, kGeldaIpSecTxAddress + 4 * w, Get32(sa, kSaAddress + 4 * w)));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaIpSecTxSpi, Get32(sa, kSaSpi)));
    VekStatus status = VEK_SUCCESS;
    if (action == 1) {
      status = DeleteRxSa(adapter, oldAddress, oldSpi);
    } else if (action == 0) {
      status = AddRxSa(adapter, sa);
    }
    if (status != VEK_SUCCESS) return status;
    if (!WaitSaIdle(adapter)) return VEK_TIMEOUT_ERROR;
    VekMaskedDebugPrint(kTraceSetup, "IPSec initialization complete.\n");
  }
  return VEK_SUCCESS;
}

/* Tevrac MAC security */

VekStatus _VekGeldaSetupMacSecDefaults(VekAdapterHandle handle) {
  uint8_t* b = handle->MacSec.Bytes;
  memset(b, 0, sizeof handle->MacSec.Bytes);
  Put32(b, kMsWord208, 2);
  Put32(b, kMsWord212, 2);
  b[kMsByte216] = 1;
  b[kMsByte217] = 0;
  Put32(b, kMsThreshold, 0xFFFFFF);
  Put32(b, kMsWord176, 1);
  Put32(b, kMsWord168, 1);
  Put32(b, kMsWord172, 1);
  Put32(b, kMsWord184, 0);
  Put32(b, kMsWord180, 1);
  b[kMsByte218] = 1;
  for (unsigned w = 0; w < 4; ++w) {
    Put32(b, kMsTxKey + 4 * w, kMsTestKey);
    Put32(b, kMsRxKey + 4 * w, kMsTestKey);
  }
  uint8_t station[6] = {};
  GELDA_RETURN_ON_FAILURE(_VekModuleReadAdapterMacAddress(handle, station));
  memcpy(b + kMsStation, station, 6);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupMacSecOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                      uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (useDefaults == 1) GELDA_RETURN_ON_FAILURE(_VekGeldaSetupMacSecDefaults(handle));
  uint8_t* b = adapter->MacSec.Bytes;
  if (enable == 0) {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, 0xB004, 0x3, 0));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, 0xB304, 0xC, 0));
    return VEK_SUCCESS;
  }
  if (enable != 1 || b[kMsSkip] != 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(kTraceSetup, "Initializing Tevrac configuration settings:\n");
  SetupMask mask;
  uint64_t t = adapter->MacType;
  uint16_t deviceId = _VekGeldaHw(adapter)->device_id;
  if (Between(t, 54, 58)) GELDA_RETURN_ON_FAILURE(_VekVrk2ConfigureJumboFrames(handle, 0));
  if (gelda_device_has_quirk(deviceId, GELDA_QUIRK_TEVRAC_FIXED_SETUP)) {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 1u << 12, 0));
  }

  uint32_t control = (Get32(b, kMsWord212) & 3) | (b[kMsByte216] == 1 ? 0x20u : 0u);
  if (t == 52) {
    control |= 0x80;
    VekMaskedDebugPrint(4, "Regvalue %x\n", control);
  }
  uint32_t threshold = Get32(b, kMsThreshold) >> 8;
  Put32(b, kMsThreshold, threshold);
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB004, threshold << 8 | control));

  if (gelda_device_has_quirk(deviceId, GELDA_QUIRK_TEVRAC_FIXED_SETUP)) {
    uint8_t fixed[6] = {0, 1, 2, 3, 4, 5};
    GELDA_RETURN_ON_FAILURE(_VekGeldaSetRarEntry(handle, fixed, 0));
  }
  uint8_t station[6] = {};
  GELDA_RETURN_ON_FAILURE(_VekModuleReadAdapterMacAddress(handle, station));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB008, Get32(station, 0)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB00C, Get16(station, 4)));

  uint32_t value = Read(adapter, 0xB010) | 0x8;
  value = Get32(b, kMsWord176) == 2 ? value | 0x10 : value & ~0x10u;
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB010, value));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB018, Swap32(Get32(b, kMsWord168))));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB01C, Swap32(Get32(b, kMsWord172))));
  for (unsigned w = 0; w < 4; ++w)
    GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB020 + 4 * w, Get32(b, kMsTxKey + 4 * w)));

  value = Read(adapter, 0xB304) | 0x30;
  if (b[kMsByte217] == 1) value |= 0x40;
  value = (value & ~0xCu) | (Get32(b, kMsWord208) & 3) << 2;
  value = b[kMsByte218] == 1 ? value | 0x80 : value & ~0x80u;
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB304, value));

  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB3D0, Get32(b, kMsStation)));
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, 0xB3E0, Get32(b, kMsWord204) << 16 | Get16(b, kMsStationHigh)));
  GELDA_RETURN_ON_FAILURE(
      Write(adapter, 0xB310, (Get32(b, kMsWord184) & 3) | (Get32(b, kMsWord180) == 1 ? 4u : 0u)));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB314, 1));
  GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB330, 0x1000000));
  for (unsigned w = 0; w < 4; ++w)
    GELDA_RETURN_ON_FAILURE(Write(adapter, 0xB350 + 4 * w, Get32(b, kMsRxKey + 4 * w)));
  VekMaskedDebugPrint(kTraceSetup, "Tevrac initialization complete.\n");
  return VEK_SUCCESS;
}

/* CM tag and EtherType filters */

VekStatus _VekGeldaSetupCmTagOffload(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (adapter->MacType != 62) return enable != 0 ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  if (enable == 1) {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 0, 1u << 29));
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaCmTagControl, (Read(adapter, kGeldaCmTagControl) & 0x7FFFFFFC) | 3));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCmTagEtherType, 0, 0x88860000));
  } else {
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaCtrlExt, 1u << 29, 0));
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaCmTagControl, Read(adapter, kGeldaCmTagControl) & 0x7FFFFFFC));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable) {
  AdapterStructure* adapter = handle;
  uint32_t queues = _VekModuleGetRxQueueCount(handle);
  uint32_t filters = _VekGeldaGetFilterCount(handle, 0);
  if (adapter->MacType != 62 || queues == 0 || filters == 0) return VEK_NOT_IMPLEMENTED;
  uint32_t reg = kGeldaEtherTypeFilter + 4 * (filter % filters);
  uint32_t q = queue % queues;
  if (enable != 1) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCmTagEtherType, 0));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCmTagControl, 0));
    GELDA_RETURN_ON_FAILURE(Write(adapter, reg, 0));
  } else if (etherType == 0x8886) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCmTagEtherType, 0x88860001));
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaCmTagControl, 3));
    VekMaskedDebugPrint(GELDA_TRACE_FEATURES, "Queue %d and filter %d for BCN\n", queue, filter);
    GELDA_RETURN_ON_FAILURE(Write(adapter, reg, (q + 0xB400) << 16 | 0x8886));
  } else {
    GELDA_RETURN_ON_FAILURE(Write(adapter, reg, (q + 0xA400) << 16 | etherType));
  }
  return VEK_SUCCESS;
}

/* Five-tuple filters */

VekStatus _VekGeldaDisableTupleFilter(VekAdapterHandle handle, uint32_t filter) {
  GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaTupleControl + 4 * filter, 0));
  GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaTuplePort + 4 * filter,
                                Read(handle, kGeldaTuplePort + 4 * filter) & 0x0FFE0000));
  GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaTupleMask + 4 * filter,
                                Read(handle, kGeldaTupleMask + 4 * filter) & 0xFFF80000));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupTupleFilters(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  uint32_t n = _VekGeldaGetFilterCount(handle, 1);
  if (enable == 0) {
    for (uint32_t k = 0; k < n; ++k)
      GELDA_RETURN_ON_FAILURE(_VekGeldaDisableTupleFilter(handle, k));
    return VEK_SUCCESS;
  }
  if (enable != 1) return VEK_INITIALIZATION_FAILED;
  // Without filters there is nothing to program (and no records are kept).
  if (n == 0) return VEK_SUCCESS;
  if (adapter->Tuple.Filters == nullptr) return VEK_INITIALIZATION_FAILED;
  const uint8_t* records = reinterpret_cast<const uint8_t*>(adapter->Tuple.Filters);
  if (adapter->Tuple.Bytes8[kTpDisableFirst - 8] == 1) {
    for (uint32_t k = 0; k < n; ++k)
      GELDA_RETURN_ON_FAILURE(_VekGeldaDisableTupleFilter(handle, k));
  }
  static const uint32_t kProtocols[3] = {6, 17, 132};
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t* r = records + kTfRecordBytes * k;
    if (r[kTfAction] == 1) {
      GELDA_RETURN_ON_FAILURE(_VekGeldaDisableTupleFilter(handle, k));
      continue;
    }
    uint16_t port = Get16(r, kTfDestinationPort);
    if (r[kTfAction] != 0 || port == 0) continue;
    uint32_t control = Read(adapter, kGeldaTupleControl + 4 * k) & ~(1u << 28);
    if (r[kTfProtocol] < 3) control |= kProtocols[r[kTfProtocol]];
    if ((r[kTfFlags] & 0x10) != 0) control |= 1u << 28;
    if (r[kTfByte16] == 1) control |= 1u << 8;
    control |= uint32_t{r[kTfPriority]} << 16;
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTupleControl + 4 * k, control));
    uint32_t portRegister = Read(adapter, kGeldaTuplePort + 4 * k) & 0x0FFC0000;
    portRegister |= Swap16(port);
    portRegister |= uint32_t{r[kTfPortHigh] & 7u} << 29;
    if ((r[kTfFlags] & 0x08) != 0) portRegister |= 1u << 17;
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaTuplePort + 4 * k, portRegister));
    GELDA_RETURN_ON_FAILURE(
        Write(adapter, kGeldaTupleMask + 4 * k, Read(adapter, kGeldaTupleMask + 4 * k) | 0x81FFF));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupTupleDefaults(VekAdapterHandle handle) {
  uint32_t n = _VekGeldaGetFilterCount(handle, 1);
  TupleParams params;
  memset(&params, 0, sizeof params);
  params.Bytes8[kTpDisableFirst - 8] = 1;
  if (n == 0) return VEK_SUCCESS;
  // Without memory for the filter records no defaults are set, and that is
  // said.
  uint8_t* array = static_cast<uint8_t*>(_VekGeldaAllocateMemory(n * kTfRecordBytes));
  if (array == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  Put32(array, 0, 20);
  Put32(array, 4, 21);
  Put16(array, 8, 20);
  Put16(array, kTfDestinationPort, 21);
  array[kTfProtocol] = 0;
  array[kTfPriority] = 1;
  array[kTfFlags] = 0;
  array[kTfPortHigh] = 1;
  array[kTfByte16] = 1;
  array[kTfAction] = 1;
  params.Filters = reinterpret_cast<TupleFilter*>(array);
  VekStatus status = VekSetTupleParams(handle, &params, 1);
  _VekGeldaFreeMemory(array);
  return status;
}

/* Receive-side scaling */

VekStatus _VekGeldaGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = 0;
  if (handle->Rss.UseCallerQueueCount != 0) return VEK_SUCCESS;
  uint64_t t = handle->MacType;
  if (first != nullptr) *first = t == 68 ? 4 : t == 69 ? 2 : 8;
  if (second != nullptr) *second = 128;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupRssRedirectionTable(VekAdapterHandle handle) {
  uint32_t queues = 0, size = 0;
  GELDA_RETURN_ON_FAILURE(_VekGetRssHwSpecs(handle, &queues, &size));
  // Without a queue count every entry steers to queue 0.
  if (queues == 0) queues = 1;
  for (uint32_t i = 0; i < 32; ++i) {
    uint32_t word = 0;
    for (uint32_t j = 0; j < 4; ++j) word |= ((4 * i + j) % queues & 0xF) << 8 * j;
    GELDA_RETURN_ON_FAILURE(Write(handle, kGeldaRedirectionTable + 4 * i, word));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetupRss(VekAdapterHandle handle, uint8_t enable) {
  AdapterStructure* adapter = handle;
  if (enable != 1) {
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaPoolControl, 0));
    GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRxChecksumControl, 1u << 13, 0));
    return VEK_SUCCESS;
  }
  GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRssRedirectionTable(handle));
  VekDelayMilliseconds(100);
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaPoolControl, 0, 0x330002));
  for (unsigned i = 0; i < 10; ++i)
    GELDA_RETURN_ON_FAILURE(Write(adapter, kGeldaRssKey + 4 * i, Get32(VekRssRandomKey, 4 * i)));
  GELDA_RETURN_ON_FAILURE(Modify(adapter, kGeldaRxChecksumControl, 0, 1u << 13));
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex) {
  uint32_t word = Read(handle, kGeldaRedirectionTable + (tableIndex & 0x7C));
  return word >> 8 * (tableIndex & 3) & 0xF;
}

/* Packet context */

VekStatus _VekGeldaUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = handle;
  // The per-packet fields may change freely; anything else marks the
  // context changed.
  PacketContextInfo expected = adapter->PacketContext;
  expected.KindFlags = context->KindFlags;
  expected.Changed = context->Changed;
  if (adapter->MacType >= 60) expected.PayloadLength = context->PayloadLength;
  bool differs = memcmp(&expected, context, sizeof expected) != 0;
  adapter->PacketContext = *context;
  if (differs) adapter->PacketContext.Changed = 1;
  return VEK_SUCCESS;
}

/* Receive addresses and queues */

uint8_t _VekGeldaCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue) {
  if (address == nullptr) return 0;
  uint32_t pools = 0;
  // A count: without pools only the exact queue counts (the lookup carries on).
  (void)_VekModuleGetNoOfTornuPoolsSupported(handle, &pools, nullptr, nullptr);
  uint32_t entries = _VekModuleGetNumberOfRarEntries(handle);
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t entry[6] = {};
    uint64_t pool = 0;
    uint8_t valid = 0;
    if (_VekModuleGetRarEntry(handle, i, entry, &pool, &valid) != VEK_SUCCESS || valid == 0)
      continue;
    // Without pools only the exact queue counts.
    bool serves = pool == queue || (pools != 0 && pool == queue % pools);
    if (serves && memcmp(entry, address, 6) == 0) return 1;
  }
  return 0;
}

VekStatus _VekGeldaSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address) {
  uint64_t t = handle->MacType;
  uint32_t limit = t == 62 || t > 63 ? 24 : 8;
  if (index >= limit || address == nullptr) return VEK_INVALID_PARAMETER;
  if (gelda_rar_set(_VekGeldaHw(handle), address, index) != GELDA_SUCCESS)
    return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}
