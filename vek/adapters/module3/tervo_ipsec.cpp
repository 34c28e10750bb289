// The MAC's IPsec security-association tables: the transmit SA table and
// the receive IP, SPI and key tables behind their index registers, the
// receive SA add and delete over them, and the IPsec offload set-up from the
// adapter's association table.

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kIpEntries = 128, kSpiEntries = 1024;
constexpr uint32_t kTablePolls = 10000;

uint32_t Reg(VekAdapterHandle handle, uint32_t reg) { return _VekReadMacReg(handle, reg); }
void Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(handle, reg, value);
}
uint32_t Swap32(uint32_t value) { return __builtin_bswap32(value); }

// One table command: the index register keeps its other bits, takes the
// index, the table select and the command, and clears the command bit when
// the transfer is done. A command that never completes is printed and is
// the result; the sequences around it go on and report the first one.
VekStatus TableCommand(VekAdapterHandle handle, uint32_t reg, uint32_t keep, uint32_t index,
                       uint32_t table, uint32_t command, const char* incomplete) {
  uint32_t value = Reg(handle, reg) & keep;
  value |= (index & 0x3FF) << 3 | table | command;
  Write(handle, reg, value);
  bool done = false;
  bool gone = false;
  for (uint32_t i = 0; i < kTablePolls && !gone; ++i) {
    // All ones never shows the command done: the device went away.
    uint32_t now = Reg(handle, reg);
    gone = now == TERVO_REG_GONE;
    if (!gone && (now & command) == 0) {
      done = true;
      break;
    }
    if (!gone) VekDelayMicroseconds(10);
  }
  VekDelayMicroseconds(10);
  if (done) return VEK_SUCCESS;
  VekMaskedDebugPrint(0x20, "%s", incomplete);
  return VEK_TIMEOUT_ERROR;
}

// The first failure of a sequence of table commands.
struct FirstFailure {
  VekStatus status = VEK_SUCCESS;
  void Keep(VekStatus s) {
    if (status == VEK_SUCCESS) status = s;
  }
};

TervoIpSecSa* Table(VekAdapterHandle handle) {
  return reinterpret_cast<TervoIpSecSa*>(_VekHandleToStructurePtr(handle)->IpSec.Associations);
}

// The IP entry holding the association's address, or kIpEntries.
uint32_t FindIpEntry(VekAdapterHandle handle, const TervoIpSecSa* sa, FirstFailure* failure) {
  for (uint32_t n = 0; n < kIpEntries; ++n) {
    failure->Keep(_VekTervoIpSecLoadRxSaTableEntry(handle, n, TERVO_IPSEC_TABLE_IP));
    bool same = true;
    for (uint32_t w = 0; w < 4; ++w) {
      if (Swap32(Reg(handle, TERVO_IPSEC_RX_ADDRESS + 4 * w)) != sa->Address[w]) same = false;
    }
    if (same) return n;
  }
  return kIpEntries;
}

void WriteIpEntry(VekAdapterHandle handle, const uint32_t* address) {
  for (uint32_t w = 0; w < 4; ++w)
    Write(handle, TERVO_IPSEC_RX_ADDRESS + 4 * w, Swap32(address[w]));
}

struct SpiEntry {
  uint32_t Spi;  // as the record holds it
  uint32_t IpIndex;
};
SpiEntry LoadSpiEntry(VekAdapterHandle handle, uint32_t i, FirstFailure* failure) {
  failure->Keep(_VekTervoIpSecLoadRxSaTableEntry(handle, i, TERVO_IPSEC_TABLE_SPI));
  SpiEntry entry;
  entry.Spi = Swap32(Reg(handle, TERVO_IPSEC_RX_SPI));
  entry.IpIndex = Reg(handle, TERVO_IPSEC_RX_IP_INDEX);
  return entry;
}

}  // namespace

VekStatus _VekTervoIpSecLoadTxSaTableEntry(VekAdapterHandle handle, uint32_t index) {
  return TableCommand(handle, TERVO_IPSEC_TX_INDEX, TERVO_IPSEC_TX_INDEX_KEEP, index, 0,
                      TERVO_IPSEC_READ, "Read Incomplete in ZedIrUviDivaZuRuVudadAviro function");
}

VekStatus _VekTervoIpSecStoreTxSaTableEntry(VekAdapterHandle handle, uint32_t index) {
  return TableCommand(handle, TERVO_IPSEC_TX_INDEX, TERVO_IPSEC_TX_INDEX_KEEP, index, 0,
                      TERVO_IPSEC_WRITE,
                      "Write Incomplete in RirUzUzoDuzozAdOvIvediVavov function");
}

VekStatus _VekTervoIpSecLoadRxSaTableEntry(VekAdapterHandle handle, uint32_t index,
                                           uint32_t table) {
  return TableCommand(handle, TERVO_IPSEC_RX_INDEX, TERVO_IPSEC_RX_INDEX_KEEP, index, table & 0x6,
                      TERVO_IPSEC_READ, "Read Incomplete in VivUdAzeDideZoZaDuvadUdezo function");
}

VekStatus _VekTervoIpSecStoreRxSaTableEntry(VekAdapterHandle handle, uint32_t index,
                                            uint32_t table) {
  return TableCommand(handle, TERVO_IPSEC_RX_INDEX, TERVO_IPSEC_RX_INDEX_KEEP, index, table & 0x6,
                      TERVO_IPSEC_WRITE,
                      "Write Incomplete in RevEzAdaVarirUzUzUvedoZivuz function");
}

VekStatus _VekTervoIpSecUpdateTxSaTable(VekAdapterHandle handle, uint32_t index) {
  TervoIpSecSa* table = Table(handle);
  if (table == nullptr || index >= _VekModuleGetIpSecMaxSecurityAssociations(handle))
    return VEK_INVALID_PARAMETER;
  TervoIpSecSa& sa = table[index];
  if (sa.Delete == 1) {
    memset(sa.Key, 0, sizeof(sa.Key));
    sa.Salt = 0;
  }
  for (uint32_t w = 0; w < 4; ++w) Write(handle, TERVO_IPSEC_TX_KEY + 4 * w, sa.Key[w]);
  Write(handle, TERVO_IPSEC_TX_SALT, sa.Salt);
  return _VekTervoIpSecStoreTxSaTableEntry(handle, index);
}

VekStatus _VekTervoIpSecUpdateHwRxSpiTable(VekAdapterHandle handle, const TervoIpSecSa* sa,
                                           uint32_t index) {
  Write(handle, TERVO_IPSEC_RX_SPI, Swap32(sa->Spi));
  return _VekTervoIpSecStoreRxSaTableEntry(handle, index, TERVO_IPSEC_TABLE_SPI);
}

VekStatus _VekTervoIpSecUpdateHwRxKeyTable(VekAdapterHandle handle, const TervoIpSecSa* sa,
                                           uint32_t index, uint8_t remove) {
  for (uint32_t w = 0; w < 4; ++w)
    Write(handle, TERVO_IPSEC_RX_KEY + 4 * w, remove ? 0 : sa->Key[w]);
  Write(handle, TERVO_IPSEC_RX_SALT, remove ? 0 : sa->Salt);
  if (remove) {
    Write(handle, TERVO_IPSEC_RX_KEY_MODE, 0);
  } else {
    uint32_t mode = Reg(handle, TERVO_IPSEC_RX_KEY_MODE) & ~0x1Du;
    if (sa->Ipv6) mode |= 0x10;
    if (sa->Mode != 0) mode |= 0x4;
    if (sa->Mode == 2) mode |= 0x8;
    Write(handle, TERVO_IPSEC_RX_KEY_MODE, mode | 0x1);
  }
  return _VekTervoIpSecStoreRxSaTableEntry(handle, index, TERVO_IPSEC_TABLE_KEY);
}

uint32_t _VekTervoIpSecGetAvailableSpiTableEntry(VekAdapterHandle handle) {
  FirstFailure ignored;
  for (uint32_t i = 0; i < kSpiEntries; ++i) {
    if (LoadSpiEntry(handle, i, &ignored).Spi == 0) return i;
  }
  return kSpiEntries;
}

VekStatus _VekTervoIpSecAddRxSaTableEntry(VekAdapterHandle handle, uint32_t* ipCount,
                                          TervoIpSecSa* sa) {
  if (ipCount == nullptr || sa == nullptr) return VEK_INVALID_PARAMETER;
  FirstFailure failure;
  // 1. The address's IP entry, made when it is new.
  uint32_t n = FindIpEntry(handle, sa, &failure);
  bool newIp = false;
  if (n == kIpEntries) {
    // A new address takes the first free entry: after a delete, or in a
    // set-up that did not clear the tables, the count is no free index.
    const TervoIpSecSa free = {};  // a free entry holds address 0
    uint32_t slot = *ipCount < kIpEntries ? FindIpEntry(handle, &free, &failure) : kIpEntries;
    if (slot == kIpEntries) {
      VekMaskedDebugPrint(0x38, "Ipaddress table is full. No more IP addresses will be added.\n");
      return VEK_NOT_ENOUGH_SPACE;
    }
    n = slot;
    WriteIpEntry(handle, sa->Address);
    Write(handle, TERVO_IPSEC_RX_IP_INDEX, n);
    failure.Keep(_VekTervoIpSecStoreRxSaTableEntry(handle, n, TERVO_IPSEC_TABLE_IP));
    ++*ipCount;
    newIp = true;
  }
  // 2. The SPI entry: the address's entry with this SPI, or for a new
  // address its first entry; else the first free one.
  uint32_t chosen = kSpiEntries;
  for (uint32_t i = 0; i < kSpiEntries; ++i) {
    SpiEntry entry = LoadSpiEntry(handle, i, &failure);
    if (entry.IpIndex != n) continue;
    if (entry.Spi == sa->Spi) {
      chosen = i;
      break;
    }
    if (newIp) {
      chosen = i;
      failure.Keep(_VekTervoIpSecUpdateHwRxSpiTable(handle, sa, i));
      break;
    }
  }
  if (chosen == kSpiEntries) {
    chosen = _VekTervoIpSecGetAvailableSpiTableEntry(handle);
    if (chosen == kSpiEntries) return VEK_NOT_ENOUGH_SPACE;
    Write(handle, TERVO_IPSEC_RX_IP_INDEX, n);
    Write(handle, TERVO_IPSEC_RX_SPI, Swap32(sa->Spi));
    failure.Keep(_VekTervoIpSecUpdateHwRxSpiTable(handle, sa, chosen));
  }
  // 3. The key entry at the same index.
  failure.Keep(_VekTervoIpSecUpdateHwRxKeyTable(handle, sa, chosen, 0));
  return failure.status;
}

VekStatus _VekTervoIpSecDeleteRxSaTableEntry(VekAdapterHandle handle, uint32_t* ipCount,
                                             TervoIpSecSa* sa) {
  if (ipCount == nullptr || sa == nullptr) return VEK_INVALID_PARAMETER;
  FirstFailure failure;
  uint32_t n = FindIpEntry(handle, sa, &failure);
  if (n == kIpEntries) return failure.status;
  // Only entries in use count: a freed SPI entry keeps the IP index it had,
  // and every free entry refers to IP entry 0.
  uint32_t users = 0;
  for (uint32_t i = 0; i < kSpiEntries && users < 2; ++i) {
    SpiEntry entry = LoadSpiEntry(handle, i, &failure);
    if (entry.IpIndex == n && entry.Spi != 0) ++users;
  }
  if (users == 1) {
    static const uint32_t kZero[4] = {0, 0, 0, 0};
    WriteIpEntry(handle, kZero);
    failure.Keep(_VekTervoIpSecStoreRxSaTableEntry(handle, n, TERVO_IPSEC_TABLE_IP));
    if (*ipCount > 0) --*ipCount;
  }
  // The SPI is kept aside: the record is cleared at the first match.
  uint32_t spi = sa->Spi;
  for (uint32_t i = 0; i < kSpiEntries; ++i) {
    SpiEntry entry = LoadSpiEntry(handle, i, &failure);
    if (entry.IpIndex != n || entry.Spi != spi || spi == 0) continue;
    memset(sa, 0, sizeof(*sa));
    failure.Keep(_VekTervoIpSecUpdateHwRxSpiTable(handle, sa, i));
    failure.Keep(_VekTervoIpSecUpdateHwRxKeyTable(handle, sa, i, 1));
  }
  return failure.status;
}

void _VekTervoIpSecSetEnableBit(VekAdapterHandle handle, uint8_t transmit, uint8_t receive) {
  uint32_t tx = Reg(handle, TERVO_IPSEC_TX_INDEX);
  Write(handle, TERVO_IPSEC_TX_INDEX, transmit ? (tx | 1) : (tx & ~1u));
  uint32_t rx = Reg(handle, TERVO_IPSEC_RX_INDEX);
  Write(handle, TERVO_IPSEC_RX_INDEX, receive ? (rx | 1) : (rx & ~1u));
}

VekStatus _VekTervoIpSecDeleteAllSaInHw(VekAdapterHandle handle) {
  static const uint32_t kZero[4] = {0, 0, 0, 0};
  FirstFailure failure;
  for (uint32_t n = 0; n < kIpEntries; ++n) {
    WriteIpEntry(handle, kZero);
    failure.Keep(_VekTervoIpSecStoreRxSaTableEntry(handle, n, TERVO_IPSEC_TABLE_IP));
  }
  uint32_t count = _VekModuleGetIpSecMaxSecurityAssociations(handle);
  for (uint32_t i = 0; i < count; ++i) {
    Write(handle, TERVO_IPSEC_RX_SPI, 0);
    Write(handle, TERVO_IPSEC_RX_IP_INDEX, 0);
    failure.Keep(_VekTervoIpSecStoreRxSaTableEntry(handle, i, TERVO_IPSEC_TABLE_SPI));
    for (uint32_t w = 0; w < 4; ++w) Write(handle, TERVO_IPSEC_RX_KEY + 4 * w, 0);
    Write(handle, TERVO_IPSEC_RX_SALT, 0);
    Write(handle, TERVO_IPSEC_RX_KEY_MODE, Reg(handle, TERVO_IPSEC_RX_KEY_MODE) & ~1u);
    failure.Keep(_VekTervoIpSecStoreRxSaTableEntry(handle, i, TERVO_IPSEC_TABLE_KEY));
    for (uint32_t w = 0; w < 4; ++w) Write(handle, TERVO_IPSEC_TX_KEY + 4 * w, 0);
    Write(handle, TERVO_IPSEC_TX_SALT, 0);
    failure.Keep(_VekTervoIpSecStoreTxSaTableEntry(handle, i));
  }
  return failure.status;
}

uint32_t _VekTervoGetUsedSaCount(VekAdapterHandle handle) {
  const TervoIpSecSa* table = Table(handle);
  if (table == nullptr) return 0;
  uint32_t count = _VekModuleGetIpSecMaxSecurityAssociations(handle);
  uint32_t used = 0;
  while (used < count) {
    const TervoIpSecSa& sa = table[used];
    bool any = sa.Key[0] | sa.Key[1] | sa.Key[2] | sa.Key[3] | sa.Salt;
    if (!any) break;
    ++used;
  }
  return used;
}

VekStatus _VekTervoSetupIpSecOffload(VekAdapterHandle handle, uint8_t loadDefaults,
                                     uint8_t enable) {
  uint64_t type = _VekHandleToStructurePtr(handle)->MacType;
  if (type < TERVO_MACTYPE_TA02 || type > 0x30063)
    return enable ? VEK_ADAPTER_FEATURE_NOT_SUPPORTED : VEK_SUCCESS;
  if (loadDefaults) (void)_VekSetupIpSecDefaults(handle);
  if (enable > 1) return VEK_SUCCESS;
  if (enable == 0) {
    _VekTervoIpSecSetEnableBit(handle, 0, 0);
    return VEK_SUCCESS;
  }
  Write(handle, 0x8800, 4);
  Write(handle, 0x8808, 0x15);
  Write(handle, 0x8D00, 0);
  const IpSecParams& params = _VekHandleToStructurePtr(handle)->IpSec;
  if (params.Skip) return VEK_SUCCESS;
  VekMaskedDebugPrint(0x18, "Initializing IpSec configuration settings:\n");
  _VekTervoIpSecSetEnableBit(handle, params.TransmitEnable, params.ReceiveEnable);
  // Every association is programmed also after one that failed (a full
  // table, a table command that never completed); the first failure is the
  // result.
  FirstFailure failure;
  if (params.Flag) failure.Keep(_VekTervoIpSecDeleteAllSaInHw(handle));
  TervoIpSecSa* table = Table(handle);
  if (table == nullptr) return failure.status;
  uint32_t count = _VekModuleGetIpSecMaxSecurityAssociations(handle);
  uint32_t ipCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TervoIpSecSa* sa = &table[i];
    if ((sa->Key[0] | sa->Key[1] | sa->Key[2] | sa->Key[3]) == 0) break;
    failure.Keep(_VekTervoIpSecUpdateTxSaTable(handle, i));
    VekStatus status;
    if (sa->Delete == 1) {
      status = _VekTervoIpSecDeleteRxSaTableEntry(handle, &ipCount, sa);
    } else {
      status = _VekTervoIpSecAddRxSaTableEntry(handle, &ipCount, sa);
      if (status == VEK_INVALID_PARAMETER)
        VekMaskedDebugPrint(0x38, "Invalid parameter at index = %d\n", static_cast<int>(i));
    }
    failure.Keep(status);
    VekMaskedDebugPrint(0x18, "IpSec initialization complete.\n");
  }
  return failure.status;
}
