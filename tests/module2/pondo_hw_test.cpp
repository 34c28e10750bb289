// Module 2's hardware code on the emulated controller: optics
// identification, the EEPROM signature, multicast hashing, flow control,
// bus information and the clause-45 MDIO.

#include <string.h>

#include <string>

#include "tests/module2/pondo_fixture.h"

namespace vektest {
namespace {

TEST_F(PondoTest, OpticsAreIdentifiedByDeviceIdAndVendorName) {
  struct Row {
    uint16_t device;
    const char* vendor;
    uint32_t phyType;
  };
  const Row rows[] = {{PONDO_DEV_PD16_1A48, "KELVO", PONDO_PHY_TA16},
                      {PONDO_DEV_PD16_1A48, "OTHER", PONDO_PHY_PA03},
                      {PONDO_DEV_PD12_1B48, "KELVO", PONDO_PHY_PA02},
                      {PONDO_DEV_PD17_1048, "KELVO", PONDO_PHY_TA17},
                      {PONDO_DEV_PD1E_109E, "KELVO", PONDO_PHY_NONE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.device) + " " + row.vendor);
    emu::PondoAdapterConfig config;
    config.deviceId = row.device;
    config.opticsVendor = row.vendor;
    Start(config);
    ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(Hw()->PhyType, row.phyType);
    EXPECT_EQ(Hw()->DeviceId, row.device);
    // The PHY of type 4 is reset at every MAC reset after it was known.
    ASSERT_EQ(pondo_mac_reset(Hw()), 1);
    EXPECT_EQ(pondo->opticsResets, row.phyType == PONDO_PHY_TA17 ? 1u : 0u);
  }
}

TEST_F(PondoTest, ASignatureOf10MakesTheShadowInvalidThoughTheSumHolds) {
  emu::PondoAdapterConfig config;
  config.signature = 0x8000;
  Start(config);
  ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
  EXPECT_EQ(VekStartAdapter(handle), VEK_ADAPTER_INIT_FAILED);
  EXPECT_EQ(handle->HardwareInitialized, 0);
  EXPECT_EQ(Reg(PONDO_TCTL), 0u);  // the transmit/receive set-up was skipped
  uint8_t address[6] = {};
  EXPECT_EQ(VekReadAdapterMacAddress(handle, address), VEK_EEPROM_READ_FAILED);
  EXPECT_EQ(pondo_get_ee_device_id(Hw()), 0);
  EXPECT_EQ(pondo_validate_eeprom_checksum(Hw()), 1);
}

TEST_F(PondoTest, MulticastAddressesFillTheReceiveAddressesThenTheHashTable) {
  Start();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  PondoHw* hw = Hw();
  hw->McFilterType = 3;
  // Three addresses, two bytes apart.
  const uint8_t list[] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01, 0xAA, 0xAA, 0x01, 0x00, 0x5E,
                          0x00, 0x00, 0x02, 0xAA, 0xAA, 0x01, 0x00, 0x5E, 0x00, 0x34, 0x12};
  pondo_mc_addr_list_update(hw, list, 3, 2);
  EXPECT_EQ(hw->McAddressCount, 3u);
  EXPECT_EQ(Reg(PONDO_RAL(1)), 0x005E0001u);
  EXPECT_EQ(Reg(PONDO_RAH(1)), 0x80000100u);
  EXPECT_EQ(Reg(PONDO_RAH(2)), 0x80000200u);
  // Hash 0x234: bit 20 of the table register 0x11.
  EXPECT_EQ(Reg(PONDO_MTA + 4 * 0x11), 1u << 20);
  for (uint32_t i = 0; i < 128; ++i) {
    if (i != 0x11) {
      EXPECT_EQ(Reg(PONDO_MTA + 4 * i), 0u) << i;
    }
  }
  // The other filter types take other bits of bytes 4 and 5.
  const struct {
    uint32_t type;
    uint32_t hash;
  } hashes[] = {{0, 0x123}, {1, 0x246}, {2, 0x48D}};
  for (const auto& h : hashes) {
    hw->McFilterType = h.type;
    pondo_mc_addr_list_update(hw, list, 3, 2);
    EXPECT_EQ(Reg(PONDO_MTA + 4 * (h.hash >> 5)), 1u << (h.hash & 0x1F)) << h.type;
  }
}

TEST_F(PondoTest, FlowControlBitsAndThresholdsByType) {
  Start();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  PondoHw* hw = Hw();
  hw->FcHighWater = 0x8000;
  hw->FcLowWater = 0x4000;
  hw->FcSendXon = 1;
  hw->FcPauseTime = 0x100;
  struct Row {
    uint32_t type;
    uint32_t bits;  // bit 7, 27, 28
    bool thresholds;
  };
  const Row rows[] = {{0, PONDO_CTRL_FC_NONE, false},
                      {1, PONDO_CTRL_RFCE, false},
                      {2, PONDO_CTRL_TFCE, true},
                      {3, PONDO_CTRL_TFCE | PONDO_CTRL_RFCE, true},
                      {9, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    pondo->SetReg(PONDO_CTRL, 0);
    hw->FcType = row.type;
    EXPECT_EQ(pondo_setup_fc(hw), 1);
    EXPECT_EQ(Reg(PONDO_CTRL) & (PONDO_CTRL_FC_NONE | PONDO_CTRL_RFCE | PONDO_CTRL_TFCE), row.bits);
    EXPECT_EQ(Reg(PONDO_FCRTL), row.thresholds ? 0x80004000u : 0u);
    EXPECT_EQ(Reg(PONDO_FCRTH), row.thresholds ? 0x8000u : 0u);
  }
  EXPECT_EQ(Reg(PONDO_PAUSE_TIME), 0x100u);
}

TEST_F(PondoTest, BusInformationAndPciXMode) {
  struct Row {
    uint32_t status;
    uint8_t pciX;
    uint32_t type, speed, width;
  };
  const Row rows[] = {{0x0000, 0, 1, 1, 1},
                      {0x1800, 0, 1, 2, 2},
                      {0x2000, 1, 2, 2, 1},
                      {0x6000, 1, 2, 3, 1},
                      {0xF000, 1, 2, 5, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    emu::PondoAdapterConfig config;
    config.busStatus = row.status;
    Start(config);
    ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
    EXPECT_EQ(handle->PciX, row.pciX);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(Hw()->BusType, row.type);
    EXPECT_EQ(Hw()->BusSpeed, row.speed);
    EXPECT_EQ(Hw()->BusWidth, row.width);
  }
}

TEST_F(PondoTest, ClauseFortyFiveRegistersThroughMdio) {
  Start();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  ASSERT_EQ(VekSetPhyDevice(handle, 1), VEK_SUCCESS);
  uint16_t value = 0;
  ASSERT_EQ(VekReadPhyRegister16(handle, 0x803A, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 'K');
  ASSERT_EQ(VekWritePhyRegister16(handle, 0x9000, 0xA5A5), VEK_SUCCESS);
  EXPECT_EQ(pondo->optics->Get(1, 0x9000), 0xA5A5);
  ASSERT_EQ(VekReadPhyRegister16(handle, 0x9000, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xA5A5);
  EXPECT_EQ(VekReadPhyRegister16(handle, 0x10000, &value), VEK_INVALID_PARAMETER);
  // Each access is an address cycle and a data cycle.
  ASSERT_GE(pondo->mdioEngine->log.size(), 2u);
  EXPECT_EQ(pondo->mdioEngine->log[0].op, emu::MdioOp::kAddress45);
  EXPECT_EQ(pondo->mdioEngine->log[1].op, emu::MdioOp::kRead45);
}

TEST_F(PondoTest, AnMdioBusyBitThatNeverClearsIsReported) {
  emu::PondoAdapterConfig config;
  config.mdioStuck = true;
  Start(config);
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  uint16_t value = 0;
  uint64_t start = NowUs();
  EXPECT_EQ(VekReadPhyRegister16(handle, 0, &value), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 10u * 10u);
  EXPECT_EQ(VekWritePhyRegister16(handle, 0, 1), VEK_TIMEOUT_ERROR);
}

}  // namespace
}  // namespace vektest
