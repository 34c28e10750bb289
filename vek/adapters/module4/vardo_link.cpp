// Module 4's link, loopback and statistics: the link from the port's
// SerDes status or from its ten-gigabit PHY, link reset with the adapter's
// settings, PHY loopback, and the port's read-to-clear counters added up in
// 19 64-bit counters.

#include <string.h>

#include "vek/adapters/module4/module4.h"

uint8_t Global_VardoLoopbackReset = 0;

namespace {

const uint32_t kLinkMask = VEK_DEBUG_LINK_SETTINGS;

// A PHY register, 0 when the read fails; the failure is kept in *failed
// (the first one) when given.
uint16_t ReadPhy(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                 VekStatus* failed = nullptr) {
  uint16_t value = 0;
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, device, reg, &value);
  if (status == VEK_SUCCESS) return value;
  if (failed != nullptr && *failed == VEK_SUCCESS) *failed = status;
  return 0;
}

/* Counters: register numbers in the port's block. */
struct CounterSource {
  uint32_t counter;
  uint32_t low;
  uint32_t high;  // 0: a 32-bit counter
};

const CounterSource kTransmitGroup[] = {{14, 0x2108, 0x210C}, {18, 0x2118, 0}, {15, 0x2138, 0}};
const CounterSource kReceiveGroup[] = {{2, 0x2144, 0x2148}, {9, 0x2154, 0}, {7, 0x217C, 0},
                                       {0, 0x2180, 0},      {1, 0x2184, 0}, {10, 0x2188, 0}};
const CounterSource kReadGroup[] = {{3, 0x214C, 0},  {4, 0x2150, 0}, {5, 0x213C, 0x2140},
                                    {6, 0x2174, 0},  {8, 0x2178, 0}, {13, 0x2100, 0x2104},
                                    {16, 0x2114, 0}, {17, 0x2110, 0}};
const uint32_t kReceiveTotal = 11;
const uint32_t kTransmitTotal = 12;

// Every counter register, in the order a clear reads them.
const uint32_t kClearOrder[] = {0x2110, 0x2114, 0x214C, 0x2150, 0x213C, 0x2140, 0x2100,
                                0x2104, 0x2108, 0x210C, 0x2118, 0x2138, 0x2144, 0x2148,
                                0x2154, 0x217C, 0x2180, 0x2184, 0x2188, 0x2174, 0x2178};

uint64_t ReadCounter(VekAdapterHandle handle, uint32_t block, const CounterSource& source) {
  uint64_t value = VardoReadIndexed(handle, block + source.low);
  if (source.high != 0)
    value |= static_cast<uint64_t>(VardoReadIndexed(handle, block + source.high)) << 32;
  return value;
}

template <size_t N>
void AddGroup(VekAdapterHandle handle, VardoInterface* vardo, const CounterSource (&group)[N],
              int total) {
  uint32_t block = VARDO_PORT_BLOCK(vardo->Port);
  for (const CounterSource& source : group) {
    uint64_t value = ReadCounter(handle, block, source);
    vardo->Statistics[source.counter] += value;
    if (total >= 0) vardo->Statistics[total] += value;
  }
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

bool VardoLinkUp(VekAdapterHandle handle, VekStatus* failed) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return false;
  if (vardo->TenGigabitPhy != 0) {
    uint32_t device = vardo->Port * 32u + 3u;
    return ReadPhy(handle, device, VARDO_PHY_FIRMWARE_STATUS, failed) ==
               VARDO_PHY_FIRMWARE_LINK_UP &&
           (ReadPhy(handle, device, VARDO_PHY_PCS_STATUS, failed) & 0x8000u) != 0;
  }
  uint32_t status =
      VardoReadIndexed(handle, vardo->Port == 0 ? VARDO_SERDES0_STATUS : VARDO_SERDES1_STATUS);
  uint32_t latched =
      VardoReadIndexed(handle, vardo->Port == 0 ? VARDO_SERDES0_LATCHED : VARDO_SERDES1_LATCHED);
  // All ones is a card gone, never a link, and no "no link" either.
  if (VardoGone(status) || VardoGone(latched)) {
    if (failed != nullptr && *failed == VEK_SUCCESS) *failed = VEK_CANNOT_ACCESS_REGISTERS;
    return false;
  }
  return (status & 0xFu) == 0xFu && (latched & 0x0F0F0000u) == 0x0F0F0000u;
}

uint32_t _VekVardoGetMediaType(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return 0xFFFF;
  if (vardo->PhyType == 4 || vardo->PhyType == 8) return 1;
  if (vardo->PhyType == 1) return 3;
  return 0xFFFF;
}

VekStatus _VekVardoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = VARDO_LOOPBACK_NONE;
  VekStatus status = VEK_SUCCESS;
  if (vardo->TenGigabitPhy != 0) {
    if ((ReadPhy(handle, 4, VARDO_PHY_LOOPBACK_CONTROL, &status) & VARDO_PHY_LOOPBACK_ENABLE) !=
        0) {
      *mode = VARDO_LOOPBACK_PHY;
    }
  } else if (vardo->PhyType == 1 && vardo->LoopbackMode == VARDO_LOOPBACK_SERDES) {
    *mode = VARDO_LOOPBACK_SERDES;
  }
  return status;
}

VekStatus _VekVardoGetLinkState(VekAdapterHandle handle, LinkState* state) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || state == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t loopback = 0;
  VekStatus failed = _VekVardoGetLoopbackMode(handle, &loopback);
  state->LoopbackMode = loopback;
  state->MediaType = _VekVardoGetMediaType(handle);
  const bool up = VardoLinkUp(handle, &failed);
  // A port without link says so in the record too.
  state->LinkEstablished = up ? 1 : 0;
  state->MediaPresent = up ? 1 : 0;
  state->LinkSpeedDuplex = 0;
  // A PHY that could not be read is no "no link".
  if (failed != VEK_SUCCESS) {
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
    return failed;
  }
  if (!up) return VEK_ADAPTER_NO_LINK;
  if (vardo->TenGigabitPhy == 0) {
    state->LinkSpeedDuplex = VARDO_SPEED_10G;
    return VEK_SUCCESS;
  }
  // A speed that could not be read is not reported as none.
  uint16_t speed = 0;
  VekStatus status =
      _VekModuleReadPhyRegister16Ex(handle, vardo->Port * 32u + 7u, VARDO_PHY_SPEED, &speed);
  if (status != VEK_SUCCESS) return status;
  state->LinkSpeedDuplex = speed == 0x19 || speed == 9 ? VARDO_SPEED_10G
                           : speed == 3                ? VARDO_SPEED_1G_FULL
                                                       : 0u;
  uint32_t control = VardoReadIndexed(handle, VARDO_PORT_BLOCK(vardo->Port) + VARDO_LINK_CONTROL);
  // All ones is a card gone: its link state is none of its own.
  if (VardoGone(control)) {
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  if ((control & 0x8000u) != 0) {
    status = _VekModuleWriteMacRegister32(
        handle, VARDO_RESET_CONTROL,
        _VekReadMacReg(handle, VARDO_RESET_CONTROL) | (vardo->Port == 0 ? 0x1Du : 0x2Du));
    if (status != VEK_SUCCESS) return status;
    VekDelayMilliseconds(500);
  }
  return VEK_SUCCESS;
}

uint8_t _VekVardoHasLinkChanged(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return 0;
  // Kept per port: the two ports of a card have links of their own.
  uint8_t up = VardoLinkUp(handle) ? 1 : 0;
  uint8_t changed = up != vardo->LastLinkUp ? 1 : 0;
  vardo->LastLinkUp = up;
  return changed;
}

VekStatus _VekVardoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (handle == nullptr || settings == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(settings, &handle->Link, sizeof(LinkSettings));
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || capabilities == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t type = vardo->PhyType;
  *capabilities = type == 1 || (type >= 4 && type <= 9) ? VARDO_SPEED_10G : 0u;
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  memset(settings, 0, sizeof(*settings));
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegEnabled = 1;
  uint32_t capabilities = 0;
  VekStatus status = _VekModuleGetLinkCapabilities(handle, &capabilities);
  if (status != VEK_SUCCESS) return status;
  settings->AutoNegAdvertisedSpeedDuplex = capabilities;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->ForcedSpeedDuplex = 0xFFFF;
  settings->LoopbackMode = VARDO_LOOPBACK_NONE;
  return VEK_SUCCESS;
}

VekStatus _VekVardoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || settings == nullptr) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(VEK_DEBUG_TX_RX | VEK_DEBUG_DESCRIPTORS,
                      "Entering function _VekVardoSetLoopbackMode.\n");
  uint32_t stackIndex = 0;
  VekStatus pushed =
      VekDebugPrintCheckAndPushMask(VEK_DEBUG_LINK_SETTINGS, VEK_DEBUG_REG_WRITE, &stackIndex, 1);
  VekStatus result = VEK_SUCCESS;
  const uint32_t mode = settings->LoopbackMode;
  if (mode == VARDO_LOOPBACK_PHY || mode == VARDO_LOOPBACK_TRANSCEIVER) {
    VekMaskedDebugPrint(kLinkMask, "Setting PHY loopback mode.\n");
    if (vardo->TenGigabitPhy != 0) {
      if (vardo->PhyType == 9) {
        vardo->PhyLoopbackLatch = 1;
        // The type-9 PHY is reset into loopback once, for all the adapters.
        if (Global_VardoLoopbackReset == 0) {
          Global_VardoLoopbackReset = 1;
          vardo->PhyResetPending = 1;
          result = _VekVardoResetAdapter(handle);
          VekDelayMilliseconds(10);
        }
      }
      VekStatus access = VEK_SUCCESS;
      uint16_t control = ReadPhy(handle, 4, VARDO_PHY_LOOPBACK_CONTROL, &access);
      if (access == VEK_SUCCESS) {
        access = _VekModuleWritePhyRegister16Ex(
            handle, 4, VARDO_PHY_LOOPBACK_CONTROL,
            static_cast<uint16_t>(control | VARDO_PHY_LOOPBACK_ENABLE));
      }
      if (result == VEK_SUCCESS) result = access;
      VekDelayMilliseconds(10);
      if (access == VEK_SUCCESS) vardo->LoopbackMode = VARDO_LOOPBACK_PHY;
    }
  } else if (mode == VARDO_LOOPBACK_NONE) {
    VekMaskedDebugPrint(kLinkMask, "Ensuring loopback mode is not set.\n");
    if (vardo->TenGigabitPhy != 0) {
      if (vardo->PhyType == 9 && Global_VardoLoopbackReset != 0) {
        vardo->PhyLoopbackLatch = 0;
        vardo->PhyResetPending = 1;
        result = _VekVardoResetAdapter(handle);
        Global_VardoLoopbackReset = 0;
        VekDelayMilliseconds(10);
      }
      VekStatus access = VEK_SUCCESS;
      uint16_t control = ReadPhy(handle, 4, VARDO_PHY_LOOPBACK_CONTROL, &access);
      if (access == VEK_SUCCESS && (control & VARDO_PHY_LOOPBACK_ENABLE) != 0) {
        access = _VekModuleWritePhyRegister16Ex(
            handle, 4, VARDO_PHY_LOOPBACK_CONTROL,
            static_cast<uint16_t>(control & ~VARDO_PHY_LOOPBACK_ENABLE));
        VekDelayMilliseconds(10);
      }
      if (result == VEK_SUCCESS) result = access;
    }
    vardo->LoopbackMode = VARDO_LOOPBACK_NONE;
    // The mode's own answer is 1; a failed step before it comes first.
    if (result == VEK_SUCCESS) result = 1;
  } else if (mode == VARDO_LOOPBACK_SERDES && vardo->PhyType == 1) {
    vardo->LoopbackMode = VARDO_LOOPBACK_SERDES;
    result = 1;
  } else {
    VekMaskedDebugPrint(kLinkMask, "Invalid Loopback Mode %x specified - not setting loopback.\n",
                        mode);
    vardo->LoopbackMode = VARDO_LOOPBACK_NONE;
    settings->LoopbackMode = VARDO_LOOPBACK_NONE;
  }
  if (pushed == VEK_SUCCESS) VekDebugPrintCheckAndPopMask(VEK_DEBUG_LINK_SETTINGS, stackIndex);
  return result;
}

VekStatus _VekVardoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  LinkSettings* scratch =
      static_cast<LinkSettings*>(VARDO_ALLOCATE(sizeof(LinkSettings), VARDO_I_FILE));
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | kLinkMask, "Entering VekVardoResetLink ....\n");
  VekStatus result = VEK_SUCCESS;
  LinkSettings* use = settings;
  if (settings == nullptr) {
    if (scratch == nullptr) {
      result = VEK_NOT_ENOUGH_SPACE;
    } else {
      result = _VekModuleGetLinkSettings(handle, scratch);
      if (result == VEK_SUCCESS) use = scratch;
    }
  } else {
    memcpy(&handle->Link, settings, sizeof(LinkSettings));
    VekMaskedDebugPrint(kLinkMask, "VekVardoResetLink - New specified settings:\n");
    VekMaskedDebugPrint(kLinkMask, " AutoNegEnabled               = %d\n",
                        static_cast<int>(settings->AutoNegEnabled));
    VekMaskedDebugPrint(kLinkMask, " AutoNegAdvertisedFlowControl = 0x%X\n",
                        settings->AutoNegAdvertisedFlowControl);
    VekMaskedDebugPrint(kLinkMask, " AutoNegAdvertisedSpeedDuplex = 0x%X\n",
                        settings->AutoNegAdvertisedSpeedDuplex);
    VekMaskedDebugPrint(kLinkMask, " ForcedSpeedDuplex            = 0x%X\n",
                        settings->ForcedSpeedDuplex);
    VekMaskedDebugPrint(kLinkMask, " LoopbackMode                 = 0x%X\n",
                        settings->LoopbackMode);
  }
  if (use != nullptr) {
    if (use->LoopbackMode == VARDO_LOOPBACK_NONE) {
      VekMaskedDebugPrint(kLinkMask, "VEK_LOOPBACK_MODE_NONE is set\n");
      uint32_t capabilities = 0;
      VekStatus capable = _VekModuleGetLinkCapabilities(handle, &capabilities);
      if (capable != VEK_SUCCESS) {
        result = capable;
      } else if (use->AutoNegEnabled != 0) {
        VekMaskedDebugPrint(kLinkMask, "Autoneg link reset\n");
        result = (use->AutoNegAdvertisedSpeedDuplex & ~capabilities) == 0 ? VEK_SUCCESS
                                                                          : VEK_INVALID_PARAMETER;
      } else if ((use->ForcedSpeedDuplex & ~capabilities) == 0) {
        VekMaskedDebugPrint(kLinkMask, "Forced link reset\n");
        result = VEK_SUCCESS;
      } else {
        VekMaskedDebugPrint(kLinkMask, "Forcing an unsupported speed\n");
        result = VEK_INVALID_PARAMETER;
      }
    }
    memcpy(&handle->Link, use, sizeof(LinkSettings));
    // The mode's answer is not the reset's (it is 1 for no loopback), but a
    // failed PHY or card access is.
    VekStatus loopback = _VekVardoSetLoopbackMode(handle, use);
    if (loopback != VEK_SUCCESS && loopback != 1 && result == VEK_SUCCESS) result = loopback;
    // A refused loopback mode is cleared in the adapter's settings too.
    handle->Link.LoopbackMode = use->LoopbackMode;
  }
  if (state != nullptr) {
    // The state is the caller's to look at, no link included; a state that
    // could not be read is a failure.
    VekStatus link = _VekModuleGetLinkState(handle, state);
    if (link != VEK_SUCCESS && link != VEK_ADAPTER_NO_LINK && result == VEK_SUCCESS) result = link;
  }
  VARDO_FREE(scratch, VARDO_I_FILE);
  VekDelayMilliseconds(10);
  // The loopback set-up reports nothing of the card: one that left took
  // none of it.
  if (result == VEK_SUCCESS && !VardoCardAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  return result;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit,
                                        uint8_t receive) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (transmit != 0) AddGroup(handle, vardo, kTransmitGroup, kTransmitTotal);
  if (receive != 0) AddGroup(handle, vardo, kReceiveGroup, kReceiveTotal);
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  if (size < VARDO_STATISTICS_SIZE) return VEK_NOT_ENOUGH_SPACE;
  if (!_VekIsHandleValidFunc(handle, VARDO_I_FILE, __LINE__)) return VEK_INVALID_ADAPTER_HANDLE;
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr || buffer == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekVardoUpdateTxRxStatistics(handle, 1, 1);
  if (status != VEK_SUCCESS) return status;
  AddGroup(handle, vardo, kReadGroup, -1);
  memcpy(buffer, vardo->Statistics, VARDO_STATISTICS_SIZE);
  return VEK_SUCCESS;
}

VekStatus _VekVardoClearAdapterStatistics(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t block = VARDO_PORT_BLOCK(vardo->Port);
  for (uint32_t reg : kClearOrder) VardoReadIndexed(handle, block + reg);
  memset(vardo->Statistics, 0, sizeof(vardo->Statistics));
  return VEK_SUCCESS;
}
