// Module 5's receive filtering through the controller firmware (VLAN
// filtering, the station address, promiscuous modes: changes of the
// function's VSI over the admin queue) and its statistics, read from the
// hardware counters relative to a baseline taken when they are cleared.
//
// A counter that reads below its baseline has wrapped once: the result is
// the distance modulo the counter's width (32 bits for a single register,
// 64 for a register pair). A failed MAC/VLAN add is reported, and so are
// counters of a device that no longer answers.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kStatisticsBytes = QUARN_STATISTICS_COUNTERS * 8;
constexpr uint16_t kVlanEntries = 127;

QuarnAdapterInterface* Iface(VekAdapterHandle handle) { return QuarnInterfaceOf(handle); }
QuarnHw* Hw(VekAdapterHandle handle) { return &Iface(handle)->Hw; }

enum Group : uint8_t { kGroupA, kGroupB, kGroupG };

// Counters first..last at base + per + step x (k - first); per is 8 x the
// LAN port or 8 x the VSI number.
struct CounterRow {
  uint8_t first, last;
  uint32_t base;
  uint32_t step;
  bool pair;
  bool perVsi;
  Group group;
};

constexpr CounterRow kCounters[] = {
    {0, 0, 0x300000, 0, true, false, kGroupB},
    {1, 3, 0x3005A0, 0x20, true, false, kGroupB},
    {4, 4, 0x300600, 0, false, false, kGroupB},
    {6, 6, 0x300680, 0, true, false, kGroupA},
    {7, 9, 0x3009C0, 0x20, true, false, kGroupA},
    {10, 10, 0x348000, 0, false, false, kGroupA},
    {13, 13, 0x300080, 0, false, false, kGroupG},
    {14, 14, 0x3000E0, 0, false, false, kGroupG},
    {15, 15, 0x3000C0, 0, false, false, kGroupG},
    {16, 16, 0x300020, 0, false, false, kGroupG},
    {17, 17, 0x300040, 0, false, false, kGroupG},
    {18, 18, 0x3000A0, 0, false, false, kGroupG},
    {19, 19, 0x300140, 0, false, false, kGroupG},
    {20, 20, 0x300160, 0, false, false, kGroupG},
    {21, 28, 0x300180, 0x20, false, false, kGroupG},
    {29, 36, 0x300280, 0x20, false, false, kGroupG},
    {37, 37, 0x300980, 0, false, false, kGroupG},
    {38, 38, 0x3009A0, 0, false, false, kGroupG},
    {39, 46, 0x300780, 0x20, false, false, kGroupG},
    {47, 54, 0x300880, 0x20, false, false, kGroupG},
    {55, 62, 0x300380, 0x20, false, false, kGroupG},
    {63, 67, 0x300480, 0x20, true, false, kGroupB},
    {69, 69, 0x300520, 0, true, false, kGroupB},
    {70, 70, 0x300100, 0, false, false, kGroupG},
    {71, 71, 0x300560, 0, false, false, kGroupG},
    {72, 72, 0x300120, 0, false, false, kGroupG},
    {73, 73, 0x300580, 0, false, false, kGroupG},
    {74, 78, 0x3006A0, 0x20, true, false, kGroupA},
    {80, 80, 0x300740, 0, true, false, kGroupA},
    {81, 81, 0x300060, 0, false, false, kGroupG},
    {90, 90, 0x358000, 0, true, true, kGroupB},
    {91, 93, 0x36C000, 0xC00, true, true, kGroupB},
    {94, 94, 0x310000, 0, false, true, kGroupB},
    {95, 95, 0x36E400, 0, false, true, kGroupB},
    {96, 96, 0x328000, 0, true, true, kGroupA},
    {97, 99, 0x33C000, 0xC00, true, true, kGroupA},
    {101, 101, 0x344000, 0, false, true, kGroupA},
};

// One group's counters, stored only when they could be read: a counter
// may hold all ones, but when one does, the function must still answer its
// configuration space (a device gone from the bus reads all ones
// everywhere).
bool ReadGroup(VekAdapterHandle handle, Group group) {
  QuarnAdapterInterface* iface = Iface(handle);
  const uint32_t port = _VekQuarnGetLanPort(handle);
  const uint32_t vsi = iface->Vsi.vsi_number;
  uint64_t read[QUARN_STATISTICS_COUNTERS];
  memcpy(read, iface->Statistics.Current, sizeof(read));
  bool allOnesSeen = false;
  for (const CounterRow& row : kCounters) {
    if (row.group != group) continue;
    for (uint32_t k = row.first; k <= row.last; ++k) {
      const uint32_t low = row.base + 8 * (row.perVsi ? vsi : port) + row.step * (k - row.first);
      const uint64_t baseline = iface->Statistics.Baseline[k];
      _VekQuarnComputeStat(handle, low, row.pair ? low + 4 : 0, &read[k], baseline);
      const uint64_t raw = read[k] + baseline;
      if (static_cast<uint32_t>(raw) == 0xFFFFFFFFu ||
          (row.pair && static_cast<uint32_t>(raw >> 32) == 0xFFFFFFFFu)) {
        allOnesSeen = true;
      }
    }
  }
  if (allOnesSeen && !_VekQuarnDeviceAnswers(handle)) return false;
  memcpy(iface->Statistics.Current, read, sizeof(read));
  return true;
}

void MacvlanEntries(QuarnMacvlanElement* entries, uint16_t n, const uint8_t* mac, uint16_t first,
                    uint16_t flags) {
  for (uint16_t i = 0; i < n; ++i) {
    memset(&entries[i], 0, sizeof(entries[i]));
    memcpy(entries[i].mac_addr, mac, 6);
    entries[i].vlan_tag = static_cast<uint16_t>(first + i);
    entries[i].flags = flags;
  }
}

void SetValidSections(QuarnVsiContext* vsi, uint16_t sections) {
  memcpy(&vsi->info[0], &sections, 2);
}

void SetPortVlan(QuarnVsiContext* vsi, uint16_t vlan) { memcpy(&vsi->info[8], &vlan, 2); }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

void _VekQuarnComputeStat(VekAdapterHandle handle, uint32_t lowRegister, uint32_t highRegister,
                          uint64_t* destination, uint64_t baseline) {
  uint64_t value = _VekReadMacReg(handle, lowRegister);
  if (highRegister != 0) {
    value |= static_cast<uint64_t>(_VekReadMacReg(handle, highRegister)) << 32;
    *destination = value - baseline;  // modulo 2^64
  } else {
    *destination = (value - baseline) & 0xFFFFFFFFull;
  }
}

VekStatus _VekQuarnUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  if (first && !ReadGroup(handle, kGroupA)) return VEK_HARDWARE_FAILURE;
  if (second && !ReadGroup(handle, kGroupB)) return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetAdapterStatistics(VekAdapterHandle handle, void* statistics, uint32_t size) {
  if (size < kStatisticsBytes) return VEK_NOT_ENOUGH_SPACE;
  if (statistics == nullptr) return VEK_INVALID_PARAMETER;
  if (!ReadGroup(handle, kGroupA) || !ReadGroup(handle, kGroupB) || !ReadGroup(handle, kGroupG)) {
    return VEK_HARDWARE_FAILURE;
  }
  memcpy(statistics, Iface(handle)->Statistics.Current, kStatisticsBytes);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnClearAdapterStatistics(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  if (iface == nullptr) return VEK_INVALID_PARAMETER;
  QuarnStatistics& s = iface->Statistics;
  memset(&s, 0, sizeof(s));
  uint64_t raw[QUARN_STATISTICS_COUNTERS];
  VekStatus status = _VekQuarnGetAdapterStatistics(handle, raw, sizeof(raw));
  if (status != VEK_SUCCESS) return status;
  memcpy(s.Baseline, raw, sizeof(raw));
  memset(s.Current, 0, sizeof(s.Current));
  return VEK_SUCCESS;
}

uint32_t _VekQuarnGetHwStatFailures(VekAdapterHandle handle) {
  QuarnStatistics& s = Iface(handle)->Statistics;
  const uint32_t raw = _VekReadMacReg(handle, 0x300080 + 8 * _VekQuarnGetLanPort(handle));
  s.Current[13] = raw;
  return static_cast<uint32_t>(raw - s.Baseline[13]);
}

/* ------------------------------------------------------------------------ */
/* Addresses, VLAN filtering, promiscuous modes                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  QuarnHw* hw = Hw(handle);
  const bool tools = hw->use_tools_aq != 0;
  if (tools) {
    VekStatus status = _VekQuarnAquireToolsAq(handle);
    if (status != VEK_SUCCESS) return status;
  }
  QuarnStatus read = quarn_get_mac_addr(hw, address);
  const VekStatus released = tools ? _VekQuarnEndToolsAqUse(handle) : VEK_SUCCESS;
  return _VekFirstFailure(read == QUARN_SUCCESS ? VEK_SUCCESS : VEK_HARDWARE_FAILURE, released);
}

VekStatus _VekQuarnSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address) {
  (void)index;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  QuarnMacvlanElement entry;
  MacvlanEntries(&entry, 1, address, 0, 5);
  QuarnAdapterInterface* iface = Iface(handle);
  if (quarn_aq_add_macvlan(&iface->Hw, iface->Vsi.seid, &entry, 1, nullptr) != QUARN_SUCCESS) {
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetupVlanFilteringEx(VekAdapterHandle handle, uint8_t enable, uint8_t single,
                                        uint16_t firstVlan) {
  VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Entering: %s\n", __func__);
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  VekStatus status = _VekModuleSetRxDescriptorType(handle, 1);
  if (status != VEK_SUCCESS) return status;
  uint8_t mac[6] = {};
  status = _VekModuleReadAdapterMacAddress(handle, mac);
  if (status != VEK_SUCCESS) return status;
  const uint16_t n = single == 1 ? 1 : kVlanEntries;
  QuarnMacvlanElement entries[kVlanEntries];
  MacvlanEntries(entries, n, mac, firstVlan, 1);
  const uint16_t seid = static_cast<uint16_t>(iface->VsiSeid);

  if (iface->VlanFilterEnabled) {
    const QuarnStatus removed = quarn_aq_remove_macvlan(hw, seid, entries, n, nullptr);
    if (enable == 1 || single != 1) {
      iface->VlanFilterEnabled = 0;
      if (removed != QUARN_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Unable to disable VLAN tagging\n");
        if (enable != 1) return VEK_AQ_COMMAND_FAILED;
      }
      if (enable != 1) return VEK_SUCCESS;
    } else {
      if (quarn_aq_get_vsi_params(hw, &iface->Vsi) != QUARN_SUCCESS) return VEK_AQ_COMMAND_FAILED;
      SetValidSections(&iface->Vsi, 5);
      iface->Vsi.info[12] = 3;
      QuarnStatus updated = quarn_aq_update_vsi_params(hw, &iface->Vsi, nullptr);
      if (updated != QUARN_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "%s: Error - failed to setup VSI loopback (SC %d)\n",
                            "_VekQuarnSetupVlanFilteringEx", updated);
        return VEK_AQ_COMMAND_FAILED;
      }
      iface->VlanFilterEnabled = 0;
      return VEK_SUCCESS;
    }
  }
  if (enable != 1) return VEK_SUCCESS;

  iface->Vsi.seid = seid;
  SetValidSections(&iface->Vsi, 7);
  if (single == 1) {
    iface->Vsi.info[12] = 31;
    iface->Vsi.info[6] &= static_cast<uint8_t>(~0x06);
    SetPortVlan(&iface->Vsi, firstVlan);
  } else {
    iface->Vsi.info[6] |= 0x06;
    iface->Vsi.info[12] = 3;
  }
  QuarnStatus updated = quarn_aq_update_vsi_params(hw, &iface->Vsi, nullptr);
  if (updated != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "%s: Error - failed to setup VSI loopback (SC %d)\n",
                        "_VekQuarnSetupVlanFilteringEx", updated);
    return VEK_AQ_COMMAND_FAILED;
  }
  if (quarn_aq_add_macvlan(hw, seid, entries, n, nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "Unable to enable VLAN tagging\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  iface->VlanFilterEnabled = 1;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable) {
  return _VekQuarnSetupVlanFilteringEx(handle, enable, 0, 1);
}

uint8_t _VekQuarnIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId) {
  return vlanId < 128 ? Iface(handle)->VlanFilterEnabled : 0;
}

VekStatus _VekQuarnChangeVlanTag(VekAdapterHandle handle, uint16_t vlan) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnStatus status = quarn_aq_get_vsi_params(&iface->Hw, &iface->Vsi);
  if (status != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "%s: Error - failed to read VSI configuration (SC %d)\n",
                        "_VekQuarnChangeVlanTag", status);
    return VEK_AQ_COMMAND_FAILED;
  }
  SetValidSections(&iface->Vsi, 5);
  SetPortVlan(&iface->Vsi, vlan);
  status = quarn_aq_update_vsi_params(&iface->Hw, &iface->Vsi, nullptr);
  if (status != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX, "%s: Error - failed to setup VSI configuration (SC %d)\n",
                        "_VekQuarnChangeVlanTag", status);
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  const uint16_t seid = static_cast<uint16_t>(iface->VsiSeid);
  if (quarn_aq_set_vsi_broadcast(hw, seid, (mode & 0x4) != 0, nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "_VekQuarnSetPromiscueousMode: Failed to set/remove broadcast filters");
    return VEK_AQ_COMMAND_FAILED;
  }
  if (quarn_aq_set_vsi_unicast_promiscuous(hw, seid, (mode & 0x1) != 0, nullptr, false) !=
      QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "_VekQuarnSetPromiscueousMode: Failed to set/remove unicast filters");
    return VEK_AQ_COMMAND_FAILED;
  }
  if (quarn_aq_set_vsi_multicast_promiscuous(hw, seid, (mode & 0x2) != 0, nullptr) !=
      QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_TX_RX,
                        "_VekQuarnSetPromiscueousMode: Failed to set/remove multicast filters");
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}
