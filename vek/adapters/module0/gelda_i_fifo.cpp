// Diagnostic access to the on-chip packet buffer (seen as 32-bit words) and
// the descriptor cache, and the firmware version, status and load of the
// generations that carry firmware. Each generation lays its packet buffer out
// differently: the oldest map it straight into the register space, the later
// ones reach it a 16-byte line at a time through the access-control register.
// Sizes are in bytes, ranges and indexes in 32-bit words.

#include <stdint.h>
#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/debug_log.h"

namespace {

constexpr uint32_t kLineMask = ~0xFu;
constexpr uint32_t K = 1024;

constexpr uint32_t kFirmwareTextChars = 30;

uint32_t Reg(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }
VekStatus Put(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(handle, offset, value);
}

// The ga17 family's size codes; any other register value gives 0.
const uint32_t kGa17RxSizes[] = {36 * K, 72 * K, 144 * K, 1 * K,  2 * K,  4 * K,
                                 8 * K,  16 * K, 35 * K,  70 * K, 140 * K};
const uint32_t kGa17TxSizes[] = {20 * K, 40 * K, 80 * K, 1 * K,  2 * K, 4 * K,
                                 8 * K,  16 * K, 19 * K, 38 * K, 76 * K};
constexpr uint32_t kGa17Codes = sizeof(kGa17RxSizes) / sizeof(kGa17RxSizes[0]);
constexpr uint32_t kGa17ManageabilityEnd = 0x9200;  // the fixed end of range kind 4

uint32_t Ga17RxSize(uint32_t code) { return code < kGa17Codes ? kGa17RxSizes[code] : 0; }
uint32_t Ga17TxSize(uint32_t code) { return code < kGa17Codes ? kGa17TxSizes[code] : 0; }

// Base family: the receive and transmit shares of the allocation register.
uint32_t BaseRxBytes(uint32_t pba) { return (pba & 0x3FF) * K; }
uint32_t BaseTxBytes(uint32_t pba) { return (pba >> 16) * K; }

// ga46: three buffers, each a low field plus a field at bit 16.
struct Ga46Sizes {
  uint32_t rx, tx, third;
};
Ga46Sizes Ga46Read(VekAdapterHandle handle) {
  uint32_t a = Reg(handle, kGeldaRxBufferSize);
  uint32_t b = Reg(handle, kGeldaTxBufferSize);
  uint32_t c = Reg(handle, kGeldaThirdBufferSize);
  Ga46Sizes s;
  s.rx = (a & 0x7F) * K + ((a >> 16) & 0x7F) * K;
  s.tx = (b & 0x3F) * K + ((b >> 16) & 0x3F) * K;
  s.third = (c & 0x1F) * K + ((c >> 16) & 0x1F) * K;
  return s;
}

// ga46: the access request for the line that holds byte offset o.
uint32_t Ga46Request(const Ga46Sizes& s, uint32_t o) {
  uint32_t select, address;
  if (o < s.rx) {
    select = 0;
    address = o & kLineMask;
  } else if (o < s.rx + s.tx) {
    select = kGeldaBufferAccessTransmit;
    address = (o - s.rx) & kLineMask;
  } else {
    select = kGeldaBufferAccessThird;
    address = o - (s.rx + s.tx);
  }
  return select | (address & 0xFFFF);
}

// ga20: the four regions in the order an offset is looked up.
struct Region {
  uint32_t start, end;  // bytes
};
void Ga20Regions(VekAdapterHandle handle, Region* regions) {
  uint32_t r = _VekGa20GetRxFifoSize(handle);
  uint32_t mr = _VekGa20GetMngRxFifoSize(handle);
  uint32_t t = _VekGa20GetTxFifoSize(handle);
  uint32_t mt = _VekGa20GetMngTxFifoSize(handle);
  regions[0] = {0, r};                         // kind 0
  regions[1] = {r, r + mr};                    // kind 4
  regions[2] = {r + mr, r + mr + t};           // kind 1
  regions[3] = {r + mr + t, r + mr + t + mt};  // kind 3
}

// Descriptor-cache bytes per transmit and per receive queue.
bool CachePerQueue(uint64_t member, uint32_t* tx, uint32_t* rx) {
  if (member == 60) {
    *tx = 1024;
    *rx = 1024;
  } else if (member == 62) {
    *tx = 512;
    *rx = 512;
  } else if (member >= 64) {
    *tx = 384;
    *rx = 256;
  } else {
    *tx = 0;
    *rx = 0;
    return false;
  }
  return true;
}

void TraceFirmware(uint32_t mask, const char* text) { VekMaskedDebugPrint(mask, "%s", text); }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Base family (members below 64 except 62)                                 */
/* ------------------------------------------------------------------------ */

uint32_t _VekGeldaGetFifoSize(VekAdapterHandle handle) {
  uint32_t pba = Reg(handle, kGeldaPba);
  uint32_t size = BaseRxBytes(pba) + BaseTxBytes(pba);
  if (handle->MacType == 20 && size > 23551) size = 0x5800;
  return size;
}

VekStatus _VekGeldaGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                                uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t pba = Reg(handle, kGeldaPba);
  uint32_t rx = BaseRxBytes(pba);
  if (fifo == 0) {
    *start = 0;
    *end = rx / 4;
  } else {
    *start = rx / 4;
    *end = (rx + BaseTxBytes(pba)) / 4;
  }
  return VEK_SUCCESS;
}

// Member 60 sees the buffer through a 4 KiB page of the window.
static uint32_t BaseWindowOffset(VekAdapterHandle handle, uint32_t offset) {
  if (handle->MacType != 60) return kGeldaBufferWindow + offset;
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferPage, offset >> 12));
  return kGeldaBufferWindow + (offset & 0xFFF);
}

VekStatus _VekGeldaReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (index >= _VekGeldaGetFifoSize(handle) / 4) return VEK_INVALID_PARAMETER;
  *value = Reg(handle, BaseWindowOffset(handle, 4 * index));
  return VEK_SUCCESS;
}

// Member 60 takes writes a whole 16-byte line at a time: the line is read,
// the word replaced and the four words written back in order.
VekStatus _VekGeldaWriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (index >= _VekGeldaGetFifoSize(handle) / 4) return VEK_INVALID_PARAMETER;
  uint32_t at = BaseWindowOffset(handle, 4 * index);
  if (handle->MacType != 60) {
    GELDA_RETURN_ON_FAILURE(Put(handle, at, value));
    return VEK_SUCCESS;
  }
  uint32_t line = at & kLineMask;
  uint32_t words[4];
  for (uint32_t i = 0; i < 4; ++i) words[i] = Reg(handle, line + 4 * i);
  words[index & 3] = value;
  for (uint32_t i = 0; i < 4; ++i) GELDA_RETURN_ON_FAILURE(Put(handle, line + 4 * i, words[i]));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* ga46 family (member 62)                                                  */
/* ------------------------------------------------------------------------ */

uint32_t _VekGa46GetFifoSize(VekAdapterHandle handle) {
  Ga46Sizes s = Ga46Read(handle);
  return s.rx + s.tx + s.third;
}

VekStatus _VekGa46GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  Ga46Sizes s = Ga46Read(handle);
  if (fifo == 0) {
    *start = 0;
    *end = s.rx / 4;
  } else if (fifo == 2) {
    *start = (s.rx + s.tx) / 4;
    *end = (s.rx + s.tx + s.third) / 4;
  } else {
    *start = s.rx / 4;
    *end = (s.rx + s.tx) / 4;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGa46ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  Ga46Sizes s = Ga46Read(handle);
  uint32_t o = 4 * index;
  if (index >= (s.rx + s.tx + s.third) / 4) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(
      Put(handle, kGeldaBufferAccess, Ga46Request(s, o) | kGeldaBufferAccessRequest));
  *value = Reg(handle, kGeldaBufferData + 4 * (index & 3));
  return VEK_SUCCESS;
}

VekStatus _VekGa46WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  Ga46Sizes s = Ga46Read(handle);
  uint32_t o = 4 * index;
  if (index >= (s.rx + s.tx + s.third) / 4) return VEK_INVALID_PARAMETER;
  uint32_t request = Ga46Request(s, o);
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, request | kGeldaBufferAccessRequest));
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferData + 4 * (index & 3), value));
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, request | kGeldaBufferAccessCommit));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* ga17 family (members 64 to 67)                                           */
/* ------------------------------------------------------------------------ */

uint32_t _VekGa17GetRxFifoSize(VekAdapterHandle handle) {
  return Ga17RxSize(Reg(handle, kGeldaRxBufferSize));
}

uint32_t _VekGa17GetTxFifoSize(VekAdapterHandle handle) {
  return Ga17TxSize(Reg(handle, kGeldaTxBufferSize));
}

uint32_t _VekGa17DecodeRxFifoSizeFromEeprom(VekAdapterHandle handle, uint32_t port) {
  static const uint16_t kWords[] = {0x13, 0x93, 0xD3, 0x113};
  uint16_t word = 0;
  // A size: a word that cannot be read sizes no buffer.
  if (_VekModuleReadEeprom16(handle, port < 4 ? kWords[port] : 0, &word) != VEK_SUCCESS) return 0;
  return Ga17RxSize((word >> 8) & 0xF);
}

// The receive buffers of every enabled port together.
uint32_t _VekGa17GetCombinedRxFifoSize(VekAdapterHandle handle) {
  static const uint32_t kEnableBits[] = {1u << 2, 1u << 8, 1u << 12, 1u << 16};
  uint32_t enables = Reg(handle, kGeldaFunctionState);
  uint32_t size = 0;
  for (uint32_t port = 0; port < 4; ++port) {
    if ((enables & kEnableBits[port]) != 0) {
      size += _VekGa17DecodeRxFifoSizeFromEeprom(handle, port);
    }
  }
  return size;
}

uint32_t _VekGa17GetFifoSize(VekAdapterHandle handle) {
  return _VekGa17GetRxFifoSize(handle) + _VekGa17GetTxFifoSize(handle);
}

VekStatus _VekGa17GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t rx = _VekGa17GetRxFifoSize(handle);
  if (fifo == 0) {
    *start = 0;
    *end = rx / 4;
  } else if (fifo == 4) {
    *start = _VekGa17GetCombinedRxFifoSize(handle) / 4;
    *end = kGa17ManageabilityEnd;
  } else {
    *start = rx / 4;
    *end = rx / 4 + _VekGa17GetTxFifoSize(handle) / 4;
  }
  return VEK_SUCCESS;
}

// Select 0 is this port's receive buffer, 4 the receive buffer as one
// piece, any other select this port's transmit buffer.
VekStatus _VekGa17ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t index,
                                     uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t rx = _VekGa17GetRxFifoSize(handle);
  uint32_t tx = _VekGa17GetTxFifoSize(handle);
  if (index >= (rx + tx) / 4) return VEK_INVALID_PARAMETER;
  uint32_t o = 4 * index;
  uint32_t port = _VekGeldaGetLanPort(handle);
  uint32_t address, select = 0;
  if (fifo == 0) {
    address = rx * port + (o & kLineMask);
  } else if (fifo == 4) {
    address = o & kLineMask;
  } else {
    address = tx * port + ((o - rx) & kLineMask);
    select = fifo << 19;
  }
  GELDA_RETURN_ON_FAILURE(
      Put(handle, kGeldaBufferAccess, kGeldaBufferAccessRequest | select | (address & 0x3FFFF)));
  *value = Reg(handle, kGeldaBufferData + 4 * (index & 3));
  return VEK_SUCCESS;
}

VekStatus _VekGa17ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t fifo = 4 * index >= _VekGa17GetRxFifoSize(handle) ? 1 : 0;
  return _VekGa17ReadSelectedFifo32(handle, fifo, index, value);
}

VekStatus _VekGa17WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  uint32_t rx = _VekGa17GetRxFifoSize(handle);
  uint32_t tx = _VekGa17GetTxFifoSize(handle);
  if (index >= (rx + tx) / 4) return VEK_INVALID_PARAMETER;
  uint32_t o = 4 * index;
  uint32_t port = _VekGeldaHw(handle)->lan_function;
  uint32_t address, select;
  if (o < rx) {
    address = rx * port + (o & kLineMask);
    select = 0;
  } else {
    address = tx * port + ((o - rx) & kLineMask);
    select = kGeldaBufferAccessTransmit;
  }
  uint32_t control = select | (address & 0x3FFFF);
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, control | kGeldaBufferAccessRequest));
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferData + 4 * (index & 3), value));
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, control | kGeldaBufferAccessCommit));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* ga20 family (members above 67)                                           */
/* ------------------------------------------------------------------------ */

uint32_t _VekGa20GetRxFifoSize(VekAdapterHandle handle) {
  return (Reg(handle, kGeldaRxBufferSize) & 0x3F) * K;
}

uint32_t _VekGa20GetMngRxFifoSize(VekAdapterHandle handle) {
  return ((Reg(handle, kGeldaRxBufferSize) >> 6) & 0x3F) * K;
}

uint32_t _VekGa20GetTxFifoSize(VekAdapterHandle handle) {
  uint32_t v = Reg(handle, kGeldaTxBufferSize);
  return ((v & 0x3F) + ((v >> 6) & 0x3F) + ((v >> 12) & 0x3F) + ((v >> 18) & 0x3F)) * K;
}

uint32_t _VekGa20GetMngTxFifoSize(VekAdapterHandle handle) {
  return ((Reg(handle, kGeldaTxBufferSize) >> 24) & 0x3F) * K;
}

uint32_t _VekGa20GetFifoSize(VekAdapterHandle handle) {
  return _VekGa20GetRxFifoSize(handle) + _VekGa20GetMngRxFifoSize(handle) +
         _VekGa20GetTxFifoSize(handle) + _VekGa20GetMngTxFifoSize(handle);
}

VekStatus _VekGa20GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  Region regions[4];
  Ga20Regions(handle, regions);
  Region range;
  switch (fifo) {
    case 0:
      range = regions[0];
      break;
    case 4:
      range = regions[1];
      break;
    case 1:
      range = regions[2];
      break;
    case 3:
      range = regions[3];
      break;
    default:  // nothing: the empty range at the end
      range = {regions[3].end, regions[3].end};
      break;
  }
  *start = range.start / 4;
  *end = range.end / 4;
  return VEK_SUCCESS;
}

VekStatus _VekGa20FifoAccess32(VekAdapterHandle handle, uint8_t write, uint32_t index,
                               uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  Region regions[4];
  Ga20Regions(handle, regions);
  bool found = false;
  for (const Region& region : regions) {
    if (index >= region.start / 4 && index < region.end / 4) found = true;
  }
  if (!found) return VEK_INVALID_PARAMETER;
  uint32_t o = 4 * index;
  uint32_t line = o & 0x3FFF0;
  GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, line | kGeldaBufferAccessRequest));
  if (write == 0) {
    *value = Reg(handle, kGeldaBufferData + (o & 0xC));
  } else {
    GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferData + (o & 0xC), *value));
    GELDA_RETURN_ON_FAILURE(Put(handle, kGeldaBufferAccess, line | kGeldaBufferAccessCommit));
  }
  return VEK_SUCCESS;
}

VekStatus _VekGa20ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  return _VekGa20FifoAccess32(handle, 0, index, value);
}

VekStatus _VekGa20WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  return _VekGa20FifoAccess32(handle, 1, index, &value);
}

// The buffer is one address space here: the select changes nothing.
VekStatus _VekGa20ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t index,
                                     uint32_t* value) {
  (void)fifo;
  return _VekGa20FifoAccess32(handle, 0, index, value);
}

/* ------------------------------------------------------------------------ */
/* Descriptor cache (members above 59)                                      */
/* ------------------------------------------------------------------------ */

uint32_t _VekGeldaGetDescriptorCacheSize(VekAdapterHandle handle) {
  uint32_t tx = 0, rx = 0;
  if (!CachePerQueue(handle->MacType, &tx, &rx)) return 0;
  return _VekModuleGetTxQueueCount(handle) * tx + _VekModuleGetRxQueueCount(handle) * rx;
}

VekStatus _VekGeldaGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                           uint32_t* end) {
  if (start == nullptr || end == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t tx = 0, rx = 0;
  if (!CachePerQueue(handle->MacType, &tx, &rx)) return VEK_NOT_IMPLEMENTED;
  uint32_t receive = _VekModuleGetRxQueueCount(handle) * rx;
  if (side == 0) {
    *start = 0;
    *end = receive / 4;
  } else {
    *start = receive / 4;
    *end = _VekGeldaGetDescriptorCacheSize(handle) / 4;
  }
  return VEK_SUCCESS;
}

// The cache is seen through 4 KiB windows, one page of 1024 words at a
// time; from member 64 on each port's part starts 768 words further on.
VekStatus _VekGeldaReadDescriptorCache32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (index >= _VekGeldaGetDescriptorCacheSize(handle) / 4) return VEK_INVALID_PARAMETER;
  uint64_t member = handle->MacType;
  uint32_t tx = 0, rx = 0;
  CachePerQueue(member, &tx, &rx);
  uint32_t receiveEnd = _VekModuleGetRxQueueCount(handle) * rx / 4;
  uint32_t page = kGeldaRxCachePage, window = kGeldaRxCacheWindow;
  uint32_t n = index;
  if (n >= receiveEnd) {
    n -= receiveEnd;
    page = kGeldaTxCachePage;
    window = kGeldaTxCacheWindow;
  }
  if (member >= 64) n += _VekGeldaGetLanPort(handle) * 768;
  GELDA_RETURN_ON_FAILURE(Put(handle, page, (Reg(handle, page) & ~3u) | (n / 1024)));
  *value = Reg(handle, window + 4 * (n % 1024));
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Firmware                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekGa20GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  if (status == nullptr) {
    VekMaskedDebugPrint(GELDA_TRACE_FLASH, "Error: _VekGa20GetFirmwareStatus returned %x\n", 1u);
    return VEK_INVALID_PARAMETER;
  }
  uint32_t value = 0;
  VekStatus result = _VekModuleReadMacRegister32(handle, kGeldaFwsm, &value);
  if (result != VEK_SUCCESS) {
    VekMaskedDebugPrint(GELDA_TRACE_FLASH, "Error: _VekGa20GetFirmwareStatus returned %x\n",
                        result);
    return result;
  }
  if ((value & (1u << 15)) != 0) {
    TraceFirmware(GELDA_TRACE_FLASH, "Firmware is valid.\n");
    *status = 0;
  } else {
    TraceFirmware(GELDA_TRACE_FLASH, "Firmware is corrupted!.\n");
    *status = 1;
  }
  return VEK_SUCCESS;
}

// The firmware's revision word sits 0x290 bytes into the 4 KiB block that
// EEPROM word 0x10 points at.
VekStatus _VekGa20GetFirmwareVersion(VekAdapterHandle handle, char* version) {
  constexpr uint32_t kMessages = GELDA_TRACE_FLASH | GELDA_TRACE_EEPROM;
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekModuleGetFlashProgrammingMode(handle) == 2) {
    TraceFirmware(kMessages, "Flash not present");
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  uint16_t pointer = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x10, &pointer);
  if (status != VEK_SUCCESS) {
    TraceFirmware(kMessages, "Error reading EEPROM");
    return status;
  }
  uint16_t revision = 0;
  status = _VekModuleReadFlash16(handle, (pointer & 0x7FFFu) * 4096 + 0x290, &revision);
  if (status != VEK_SUCCESS) {
    TraceFirmware(GELDA_TRACE_FLASH | 0x800000u, "Error reading FLASH");
    return status;
  }
  VekPrintStringFormattedSafe(version, kFirmwareTextChars + 1, "REV:%d.%d", revision >> 8,
                              revision & 0xFF);
  return VEK_SUCCESS;
}

// EEPROM word 0x51 points at a pointer to the firmware's record, whose
// words 5 to 7 hold its date and revision.
VekStatus _VekGa18GetFirmwareVersion(VekAdapterHandle handle, char* version) {
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0, record = 0;
  uint16_t words[3] = {};
  VekStatus status = _VekModuleReadEeprom16(handle, 0x51, &pointer);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, pointer + 1u, &record);
  for (uint32_t i = 0; i < 2 && status == VEK_SUCCESS; ++i) {
    status = _VekModuleReadEeprom16(handle, record + 5u + i, &words[i]);
  }
  if (status != VEK_SUCCESS) {
    TraceFirmware(GELDA_TRACE_FLASH | GELDA_TRACE_EEPROM, "Failed to read EEPROM.");
    return status;
  }
  // A failing last read still leaves the text formatted.
  status = _VekModuleReadEeprom16(handle, record + 7u, &words[2]);
  if (status != VEK_SUCCESS) {
    TraceFirmware(GELDA_TRACE_FLASH | GELDA_TRACE_EEPROM, "Failed to read EEPROM.");
  }
  VekPrintStringFormattedSafe(version, kFirmwareTextChars + 1, "DATE:%d-%d-%d REV:%d.%d",
                              words[0] >> 8, words[0] & 0xFF, words[1] & 0xFF, words[2] >> 8,
                              words[2] & 0xFF);
  return status;
}

// The hardware code reads the image as 32-bit words; an image that is not
// on a word boundary is handed over through an aligned copy.
VekStatus _VekGa21LoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t* words = reinterpret_cast<uint32_t*>(image);
  void* copy = nullptr;
  if (image != nullptr && reinterpret_cast<uintptr_t>(image) % alignof(uint32_t) != 0 &&
      size != 0 && size % 4 == 0) {
    copy = _VekGeldaAllocateMemory(size);
    if (copy == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    memcpy(copy, image, size);
    words = static_cast<uint32_t*>(copy);
  } else if (image != nullptr && reinterpret_cast<uintptr_t>(image) % alignof(uint32_t) != 0) {
    words = nullptr;  // refused by the length check before any word is read
  }
  int result = gelda_load_firmware(_VekGeldaHw(handle), words, size);
  _VekGeldaFreeMemory(copy);
  switch (result) {
    case GELDA_SUCCESS:
      return VEK_SUCCESS;
    case GELDA_ERR_CONFIG:
      return VEK_FEATURE_NOT_ENABLED_IN_HW;
    case GELDA_ERR_INVALID_ARGUMENT:
      return VEK_INVALID_PARAMETER;
    default:
      return VEK_HOST_INTERFACE_COMMAND_FAILURE;
  }
}
