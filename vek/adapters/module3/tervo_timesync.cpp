// The test offloads of the MAC besides IPsec: the 1588 time-sync unit
// (system time, latched packet time stamps, clock rate and offset), MACsec
// link encryption, the CTS/SIA test headers, the CM tag, and the offload
// defaults an adapter gets at initialisation.

#include <stdlib.h>
#include <string.h>

#include "vek/adapters/module3/module3.h"

uint32_t Global_TervoMacSecTestKeyPattern = 0x5A5A5A5Au;

namespace {

uint32_t Reg(VekAdapterHandle handle, uint32_t reg) { return _VekReadMacReg(handle, reg); }
void Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(handle, reg, value);
}
void SetBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  Write(handle, reg, Reg(handle, reg) | bits);
}
void ClearBits(VekAdapterHandle handle, uint32_t reg, uint32_t bits) {
  Write(handle, reg, Reg(handle, reg) & ~bits);
}

uint64_t MacType(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle)->MacType; }
bool Ta05OrLater(VekAdapterHandle handle) {
  uint64_t type = MacType(handle);
  return type >= TERVO_MACTYPE_TA05 && type <= 0x30063;
}

// A latched stamp: the control register's latch bit, then low and high
// word; reading the high word releases the latch.
VekStatus ReadStamp(VekAdapterHandle handle, uint32_t control, uint32_t low, uint32_t high,
                    uint64_t* stamp) {
  if ((Reg(handle, control) & TERVO_STAMP_LATCHED) == 0) {
    if (stamp != nullptr) *stamp = 0;
    return VEK_NO_TIMESTAMP_FOUND;
  }
  uint32_t lowWord = Reg(handle, low);
  uint32_t highWord = Reg(handle, high);
  if (stamp != nullptr) *stamp = static_cast<uint64_t>(highWord) << 32 | lowWord;
  return VEK_SUCCESS;
}

uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

TervoMacSecParams LoadMacSec(VekAdapterHandle handle) {
  MacSecParams block = {};
  (void)VekGetMacSecParams(handle, &block);
  TervoMacSecParams params;
  memcpy(&params, block.Bytes, sizeof(params));
  return params;
}

void StoreMacSec(VekAdapterHandle handle, const TervoMacSecParams& params) {
  MacSecParams block = {};
  (void)VekGetMacSecParams(handle, &block);
  memcpy(block.Bytes, &params, sizeof(params));
  (void)VekSetMacSecParams(handle, &block);
}

uint32_t LowAddressWord(const uint8_t* mac) {
  return static_cast<uint32_t>(mac[0]) | static_cast<uint32_t>(mac[1]) << 8 |
         static_cast<uint32_t>(mac[2]) << 16 | static_cast<uint32_t>(mac[3]) << 24;
}
uint32_t HighAddressWord(const uint8_t* mac) {
  return static_cast<uint32_t>(mac[4]) | static_cast<uint32_t>(mac[5]) << 8;
}

uint32_t Swap32(uint32_t value) { return __builtin_bswap32(value); }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Time sync                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time) {
  uint32_t low = Reg(handle, TERVO_SYSTEM_TIME_LOW);
  uint32_t high = Reg(handle, TERVO_SYSTEM_TIME_HIGH);
  if (time != nullptr) *time = static_cast<uint64_t>(high) << 32 | low;
  return VEK_SUCCESS;
}

VekStatus _VekTervoTimesyncSetSystemTime(VekAdapterHandle handle, uint64_t time) {
  // The unit holds the counter still while both words go in.
  uint32_t saved = Reg(handle, TERVO_TIME_AUX_CONTROL);
  Write(handle, TERVO_TIME_AUX_CONTROL, saved | TERVO_TIME_AUX_HOLD);
  Write(handle, TERVO_SYSTEM_TIME_LOW, static_cast<uint32_t>(time));
  Write(handle, TERVO_SYSTEM_TIME_HIGH, static_cast<uint32_t>(time >> 32));
  Write(handle, TERVO_TIME_AUX_CONTROL, saved);
  return VEK_SUCCESS;
}

VekStatus _VekTervoTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  return ReadStamp(handle, TERVO_TX_STAMP_CONTROL, TERVO_TX_STAMP_LOW, TERVO_TX_STAMP_HIGH, time);
}

VekStatus _VekTervoTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  return ReadStamp(handle, TERVO_RX_STAMP_CONTROL, TERVO_RX_STAMP_LOW, TERVO_RX_STAMP_HIGH, time);
}

VekStatus _VekTervoTimesyncClearTxPacketTimestamp(VekAdapterHandle handle) {
  return ReadStamp(handle, TERVO_TX_STAMP_CONTROL, TERVO_TX_STAMP_LOW, TERVO_TX_STAMP_HIGH,
                   nullptr);
}

VekStatus _VekTervoTimesyncClearRxPacketTimestamp(VekAdapterHandle handle) {
  return ReadStamp(handle, TERVO_RX_STAMP_CONTROL, TERVO_RX_STAMP_LOW, TERVO_RX_STAMP_HIGH,
                   nullptr);
}

VekStatus _VekTervoTimesyncGetRxTimestampSequenceId(VekAdapterHandle handle, uint32_t* sequenceId) {
  uint32_t value = Reg(handle, TERVO_RX_SEQUENCE_ID) >> 16;
  if (sequenceId != nullptr) *sequenceId = value;
  return VEK_SUCCESS;
}

VekStatus _VekTervoCheckValidTimeStamp(VekAdapterHandle handle) {
  uint32_t rx = Reg(handle, TERVO_RX_STAMP_CONTROL);
  if ((rx & TERVO_STAMP_LATCHED) == 0) {
    VekMaskedDebugPrint(0x100000, "Valid Bit not set for Rx: %08X\n", rx);
    return VEK_REGISTER_TEST_FAILED;
  }
  uint32_t tx = Reg(handle, TERVO_TX_STAMP_CONTROL);
  if ((tx & TERVO_STAMP_LATCHED) == 0) {
    VekMaskedDebugPrint(0x100000, "Valid Bit not set for Tx: %08X\n", tx);
    return VEK_REGISTER_TEST_FAILED;
  }
  uint32_t rxHigh = Reg(handle, TERVO_RX_STAMP_HIGH);
  uint32_t rxLow = Reg(handle, TERVO_RX_STAMP_LOW);
  if (rxHigh == 0 && rxLow == 0) {
    VekMaskedDebugPrint(0x100000, "Timestamp is 0 for Rx: %08X'%08X\n", rxHigh, rxLow);
    return VEK_REGISTER_TEST_FAILED;
  }
  uint32_t txHigh = Reg(handle, TERVO_TX_STAMP_HIGH);
  uint32_t txLow = Reg(handle, TERVO_TX_STAMP_LOW);
  if (txHigh == 0 && txLow == 0) {
    VekMaskedDebugPrint(0x100000, "Timestamp is 0 for Tx: %08X'%08X\n", txHigh, txLow);
    return VEK_REGISTER_TEST_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t period,
                                                   int64_t error) {
  if (period == 0) return VEK_INVALID_PARAMETER;
  uint64_t increment = Reg(handle, TERVO_TIME_INCREMENT) & 0xFFFFFF;
  unsigned __int128 product = static_cast<unsigned __int128>(increment) * Magnitude(error);
  unsigned __int128 change = product / period;
  // The new increment, signed: far beyond either end once the change
  // exceeds what 64 bits hold.
  __int128 adjusted = error > 0 ? static_cast<__int128>(increment) + static_cast<__int128>(change)
                                : static_cast<__int128>(increment) - static_cast<__int128>(change);
  uint32_t value;
  if (adjusted <= 0) {
    value = TERVO_TIME_INCREMENT_ONE | 1;
  } else if (adjusted >= 0x1000000) {
    value = TERVO_TIME_INCREMENT_ONE | 0xFFFFFF;
  } else {
    value = static_cast<uint32_t>(adjusted) | TERVO_TIME_INCREMENT_ONE;
  }
  Write(handle, TERVO_TIME_INCREMENT, value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  uint64_t magnitude = Magnitude(adjustment);
  if (!Ta05OrLater(handle)) {
    uint32_t high = static_cast<uint32_t>(magnitude >> 32) & 0x7FFFFFFF;
    if (adjustment < 0) high |= 0x80000000;
    Write(handle, TERVO_TIME_ADJUST_LOW, static_cast<uint32_t>(magnitude));
    Write(handle, TERVO_TIME_ADJUST_HIGH, high);
    return VEK_SUCCESS;
  }
  if (magnitude > 0x7FFFFFF) {
    // Too far for the adjustment register: the time itself moves.
    uint64_t now = 0;
    (void)_VekTervoTimesyncGetSystemTime(handle, &now);
    (void)_VekTervoTimesyncSetSystemTime(handle, now + static_cast<uint64_t>(adjustment));
    return VEK_SUCCESS;
  }
  uint32_t value = static_cast<uint32_t>(magnitude) & 0x3FFFFFFF;
  if (adjustment < 0) Write(handle, TERVO_TIME_ADJUST_LOW, value | 0x80000000);
  if (adjustment > 0) Write(handle, TERVO_TIME_ADJUST_LOW, value);
  return VEK_SUCCESS;
}

VekStatus _VekTervoTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t period,
                                            int32_t exponent) {
  TimesyncValue requested = {static_cast<int64_t>(period), exponent, 0};
  TimesyncValue base = {16, 2, 0};
  bool comparable = _VekTimesyncConvertPeriod(&requested, &base) == VEK_SUCCESS;
  uint64_t b = static_cast<uint64_t>(base.Count);
  uint64_t r = static_cast<uint64_t>(requested.Count);
  if (comparable && r != 0 && b >= r) {
    Write(handle, TERVO_TIME_INCREMENT, static_cast<uint32_t>(b / r) | TERVO_TIME_INCREMENT_ONE);
    return VEK_SUCCESS;
  }
  // A period finer than the unit's own: the unit counts its base period.
  TimesyncValue own = {16, 2, 0};
  if (comparable) own = base;
  _VekHandleToStructurePtr(handle)->Timesync.SystemTimerResolution = own;
  Write(handle, TERVO_TIME_INCREMENT, TERVO_TIME_INCREMENT_ONE | 1);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupTimeSyncDefaults(VekAdapterHandle handle) {
  TimesyncParams params = {};
  params.Mode = 0;
  params.SystemTimerResolution.Count = 1;
  params.SystemTimerResolution.Exponent = Ta05OrLater(handle) ? 2 : 0;
  return VekSetTimesyncParams(handle, &params);
}

VekStatus _VekTervoSetupTimeSyncOffload(VekAdapterHandle handle, uint8_t loadDefaults,
                                        uint8_t enable) {
  if (MacType(handle) == TERVO_MACTYPE_TA01) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (loadDefaults) (void)_VekTervoSetupTimeSyncDefaults(handle);
  const TimesyncParams& params = _VekHandleToStructurePtr(handle)->Timesync;
  if (enable) {
    Write(handle, TERVO_TX_STAMP_CONTROL, TERVO_STAMP_ENABLE);
    Write(handle, TERVO_RX_STAMP_CONTROL, TERVO_STAMP_ENABLE);
    (void)_VekTervoTimesyncSetupSystemTimer(
        handle, static_cast<uint64_t>(params.SystemTimerResolution.Count),
        params.SystemTimerResolution.Exponent);
    if (Ta05OrLater(handle)) ClearBits(handle, TERVO_TIME_AUX_CONTROL, TERVO_TIME_AUX_HOLD);
    bool plain = params.Mode == 0;
    Write(handle, TERVO_ETQF_1588, plain ? 0xC00088F7 : 0);
    Write(handle, TERVO_ETQS_1588, plain ? 0x100 : 0);
    // Stamps latched before now are released.
    for (int i = 0; i < 2; ++i) {
      (void)Reg(handle, TERVO_RX_STAMP_HIGH);
      (void)Reg(handle, TERVO_TX_STAMP_HIGH);
      (void)Reg(handle, TERVO_TX_STAMP_CONTROL);
      (void)Reg(handle, TERVO_RX_STAMP_CONTROL);
    }
  } else {
    ClearBits(handle, TERVO_TX_STAMP_CONTROL, TERVO_STAMP_ENABLE);
    ClearBits(handle, TERVO_RX_STAMP_CONTROL, TERVO_STAMP_ENABLE);
    (void)Reg(handle, TERVO_RX_STAMP_HIGH);
    (void)Reg(handle, TERVO_TX_STAMP_HIGH);
    if (Ta05OrLater(handle)) SetBits(handle, TERVO_TIME_AUX_CONTROL, TERVO_TIME_AUX_HOLD);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* MACsec                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoSetupMacSecDefaults(VekAdapterHandle handle) {
  TervoMacSecParams params = {};
  params.RxValidationMode = 2;
  params.TxMode = 2;
  params.TxFlag = 1;
  params.RxFlag6 = 0;
  params.RxFlag7 = 1;
  params.TxControlUpper = 0xFFFFFF;
  params.TxSaSelect = 1;
  params.TxPacketNumber = 1;
  params.TxPacketNumberNext = 1;
  params.RxAssociationNumber = 0;
  params.RxSaValid = 1;
  for (int i = 0; i < 4; ++i) {
    params.TxKey[i] = Global_TervoMacSecTestKeyPattern;
    params.RxKey[i] = Global_TervoMacSecTestKeyPattern;
  }
  uint8_t mac[6] = {};
  (void)_VekModuleReadAdapterMacAddress(handle, mac);
  VekMaskedDebugPrint(0x100000, "Permanent mac %x %x %x %x %x %x\n", mac[0], mac[1], mac[2], mac[3],
                      mac[4], mac[5]);
  params.RxSciLow = LowAddressWord(mac);
  params.RxSciHigh = HighAddressWord(mac);
  StoreMacSec(handle, params);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupMacSecOffload(VekAdapterHandle handle, uint8_t loadDefaults,
                                      uint8_t enable) {
  if (MacType(handle) == TERVO_MACTYPE_TA01)
    return enable ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  if (loadDefaults) (void)_VekTervoSetupMacSecDefaults(handle);
  if (enable != 1) return VEK_SUCCESS;
  TervoMacSecParams p = LoadMacSec(handle);
  Write(handle, 0x8800, 0);
  Write(handle, 0x8D00, 0);
  if (p.LeaveUnconfigured) return VEK_SUCCESS;
  VekMaskedDebugPrint(0x18, "Initializing Tevrac configuration settings:\n");

  // Transmit: control, the SCI from the adapter's address, the association,
  // its packet number and key. The control word's bits 31:8 carry the whole
  // 24-bit upper value; the stored value stays as it is, so that a second
  // set-up programs the same control word.
  uint32_t txControl = (p.TxMode & 0x3) | (p.TxFlag ? 0x20u : 0u) | (p.TxControlUpper << 8);
  Write(handle, 0x8A04, txControl);
  uint8_t mac[6] = {};
  (void)_VekModuleReadAdapterMacAddress(handle, mac);
  Write(handle, 0x8A08, LowAddressWord(mac));
  Write(handle, 0x8A0C, HighAddressWord(mac));
  uint32_t txSa = Reg(handle, 0x8A10) | 0x8;
  txSa = p.TxSaSelect == 2 ? (txSa | 0x10) : (txSa & ~0x10u);
  Write(handle, 0x8A10, txSa);
  Write(handle, 0x8A14, Swap32(p.TxPacketNumber));
  for (uint32_t i = 0; i < 4; ++i) Write(handle, 0x8A1C + 4 * i, p.TxKey[i]);

  // Receive: control, the expected SCI, the association and its key.
  uint32_t rxControl = Reg(handle, 0x8F04) & ~0xFCu;
  rxControl |= (p.RxValidationMode & 0x3) << 2;
  if (p.RxFlag6) rxControl |= 0x40;
  if (p.RxFlag7) rxControl |= 0x80;
  Write(handle, 0x8F04, rxControl);
  Write(handle, 0x8F08, p.RxSciLow);
  Write(handle, 0x8F0C, (p.RxSciPort << 16) | (p.RxSciHigh & 0xFFFF));
  Write(handle, 0x8F10, (p.RxAssociationNumber & 0x3) | (p.RxSaValid == 1 ? 0x4u : 0u));
  Write(handle, 0x8F14, 1);
  Write(handle, 0x8F18, 0x1000000);
  for (uint32_t i = 0; i < 4; ++i) Write(handle, 0x8F20 + 4 * i, p.RxKey[i]);
  VekMaskedDebugPrint(0x18, "Tevrac initialization complete.\n");
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* CTS/SIA headers and the CM tag                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoEnableCtsSiaHeader(VekAdapterHandle handle, uint32_t selector, uint8_t enable) {
  Write(handle, 0x5B84, 0x7FFFFFFF);
  Write(handle, 0x5B8C, 0x7FFFFFFF);
  Write(handle, 0x5B04, 0x7FFFFFFF);
  if (enable != 1) return VEK_SUCCESS;
  auto random = []() { return static_cast<uint32_t>(rand()); };
  if (selector & 0x10000000) {
    Write(handle, 0x5B80, (random() % 30 + 2) << 18);
    Write(handle, 0x5B84, 0x80008909);
  } else if (selector & 0x20000000) {
    Write(handle, 0x5B88, 1);
    Write(handle, 0x5B8C, ((random() % 15 + 1) << 19) | 0x80003263);
  } else if (selector & 0x40000000) {
    uint32_t first = (random() % 2) << 17;
    uint32_t second = (random() % 2) << 16;
    uint32_t third = (random() % 28 + 2) << 18;
    Write(handle, 0x5B00, first | second | third);
    Write(handle, 0x5B04, 0x80000000);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetCtsSiaHeaderInfo(VekAdapterHandle handle, uint32_t selector, uint32_t* first,
                                       uint32_t* second, uint32_t* a, uint32_t* b, uint32_t* c) {
  uint32_t words[2] = {0, 0};
  uint32_t shifts[3] = {0, 0, 0};
  if (selector == 0x10000000) {
    words[0] = Reg(handle, 0x5B80);
    words[1] = Reg(handle, 0x5B84);
    shifts[0] = 18;
  } else if (selector == 0x20000000) {
    words[0] = Reg(handle, 0x5B88);
    words[1] = Reg(handle, 0x5B8C);
    shifts[0] = 19;
  } else if (selector == 0x40000000) {
    words[0] = Reg(handle, 0x5B00);
    words[1] = Reg(handle, 0x5B04);
    shifts[0] = 18;
    shifts[1] = 16;
    shifts[2] = 17;
  }
  if (first != nullptr) *first = words[0];
  if (second != nullptr) *second = words[1];
  if (a != nullptr) *a = shifts[0];
  if (b != nullptr) *b = shifts[1];
  if (c != nullptr) *c = shifts[2];
  return VEK_SUCCESS;
}

VekStatus _VekTervoUpdateSiaHeaderInfo(VekAdapterHandle handle, uint32_t first, uint32_t second) {
  if (Reg(handle, 0x5B00) != first) Write(handle, 0x5B00, first);
  if (Reg(handle, 0x5B04) != second) Write(handle, 0x5B04, second);
  return VEK_SUCCESS;
}

VekStatus _VekTervoSetupCmTagOffload(VekAdapterHandle handle, uint8_t enable) {
  if (MacType(handle) == TERVO_MACTYPE_TA01)
    return enable ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  uint32_t value = Reg(handle, 0x4A90);
  if (enable) {
    Write(handle, 0x4A90, (value & 0x7FFFFF00) | 0xFF);
    SetBits(handle, 0x8B00, 0x88860000);
  } else {
    Write(handle, 0x4A90, value & 0x7FFFFF00);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Offload defaults                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoInitOffloadDefaults(VekAdapterHandle handle) {
  uint32_t capabilities = _VekHandleToStructurePtr(handle)->OffloadCapabilities;
  if (capabilities & 0x2000) (void)_VekSetupTsoDefaults(handle);
  if (capabilities & 0x4000) (void)_VekTervoSetupMacSecDefaults(handle);
  if (capabilities & 0x8000) (void)_VekSetupIpSecDefaults(handle);
  if (capabilities & 0x4000000) (void)_VekTervoSetupTupleDefaults(handle);
  if (capabilities & 0x10000) (void)_VekTervoSetupTimeSyncDefaults(handle);
  return VEK_SUCCESS;
}
