// The adapter operations of module 3 against the model: link reset and
// state, statistics, the traceability word, FIFO and descriptor-cache
// access, the LED and the PHY reset; and every fault mode of the model with
// the status the operations give for it.

#include <string.h>

#include <algorithm>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

class OperationsTest : public TervoTest {
 public:
  std::vector<uint32_t> ReadOffsets() {
    std::vector<uint32_t> out;
    for (const emu::RegisterAccess& a : nic->registers().log)
      if (!a.write) out.push_back(static_cast<uint32_t>(a.offset));
    return out;
  }
};

// Link reset: with settings it checks them against the capabilities (an
// unsupported speed gives 1), without them it takes the adapter's own.
TEST_F(OperationsTest, LinkReset) {
  Start("tervo-ta02-backplane");
  nic->Set(0x42A0, 0xC0018000);  // KR, KX4 and KX negotiated: 10G and 1G
  OpenOk();
  LinkSettings settings = {};
  settings.Size = VEK_LINK_SETTINGS_SIZE;
  settings.AutoNegEnabled = 1;
  settings.AutoNegAdvertisedSpeedDuplex = TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL;
  LinkState state = {};
  EXPECT_EQ(VekResetLink(handle, nullptr, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 1);
  settings.AutoNegAdvertisedSpeedDuplex = TERVO_LINK_SPEED_100_FULL;
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_INVALID_PARAMETER);
  settings.AutoNegEnabled = 0;
  settings.ForcedSpeedDuplex = TERVO_LINK_SPEED_2_5GB_FULL;
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_INVALID_PARAMETER);
}

// The link state for every speed LINKS reports.
TEST_F(OperationsTest, LinkStateSpeeds) {
  struct Case {
    const char* preset;
    uint32_t speed;
    bool nonStandard;
    uint32_t reported;
  } cases[] = {
      {"tervo-ta02-backplane", 0x80, false, TERVO_LINK_SPEED_10GB_FULL},
      {"tervo-ta02-backplane", 0x20, false, TERVO_LINK_SPEED_1GB_FULL},
      {"tervo-ta02-backplane", 0x8, false, TERVO_LINK_SPEED_100_FULL},
      {"tervo-ta06-kr", 0x400, true, TERVO_LINK_SPEED_2_5GB_FULL},
      {"tervo-ta05-copper", 0x800, true, TERVO_LINK_SPEED_5GB_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << c.reported);
    Start(c.preset, [&](emu::TervoBoard& s) {
      s.link.speed = c.speed;
      s.link.nonStandardSpeed = c.nonStandard;
    });
    OpenOk();
    LinkState state = {};
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkSpeedDuplex, c.reported);
    Release();
  }
  Start("tervo-ta02-backplane", [](emu::TervoBoard& s) { s.link.up = false; });
  OpenOk();
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 0);
  EXPECT_EQ(state.LinkSpeedDuplex, 0u);
}

// Statistics: a buffer one byte short is refused before the handle is
// looked at; the counters are read in the hardware's order; ta01 takes the
// missed packets out of two counters.
TEST_F(OperationsTest, Statistics) {
  std::vector<uint8_t> buffer(TERVO_STATISTICS_BYTES);
  EXPECT_EQ(_VekTervoGetAdapterStatistics(ForgedHandleForTervo(), buffer.data(), 1599),
            VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(_VekTervoGetAdapterStatistics(ForgedHandleForTervo(), buffer.data(), 1600),
            VEK_INVALID_ADAPTER_HANDLE);
  Start("tervo-ta02-sfp");
  OpenOk();
  nic->counters[0x4004] = 7;
  nic->counters[0x4088] = 0x10;
  nic->counters[0x408C] = 0x2;
  nic->registers().log.clear();
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), 1599), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), TERVO_STATISTICS_BYTES), VEK_SUCCESS);
  uint64_t counters[TERVO_STATISTICS_COUNTERS];
  memcpy(counters, buffer.data(), sizeof(counters));
  EXPECT_EQ(counters[1], 7u);
  EXPECT_EQ(counters[62], 0x200000010ull);
  std::vector<uint32_t> reads = ReadOffsets();
  std::vector<uint32_t> order = {0x40D4, 0x40D0, 0x4000, 0x4004, 0x4008, 0x4010, 0x4034};
  std::vector<uint32_t> first(reads.begin(), reads.begin() + order.size());
  EXPECT_EQ(first, order);
  auto at = [&](uint32_t offset) {
    return std::find(reads.begin(), reads.end(), offset) - reads.begin();
  };
  EXPECT_LT(at(0x4088), at(0x408C));
  EXPECT_LT(at(0x4120), at(0x3FC0));
  EXPECT_LT(at(0x3FC0), at(0x1030));
  // The counters keep counting across calls; clearing starts them again.
  nic->counters[0x4004] = 3;
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), TERVO_STATISTICS_BYTES), VEK_SUCCESS);
  memcpy(counters, buffer.data(), sizeof(counters));
  EXPECT_EQ(counters[1], 10u);
  EXPECT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  Release();

  Start("tervo-ta01");
  OpenOk();
  for (uint32_t i = 0; i < 8; ++i) nic->counters[0x3FA0 + 4 * i] = 1;
  nic->counters[0x4074] = 20;  // less the 8 missed
  nic->counters[0x4078] = 5;
  nic->counters[0x407C] = 9;  // less counter 59
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), TERVO_STATISTICS_BYTES), VEK_SUCCESS);
  memcpy(counters, buffer.data(), sizeof(counters));
  EXPECT_EQ(counters[4], 8u);
  EXPECT_EQ(counters[58], 12u);
  EXPECT_EQ(counters[59], 5u);
  EXPECT_EQ(counters[60], 4u);
}

// The traceability word: field B (bits 2-5, bit-reversed) must lie in 6-12.
TEST_F(OperationsTest, UltDecoding) {
  Start("tervo-ta04-copper");
  OpenOk();
  for (uint32_t b : {5u, 6u, 12u, 13u}) {
    SCOPED_TRACE(b);
    uint32_t reversed = 0;
    for (int i = 0; i < 4; ++i) reversed |= ((b >> i) & 1) << (3 - i);
    nic->Set(0x1603C, reversed << 2 | 0x1);
    nic->Set(0x16040, 0x1);
    TervoUltData ult = {};
    VekStatus status = VekGetUltData(handle, &ult);
    EXPECT_EQ(status, b >= 6 && b <= 12 ? VEK_SUCCESS : VEK_NOT_IMPLEMENTED);
    EXPECT_EQ(ult.B, b);
    EXPECT_EQ(ult.Valid, b >= 6 && b <= 12 ? 1 : 0);
  }
  nic->Set(0x1603C, 0);
  nic->Set(0x16040, 0);
  TervoUltData ult = {};
  EXPECT_EQ(VekGetUltData(handle, &ult), VEK_NOT_IMPLEMENTED);
}

// FIFO words: the receive packet buffer first, then the transmit one, each
// through its window; ta02 doubles the transmit address. Descriptor caches:
// ta02's receive part through the receive DMA window, the transmit part
// through 0x82CC and the four data registers.
TEST_F(OperationsTest, FifoAndDescriptorCacheAddressing) {
  Start("tervo-ta02-sfp");
  OpenOk();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);  // sets the packet-buffer sizes
  for (uint32_t i = 0; i < 16; ++i) nic->packetBuffer[0x120 + i] = static_cast<uint8_t>(i);
  // Dword 0x49: byte 0x124, in the 32-byte window at 0x120.
  uint32_t value = 0;
  EXPECT_EQ(VekReadFifo32(handle, 0x49, &value), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0x3600), 0x40000120u);
  EXPECT_EQ(value, 0x07060504u);
  uint32_t rxSize = Block()->RxPacketBufferSize;
  EXPECT_EQ(VekReadFifo32(handle, (rxSize + 0x20) / 4, &value), VEK_SUCCESS);
  EXPECT_EQ(nic->Get(0xC600), 0x40000040u) << "ta02 doubles the transmit address";
  EXPECT_NE(VekReadFifo32(handle, 0xFFFFFFF0, &value), VEK_SUCCESS);

  EXPECT_EQ(VekReadDescriptorCache32(handle, 3, &value), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x2F30).back(), 3u / 4 | 1u << 9 | (3u % 4) << 9);
  uint32_t rxWords = Block()->RxDescriptorCacheSize / 4;
  nic->Set(0x82B0 + 4 * 2, 0xCAFE);
  EXPECT_EQ(VekReadDescriptorCache32(handle, rxWords + 6, &value), VEK_SUCCESS);
  EXPECT_EQ(nic->Writes(0x82CC).back(), 6u / 4);
  EXPECT_EQ(value, 0xCAFEu);
}

// Blinking 2 s at 500 ms toggles the LED four times in virtual time, then
// leaves it off and the LED register as it was.
TEST_F(OperationsTest, BlinkingTogglesInVirtualTime) {
  Start("tervo-ta02-sfp");
  OpenOk();
  nic->Set(0x200, 0x00040000);
  nic->registers().log.clear();
  uint64_t before = NowUs();
  EXPECT_EQ(VekBlinkAdapterLed(handle, 2, 500), VEK_SUCCESS);
  EXPECT_GE(NowUs() - before, 2000000u);
  EXPECT_LT(NowUs() - before, 2100000u);
  std::vector<uint32_t> writes = nic->Writes(0x200);
  ASSERT_GE(writes.size(), 6u);
  std::vector<uint32_t> modes;
  for (size_t i = 0; i < 5; ++i) modes.push_back((writes[i] >> 16) & 0xF);
  EXPECT_EQ(modes, (std::vector<uint32_t>{0xE, 0xF, 0xE, 0xF, 0xF}));
  EXPECT_EQ(nic->Get(0x200), 0x00040000u);
}

// The PHY reset's statuses: done, a reset bit that never clears, no PHY.
TEST_F(OperationsTest, PhyResetStatuses) {
  struct Case {
    const char* what;
    emu::TervoPhyKind phy;
    bool never;
    VekStatus status;
  } cases[] = {
      {"done", emu::TervoPhyKind::kTnx, false, VEK_SUCCESS},
      {"bit stuck", emu::TervoPhyKind::kTnx, true, VEK_ADAPTER_RESET_FAILED},
      {"no PHY", emu::TervoPhyKind::kNone, false, VEK_ADAPTER_RESET_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-copper", [&](emu::TervoBoard& s) {
      s.phy = c.phy;
      s.faults.phyResetNever = c.never;
    });
    OpenOk();
    EXPECT_EQ(VekResetPhy(handle), c.status);
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
  Start("tervo-ta06-kr");
  OpenOk();
  EXPECT_EQ(VekResetPhy(handle), VEK_NOT_IMPLEMENTED) << "no reset operation";
}

// Every fault mode of the model, and what the operation that meets it
// answers; nothing is left held.
TEST_F(OperationsTest, FaultModes) {
  struct Case {
    const char* what;
    const char* preset;
    std::function<void(emu::TervoFaults&)> fault;
    std::function<VekStatus(VekAdapterHandle)> run;
    VekStatus status;
  } cases[] = {
      {"EEPROM grant never", "tervo-ta02-sfp",
       [](emu::TervoFaults& f) { f.eepromGrantNever = true; },
       [](VekAdapterHandle h) { return VekWriteEeprom16(h, 0x300, 1); }, VEK_EEPROM_WRITE_FAILURE},
      {"word register done never", "tervo-ta04-copper",
       [](emu::TervoFaults& f) { f.eerdDoneNever = true; },
       [](VekAdapterHandle h) {
         uint16_t v;
         return VekReadEeprom16(h, 0x10, &v);
       },
       VEK_EEPROM_READ_FAILED},
      {"flash update never done", "tervo-ta04-copper",
       [](emu::TervoFaults& f) { f.flashUpdateNever = true; },
       [](VekAdapterHandle h) { return VekUpdateEepromChecksum(h); }, VEK_EEPROM_WRITE_FAILURE},
      {"driver semaphore held for ever", "tervo-ta04-copper",
       [](emu::TervoFaults& f) { f.swsmHeldReads = -1; },
       [](VekAdapterHandle h) {
         uint16_t v;
         return VekReadEeprom16(h, 0x10, &v);
       },
       VEK_EEPROM_READ_FAILED},
      {"host interface disabled", "tervo-ta05-copper",
       [](emu::TervoFaults& f) { f.hostInterfaceDisabled = true; },
       [](VekAdapterHandle h) {
         uint16_t v;
         return VekReadEeprom16(h, 0x10, &v);
       },
       VEK_EEPROM_READ_FAILED},
      {"host interface silent", "tervo-ta05-copper",
       [](emu::TervoFaults& f) { f.hostInterfaceSilent = true; },
       [](VekAdapterHandle h) { return VekWriteEeprom16(h, 0x300, 1); }, VEK_EEPROM_WRITE_FAILURE},
      {"MDIO stuck", "tervo-ta02-copper", [](emu::TervoFaults& f) { f.mdioStuck = true; },
       [](VekAdapterHandle h) {
         uint16_t v;
         return VekReadPhyRegister16Ex(h, 1, 2, &v);
       },
       VEK_HARDWARE_FAILURE},
      {"no acknowledge from the module", "tervo-ta02-sfp",
       [](emu::TervoFaults& f) { f.i2cNoAck = {0xA0}; },
       [](VekAdapterHandle h) {
         uint8_t v;
         return VekReadI2CEeprom8(h, 3, &v);
       },
       static_cast<VekStatus>(TERVO_ERR_I2C)},  // the hardware code's status, unchanged
      {"side-band error", "tervo-ta06-kr", [](emu::TervoFaults& f) { f.sideBandError = 0x40000; },
       [](VekAdapterHandle h) {
         uint32_t v;
         return VekReadSideBandRyvelRegister32(h, 0x420C, 0, &v);
       },
       0xC86A4012u},
      {"reset bit stuck", "tervo-ta04-copper", [](emu::TervoFaults& f) { f.resetStuck = true; },
       [](VekAdapterHandle h) { return VekResetAdapter(h); }, VEK_ADAPTER_RESET_FAILED},
      {"master disable stuck", "tervo-ta02-sfp",
       [](emu::TervoFaults& f) { f.masterDisableStuck = true; },
       [](VekAdapterHandle h) { return VekStopAdapter(h); }, VEK_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.preset);
    OpenOk(kNvm);
    c.fault(nic->board.faults);
    nic->eepromGrant.neverGrant = nic->board.faults.eepromGrantNever;
    nic->swsmOtherReads = nic->board.faults.swsmHeldReads;
    for (uint8_t a : nic->board.faults.i2cNoAck) nic->i2c->noAck.insert(a);
    EXPECT_EQ(c.run(handle), c.status);
    EXPECT_EQ(nic->Held(), "");
    Release();
    ExpectNothingHeld();
  }
}

}  // namespace
}  // namespace vektest
