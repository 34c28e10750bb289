// The NVM's MAC addresses per LAN port, which port an adapter is, and the
// version texts and ETrack identifier of the NVM.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint16_t kPortSwapWord = 0x21;
constexpr uint32_t kVersionTextBytes = 64;
const uint16_t kGa17PortBase[4] = {0, 0x80, 0xC0, 0x100};

VekStatus ReadWords(AdapterStructure* adapter, uint32_t first, uint8_t* address) {
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t word = 0;
    VekStatus status = _VekModuleReadEeprom16(adapter, first + i, &word);
    if (status != VEK_SUCCESS) return status;
    address[2 * i] = static_cast<uint8_t>(word);
    address[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  return VEK_SUCCESS;
}

// The three words are written in order whatever happens to one of them;
// the first failure is the answer.
VekStatus WriteWords(AdapterStructure* adapter, uint32_t first, const uint8_t* address) {
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t word = static_cast<uint16_t>(address[2 * i] | address[2 * i + 1] << 8);
    VekStatus written = _VekModuleWriteEeprom16(adapter, first + i, word);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}

// The second address of the members that store one (*first 0 for the
// others); member 62 finds it through a pointer word, whose failed read is
// the answer.
VekStatus SecondAddressWord(AdapterStructure* adapter, uint32_t port, uint32_t* first) {
  *first = 0;
  switch (adapter->MacType) {
    case 11:
      *first = 0x9B;
      return VEK_SUCCESS;
    case 20:
    case 40:
      *first = port == 1 ? 0x52 : 0x42;
      return VEK_SUCCESS;
    case 30:
      *first = 0x80;
      return VEK_SUCCESS;
    case 62: {
      uint16_t pointer = 0;
      VekStatus status = _VekModuleReadEeprom16(adapter, port == 1 ? 0x59 : 0x56, &pointer);
      if (status == VEK_SUCCESS) *first = pointer + 9u;
      return status;
    }
    default:
      return VEK_SUCCESS;
  }
}

uint32_t PciFunction(AdapterStructure* adapter) {
  return VEK_LOCATION_FUNCTION(adapter->Location) & 3u;
}

}  // namespace

namespace {

// The adapter's LAN port. On members 20 and 60-63 word 0x21 decides whether
// the ports are swapped: when it cannot be read the port is not known, and
// the read's status is the answer (port 1 taken for port 0 would store and
// read the address without port 1's inversion). Above member 63 the word is
// read but plays no part.
VekStatus LanPort(AdapterStructure* adapter, uint32_t* port) {
  uint64_t member = adapter->MacType;
  *port = 0;
  if (member > 63) {
    *port = (_VekReadMacReg(adapter, kGeldaStatus) >> 2) & 3;
  } else if (member >= 53 && member <= 59) {
    return VEK_SUCCESS;
  } else {
    *port = VEK_LOCATION_FUNCTION(adapter->Location);
  }
  if (member == 20 || member > 59) {
    uint16_t word = 0;
    VekStatus status = _VekModuleReadEeprom16(adapter, kPortSwapWord, &word);
    if (member > 63) return VEK_SUCCESS;
    if (status != VEK_SUCCESS) return status;
    if ((word & (1u << 12)) != 0) *port = *port == 0 ? 1 : 0;
  }
  return VEK_SUCCESS;
}

}  // namespace

// A port that cannot be told is answered with the status of the read that
// failed (no port number is that large).
uint32_t _VekGeldaGetLanPort(VekAdapterHandle handle) {
  uint32_t port = 0;
  VekStatus status = LanPort(handle, &port);
  return status == VEK_SUCCESS ? port : status;
}

VekStatus _VekGeldaReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address) {
  uint32_t port = 0;
  VekStatus status = LanPort(handle, &port);
  if (status != VEK_SUCCESS) return status;
  if (index == 0) {
    status = ReadWords(handle, 0, address);
  } else if (index == 2) {
    uint32_t first = 0;
    status = SecondAddressWord(handle, port, &first);
    if (status != VEK_SUCCESS) return status;
    if (first == 0) return VEK_INVALID_PARAMETER;
    return ReadWords(handle, first, address);
  } else if (index == 6) {
    // The address behind a pointer that could not be read is none.
    uint16_t pointer = 0;
    status = _VekModuleReadEeprom16(handle, kGeldaNvmAlternatePointer, &pointer);
    if (status == VEK_SUCCESS) status = ReadWords(handle, pointer, address);
  } else {
    return VEK_INVALID_PARAMETER;
  }
  if (status == VEK_SUCCESS && port == 1) address[5] ^= 0x01;
  return status;
}

// Port 1 stores its address with bit 0 of the last byte inverted; the
// inversion is made on a copy, so that the caller's address stays as given.
VekStatus _VekGeldaWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address) {
  uint32_t port = 0;
  GELDA_RETURN_ON_FAILURE(LanPort(handle, &port));
  uint8_t stored[6];
  memcpy(stored, address, sizeof(stored));
  if (index == 0) {
    if (port == 1) stored[5] ^= 0x01;
    return WriteWords(handle, 0, stored);
  }
  if (index == 2) {
    uint32_t first = 0;
    VekStatus status = SecondAddressWord(handle, port, &first);
    if (status != VEK_SUCCESS) return status;
    if (first == 0) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
    return WriteWords(handle, first, stored);
  }
  return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
}

VekStatus _VekIGa17ReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address) {
  uint32_t port = 0;
  GELDA_RETURN_ON_FAILURE(LanPort(handle, &port));
  uint32_t first = 0;
  if (index == 0) {
    first = kGa17PortBase[port & 3];
  } else if (index == 6) {
    uint16_t pointer = 0;
    VekStatus status = _VekModuleReadEeprom16(handle, kGeldaNvmAlternatePointer, &pointer);
    if (status != VEK_SUCCESS) return status;
    first = pointer + 3u * port;
  } else {
    return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  }
  // An address with a word that could not be read is no address: the first
  // failure ends the read.
  return ReadWords(handle, first, address);
}

VekStatus _VekIGa17WriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address) {
  if (index != 0) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  uint64_t member = handle->MacType;
  uint32_t port = 0;
  GELDA_RETURN_ON_FAILURE(LanPort(handle, &port));
  // Every write is made; the first failure is the answer, so that a mirror
  // that took does not hide an address that did not.
  VekStatus status = VEK_SUCCESS;
  auto keep = [&status](VekStatus step) {
    if (status == VEK_SUCCESS) status = step;
  };
  if (member == 68 && (_VekReadMacReg(handle, kGeldaGa20NvmControl) & (1u << 6)) == 0) {
    for (uint32_t i = 0; i < 6; ++i) keep(_VekModuleWriteFlash8(handle, i, address[i]));
  } else {
    keep(WriteWords(handle, kGa17PortBase[port & 3], address));
    if (member <= 64) return status;
  }
  uint16_t pointer = 0;
  VekStatus read = _VekModuleReadEeprom16(handle, kGeldaNvmAlternatePointer, &pointer);
  keep(read);
  if (read == VEK_SUCCESS && pointer != 0 && pointer != 0xFFFF) {
    keep(WriteWords(handle, pointer + 3u * PciFunction(handle), address));
  }
  return status;
}

VekStatus _VekGeldaGetEepromVersion(VekAdapterHandle handle, char* version) {
  if (!VEK_HANDLE_VALID(handle) || version == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t words[4] = {};  // words 3, 8, 9 and 5
  const uint32_t offsets[4] = {3, 8, 9, 5};
  for (uint32_t i = 0; i < 4; ++i) {
    VekStatus status = _VekModuleReadEeprom16(handle, offsets[i], &words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  uint16_t word3 = words[0];
  uint16_t word8 = words[1];
  uint16_t word9 = words[2];
  uint16_t word5 = words[3];
  uint64_t member = handle->MacType;
  if (member > 64) {
    if (word5 == 0xFFFF) return VEK_NOT_IMPLEMENTED;
    VekPrintStringFormattedSafe(version, kVersionTextBytes, "%x.%x", word5 >> 12, word5 & 0xFF);
    return VEK_SUCCESS;
  }
  if (member <= 49) {
    if (member < 11) return VEK_NOT_IMPLEMENTED;
    if ((word3 & (1u << 11)) == 0) {
      VekPrintStringFormattedSafe(version, kVersionTextBytes, "%04x%04x", word8, word9);
      return VEK_SUCCESS;
    }
    if (word8 != 0xFFFF || word9 != 0xFFFF) {
      VekPrintStringFormattedSafe(version, kVersionTextBytes, "%d.%d.%d", word8 >> 12,
                                  (word8 >> 4) & 0xFF, word8 & 0xF);
      return VEK_SUCCESS;
    }
  }
  if (word5 == 0xFFFF) return VEK_NOT_IMPLEMENTED;
  VekPrintStringFormattedSafe(version, kVersionTextBytes, "%d.%d", (word5 >> 12) & 7,
                              (word5 >> 4) & 0xFF);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetOtpVersion(VekAdapterHandle handle, char* version) {
  GeldaFwVersion fw = {};
  int result = gelda_read_invm_version(_VekGeldaHw(handle), &fw);
  // The hardware code's negative codes are no library status.
  if (result != GELDA_SUCCESS) return VEK_EEPROM_READ_FAILED;
  VekPrintStringFormattedSafe(version, kVersionTextBytes, "%d%d.%d-%d", fw.invm_major >> 4,
                              fw.invm_major & 0xF, fw.invm_minor, fw.invm_image_type);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId) {
  GeldaFwVersion fw = {};
  // An identifier pieced together from words that could not be read is none.
  if (gelda_read_fw_version(_VekGeldaHw(handle), &fw) != GELDA_SUCCESS) {
    return VEK_EEPROM_READ_FAILED;
  }
  if (eTrackId != nullptr) *eTrackId = fw.etrack_id;
  return VEK_SUCCESS;
}

// The high half is written only after the low half took, so a failed first
// word leaves both as they were; the failing write's status is the answer.
VekStatus _VekGeldaWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId) {
  VekStatus status = _VekModuleWriteEeprom16(handle, 0x42, static_cast<uint16_t>(eTrackId));
  if (status != VEK_SUCCESS) return status;
  return _VekModuleWriteEeprom16(handle, 0x43, static_cast<uint16_t>(eTrackId >> 16));
}

VekStatus _VekGeldaGetOriginalETrackIdOffset(uint32_t* offset) {
  if (offset != nullptr) *offset = 0;
  return VEK_SUCCESS;
}
