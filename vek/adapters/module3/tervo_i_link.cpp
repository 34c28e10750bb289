// The adapter's link operations: PHY detection, capabilities and default
// settings, link reset and link state, link change, media type and physical
// layer, the PHY id, the link settings and the flow-control pause time.

#include <string.h>

#include "vek/adapters/module3/module3.h"

TervoStatus _VekTervoDetectPhy(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.ops.init != nullptr) (void)hw->phy.ops.init(hw);
  return tervo_identify_phy(hw);
}

VekStatus _VekTervoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  if (handle == nullptr || capabilities == nullptr) return VEK_INVALID_PARAMETER;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(handle);
  (void)_VekTervoDetectPhy(handle);
  uint32_t speed = 0;
  bool autoneg = false;
  (void)tervo_get_link_capabilities(hw, &speed, &autoneg);
  *capabilities = speed & 0xCAA;
  return VEK_SUCCESS;
}

void _VekTervoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  TervoHw* hw = _VekTervoHw(handle);
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->LoopbackMode = 0;
  uint32_t speed = 0;
  bool autoneg = false;
  (void)tervo_get_link_capabilities(hw, &speed, &autoneg);
  settings->AutoNegEnabled = autoneg ? 1 : 0;
  if (autoneg) {
    settings->AutoNegAdvertisedSpeedDuplex = speed;
    settings->ForcedSpeedDuplex = VEK_LINK_KEEP;
  } else {
    settings->AutoNegAdvertisedSpeedDuplex = VEK_LINK_KEEP;
    settings->ForcedSpeedDuplex = speed;
  }
}

namespace {

VekStatus _VekTervoResetLinkSteps(VekAdapterHandle handle, LinkSettings* settings,
                                  LinkState* state) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  LinkSettings* scratch = static_cast<LinkSettings*>(TERVO_ALLOCATE(sizeof(LinkSettings)));
  VekMaskedDebugPrint(0x11000, "Entering VekTervoResetLink ....\n");
  VekStatus status = VEK_SUCCESS;
  LinkSettings* use = settings;
  if (settings != nullptr) {
    adapter->Link = *settings;
    VekMaskedDebugPrint(0x1000, "VekTervoResetLink - New specified settings:\n");
    VekMaskedDebugPrint(0x1000, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
    VekMaskedDebugPrint(0x1000, " AutoNegAdvertisedFlowControl = 0x%X\n",
                        settings->AutoNegAdvertisedFlowControl);
    VekMaskedDebugPrint(0x1000, " AutoNegAdvertisedSpeedDuplex = 0x%X\n",
                        settings->AutoNegAdvertisedSpeedDuplex);
    VekMaskedDebugPrint(0x1000, " ForcedSpeedDuplex            = 0x%X\n",
                        settings->ForcedSpeedDuplex);
    VekMaskedDebugPrint(0x1000, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
  } else {
    if (scratch == nullptr) return VEK_NOT_ENOUGH_SPACE;
    (void)_VekModuleGetLinkSettings(handle, scratch);
    use = scratch;
  }
  uint32_t speed = 0;
  if (use->LoopbackMode == 0) {
    VekMaskedDebugPrint(0x1000, "VEK_LOOPBACK_MODE_NONE is set\n");
    uint32_t capabilities = 0;
    (void)_VekModuleGetLinkCapabilities(handle, &capabilities);
    if (use->AutoNegEnabled == 1) {
      VekMaskedDebugPrint(0x1000, "Autoneg link reset\n");
      if (use->AutoNegAdvertisedSpeedDuplex & ~capabilities) {
        VekMaskedDebugPrint(0x1000,
                            "Unsupported autoneg speed settings 0x%X, adapter capabilities 0x%X\n",
                            use->AutoNegAdvertisedSpeedDuplex, capabilities);
        status = VEK_INVALID_PARAMETER;
        goto done;
      }
      speed = use->AutoNegAdvertisedSpeedDuplex;
    } else {
      if (use->ForcedSpeedDuplex & ~capabilities) {
        VekMaskedDebugPrint(0x1000, "Forcing an unsupported speed\n");
        status = VEK_INVALID_PARAMETER;
        goto done;
      }
      VekMaskedDebugPrint(0x1000, "Forced link reset\n");
      speed = use->ForcedSpeedDuplex;
    }
  }
  adapter->Link = *use;
  // A loopback asked for that the adapter cannot make, or a link set-up the
  // hardware code refuses, is the caller's failure; the rest of the reset
  // runs all the same. (Without a loopback asked for, a mode that cannot be
  // read back is no failure: there is none to leave.)
  {
    VekStatus looped = _VekTervoSetLoopbackMode(handle, use);
    if (use->LoopbackMode != 0) status = looped;
  }
  if (use->LoopbackMode == 0) {
    VekMaskedDebugPrint(0x1000, "Calling tervo_setup_link\n");
    int32_t linked = tervo_setup_link(hw, speed, false);
    if (status == VEK_SUCCESS && linked != TERVO_SUCCESS && linked != TERVO_NOT_IMPLEMENTED)
      status = VEK_CONFIGURATION_FAILED;
  }
  if (adapter->MacType == TERVO_MACTYPE_TA02 && use->LoopbackMode == 3)
    (void)tervo_reset_pipeline_ta02(hw);
  // Nothing of the link reset reached a controller that went away on the way.
  if (status == VEK_SUCCESS && tervo_removed(hw)) status = VEK_CANNOT_ACCESS_REGISTERS;
done:
  if (state != nullptr) (void)_VekModuleGetLinkState(handle, state);
  TERVO_FREE(scratch);
  if (adapter->MacType == TERVO_MACTYPE_TA01) VekDelayMilliseconds(150);
  return status;
}

}  // namespace

VekStatus _VekTervoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekStatus status = _VekTervoResetLinkSteps(handle, settings, state);
  VekStatus answered = _VekTervoAnswered(handle, status);
  // A controller that went away has no link, whatever the state said before.
  if (answered != status && state != nullptr) {
    state->LinkSpeedDuplex = 0;
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
  }
  return answered;
}

VekStatus _VekTervoGetLinkState(VekAdapterHandle handle, LinkState* state) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x2000, "Checking for loopback mode\n");
  uint32_t loopback = 0;
  // A mode that cannot be read stays 0; the check at the end tells a
  // controller that went away.
  (void)_VekTervoGetLoopbackMode(handle, &loopback);
  state->LoopbackMode = loopback;
  VekMaskedDebugPrint(0x2000, "No loopback mode. reading the LINKS register 0x42A4.\n");
  // The link check that follows answers for a PHY that could not be found.
  (void)_VekTervoDetectPhy(handle);
  uint32_t speed = 0;
  bool up = false;
  // A link check that fails found no link, and the state it leaves is not
  // known: the query goes on to fill the record and then fails with it. The
  // check made last is the answer.
  TervoStatus checked = tervo_check_link(hw, &speed, &up, false);
  if (!up && hw->phy.multispeed_fiber) {
    // The check that follows answers for the reset.
    (void)_VekModuleResetLink(handle, nullptr, nullptr);
    checked = tervo_check_link(hw, &speed, &up, false);
  }
  if (!up && adapter->MacType == TERVO_MACTYPE_TA06 && hw->phy.type == TERVO_PHY_EXT_10GT &&
      (hw->phy.interrupt_flags & 0x1) == 0) {
    (void)tervo_handle_lasi(hw);  // the check that follows answers for it
    checked = tervo_check_link(hw, &speed, &up, true);
  }
  if (checked != TERVO_SUCCESS) up = false;
  state->Size = sizeof(LinkState);
  if (up) {
    VekMaskedDebugPrint(0x2000, "Links up bit Bit 30 indicates adapter has link.\n");
    state->LinkEstablished = 1;
    state->MediaPresent = 1;
    switch (speed) {
      case TERVO_LINK_SPEED_10_FULL:
        VekMaskedDebugPrint(0x2000, "10mb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      case TERVO_LINK_SPEED_100_FULL:
        VekMaskedDebugPrint(0x2000, "100mb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      case TERVO_LINK_SPEED_1GB_FULL:
        VekMaskedDebugPrint(0x2000, "1gb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      case TERVO_LINK_SPEED_10GB_FULL:
        VekMaskedDebugPrint(0x2000, "10gb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      case TERVO_LINK_SPEED_2_5GB_FULL:
        VekMaskedDebugPrint(0x2000, "2.5gb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      case TERVO_LINK_SPEED_5GB_FULL:
        VekMaskedDebugPrint(0x2000, "5gb full link found.\n");
        state->LinkSpeedDuplex = speed;
        break;
      default:
        break;
    }
  } else {
    VekMaskedDebugPrint(0x2000, "No Link according to bit 30 of LINKS register.\n");
    state->LinkSpeedDuplex = 0;
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
  }
  state->LinkFlowControl = adapter->Link.AutoNegAdvertisedFlowControl;
  state->MediaType = _VekTervoGetMediaType(handle);
  // A controller that went away has no link, and its state is not known:
  // the caller is told so rather than given a state.
  VekStatus status = checked == TERVO_SUCCESS ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
  if (tervo_removed(hw)) {
    state->LinkSpeedDuplex = 0;
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
    status = VEK_CANNOT_ACCESS_REGISTERS;
  }
  VekMaskedDebugPrint(0x2000, "VekTervoGetLinkState: returning(%08X)\n", status);
  VekMaskedDebugPrint(0x2000, " LinkEstablished = %d\n", state->LinkEstablished);
  VekMaskedDebugPrint(0x2000, " LinkSpeedDuplex = 0x%x\n", state->LinkSpeedDuplex);
  VekMaskedDebugPrint(0x2000, " MediaType       = %d\n", state->MediaType);
  VekMaskedDebugPrint(0x2000, " LoopbackMode    = 0x%x\n", state->LoopbackMode);
  return status;
}

uint8_t _VekTervoHasLinkChanged(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoHw* hw = _VekTervoHw(handle);
  if (_VekReadMacReg(handle, 0x800) & 0x100000) return 1;
  if (hw->phy.multispeed_fiber) {
    return (_VekReadMacReg(handle, TERVO_ESDP) & 0x1) == 0 &&
                   (_VekReadMacReg(handle, TERVO_LINKS) & 0x40000000) == 0
               ? 1
               : 0;
  }
  if (adapter->MacType == TERVO_MACTYPE_TA06 && hw->phy.type == TERVO_PHY_EXT_10GT &&
      (hw->phy.interrupt_flags & 0x1) == 0) {
    bool change = false;
    (void)tervo_get_lasi_ext_t_ta06(hw, &change);
    if (change) {
      (void)tervo_setup_internal_phy(hw);
      return 1;
    }
  }
  return 0;
}

uint32_t _VekTervoGetMediaType(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0xFFFF;
  switch (_VekTervoHw(handle)->phy.media_type) {
    case TERVO_MEDIA_FIBER:
    case TERVO_MEDIA_FIBER_FIXED:
    case TERVO_MEDIA_FIBER_LCO:
    case TERVO_MEDIA_FIBER_CX4:
      VekMaskedDebugPrint(0x2000, "Media type is fiber.\n");
      return 1;
    case TERVO_MEDIA_FIBER_QSFP:
      VekMaskedDebugPrint(0x2000, "Media type is QSFP.\n");
      return 2;
    case TERVO_MEDIA_COPPER:
      VekMaskedDebugPrint(0x2000, "Media type is copper.\n");
      return 0;
    case TERVO_MEDIA_BACKPLANE:
      VekMaskedDebugPrint(0x2000, "Media type is SerDes.\n");
      return 3;
    default:
      return 0xFFFF;
  }
}

VekStatus _VekTervoGetSupportedPhysicalLayerType(VekAdapterHandle handle, uint32_t* layers) {
  if (layers == nullptr) return VEK_INVALID_PARAMETER;
  *layers = 0;
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.sfp_type == TERVO_SFP_NOT_PRESENT) return VEK_SUCCESS;
  uint64_t layer = tervo_get_supported_physical_layer(hw);
  uint32_t value = static_cast<uint32_t>(layer) & ~0x18000u;
  if (layer & 0x8000) value |= 1u << 29;
  if (layer & 0x10000) value |= 1u << 30;
  *layers = value;
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoGetPhyIdSteps(VekAdapterHandle handle, uint32_t* phyId) {
  if (!VEK_HANDLE_VALID(handle) || phyId == nullptr) return VEK_INVALID_PARAMETER;
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.id == 0) (void)tervo_identify_phy(hw);
  *phyId = hw->phy.id;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoGetPhyId(VekAdapterHandle handle, uint32_t* phyId) {
  return _VekTervoAnswered(handle, _VekTervoGetPhyIdSteps(handle, phyId));
}

VekStatus _VekTervoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  *settings = _VekHandleToStructurePtr(handle)->Link;
  return VEK_SUCCESS;
}

namespace {

uint32_t PauseRegister(TervoAdapterInterface* block) {
  return 0x3200 + 4 * (block->CurrentTxQueue / 2);
}
uint32_t PauseShift(TervoAdapterInterface* block) { return (block->CurrentTxQueue & 1) ? 16 : 0; }

}  // namespace

VekStatus _VekTervoGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (pauseTime == nullptr) return VEK_INVALID_PARAMETER;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  *pauseTime = (_VekReadMacReg(handle, PauseRegister(block)) >> PauseShift(block)) & 0xFFFF;
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint32_t reg = PauseRegister(block);
  uint32_t shift = PauseShift(block);
  uint32_t value = _VekReadMacReg(handle, reg);
  value = (value & ~(0xFFFFu << shift)) | ((pauseTime & 0xFFFF) << shift);
  return _VekModuleWriteMacRegister32(handle, reg, value);
}
