// Module 5's feature operations: forward error correction, the qa08 PHY's
// auto-negotiation advertisement, IEEE 1588 time stamps, RSS for test
// traffic, offload modes, FCoE receive filtering, the supported
// physical-layer types, the test engine's packet context, the adapter and
// PHY LEDs, and the inspection of an HMC backing page.
//
// Switching FCoE filtering off succeeds (0). Backing-page indices at or
// above their limits are refused.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

QuarnAdapterInterface* Iface(VekAdapterHandle handle) { return QuarnInterfaceOf(handle); }
QuarnHw* Hw(VekAdapterHandle handle) { return &Iface(handle)->Hw; }

uint32_t RxStampLow(uint32_t slot) { return 0x850C0 + 32 * slot; }
uint32_t RxStampHigh(uint32_t slot) { return 0x85040 + 32 * slot; }

uint64_t ReadPair(VekAdapterHandle handle, uint32_t low, uint32_t high) {
  const uint64_t l = _VekReadMacReg(handle, low);
  return static_cast<uint64_t>(_VekReadMacReg(handle, high)) << 32 | l;
}

VekStatus SetBits(VekAdapterHandle handle, uint32_t reg, uint32_t clear, uint32_t set) {
  return _VekModuleWriteMacRegister32(handle, reg, (_VekReadMacReg(handle, reg) & ~clear) | set);
}

QuarnStatus Abilities(QuarnHw* hw, QuarnPhyAbilities* abilities, bool initial) {
  memset(abilities, 0, sizeof(*abilities));
  return quarn_aq_get_phy_capabilities(hw, false, initial, abilities, nullptr);
}

uint8_t AbilityByte(const QuarnPhyAbilities& a, uint32_t i) {
  if (i < 4) return static_cast<uint8_t>(a.phy_type >> (8 * i));
  if (i == 13) return a.phy_type_ext;
  return 0;
}

// This port's LED pins.
uint32_t LedPins(VekAdapterHandle handle, uint32_t* pins) {
  QuarnHw* hw = Hw(handle);
  const uint32_t port = _VekQuarnGetLanPort(handle);
  uint32_t n = 0;
  for (uint32_t i = 0; i < QUARN_HW_CAP_MAX_GPIO; ++i) {
    if (!hw->func_caps.led[i]) continue;
    const uint32_t value = _VekReadMacReg(handle, QUARN_GPIO_CONTROL + 4 * i);
    if ((value & 3) != port || (value & 0x8) != 0 || ((value >> 7) & 7) != 1) continue;
    pins[n++] = i;
  }
  return n;
}

bool QaPhyDevice(VekAdapterHandle handle) {
  return QuarnPhyOf(handle->DeviceId) == kQuarnQa08PhyKind;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* FEC and advertisement                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetFecMode(VekAdapterHandle handle, uint32_t* mode) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s.\n", __func__);
  QuarnPhyAbilities a;
  VekStatus status = VEK_SUCCESS;
  if (Abilities(Hw(handle), &a, false) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "%s: ERROR: Failed to get PHY capabilities\n",
                        __func__);
    status = VEK_AQ_COMMAND_FAILED;
  } else {
    const uint8_t fec = a.fec_cfg_curr_mod_ext_info;
    *mode = (fec & 0x10) ? 2 : (fec & 0x04) ? 4 : (fec & 0x08) ? 8 : 1;
  }
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Leaving %s with status 0x%X.\n", __func__, status);
  return status;
}

VekStatus _VekQuarnGetFecCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s.\n", __func__);
  QuarnPhyAbilities a;
  VekStatus status = VEK_SUCCESS;
  if (Abilities(Hw(handle), &a, false) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "%s: ERROR: Failed to get PHY capabilities\n",
                        __func__);
    status = VEK_AQ_COMMAND_FAILED;
  } else {
    const uint8_t fec = a.fec_cfg_curr_mod_ext_info;
    uint32_t answer = 1;
    if (fec & 0x01) answer = 5;
    if (fec & 0x02) answer |= 8;
    *capabilities = answer;
  }
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Leaving %s with status 0x%X.\n", __func__, status);
  return status;
}

VekStatus _VekQuarnSetFecMode(VekAdapterHandle handle, uint32_t mode) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s.\n", __func__);
  QuarnHw* hw = Hw(handle);
  QuarnPhyAbilities a;
  VekStatus status = VEK_SUCCESS;
  if (Abilities(hw, &a, false) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "%s: AQ ERROR: Failed to get PHY capabilities\n",
                        __func__);
    status = VEK_AQ_COMMAND_FAILED;
  } else {
    QuarnPhyConfig config = {};
    config.phy_type = a.phy_type;
    config.link_speed = a.link_speed;
    config.abilities = a.abilities;
    if (handle->MacType == QUARN_MACTYPE_QA01 && hw->aq.fw_maj_ver > 5) {
      config.abilities &= static_cast<uint8_t>(~0x10);
    }
    config.eee_capability = a.eee_capability;
    config.eeer = a.eeer_val;
    config.low_power_ctrl = a.d3_lpan;
    config.phy_type_ext = a.phy_type_ext;
    uint8_t fec = a.fec_cfg_curr_mod_ext_info & static_cast<uint8_t>(~0x1C);
    if ((mode & 0x2) || (mode & 0xC) == 0xC) {
      fec |= 0x10;
    } else if (mode & 0x4) {
      fec |= 0x04;
    } else if (mode & 0x8) {
      fec |= 0x08;
    }
    config.fec_config = fec;
    handle->Link.FecMode = mode;
    if (quarn_aq_set_phy_config(hw, &config, nullptr) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "%s: AQ ERROR: Can't set FEC setiings.\n",
                          __func__);
      status = VEK_AQ_COMMAND_FAILED;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Leaving %s with status 0x%X.\n", __func__, status);
  return status;
}

VekStatus _VekQuarnGetAutoNegAdvertisedMode(VekAdapterHandle handle, uint32_t* mode) {
  *mode = 0;
  if (!QaPhyDevice(handle)) return VEK_SUCCESS;
  uint16_t a = 0, b = 0;
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, 7, 0x11, &a);
  if (status == VEK_SUCCESS) status = _VekModuleReadPhyRegister16Ex(handle, 7, 0x8014, &b);
  if (status != VEK_SUCCESS) return status;
  a &= 0xFFE0;
  b &= 0x330;
  if (a == 0xFFE0 && b == 0x330) {
    *mode = 5;
  } else if (a == 0xA0) {
    *mode = b ? 3 : 0;
  } else if (a == 0) {
    *mode = b ? 2 : 4;
  } else {
    *mode = b ? 3 : 1;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetAutoNegAdvertisedMode(VekAdapterHandle handle, uint32_t mode) {
  if (!QaPhyDevice(handle)) return VEK_SUCCESS;
  uint16_t control = 0, a = 0, b = 0;
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, 7, 0, &control);
  if (status == VEK_SUCCESS) status = _VekModuleReadPhyRegister16Ex(handle, 7, 0x11, &a);
  if (status == VEK_SUCCESS) status = _VekModuleReadPhyRegister16Ex(handle, 7, 0x8014, &b);
  if (status != VEK_SUCCESS) return status;
  control &= static_cast<uint16_t>(~0x1000);
  a &= 0x1F;
  b &= static_cast<uint16_t>(~0x330);
  if (mode == 1) {
    a |= 0xFFE0;
  } else if (mode == 0) {
    a |= 0xA0;
  } else if (mode == 2) {
    b |= 0x330;
  } else if (mode == 5) {
    a |= 0xFFE0;
    b |= 0x330;
  }
  status = _VekModuleWritePhyRegister16Ex(handle, 7, 0x11, a);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 7, 0x8014, b);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16Ex(handle, 7, 0, control);
  if (status != VEK_SUCCESS) return status;
  control |= 0x1200;
  VekDelayMilliseconds(100);
  return _VekModuleWritePhyRegister16Ex(handle, 7, 0, control);
}

/* ------------------------------------------------------------------------ */
/* Time sync                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time) {
  *time = ReadPair(handle, QUARN_SYSTEM_TIME_LOW, QUARN_SYSTEM_TIME_HIGH);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  if ((_VekReadMacReg(handle, QUARN_TX_STAMP_STATUS) & 0x10) == 0) {
    *time = 0;
    return VEK_NO_TIMESTAMP_FOUND;
  }
  *time = ReadPair(handle, QUARN_TX_STAMP_LOW, QUARN_TX_STAMP_HIGH);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTimesyncClearTxPacketTimestamp(VekAdapterHandle handle) {
  if ((_VekReadMacReg(handle, QUARN_TX_STAMP_STATUS) & 0x10) == 0) return VEK_NO_TIMESTAMP_FOUND;
  ReadPair(handle, QUARN_TX_STAMP_LOW, QUARN_TX_STAMP_HIGH);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  const uint32_t latched = _VekReadMacReg(handle, QUARN_RX_STAMP_STATUS) & 0xF;
  *time = 0;
  if (latched == 0) return VEK_NO_TIMESTAMP_FOUND;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (latched & (1u << slot)) *time = ReadPair(handle, RxStampLow(slot), RxStampHigh(slot));
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnTimesyncClearRxPacketTimestamp(VekAdapterHandle handle) {
  const uint32_t latched = _VekReadMacReg(handle, QUARN_RX_STAMP_STATUS) & 0xF;
  if (latched == 0) return VEK_NO_TIMESTAMP_FOUND;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (latched & (1u << slot)) ReadPair(handle, RxStampLow(slot), RxStampHigh(slot));
  }
  return VEK_SUCCESS;
}

namespace {

VekStatus WriteIncrement(VekAdapterHandle handle, uint64_t increment) {
  VekStatus status = _VekModuleWriteMacRegister32(handle, QUARN_TIME_INCREMENT_LOW,
                                                  static_cast<uint32_t>(increment));
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteMacRegister32(handle, QUARN_TIME_INCREMENT_HIGH,
                                      static_cast<uint32_t>(increment >> 32) & 0x3F);
}

}  // namespace

VekStatus _VekQuarnTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error) {
  if (interval == 0) return VEK_SUCCESS;
  const uint64_t current =
      static_cast<uint64_t>(_VekReadMacReg(handle, QUARN_TIME_INCREMENT_HIGH) & 0x3F) << 32 |
      _VekReadMacReg(handle, QUARN_TIME_INCREMENT_LOW);
  int64_t increment = static_cast<int64_t>(current) + error / static_cast<int64_t>(interval);
  const int64_t nominal = handle->Timesync.SystemTimerResolution.Count;
  const int64_t cap = nominal + nominal / 2;
  if (increment > cap) increment = cap;
  if (increment < 0) increment = 0;
  return WriteIncrement(handle, static_cast<uint64_t>(increment));
}

VekStatus _VekQuarnTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent) {
  TimesyncValue caller = {static_cast<int64_t>(periodCount), periodExponent, 0};
  TimesyncValue nominal = handle->Timesync.SystemTimerResolution;
  const int32_t unit = nominal.Exponent;
  if (_VekTimesyncConvertPeriod(&caller, &nominal) != VEK_SUCCESS) return VEK_INVALID_PARAMETER;
  if (caller.Exponent != unit || nominal.Exponent != unit) return VEK_INVALID_PARAMETER;
  const int64_t n = nominal.Count;
  if (caller.Count < n - n / 2 || caller.Count > n + n / 2) return VEK_INVALID_PARAMETER;
  const uint64_t increment = ((static_cast<uint64_t>(caller.Count) << 33) >> 3) / 125;
  return WriteIncrement(handle, increment);
}

VekStatus _VekQuarnTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  const uint64_t magnitude = adjustment < 0 ? static_cast<uint64_t>(-(adjustment + 1)) + 1
                                            : static_cast<uint64_t>(adjustment);
  if (magnitude > 0x7FFFFFFFu) {
    uint64_t now = 0;
    VekStatus status = _VekModuleTimesyncGetSystemTime(handle, &now);
    if (status != VEK_SUCCESS) return status;
    now += static_cast<uint64_t>(adjustment);
    status =
        _VekModuleWriteMacRegister32(handle, QUARN_SYSTEM_TIME_LOW, static_cast<uint32_t>(now));
    if (status != VEK_SUCCESS) return status;
    return _VekModuleWriteMacRegister32(handle, QUARN_SYSTEM_TIME_HIGH,
                                        static_cast<uint32_t>(now >> 32));
  }
  if (magnitude == 0) return VEK_SUCCESS;
  return _VekModuleWriteMacRegister32(
      handle, QUARN_TIME_ADJUSTMENT,
      static_cast<uint32_t>(magnitude) | (adjustment < 0 ? 0x80000000u : 0));
}

VekStatus _VekQuarnSetupTimeSyncDefaults(VekAdapterHandle handle) {
  TimesyncParams params;
  memset(&params, 0, sizeof(params));
  params.SystemTimerResolution.Count = 1600;
  params.SystemTimerResolution.Exponent = 1;
  return VekSetTimesyncParams(handle, &params);
}

VekStatus _VekQuarnSetupTimesyncOffload(VekAdapterHandle handle, uint8_t setDefaults,
                                        uint8_t enable) {
  VekStatus status = setDefaults ? _VekQuarnSetupTimeSyncDefaults(handle) : VEK_SUCCESS;
  if (status != VEK_SUCCESS) return status;
  if (enable) {
    status = SetBits(handle, QUARN_TX_TIME_CONTROL, 0, 0x80000000u);
    if (status == VEK_SUCCESS) status = SetBits(handle, QUARN_RX_TIME_CONTROL, 0, 0x80000000u);
  } else {
    status = SetBits(handle, QUARN_TX_TIME_CONTROL, 0x80000000u, 0);
    if (status == VEK_SUCCESS) status = SetBits(handle, QUARN_RX_TIME_CONTROL, 0x80000000u, 0);
    // Dummy reads: reading the latched stamps frees them; none latched
    // answers that there was none.
    (void)_VekModuleTimesyncClearTxPacketTimestamp(handle);
    (void)_VekModuleTimesyncClearRxPacketTimestamp(handle);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Offloads and RSS                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnInitOffloadCapabilities(VekAdapterHandle handle) {
  _VekHandleToStructurePtr(handle)->OffloadCapabilities = 0x09E120DD;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnInitOffloadDefaults(VekAdapterHandle handle) {
  VekStatus status = VEK_SUCCESS;
  if (VekIsOffloadCapable(handle, 0x2000)) status = _VekSetupTsoDefaults(handle);
  if (status == VEK_SUCCESS && VekIsOffloadCapable(handle, 0x10000)) {
    status = _VekQuarnSetupTimeSyncDefaults(handle);
  }
  return status;
}

VekStatus _VekQuarnFillLookUpTableForRss(VekAdapterHandle handle) {
  for (uint32_t i = 0; i < 10; ++i) {
    const uint8_t* k = VekRssRandomKey + 4 * i;
    VekStatus status = _VekModuleWriteMacRegister32(
        handle, 0x244800 + 0x80 * i,
        static_cast<uint32_t>(k[0] | k[1] << 8 | k[2] << 16) | static_cast<uint32_t>(k[3]) << 24);
    if (status != VEK_SUCCESS) return status;
  }
  const uint32_t size = Hw(handle)->dev_caps.rss_table_size;
  for (uint32_t j = 0; j < size / 4; ++j) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < 4; ++k) value |= ((4 * j + k) % 8) << (8 * k);
    VekStatus status = _VekModuleWriteMacRegister32(handle, 0x240000 + 0x80 * j, value);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQa05FillLookUpTableForRss(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  uint8_t key[40];
  memcpy(key, VekRssRandomKey, sizeof(key));
  const uint16_t vsi = iface->Vsi.vsi_number;
  QuarnStatus status = quarn_aq_set_rss_key(hw, vsi, key);
  if (status != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "ERROR: failed to setup RSS Key (SC %d)\n", status);
    return VEK_AQ_COMMAND_FAILED;
  }
  const uint32_t size = hw->dev_caps.rss_table_size;
  uint8_t* lut = static_cast<uint8_t*>(QUARN_ALLOCATE(size + 1));
  if (lut == nullptr) return VEK_NOT_ENOUGH_SPACE;
  for (uint32_t i = 0; i < size; ++i) lut[i] = static_cast<uint8_t>(i % 8);
  status = quarn_aq_set_rss_lut(hw, vsi, true, lut, static_cast<uint16_t>(size));
  QUARN_FREE(lut);
  if (status != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "ERROR: failed to setup RSS LUT (SC %d)\n", status);
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second) {
  VekMaskedDebugPrint(0x10200, "Entering %s.\n", __func__);
  QuarnHw* hw = Hw(handle);
  if (!hw->dev_caps.rss) {
    VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "RSS is not supported by this device.\n");
    return VEK_NOT_IMPLEMENTED;
  }
  if (first != nullptr) *first = 8;
  if (second != nullptr) *second = hw->dev_caps.rss_table_size;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetupRss(VekAdapterHandle handle, uint8_t enable) {
  VekMaskedDebugPrint(0x10200, "Entering %s.\n", __func__);
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  if (!hw->dev_caps.rss) {
    VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "RSS is not supported by this device.\n");
    return VEK_NOT_IMPLEMENTED;
  }
  if (!enable) {
    quarn_write_rx_ctl(hw, QUARN_RX_TIME_CONTROL_A, 0);
    quarn_write_rx_ctl(hw, QUARN_RX_TIME_CONTROL_B, 0);
    return VEK_SUCCESS;
  }
  VekStatus status = SetBits(handle, QUARN_QUEUE_FILTER_CONTROL, 1u << 16,
                             hw->dev_caps.rss_table_size == 512 ? 1u << 16 : 0);
  if (status != VEK_SUCCESS) return status;
  status = handle->MacType == QUARN_MACTYPE_QA04 ? _VekQa05FillLookUpTableForRss(handle)
                                                 : _VekQuarnFillLookUpTableForRss(handle);
  if (status != VEK_SUCCESS) return status;
  quarn_write_rx_ctl(hw, QUARN_RX_TIME_CONTROL_A, 0x80000000u);
  quarn_write_rx_ctl(hw, QUARN_RX_TIME_CONTROL_B, 0x7A1E);
  // The set-up carries on: queue 0 stops and gives back what it had, as far
  // as it was set up at all.
  (void)_VekModuleDisableRxQueue(handle, 0);
  (void)_VekModuleReleaseReceiveResourcesPerQueue(handle, 0);
  QuarnStatus read = quarn_aq_get_vsi_params(hw, &iface->Vsi);
  if (read != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Error - failed to setup VSI loopback (SC %d)\n",
                        read);
    return VEK_AQ_COMMAND_FAILED;
  }
  const uint16_t sections = 0x40;
  memcpy(&iface->Vsi.info[0], &sections, 2);
  uint16_t mapping = 0;
  memcpy(&mapping, &iface->Vsi.info[62], 2);
  mapping = static_cast<uint16_t>((mapping & 0xF000) | 0x600);
  memcpy(&iface->Vsi.info[62], &mapping, 2);
  // Without the VSI's new queue mapping the hash spreads nothing.
  QuarnStatus updated = quarn_aq_update_vsi_params(hw, &iface->Vsi, nullptr);
  if (updated != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DESC_SETUP, "Error - failed to setup VSI loopback (SC %d)\n",
                        updated);
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  QuarnAdapterInterface* iface = Iface(handle);
  QuarnHw* hw = &iface->Hw;
  const uint32_t current = VekGetOffloadMode(handle);
  const uint32_t added = mode & ~current;
  const uint32_t removed = current & ~mode;
  VekStatus result = VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  auto macConfig = [&](bool crc) {
    QuarnStatus status = quarn_aq_set_mac_config(hw, 9728, crc, 0, nullptr);
    if (status != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_ERROR, "Error - failed to set mac config (SC %d)\n", status);
    }
  };
  // A refusal of the firmware is only traced; a device gone from the bus
  // took neither the command nor the register write.
  auto switched = [&]() {
    return _VekQuarnDeviceAnswers(handle) ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
  };
  if (added & 0x0120200Du) {
    macConfig(true);
    VekStatus written = iface->HighSpeedLink ? SetBits(handle, 0x1E2000, 0, 1u << 10)
                                             : SetBits(handle, 0x1E3560, 0, 1u << 3);
    VekDelayMilliseconds(100);
    result = _VekFirstFailure(written, switched());
  }
  if (added & 0x004000D0u) {
    macConfig(false);
    VekDelayMilliseconds(100);
    result = switched();
  }
  if (added & 0x10000u) result = _VekQuarnSetupTimesyncOffload(handle, 0, 1);
  if (added & 0x01000000u) result = _VekQuarnSetupRss(handle, 1);
  if (removed & 0x10000u) result = _VekQuarnSetupTimesyncOffload(handle, 0, 0);
  if (removed & 0x004000D0u) result = VEK_SUCCESS;
  if (removed & 0x01000000u) result = _VekQuarnSetupRss(handle, 0);
  return result;
}

VekStatus _VekQuarnEnableRxFcoeFiltering(VekAdapterHandle handle, uint8_t enable) {
  QuarnHw* hw = Hw(handle);
  if (!enable) {
    quarn_write_rx_ctl(hw, QUARN_RX_TIME_CONTROL_B,
                       _VekReadMacReg(handle, QUARN_RX_TIME_CONTROL_B) & ~0x30u);
    return VEK_SUCCESS;
  }
  VekStatus status = VEK_SUCCESS;
  struct Step {
    uint32_t reg;
    uint32_t clear;
    uint32_t set;
  };
  const uint32_t vsi = Iface(handle)->Vsi.vsi_number;
  const Step steps[] = {
      {QUARN_QUEUE_FILTER_CONTROL, 0, 1u << 18},
      {QUARN_RX_TIME_CONTROL_B, 0x30, 0x10},
      {0x269BA4, 0x4, 0},
      {0x245700, 0xEE, 0},
      {0x205800 + 4 * vsi, 0, 1u << 11},
  };
  for (const Step& s : steps) {
    uint32_t value = 0;
    status = _VekModuleReadMacRegister32(handle, s.reg, &value);
    if (status != VEK_SUCCESS) continue;
    value = (value & ~s.clear) | s.set;
    if (s.reg == QUARN_RX_TIME_CONTROL_B) {
      quarn_write_rx_ctl(hw, s.reg, value);
    } else {
      status = _VekModuleWriteMacRegister32(handle, s.reg, value);
    }
  }
  return status;
}

VekStatus _VekQuarnGetSupportedPhyLayerType(VekAdapterHandle handle, uint32_t* layers) {
  *layers = 0;
  QuarnHw* hw = Hw(handle);
  if (handle->MacType == QUARN_MACTYPE_QA01 && hw->fpga) return VEK_NOT_IMPLEMENTED;
  VekStatus tools = _VekQuarnAquireToolsAq(handle);
  QuarnPhyAbilities a;
  QuarnStatus read = Abilities(hw, &a, true);
  const VekStatus released = tools == VEK_SUCCESS ? _VekQuarnEndToolsAqUse(handle) : VEK_SUCCESS;
  if (read != QUARN_SUCCESS) return VEK_AQ_COMMAND_FAILED;
  if (released != VEK_SUCCESS) return released;
  struct Mapping {
    uint8_t byte;
    uint8_t bit;
    uint32_t library;
  };
  static const Mapping kMap[] = {
      {0, 0, 0x100000},   {0, 1, 0x200},      {0, 2, 0x80},       {0, 3, 0x800},
      {0, 4, 0x4000},     {0, 5, 0x1000},     {0, 6, 0x200000},   {0, 7, 0x400000},
      {1, 0, 0x800000},   {1, 1, 0x1000000},  {1, 2, 0x8000},     {1, 3, 0x10000},
      {2, 1, 0x4},        {2, 2, 0x2},        {2, 3, 0x1},        {2, 4, 0x40},
      {2, 5, 0x10},       {2, 6, 0x8},        {2, 7, 0x10000},    {3, 0, 0x8000},
      {3, 1, 0x20000},    {3, 2, 0x40000},    {3, 6, 0x80000},    {13, 0, 0x2000000},
      {13, 1, 0x4000000}, {13, 2, 0x8000000}, {13, 3, 0x2000000},
  };
  for (const Mapping& m : kMap) {
    if (AbilityByte(a, m.byte) & (1u << m.bit)) *layers |= m.library;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  PacketContextInfo& stored = _VekHandleToStructurePtr(handle)->PacketContext;
  PacketContextInfo before = stored, after = *context;
  // Compared without the kind flags, the payload length and the changed flag.
  before.KindFlags = after.KindFlags = 0;
  before.PayloadLength = after.PayloadLength = 0;
  before.Changed = after.Changed = 0;
  const bool differs = memcmp(&before, &after, sizeof(before)) != 0;
  stored = *context;
  if (differs) stored.Changed = 1;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* LEDs                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnToggleAdapterLed(VekAdapterHandle handle, uint8_t on) {
  uint32_t pins[QUARN_HW_CAP_MAX_GPIO];
  const uint32_t n = LedPins(handle, pins);
  for (uint32_t i = 0; i < n; ++i) {
    VekStatus status = SetBits(handle, QUARN_GPIO_CONTROL + 4 * pins[i], QUARN_GPIO_LED_MODE,
                               on ? QUARN_GPIO_LED_MODE : 0);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlinkAdapterLeds(VekAdapterHandle handle, uint32_t seconds,
                                    uint32_t intervalMs) {
  uint32_t pins[QUARN_HW_CAP_MAX_GPIO];
  uint32_t saved[QUARN_HW_CAP_MAX_GPIO];
  const uint32_t n = LedPins(handle, pins);
  // The blink runs its time and the pins get their values back in any case;
  // the first write that failed is the result.
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < n; ++i) {
    saved[i] = _VekReadMacReg(handle, QUARN_GPIO_CONTROL + 4 * pins[i]);
    status = _VekFirstFailure(
        status,
        _VekModuleWriteMacRegister32(handle, QUARN_GPIO_CONTROL + 4 * pins[i], saved[i] & ~0xC00u));
  }
  if (seconds != 0 && intervalMs != 0) {
    bool on = true;
    for (uint64_t waited = 0; waited < 1000ull * seconds; waited += intervalMs) {
      status = _VekFirstFailure(status, _VekModuleToggleAdapterLed(handle, on ? 1 : 0));
      on = !on;
      VekDelayMilliseconds(intervalMs);
    }
  }
  status = _VekFirstFailure(status, _VekModuleToggleAdapterLed(handle, 1));
  for (uint32_t i = 0; i < n; ++i) {
    status = _VekFirstFailure(
        status, _VekModuleWriteMacRegister32(handle, QUARN_GPIO_CONTROL + 4 * pins[i], saved[i]));
  }
  if (status != VEK_SUCCESS) return status;
  // Nothing blinked on a device gone from the bus: its pins took no write.
  return _VekQuarnDeviceAnswers(handle) ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
}

VekStatus _VekQuarnBlinkAdapterExternalPhyLed(VekAdapterHandle handle, uint32_t seconds,
                                              uint32_t intervalMs) {
  if (quarn_blink_phy_link_led(Hw(handle), seconds, intervalMs) != QUARN_SUCCESS) {
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* HMC backing pages                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetBackingPage(VekAdapterHandle handle, uint32_t sdIndex, uint32_t pdIndex,
                                  QuarnBackingPage* page) {
  if (page == nullptr || page->Buffer == nullptr) return VEK_INVALID_PARAMETER;
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(Hw(handle));
  if (info == nullptr || info->pages.sd_table.sd_entry == nullptr) {
    VekMaskedDebugPrint(0x4000000, "HMC is not allocated");
    return VEK_HMC_NOT_INITIALIZED;
  }
  const uint32_t sdCount = info->pages.sd_table.sd_cnt;
  if (sdIndex >= sdCount) {
    VekMaskedDebugPrint(0x4000000, "Asked SdIndex %d is greater than limit %d", sdIndex, sdCount);
    return VEK_HMC_PAGE_NOT_VALID;
  }
  if (pdIndex >= QUARN_HMC_PD_CNT_IN_SD) {
    VekMaskedDebugPrint(0x4000000, "Asked PdIndex %d is greater than limit %d", pdIndex,
                        QUARN_HMC_PD_CNT_IN_SD);
    return VEK_HMC_PAGE_NOT_VALID;
  }
  page->SdIndex = sdIndex;
  page->PdIndex = pdIndex;
  page->SdCount = sdCount;
  memset(page->Buffer, 0, page->BufferLength);
  const QuarnHmcSdEntry& sd = info->pages.sd_table.sd_entry[sdIndex];
  const QuarnDmaMem* memory = nullptr;
  if (sd.entry_type == 0) {
    page->Kind = 0;
    return VEK_SUCCESS;
  }
  if (sd.entry_type == QUARN_SD_TYPE_PAGED) {
    if (sd.u.pd_table.pd_entry == nullptr) return VEK_HMC_PAGE_NOT_ALLOCATED;
    const QuarnHmcPdEntry& pd = sd.u.pd_table.pd_entry[pdIndex];
    if (!pd.valid) {
      page->Kind = 0;
      return VEK_SUCCESS;
    }
    page->Kind = 2;
    page->Valid = 1;
    memory = &pd.bp;
  } else if (sd.entry_type == QUARN_SD_TYPE_DIRECT) {
    if (!sd.valid) {
      page->Kind = 0;
      return VEK_SUCCESS;
    }
    page->Kind = 1;
    page->Valid = 1;
    memory = &sd.u.bp.addr;
  } else {
    return VEK_NOT_IMPLEMENTED;
  }
  page->Size = memory->size;
  page->Value = memory->pa;
  if (memory->size >= page->BufferLength) return VEK_NOT_ENOUGH_SPACE;
  VekKtoUMemcpy(page->Buffer, memory->va, memory->size);
  return VEK_SUCCESS;
}
