// The flow-director filters of the test offload mode: each entry of the
// adapter's flow-director block becomes a flow record the hardware code
// hashes and programs, as a perfect filter (the full fields kept) or a
// signature filter (only the hashes kept).

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kFilters = 8191;
constexpr uint32_t kPacketBufferAllocation = 3;  // 256 KB of the receive buffer
constexpr uint32_t kCloudMarker = 0x400000;

// The block's two flags after its filter pointer.
constexpr uint32_t kPerfectFlag = 0;  // 1: perfect filters, else signature
constexpr uint32_t kReinitFlag = 1;   // 1: clear the tables first

// Fields of a 64-byte filter entry.
struct FdEntry {
  uint32_t sourceAddress, destinationAddress, tenantId, marker;
  uint16_t sourcePort, destinationPort, vlan, tunnelId;
  uint8_t flowType, tunnelType, queue, action;
};

template <typename T>
T Field(const FlowDirectorFilter& f, uint32_t offset) {
  T value;
  memcpy(&value, f.Bytes + offset, sizeof value);
  return value;
}

FdEntry ReadEntry(const FlowDirectorFilter& f) {
  FdEntry e;
  e.sourceAddress = Field<uint32_t>(f, 16);
  e.destinationAddress = Field<uint32_t>(f, 32);
  e.sourcePort = Field<uint16_t>(f, 36);
  e.destinationPort = Field<uint16_t>(f, 38);
  e.vlan = Field<uint16_t>(f, 40);
  e.flowType = f.Bytes[43];
  e.tunnelType = f.Bytes[44];
  e.tunnelId = Field<uint16_t>(f, 50);
  e.tenantId = Field<uint32_t>(f, 52);
  e.queue = f.Bytes[56];
  e.action = f.Bytes[58];
  e.marker = Field<uint32_t>(f, 60);
  return e;
}

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// The test's flow types in the hardware's numbering; 0 for any other.
uint8_t HardwareFlowType(uint8_t type) {
  switch (type) {
    case 0:
      return 2;
    case 1:
      return 1;
    case 2:
      return 3;
    case 10:
      return 18;
    case 11:
      return 17;
    case 12:
      return 19;
    case 13:
      return 16;
    default:
      return 0;
  }
}

// The record and its mask: every field compared that the entry fills.
void BuildRecord(const FdEntry& e, bool cloud, TervoAtrInput* input, TervoAtrInput* mask) {
  memset(input, 0, sizeof *input);
  memset(mask, 0, sizeof *mask);
  TervoAtrInputFields& in = input->formatted;
  TervoAtrInputFields& m = mask->formatted;
  in.first_ip[0] = Swap32(e.sourceAddress);
  m.first_ip[0] = e.sourceAddress != 0 ? 0xFFFFFFFFu : 0;
  in.second_ip[0] = Swap32(e.destinationAddress);
  m.second_ip[0] = e.destinationAddress != 0 ? 0xFFFFFFFFu : 0;
  in.first_port = Swap16(e.sourcePort);
  in.second_port = Swap16(e.destinationPort);
  in.flow_type = HardwareFlowType(e.flowType);
  bool portsCompared = e.flowType != 13;
  m.first_port = portsCompared ? 0xFFFF : 0;
  m.second_port = portsCompared ? 0xFFFF : 0;
  in.vlan_id = Swap16(e.vlan);
  m.vlan_id = e.vlan != 0 ? Swap16(0xEFFF) : 0;  // id and priority
  if (cloud) {
    in.tunnel_type = e.tunnelType;
    m.tunnel_type = e.tunnelType != 0 ? 0xFFFF : 0;
    in.flex_bytes = e.tunnelId;
    m.flex_bytes = e.tunnelId != 0 ? 0xFFFF : 0;
    in.tni_vni = e.tenantId;
    m.tni_vni = e.tenantId != 0 ? 0xFFFFFFFFu : 0;
  }
}

// The common word of the signature hash: words 1 to 10 of the record.
uint32_t CommonWord(const TervoAtrInput& input) {
  uint32_t common = 0;
  for (int i = 1; i <= 10; ++i) common ^= input.dword_stream[i];
  return common;
}

// The record as a perfect filter stores it: masked, with the mask's flow
// type the hardware code gives it (4 when the type carries no ports).
void MaskForRemoval(TervoAtrInput* input, TervoAtrInput mask) {
  mask.formatted.flow_type = (input->formatted.flow_type & 0x3) == 0 ? 4 : 7;
  for (int i = 0; i < 14; ++i) input->dword_stream[i] &= mask.dword_stream[i];
}

}  // namespace

VekStatus _VekTervoDisableFDFilter(VekAdapterHandle handle, TervoAtrInput* input, uint32_t index,
                                   uint8_t perfect) {
  if (input == nullptr) return VEK_INVALID_PARAMETER;
  TervoHw* hw = _VekTervoHw(handle);
  if (perfect != 0) {
    TervoAtrInput all;
    memset(&all, 0xFF, sizeof all);
    tervo_atr_compute_perfect_hash_ta02(input, &all);
    tervo_write_reg(hw, TERVO_FDIR_HASH, (index << 16) | input->formatted.bkt_hash);
  } else {
    tervo_write_reg(hw, TERVO_FDIR_HASH,
                    tervo_atr_compute_sig_hash_ta02(input->dword_stream[0], CommonWord(*input)));
  }
  tervo_write_reg(hw, TERVO_FDIR_CMD, TERVO_FDIR_CMD_REMOVE);
  return VEK_SUCCESS;
}

// Every filter of the block is programmed also after one that failed; the
// first failure (a table that did not initialise, a command that did not
// complete, a filter the hardware refused) is the result.
namespace {

VekStatus _VekTervoSetupFDFiltersSteps(VekAdapterHandle handle, uint8_t mode) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->MacType == TERVO_MACTYPE_TA01) return VEK_NOT_IMPLEMENTED;
  TervoHw* hw = _VekTervoHw(handle);
  if (mode == 0)
    return tervo_reinit_fdir_tables_ta02(hw) == TERVO_SUCCESS ? VEK_SUCCESS
                                                              : VEK_CONFIGURATION_FAILED;
  const FlowDirectorParams& params = adapter->FlowDirector;
  if (mode != 1 || params.Filters == nullptr) return VEK_INITIALIZATION_FAILED;
  int32_t first = TERVO_SUCCESS;
  auto keep = [&first](int32_t result) {
    if (first == TERVO_SUCCESS) first = result;
  };
  if (params.Bytes8[kReinitFlag] == 1) keep(tervo_reinit_fdir_tables_ta02(hw));
  bool perfect = params.Bytes8[kPerfectFlag] == 1;
  bool cloud = ReadEntry(params.Filters[0]).marker == kCloudMarker;
  if (perfect) {
    keep(tervo_init_fdir_perfect_ta02(hw, kPacketBufferAllocation, cloud));
  } else {
    keep(tervo_init_fdir_signature_ta02(hw, kPacketBufferAllocation));
  }
  uint32_t count = _VekTervoGetFilterCount(handle, 2);  // the block's array holds this many
  if (count > kFilters) count = kFilters;
  for (uint32_t i = 0; i < count; ++i) {
    FdEntry e = ReadEntry(params.Filters[i]);
    TervoAtrInput input, mask;
    BuildRecord(e, cloud, &input, &mask);
    if (e.action == 0) {
      if (perfect) {
        keep(tervo_fdir_add_perfect_filter_ta02(hw, &input, &mask, static_cast<uint16_t>(i),
                                                e.queue, cloud));
      } else {
        tervo_fdir_add_signature_filter_ta02(hw, input.dword_stream[0], CommonWord(input), e.queue);
      }
    } else if (e.action == 1) {
      if (perfect) MaskForRemoval(&input, mask);
      (void)_VekTervoDisableFDFilter(handle, &input, i, perfect ? 1 : 0);
    }
  }
  return first == TERVO_SUCCESS ? VEK_SUCCESS : VEK_CONFIGURATION_FAILED;
}

}  // namespace

VekStatus _VekTervoSetupFDFilters(VekAdapterHandle handle, uint8_t mode) {
  return _VekTervoAnswered(handle, _VekTervoSetupFDFiltersSteps(handle, mode));
}
