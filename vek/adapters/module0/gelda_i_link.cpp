// Link settings and state as the library sees them: the default settings,
// their translation to and from the hardware structure, the link state, the
// link reset, media and SFP type, link capabilities, pause time and the
// link-change test.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"

namespace {

constexpr uint32_t kSpeedKeep = VEK_LINK_KEEP;
constexpr uint32_t kAdvertiseAll = 0x2F;
constexpr uint32_t kCapability1000Full = 0x20;
constexpr uint32_t kCapability100Full = 0x08;
constexpr uint32_t kCapability2500 = 0x400;

void TraceState(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void TraceState(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_LINK_STATE, format, args);
  va_end(args);
}

void TraceLink(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void TraceLink(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_LINK, format, args);
  va_end(args);
}

uint32_t SpeedDuplexBit(uint16_t speed, uint16_t duplex) {
  bool full = duplex == GELDA_FULL_DUPLEX;
  switch (speed) {
    case GELDA_SPEED_1000:
      return full ? 0x20 : 0x10;
    case GELDA_SPEED_100:
      return full ? 0x08 : 0x04;
    case GELDA_SPEED_10:
      return full ? 0x02 : 0x01;
    default:
      return kSpeedKeep;
  }
}

bool Ga15Ports(const AdapterStructure* adapter) { return adapter->MacType >= 60; }

VekStatus StateFailed(VekStatus status) {
  TraceState("_VekGeldaGetLinkState: returning(%08X)\n", status);
  return status;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Settings and their translation                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetDefaultLinkSettings(AdapterStructure* adapter, LinkSettings* settings) {
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegEnabled = 1;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->LoopbackMode = kSpeedKeep;
  settings->WaitForAutoNeg = 0;
  if (_VekModuleGetMediaType(adapter) == 0) {
    settings->AutoNegAdvertisedSpeedDuplex = kAdvertiseAll;
    settings->ForcedSpeedDuplex = kSpeedKeep;
    return VEK_SUCCESS;
  }
  uint32_t capabilities = 0;
  VekStatus status = _VekModuleGetLinkCapabilities(adapter, &capabilities);
  uint32_t speed =
      (capabilities & kCapability1000Full) != 0 ? kCapability1000Full : kCapability100Full;
  settings->AutoNegAdvertisedSpeedDuplex = speed;
  settings->ForcedSpeedDuplex = speed;
  return status;
}

void _VekGeldaMapSharedToLinkSettings(GeldaHw* hw, LinkSettings* settings) {
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegEnabled = hw->autoneg_enabled;
  settings->AutoNegAdvertisedFlowControl = hw->fc_current_mode;
  settings->AutoNegAdvertisedSpeedDuplex = hw->autoneg_advertised;
  settings->ForcedSpeedDuplex = hw->forced_speed_duplex;
  settings->LoopbackMode = kSpeedKeep;
  settings->WaitForAutoNeg = hw->wait_for_link;
}

// The requested flow-control mode goes to both modes of the hardware code:
// the link set-up starts from the requested one.
void _VekGeldaMapLinkSettingsToShared(LinkSettings* settings, GeldaHw* hw) {
  hw->autoneg_enabled = settings->AutoNegEnabled;
  hw->fc_current_mode = settings->AutoNegAdvertisedFlowControl;
  hw->fc_requested_mode = settings->AutoNegAdvertisedFlowControl;
  hw->autoneg_advertised = static_cast<uint16_t>(settings->AutoNegAdvertisedSpeedDuplex);
  hw->forced_speed_duplex = static_cast<uint8_t>(settings->ForcedSpeedDuplex);
  hw->wait_for_link = settings->WaitForAutoNeg != 0;
}

uint16_t _VekGeldaGetForcedSpeedDuplexSettings(GeldaHw* hw) { return hw->forced_speed_duplex; }

void _VekGeldaSetForcedSpeedDuplexSettings(GeldaHw* hw, uint32_t forced) {
  hw->forced_speed_duplex = static_cast<uint8_t>(forced);
}

VekStatus _VekGeldaGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(settings, &handle->Link, sizeof(LinkSettings));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Media, SFP and capabilities                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetCurrentMediaType(VekAdapterHandle handle, uint16_t mode) {
  GeldaHw* hw = _VekGeldaHw(handle);
  uint16_t value = 0;
  VekStatus status;
  if (mode == 2) {
    status = _VekModuleReadPhyRegister16Ex(handle, 1, 5, &value);
    if (status == VEK_SUCCESS) hw->media_type = (value & 0x8000) != 0 ? 2 : 1;
  } else if (mode == 3) {
    status = _VekModuleReadPhyRegister16Ex(handle, 1, 17, &value);
    if (status == VEK_SUCCESS) hw->media_type = (value & 0x0400) != 0 ? 2 : 1;
  } else {
    TraceState("Incorrect PHY mode.\n");
    return VEK_INVALID_PARAMETER;
  }
  return status;
}

uint32_t _VekGeldaGetMediaType(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0xFFFF;
  switch (_VekGeldaHw(handle)->media_type) {
    case GELDA_MEDIA_COPPER:
      return 0;
    case GELDA_MEDIA_FIBER:
      return 1;
    case GELDA_MEDIA_SERDES:
      return 3;
    default:
      return 0xFFFF;
  }
}

uint32_t _VekGeldaGetSfpType(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 3;
  GeldaHw* hw = _VekGeldaHw(handle);
  if (!Ga15Ports(handle) || !hw->dev_spec.ga15.sfp_module_present) return 2;
  if (hw->media_type == GELDA_MEDIA_COPPER) return 0;
  if (hw->media_type == GELDA_MEDIA_FIBER || hw->media_type == GELDA_MEDIA_SERDES) return 1;
  return 3;
}

uint8_t _VekGeldaIsSfpModulePlugged(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle) || !Ga15Ports(handle)) return 0;
  return _VekGeldaHw(handle)->dev_spec.ga15.sfp_module_present ? 1 : 0;
}

VekStatus _VekGeldaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (capabilities == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaHw* hw = _VekGeldaHw(handle);
  bool sgmii = false;
  bool s100 = false;
  if (handle->MacType >= 64) {
    sgmii = hw->dev_spec.ga15.sgmii_active;
    s100 = (hw->dev_spec.ga15.sfp_eth_flags & 0x20) != 0;
  }
  uint32_t value;
  if (hw->media_type != GELDA_MEDIA_COPPER && !sgmii) {
    value = kCapability1000Full;
  } else {
    value = s100 ? kCapability100Full : kAdvertiseAll;
  }
  if (hw->phy_type == GELDA_PHY_TYPE_GA37) value &= ~kCapability1000Full;
  if (handle->MacType == 67 && handle->VendorId == VEK_MAKER_PCI_VENDOR_ID) {
    if (gelda_device_has_quirk(handle->DeviceId, GELDA_QUIRK_LINK_1000_ONLY)) {
      value = kCapability1000Full;
    } else if (gelda_device_has_quirk(handle->DeviceId, GELDA_QUIRK_BACKPLANE_2500)) {
      uint32_t status = _VekReadMacReg(handle, 0x0008);
      value = ((status >> 12) & 3) == 1 ? kCapability2500 : kCapability1000Full;
    }
  }
  *capabilities = value;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Pause time and link change                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (pauseTime == nullptr) return VEK_INVALID_PARAMETER;
  *pauseTime = _VekReadMacReg(handle, 0x0170);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  _VekGeldaHw(handle)->fc_pause_time = static_cast<uint16_t>(pauseTime);
  return VEK_SUCCESS;
}

uint8_t _VekGeldaHasLinkChanged(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return (_VekReadMacReg(handle, 0x00C0) & (1u << 2)) != 0 ? 1 : 0;
}

/* ------------------------------------------------------------------------ */
/* Link state and link reset                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetLinkState(VekAdapterHandle handle, LinkState* state) {
  if (state == nullptr) return StateFailed(VEK_INVALID_PARAMETER);
  if (!VEK_HANDLE_VALID(handle)) return StateFailed(VEK_INVALID_ADAPTER_HANDLE);
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  hw->link_check_needed = 0;
  if (_VekModuleHasLinkChanged(handle) == 1) hw->link_check_needed = 1;
  if (hw->link_check_needed && (adapter->InitFlags & 0xFF000000) != 0) {
    // The set-up after a link change; the PHY's status read below decides the link.
    (void)gelda_check_for_link(hw);
    if (member == 53) {
      TraceState("VRK disabling K1\n");
      if (hw->phy_type == GELDA_PHY_TYPE_GA41 && hw->phy_ops.write_reg_locked != nullptr) {
        (void)hw->phy_ops.write_reg_locked(hw, 0x6053, 0x0100);  // the query goes on
      }
      (void)gelda_configure_k1_tesk8lan(hw, false);  // the query goes on
    }
  }
  uint32_t loopback = 0;
  VekStatus status = _VekGeldaGetLoopbackMode(adapter, &loopback, _VekModuleGetMediaType(handle));
  if (status != VEK_SUCCESS) return StateFailed(status);
  state->LoopbackMode = loopback;
  uint32_t speedDuplex = kSpeedKeep;
  if (hw->media_type == GELDA_MEDIA_COPPER) {
    uint16_t status1 = 0;
    // Dummy read: the link bit latches low, the second read counts.
    (void)_VekModuleReadPhyRegister16(handle, 1, &status1);
    status = _VekModuleReadPhyRegister16(handle, 1, &status1);
    if (status != VEK_SUCCESS) return StateFailed(status);
    state->LinkEstablished = (status1 & (1u << 2)) != 0 ? 1 : 0;
    TraceState("Loopback mode %d\n", loopback);
    if (state->LinkEstablished || loopback != 0) {
      bool workaround = false;
      if (member == 50) {
        workaround = gelda_get_ga40_lock_loss_workaround_tesk8lan(hw);
        if (loopback != 0) {
          gelda_set_ga40_lock_loss_workaround_tesk8lan(hw, true);
          TraceState("Disable ga40 lock loss for loopback mode %d\n", loopback);
        }
      }
      uint16_t speed = 0;
      uint16_t duplex = 0;
      if (gelda_get_speed_and_duplex(hw, &speed, &duplex) == GELDA_SUCCESS) {
        speedDuplex = SpeedDuplexBit(speed, duplex);
      }
      if (member == 50 && loopback != 0 && workaround) {
        gelda_set_ga40_lock_loss_workaround_tesk8lan(hw, false);
      }
    }
  } else if (hw->media_type == GELDA_MEDIA_SERDES) {
    hw->serdes_link_up = false;
    // The link is the check's finding: a check that failed found none.
    if (gelda_check_for_link(hw) != GELDA_SUCCESS) return VEK_HARDWARE_FAILURE;
    state->LinkEstablished = hw->serdes_link_up ? 1 : 0;
    uint32_t capabilities = 0;
    status = _VekModuleGetLinkCapabilities(handle, &capabilities);
    if (status != VEK_SUCCESS) return StateFailed(status);
    speedDuplex = (capabilities & kCapability2500) != 0       ? kCapability2500
                  : (capabilities & kCapability1000Full) != 0 ? kCapability1000Full
                                                              : kCapability100Full;
  } else {
    bool up = (_VekReadMacReg(handle, 0x0008) & (1u << 1)) != 0;
    state->LinkEstablished = up ? 1 : 0;
    speedDuplex = up ? kCapability1000Full : kSpeedKeep;
  }
  state->LinkSpeedDuplex = speedDuplex;
  state->MediaPresent = state->LinkEstablished;
  state->LinkFlowControl = hw->fc_current_mode;
  state->MediaType = _VekModuleGetMediaType(handle);
  // A device that is gone has no link, whatever its all-ones registers say.
  VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
  if (answer != VEK_SUCCESS) {
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
    state->LinkSpeedDuplex = kSpeedKeep;
    return StateFailed(answer);
  }
  TraceState("_VekGeldaGetLinkState: returning(%08X)\n", VEK_SUCCESS);
  TraceState(" LinkEstablished = %d\n", state->LinkEstablished);
  TraceState(" LinkSpeedDuplex = 0x%x\n", state->LinkSpeedDuplex);
  TraceState(" MediaType       = %d\n", state->MediaType);
  TraceState(" LoopbackMode    = 0x%x\n", state->LoopbackMode);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  LinkSettings* scratchSettings =
      static_cast<LinkSettings*>(_VekGeldaAllocateMemory(sizeof(LinkSettings)));
  LinkState* scratchState = static_cast<LinkState*>(_VekGeldaAllocateMemory(sizeof(LinkState)));
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_LINK, "Entering _VekGeldaResetLink ....\n");
  if (!VEK_HANDLE_VALID(handle) || scratchSettings == nullptr || scratchState == nullptr) {
    TraceLink("VekGelda failed because parameters were invalid\n");
    _VekGeldaFreeMemory(scratchSettings);
    _VekGeldaFreeMemory(scratchState);
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  AdapterStructure* adapter = handle;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  LinkSettings* record = settings;
  if (settings != nullptr) {
    _VekGeldaMapLinkSettingsToShared(settings, hw);
    memcpy(&adapter->Link, settings, sizeof(LinkSettings));
    TraceLink("_VekGeldaResetLink - New specified settings:\n");
    TraceLink(" AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
    TraceLink(" AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
    TraceLink(" AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
    TraceLink(" ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
    TraceLink(" LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
  } else {
    VekStatus read = _VekModuleGetLinkSettings(handle, scratchSettings);
    if (read != VEK_SUCCESS) {
      _VekGeldaFreeMemory(scratchSettings);
      _VekGeldaFreeMemory(scratchState);
      return read;
    }
    record = scratchSettings;
  }
  VekStatus status = VEK_SUCCESS;
  bool setUpLink = true;
  if (record->LoopbackMode == 0) {
    // The link set-up carries on whether loopback went off or not; the
    // link state read after it tells a device that no longer answers.
    (void)_VekGeldaSetLoopbackMode(handle, 0);
    record->LoopbackMode = kSpeedKeep;
  } else if (record->LoopbackMode != kSpeedKeep) {
    status = _VekGeldaSetLoopbackMode(handle, record->LoopbackMode) == VEK_SUCCESS
                 ? VEK_SUCCESS
                 : VEK_INVALID_ADAPTER_HANDLE;
    // The loopback set-up may change the mode and speed it runs at (a test
    // board loops through the cable, an invalid mode is cleared): the
    // caller's record shows what was set.
    record->LoopbackMode = adapter->Link.LoopbackMode;
    record->ForcedSpeedDuplex = adapter->Link.ForcedSpeedDuplex;
    record->AutoNegEnabled = adapter->Link.AutoNegEnabled;
    setUpLink = false;
  }
  if (setUpLink) {
    uint32_t index = 0;
    // The trace mask only: the set-up carries on untraced without it.
    (void)VekDebugPrintCheckAndPushMask(GELDA_TRACE_LINK, GELDA_DEBUG_HW, &index, 1);
    if (gelda_setup_link(hw) == GELDA_SUCCESS) {
      TraceLink("gelda_setup_link success\n");
      status = VEK_SUCCESS;
    } else {
      TraceLink("gelda_setup_link failed\n");
      status = VEK_INVALID_ADAPTER_HANDLE;
    }
    VekDebugPrintCheckAndPopMask(GELDA_TRACE_LINK, index);
    if (member == 53) {
      TraceLink("Reset Link: VRK disabling K1\n");
      (void)gelda_configure_k1_tesk8lan(hw, false);  // the reset goes on with the set-up's result
    }
    if (member == 60 || member == 62) {
      TraceLink("Reset Link: Disabling Velmar functionality.\n");
      uint16_t value = 0;
      VekStatus phy = _VekModuleReadPhyRegister16(handle, 0x10, &value);
      if (phy == VEK_SUCCESS) {
        phy = _VekModuleWritePhyRegister16(handle, 0x10, value & static_cast<uint16_t>(~0x80u));
      }
      if (phy != VEK_SUCCESS && status == VEK_SUCCESS) status = phy;
    }
  }
  if (record->LoopbackMode == kSpeedKeep) record->LoopbackMode = 0;
  if (state == nullptr) {
    state = scratchState;
    state->Size = VEK_LINK_SETTINGS_SIZE;
  }
  TraceLink("Calling VekGetLinkState\n");
  VekStatus linkState = _VekGeldaGetLinkState(handle, state);
  // A device that does not answer has failed, not lost its link.
  if (linkState != VEK_SUCCESS) {
    status = linkState;
  } else if (state->LinkEstablished == 0) {
    status = VEK_ADAPTER_NO_LINK;
  }
  if (member == 67) VekDelayMilliseconds(100);
  _VekGeldaFreeMemory(scratchSettings);
  _VekGeldaFreeMemory(scratchState);
  return status;
}
