// The test parameter sets kept in the adapter record (TSO, MACsec, IPsec,
// 5-tuple, RSS, flow director, time sync) and the test filters generated
// for the two filter kinds. Inside the record each array pointer names the
// library's own copy of the records; in a caller's block it names the
// caller's array.

#include <string.h>

#include "vek/src/adapter/test_parameters.h"

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kTupleFilterKind = 1;
const uint32_t kFlowDirectorFilterKind = 2;
const uint32_t kFlowDirectorCandidates = 8000;
const uint32_t kTupleCandidates = 2000;
const uint32_t kMacTypeWithoutTupleQueues = 63;

template <class T>
VekStatus CopyOut(VekAdapterHandle handle, const T AdapterStructure::*field, T* out) {
  if (!VEK_HANDLE_VALID(handle) || out == nullptr) return VEK_INVALID_PARAMETER;
  *out = handle->*field;
  return VEK_SUCCESS;
}

template <class T>
VekStatus CopyIn(VekAdapterHandle handle, T AdapterStructure::*field, const T* in) {
  if (!VEK_HANDLE_VALID(handle) || in == nullptr) return VEK_INVALID_PARAMETER;
  handle->*field = *in;
  return VEK_SUCCESS;
}

// A zeroed array of count records; NULL also when its size would not fit
// one block.
void* AllocateRecords(uint32_t count, size_t recordSize) {
  uint64_t bytes = static_cast<uint64_t>(count) * recordSize;
  if (bytes > UINT32_MAX) return nullptr;
  return VEK_ALLOCATE(static_cast<uint32_t>(bytes));
}

uint16_t Get16(const uint8_t* bytes, uint32_t offset) {
  uint16_t value;
  memcpy(&value, bytes + offset, sizeof(value));
  return value;
}
uint32_t Get32(const uint8_t* bytes, uint32_t offset) {
  uint32_t value;
  memcpy(&value, bytes + offset, sizeof(value));
  return value;
}
void Put16(uint8_t* bytes, uint32_t offset, uint16_t value) {
  memcpy(bytes + offset, &value, sizeof(value));
}
void Put32(uint8_t* bytes, uint32_t offset, uint32_t value) {
  memcpy(bytes + offset, &value, sizeof(value));
}

// The port pair of candidate i: 30 (i + 1) plus consecutive members of the
// residues that are prime to 30.
void CandidatePorts(uint32_t i, uint16_t* first, uint16_t* second) {
  static const uint16_t kResidues[8] = {1, 7, 11, 13, 17, 19, 23, 29};
  *first = static_cast<uint16_t>(30 * (i + 1) + kResidues[i % 8]);
  *second = static_cast<uint16_t>(30 * (i + 1) + kResidues[(i + 1) % 8]);
}

bool FlowDirectorPortsTaken(const FlowDirectorFilter* filters, uint32_t count, uint16_t first,
                            uint16_t second) {
  for (uint32_t k = 0; filters != nullptr && k < count; ++k) {
    const uint8_t* f = filters[k].Bytes;
    if (Get32(f, 4) == first || Get32(f, 20) == second || Get16(f, 36) == first ||
        Get16(f, 38) == second) {
      return true;
    }
  }
  return false;
}

bool TuplePortsTaken(const TupleFilter* filters, uint32_t count, uint16_t first, uint16_t second) {
  for (uint32_t k = 0; filters != nullptr && k < count; ++k) {
    const TupleFilter& f = filters[k];
    if (f.Word0 == first || f.Word4 == second || f.Port8 == first || f.Port10 == second) {
      return true;
    }
  }
  return false;
}

void GenerateFlowDirectorFilters(FlowDirectorParams& params, const FlowDirectorFilter* callers,
                                 uint32_t count) {
  uint32_t made = 0;
  for (uint32_t i = 0; i < kFlowDirectorCandidates && made < VEK_GENERATED_FILTERS; ++i) {
    uint16_t first, second;
    CandidatePorts(i, &first, &second);
    if (FlowDirectorPortsTaken(callers, count, first, second)) continue;
    uint8_t* f = params.Generated[made].Bytes;
    Put16(f, 0, 1);
    Put32(f, 16, first);
    Put32(f, 32, second);
    Put16(f, 36, first);
    Put16(f, 38, second);
    Put16(f, 40, 0x0800);  // IPv4
    f[43] = static_cast<uint8_t>(made % 3);
    ++made;
  }
}

void GenerateTupleFilters(TupleParams& params, const TupleFilter* callers, uint32_t count,
                          uint64_t macType) {
  uint32_t made = 0;
  for (uint32_t i = 0; i < kTupleCandidates && made < VEK_GENERATED_FILTERS; ++i) {
    uint16_t first, second;
    CandidatePorts(i, &first, &second);
    if (TuplePortsTaken(callers, count, first, second)) continue;
    TupleFilter& f = params.Generated[made];
    f.Word0 = first;
    f.Word4 = second;
    f.Port8 = first;
    f.Port10 = second;
    f.Protocol = macType > kMacTypeWithoutTupleQueues ? 0 : static_cast<uint8_t>(made % 3);
    ++made;
  }
}

}  // namespace

VekStatus VekGetTsoParams(VekAdapterHandle handle, TsoParams* params) {
  return CopyOut(handle, &AdapterStructure::Tso, params);
}
VekStatus VekSetTsoParams(VekAdapterHandle handle, TsoParams* params) {
  return CopyIn(handle, &AdapterStructure::Tso, params);
}
VekStatus VekGetMacSecParams(VekAdapterHandle handle, MacSecParams* params) {
  return CopyOut(handle, &AdapterStructure::MacSec, params);
}
VekStatus VekSetMacSecParams(VekAdapterHandle handle, MacSecParams* params) {
  return CopyIn(handle, &AdapterStructure::MacSec, params);
}
VekStatus VekSetRssParams(VekAdapterHandle handle, RssParams* params) {
  return CopyIn(handle, &AdapterStructure::Rss, params);
}
VekStatus VekGetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params) {
  return CopyOut(handle, &AdapterStructure::Timesync, params);
}
VekStatus VekSetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params) {
  return CopyIn(handle, &AdapterStructure::Timesync, params);
}

VekStatus VekGetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue* resolution) {
  if (!VEK_HANDLE_VALID(handle) || resolution == nullptr) return VEK_INVALID_PARAMETER;
  *resolution = handle->Timesync.SystemTimerResolution;
  return VEK_SUCCESS;
}

VekStatus VekSetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue resolution) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  handle->Timesync.SystemTimerResolution = resolution;
  return VEK_SUCCESS;
}

VekStatus VekGetFDParams(VekAdapterHandle handle, FlowDirectorParams* params) {
  uint32_t count = VekGetFilterCount(handle, kFlowDirectorFilterKind);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  FlowDirectorFilter* callers = params->Filters;
  *params = handle->FlowDirector;
  params->Filters = callers;
  if (callers != nullptr && handle->FlowDirector.Filters != nullptr) {
    memcpy(callers, handle->FlowDirector.Filters, count * sizeof(FlowDirectorFilter));
  }
  return VEK_SUCCESS;
}

VekStatus VekGet5TupleParams(VekAdapterHandle handle, TupleParams* params) {
  uint32_t count = VekGetFilterCount(handle, kTupleFilterKind);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  TupleFilter* callers = params->Filters;
  *params = handle->Tuple;
  params->Filters = callers;
  if (callers != nullptr && handle->Tuple.Filters != nullptr) {
    memcpy(callers, handle->Tuple.Filters, count * sizeof(TupleFilter));
  }
  return VEK_SUCCESS;
}

VekStatus VekGetIpSecParams(VekAdapterHandle handle, IpSecParams* params) {
  uint32_t count = VekGetIpSecMaxSecurityAssociations(handle);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  IpSecAssociation* callers = params->Associations;
  *params = handle->IpSec;
  params->Associations = callers;
  if (callers != nullptr && handle->IpSec.Associations != nullptr) {
    memcpy(callers, handle->IpSec.Associations, count * sizeof(IpSecAssociation));
  }
  return VEK_SUCCESS;
}

VekStatus VekSetFDParams(VekAdapterHandle handle, FlowDirectorParams* params, uint8_t generate) {
  uint32_t count = VekGetFilterCount(handle, kFlowDirectorFilterKind);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  FlowDirectorParams& own = handle->FlowDirector;
  if (own.Filters == nullptr) {
    if (generate != 1) return VEK_RESOURCE_ALLOCATION_FAILED;
    own.Filters =
        static_cast<FlowDirectorFilter*>(AllocateRecords(count, sizeof(FlowDirectorFilter)));
    if (own.Filters == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  FlowDirectorFilter* array = own.Filters;
  own = *params;
  own.Filters = array;
  if (generate != 1) return VEK_SUCCESS;
  if (params->Filters == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(array, params->Filters, count * sizeof(FlowDirectorFilter));
  GenerateFlowDirectorFilters(own, array, count);
  return VEK_SUCCESS;
}

VekStatus VekSetTupleParams(VekAdapterHandle handle, TupleParams* params, uint8_t generate) {
  uint32_t count = VekGetFilterCount(handle, kTupleFilterKind);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  TupleParams& own = handle->Tuple;
  if (own.Filters == nullptr) {
    if (generate != 1) return VEK_RESOURCE_ALLOCATION_FAILED;
    own.Filters = static_cast<TupleFilter*>(AllocateRecords(count, sizeof(TupleFilter)));
    if (own.Filters == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  TupleFilter* array = own.Filters;
  TupleFilter* callers = params->Filters;
  own = *params;
  own.Filters = array;
  if (generate != 1) return VEK_SUCCESS;
  // Without a caller's array there are no caller's filters to avoid; the
  // filters are still generated, and the missing array is reported.
  if (callers != nullptr) memcpy(array, callers, count * sizeof(TupleFilter));
  GenerateTupleFilters(own, callers != nullptr ? array : nullptr, count, handle->MacType);
  return callers == nullptr ? VEK_INVALID_PARAMETER : VEK_SUCCESS;
}

VekStatus VekSetIpSecParams(VekAdapterHandle handle, IpSecParams* params) {
  uint32_t count = VekGetIpSecMaxSecurityAssociations(handle);
  if (!VEK_HANDLE_VALID(handle) || params == nullptr) return VEK_INVALID_PARAMETER;
  IpSecParams& own = handle->IpSec;
  if (own.Associations == nullptr) {
    own.Associations =
        static_cast<IpSecAssociation*>(AllocateRecords(count, sizeof(IpSecAssociation)));
    if (own.Associations == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  IpSecAssociation* table = own.Associations;
  IpSecAssociation* callers = params->Associations;
  own = *params;
  own.Associations = table;
  if (callers != nullptr) memcpy(table, callers, count * sizeof(IpSecAssociation));
  return VEK_SUCCESS;
}

void _VekFreeTestParameterArrays(AdapterStructure* adapter) {
  if (adapter == nullptr) return;
  if (adapter->FlowDirector.Filters != nullptr) VEK_FREE(adapter->FlowDirector.Filters);
  if (adapter->Tuple.Filters != nullptr) VEK_FREE(adapter->Tuple.Filters);
  if (adapter->IpSec.Associations != nullptr) VEK_FREE(adapter->IpSec.Associations);
  adapter->FlowDirector.Filters = nullptr;
  adapter->Tuple.Filters = nullptr;
  adapter->IpSec.Associations = nullptr;
}
