// An external PHY with a configuration EEPROM behind it, reached over the
// adapter's two-wire bus (the combined 16-bit register protocol at an even
// device address) or over MDIO at a PHY address: finding the PHY, routing
// the PHY register operations to it, the EEPROM byte by byte and as an
// image, erase, reload, and the PHY firmware version. Also the firmware
// version of the qa07 PHY.
//
// The EEPROM is reached through four PHY registers: command (1 read, 2
// write), status (bit 0 done), byte address, and read and write data.

#include <stdio.h>
#include <string.h>

#include "vek/src/adapter/adapter_interface.h"

namespace {

constexpr uint32_t kEnterMask = 0x10000;
constexpr uint32_t kFoundMask = 0x200;
constexpr uint32_t kErrorMask = 0x180;

constexpr uint16_t kChipId = 0x03E5;
constexpr uint8_t kUsualI2cAddress = 0xBE;
constexpr uint32_t kMdioAddresses = 32;

constexpr uint32_t kChipIdRegister = 0x0000;
constexpr uint32_t kReloadRegister = 0x000D;
constexpr uint32_t kImageWriteMarker = 0x0011;
constexpr uint32_t kImageDoneRegister = 0x0014;
constexpr uint32_t kVersionRegister = 0x0024;
constexpr uint32_t kEepromCommand = 0x5005;
constexpr uint32_t kEepromStatus = 0x5006;
constexpr uint32_t kEepromAddress = 0x5007;
constexpr uint32_t kEepromReadData = 0x5008;
constexpr uint32_t kEepromWriteData = 0x5009;

constexpr uint16_t kCommandRead = 1;
constexpr uint16_t kCommandWrite = 2;
constexpr uint16_t kReloadValue = 0xDEAD;
constexpr uint16_t kImageDoneValue = 0xD232;

constexpr uint32_t kDoneReads = 501;  // 1 ms apart
constexpr uint32_t kProgressStep = 256;
constexpr uint32_t kOwnershipBreak = 512;  // bytes between 5 ms breaks

constexpr uint32_t kVersionPresent = 0x80000000;
constexpr uint32_t kVendorDevice = 0x1E;

#define ENTERING() VekMaskedDebugPrint(kEnterMask, "Entering: %s\n", __func__)

uint8_t Percent(uint64_t part, uint64_t whole) { return static_cast<uint8_t>(part * 100 / whole); }

// Found: the address is kept with the PHY EEPROM's size and presence.
VekStatus Found(VekAdapterHandle handle, uint32_t address) {
  handle->Phy.NvmDeviceAddress = address;
  handle->Phy.Eeprom.Size = 0xFFFF;
  handle->Phy.Eeprom.Present = 1;
  handle->Phy.CortinaDetected = 1;
  VekMaskedDebugPrint(kFoundMask, "Detected Cortina PHY at address 0x%04X\n", address);
  return VEK_SUCCESS;
}

VekStatus NotFound() {
  VekMaskedDebugPrint(kFoundMask, "Unable to detect Cortina PHY!\n");
  return VEK_INVALID_PARAMETER;
}

bool ChipAtI2c(VekAdapterHandle handle, uint8_t address) {
  uint16_t id = 0;
  return VekReadI2CCombined(handle, kChipIdRegister, &id, address) == VEK_SUCCESS && id == kChipId;
}

bool ChipAtMdio(VekAdapterHandle handle) {
  uint16_t id = 0;
  return VekReadPhyRegister16Ex(handle, 0, kChipIdRegister, &id) == VEK_SUCCESS && id == kChipId;
}

// Waits for the EEPROM's done bit; fails with the code given.
VekStatus WaitForDone(VekAdapterHandle handle, VekStatus timeout) {
  for (uint32_t i = 0; i < kDoneReads; ++i) {
    if (i > 0) VekDelayMilliseconds(1);
    uint16_t status = 0;
    VekStatus result = VekReadPhyRegister16(handle, kEepromStatus, &status);
    if (result != VEK_SUCCESS) return result;
    if (status & 1) return VEK_SUCCESS;
  }
  return timeout;
}

// Gives PHY-flash ownership back for 5 ms.
VekStatus Pause(VekAdapterHandle handle) {
  VekStatus status = VekReleasePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  VekDelayMilliseconds(5);
  return VekAcquirePhyFlashOwnership(handle);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Detection                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekCortinaDetectI2CPhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  uint32_t phyId = 0;
  // The id is read for the PHY's sake only; the probes below decide.
  (void)VekGetPhyId(handle, &phyId);
  if (ChipAtI2c(handle, kUsualI2cAddress)) return Found(handle, kUsualI2cAddress);
  for (uint32_t address = 0; address <= 0xFE; address += 2) {
    if (ChipAtI2c(handle, static_cast<uint8_t>(address))) return Found(handle, address);
  }
  return NotFound();
}

VekStatus _VekCortinaDetectMdioPhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  uint32_t phyId = 0;
  // The id is read for the PHY's sake only; the probes below decide.
  (void)VekGetPhyId(handle, &phyId);
  if (ChipAtMdio(handle)) return Found(handle, VekGetPhyAddress(handle));
  for (uint32_t address = 0; address < kMdioAddresses; ++address) {
    if (VekSetPhyAddress(handle, address) != VEK_SUCCESS) continue;
    if (ChipAtMdio(handle)) return Found(handle, address);
  }
  return NotFound();
}

/* ------------------------------------------------------------------------ */
/* Register routers                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekCortinaReadI2CPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  return VekReadI2CCombined(handle, static_cast<uint16_t>(reg), value,
                            static_cast<uint8_t>(handle->Phy.NvmDeviceAddress));
}

VekStatus _VekCortinaWriteI2CPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  return VekWriteI2CCombined(handle, static_cast<uint16_t>(reg), value,
                             static_cast<uint8_t>(handle->Phy.NvmDeviceAddress));
}

VekStatus _VekCortinaReadI2CPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                            uint16_t* value) {
  (void)page;
  return _VekCortinaReadI2CPhyRegister16(handle, reg, value);
}

VekStatus _VekCortinaWriteI2CPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                             uint16_t value) {
  (void)page;
  return _VekCortinaWriteI2CPhyRegister16(handle, reg, value);
}

VekStatus _VekCortinaReadMdioPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  VekStatus status = VekSetPhyAddress(handle, handle->Phy.NvmDeviceAddress);
  if (status != VEK_SUCCESS) return status;
  return VekReadPhyRegister16Ex(handle, 0, reg, value);
}

VekStatus _VekCortinaWriteMdioPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  VekStatus status = VekSetPhyAddress(handle, handle->Phy.NvmDeviceAddress);
  if (status != VEK_SUCCESS) return status;
  return VekWritePhyRegister16Ex(handle, 0, reg, value);
}

uint32_t _VekCortinaGetI2CPhyAddress(VekAdapterHandle handle) {
  ENTERING();
  PhyEepromInfo info = {};
  // Detects when needed; a part not found leaves the recorded address as it was.
  (void)VekGetPhyEepromInfo(handle, &info);
  return handle->Phy.NvmDeviceAddress;
}

/* ------------------------------------------------------------------------ */
/* EEPROM bytes                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekCortinaReadPhyEeprom8Unlocked(VekAdapterHandle handle, uint16_t address,
                                            uint8_t* value) {
  ENTERING();
  VekStatus status = VekWritePhyRegister16(handle, kEepromAddress, address);
  if (status != VEK_SUCCESS) return status;
  status = VekWritePhyRegister16(handle, kEepromCommand, kCommandRead);
  if (status != VEK_SUCCESS) return status;
  status = WaitForDone(handle, VEK_EEPROM_READ_FAILED);
  if (status != VEK_SUCCESS) return status;
  uint16_t data = 0;
  status = VekReadPhyRegister16(handle, kEepromReadData, &data);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint8_t>(data);
  return VEK_SUCCESS;
}

VekStatus _VekCortinaWritePhyEeprom8Unlocked(VekAdapterHandle handle, uint16_t address,
                                             uint8_t value) {
  ENTERING();
  VekStatus status = VekWritePhyRegister16(handle, kEepromAddress, address);
  if (status != VEK_SUCCESS) return status;
  status = VekWritePhyRegister16(handle, kEepromWriteData, value);
  if (status != VEK_SUCCESS) return status;
  status = VekWritePhyRegister16(handle, kEepromCommand, kCommandWrite);
  if (status != VEK_SUCCESS) return status;
  return WaitForDone(handle, VEK_EEPROM_WRITE_FAILURE);
}

VekStatus _VekCortinaReadPhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t* value) {
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekCortinaReadPhyEeprom8Unlocked(handle, static_cast<uint16_t>(address), value);
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

VekStatus _VekCortinaWritePhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t value) {
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekCortinaWritePhyEeprom8Unlocked(handle, static_cast<uint16_t>(address), value);
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

// A blank first byte marks the image invalid, which is all the PHY needs.
VekStatus _VekCortinaErasePhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  return _VekCortinaWritePhyEeprom8(handle, 0, 0);
}

/* ------------------------------------------------------------------------ */
/* EEPROM images                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekCortinaReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t count,
                                        VekProgressCallback progress) {
  ENTERING();
  if (buffer == nullptr && count != 0) return VEK_INVALID_PARAMETER;
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < count; ++i) {
    status = _VekCortinaReadPhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), &buffer[i]);
    if (status != VEK_SUCCESS) break;
    if (i % kProgressStep == 0 && progress != nullptr) progress(Percent(i, count));
    if (i % kOwnershipBreak == 0) {
      status = Pause(handle);
      if (status != VEK_SUCCESS) break;
    }
  }
  return _VekFirstFailure(status, VekReleasePhyFlashOwnership(handle));
}

namespace {

// Bytes [from, to) of the EEPROM against the image, ownership given back
// every 512 bytes as the writes do: 0, VEK_EEPROM_WRITE_FAILURE for a byte
// that differs, or the read's failure. The done bit says a write command
// ended, not what the part stored.
VekStatus ReadBackImage(VekAdapterHandle handle, const uint8_t* buffer, uint32_t from,
                        uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    uint8_t stored = 0;
    VekStatus status = _VekCortinaReadPhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), &stored);
    if (status != VEK_SUCCESS) return status;
    if (stored != buffer[i]) {
      VekMaskedDebugPrint(kErrorMask, "PHY EEPROM byte 0x%04X reads back 0x%02X after 0x%02X\n", i,
                          stored, buffer[i]);
      return VEK_EEPROM_WRITE_FAILURE;
    }
    if (i % kOwnershipBreak == 0 && i != 0) {
      status = Pause(handle);
      if (status != VEK_SUCCESS) return status;
    }
  }
  return VEK_SUCCESS;
}

}  // namespace

// Byte 0 is written 0 first and gets its value last, so that an image whose
// write was cut short never looks valid to the PHY; the rest is read back
// before byte 0 is written, and byte 0 after.
VekStatus _VekCortinaWritePhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                         uint8_t unused, VekProgressCallback progress) {
  (void)unused;
  ENTERING();
  // Nothing to write, and no first byte to put back.
  if (buffer == nullptr || length == 0) return VEK_INVALID_PARAMETER;
  VekStatus status = VekAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  status = VekWritePhyRegister16(handle, kImageWriteMarker, 1);
  if (status != VEK_SUCCESS) {
    (void)VekReleasePhyFlashOwnership(handle);  // given back as far as it goes; the marker failed
    return status;
  }
  // Byte 0 blanked first: a failure here shows in the final write of byte 0.
  (void)_VekCortinaWritePhyEeprom8Unlocked(handle, 0, 0);
  for (uint32_t i = 1; i < length && status == VEK_SUCCESS; ++i) {
    status = _VekCortinaWritePhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), buffer[i]);
    if (status != VEK_SUCCESS) break;
    if (i % kProgressStep == 0 && progress != nullptr) progress(Percent(i, length));
    if (i % kOwnershipBreak == 0) status = Pause(handle);
  }
  if (status == VEK_SUCCESS) status = ReadBackImage(handle, buffer, 1, length);
  if (status == VEK_SUCCESS) status = _VekCortinaWritePhyEeprom8Unlocked(handle, 0, buffer[0]);
  if (status == VEK_SUCCESS) status = ReadBackImage(handle, buffer, 0, 1);
  if (progress != nullptr) progress(100);
  VekStatus closing = VekWritePhyRegister16(handle, kImageWriteMarker, 0);
  if (closing == VEK_SUCCESS)
    closing = VekWritePhyRegister16(handle, kImageDoneRegister, kImageDoneValue);
  closing = _VekFirstFailure(closing, VekReleasePhyFlashOwnership(handle));
  if (status != VEK_SUCCESS) return status;
  if (closing != VEK_SUCCESS) return closing;
  return _VekCortinaReloadPhyEeprom(handle);
}

VekStatus _VekCortinaReloadPhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  VekDelayMilliseconds(100);
  VekStatus status = VekWritePhyRegister16(handle, kReloadRegister, kReloadValue);
  if (status == VEK_SUCCESS) VekDelayMilliseconds(500);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Firmware versions                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekCortinaGetPhyFirmwareVersion(VekAdapterHandle handle, uint16_t* version) {
  ENTERING();
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  // Detection records the address the register operations use.
  // A part not found leaves the version read below to fail on its own.
  if (handle->Functions.GetPhyEepromInfo != nullptr)
    (void)handle->Functions.GetPhyEepromInfo(handle);
  VekStatus status = VekReadPhyRegister16Ex(handle, 0, kVersionRegister, version);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: Can't read PHY global control 2 register.\n");
  }
  return status;
}

VekStatus _VekCortinaGetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                             PhyFirmwareVersionRecord* version) {
  ENTERING();
  if (selector != 0 || version == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t word = 0;
  VekStatus status = _VekCortinaGetPhyFirmwareVersion(handle, &word);
  if (status != VEK_SUCCESS) return status;
  version->Field[0] = kVersionPresent | (word >> 12 & 0xF);
  version->Field[1] = kVersionPresent | (word >> 8 & 0xF);
  version->Field[2] = kVersionPresent | (word & 0xFF);
  version->Field[3] &= ~kVersionPresent;
  version->Field[4] &= ~kVersionPresent;
  return VEK_SUCCESS;
}

namespace {

// The text cut to the buffer and always terminated; a buffer that cannot
// hold it says so.
VekStatus Deliver(const char* version, char* text, uint32_t textSize) {
  size_t length = strlen(version);
  if (textSize == 0) return VEK_NOT_ENOUGH_SPACE;
  size_t copied = length < textSize ? length : textSize - 1;
  memcpy(text, version, copied);
  text[copied] = 0;
  return copied == length ? VEK_SUCCESS : VEK_NOT_ENOUGH_SPACE;
}

uint32_t Value(const PhyFirmwareVersionRecord& version, int i) {
  return version.Field[i] & ~kVersionPresent;
}

}  // namespace

VekStatus _VekCortinaGetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                   char* text, uint32_t textSize) {
  ENTERING();
  if (text == nullptr) return VEK_INVALID_PARAMETER;
  PhyFirmwareVersionRecord version = {};
  VekStatus status = _VekCortinaGetPhyFirmwareVersionEx(handle, selector, &version);
  if (status != VEK_SUCCESS) return status;
  char formatted[48];
  snprintf(formatted, sizeof formatted, "%X.%X.%X", Value(version, 0), Value(version, 1),
           Value(version, 2));
  return Deliver(formatted, text, textSize);
}

VekStatus _VekQa07GetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                          PhyFirmwareVersionRecord* version) {
  ENTERING();
  if (selector != 0 || version == nullptr) return VEK_INVALID_PARAMETER;
  const uint32_t registers[3] = {0x0020, 0xC885, 0xC88F};
  uint16_t value[3] = {};
  for (int i = 0; i < 3; ++i) {
    VekStatus status = VekReadPhyRegister16Ex(handle, kVendorDevice, registers[i], &value[i]);
    if (status != VEK_SUCCESS) return status;
  }
  version->Field[0] = kVersionPresent | (value[0] >> 8);
  version->Field[1] = kVersionPresent | (value[0] & 0xFF);
  version->Field[2] = kVersionPresent | (value[1] >> 4 & 0xF);
  version->Field[3] = kVersionPresent | (value[1] & 0xF);
  version->Field[4] = kVersionPresent | (value[2] & 0xFF);
  return VEK_SUCCESS;
}

VekStatus _VekQa07GetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                char* text, uint32_t textSize) {
  ENTERING();
  if (text == nullptr) return VEK_INVALID_PARAMETER;
  PhyFirmwareVersionRecord version = {};
  VekStatus status = _VekQa07GetPhyFirmwareVersionEx(handle, selector, &version);
  if (status != VEK_SUCCESS) return status;
  char formatted[64];
  snprintf(formatted, sizeof formatted, "%X.%X.%X.%X.%X", Value(version, 0), Value(version, 1),
           Value(version, 2), Value(version, 3), Value(version, 4));
  return Deliver(formatted, text, textSize);
}
