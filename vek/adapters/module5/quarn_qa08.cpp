// The rest of the qa08 external PHY: the 64 KiB EEPROM behind it reached
// through the PHY's own I2C registers under the ownership that makes it
// safe, forward error correction per lane, line, PMA and PCS loopbacks with
// the forced link they need, temperature, fault bits and counters.
// Registers 0xF000 and above are in MMD 0x1F unless an MMD is named.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kEepromSize = 0x10000;
const uint32_t kStatusPolls = 200;

#define ENTERING() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s\n", __func__)
#define EXITING() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Exiting: %s\n", __func__)
#define PHY_MSG(...) VekMaskedDebugPrint(QUARN_DEBUG_PHY, __VA_ARGS__)

VekStatus Rd(VekAdapterHandle handle, uint32_t mmd, uint16_t reg, uint16_t* value) {
  return _VekModuleReadPhyRegister16Ex(handle, mmd, reg, value);
}
VekStatus Wr(VekAdapterHandle handle, uint32_t mmd, uint16_t reg, uint16_t value) {
  return _VekModuleWritePhyRegister16Ex(handle, mmd, reg, value);
}
VekStatus Rd(VekAdapterHandle handle, uint16_t reg, uint16_t* value) {
  return Rd(handle, QUARN_QA08_VENDOR_MMD, reg, value);
}
VekStatus Wr(VekAdapterHandle handle, uint16_t reg, uint16_t value) {
  return Wr(handle, QUARN_QA08_VENDOR_MMD, reg, value);
}

// Read, change some bits, write back; nothing is written when the read
// failed.
VekStatus Modify(VekAdapterHandle handle, uint32_t mmd, uint16_t reg, uint16_t set,
                 uint16_t clear) {
  uint16_t value = 0;
  VekStatus status = Rd(handle, mmd, reg, &value);
  if (status != VEK_SUCCESS) return status;
  return Wr(handle, mmd, reg, static_cast<uint16_t>((value & ~clear) | set));
}

bool Ok(VekStatus status, const char* message) {
  if (status == VEK_SUCCESS) return true;
  PHY_MSG("%s", message);
  return false;
}

uint8_t Percent(uint32_t part, uint32_t whole) {
  return static_cast<uint8_t>((100ull * part / whole) & 0xFF);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* EEPROM ownership                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08PrepareEepromAccess(VekAdapterHandle handle) {
  ENTERING();
  QuarnHw* hw = QuarnHwOf(handle);
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
    return status;
  }
  status = _VekModuleAcquirePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Failed to turn off FW link management.\n");
    (void)_VekModuleReleaseFlashOwnership(handle);  // teardown: the refusal is the result
    return status;
  }
  // The fuse control is kept per adapter, so that two adapters prepared in
  // turn each get their own value back.
  uint16_t fuses = 0;
  status = Rd(handle, QUARN_QA08_FUSE_CONTROL, &fuses);
  if (status == VEK_SUCCESS) {
    hw->shared.qa08_fuses_control = fuses;
    hw->shared.qa08_fuses_saved = 1;
    status = Wr(handle, QUARN_QA08_FUSE_CONTROL, static_cast<uint16_t>(fuses | 0x1));
  }
  if (status == VEK_SUCCESS) {
    VekDelayMilliseconds(200);
    status = Wr(handle, QUARN_QA08_RESET_CONTROL, 0x3000);
  }
  if (status == VEK_SUCCESS) {
    VekDelayMilliseconds(50);
    status = Wr(handle, QUARN_QA08_RESET_CONTROL, 0x2000);
  }
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Can't prepare QA08 EEPROM access.\n");
    // Teardown of a failed preparation: the failure is the result.
    (void)_VekModuleReleasePhyInterfaceOwnership(handle);
    (void)_VekModuleReleaseFlashOwnership(handle);
    return status;
  }
  handle->Phy.Flash.Owned = 1;
  EXITING();
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08ReleaseEepromAccess(VekAdapterHandle handle) {
  ENTERING();
  QuarnHw* hw = QuarnHwOf(handle);
  if (handle->Phy.Flash.Owned != 1) {
    PHY_MSG("Warning. Resources for QA08 EEPROM access are already released.\n");
    return VEK_SUCCESS;
  }
  VekStatus status = Wr(handle, QUARN_QA08_FUSE_CONTROL, hw->shared.qa08_fuses_control);
  if (!Ok(status, "ERROR: Can't restore QA08 fuse control.\n")) return status;
  VekDelayMilliseconds(200);
  status = Wr(handle, QUARN_QA08_RESET_CONTROL, 0);
  if (!Ok(status, "ERROR: Can't release QA08 reset control.\n")) return status;
  status = _VekModuleReleasePhyInterfaceOwnership(handle);
  if (!Ok(status, "ERROR: Failed to turn on FW link management.\n")) return status;
  status = _VekModuleReleaseFlashOwnership(handle);
  if (!Ok(status, "ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n")) {
    return status;
  }
  handle->Phy.Flash.Owned = 0;
  EXITING();
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* EEPROM bytes                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08WaitForEepromOperationCompletion(VekAdapterHandle handle, uint8_t* value) {
  ENTERING();
  VekDelayMicroseconds(100);
  uint16_t word = 0;
  uint32_t state = 0;
  for (uint32_t i = 0; i < kStatusPolls; ++i) {
    VekStatus status = Rd(handle, QUARN_QA08_EEPROM_STATUS, &word);
    // A status that cannot be read is no completion.
    if (status != VEK_SUCCESS) return status;
    state = (word >> 8) & 0x7;
    if (state != 2) {
      PHY_MSG("Operation completed with status code %d.\n", state);
      break;
    }
    VekDelayMicroseconds(200);
  }
  if (value != NULL) *value = static_cast<uint8_t>(word);
  return state == 0 || state == 1 ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnQa08ReadPhyEepromByte(VekAdapterHandle handle, uint16_t address,
                                         uint8_t* value) {
  VekStatus status = Wr(handle, QUARN_QA08_EEPROM_ADDRESS, address);
  if (!Ok(status, "Can't write address to I2C interface.\n")) return status;
  status = Modify(handle, QUARN_QA08_VENDOR_MMD, QUARN_QA08_I2C_COMMAND, 0x100, 0);
  if (status == VEK_SUCCESS) status = _VekQuarnQa08WaitForEepromOperationCompletion(handle, value);
  if (status == VEK_SUCCESS) {
    PHY_MSG("Successful read reom address 0x%04X.\n", address);
  } else {
    PHY_MSG("Read fgailed at address 0x%04X.\n", address);
  }
  return status;
}

VekStatus _VekQuarnQa08WritePhyEepromByte(VekAdapterHandle handle, uint16_t address,
                                          uint8_t value) {
  ENTERING();
  VekStatus status = Wr(handle, QUARN_QA08_EEPROM_ADDRESS, address);
  if (!Ok(status, "Can't write address to I2C interface.\n")) return status;
  status = Modify(handle, QUARN_QA08_VENDOR_MMD, QUARN_QA08_EEPROM_WRITE_DATA, value, 0x00FF);
  if (!Ok(status, "Can't write data to I2C interface.\n")) return status;
  status = Modify(handle, QUARN_QA08_VENDOR_MMD, QUARN_QA08_I2C_COMMAND, 0, 0x100);
  if (!Ok(status, "Can't execute I2C command.\n")) return status;
  uint8_t back = 0;
  status = _VekQuarnQa08WaitForEepromOperationCompletion(handle, &back);
  if (status == VEK_SUCCESS && back != value) {
    // The part reported the write done but holds another byte: a write that
    // did not take is not a success.
    PHY_MSG(
        "Write should be successful at address 0x%04X but values wanted (0x%X) and written "
        "(0x%X) differs.\n",
        address, value, back);
    status = VEK_EEPROM_WRITE_FAILURE;
  }
  if (status == VEK_SUCCESS) {
    PHY_MSG("Successful write to address 0x%04X.\n", address);
  } else {
    PHY_MSG("Write fgailed at address 0x%04X.\n", address);
  }
  return status;
}

VekStatus _VekQuarnQa08ReadPhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t* value) {
  if (address > 0xFFFF || value == NULL) return VEK_INVALID_PARAMETER;
  if (handle->Phy.Flash.Owned == 1) {
    return _VekQuarnQa08ReadPhyEepromByte(handle, static_cast<uint16_t>(address), value);
  }
  VekStatus status = _VekQuarnQa08PrepareEepromAccess(handle);
  if (!Ok(status, "Can't prepare EEPROM access.\n")) return status;
  status = _VekQuarnQa08ReadPhyEepromByte(handle, static_cast<uint16_t>(address), value);
  return _VekFirstFailure(status, _VekQuarnQa08ReleaseEepromAccess(handle));
}

VekStatus _VekQuarnQa08WritePhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t value) {
  if (address > 0xFFFF) return VEK_INVALID_PARAMETER;
  if (handle->Phy.Flash.Owned == 1) {
    return _VekQuarnQa08WritePhyEepromByte(handle, static_cast<uint16_t>(address), value);
  }
  VekStatus status = _VekQuarnQa08PrepareEepromAccess(handle);
  if (!Ok(status, "Can't disable link manageability.\n")) return status;
  status = _VekQuarnQa08WritePhyEepromByte(handle, static_cast<uint16_t>(address), value);
  return _VekFirstFailure(status, _VekQuarnQa08ReleaseEepromAccess(handle));
}

VekStatus _VekQuarnQa08DetectPhyEeprom(VekAdapterHandle handle) {
  uint16_t presence = 0;
  VekStatus status = Rd(handle, QUARN_QA08_EEPROM_PRESENCE, &presence);
  if (!Ok(status, "Can't read EEPROM status.\n")) return status;
  if ((presence & 0x2) == 0) {
    uint8_t first = 0;
    status = _VekQuarnQa08ReadPhyEeprom8(handle, 0, &first);
    if (status != VEK_SUCCESS) return status;
  }
  PHY_MSG("QA08 EEPROM detected..\n");
  handle->Phy.Eeprom.Size = kEepromSize;
  handle->Phy.Eeprom.Present = 1;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08ErasePhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekQuarnQa08PrepareEepromAccess(handle);
  if (!Ok(status, "Can't disable link manageability.\n")) return status;
  for (uint32_t address = 0; address < kEepromSize; ++address) {
    status = _VekQuarnQa08WritePhyEepromByte(handle, static_cast<uint16_t>(address), 0x00);
    if (!Ok(status, "Can't erase byte in QA08s EEPROM.\n")) break;
  }
  return _VekFirstFailure(status, _VekQuarnQa08ReleaseEepromAccess(handle));
}

VekStatus _VekQuarnQa08WritePhyEepromImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                           uint8_t unused, VekProgressCallback progress) {
  (void)unused;
  ENTERING();
  if (image == NULL || length > kEepromSize) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekQuarnQa08PrepareEepromAccess(handle);
  if (!Ok(status, "Can't disable link manageability.\n")) return status;
  for (uint32_t offset = 0; offset < length; ++offset) {
    status = _VekQuarnQa08WritePhyEepromByte(handle, static_cast<uint16_t>(offset), image[offset]);
    if (!Ok(status, "Can't write byte to QA08s EEPROM.\n")) break;
    if (progress != NULL && offset % 200 == 0) progress(Percent(offset, length));
  }
  return _VekFirstFailure(status, _VekQuarnQa08ReleaseEepromAccess(handle));
}

VekStatus _VekQuarnQa08ReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                          VekProgressCallback progress) {
  ENTERING();
  // The part holds 64 KiB behind 16-bit addresses: 1 to 0x10000 bytes.
  if (buffer == NULL || length == 0 || length > kEepromSize) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekQuarnQa08PrepareEepromAccess(handle);
  if (!Ok(status, "Can't disable link manageability.\n")) return status;
  status = _VekQuarnQa08WaitForEepromOperationCompletion(handle, NULL);
  if (Ok(status, "Timeout in waiting for QA08s I2C interface.\n")) {
    for (uint32_t offset = 0; offset < length; ++offset) {
      status =
          _VekQuarnQa08ReadPhyEepromByte(handle, static_cast<uint16_t>(offset), &buffer[offset]);
      if (!Ok(status, "Can't read byte from QA08s EEPROM.\n")) break;
      if (progress != NULL && offset % 200 == 0) progress(Percent(offset, length));
    }
  }
  return _VekFirstFailure(status, _VekQuarnQa08ReleaseEepromAccess(handle));
}

VekStatus _VekQuarnQa08SetEepromAccessParameters(VekAdapterHandle handle, uint32_t a, uint32_t b,
                                                 uint32_t c) {
  ENTERING();
  VekStatus status = Wr(handle, 0xF860, static_cast<uint16_t>((c >> 8) & 0xFF));
  if (status == VEK_SUCCESS) status = Wr(handle, 0xF861, static_cast<uint16_t>(c & 0xFF));
  if (status != VEK_SUCCESS) return status;
  if (b > 0xFFFF) {
    status = Wr(handle, 0xF866, 1);
    if (!Ok(status, "Can't write data to QA09 RAM.\n")) return status;
  }
  status = Wr(handle, 0xF862, static_cast<uint16_t>((b >> 8) & 0xFF));
  if (status == VEK_SUCCESS) status = Wr(handle, 0xF863, static_cast<uint16_t>(b & 0xFF));
  if (status == VEK_SUCCESS) status = Wr(handle, 0xF864, static_cast<uint16_t>((a >> 8) & 0xFF));
  if (status == VEK_SUCCESS) status = Wr(handle, 0xF865, static_cast<uint16_t>(a & 0xFF));
  return status;
}

/* ------------------------------------------------------------------------ */
/* Forward error correction                                                 */
/* ------------------------------------------------------------------------ */

namespace {

struct FecRegisters {
  uint16_t a, b, c, d;
};

FecRegisters FecOf(uint8_t lane, uint8_t side) {
  uint16_t second = side != 0 ? 0x1000 : 0;
  FecRegisters r;
  r.a = static_cast<uint16_t>(lane * 0x2000 + 0xAA + second);
  r.b = static_cast<uint16_t>(r.a + 1);
  r.c = static_cast<uint16_t>(lane * 0x2000 + 0xC8 + second);
  r.d = static_cast<uint16_t>(lane * 0x200 + 0xC100 + second);
  return r;
}

}  // namespace

VekStatus _VekQuarnQa08GetFecMode(VekAdapterHandle handle, uint8_t lane, uint8_t side,
                                  uint32_t* mode) {
  ENTERING();
  if (lane > 4 || mode == NULL) return VEK_INVALID_PARAMETER;
  FecRegisters r = FecOf(lane, side);
  uint16_t a = 0, b = 0, c = 0;
  VekStatus status = Rd(handle, 1, r.b, &b);
  if (status == VEK_SUCCESS) status = Rd(handle, 1, r.c, &c);
  if (status == VEK_SUCCESS) status = Rd(handle, 1, r.a, &a);
  if (status != VEK_SUCCESS) return status;
  uint32_t bits = 0;
  if ((c & 0x4) != 0) {
    bits |= 0x1;
    if ((c & 0x1) != 0) bits |= 0x2;
    if ((c & 0x2) == 0) bits |= 0x4;
  }
  if ((a & 0x1) != 0 && (b & 0x1) != 0) {
    bits |= 0x8;
    if ((a & 0x2) != 0 && (b & 0x2) != 0) bits |= 0x10;
  }
  *mode = bits;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08SetFecMode(VekAdapterHandle handle, uint8_t lane, uint8_t side,
                                  uint32_t mode) {
  ENTERING();
  if (lane > 4) return VEK_INVALID_PARAMETER;
  FecRegisters r = FecOf(lane, side);
  uint16_t a = 0;
  VekStatus status = Rd(handle, 1, r.a, &a);
  if (status != VEK_SUCCESS) return status;
  status = Modify(handle, 1, r.d, 0, 0x1);
  if (status != VEK_SUCCESS) return status;
  uint16_t b = 0;
  if ((mode & 0x8) != 0 && (a & 0x1) != 0) {
    b = 1;
    if ((mode & 0x10) != 0 && (a & 0x2) != 0) b = 3;
  }
  uint16_t c = 0;
  if ((mode & 0x1) != 0) {
    c = (mode & 0x4) != 0 ? 4 : 6;
    if ((mode & 0x2) != 0) c = static_cast<uint16_t>(c + 1);
  }
  status = Wr(handle, 1, r.b, b);
  if (status != VEK_SUCCESS) return status;
  return Wr(handle, 1, r.c, c);
}

/* ------------------------------------------------------------------------ */
/* Loopbacks                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08SetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  ENTERING();
  return enable ? Modify(handle, 3, 0xF010, 0xF000, 0) : Modify(handle, 3, 0xF010, 0, 0xF000);
}

VekStatus _VekQuarnQa08ForceLinkOnPhy(VekAdapterHandle handle) {
  QuarnHw* hw = QuarnHwOf(handle);
  VekStatus status = Modify(handle, 4, 0xF085, 0, 0x8000);
  if (status != VEK_SUCCESS) return status;
  status = Modify(handle, QUARN_QA08_VENDOR_MMD, 0xF003, 0, 0x4040);
  if (status != VEK_SUCCESS) return status;
  // Bit 11 of the PCS controls: a register that cannot be read is left as
  // it is rather than written with a value never read.
  struct Control {
    uint32_t mmd;
    uint16_t reg;
  };
  static const Control kControls[] = {
      {3, 0x2000}, {4, 0x2000}, {4, 0x2200}, {4, 0x2400}, {4, 0x2600}};
  for (const Control& c : kControls) {
    uint16_t value = 0;
    if (Rd(handle, c.mmd, c.reg, &value) != VEK_SUCCESS) continue;
    status = Wr(handle, c.mmd, c.reg, static_cast<uint16_t>(value & ~0x0800));
    if (status != VEK_SUCCESS) return status;
  }
  struct Write {
    uint32_t mmd;
    uint16_t reg;
    uint16_t value;
  };
  static const Write kWrites[] = {{7, 0x0000, 0x0200},
                                  {7, 0x1011, 0x0100},
                                  {7, 0x0000, 0},
                                  {3, 0xF000, 0x8024},
                                  {7, 0x1000, 0x1200}};
  for (const Write& w : kWrites) {
    status = Wr(handle, w.mmd, w.reg, w.value);
    if (status != VEK_SUCCESS) return status;
  }
  uint32_t port = hw->port;
  if (_VekModuleGetFlashProgrammingMode(handle) != 0 || hw->shared.direct_register_access == 1)
    port = 0;
  uint32_t reg = 0x8C260 + 4 * port;
  // The MAC side of the forced link: without it the PHY's loopback carries
  // nothing, so its failure is the result.
  uint32_t value = 0;
  status = _VekQuarnReadMacRegister32Aq(handle, reg, &value);
  if (status == VEK_SUCCESS) {
    status = _VekQuarnWriteMacRegister32Aq(handle, reg, (value & 0xFF48FFFCu) | 0xA0080002u);
  }
  return status;
}

namespace {

struct LoopbackRegister {
  uint32_t mmd;
  uint16_t reg;
};

bool SetLoopback(VekAdapterHandle handle, bool enable, const LoopbackRegister* regs, size_t count,
                 uint16_t bit) {
  if (enable) {
    if (_VekQuarnSetPhyDebugMode(handle, true, false) != VEK_SUCCESS) return false;
    if (_VekQuarnQa08ForceLinkOnPhy(handle) != VEK_SUCCESS) return false;
  }
  for (size_t i = 0; i < count; ++i) {
    VekStatus status = enable ? Modify(handle, regs[i].mmd, regs[i].reg, bit, 0)
                              : Modify(handle, regs[i].mmd, regs[i].reg, 0, bit);
    if (status != VEK_SUCCESS) return false;
  }
  if (enable) return true;
  if (_VekQuarnSetPhyDebugMode(handle, false, false) != VEK_SUCCESS) return false;
  LinkSettings settings = {};
  settings.Size = VEK_LINK_SETTINGS_SIZE;
  // The loopback is off once the bits are clear: the link is then reset
  // with what the adapter has, and the switch carries on whatever the link
  // answers.
  (void)_VekModuleGetLinkSettings(handle, &settings);
  settings.AutoNegEnabled = 1;
  settings.LoopbackMode = 0;
  (void)_VekModuleResetLink(handle, &settings, NULL);
  return true;
}

}  // namespace

bool _VekQuarnQa08SetPmaLoopback(VekAdapterHandle handle, bool enable) {
  ENTERING();
  static const LoopbackRegister kPma[] = {{1, 0x0000}, {1, 0x2000}, {1, 0x4000}, {1, 0x6000}};
  return SetLoopback(handle, enable, kPma, 4, 0x0001);
}

bool _VekQuarnQa08SetPcsLoopback(VekAdapterHandle handle, bool enable) {
  ENTERING();
  static const LoopbackRegister kPcs[] = {{3, 0x0000}, {3, 0x1000}, {3, 0x2000}, {3, 0x2200},
                                          {3, 0x2400}, {3, 0x2600}, {3, 0x3000}, {3, 0x3200},
                                          {3, 0x3400}, {3, 0x3600}};
  return SetLoopback(handle, enable, kPcs, 10, 0x4000);
}

/* ------------------------------------------------------------------------ */
/* Temperature                                                              */
/* ------------------------------------------------------------------------ */

namespace {

// Degrees from a raw byte: 75 below it, held to what a signed byte holds
// so that a hot PHY never reads as a cold one.
int8_t Degrees(uint32_t raw) {
  int32_t degrees = static_cast<int32_t>(raw & 0xFF) - 75;
  return static_cast<int8_t>(degrees > 127 ? 127 : degrees);
}

}  // namespace

VekStatus _VekQuarnQa08GetPhyTemperature(VekAdapterHandle handle, int8_t* degrees) {
  ENTERING();
  if (degrees == NULL) return VEK_INVALID_PARAMETER;
  uint16_t value = 0;
  VekStatus status = Rd(handle, 0xF006, &value);
  if (!Ok(status, "Can't read temperature configuration register.\n")) return status;
  status = Wr(handle, 0xF006, static_cast<uint16_t>(value | 0x8000));
  if (!Ok(status, "Can't write temperature configuration register.\n")) return status;
  uint16_t saved = 0;
  status = Rd(handle, 0xF706, &saved);
  if (!Ok(status, "Can't read temperature configuration register.\n")) return status;
  status = Wr(handle, 0xF706, static_cast<uint16_t>((saved & 0x3FFF) | 0x8000));
  if (!Ok(status, "Can't write temperature configuration register.\n")) return status;
  status = Rd(handle, 0xF705, &value);
  if (!Ok(status, "Can't read temperature configuration register.\n")) return status;
  status = Wr(handle, 0xF705, static_cast<uint16_t>(value | 0x20));
  if (!Ok(status, "Can't write temperature configuration register.\n")) return status;
  VekDelayMilliseconds(50);
  status = Wr(handle, 0xF705, static_cast<uint16_t>(value & ~0x20));
  if (!Ok(status, "Can't write temperature configuration register, trigering failed.\n")) {
    return status;
  }
  uint16_t reading = 0;
  status = Rd(handle, 0xF707, &reading);
  if (!Ok(status, "Can't read temperature.\n")) return status;
  *degrees = Degrees(reading);
  status = Wr(handle, 0xF706, saved);
  Ok(status, "Can't reconfigure PHY.\n");
  return status;
}

VekStatus _VekQuarnQa08GetPhyTemperatureThreshold(VekAdapterHandle handle, int8_t* degrees) {
  ENTERING();
  if (degrees == NULL) return VEK_INVALID_PARAMETER;
  uint16_t value = 0;
  VekStatus status = Rd(handle, 0xF707, &value);
  if (!Ok(status, "Can't read threshold.\n")) return status;
  *degrees = Degrees(value >> 8);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08SetPhyTemperatureThreshold(VekAdapterHandle handle, int8_t degrees) {
  ENTERING();
  uint16_t value = 0;
  VekStatus status = Rd(handle, 0xF707, &value);
  if (!Ok(status, "Can't read temperature configuration register.\n")) return status;
  uint16_t raw = static_cast<uint16_t>(((degrees + 75) & 0xFF) << 8 | (value & 0xFF));
  status = Wr(handle, 0xF707, raw);
  Ok(status, "Can't set threshold.\n");
  return status;
}

VekStatus _VekQuarnQa08ReadThermalData(VekAdapterHandle handle, void* thermal_data) {
  ENTERING();
  if (thermal_data == NULL) return VEK_INVALID_PARAMETER;
  int8_t* record = static_cast<int8_t*>(thermal_data);
  VekStatus status = _VekQuarnQa08GetPhyTemperature(handle, &record[1]);
  if (!Ok(status, "Can't read temperature for thermal data.\n")) return status;
  status = _VekQuarnQa08GetPhyTemperatureThreshold(handle, &record[2]);
  Ok(status, "Can't read threshold for thermal data.\n");
  return status;
}

/* ------------------------------------------------------------------------ */
/* Faults and counters                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08GetTxRxFaults(VekAdapterHandle handle, uint64_t* faults) {
  if (faults == NULL) return VEK_INVALID_PARAMETER;
  static const LoopbackRegister kFaults[19] = {
      {1, 0x0008}, {3, 0x8001}, {3, 0x8003}, {3, 0x8005}, {3, 0x9001}, {3, 0x9002}, {3, 0x9003},
      {3, 0xA000}, {3, 0xA001}, {3, 0xA002}, {3, 0xA200}, {3, 0xA201}, {3, 0xA202}, {3, 0xA400},
      {3, 0xA401}, {3, 0xA402}, {3, 0xA600}, {3, 0xA601}, {3, 0xA602}};
  uint64_t bits = 0;
  for (uint32_t i = 0; i < 19; ++i) {
    uint16_t value = 0;
    VekStatus status = Rd(handle, kFaults[i].mmd, kFaults[i].reg, &value);
    if (status != VEK_SUCCESS) {
      *faults = 0;
      return status;
    }
    if ((value & 0x0800) != 0) bits |= 1ull << (2 * i);
    if ((value & 0x0400) != 0) bits |= 1ull << (2 * i + 1);
  }
  *faults = bits;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08CalculateStatistic(VekAdapterHandle handle, uint16_t reg, bool host_side,
                                          uint64_t* value) {
  if (value == NULL) return VEK_INVALID_PARAMETER;
  uint32_t mmd = host_side ? 4 : 3;
  uint16_t part[3] = {};
  for (uint16_t i = 0; i < 3; ++i) {
    VekStatus status = Rd(handle, mmd, static_cast<uint16_t>(reg + i), &part[i]);
    if (status != VEK_SUCCESS) return status;
  }
  *value = part[0] | static_cast<uint64_t>(part[1]) << 16 | static_cast<uint64_t>(part[2]) << 32;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08ResetStatiscs(VekAdapterHandle handle, uint16_t reg) {
  ENTERING();
  VekStatus status = Modify(handle, 3, reg, 0x4040, 0);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < 20; ++i) {
    uint16_t value = 0;
    status = Rd(handle, 3, reg, &value);
    if (status != VEK_SUCCESS) return status;
    if ((value & 0x40) == 0) return VEK_SUCCESS;
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnQa08ClearStatiscs(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekQuarnQa08ResetStatiscs(handle, 0x8100);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnQa08ResetStatiscs(handle, 0x9010);
  if (status != VEK_SUCCESS) return status;
  // The lanes stop at the first that cannot be cleared; the sums and the
  // counter block are cleared all the same, and that lane is the result.
  VekStatus lanes = VEK_SUCCESS;
  for (uint16_t lane = 0; lane < 4 && lanes == VEK_SUCCESS; ++lane) {
    lanes = _VekQuarnQa08ResetStatiscs(handle, static_cast<uint16_t>(0xA010 + 0x200 * lane));
    if (lanes == VEK_SUCCESS) {
      lanes = _VekQuarnQa08ResetStatiscs(handle, static_cast<uint16_t>(0xB010 + 0x200 * lane));
    }
  }
  static const uint16_t kSums[] = {0xF644, 0xF645, 0xF646, 0xF685, 0xF684};
  for (uint16_t reg : kSums) {
    status = Wr(handle, reg, 0);
    if (status != VEK_SUCCESS) return status;
  }
  Qa08Counters& c = handle->Phy.Qa08;
  c.HostCounterA = 0;
  c.LineCounterA = 0;
  c.HostCounterB = 0;
  c.LineCounterB = 0;
  c.LineCounterC = 0;
  return lanes;
}

VekStatus _VekQuarnQa08GetTxRxStatistics(VekAdapterHandle handle, bool host_side, bool line_side) {
  ENTERING();
  LinkState state = {};
  state.Size = sizeof(state);
  VekStatus linked = _VekQuarnGetLinkStateFromRegisters(handle, &state);
  if (linked != VEK_SUCCESS) return linked;
  uint16_t lineBase = 0xA010;
  uint16_t hostBase = 0x9010;
  switch (state.LinkSpeedDuplex) {
    case 0x80:
      lineBase = hostBase = 0xA010;
      break;
    case 0x4000:
      lineBase = hostBase = 0x8100;
      break;
    case 0x20:
      lineBase = hostBase = 0xB010;
      break;
    default:
      break;
  }
  // Counting on: bit 0 set, bit 1 clear.
  struct Base {
    uint32_t mmd;
    uint16_t reg;
  };
  const Base bases[] = {{3, lineBase}, {4, hostBase}};
  for (const Base& b : bases) {
    uint16_t value = 0;
    VekStatus status = Rd(handle, b.mmd, b.reg, &value);
    if (status != VEK_SUCCESS) return status;
    if ((value & 0x1) == 0) {
      status = Wr(handle, b.mmd, b.reg, static_cast<uint16_t>((value | 0x1) & ~0x2));
      if (status != VEK_SUCCESS) return status;
    }
  }
  Qa08Counters& c = handle->Phy.Qa08;
  uint64_t counter = 0;
  uint16_t v = 0;
  uint16_t w = 0;
  VekStatus status = VEK_SUCCESS;
#define STEP(call)                            \
  do {                                        \
    status = (call);                          \
    if (status != VEK_SUCCESS) return status; \
  } while (0)
  if (host_side) {
    STEP(_VekQuarnQa08CalculateStatistic(handle, static_cast<uint16_t>(hostBase + 17), true,
                                         &counter));
    c.HostCounterA += counter;
    STEP(_VekQuarnQa08CalculateStatistic(handle, static_cast<uint16_t>(hostBase + 20), true,
                                         &counter));
    c.HostCounterB += counter;
    static const uint16_t kHostValues[4] = {0xF60A, 0xF603, 0xF604, 0xF607};
    for (int i = 0; i < 4; ++i) {
      STEP(Rd(handle, kHostValues[i], &v));
      c.HostValues[i] = static_cast<uint16_t>(v * 16);
    }
    STEP(Rd(handle, 0xF646, &v));
    c.HostValue5 = v;
    STEP(Rd(handle, 0xF644, &v));
    STEP(Rd(handle, 0xF645, &w));
    c.HostSum = static_cast<uint32_t>(v) + w;
  }
  if (line_side) {
    STEP(_VekQuarnQa08CalculateStatistic(handle, static_cast<uint16_t>(lineBase + 17), false,
                                         &counter));
    c.LineCounterA += counter;
    STEP(_VekQuarnQa08CalculateStatistic(handle, static_cast<uint16_t>(lineBase + 20), false,
                                         &counter));
    c.LineCounterB += counter;
    STEP(_VekQuarnQa08CalculateStatistic(handle, static_cast<uint16_t>(lineBase + 23), false,
                                         &counter));
    c.LineCounterC += counter;
    STEP(Rd(handle, 0xF60B, &v));
    c.LineValues[0] = static_cast<uint16_t>(v * 16);
    STEP(Rd(handle, 0xF605, &v));
    c.LineValues[1] = static_cast<uint16_t>(v * 16);
    STEP(Rd(handle, 0xF684, &v));
    STEP(Rd(handle, 0xF685, &w));
    c.LineSum = static_cast<uint32_t>(v) + w;
  }
#undef STEP
  return VEK_SUCCESS;
}
