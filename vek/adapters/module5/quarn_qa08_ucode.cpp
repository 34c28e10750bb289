// The qa08 external PHY's processors: the qa09 microcontroller's program
// RAM written word by word through PHY registers, the SBus controller and
// the SerDes lanes loaded by burst writes over the PHY's internal SBus, their
// interrupts, microcode versions, KR training values and the PHY resets.
// Every register here is a clause-45 register of MMD 0x1F unless named.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint8_t kSbusController = 0xFD;
const uint8_t kAllSerdes = 0xFF;
const uint8_t kFirstSerdes = 0x01;

const uint32_t kPolls = 20;
const uint32_t kPollUs = 100;
const uint32_t kMaxQa09Words = 0x8000;
const uint32_t kMicrocodeModule = 9;

#define ENTERING() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s\n", __func__)
#define PHY_MSG(...) VekMaskedDebugPrint(QUARN_DEBUG_PHY, __VA_ARGS__)

VekStatus Rd(VekAdapterHandle handle, uint16_t reg, uint16_t* value) {
  return _VekModuleReadPhyRegister16Ex(handle, QUARN_QA08_VENDOR_MMD, reg, value);
}
VekStatus Wr(VekAdapterHandle handle, uint16_t reg, uint16_t value) {
  return _VekModuleWritePhyRegister16Ex(handle, QUARN_QA08_VENDOR_MMD, reg, value);
}

// A status with its message when it is a failure.
bool Ok(VekStatus status, const char* message) {
  if (status == VEK_SUCCESS) return true;
  PHY_MSG("%s", message);
  return false;
}

}  // namespace

// The processor interrupts used: kind 1 the SBus controller, kind 2 a
// SerDes; the answer passes when (answer & mask) == expected.
struct Qa08Interrupt {
  uint32_t kind;
  uint32_t code;
  uint16_t mask;
  uint16_t expected;
};

static const Qa08Interrupt Global_Qa08Interrupt[7] = {
    {2, 0x3C0000, 0x00FF, 0x0000},  // SerDes CRC check after upload
    {2, 0x3D0000, 0x00FF, 0x003D},  // KR training value read
    {2, 0, 0, 0},                   // SerDes microcode revision
    {2, 0x3F0000, 0, 0},            // SerDes microcode build
    {1, 0, 0, 0},                   // SBus controller microcode revision
    {1, 1, 0, 0},                   // SBus controller microcode build
    {1, 2, 0, 0},                   // SBus controller CRC check after upload
};

namespace {

VekStatus Interrupt(VekAdapterHandle handle, uint8_t receiver, uint32_t row, uint16_t data,
                    uint16_t* answer) {
  const Qa08Interrupt& i = Global_Qa08Interrupt[row];
  return _VekQuarnQa08GetDataFromSbusInterface(handle, receiver, i.kind, i.code, i.mask, i.expected,
                                               data, answer);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* qa09 RAM                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08ExecuteQa09Command(VekAdapterHandle handle, uint16_t command) {
  VekStatus status = Wr(handle, QUARN_QA08_RAM_COMMAND, command);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < kPolls; ++i) {
    uint16_t value = 0;
    status = Rd(handle, QUARN_QA08_RAM_COMMAND, &value);
    if (status != VEK_SUCCESS) return status;
    if ((value & 0x2) == 0) return VEK_SUCCESS;
    VekDelayMicroseconds(kPollUs);
  }
  // A command still running has not moved its word: a read would hand on
  // the data register's old value, a write is not known to be done.
  PHY_MSG("QA09 command 0x%X still running.\n", command);
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnQa08UploadQa09Firmware(VekAdapterHandle handle, uint16_t* words, uint32_t count,
                                          uint8_t hold_in_reset, VekProgressCallback progress) {
  ENTERING();
  if (words == NULL || count == 0) return VEK_INVALID_PARAMETER;
  if (count > kMaxQa09Words) return VEK_FLASH_BAD_IMAGE;
  if (hold_in_reset) {
    VekStatus status = _VekQuarnQa08ResetPhyEx(handle, 5);
    if (status != VEK_SUCCESS) {
      PHY_MSG("Can't reset QA08.\n");
      return status;
    }
  }
  // A failure of the set-up or the words still lets the PHY out of reset.
  VekStatus failure = VEK_SUCCESS;
  uint16_t increment = 0;
  VekStatus status = Rd(handle, QUARN_QA08_RAM_INCREMENT, &increment);
  if (status == VEK_SUCCESS) status = Wr(handle, QUARN_QA08_RAM_INCREMENT, increment | 0x2);
  if (!Ok(status, "Can't set auto incrementation.\n")) failure = status;
  if (failure == VEK_SUCCESS) {
    status = Wr(handle, QUARN_QA08_RAM_ADDRESS, 0);
    if (!Ok(status, "Can't set starting address in PHY QA09 RAM.\n")) failure = status;
  }
  for (uint32_t i = 0; failure == VEK_SUCCESS && i < count; ++i) {
    status = Wr(handle, QUARN_QA08_RAM_WRITE_DATA, words[i]);
    if (status != VEK_SUCCESS) {
      PHY_MSG("Can't write data to QA09 RAM, address %#X.\n", i);
      failure = status;
      break;
    }
    status = _VekQuarnQa08ExecuteQa09Command(handle, 2);
    if (status != VEK_SUCCESS) {
      failure = status;
      break;
    }
    if (progress != NULL && i % 200 == 0)
      progress(static_cast<uint8_t>((100ull * i / count) & 0xFF));
  }
  if (hold_in_reset) {
    status = Wr(handle, QUARN_QA08_RESET_CONTROL, 0);
    if (status != VEK_SUCCESS) return failure != VEK_SUCCESS ? failure : status;
  }
  VekDelayMilliseconds(100);
  uint16_t settle = 0;
  status = Rd(handle, QUARN_QA08_RAM_SETTLE, &settle);
  return failure != VEK_SUCCESS ? failure : status;
}

VekStatus _VekQuarnQa08DownloadQa09Firmware(VekAdapterHandle handle, uint16_t* buffer,
                                            uint32_t* count) {
  ENTERING();
  if (buffer == NULL || count == NULL) return VEK_INVALID_PARAMETER;
  *count = kMaxQa09Words;
  uint16_t increment = 0;
  VekStatus status = Rd(handle, QUARN_QA08_RAM_INCREMENT, &increment);
  if (status == VEK_SUCCESS) status = Wr(handle, QUARN_QA08_RAM_INCREMENT, increment | 0x1);
  if (!Ok(status, "Can't set auto incrementation.\n")) return status;
  status = Wr(handle, QUARN_QA08_RAM_ADDRESS, 0);
  if (!Ok(status, "Can't set starting address in PHY QA09 RAM.\n")) return status;
  for (uint32_t i = 0; i < kMaxQa09Words; ++i) {
    status = _VekQuarnQa08ExecuteQa09Command(handle, 1);
    if (status != VEK_SUCCESS) return status;
    status = Rd(handle, QUARN_QA08_RAM_READ_DATA, &buffer[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* SBus                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08ExecuteSbusRamAccess(VekAdapterHandle handle) {
  uint16_t value = 0;
  for (uint32_t i = 0; i < kPolls; ++i) {
    if (Rd(handle, QUARN_QA08_SBUS_EXECUTE, &value) != VEK_SUCCESS || (value & 0x3) == 0) break;
    VekDelayMicroseconds(kPollUs);
  }
  VekStatus status = Wr(handle, QUARN_QA08_SBUS_EXECUTE, 1);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < kPolls; ++i) {
    status = Rd(handle, QUARN_QA08_SBUS_EXECUTE, &value);
    if (status != VEK_SUCCESS) return status;
    if ((value & 0x3) == 0) {
      PHY_MSG("Command executed correctly.\n");
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(kPollUs);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnQa08WriteSbusBurstIndirect32(VekAdapterHandle handle, uint32_t value) {
  VekStatus status = Wr(handle, QUARN_QA08_SBUS_WRITE_HIGH, static_cast<uint16_t>(value >> 16));
  if (!Ok(status, "Can't write high data word.\n")) return status;
  status = Wr(handle, QUARN_QA08_SBUS_WRITE_LOW, static_cast<uint16_t>(value));
  if (!Ok(status, "Can't write low data word.\n")) return status;
  status = _VekQuarnQa08ExecuteSbusRamAccess(handle);
  Ok(status, "Can't execute SBus command.\n");
  return status;
}

VekStatus _VekQuarnQa08ReadSbusBurstIndirect32(VekAdapterHandle handle, uint32_t* value) {
  VekStatus status = _VekQuarnQa08ExecuteSbusRamAccess(handle);
  if (!Ok(status, "Can't execute SBus command.\n")) return status;
  uint16_t high = 0;
  uint16_t low = 0;
  status = Rd(handle, QUARN_QA08_SBUS_READ_HIGH, &high);
  if (!Ok(status, "Can't read high data word.\n")) return status;
  status = Rd(handle, QUARN_QA08_SBUS_READ_LOW, &low);
  if (!Ok(status, "Can't read low data word.\n")) return status;
  *value = static_cast<uint32_t>(high) << 16 | low;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08WriteSbusIndirect32(VekAdapterHandle handle, uint8_t receiver, uint8_t reg,
                                           uint32_t value) {
  VekStatus status = Wr(handle, QUARN_QA08_SBUS_COMMAND, 0x21);
  if (!Ok(status, "Can't set SBus command.\n")) return status;
  status = Wr(handle, QUARN_QA08_SBUS_ADDRESS, static_cast<uint16_t>(receiver << 8 | reg));
  if (!Ok(status, "Can't set SBus address.\n")) return status;
  status = _VekQuarnQa08WriteSbusBurstIndirect32(handle, value);
  Ok(status, "Can't write data through SBus.\n");
  return status;
}

VekStatus _VekQuarnQa08ReadSbusIndirect32(VekAdapterHandle handle, uint8_t receiver, uint8_t reg,
                                          uint32_t* value) {
  if (value == NULL) return VEK_INVALID_PARAMETER;
  VekStatus status = Wr(handle, QUARN_QA08_SBUS_COMMAND, 0x22);
  if (!Ok(status, "Can't set SBus command.\n")) return status;
  status = Wr(handle, QUARN_QA08_SBUS_ADDRESS, static_cast<uint16_t>(receiver << 8 | reg));
  if (!Ok(status, "Can't set SBus address.\n")) return status;
  status = _VekQuarnQa08ReadSbusBurstIndirect32(handle, value);
  Ok(status, "Can't read data via SBus.\n");
  return status;
}

VekStatus _VekQuarnQa08GetDataFromSbusInterface(VekAdapterHandle handle, uint8_t receiver,
                                                uint32_t kind, uint32_t code, uint16_t mask,
                                                uint16_t expected, uint16_t data,
                                                uint16_t* answer) {
  if (kind != 1 && kind != 2) return VEK_INVALID_PARAMETER;
  bool controller = kind == 1;
  uint32_t request = controller ? code | static_cast<uint32_t>(data) << 16 : code | data;
  VekStatus status =
      _VekQuarnQa08WriteSbusIndirect32(handle, receiver, controller ? 2 : 3, request);
  if (!Ok(status, "Can't set selected interrupt.\n")) return status;
  if (controller) {
    status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 7, 1);
    if (!Ok(status, "Can't select interrupt for SBus module.\n")) return status;
  }
  for (uint32_t i = 0; i < kPolls; ++i) {
    uint32_t value = 0;
    status = _VekQuarnQa08ReadSbusIndirect32(handle, receiver, controller ? 8 : 4, &value);
    if (!Ok(status, "Can't read data via SBus interface.\n")) return status;
    bool busy = controller ? (value & 0x8000) != 0 : ((value >> 16) & 0x1) != 0;
    if (busy) {
      VekDelayMicroseconds(kPollUs);
      continue;
    }
    uint16_t result = static_cast<uint16_t>(controller ? value >> 16 : value);
    if (answer != NULL) *answer = result;
    return (result & mask) == expected ? VEK_SUCCESS : VEK_IO_FAILURE;
  }
  return VEK_TIMEOUT_ERROR;
}

/* ------------------------------------------------------------------------ */
/* SBus and SerDes microcode                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08ConfigureSbusFwUpload(VekAdapterHandle handle) {
  VekStatus status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 1, 0xC0);
  if (!Ok(status, "Can't disable SPICO for SBus.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 1, 0x240);
  if (!Ok(status, "Can't enable IMEM for SBus.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 3, 0x80000000u);
  Ok(status, "Can't set burst upload for SBus.\n");
  return status;
}

VekStatus _VekQuarnQa08ConfigureSerdesFwUpload(VekAdapterHandle handle) {
  VekStatus status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 7, 0x11);
  if (!Ok(status, "Can't disable SPICO for SerDes.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 7, 0x10);
  if (!Ok(status, "Can't clear SPICO reset for SerDes.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 0, 0x40000000u);
  Ok(status, "Can't set burst IMEM upload for SerDes.\n");
  return status;
}

VekStatus _VekQuarnQa08RestoreSbusConfigurationAfterFwUpload(VekAdapterHandle handle) {
  VekStatus status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 1, 0x40);
  if (!Ok(status, "Can't clear IMEM for SBus.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 0x16, 0xC0000);
  if (!Ok(status, "Can't turn on ECC for SBus.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kSbusController, 1, 0x140);
  if (!Ok(status, "Can't enable SPICO for SBus.\n")) return status;
  uint16_t answer = 0;
  status = Interrupt(handle, kSbusController, 6, 0, &answer);
  if (!Ok(status, "Can't read data delivered by interrupt for SBus.\n")) return status;
  if (answer != 1) {
    PHY_MSG("CRC check failed for SBus.\n");
    return VEK_FW_CRC_CALC_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08RestoreSerdesConfigurationAfterFwUpload(VekAdapterHandle handle) {
  VekStatus status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 0, 0);
  if (!Ok(status, "Can't clear IMEM for SerDes.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 0x0B, 0xC0000);
  if (!Ok(status, "Can't turn on ECC for SerDes.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 7, 2);
  if (!Ok(status, "Can't enable SPICO for SerDes.\n")) return status;
  status = _VekQuarnQa08WriteSbusIndirect32(handle, kAllSerdes, 8, 0);
  if (!Ok(status, "Can't enable core interrupt for SerDes.\n")) return status;
  uint16_t answer = 0;
  status = Interrupt(handle, kFirstSerdes, 0, 0, &answer);
  if (status == VEK_IO_FAILURE) {
    // Answered, with a low byte other than 0.
    PHY_MSG("CRC check failed for SerDes.\n");
    return VEK_FW_CRC_CALC_FAILED;
  }
  Ok(status, "Can't read data deilvered by interrupt for SerDes.\n");
  return status;
}

VekStatus _VekQuarnQa08UploadFirmwareIndirect(VekAdapterHandle handle, uint32_t kind,
                                              uint16_t* words, uint32_t count,
                                              VekProgressCallback progress) {
  ENTERING();
  VekStatus status;
  if (kind == 1) {
    status = _VekQuarnQa08ConfigureSbusFwUpload(handle);
  } else if (kind == 2) {
    status = _VekQuarnQa08ConfigureSerdesFwUpload(handle);
  } else {
    status = VEK_INVALID_PARAMETER;
  }
  if (!Ok(status, "Can't configure indirect FW upload for module.\n")) return status;
  status = Wr(handle, QUARN_QA08_SBUS_COMMAND, 0x21);
  if (!Ok(status, "Can't set write operation.\n")) return status;
  status = Wr(handle, QUARN_QA08_SBUS_ADDRESS, kind == 1 ? 0xFD14 : 0xFF0A);
  if (!Ok(status, "Can't set device address for write.\n")) return status;
  uint32_t pairs = count / 2;
  for (uint32_t i = 0; i < pairs; ++i) {
    uint32_t value = words[2 * i] | static_cast<uint32_t>(words[2 * i + 1]) << 16;
    status = _VekQuarnQa08WriteSbusBurstIndirect32(handle, value);
    if (!Ok(status, "Can't burst write data.\n")) return status;
    if (progress != NULL && i % 200 == 0) {
      progress(static_cast<uint8_t>((100ull * i / pairs) & 0xFF));
    }
  }
  status = kind == 1 ? _VekQuarnQa08RestoreSbusConfigurationAfterFwUpload(handle)
                     : _VekQuarnQa08RestoreSerdesConfigurationAfterFwUpload(handle);
  Ok(status, "Can't restore previous configuration.\n");
  return status;
}

/* ------------------------------------------------------------------------ */
/* The microcode module and the upload                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08GetUcodeModuleFromBuffer(VekAdapterHandle handle, uint32_t kind,
                                                uint16_t* module, uint32_t size, uint16_t** ucode,
                                                uint32_t* word_count) {
  (void)handle;
  if (kind < 1 || kind > 3 || module == NULL || ucode == NULL || word_count == NULL) {
    PHY_MSG("Can't get uCode from buffer.\n");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t words = size / 2;
  // Words 1-3 point at the sections, relative to themselves; a section's
  // first word is its length with the header. Nothing may reach past the
  // module, and no section may be shorter than its header.
  if (words <= kind) return VEK_FLASH_BAD_IMAGE;
  uint32_t start = static_cast<uint16_t>(kind + module[kind]);
  if (start >= words) return VEK_FLASH_BAD_IMAGE;
  uint32_t length = module[start];
  uint32_t header = kind == 3 ? 2 : 3;
  if (length < header || start + length > words) return VEK_FLASH_BAD_IMAGE;
  *ucode = module + start + header;
  *word_count = length - header;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08UploadFirmwareModule(VekAdapterHandle handle, uint32_t kind, uint8_t* buffer,
                                            uint32_t size, void* context) {
  ENTERING();
  VekProgressCallback progress = reinterpret_cast<VekProgressCallback>(context);
  VekStatus result = VEK_SUCCESS;
  uint16_t* words = NULL;
  uint16_t* ucode = NULL;
  uint32_t count = 0;
  uint32_t moduleSize = 0;
  result = _VekModuleGetFlashModuleSize(handle, kMicrocodeModule, &moduleSize);
  if (result == VEK_SUCCESS && (buffer == NULL || size == 0)) result = VEK_INVALID_PARAMETER;
  if (result == VEK_SUCCESS) {
    // The words are read from an aligned copy of the caller's bytes.
    words = static_cast<uint16_t*>(_VekAllocateMemory(size + 1, __FILE__, __LINE__));
    if (words == NULL) result = VEK_RESOURCE_UNAVAILABLE;
  }
  if (result == VEK_SUCCESS) {
    memcpy(words, buffer, size);
    if (size < moduleSize) {
      ucode = words;
      count = size / 2;
    } else {
      result = _VekQuarnQa08GetUcodeModuleFromBuffer(handle, kind, words, size, &ucode, &count);
    }
  }
  if (result == VEK_SUCCESS) {
    result = _VekModuleAcquirePhyInterfaceOwnership(handle);
    if (result != VEK_SUCCESS) PHY_MSG("Can't disable link management.\n");
  }
  if (result == VEK_SUCCESS) {
    if (kind == 0 || kind > 3) {
      PHY_MSG("Can't upload PHY FW module.\n");
      result = VEK_INVALID_PARAMETER;
    } else {
      result = kind == 3
                   ? _VekQuarnQa08UploadQa09Firmware(handle, ucode, count, 1, progress)
                   : _VekQuarnQa08UploadFirmwareIndirect(handle, kind, ucode, count, progress);
      if (result != VEK_SUCCESS) PHY_MSG("Can't upload PHY FW module.\n");
    }
  }
  result = _VekFirstFailure(result, _VekModuleReleasePhyInterfaceOwnership(handle));
  _VekFreeMemory(words, __FILE__, __LINE__);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Versions and KR training                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08GetFirmwareVersionSerdes(VekAdapterHandle handle, uint16_t* revision,
                                                uint16_t* build) {
  VekStatus status = Interrupt(handle, kFirstSerdes, 2, 0, revision);
  if (!Ok(status, "Can't read SerDes FW version.\n")) return status;
  status = Interrupt(handle, kFirstSerdes, 3, 0, build);
  Ok(status, "Can't read SerDes build version.\n");
  return status;
}

VekStatus _VekQuarnQa08GetFirmwareVersionSbus(VekAdapterHandle handle, uint16_t* revision,
                                              uint16_t* build) {
  VekStatus status = Interrupt(handle, kSbusController, 4, 0, revision);
  if (!Ok(status, "Can't read SBus FW version.\n")) return status;
  status = Interrupt(handle, kSbusController, 5, 0, build);
  Ok(status, "Can't read SBus build version.\n");
  return status;
}

VekStatus _VekQuarnQa08GetFirmwareVersionEx(VekAdapterHandle handle, uint32_t kind,
                                            PhyFirmwareVersionRecord* version) {
  ENTERING();
  if (version == NULL) return VEK_INVALID_PARAMETER;
  uint16_t revision = 0;
  uint16_t build = 0;
  VekStatus status;
  switch (kind) {
    case 1:
    case 2:
      status = kind == 1 ? _VekQuarnQa08GetFirmwareVersionSbus(handle, &revision, &build)
                         : _VekQuarnQa08GetFirmwareVersionSerdes(handle, &revision, &build);
      if (status != VEK_SUCCESS) return status;
      version->Field[0] = revision | QUARN_PHY_VERSION_VALID;
      version->Field[2] = build | QUARN_PHY_VERSION_VALID;
      version->Field[1] &= ~QUARN_PHY_VERSION_VALID;
      version->Field[3] &= ~QUARN_PHY_VERSION_VALID;
      version->Field[4] &= ~QUARN_PHY_VERSION_VALID;
      return VEK_SUCCESS;
    case 3:
      status = Rd(handle, 0x0000, &revision);
      if (status != VEK_SUCCESS) return status;
      version->Field[0] = revision | QUARN_PHY_VERSION_VALID;
      for (int i = 1; i < 5; ++i) version->Field[i] &= ~QUARN_PHY_VERSION_VALID;
      return VEK_SUCCESS;
    default:
      return VEK_INVALID_PARAMETER;
  }
}

VekStatus _VekQuarnQa08GetFirmwareVersionExString(VekAdapterHandle handle, uint32_t kind,
                                                  char* text, uint32_t size) {
  PhyFirmwareVersionRecord version = {};
  if (text == NULL || size == 0) return VEK_INVALID_PARAMETER;
  // A version that could not be read leaves the text and says so.
  VekStatus status = _VekQuarnQa08GetFirmwareVersionEx(handle, kind, &version);
  if (status != VEK_SUCCESS) return status;
  uint32_t major = version.Field[0] & ~QUARN_PHY_VERSION_VALID;
  if ((version.Field[2] & QUARN_PHY_VERSION_VALID) != 0) {
    VekPrintStringFormattedSafe(text, size, "%-4.4X.%-4.4X", major,
                                version.Field[2] & ~QUARN_PHY_VERSION_VALID);
  } else {
    VekPrintStringFormattedSafe(text, size, "%-4.4X", major);
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa08GetKrTrainingLogs(VekAdapterHandle handle, uint8_t lane, uint16_t* logs) {
  if (logs == NULL) return VEK_INVALID_PARAMETER;
  uint8_t receiver = static_cast<uint8_t>(lane + 1);
  struct Entry {
    uint16_t data;
    uint8_t index;
  };
  // Three rounds (i = 0-2) of these, 0x100 apart.
  static const Entry kRounds[] = {{0xD008, 27}, {0xD009, 30}, {0xD00C, 36}, {0xD00D, 33},
                                  {0xD00A, 13}, {0xD00B, 16}, {0xD00E, 22}, {0xD00F, 19}};
  static const Entry kSingles[] = {
      {0xD004, 26}, {0xD005, 25}, {0xD006, 11}, {0xD003, 1}, {0xD002, 10}};
  // Every value is asked for; the first that could not be read is the
  // result, so that no stale entry passes for a training value.
  VekStatus result = VEK_SUCCESS;
  auto ask = [&](uint16_t data, uint16_t* value) {
    VekStatus status = Interrupt(handle, receiver, 1, data, value);
    if (result == VEK_SUCCESS) result = status;
  };
  for (uint16_t i = 0; i < 3; ++i) {
    for (const Entry& e : kRounds)
      ask(static_cast<uint16_t>(e.data + 0x100 * i), &logs[e.index + i]);
  }
  for (uint16_t j = 0; j < 8; ++j) ask(static_cast<uint16_t>(0xD300 + j), &logs[2 + j]);
  for (const Entry& e : kSingles) ask(e.data, &logs[e.index]);
  return result;
}

/* ------------------------------------------------------------------------ */
/* Resets                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08ResetPhyEx(VekAdapterHandle handle, uint16_t flags) {
  uint16_t value = 0;
  if ((flags & 0x1) != 0) value |= 0x4000;
  if ((flags & 0x2) != 0) value |= 0x8000;
  if ((flags & 0x4) != 0) value |= 0x2000;
  if (value != 0) return Wr(handle, QUARN_QA08_RESET_CONTROL, value);
  if ((flags & 0x8) != 0) return _VekQuarnQa08ResetPhyViaGpio(handle);
  return VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnQa08ResetPhy(VekAdapterHandle handle) {
  return _VekQuarnQa08ResetPhyEx(handle, 15);
}

VekStatus _VekQuarnQa08ResetPhyViaGpio(VekAdapterHandle handle) {
  QuarnHw* hw = QuarnHwOf(handle);
  uint32_t pin = hw->func_caps.mdio_port_num <= 1 ? 16 : 17;
  uint32_t control = _VekReadMacReg(handle, 0x88100 + 4 * pin);
  // The pin must be an output of the expected function.
  if ((control & 0x390) != 0x10) return VEK_ADAPTER_RESET_FAILED;
  for (int i = 0; i < 2; ++i) {
    bool high = ((_VekReadMacReg(handle, 0x8817C) >> pin) & 0x1) != 0;
    VekStatus status = _VekModuleWriteMacRegister32(handle, 0x88184, pin | (high ? 0x40 : 0x60));
    if (status != VEK_SUCCESS) return status;
    VekDelayMilliseconds(100);
  }
  return VEK_SUCCESS;
}
