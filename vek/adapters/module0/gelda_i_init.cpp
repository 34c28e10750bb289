// Adapter initialisation of a physical function: the module block, the
// register road, the operation table, the hardware code's set-up and, by
// the init flags, flash identification, link settings, queues, the packet
// buffer and offloads. Also the later change of the I/O mode.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kMaximumPacketSize = 0x4000;

constexpr uint32_t kFlagsCsr = VEK_ADAPTER_INIT_CSR_WINDOW;
constexpr uint32_t kFlagsIoBar = VEK_ADAPTER_INIT_IO_BAR;

void Trace(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_INIT, format, args);
  va_end(args);
}

void InstallFunctions(AdapterStructure* adapter, uint32_t flags) {
  Trace("Setting up default function mappings ...\n");
  _VekGeldaInitAdapterFunctions(adapter, flags);
}

}  // namespace

uint32_t _VekGeldaFlashWindowBytes(AdapterStructure* adapter) {
  return _VekGeldaIsChipsetMember(adapter->MacType) ? kGeldaChipsetFlashWindowBytes
                                                    : adapter->Flash.FlashSize;
}

// Gives back what the initialisation took: the windows it mapped, the CSR
// window's lock, the queue arrays, the saved register block and the module
// block, and empties the operation table so that nothing reaches the freed
// block. The framework's failure path frees only the record. Everything is
// given back whatever fails; the first failure is the result.
VekStatus _VekGeldaReleaseModuleResources(AdapterStructure* adapter) {
  VekStatus status = VEK_SUCCESS;
  if (adapter->MsixTable != 0) {
    _VekKeepFirstFailure(&status, VekUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical,
                                                  kGeldaMsixWindowBytes));
    adapter->MsixTable = 0;
  }
  if (adapter->RegisterWindow != 0) {
    _VekKeepFirstFailure(&status,
                         VekUnmapAddress(adapter->RegisterWindow, adapter->RegisterWindowPhysical,
                                         kGeldaRegisterWindowBytes));
    adapter->RegisterWindow = 0;
  }
  if (adapter->Flash.FlashWindow != 0) {
    _VekKeepFirstFailure(&status,
                         VekUnmapAddress(adapter->Flash.FlashWindow, adapter->Flash.FlashAddress,
                                         _VekGeldaFlashWindowBytes(adapter)));
    adapter->Flash.FlashWindow = 0;
  }
  if (adapter->Csr.AddressRegister != 0 && adapter->Csr.Created != 0) {
    VekFreeSpinLock(&adapter->Csr.Lock);  // returns 0; failures are logged
    adapter->Csr.Created = 0;
  }
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block != nullptr) {
    _VekGeldaFreeMemory(block->TxControl);
    _VekGeldaFreeMemory(block->RxControl);
    _VekGeldaFreeMemory(block);
    adapter->ModuleBlock = nullptr;
  }
  _VekGeldaFreeMemory(adapter->SavedExtendedControl);
  adapter->SavedExtendedControl = nullptr;
  return status;
}

namespace {

VekStatus Fail(AdapterStructure* adapter, VekStatus status) {
  // Teardown: the initialisation's own failure is the answer.
  (void)_VekGeldaReleaseModuleResources(adapter);
  memset(&adapter->Functions, 0, sizeof(adapter->Functions));
  adapter->PrivateFunctions->GetOriginalETrackIdOffset = nullptr;
  return status;
}

// The register road; false when the configuration window it falls back to
// cannot be used on this member.
bool ChooseRegisterAccess(AdapterStructure* adapter, uint32_t* flags) {
  bool needCsrCheck = false;
  if ((*flags & kFlagsIoBar) != 0 && adapter->IoBase == 0) {
    Trace("Device could not get PortIO address, try CSR via PCI I/O access.\n");
    *flags = (*flags & ~kFlagsIoBar) | kFlagsCsr;
    adapter->InitFlags = *flags;
    InstallFunctions(adapter, *flags);
    needCsrCheck = true;
  } else if ((*flags & kFlagsCsr) != 0) {
    InstallFunctions(adapter, *flags);
    needCsrCheck = true;
  } else if (adapter->RegisterWindow != 0) {
    InstallFunctions(adapter, *flags);
  } else {
    Trace("Device could not get mapped memory address, try CSR via PCI I/O access.\n");
    *flags |= kFlagsCsr;
    adapter->InitFlags = *flags;
    InstallFunctions(adapter, *flags);
    needCsrCheck = true;
  }
  return !needCsrCheck || _VekModuleIsPciCsrSupported(adapter) != 0;
}

// Queue-control arrays, one record per queue; an array that cannot be had
// fails the initialisation.
bool AllocateQueueArrays(AdapterStructure* adapter) {
  GeldaAdapterInterface* block = _VekGeldaInterface(adapter);
  if (block->TxQueueCount != 0) {
    block->TxControl = static_cast<GeldaTxControlStructure*>(
        _VekGeldaAllocateMemory(block->TxQueueCount * sizeof(GeldaTxControlStructure)));
    if (block->TxControl == nullptr) return false;
  }
  if (block->RxQueueCount != 0) {
    block->RxControl = static_cast<GeldaRxControlStructure*>(
        _VekGeldaAllocateMemory(block->RxQueueCount * sizeof(GeldaRxControlStructure)));
    if (block->RxControl == nullptr) return false;
  }
  return true;
}

// Without flash set-up the identification is cleared. A window a flash
// mapping already made is given back first; the chipset family's hardware
// code keeps using its flash-controller window, which stays.
void ClearFlashIdentification(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  FlashInfo& flash = adapter->Flash;
  Trace("Skipping flash identification. FLASH BAR = 0x%08X'%08X.\n",
        static_cast<uint32_t>(flash.FlashAddress >> 32), static_cast<uint32_t>(flash.FlashAddress));
  if (flash.FlashWindow != 0 && flash.FlashWindow != hw->flash_address) {
    // Release of a window the adapter no longer uses: the set-up goes on.
    (void)VekUnmapAddress(flash.FlashWindow, flash.FlashAddress,
                          _VekGeldaFlashWindowBytes(adapter));
    flash.FlashWindow = 0;
  }
  flash.FlashId = 0;
  flash.FlashSize = 0;
  flash.ChipSize = 0;
  if (flash.FlashWindow != hw->flash_address) flash.FlashWindow = 0;
  flash.ModuleWord = 0;
}

}  // namespace

VekStatus _VekGeldaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaInitializeAdapter\n");
  (void)location;
  if (handle == nullptr || deviceInformation == nullptr) return VEK_INVALID_PARAMETER;
  Trace("  DeviceInfo      = 0x%p\n", static_cast<void*>(deviceInformation));
  Trace("  Handle          = 0x%p\n", static_cast<void*>(handle));
  Trace("  InitFlags       = 0x%08X\n", initFlags);
  uint32_t flags = initFlags;
  if (_VekGeldaIsVirtualFunction(deviceInformation->DeviceId)) flags &= 0xFF;
  AdapterStructure* adapter = _VekHandleToStructurePtr(*handle);
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if ((flags & kFlagsCsr) != 0 && (flags & kFlagsIoBar) != 0) return VEK_INVALID_PARAMETER;
  adapter->InitFlags = flags;

  GeldaAdapterInterface* block =
      static_cast<GeldaAdapterInterface*>(_VekGeldaAllocateMemory(sizeof(GeldaAdapterInterface)));
  if (block == nullptr) {
    Trace("Failed to allocate memory for adapter interface\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  adapter->ModuleBlock = block;
  // The EEPROM word write reads back and compares what it stored.
  adapter->EepromWritesReadBack = 1;
  GeldaHw* hw = &block->Hw;
  if (!_VekGeldaSetMacIdFromPci(adapter)) {
    Trace("Device appears to not be a supported 1gb device\n");
    return Fail(adapter, VEK_ADAPTER_INIT_FAILED);
  }
  uint64_t member = adapter->MacType;
  if (member == 55) {
    uint32_t power = 0;
    VekStatus read = VekReadPciConfig32(adapter->Location, 51, &power);
    if (read != VEK_SUCCESS) return Fail(adapter, read);
    if ((power & 0x3) != 0) {
      Trace("Resources not available - D3 state\n");
      return Fail(adapter, VEK_PCI_DEVICE_IN_D3);
    }
  }
  if ((flags & VEK_ADAPTER_INIT_COMMAND_REGISTER) != 0) {
    Trace("Setting up command register through PCI\n");
    // Best effort: a command register that did not take shows in the register test.
    (void)_VekSetUpCommandRegister(&adapter->Location, VekOsSupportsIoMode() && member > 5 ? 1 : 0);
  }
  if ((flags & kFlagsCsr) != 0) {
    Trace("Access to the CSR via PCI I/O Configuration Space is forced\n");
  } else {
    // Either road may be missing: the register access chosen below falls
    // back to the next road.
    (void)_VekGeldaGetMemoryAddress(adapter, deviceInformation, &adapter->RegisterWindow,
                                    &adapter->RegisterWindowPhysical);
    (void)_VekGenericGetIoAddress(adapter, deviceInformation, &adapter->IoBase);
    _VekGeldaGetMsixAddress(adapter, deviceInformation);
  }
  if (!ChooseRegisterAccess(adapter, &flags)) return Fail(adapter, VEK_ADAPTER_INIT_FAILED);

  // A board without a flash or OTP opens all the same (set-up carries on).
  (void)_VekGeldaDetectFlash(adapter, deviceInformation);
  (void)_VekModuleInitializeOtp(adapter);
  memset(block->Statistics, 0, sizeof(block->Statistics));
  hw->hw_addr = adapter->RegisterWindow;
  hw->adapter = adapter;
  hw->io_base = adapter->IoBase;
  hw->link_check_needed = 0;
  memset(hw->mac_addr, 0, sizeof(hw->mac_addr));
  adapter->Stopped = 1;
  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    flags |= VEK_ADAPTER_INIT_FLASH;
    adapter->InitFlags = flags;
  }
  if (_VekGeldaIsChipsetMember(member) &&
      (flags & (VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_TX_RX)) != 0) {
    VekStatus status = _VekGeldaMapAndIdFlash(adapter);
    if (status != VEK_SUCCESS) return Fail(adapter, status);
  }
  // Set-up carries on past both; the closing register check fails a device
  // that went away.
  (void)_VekGeldaInitializeSharedCode(adapter, flags);
  (void)_VekGeldaGetBusInfo(adapter, 0);

  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0 && member == 67 && hw->phy_id == 0x01410C90) {
    uint16_t value = 0;
    VekStatus read = _VekModuleReadPhyRegister16Ex(adapter, 2, 16, &value);
    if (read != VEK_SUCCESS) return Fail(adapter, read);
    uint16_t mode = (value >> 7) & 7;
    if (mode == 2 || mode == 3) {
      VekStatus status = _VekGeldaSetCurrentMediaType(adapter, mode);
      if (status != VEK_SUCCESS) return Fail(adapter, status);
    } else if (mode == 1) {
      return Fail(adapter, VEK_PHY_MODE_NOT_SUPPORTED);
    }
  }
  // The defaults stand when the capabilities cannot be read (set-up carries on).
  (void)_VekGeldaSetDefaultLinkSettings(adapter, &adapter->Link);
  _VekGeldaMapLinkSettingsToShared(&adapter->Link, hw);
  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0 && _VekGeldaIsChipsetMember(member)) {
    uint32_t words = 0;
    // Detection only, the size is not used here: set-up carries on.
    (void)_VekModuleGetEepromSize(adapter, &words);
  }

  if ((flags & VEK_ADAPTER_INIT_FLASH) != 0) {
    Trace("FLASH init specified. Detecting FLASH registers\n");
    _VekGeldaSerialFlashDetectRegisters(adapter);
    _VekGeldaFlswFlashDetectRegisters(adapter);
    uint32_t size = 0;
    // Detection only; a board without a flash opens all the same.
    (void)_VekGeldaGetFlashSize(adapter, &size);
    if (member == 68 || member == 70) _VekGa20InitFlashFunctions(adapter);
  } else {
    ClearFlashIdentification(adapter);
  }

  _VekGeldaDetermineQueueCounts(adapter, flags);
  if (!AllocateQueueArrays(adapter)) return Fail(adapter, VEK_RESOURCE_ALLOCATION_FAILED);
  Trace("  PCI-X mode = %s\n", adapter->PciX != 0 ? "TRUE" : "FALSE");
  Trace("  Memory BAR = 0x%08X'%08X\n",
        static_cast<uint32_t>(adapter->RegisterWindowPhysical >> 32),
        static_cast<uint32_t>(adapter->RegisterWindowPhysical));
  Trace("  IO BAR     = 0x%04X\n", adapter->IoBase);
  Trace("  Flash BAR  = 0x%08X'%08X\n", static_cast<uint32_t>(adapter->Flash.FlashAddress >> 32),
        static_cast<uint32_t>(adapter->Flash.FlashAddress));
  uint32_t limit = VekGetMaximumContiguousAllocationSize();
  adapter->MaxPacketSize = limit < kMaximumPacketSize ? limit : kMaximumPacketSize;

  if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
    // Set-up carries on past both; the closing register check fails a
    // device that went away.
    (void)_VekGeldaSetDriverLoadedBit(adapter, 1);
    Trace("TXRX init flag specified. Repartitioning FIFO\n");
    uint32_t index = 0;
    // The trace mask only: the partition carries on untraced without it.
    (void)VekDebugPrintCheckAndPushMask(GELDA_TRACE_INIT, VEK_DEBUG_REG_WRITE, &index, 1);
    (void)_VekGeldaPartitionFifo(adapter, 0);
    VekDebugPrintCheckAndPopMask(GELDA_TRACE_INIT, index);
    if (member == 40) {
      Trace("Storing EXT Status register for ga40 loopback restoration\n");
      uint32_t* saved = static_cast<uint32_t*>(_VekGeldaAllocateMemory(8));
      if (saved == nullptr) return Fail(adapter, VEK_RESOURCE_ALLOCATION_FAILED);
      adapter->SavedExtendedControl = saved;
      // The value the loopback restores: one that cannot be read is no value.
      VekStatus read = _VekModuleReadMacRegister32(adapter, 0x0018, saved);
      if (read != VEK_SUCCESS) return Fail(adapter, read);
    }
    // Offloads are optional: set-up carries on without them.
    (void)_VekGeldaInitializeOffloadCapabilities(adapter);
    (void)_VekGeldaInitOffloadDefaults(adapter);
    if (member == 67) {
      VekStatus phy = _VekGeldaSetMphyGbeMode(adapter);
      uint16_t control = 0;
      if (phy == VEK_SUCCESS) phy = _VekModuleReadPhyRegister16Ex(adapter, 0, 0, &control);
      if (phy == VEK_SUCCESS) {
        phy = _VekModuleWritePhyRegister16Ex(adapter, 0, 0,
                                             control & static_cast<uint16_t>(~0x0800u));
      }
      if (phy != VEK_SUCCESS) return Fail(adapter, phy);
    }
  }
  if (member == 67) adapter->SocDevice = 1;
  // The steps above go on past the failures of a device that went away on
  // the way; such an adapter is not opened.
  VekStatus answer = _VekGeldaCheckRegistersAnswer(adapter);
  if (answer != VEK_SUCCESS) return Fail(adapter, answer);
  return VEK_SUCCESS;
}

// The open goes on past every step of the hardware code's set-up: a board
// without a PHY fails the PHY steps and still opens, and the accesses that
// follow report what could not be reached.
VekStatus _VekGeldaInitializeSharedCode(AdapterStructure* adapter, uint32_t flags) {
  VekStatus status = VEK_SUCCESS;
  GeldaHw* hw = _VekGeldaHw(adapter);
  uint64_t member = adapter->MacType;
  if (gelda_device_has_quirk(hw->device_id, GELDA_QUIRK_FPGA_SETUP)) {
    (void)gelda_setup_init_funcs(hw, false);  // the open goes on
    (void)gelda_init_mac_params(hw);          // the open goes on
    if ((flags & VEK_ADAPTER_INIT_NVM) != 0) _VekGeldaInitNvmParams(adapter);
    if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
      (void)gelda_init_phy_params(hw);  // the open goes on
      hw->phy_ops.acquire = nullptr;
      hw->phy_ops.release = nullptr;
      (void)gelda_get_phy_id(hw);  // the open goes on
      if (hw->phy_id == 0x01410CD0) hw->phy_ops.check_polarity = gelda_check_polarity_m88;
    }
  } else {
    if ((flags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) == 0) {
      VekMaskedDebugPrint(GELDA_TRACE_INIT,
                          "Disabling phy reset due to no unload driver init flag\n");
      hw->phy_reset_disabled = true;
    }
    // Without mapped registers the hardware code installs nothing itself;
    // the tables are set up here for every member that reaches its
    // registers through the configuration window.
    bool installHere = (flags & kFlagsCsr) != 0 && hw->hw_addr == 0;
    void (*filler)(GeldaHw*) = nullptr;
    if (installHere) {
      if (_VekGeldaIsGa17OrLaterMember(member)) {
        filler = member == 68 || member == 69 ? gelda_init_function_pointers_ga20
                 : member == 70               ? gelda_init_function_pointers_ga22
                                              : gelda_init_function_pointers_ga15;
      } else {
        filler = gelda_init_function_pointers_tesk8lan;
      }
    }
    if ((flags & VEK_ADAPTER_INIT_TX_RX) != 0) {
      (void)gelda_setup_init_funcs(hw, true);  // the open goes on
      if (filler != nullptr) {
        gelda_init_mac_ops_generic(hw);
        gelda_init_phy_ops_generic(hw);
        gelda_init_nvm_ops_generic(hw);
        gelda_init_mbx_ops_generic(hw);
        filler(hw);
        (void)gelda_init_mac_params(hw);  // the open goes on
        (void)gelda_init_nvm_params(hw);  // the open goes on
        (void)gelda_init_phy_params(hw);  // the open goes on
        (void)gelda_init_mbx_params(hw);  // the open goes on
      }
    } else {
      (void)gelda_setup_init_funcs(hw, false);  // the open goes on
      if (filler != nullptr) {
        gelda_init_mac_ops_generic(hw);
        gelda_init_phy_ops_generic(hw);
        gelda_init_nvm_ops_generic(hw);
        filler(hw);
      }
      (void)gelda_init_mac_params(hw);  // the open goes on
      if ((flags & VEK_ADAPTER_INIT_NVM) != 0) _VekGeldaInitNvmParams(adapter);
      if (!_VekGeldaIsChipsetMember(member)) status = _VekGeldaInitPhyWithoutReset(adapter);
    }
  }
  if (_VekGeldaIsChipsetMember(member)) {
    hw->phy_ops.acquire = gelda_acquire_swflag_tesk8lan_tull;
    hw->phy_ops.release = gelda_release_swflag_tesk8lan_tull;
  }
  return status;
}

VekStatus _VekGeldaSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t flags = 0;
  if (registerMode == 2) {
    // Configuration-space access: only where the member allows it.
    flags = kFlagsCsr;
  } else if (registerMode == 1) {
    flags = kFlagsIoBar;
  }
  if (flashMode == 2) {
    flags |= 0x100;
  } else if (flashMode == 1) {
    flags |= VEK_ADAPTER_INIT_FLASH_IO_BAR;
  }
  _VekGeldaInitAdapterFunctions(adapter, flags);
  if (registerMode == 2 && _VekModuleIsPciCsrSupported(handle) == 0) {
    // Refused: back to the memory road the adapter had.
    _VekGeldaInitAdapterFunctions(adapter, flags & ~kFlagsCsr);
    return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
  return VEK_SUCCESS;
}

// Each offload's defaults are set whatever the others do; the first failure
// is the result.
VekStatus _VekGeldaInitOffloadDefaults(VekAdapterHandle handle) {
  VekStatus status = VEK_SUCCESS;
  if (VekIsOffloadCapable(handle, 0x2000)) {
    _VekKeepFirstFailure(&status, _VekSetupTsoDefaults(handle));
  }
  if (VekIsOffloadCapable(handle, 0x4000)) {
    _VekKeepFirstFailure(&status, _VekGeldaSetupMacSecDefaults(handle));
  }
  if (VekIsOffloadCapable(handle, 0x8000)) {
    _VekKeepFirstFailure(&status, _VekSetupIpSecDefaults(handle));
  }
  if (VekIsOffloadCapable(handle, 0x4000000)) {
    _VekKeepFirstFailure(&status, _VekGeldaSetupTupleDefaults(handle));
  }
  if (VekIsOffloadCapable(handle, 0x10000)) {
    _VekKeepFirstFailure(&status, _VekGeldaSetupTimesyncDefaults(handle));
  }
  return status;
}
