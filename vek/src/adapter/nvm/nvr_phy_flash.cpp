// The SPI flash an external copper PHY boots from, reached only through the
// PHY's NVR interface: clause-45 registers of the PHY's vendor device
// through which a command word, a flash address and up to four data bytes
// go to the flash part. Ownership of the flash, identification and size,
// byte, word and image reads, byte and page writes, chip erase, the
// firmware version and a PHY reset.
//
// One part, device id 0x2400, is a buffer part: its status command is 0xD7
// (bit 7 ready, bit 0 the 256-byte page mode), its page program 0x82 and its
// chip erase carries three data bytes; it has no write-enable latch, so no
// write enable or disable is ever sent to it.
//
// Every wait for a command polls the interface's command bit with a bound:
// 3,000 polls 10 us apart, then VEK_TIMEOUT_ERROR.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

namespace {

constexpr uint32_t kEnterMask = 0x10000;
constexpr uint32_t kErrorMask = 0x80180;

constexpr uint32_t kVendorDevice = 0x1E;
constexpr uint32_t kPmaDevice = 1;

constexpr uint32_t kStandardControl = 0x0000;
constexpr uint32_t kFirmwareVersion = 0x0020;
constexpr uint32_t kNvrControl = 0x0100;
constexpr uint32_t kNvrAddressHigh = 0x0102;
constexpr uint32_t kNvrAddressLow = 0x0103;
constexpr uint32_t kNvrDataHigh = 0x0104;
constexpr uint32_t kNvrDataLow = 0x0105;
constexpr uint32_t kGlobalControl2 = 0xC001;
constexpr uint32_t kNvrGlobalReset = 0xC006;
constexpr uint32_t kProvisioning1 = 0xC450;
constexpr uint32_t kProvisioning2 = 0xC451;
constexpr uint32_t kProvisioning3 = 0xC452;

constexpr uint16_t kRunning = 0x8000;        // NVR control: a command runs
constexpr uint16_t kInterfaceBusy = 0x0100;  // NVR control: the interface is busy
constexpr uint16_t kContinue = 0x0400;       // NVR control: more steps of one page follow

constexpr uint16_t kReadId = 0x809F;
constexpr uint16_t kReadData = 0x800B;
constexpr uint16_t kReadStatus = 0x8005;
constexpr uint16_t kReadStatusBuffer = 0x80D7;
constexpr uint16_t kWriteEnable = 0xC006;
constexpr uint16_t kWriteDisable = 0xC004;
constexpr uint16_t kChipErase = 0xC0C7;
constexpr uint16_t kPageStep = 0xC002;
constexpr uint16_t kPageStepBuffer = 0xC082;
constexpr uint16_t kWriteByte = 0xC00B;
constexpr uint16_t kPageSize256 = 0xC03D;

constexpr uint8_t kStatusBusy = 0x01;
constexpr uint8_t kStatusWriteEnabled = 0x02;
constexpr uint8_t kStatusEraseError = 0x20;
constexpr uint8_t kBufferReady = 0x80;
constexpr uint8_t kBufferPage256 = 0x01;

constexpr uint32_t kBufferPartId = 0x2400;
constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kPageSteps = 64;

constexpr uint32_t kCommandPolls = 3000;  // 10 us apart
constexpr uint32_t kNvrIdlePolls = 300;   // 10 ms apart
constexpr uint32_t kIdentifyPolls = 500;  // 1 ms apart
constexpr uint32_t kEraseChecks = 150;    // 100 ms apart
constexpr uint32_t kPageEndChecks = 60;   // 100 us apart
constexpr uint32_t kResetPolls = 15;      // 100 ms apart

#define ENTERING() VekMaskedDebugPrint(kEnterMask, "Entering: %s\n", __func__)

void Error(const char* message) { VekMaskedDebugPrint(kErrorMask, "%s", message); }

bool BufferPart(VekAdapterHandle handle) { return handle->Phy.Flash.DeviceId == kBufferPartId; }

VekStatus Read(VekAdapterHandle handle, uint32_t reg, uint16_t* value, const char* message,
               uint32_t device = kVendorDevice) {
  VekStatus status = VekReadPhyRegister16Ex(handle, device, reg, value);
  if (status != VEK_SUCCESS && message != nullptr) Error(message);
  return status;
}

VekStatus Write(VekAdapterHandle handle, uint32_t reg, uint16_t value, const char* message,
                uint32_t device = kVendorDevice) {
  VekStatus status = VekWritePhyRegister16Ex(handle, device, reg, value);
  if (status != VEK_SUCCESS && message != nullptr) Error(message);
  return status;
}

// Waits until the bits of NVR control are clear, up to the polls given.
// A failed read ends the wait with its status.
VekStatus WaitForControl(VekAdapterHandle handle, uint16_t bits, uint32_t polls,
                         uint32_t intervalUs, const char* readMessage) {
  for (uint32_t i = 0; i < polls; ++i) {
    uint16_t control = 0;
    VekStatus status = Read(handle, kNvrControl, &control, readMessage);
    if (status != VEK_SUCCESS) return status;
    if ((control & bits) == 0) return VEK_SUCCESS;
    VekDelayMicroseconds(intervalUs);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus WaitForCommand(VekAdapterHandle handle, uint16_t bits, const char* readMessage) {
  return WaitForControl(handle, bits, kCommandPolls, 10, readMessage);
}

}  // namespace

bool _VekAquantiaIsPhyNvrBusy(VekAdapterHandle handle) {
  uint16_t control = 0;
  if (Read(handle, kNvrControl, &control, "Can't read PHY global control 2 register.\n") !=
      VEK_SUCCESS) {
    return true;
  }
  return (control & kInterfaceBusy) != 0;
}

namespace {

// Names kept for the steps the module code knows.
VekStatus _VekAquantiaWaitForNvr(VekAdapterHandle handle) {
  for (uint32_t i = 0; i < kNvrIdlePolls; ++i) {
    if (!_VekAquantiaIsPhyNvrBusy(handle)) return VEK_SUCCESS;
    VekDelayMilliseconds(10);
  }
  Error("Timeout, PHY NVR is busy.\n");
  return VEK_TIMEOUT_ERROR;
}

// Takes the flash from the PHY's own processor.
VekStatus _VekAquantiaAcquirePhyFlash(VekAdapterHandle handle) {
  VekStatus status = Write(handle, kProvisioning3, 3, "Can't write PHY provisioning 3 register.\n");
  if (status != VEK_SUCCESS) return status;
  uint16_t value = 0;
  status = Read(handle, kNvrControl, &value, "Can't read PHY NVR control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrControl, static_cast<uint16_t>(value | 0x2000),
                 "Can't write PHY NVR control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Read(handle, kGlobalControl2, &value, "Can't write PHY global control 2 register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kGlobalControl2, static_cast<uint16_t>(value | 0x0041),
                 "Can't write PHY global control 2 register.\n");
  if (status != VEK_SUCCESS) return status;
  status =
      Read(handle, kNvrGlobalReset, &value, "Can't read PHY NVR global reset control register.\n");
  if (status != VEK_SUCCESS) return status;
  if (value == 0) {
    status = Write(handle, kNvrGlobalReset, 0x4000,
                   "Can't write PHY NVR global reset control register.\n");
    if (status != VEK_SUCCESS) return status;
  }
  status = Read(handle, kStandardControl, &value, "Can't read PHY standard control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kStandardControl, static_cast<uint16_t>(value | 0x8000),
                 "Can't write PHY NVR standard control register.\n");
  if (status != VEK_SUCCESS) return status;
  status =
      Read(handle, kStandardControl, &value, "Can't read PHY NVR standard control register.\n");
  if (status != VEK_SUCCESS) return status;
  if (value & 0x8000) {
    status = Write(handle, kStandardControl, static_cast<uint16_t>(value & ~0x8000),
                   "Can't write PHY NVR standard control register.\n");
    if (status != VEK_SUCCESS) return status;
  }
  VekDelayMilliseconds(100);
  status =
      Read(handle, kNvrGlobalReset, &value, "Can't read PHY NVR global reset control register.\n");
  if (status != VEK_SUCCESS) return status;
  if (value & 0x4000) {
    status = Write(handle, kNvrGlobalReset, static_cast<uint16_t>(value & ~0x4000),
                   "Can't write PHY NVR global reset control register.\n");
    if (status != VEK_SUCCESS) return status;
  }
  return Write(handle, kProvisioning2, 0x01FF, "Can't write PHY NVR provisioning 2 register.\n");
}

// The part's status byte.
VekStatus _VekAquantiaGetPhyFlashControl(VekAdapterHandle handle, uint8_t* flashStatus) {
  VekStatus status = _VekAquantiaChangePhyNvrConfig(handle, 1, 0, 0);
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrControl, BufferPart(handle) ? kReadStatusBuffer : kReadStatus,
                 "Can't write command to external PHY.\n");
  if (status != VEK_SUCCESS) return status;
  status = WaitForCommand(handle, kRunning, "Can't read data from PHY.\n");
  if (status != VEK_SUCCESS) return status;
  uint16_t data = 0;
  status =
      Read(handle, kNvrDataLow, &data, "Can't read flash status register from external PHY.\n");
  if (status != VEK_SUCCESS) return status;
  *flashStatus = static_cast<uint8_t>(data);
  return VEK_SUCCESS;
}

// Sets or clears the part's write-enable latch and checks that it took.
VekStatus _VekAquantiaEnablePhyFlashWrite(VekAdapterHandle handle, bool enable) {
  VekStatus status = _VekAquantiaChangePhyNvrConfig(handle, 0, 0, 0);
  if (status != VEK_SUCCESS) return status;
  status =
      Write(handle, kNvrControl, enable ? kWriteEnable : kWriteDisable, "Can't write command.\n");
  if (status != VEK_SUCCESS) return status;
  uint8_t flashStatus = 0;
  status = _VekAquantiaGetPhyFlashControl(handle, &flashStatus);
  if (status != VEK_SUCCESS) {
    Error("Can't read PHY flash control word.\n");
    return status;
  }
  if (((flashStatus & kStatusWriteEnabled) != 0) != enable) {
    Error("Can't change flash write state.\n");
    return VEK_CONFIGURATION_FAILED;
  }
  return VEK_SUCCESS;
}

// Write disable on every part that has the latch; its status is not needed.
void DisableWrite(VekAdapterHandle handle) {
  if (!BufferPart(handle)) (void)_VekAquantiaEnablePhyFlashWrite(handle, false);
}

// Waits until the part is no longer busy, up to the checks given.
VekStatus WaitWhileBusy(VekAdapterHandle handle, uint32_t checks, uint32_t intervalUs) {
  for (uint32_t i = 0; i < checks; ++i) {
    if (!_VekAquantiaIsPhyFlashBusy(handle)) return VEK_SUCCESS;
    VekDelayMicroseconds(intervalUs);
  }
  return VEK_TIMEOUT_ERROR;
}

// Switches the buffer part to 256-byte pages, from its next power-up.
VekStatus _VekAquantiaChangePhyFlashPageSizeAt45bd041(VekAdapterHandle handle) {
  VekStatus status = _VekAquantiaChangePhyNvrConfig(handle, 3, 0, 0);
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrDataLow, 0x802A, "Can't write data low word.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrDataHigh, 0x00A6, "Can't write data low word.\n");
  if (status != VEK_SUCCESS) return status;
  return Write(handle, kNvrControl, kPageSize256, "Can't write command.\n");
}

VekStatus _VekAquantiaErasePhyFlashWithoutPreparing(VekAdapterHandle handle) {
  VekStatus status = VEK_SUCCESS;
  if (BufferPart(handle)) {
    status = _VekAquantiaChangePhyNvrConfig(handle, 3, 0, 0);
    if (status == VEK_SUCCESS) {
      status = Write(handle, kNvrDataLow, 0x8094, "Can't write data low word.\n");
    }
    if (status == VEK_SUCCESS) {
      status = Write(handle, kNvrDataHigh, 0x009A, "Can't write data low word.\n");
    }
  } else {
    status = _VekAquantiaEnablePhyFlashWrite(handle, true);
    if (status == VEK_SUCCESS) status = _VekAquantiaChangePhyNvrConfig(handle, 0, 0, 0);
  }
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrControl, kChipErase, "Can't write command.\n");
  if (status != VEK_SUCCESS) return status;
  // A failed poll still leaves the erase running; it is reported once the
  // part is idle.
  VekStatus commandStatus = WaitForCommand(handle, kRunning, nullptr);
  status = WaitWhileBusy(handle, kEraseChecks, 100000);
  if (commandStatus != VEK_SUCCESS) return commandStatus;
  if (status != VEK_SUCCESS) return status;
  uint8_t flashStatus = 0;
  status = _VekAquantiaGetPhyFlashControl(handle, &flashStatus);
  if (status != VEK_SUCCESS) {
    Error("Can't read PHY flash control register.\n");
    return status;
  }
  if (flashStatus & kStatusEraseError) {
    Error("Erase error.\n");
    return VEK_FLASH_ERASE_FAILED;
  }
  return VEK_SUCCESS;
}

// The size of a listed part from its id bytes; 0 for any other.
uint32_t FlashSize(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity) {
  switch (manufacturer) {
    case 0x1F:
      switch (memoryType & 0x1F) {
        case 3:
          return 0x40000;
        case 4:
          return 0x80000;
        case 5:
          return 0x100000;
        case 6:
          return 0x200000;
        default:
          return 0;
      }
    case 0x20:
    case 0xC2:
    case 0xEF:
      if (capacity == 0xFF || capacity == 0x15) return 0x200000;
      if (capacity == 0x13) return 0x80000;
      return 0;
    default:
      return 0;
  }
}

// One byte through the interface's single-byte write. The write enable runs
// its own commands through the interface, so the byte command's fields are
// set after it.
VekStatus WriteByte(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  VekStatus status = VEK_SUCCESS;
  if (!BufferPart(handle)) {
    status = _VekAquantiaEnablePhyFlashWrite(handle, true);
    if (status != VEK_SUCCESS) {
      Error("Can't enable write in PHY flash.\n");
      return status;
    }
  }
  status = _VekAquantiaChangePhyNvrConfig(handle, 1, 0, 3);
  if (status != VEK_SUCCESS) return status;
  status = _VekAquantiaSetPhyFlashOffset(handle, offset);
  if (status != VEK_SUCCESS) {
    Error("Can't set required offset for write.\n");
    return status;
  }
  status = Write(handle, kNvrDataLow, value, "Can't set data to write - low word.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrControl, kWriteByte, "Command write to NVR failed.\n");
  if (status != VEK_SUCCESS) return status;
  return WaitForCommand(handle, kRunning, "Can't read PHY NVR control register.\n");
}

uint8_t Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 100 : static_cast<uint8_t>(part * 100 / whole);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Interface steps                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaChangePhyNvrConfig(VekAdapterHandle handle, uint32_t dataBytes,
                                         uint32_t readData, uint32_t addressBytes) {
  uint16_t value = 0;
  VekStatus status = Read(handle, kProvisioning1, &value, "Can't change NVR configuration.\n");
  if (status != VEK_SUCCESS) return status;
  value = static_cast<uint16_t>((value & 0xF88C) | (dataBytes & 7) << 8 | (readData & 7) << 4 |
                                (addressBytes & 3));
  return Write(handle, kProvisioning1, value, "Can't change NVR configuration.\n");
}

VekStatus _VekAquantiaSetPhyFlashOffset(VekAdapterHandle handle, uint32_t address) {
  VekStatus status = Write(handle, kNvrAddressHigh, static_cast<uint16_t>(address >> 16),
                           "Can't set required offset - high word.\n");
  if (status != VEK_SUCCESS) return status;
  return Write(handle, kNvrAddressLow, static_cast<uint16_t>(address),
               "Can't set required offset - low word.\n");
}

bool _VekAquantiaIsPhyFlashBusy(VekAdapterHandle handle) {
  uint8_t flashStatus = 0;
  if (_VekAquantiaGetPhyFlashControl(handle, &flashStatus) != VEK_SUCCESS) {
    Error("Can't read PHY flash control register.\n");
    return true;
  }
  return BufferPart(handle) ? (flashStatus & kBufferReady) == 0 : (flashStatus & kStatusBusy) != 0;
}

/* ------------------------------------------------------------------------ */
/* Ownership: the acquire and release operations                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaPreparePhyFlash(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekAquantiaWaitForNvr(handle);
  if (status != VEK_SUCCESS) {
    Error("Waiting for NVR interface timeout.\n");
    return status;
  }
  status = _VekAquantiaAcquirePhyFlash(handle);
  if (status != VEK_SUCCESS) {
    Error("Can't acquire PHY flash.\n");
    return status;
  }
  if (!BufferPart(handle)) return VEK_SUCCESS;
  uint8_t flashStatus = 0;
  status = _VekAquantiaGetPhyFlashControl(handle, &flashStatus);
  if (status != VEK_SUCCESS) return status;
  if (flashStatus & kBufferPage256) return VEK_SUCCESS;
  Error("PHY flash page size is not supported.\n");
  status = _VekAquantiaChangePhyFlashPageSizeAt45bd041(handle);
  if (status != VEK_SUCCESS) return status;
  Error("PHY flash page size is changed.\n");
  Error("PowerOn reset is required.\n");
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekAquantiaReleasePhyFlash(VekAdapterHandle handle) {
  ENTERING();
  const char* control2 = "Can't write PHY global control 2 register.\n";
  uint16_t value = 0;
  VekStatus status = Read(handle, kGlobalControl2, &value, control2);
  if (status != VEK_SUCCESS) return status;
  value = static_cast<uint16_t>((value & ~0x8000) | 0x0041);
  status = Write(handle, kGlobalControl2, value, control2);
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kGlobalControl2, static_cast<uint16_t>(value | 0x8000), control2);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(250);
  value = static_cast<uint16_t>(value & ~0x8001);
  status = Write(handle, kGlobalControl2, value, control2);
  if (status != VEK_SUCCESS) return status;
  uint16_t control = 0;
  status = Read(handle, kNvrControl, &control, "Can't read PHY NVR control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kNvrControl, control, "Can't write PHY NVR control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kProvisioning3, 0, "Can't write PHY provisioning 3 register.\n");
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(200);
  return Write(handle, kGlobalControl2, static_cast<uint16_t>(value & ~0x0040), control2);
}

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaDetectPhyFlash(VekAdapterHandle handle) {
  ENTERING();
  uint32_t phyId = 0;
  // The id is read for the PHY's sake only; the id command below decides.
  (void)VekGetPhyId(handle, &phyId);
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    Error("Waiting for NVR interface timeout.");
    (void)VekReleasePhyFlashOwnership(handle);  // as far as it goes; the acquire failed
    return status;
  }
  status = _VekAquantiaChangePhyNvrConfig(handle, 4, 0, 0);
  if (status == VEK_SUCCESS) {
    status = Write(handle, kNvrControl, kReadId, "Can't write PHY NVR control register.\n");
  }
  if (status == VEK_SUCCESS) {
    status = WaitForControl(handle, kRunning | kInterfaceBusy, kIdentifyPolls, 1000,
                            "Can't execute NVR command.\n");
    if (status == VEK_TIMEOUT_ERROR) {
      Error("NVR command timed out.\n");
      Error("Can't execute NVR command.\n");
      status = VEK_FLASH_DOES_NOT_EXIST;
    }
  }
  uint16_t low = 0;
  uint16_t high = 0;
  if (status == VEK_SUCCESS) {
    status = Read(handle, kNvrDataLow, &low, "Can't read PHY NVR data low register.\n");
  }
  if (status == VEK_SUCCESS) {
    status = Read(handle, kNvrDataHigh, &high, "Can't read PHY NVR data low register.\n");
  }
  if (status == VEK_SUCCESS) {
    uint8_t manufacturer = static_cast<uint8_t>(low);
    uint8_t memoryType = static_cast<uint8_t>(low >> 8);
    uint8_t capacity = static_cast<uint8_t>(high);
    PhyFlashInfo& flash = handle->Phy.Flash;
    flash.ManufacturerId = manufacturer;
    flash.DeviceId = static_cast<uint32_t>(memoryType) << 8 | capacity;
    flash.Size = FlashSize(manufacturer, memoryType, capacity);
    if (flash.Size != 0) {
      flash.Present = 1;
    } else {
      Error("PHY flash is not available.\n");
      status = VEK_FLASH_DOES_NOT_EXIST;
    }
  }
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* Erase                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaErasePhyFlash(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    Error("Waiting for NVR interface timeout.");
    return status;
  }
  status = _VekAquantiaErasePhyFlashWithoutPreparing(handle);
  DisableWrite(handle);
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* Bytes and words                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  ENTERING();
  bool taken = false;
  if (handle->Phy.Flash.Owned == 0) {
    VekStatus status = VekAcquirePhyFlashOwnership(handle);
    if (status != VEK_SUCCESS) {
      Error("Waiting for NVR interface timeout.\n");
      return status;
    }
    taken = true;
  }
  VekStatus status = _VekAquantiaChangePhyNvrConfig(handle, 1, 1, 3);
  if (status == VEK_SUCCESS) {
    status = _VekAquantiaSetPhyFlashOffset(handle, offset);
    if (status != VEK_SUCCESS) Error("Can't set required offset for read.\n");
  }
  if (status == VEK_SUCCESS) {
    status = Write(handle, kNvrControl, kReadData, "Command write to NVR failed.\n");
  }
  if (status == VEK_SUCCESS) status = WaitForCommand(handle, kRunning | kInterfaceBusy, nullptr);
  uint16_t data = 0;
  if (status == VEK_SUCCESS) {
    status = Read(handle, kNvrDataLow, &data, "Can't read data from NVR interface.\n");
  }
  if (status == VEK_SUCCESS) *value = static_cast<uint8_t>(data);
  if (taken) status = _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
  return status;
}

VekStatus _VekAquantiaWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  ENTERING();
  bool taken = false;
  if (handle->Phy.Flash.Owned == 0) {
    VekStatus status = VekAcquirePhyFlashOwnership(handle);
    if (status != VEK_SUCCESS) {
      Error("ERROR: Failed to acquire PHY NVM ownership\n");
      DisableWrite(handle);
      return status;
    }
    taken = true;
  }
  uint32_t size = 0;
  VekStatus status = VekGetPhyFlashSize(handle, &size);
  if (status != VEK_SUCCESS) {
    Error("Can't get flash size.\n");
  } else if (offset >= size) {
    Error("Specified offset is not in range of flash.\n");
    status = VEK_INVALID_PARAMETER;
  } else {
    status = WriteByte(handle, offset, value);
    DisableWrite(handle);
  }
  if (taken) status = _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
  return status;
}

VekStatus _VekReadPhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  ENTERING();
  uint8_t high = 0;
  uint8_t low = 0;
  VekStatus status = VekReadPhyFlash8(handle, offset, &high);
  if (status != VEK_SUCCESS) {
    Error("Can't read data from PHY flash - high byte.\n");
    return status;
  }
  status = VekReadPhyFlash8(handle, offset + 1, &low);
  if (status != VEK_SUCCESS) {
    Error("Can't read data from PHY flash - low byte.\n");
    return status;
  }
  *value = static_cast<uint16_t>(high << 8 | low);
  return VEK_SUCCESS;
}

VekStatus _VekReadPhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  ENTERING();
  uint16_t high = 0;
  uint16_t low = 0;
  VekStatus status = VekReadPhyFlash16(handle, offset, &high);
  if (status != VEK_SUCCESS) {
    Error("Can't read data from PHY flash - high word.\n");
    return status;
  }
  status = VekReadPhyFlash16(handle, offset + 2, &low);
  if (status != VEK_SUCCESS) {
    Error("Can't read data from PHY flash - low word.\n");
    return status;
  }
  *value = static_cast<uint32_t>(high) << 16 | low;
  return VEK_SUCCESS;
}

VekStatus _VekWritePhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  ENTERING();
  VekStatus status = VekWritePhyFlash8(handle, offset, static_cast<uint8_t>(value >> 8));
  if (status != VEK_SUCCESS) {
    Error("Can't write data to PHY flash - high byte.\n");
    return status;
  }
  status = VekWritePhyFlash8(handle, offset + 1, static_cast<uint8_t>(value));
  if (status != VEK_SUCCESS) Error("Can't write data to PHY flash - low byte.\n");
  return status;
}

VekStatus _VekWritePhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  ENTERING();
  VekStatus status = VekWritePhyFlash16(handle, offset, static_cast<uint16_t>(value >> 16));
  if (status != VEK_SUCCESS) {
    Error("Can't write data to PHY flash - high word.\n");
    return status;
  }
  status = VekWritePhyFlash16(handle, offset + 2, static_cast<uint16_t>(value));
  if (status != VEK_SUCCESS) Error("Can't write data to PHY flash - low word.\n");
  return status;
}

/* ------------------------------------------------------------------------ */
/* Images                                                                   */
/* ------------------------------------------------------------------------ */

namespace {

// [0, length) of the flash into buffer, four bytes a command, the address
// moving on by itself; the caller holds the flash.
VekStatus ReadFromStart(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                        VekProgressCallback progress) {
  VekStatus status = _VekAquantiaChangePhyNvrConfig(handle, 4, 1, 3);
  if (status == VEK_SUCCESS) {
    status = _VekAquantiaSetPhyFlashOffset(handle, 0);
    if (status != VEK_SUCCESS) Error("Can't set required offset for write.\n");
  }
  for (uint64_t i = 0; status == VEK_SUCCESS && i < length; i += 4) {
    status = Write(handle, kNvrControl, kReadData, "Can't write command to NVR.");
    if (status != VEK_SUCCESS) break;
    status = WaitForCommand(handle, kRunning | kInterfaceBusy, nullptr);
    if (status != VEK_SUCCESS) {
      Error("PHY flash read error.");
      break;
    }
    uint16_t data[2] = {};
    status = Read(handle, kNvrDataLow, &data[0], "Can't read data from PHY flash.");
    if (status == VEK_SUCCESS) {
      status = Read(handle, kNvrDataHigh, &data[1], "Can't read data from PHY flash.");
    }
    if (status != VEK_SUCCESS) break;
    for (uint64_t b = 0; b < 4 && i + b < length; ++b) {
      buffer[i + b] = static_cast<uint8_t>(data[b / 2] >> (8 * (b % 2)));
    }
    if (i % 256 == 0 && progress != nullptr) progress(Percent(i, length));
  }
  return status;
}

// The image against what the flash holds now: the page steps end when the
// interface is idle, not when the part has taken the bytes (a part that was
// not erased keeps its zeros). 0, VEK_FLASH_WRITE_FAILED for a byte that
// differs, or the read's failure.
VekStatus ReadBackImage(VekAdapterHandle handle, const uint8_t* image, uint32_t length) {
  if (length == 0) return VEK_SUCCESS;
  uint8_t* stored = static_cast<uint8_t*>(VEK_ALLOCATE(length));
  if (stored == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status = ReadFromStart(handle, stored, length, nullptr);
  for (uint32_t i = 0; status == VEK_SUCCESS && i < length; ++i) {
    if (stored[i] != image[i]) {
      VekMaskedDebugPrint(kErrorMask, "PHY flash byte 0x%X reads back 0x%02X after 0x%02X.\n", i,
                          stored[i], image[i]);
      status = VEK_FLASH_WRITE_FAILED;
    }
  }
  VEK_FREE(stored);
  return status;
}

}  // namespace

VekStatus _VekAquantiaReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                        VekProgressCallback progress) {
  ENTERING();
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    Error("Waiting for NVR interface timeout.\n");
    (void)VekReleasePhyFlashOwnership(handle);  // as far as it goes; the acquire failed
    return status;
  }
  status = ReadFromStart(handle, buffer, length, progress);
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

VekStatus _VekAquantiaWritePhyFlashPageGeneric(VekAdapterHandle handle, uint8_t* buffer,
                                               uint32_t length, uint32_t pageOffset) {
  ENTERING();
  const uint16_t command = BufferPart(handle) ? kPageStepBuffer : kPageStep;
  // Bytes past the image are sent as 0xFF, which programs nothing.
  auto byte = [&](uint64_t q) -> uint16_t { return q < length ? buffer[q] : 0xFF; };
  VekStatus status = VEK_SUCCESS;
  for (uint32_t k = 0; k < kPageSteps; ++k) {
    uint64_t q = uint64_t{pageOffset} + 4 * k;
    uint16_t low = 0xFFFF;
    if (q + 1 < length) {
      low = static_cast<uint16_t>(byte(q) | byte(q + 1) << 8);
    } else if (q < length) {
      low = static_cast<uint16_t>(0xFF00 | byte(q));
    }
    uint16_t high = 0xFFFF;
    if (q + 2 < length) high = static_cast<uint16_t>(byte(q + 2) | byte(q + 3) << 8);
    uint16_t step = k + 1 < kPageSteps ? static_cast<uint16_t>(command | kContinue) : command;
    status = Write(handle, kNvrDataLow, low, nullptr);
    if (status == VEK_SUCCESS) status = Write(handle, kNvrDataHigh, high, nullptr);
    if (status == VEK_SUCCESS) status = Write(handle, kNvrControl, step, nullptr);
    if (status != VEK_SUCCESS) {
      Error("Can't write command to NVR.");
      break;
    }
    status = WaitForCommand(handle, kRunning, nullptr);
    if (status != VEK_SUCCESS) {
      Error("NVR command error.");
      break;
    }
  }
  VekStatus idle = WaitWhileBusy(handle, kPageEndChecks, 100);
  return idle != VEK_SUCCESS ? idle : status;
}

VekStatus _VekAquantiaWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                         uint8_t eraseFirst, VekProgressCallback progress) {
  ENTERING();
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    Error("Waiting for NVR interface timeout.\n");
    return status;
  }
  if (eraseFirst == 1) {
    status = _VekAquantiaErasePhyFlashWithoutPreparing(handle);
    if (status != VEK_SUCCESS) Error("Can't erase PHY flash.\n");
  }
  const uint32_t pages = length == 0 ? 0 : (length - 1) / kPageBytes + 1;
  for (uint32_t n = 0; status == VEK_SUCCESS && n < pages; ++n) {
    const uint32_t page = n * kPageBytes;
    if (!BufferPart(handle)) {
      status = _VekAquantiaEnablePhyFlashWrite(handle, true);
      if (status != VEK_SUCCESS) {
        Error("Can't enable write in PHY flash.\n");
        break;
      }
    }
    status = _VekAquantiaChangePhyNvrConfig(handle, 4, 0, 3);
    if (status != VEK_SUCCESS) break;
    status = _VekAquantiaSetPhyFlashOffset(handle, page);
    if (status != VEK_SUCCESS) {
      Error("Can't set required offset for write.\n");
      break;
    }
    status = _VekAquantiaWritePhyFlashPage(handle, image, length, page);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kErrorMask, "Can't set write PHY flash page 0x%X.\n", page);
      break;
    }
    if (progress != nullptr) progress(Percent(uint64_t{n} * 256, length));
  }
  if (status == VEK_SUCCESS) status = ReadBackImage(handle, image, length);
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  DisableWrite(handle);
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* Reset and firmware version                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaResetPhy(VekAdapterHandle handle) {
  ENTERING();
  const char* message = "Can't write control register.\n";
  uint16_t value = 0;
  VekStatus status = Read(handle, kGlobalControl2, &value, "Can't read control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kGlobalControl2, static_cast<uint16_t>(value | 0x8000), message);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(250);
  status = Read(handle, kStandardControl, &value, "Can't read control register.\n");
  if (status != VEK_SUCCESS) return status;
  status = Write(handle, kStandardControl, static_cast<uint16_t>(value | 0x8000), message);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t poll = 0; poll < kResetPolls; ++poll) {
    status = Read(handle, kStandardControl, &value, "Can't read control register.\n", kPmaDevice);
    if (status != VEK_SUCCESS) return status;
    if ((value & 0x8000) == 0) {
      VekDelayMilliseconds(500);
      VekMaskedDebugPrint(kErrorMask,
                          "GlobalControlRegister check: PHY reset is done after %d ms.\n",
                          static_cast<int>(poll * 100));
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(100);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekAquantiaGetExternalPhyFirmwareVersion(VekAdapterHandle handle, uint16_t* version) {
  ENTERING();
  return Read(handle, kFirmwareVersion, version, "Can't read PHY global control 2 register.\n");
}
