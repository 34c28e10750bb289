// An adapter's life: stop, start with the one-time hardware initialisation,
// the hardware reset, the adapter and PHY resets, the release, and the PHY
// operations of an adapter opened without transmit/receive set-up.

#include <initializer_list>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

void Trace(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_RESET, format, args);
  va_end(args);
}

void TraceRelease(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void TraceRelease(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_RELEASE, format, args);
  va_end(args);
}

// With the reset trace on, the hardware code's own output shows as well.
struct SharedCodeMask {
  explicit SharedCodeMask(uint32_t category) : Category(category) {
    // The trace mask only: the code under it runs untraced without it.
    (void)VekDebugPrintCheckAndPushMask(Category, GELDA_DEBUG_HW, &Index, 1);
  }
  ~SharedCodeMask() { VekDebugPrintCheckAndPopMask(Category, Index); }
  uint32_t Category;
  uint32_t Index = 0;
};

uint32_t ReadRegister(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus WriteRegister(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

bool TopByteInitialisesHardware(uint32_t flags) {
  uint32_t top = flags >> 24;
  return top != 0 && top != 0xD0 && top != 0x80;
}

}  // namespace

VekStatus _VekGeldaStopAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  Trace("Stopping the transmit unit, receive unit, and masking off interrupts\n");
  // All three are switched off whatever one of them answers; the first
  // failure is the result.
  VekStatus status = _VekGeldaSetTransmitUnit(handle, 0);
  _VekKeepFirstFailure(&status, _VekGeldaSetReceiveUnit(handle, 0));
  _VekKeepFirstFailure(&status, _VekGeldaSetInterrupts(handle, 0));
  handle->Stopped = 1;
  VekDelayMilliseconds(500);
  return status;
}

VekStatus _VekGeldaStartAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  if (adapter->Stopped == 0) {
    Trace("Adapter is already started, exiting _VekGeldaStartAdapter\n");
    return VEK_SUCCESS;
  }
  // The start goes on from a stopped adapter; the closing register check
  // fails a device that went away.
  (void)_VekGeldaStopAdapter(handle);
  uint32_t flags = adapter->InitFlags;
  bool initialised = false;
  if (TopByteInitialisesHardware(flags)) {
    _VekGeldaInitHardware(adapter);
    initialised = true;
  }
  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    VekStatus status = _VekGeldaAllocateTransmitResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      Trace("_VekGeldaStartAdapter failed to allocate TX resources\n");
      return status;
    }
    status = _VekGeldaAllocateReceiveResources(handle, 0xFFFFFFFF, 0);
    if (status != VEK_SUCCESS) {
      Trace("_VekGeldaStartAdapter failed to allocate RX resources\n");
      return status;
    }
    _VekGeldaPerformHa08SwWorkaround(handle);
    status = _VekGeldaSetupTxRxResources(adapter);
    if (status != VEK_SUCCESS) {
      Trace("_VekGeldaStartAdapter setup TX and RX resources\n");
      return status;
    }
    if (initialised) {
      Trace("Setting up tx/rx defaults by writing to several tx and rx registers\n");
      GELDA_RETURN_ON_FAILURE(_VekGeldaSetupTxDefaults(adapter));
      GELDA_RETURN_ON_FAILURE(_VekGeldaSetupRxDefaults(adapter));
    }
  }
  // A device that went away on the way is neither initialised nor started.
  VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
  if (answer != VEK_SUCCESS) {
    if (initialised) adapter->HardwareInitialized = 0;
    return answer;
  }
  adapter->Stopped = 0;
  return VEK_SUCCESS;
}

uint8_t _VekGeldaInitHardware(AdapterStructure* adapter) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_RESET, "Entering _VekGeldaInitHardware\n");
  if (adapter->HardwareInitialized != 0) {
    Trace("Initialization skipped because NIC is already initialized.\n");
    return 1;
  }
  GeldaHw* hw = _VekGeldaHw(adapter);
  // The initialisation goes through every step whatever one answers; the
  // start that runs it fails a device that went away (its register check).
  Trace("Reading MAC Address from shared code\n");
  (void)_VekGeldaReadAdapterMacAddress(adapter, hw->perm_mac_addr);
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
    Trace("Enabling PCI command register (PCI writes)\n");
    (void)_VekSetUpCommandRegister(&adapter->Location, adapter->MacType > 5 ? 1 : 0);
  }
  (void)_VekGeldaGetBusInfo(adapter, 1);
  (void)_VekGeldaPerformHardwareReset(adapter, 0);
  VekDelayMilliseconds(5);
  {
    SharedCodeMask mask(GELDA_TRACE_RESET);
    (void)gelda_init_hw(hw);  // the start goes on; its own steps report what fails
    if (hw->phy_id == 0x01410DC0) (void)gelda_power_up_phy(hw);  // as above
    (void)_VekGeldaSetReceiveUnit(adapter, 0);                   // as above
    (void)_VekGeldaPhyInitScripts(adapter);                      // as above
    if (_VekGeldaGetMediaType(adapter) == 1 && adapter->MacType > 7) _VekGeldaDetectPhy(adapter);
  }
  adapter->HardwareInitialized = 1;
  return 1;
}

VekStatus _VekGeldaPerformHardwareReset(AdapterStructure* adapter, uint8_t forceReload) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_RESET,
                      "Entering _VekGeldaPerformHardwareReset\n");
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  if (member == 40) {
    if (hw->phy_type == GELDA_PHY_TYPE_UNKNOWN) {
      Trace("Entering ha05-ga51 PHY detection.\n");
      SharedCodeMask mask(GELDA_TRACE_RESET);
      _VekGeldaDetectPhy(adapter);
    }
    Trace("Ending ha05-ga51 PHY detection, phy type = %d.\n", hw->phy_type);
  }
  if (member == 53 || member == 54 || member == 55 || member == 57 || member == 58) {
    // A device that no longer answers has no PHY to find.
    for (int i = 0; i < 1000 && hw->phy_type == GELDA_PHY_TYPE_UNKNOWN &&
                    _VekGeldaCheckRegistersAnswer(adapter) == VEK_SUCCESS;
         ++i) {
      Trace("VRK Phy not detected, detect try #%d\n", i);
      _VekGeldaDetectPhy(adapter);
      VekDelayMilliseconds(1);
    }
  }
  // Every step of the reset is made; the first failure is the result.
  VekStatus status = VEK_SUCCESS;
  {
    SharedCodeMask mask(GELDA_TRACE_RESET);
    (void)gelda_reset_hw(hw);  // the reset goes on to the reload; the start reports what fails
    _VekKeepFirstFailure(&status, _VekGeldaResetAllTransmitBuffers(adapter));
    if (adapter->SkipFifoPartition == 0) {
      _VekKeepFirstFailure(&status, _VekGeldaPartitionFifo(adapter, 0));
    }
    if ((adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
      _VekKeepFirstFailure(&status, _VekGeldaSetDriverLoadedBit(adapter, 1));
    }
  }
  if ((forceReload == 1 || adapter->HardwareInitialized == 0) && member != 60) {
    Trace("Performing EEPROM reload using extended ctrl register\n");
    _VekKeepFirstFailure(
        &status, WriteRegister(adapter, kGeldaCtrlExt,
                               ReadRegister(adapter, kGeldaCtrlExt) | kGeldaCtrlExtEeReload));
    VekDelayMilliseconds(10);
  }
  Trace("Updating the EECD register for EEPROM type after the reset\n");
  _VekKeepFirstFailure(&status, _VekGeldaUpdateEepromRegister(adapter));
  return status;
}

VekStatus _VekGeldaResetAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  GeldaHw* hw = &block->Hw;
  uint64_t member = adapter->MacType;
  // The reset goes on to the start, whose register check fails a device
  // that went away.
  (void)_VekGeldaStopAdapter(handle);
  if (hw->phy_id != 0) {
    Trace("Calling into shared code to reset the PHY\n");
    SharedCodeMask mask(GELDA_TRACE_RESET);
    (void)gelda_phy_hw_reset(hw);  // the start that follows reports a device that went away
  } else if (member == 20 && _VekModuleGetMediaType(handle) != 0) {
    GELDA_RETURN_ON_FAILURE(WriteRegister(adapter, 0x0024, 0x400));
  }
  adapter->OffloadMode = 0x50;
  // The reset carries on: an adapter opened without rings has no queue to
  // choose (1), and one whose rings cannot be had fails at the start.
  (void)_VekModuleSetCurrentTxQueue(handle, 0);
  (void)_VekModuleSetCurrentRxQueue(handle, 0);
  // The defaults stand when the capabilities cannot be read (the reset carries on).
  (void)_VekGeldaSetDefaultLinkSettings(adapter, &adapter->Link);
  _VekGeldaMapLinkSettingsToShared(&adapter->Link, hw);
  hw->link_check_needed = 0;
  adapter->HardwareInitialized = 0;
  block->LoopbackMode = 0;
  VekStatus result = _VekModuleStartAdapter(handle);
  if (member == 40) {
    Trace("Zeroing ha05 FIFO by writing zeroes through all of it\n");
    for (uint32_t offset = 0x10000; offset < 0x18000 && result == VEK_SUCCESS; offset += 4) {
      result = WriteRegister(adapter, offset, 0);
    }
  }
  if (member == 64 && (ReadRegister(adapter, kGeldaCtrlExt) & (1u << 23)) != 0) {
    uint32_t pcs = ReadRegister(adapter, 0x4208);
    _VekKeepFirstFailure(&result, WriteRegister(adapter, 0x4208, (pcs | (1u << 16)) & ~(1u << 18)));
  }
  if (member == 53 || member == 54) {
    Trace("ResetAdapter: Disabling K1\n");
    (void)gelda_configure_k1_tesk8lan(hw, false);  // the reset goes on and answers the start
  }
  if (member == 54 || member == 55 || member == 57 || member == 58) {
    Trace("ResetAdapter: VRK2 disabling Tevrac\n");
    _VekKeepFirstFailure(&result, _VekVrk2ConfigureJumboFrames(handle, 1));
  }
  if (member > 67 && adapter->RevisionId == 0) {
    _VekKeepFirstFailure(&result,
                         WriteRegister(adapter, 0x1514, ReadRegister(adapter, 0x1514) | (1u << 4)));
    if (ReadRegister(adapter, 0x1700) != 0) Trace("[ga56 WO]  IVAR0 not set to 0\n");
    if (ReadRegister(adapter, 0x1704) != 0) Trace("[ga56 WO]  IVAR1 not set to 0\n");
    if (ReadRegister(adapter, 0x1740) != 0) Trace("[ga56 WO]  MISC IVAR_MISC not set to 0\n");
    for (uint32_t offset : {0xE028u, 0xC028u}) {
      _VekKeepFirstFailure(
          &result,
          WriteRegister(adapter, offset, (ReadRegister(adapter, offset) & 0xFFE0FFFF) | 0x20000));
    }
  }
  return result;
}

VekStatus _VekGeldaResetPhy(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->phy_id == 0) return VEK_INVALID_ADAPTER_HANDLE;
  Trace("Calling into shared code to reset the PHY\n");
  int result;
  {
    SharedCodeMask mask(GELDA_TRACE_RESET);
    result = gelda_phy_hw_reset(hw);
  }
  // A reset the device did not see (gone, or skipped because its manageability
  // register reads all ones) is no reset.
  if (result == GELDA_SUCCESS) return _VekGeldaCheckRegistersAnswer(handle);
  if (result == GELDA_NOT_IMPLEMENTED) return VEK_NOT_IMPLEMENTED;
  return VEK_ADAPTER_RESET_FAILED;
}

VekStatus _VekGeldaReleaseAdapter(VekAdapterHandle handle) {
  TraceRelease("_VekGeldaReleaseAdapter: Begin ");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  // Teardown: everything is given back whatever fails; the first failure
  // is the result.
  VekStatus status = VEK_SUCCESS;
  if (block != nullptr && (adapter->InitFlags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    GeldaHw* hw = &block->Hw;
    TraceRelease("Stopping the adapter\n");
    _VekKeepFirstFailure(&status, _VekGeldaStopAdapter(handle));
    VekDelayMilliseconds(10);
    if (hw->phy_id != 0) {
      TraceRelease("Resetting the PHY\n");
      (void)gelda_phy_hw_reset(hw);  // teardown: the release goes on
    }
    TraceRelease("Resetting the hardware\n");
    _VekKeepFirstFailure(&status, _VekGeldaPerformHardwareReset(adapter, 1));
    adapter->HardwareInitialized = 0;
    _VekKeepFirstFailure(&status, _VekGeldaSetDriverLoadedBit(handle, 0));
    if (adapter->MacType == 62) gelda_shutdown_fiber_serdes_link(hw);
  }
  if (block != nullptr) {
    TraceRelease("Freeing tx/rx resources\n");
    _VekKeepFirstFailure(&status, _VekGeldaFreeTransmitResources(handle));
    _VekKeepFirstFailure(&status, _VekGeldaFreeReceiveResources(handle));
  }
  if (adapter->Tuple.Filters != nullptr) {
    _VekGeldaFreeMemory(adapter->Tuple.Filters);
    adapter->Tuple.Filters = nullptr;
  }
  TraceRelease("Unmapping registerset and flash\n");
  bool hadIpSec = adapter->IpSec.Associations != nullptr;
  if (hadIpSec) {
    _VekGeldaFreeMemory(adapter->IpSec.Associations);
    adapter->IpSec.Associations = nullptr;
    TraceRelease("Freed up IpSec SA Info structures.\n");
  }
  _VekKeepFirstFailure(&status, _VekGeldaReleaseModuleResources(adapter));
  return status;
}

VekStatus _VekGeldaInitPhyWithoutReset(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  (void)gelda_get_phy_id(hw);  // the open goes on; a PHY that does not answer keeps id 0
  GeldaPhyOps& phy = hw->phy_ops;
  phy.read_i2c_byte = gelda_read_i2c_byte_generic;
  phy.write_i2c_byte = gelda_write_i2c_byte_generic;
  phy.acquire = gelda_acquire_phy_ga15;
  phy.commit = gelda_phy_sw_reset_generic;
  phy.release = gelda_release_phy_ga15;
  uint32_t offset = hw->mac_type <= GELDA_MAC_TYPE_GA01
                        ? gelda_translate_register_ga01(kGeldaCtrlExt)
                        : kGeldaCtrlExt;
  uint32_t value = _VekReadMacReg(adapter, offset);
  bool sgmii = gelda_sgmii_active_ga15(hw);
  if (sgmii) {
    phy.reset = gelda_phy_hw_reset_sgmii_ga15;
    value |= 0x02000000;
  } else {
    phy.reset = gelda_phy_hw_reset_generic;
    value &= ~0x02000000u;
  }
  VekStatus status = _VekModuleWriteMacRegister32(adapter, offset, value);
  if (sgmii && !gelda_sgmii_uses_mdio_ga15(hw)) {
    phy.read_reg = gelda_read_phy_reg_sgmii_ga15;
    phy.write_reg = gelda_write_phy_reg_sgmii_ga15;
  } else if (hw->mac_type >= 29 && hw->mac_type <= 31) {
    phy.read_reg = gelda_read_phy_reg_ga17;
    phy.write_reg = gelda_write_phy_reg_ga17;
  } else if (hw->mac_type == 32 || hw->mac_type == 33) {
    phy.read_reg = gelda_read_phy_reg_ga39;
    phy.write_reg = gelda_write_phy_reg_ga39;
  } else {
    phy.read_reg = gelda_read_phy_reg_ga35;
    phy.write_reg = gelda_write_phy_reg_ga35;
  }
  return status;
}

// The ResetAdapter slot of the virtual-function device ids opened as physical
// functions: nothing to reset.
VekStatus _VekGeldaVfResetAdapter(VekAdapterHandle) { return VEK_SUCCESS; }
