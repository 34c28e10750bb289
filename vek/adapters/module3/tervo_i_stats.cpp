// Statistics, the maximum packet size, diagnostic access to the packet FIFO
// and the descriptor caches (with the ta02 receive DMA memory), and the
// traceability word.

#include <string.h>

#include "vek/adapters/module3/module3.h"
#include "vek/src/debug_log.h"

namespace {

void Add32(VekAdapterHandle handle, uint64_t* counters, int counter, uint32_t reg) {
  counters[counter] += _VekReadMacReg(handle, reg);
}

void Add64(VekAdapterHandle handle, uint64_t* counters, int counter, uint32_t low, uint32_t high) {
  uint64_t value = _VekReadMacReg(handle, low);
  value |= static_cast<uint64_t>(_VekReadMacReg(handle, high)) << 32;
  counters[counter] += value;
}

// The checks, and the counters as they were before this read (saved).
VekStatus StatisticsPrologue(VekAdapterHandle handle, void* buffer, uint32_t length,
                             uint64_t* saved) {
  if (length < TERVO_STATISTICS_BYTES) return VEK_NOT_ENOUGH_SPACE;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(saved, _VekTervoInterface(handle)->Statistics, TERVO_STATISTICS_BYTES);
  (void)_VekTervoUpdateTxRxStatistics(handle, 1, 1);
  (void)_VekTervoGetHwStatFailures(handle);
  return VEK_SUCCESS;
}

// What a controller that went away on the way gave is no count: the block
// keeps the counters it had and the caller is told; otherwise they are
// copied out.
VekStatus StatisticsEpilogue(VekAdapterHandle handle, void* buffer, const uint64_t* saved) {
  uint64_t* c = _VekTervoInterface(handle)->Statistics;
  if (tervo_removed(_VekTervoHw(handle))) {
    memcpy(c, saved, TERVO_STATISTICS_BYTES);
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  memcpy(buffer, c, TERVO_STATISTICS_BYTES);
  return VEK_SUCCESS;
}

void PerQueue(VekAdapterHandle handle, uint64_t* c, bool ta01) {
  for (int i = 0; i < 16; ++i) {
    uint32_t q = static_cast<uint32_t>(i);
    Add32(handle, c, 91 + i, 0x1030 + 64 * q);
    Add32(handle, c, 123 + i, 0x1034 + 64 * q);
    Add32(handle, c, 107 + i, 0x6030 + 64 * q);
    Add32(handle, c, 139 + i, ta01 ? 0x6034 + 64 * q : 0x8700 + 8 * q);
  }
}

}  // namespace

VekStatus _VekTervoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit,
                                        uint8_t receive) {
  uint64_t* c = _VekTervoInterface(handle)->Statistics;
  if (transmit) Add32(handle, c, 81, 0x40D4);
  if (receive) Add32(handle, c, 80, 0x40D0);
  return VEK_SUCCESS;
}

uint32_t _VekTervoGetHwStatFailures(VekAdapterHandle handle) {
  uint64_t* c = _VekTervoInterface(handle)->Statistics;
  Add32(handle, c, 0, 0x4000);
  return static_cast<uint32_t>(c[0]);
}

VekStatus _VekTervoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t length) {
  uint64_t saved[TERVO_STATISTICS_BYTES / 8];
  VekStatus status = StatisticsPrologue(handle, buffer, length, saved);
  if (status != VEK_SUCCESS) return status;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint64_t* c = block->Statistics;
  Add32(handle, c, 1, 0x4004);
  Add32(handle, c, 2, 0x4008);
  Add32(handle, c, 3, 0x4010);
  Add32(handle, c, 13, 0x4034);
  Add32(handle, c, 14, 0x4038);
  Add32(handle, c, 15, 0x4040);
  Add32(handle, c, 16, 0x3F60);
  Add32(handle, c, 17, 0x41A4);
  Add32(handle, c, 18, 0x3F68);
  Add32(handle, c, 19, 0x41A8);
  for (int i = 0; i < 10; ++i) Add32(handle, c, 52 + i, 0x405C + 4 * static_cast<uint32_t>(i));
  Add64(handle, c, 62, 0x4088, 0x408C);
  Add64(handle, c, 63, 0x4090, 0x4094);
  Add64(handle, c, 79, 0x40C0, 0x40C4);
  for (int i = 0; i < 6; ++i) Add32(handle, c, 72 + i, 0x40A4 + 4 * static_cast<uint32_t>(i));
  Add32(handle, c, 78, 0xCF90);
  for (int i = 0; i < 8; ++i) Add32(handle, c, 82 + i, 0x40D8 + 4 * static_cast<uint32_t>(i));
  Add32(handle, c, 90, 0x4120);
  for (int i = 0; i < 8; ++i) {
    uint32_t t = 4 * static_cast<uint32_t>(i);
    Add32(handle, c, 64 + i, 0x3FC0 + t);
    Add32(handle, c, 5 + i, 0x3FA0 + t);
    Add32(handle, c, 20 + i, 0x3F00 + t);
    Add32(handle, c, 28 + i, 0x4140 + t);
    Add32(handle, c, 36 + i, 0x3F20 + t);
    Add32(handle, c, 44 + i, 0x4160 + t);
  }
  PerQueue(handle, c, false);
  TervoHw* hw = &block->Hw;
  if (adapter->MacType == TERVO_MACTYPE_TA04 && !hw->mac.fixed_link) {
    uint16_t low = 0, high = 0;
    (void)tervo_read_phy_reg(hw, 0xE810, 3, &low);
    (void)tervo_read_phy_reg(hw, 0xE811, 3, &high);
    c[195] += static_cast<uint64_t>(high & 0x1F) << 16 | low;
    (void)tervo_read_phy_reg(hw, 0xE820, 3, &low);
    (void)tervo_read_phy_reg(hw, 0xE821, 3, &high);
    c[194] += static_cast<uint64_t>(high) << 16 | low;
  }
  return StatisticsEpilogue(handle, buffer, saved);
}

VekStatus _VekTervoTa01GetAdapterStatistics(VekAdapterHandle handle, void* buffer,
                                            uint32_t length) {
  uint64_t saved[TERVO_STATISTICS_BYTES / 8];
  VekStatus status = StatisticsPrologue(handle, buffer, length, saved);
  if (status != VEK_SUCCESS) return status;
  uint64_t* c = _VekTervoInterface(handle)->Statistics;
  uint64_t missed = 0;
  for (int i = 0; i < 8; ++i) {
    uint32_t value = _VekReadMacReg(handle, 0x3FA0 + 4 * static_cast<uint32_t>(i));
    c[5 + i] += value;
    missed += value;
  }
  c[4] += missed;
  c[58] += _VekReadMacReg(handle, 0x4074);
  if (c[58] >= missed) c[58] -= missed;
  uint32_t v59 = _VekReadMacReg(handle, 0x4078);
  c[59] += v59;
  c[60] += _VekReadMacReg(handle, 0x407C);
  if (c[60] >= v59) c[60] -= v59;
  Add32(handle, c, 1, 0x4004);
  Add32(handle, c, 2, 0x4008);
  Add32(handle, c, 3, 0x4010);
  Add32(handle, c, 13, 0x4034);
  Add32(handle, c, 14, 0x4038);
  Add32(handle, c, 15, 0x4040);
  Add32(handle, c, 16, 0x3F60);
  Add32(handle, c, 17, 0xCF60);
  Add32(handle, c, 18, 0x3F68);
  Add32(handle, c, 19, 0xCF68);
  for (int i = 0; i < 6; ++i) Add32(handle, c, 52 + i, 0x405C + 4 * static_cast<uint32_t>(i));
  Add32(handle, c, 61, 0x4080);
  Add32(handle, c, 62, 0x408C);
  Add32(handle, c, 63, 0x4094);
  for (int i = 0; i < 6; ++i) Add32(handle, c, 72 + i, 0x40A4 + 4 * static_cast<uint32_t>(i));
  Add32(handle, c, 78, 0xCF90);
  Add32(handle, c, 79, 0x40C4);
  for (int i = 0; i < 8; ++i) Add32(handle, c, 82 + i, 0x40D8 + 4 * static_cast<uint32_t>(i));
  Add32(handle, c, 90, 0x4120);
  for (int i = 0; i < 8; ++i) {
    uint32_t t = 4 * static_cast<uint32_t>(i);
    Add32(handle, c, 64 + i, 0x3FC0 + t);
    Add32(handle, c, 20 + i, 0x3F00 + t);
    Add32(handle, c, 28 + i, 0xCF00 + t);
    Add32(handle, c, 36 + i, 0x3F20 + t);
    Add32(handle, c, 44 + i, 0xCF20 + t);
  }
  PerQueue(handle, c, true);
  return StatisticsEpilogue(handle, buffer, saved);
}

VekStatus _VekTervoClearAdapterStatistics(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  (void)tervo_clear_hw_cntrs(&block->Hw);
  memset(block->Statistics, 0, sizeof(block->Statistics));
  return VEK_SUCCESS;
}

VekStatus _VekTervoCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t value = adapter->MacType == TERVO_MACTYPE_TA01 ? 8128u : 0x3E00u;
  uint32_t largest = VekGetMaximumContiguousAllocationSize();
  if (largest < value) value = largest;
  adapter->LargestTransferSize = value;
  // The record's maximum is what VekGetMaxPacketSize answers.
  adapter->MaxPacketSize = value;
  if (size != nullptr) *size = value;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* FIFO and descriptor caches                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetFifoRange(VekAdapterHandle handle, uint32_t which, uint32_t* start,
                                uint32_t* size) {
  if (start == nullptr || size == nullptr) return VEK_INVALID_PARAMETER;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  switch (which) {
    case 0:
      *start = 0;
      *size = block->RxPacketBufferSize / 4;
      return VEK_SUCCESS;
    case 3:
    case 4:
      return VEK_NOT_IMPLEMENTED;
    default:
      *start = block->RxPacketBufferSize / 4;
      *size = _VekModuleGetFifoSize(handle) / 4;
      return VEK_SUCCESS;
  }
}

namespace {

// The control and data registers of a FIFO dword and its address.
bool FifoPlace(VekAdapterHandle handle, uint32_t index, uint32_t receiveWidth,
               uint32_t transmitWidth, uint32_t* control, uint32_t* data, uint32_t* address) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint64_t offset = 4ull * index;
  if (offset >= _VekModuleGetFifoSize(handle)) return false;
  uint32_t o = static_cast<uint32_t>(offset);
  if (o < block->RxPacketBufferSize) {
    *control = 0x3600;
    *data = 0x3610 + o % receiveWidth;
    *address = o & 0x7FFF0;
  } else {
    o -= block->RxPacketBufferSize;
    *control = 0xC600;
    *data = 0xC610 + o % transmitWidth;
    *address = o & 0x7FFF0;
    if (adapter->MacType == TERVO_MACTYPE_TA02) *address *= 2;
  }
  return true;
}

}  // namespace

VekStatus _VekTervoReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t receiveWidth,
                              uint32_t transmitWidth, uint32_t* value) {
  uint32_t control = 0, data = 0, address = 0;
  if (!FifoPlace(handle, index, receiveWidth, transmitWidth, &control, &data, &address))
    return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleWriteMacRegister32(handle, control, address | 0x40000000);
  if (status != VEK_SUCCESS) return status;
  *value = _VekReadMacReg(handle, data);
  return VEK_SUCCESS;
}

VekStatus _VekTervoWriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t receiveWidth,
                               uint32_t transmitWidth, uint32_t value) {
  uint32_t control = 0, data = 0, address = 0;
  if (!FifoPlace(handle, index, receiveWidth, transmitWidth, &control, &data, &address))
    return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleWriteMacRegister32(handle, control, address);
  if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, data, value);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, control, address | 0x80000000);
  return status;
}

VekStatus _VekTervoTa01ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  return _VekTervoReadFifo32(handle, index, 16, 16, value);
}

VekStatus _VekTervoTa01WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return _VekTervoWriteFifo32(handle, index, 16, 16, value);
}

VekStatus _VekTervoTa02ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  return _VekTervoReadFifo32(handle, index, 32, 16, value);
}

VekStatus _VekTervoTa02WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return _VekTervoWriteFifo32(handle, index, 32, 16, value);
}

namespace {

VekStatus _VekTa01ReadDescriptorCache32Steps(VekAdapterHandle handle, uint32_t index,
                                             uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (index >= _VekModuleGetDescriptorCacheSize(handle) / 4) return VEK_INVALID_PARAMETER;
  TervoAdapterInterface* block = _VekTervoInterface(handle);
  uint32_t rxWords = block->RxDescriptorCacheSize / 4;
  uint32_t control, data, keep;
  if (index < rxWords) {
    control = 0x2F08;
    data = 0x2F10;
    keep = 0xFF8007FF;
  } else {
    index -= rxWords;
    control = 0x7F08;
    data = 0x7F10;
    keep = 0xFFC007FF;
  }
  uint32_t value32 = _VekReadMacReg(handle, control) & keep;
  value32 |= (index / 4) << 11;
  value32 |= 0x800000;
  VekStatus status = _VekModuleWriteMacRegister32(handle, control, value32);
  if (status != VEK_SUCCESS) return status;
  // The data registers hold the word only once the access bit has cleared;
  // an access that never completes hands nothing back.
  bool done = false;
  for (int i = 0; i < 10 && !done; ++i) {
    done = (_VekReadMacReg(handle, control) & 0x800000) == 0;
    if (!done) VekDelayMicroseconds(10);
  }
  if (!done) return VEK_TIMEOUT_ERROR;
  *value = _VekReadMacReg(handle, data + 4 * (index % 4));
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa01ReadDescriptorCache32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  return _VekTervoAnswered(handle, _VekTa01ReadDescriptorCache32Steps(handle, index, value));
}

uint32_t _VekTa02GetReceiveDmaMemorySize(uint32_t type) {
  switch (type) {
    case 1:
      return 540;
    case 2:
      return 336;
    case 3:
    case 8:
      return 128;
    case 4:
      return 2304;
    case 5:
      return 32;
    case 6:
    case 11:
      return 256;
    case 7:
      return 2560;
    case 10:
      return 1024;
    default:
      return 0;
  }
}

uint32_t _VekTa02ReadReceiveDmaMemory(VekAdapterHandle handle, uint32_t index, uint32_t type) {
  uint32_t words;
  if (type == 0 || type == 9 || type > 11)
    words = 1;
  else if (type == 2)
    words = 7;
  else if (type == 4)
    words = 9;
  else if (type == 7)
    words = 5;
  else if (type == 10 || type == 11)
    words = 8;
  else
    words = 4;
  if (index >= _VekTa02GetReceiveDmaMemorySize(type)) return 0;
  // Selects the word; a controller that went away reads all ones in the read that follows.
  (void)_VekModuleWriteMacRegister32(handle, 0x2F30,
                                     (index / words) | (type << 9) | ((index % words) << 9));
  VekDelayMicroseconds(10);
  return _VekReadMacReg(handle, 0x2F34);
}

namespace {

VekStatus _VekTa02ReadDescriptorCache32Steps(VekAdapterHandle handle, uint32_t index,
                                             uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (index >= _VekModuleGetDescriptorCacheSize(handle) / 4) return VEK_INVALID_PARAMETER;
  if (index < _VekTa02GetReceiveDmaMemorySize(1)) {
    *value = _VekTa02ReadReceiveDmaMemory(handle, index, 1);
    return VEK_SUCCESS;
  }
  index -= _VekTervoInterface(handle)->RxDescriptorCacheSize / 4;
  VekStatus status = _VekModuleWriteMacRegister32(handle, 0x82CC, index / 4);
  if (status != VEK_SUCCESS) return status;
  // Bit 31 says the data registers hold the words; a register that reads all
  // ones is a device that no longer answers, not a finished access.
  bool done = false;
  for (int i = 0; i < 100 && !done; ++i) {
    uint32_t v = _VekReadMacReg(handle, 0x82CC);
    done = v != TERVO_REG_GONE && (v & 0x80000000) != 0;
    if (!done) VekDelayMicroseconds(1);
  }
  if (!done) return VEK_TIMEOUT_ERROR;
  *value = _VekReadMacReg(handle, 0x82B0 + 4 * (index % 4));
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa02ReadDescriptorCache32(VekAdapterHandle handle, uint32_t index, uint32_t* value) {
  return _VekTervoAnswered(handle, _VekTa02ReadDescriptorCache32Steps(handle, index, value));
}

/* ------------------------------------------------------------------------ */
/* Traceability                                                             */
/* ------------------------------------------------------------------------ */

namespace {

uint32_t Reversed(uint64_t raw, unsigned low, unsigned high) {
  unsigned width = high - low + 1;
  uint32_t field = static_cast<uint32_t>((raw >> low) & ((1ull << width) - 1));
  return _VekBitSwap(field, width);
}

uint64_t RawUlt(VekAdapterHandle handle, uint32_t low, uint32_t high) {
  return static_cast<uint64_t>(_VekReadMacReg(handle, high)) << 32 | _VekReadMacReg(handle, low);
}

VekStatus Finish(TervoUltData* ult) {
  if (ult->B >= 6 && ult->B <= 12) {
    ult->Valid = 1;
    return VEK_SUCCESS;
  }
  return VEK_NOT_IMPLEMENTED;
}

}  // namespace

VekStatus _VekTervoGetUltData(VekAdapterHandle handle, void* record) {
  if (record == nullptr) return VEK_INVALID_PARAMETER;
  TervoUltData* ult = static_cast<TervoUltData*>(record);
  uint64_t raw = RawUlt(handle, 0x16004, 0x16008);
  if (raw == 0) return VEK_NOT_IMPLEMENTED;
  ult->Raw = raw;
  ult->A = static_cast<uint8_t>(Reversed(raw, 0, 1));
  ult->B = static_cast<uint8_t>(Reversed(raw, 2, 5));
  ult->C = static_cast<uint8_t>(Reversed(raw, 6, 11));
  ult->D = static_cast<uint16_t>(Reversed(raw, 12, 21));
  uint32_t e = Reversed(raw, 22, 35);
  ult->E = e >> 4;
  ult->F = static_cast<uint8_t>(e & 0xF);
  ult->G = static_cast<uint8_t>(Reversed(raw, 36, 42));
  if (ult->G & 0x40) {
    ult->G &= 0x3F;
    ult->GFlag = 1;
  }
  ult->H = static_cast<uint8_t>(Reversed(raw, 43, 49));
  if (ult->H & 0x40) {
    ult->H &= 0x3F;
    ult->HFlag = 1;
  }
  ult->I = static_cast<uint8_t>((raw >> 50) & 1);
  return Finish(ult);
}

VekStatus _VekTervoTa02GetUltData(VekAdapterHandle handle, void* record) {
  if (record == nullptr) return VEK_INVALID_PARAMETER;
  TervoUltData* ult = static_cast<TervoUltData*>(record);
  uint64_t raw = RawUlt(handle, 0x1603C, 0x16040);
  if (raw == 0) return VEK_NOT_IMPLEMENTED;
  ult->Raw = raw;
  ult->A = static_cast<uint8_t>(Reversed(raw, 0, 1));
  ult->B = static_cast<uint8_t>(Reversed(raw, 2, 5));
  ult->C = static_cast<uint8_t>(Reversed(raw, 6, 11));
  ult->D = static_cast<uint16_t>(Reversed(raw, 26, 30));
  ult->E = Reversed(raw, 31, 56);
  ult->G = static_cast<uint8_t>(Reversed(raw, 13, 18));
  ult->GFlag = static_cast<uint8_t>((raw >> 12) & 1);
  ult->H = static_cast<uint8_t>(Reversed(raw, 20, 25));
  ult->HFlag = static_cast<uint8_t>((raw >> 19) & 1);
  ult->I = static_cast<uint8_t>((raw >> 63) & 1);
  return Finish(ult);
}
