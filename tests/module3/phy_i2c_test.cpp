// PHYs on the MDIO bus and the two-wire bus: discovery and the id table,
// MDIO time-outs, clause 22, the nl script, resets and over-temperature;
// pluggable modules, probe retries, the combined protocol, the thermal
// sensor, soft rate select and the retimer.

#include <string.h>

#include <algorithm>

#include "tests/adapter/debug_capture.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class PhyTest : public TervoTest {
 public:
  // Starts of transfers to an address (with the read bit clear) on the bus.
  size_t Addressed(uint8_t address) {
    size_t count = 0;
    const std::vector<emu::I2cEvent>& log = nic->i2c->log;
    for (size_t i = 0; i + 1 < log.size(); ++i)
      if (log[i].kind == emu::I2cEvent::kStart && log[i + 1].kind == emu::I2cEvent::kByte &&
          log[i + 1].byte == address)
        ++count;
    return count;
  }
};

// Discovery walks the 32 addresses; the id decides the type (types 9 and 29
// for ids the table does not know, by the copper abilities).
TEST_F(PhyTest, DiscoveryAndTheIdTable) {
  struct Case {
    emu::TervoPhyKind kind;
    unsigned address;
    uint32_t type;
    int32_t status;
  } cases[] = {
      {emu::TervoPhyKind::kTnx, 1, TERVO_PHY_TNX, TERVO_SUCCESS},
      {emu::TervoPhyKind::kGeneric10G, 7, TERVO_PHY_GENERIC_10G, TERVO_SUCCESS},
      {emu::TervoPhyKind::kTenGigT, 31, TERVO_PHY_EXT_10GT, TERVO_SUCCESS},
      {emu::TervoPhyKind::kNl, 0, TERVO_PHY_NL, TERVO_SUCCESS},
      {emu::TervoPhyKind::kUnknownCopper, 3, TERVO_PHY_COPPER_OTHER, TERVO_SUCCESS},
      {emu::TervoPhyKind::kUnknownOther, 3, TERVO_PHY_GENERIC_UNKNOWN, TERVO_SUCCESS},
      {emu::TervoPhyKind::kNone, 0, TERVO_PHY_UNKNOWN, TERVO_ERR_PHY_ADDR_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Start("tervo-ta02-copper", [&](emu::TervoBoard& s) {
      s.phy = c.kind;
      s.phyAddress = c.address;
    });
    OpenOk();
    Hw()->phy.type = TERVO_PHY_UNKNOWN;
    EXPECT_EQ(tervo_identify_phy_generic(Hw()), c.status);
    EXPECT_EQ(Hw()->phy.type, c.type);
    EXPECT_EQ(Hw()->phy.addr, c.status == TERVO_SUCCESS ? c.address : 0u);
    Release();
  }
  // ta05 with nothing on the bus takes its default PHY.
  Start("tervo-ta05-copper", [](emu::TervoBoard& s) { s.phy = emu::TervoPhyKind::kNone; });
  OpenOk();
  Hw()->phy.type = TERVO_PHY_UNKNOWN;
  EXPECT_EQ(tervo_identify_phy_generic(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(Hw()->phy.id, 0x01540223u);
  EXPECT_EQ(Hw()->phy.type, TERVO_PHY_GENERIC_10G);
}

TEST_F(PhyTest, MdioTimesOutAfter100Polls) {
  Start("tervo-ta02-copper");
  OpenOk();
  nic->board.faults.mdioStuck = true;
  size_t polls = nic->registers().Count(0x425C, false, true);
  uint16_t value = 0;
  EXPECT_EQ(tervo_read_phy_reg_mdi(Hw(), 2, 1, &value), TERVO_ERR_PHY);
  EXPECT_EQ(nic->registers().Count(0x425C, false, true) - polls, 100u);
  EXPECT_EQ(tervo_write_phy_reg_mdi(Hw(), 2, 1, 0), TERVO_ERR_PHY);
  nic->board.faults.mdioStuck = false;
  nic->board.faults.mdioBusyPolls = 99;
  EXPECT_EQ(tervo_read_phy_reg_mdi(Hw(), 2, 1, &value), TERVO_SUCCESS);
  EXPECT_EQ(value, 0x00A1);
}

TEST_F(PhyTest, Clause22Access) {
  Start("tervo-ta06-1g");
  OpenOk();
  uint16_t high = 0, low = 0;
  EXPECT_EQ(tervo_read_phy_reg_mdi_22(Hw(), 2, 0, &high), TERVO_SUCCESS);
  EXPECT_EQ(tervo_read_phy_reg_mdi_22(Hw(), 3, 0, &low), TERVO_SUCCESS);
  EXPECT_EQ((uint32_t{high} << 16) | low, 0x01410DD0u);
  EXPECT_EQ(tervo_write_phy_reg_mdi_22(Hw(), 22, 0, 3), TERVO_SUCCESS);
  EXPECT_EQ(nic->phy22->Page(), 3u);
  nic->board.faults.mdioStuck = true;
  EXPECT_EQ(tervo_read_phy_reg_mdi_22(Hw(), 2, 0, &high), TERVO_ERR_PHY);
}

// The nl PHY's reset runs the script of the module's initialisation data:
// delays, data runs to consecutive registers, start and end markers; a bad
// control word stops it with -3.
TEST_F(PhyTest, NlScript) {
  struct Case {
    const char* what;
    std::vector<uint16_t> script;
    int32_t status;
  } cases[] = {
      {"delay, start, data, end",
       {0x000A, 0xF000, 0x1002, 0xC000, 0x1111, 0x2222, 0xFFFF},
       TERVO_SUCCESS},
      {"bad control", {0xF001, 0x1001, 0xC000, 0x1111, 0xFFFF}, TERVO_ERR_PHY},
      {"bad type", {0x5001, 0xFFFF}, TERVO_ERR_PHY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-sfp", [&](emu::TervoBoard& s) {
      s.phy = emu::TervoPhyKind::kNl;
      emu::TervoImage image(s.generation);
      image.words = s.image;
      image.cursor = 0x600;
      image.SfpInitList({{TERVO_SFP_SRLR_CORE0, c.script}});
      s.image = image.words;
    });
    OpenOk(VEK_ADAPTER_INIT_NVM);
    Hw()->phy.sfp_type = TERVO_SFP_SRLR_CORE0;
    uint64_t resets = nic->phyResets;
    uint64_t before = NowUs();
    EXPECT_EQ(tervo_reset_phy_nl(Hw()), c.status);
    EXPECT_EQ(nic->phyResets, resets + 1);
    if (c.status == TERVO_SUCCESS) {
      EXPECT_EQ(nic->phy45->Get(1, 0xC000), 0x1111);
      EXPECT_EQ(nic->phy45->Get(1, 0xC001), 0x2222);
      EXPECT_GE(NowUs() - before, 10000u);
    } else {
      EXPECT_EQ(nic->phy45->Get(1, 0xC000), 0);
    }
    Release();
  }
}

// PHY resets: the generic one polls MMD 4 register 0, the 10GBASE-T one the
// start-up state; a reset bit that never clears is -15. A 10GBASE-T PHY
// reporting over-temperature (alarm bit or fault code 0x8007) is powered down
// and gives -26.
TEST_F(PhyTest, ResetsAndOverTemperature) {
  struct Case {
    const char* preset;
    bool never;
    int32_t status;
  } cases[] = {
      {"tervo-ta02-copper", false, TERVO_SUCCESS},
      {"tervo-ta02-copper", true, TERVO_ERR_RESET_FAILED},
      {"tervo-ta06-10gt", false, TERVO_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << (c.never ? " stuck" : ""));
    Start(c.preset, [&](emu::TervoBoard& s) { s.faults.phyResetNever = c.never; });
    OpenOk();
    uint64_t resets = nic->phyResets;
    EXPECT_EQ(tervo_reset_phy_generic(Hw()), c.status);
    EXPECT_EQ(nic->phyResets, resets + 1);
    Release();
  }
  struct Alarm {
    const char* what;
    uint16_t alarm, fault;
  } alarms[] = {{"alarm bit", 0x4000, 0}, {"fault code", 0x10, 0x8007}};
  for (const Alarm& a : alarms) {
    SCOPED_TRACE(a.what);
    Start("tervo-ta06-10gt");
    OpenOk();
    nic->phy45->Set(30, 0xFC00, 0x1);
    nic->phy45->Set(30, 0xFC01, 0x1000);
    nic->phy45->Set(30, 0xCC00, a.alarm);
    nic->phy45->Set(30, 0xC850, a.fault);
    nic->phy45->Set(30, 0, 0);
    bool change = true;
    EXPECT_EQ(tervo_get_lasi_ext_t_ta06(Hw(), &change), TERVO_ERR_OVERTEMP);
    EXPECT_FALSE(change);
    EXPECT_EQ(nic->phy45->Get(30, 0) & 0x0800, 0x0800) << "the PHY is powered down";
    Release();
  }
}

// The module in the cage: its identifier, compliance codes, cable bits and
// vendor decide the SFP type (by LAN id) and the PHY type; unsupported
// modules pass only with the allow flag; a module that does not answer is
// not present.
TEST_F(PhyTest, SfpIdentification) {
  struct Case {
    const char* what;
    uint8_t id, codes10g, codes1g, cable;
    uint32_t oui;
    uint8_t lanId;
    bool allow;
    int32_t status;
    uint32_t sfpType, phyType;
  } cases[] = {
      {"SR, own vendor", 0x03, 0x10, 0, 0, TERVO_OWN_OUI, 0, false, TERVO_SUCCESS,
       TERVO_SFP_SRLR_CORE0, TERVO_PHY_SFP_OWN},
      {"SR, own vendor, LAN 1", 0x03, 0x10, 0, 0, TERVO_OWN_OUI, 1, false, TERVO_SUCCESS,
       TERVO_SFP_SRLR_CORE1, TERVO_PHY_SFP_OWN},
      {"passive cable", 0x03, 0, 0, 0x4, 0x123456, 0, false, TERVO_SUCCESS, TERVO_SFP_DA_CU_CORE0,
       TERVO_PHY_SFP_PASSIVE},
      {"passive cable, vendor 0x004076", 0x03, 0, 0, 0x4, 0x004076, 0, false, TERVO_SUCCESS,
       TERVO_SFP_DA_CU_CORE0, TERVO_PHY_SFP_PASSIVE_TYPE_A},
      {"LR, vendor 0x00176A, allowed", 0x03, 0x20, 0, 0, 0x00176A, 0, true, TERVO_SUCCESS,
       TERVO_SFP_SRLR_CORE0, TERVO_PHY_SFP_OUI_176A},
      {"LR, another vendor, refused", 0x03, 0x20, 0, 0, 0x123456, 0, false,
       TERVO_ERR_SFP_NOT_SUPPORTED, TERVO_SFP_SRLR_CORE0, TERVO_PHY_SFP_UNSUPPORTED},
      {"LR, another vendor, allowed", 0x03, 0x20, 0, 0, 0x123456, 0, true, TERVO_SUCCESS,
       TERVO_SFP_SRLR_CORE0, TERVO_PHY_SFP_OTHER},
      {"1G SX, another vendor", 0x03, 0, 0x1, 0, 0x123456, 0, false, TERVO_SUCCESS,
       TERVO_SFP_1G_SX_CORE0, TERVO_PHY_SFP_OTHER},
      {"not an SFP", 0x0D, 0x10, 0, 0, TERVO_OWN_OUI, 0, true, TERVO_ERR_SFP_NOT_SUPPORTED,
       TERVO_SFP_NOT_PRESENT, TERVO_PHY_SFP_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-sfp", [&](emu::TervoBoard& s) { s.lanId = c.lanId; });
    OpenOk();
    std::vector<uint8_t>& b = nic->module->bytes;
    std::fill(b.begin(), b.end(), 0);
    b[0] = c.id;
    b[3] = c.codes10g;
    b[6] = c.codes1g;
    b[8] = c.cable;
    b[37] = static_cast<uint8_t>(c.oui >> 16);
    b[38] = static_cast<uint8_t>(c.oui >> 8);
    b[39] = static_cast<uint8_t>(c.oui);
    Hw()->allow_unsupported_sfp = c.allow;
    Hw()->phy.type = TERVO_PHY_UNKNOWN;
    Hw()->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
    EXPECT_EQ(tervo_identify_sfp_module_generic(Hw()), c.status);
    EXPECT_EQ(Hw()->phy.sfp_type, c.sfpType);
    EXPECT_EQ(Hw()->phy.type, c.phyType);
    Release();
  }
  // Absent: every read fails.
  Start("tervo-ta02-sfp");
  OpenOk();
  nic->module->present = false;
  Hw()->phy.sfp_type = TERVO_SFP_SRLR_CORE0;
  EXPECT_EQ(tervo_identify_sfp_module_generic(Hw()), TERVO_ERR_SFP_NOT_PRESENT);
  EXPECT_EQ(Hw()->phy.sfp_type, TERVO_SFP_NOT_PRESENT);
}

TEST_F(PhyTest, QsfpIdentification) {
  struct Case {
    const char* what;
    uint8_t compliance;
    uint32_t oui;
    uint32_t sfpType, phyType;
  } cases[] = {
      {"passive", 0x08, 0, TERVO_SFP_DA_CU_CORE0, TERVO_PHY_QSFP_PASSIVE},
      {"active", 0x01, 0, TERVO_SFP_DA_ACT_CORE0, TERVO_PHY_QSFP_ACTIVE},
      {"SR4, own", 0x10, TERVO_OWN_OUI, TERVO_SFP_SRLR_CORE0, TERVO_PHY_QSFP_OWN},
      {"LR4, other", 0x20, 0x123456, TERVO_SFP_SRLR_CORE0, TERVO_PHY_QSFP_OTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-shared-i2c");
    OpenOk();
    std::vector<uint8_t>& b = nic->module->bytes;
    b[131] = c.compliance;
    b[165] = static_cast<uint8_t>(c.oui >> 16);
    b[166] = static_cast<uint8_t>(c.oui >> 8);
    b[167] = static_cast<uint8_t>(c.oui);
    Hw()->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
    EXPECT_EQ(tervo_identify_qsfp_module_generic(Hw()), TERVO_SUCCESS);
    EXPECT_EQ(Hw()->phy.sfp_type, c.sfpType);
    EXPECT_EQ(Hw()->phy.type, c.phyType);
    EXPECT_EQ(nic->Held(), "") << "the bus request is given back";
    Release();
  }
}

// The probe read of a module (offset 0 at 0xA0 while none is known) is tried
// ten times on every generation; other reads ten times up to ta04 and three
// times later.
TEST_F(PhyTest, ProbeReadAttempts) {
  struct Case {
    const char* preset;
    uint8_t offset;
    size_t attempts;
  } cases[] = {
      {"tervo-ta02-sfp", 0, 10},
      {"tervo-ta02-sfp", 1, 10},
      {"tervo-ta06-sfp-retimer", 0, 10},
      {"tervo-ta06-sfp-retimer", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " offset " << int{c.offset});
    Start(c.preset);
    OpenOk();
    nic->module->present = false;
    Hw()->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
    nic->i2c->log.clear();
    uint8_t value = 0;
    EXPECT_EQ(tervo_read_i2c_byte(Hw(), c.offset, 0xA0, &value), TERVO_ERR_I2C);
    EXPECT_EQ(Addressed(0xA0), c.attempts);
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

TEST_F(PhyTest, CombinedReadFailsAfterThreeAttempts) {
  Start("tervo-ta06-sfp-retimer");
  OpenOk();
  uint16_t value = 0;
  EXPECT_EQ(tervo_read_i2c_combined_generic(Hw(), 0xBE, 2, &value), TERVO_SUCCESS);
  EXPECT_EQ(value, 0x5AA5);
  nic->i2c->noAck.insert(0xBE);
  nic->i2c->log.clear();
  DebugCapture capture(0x40);
  EXPECT_EQ(tervo_read_i2c_combined_generic(Hw(), 0xBE, 2, &value), TERVO_ERR_I2C);
  std::vector<DebugLine> lines = capture.Take();
  size_t retries = std::count_if(lines.begin(), lines.end(), [](const DebugLine& l) {
    return l.text.find("I2C byte read combined error - Retrying.") != std::string::npos;
  });
  EXPECT_EQ(retries, 2u);
  EXPECT_EQ(Addressed(0xBE), 3u);
  // A write frame is taken at its stop.
  nic->i2c->noAck.clear();
  EXPECT_EQ(tervo_write_i2c_combined_generic(Hw(), 0xBE, 0x1234, 0xBEEF), TERVO_SUCCESS);
  EXPECT_EQ(nic->retimerRegs[0x1234], 0xBEEF);
  // A checksum the retimer finds bad: it answers 0xBA 0xDA 0xBD, which the
  // read takes as the value (the answer's checksum is not verified), and it
  // drops a write.
  nic->board.faults.retimerBadChecksum = true;
  EXPECT_EQ(tervo_read_i2c_combined_generic(Hw(), 0xBE, 2, &value), TERVO_SUCCESS);
  EXPECT_EQ(value, 0xBADA);
  EXPECT_EQ(tervo_write_i2c_combined_generic(Hw(), 0xBE, 0x1234, 0x1111), TERVO_SUCCESS);
  EXPECT_EQ(nic->retimerRegs[0x1234], 0xBEEF);
}

// Five sensors in the EEPROM's thermal block: limits go to the sensor for
// all five, the three records take locations, thresholds and temperatures.
TEST_F(PhyTest, ThermalSensor) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) {
    s.thermalSensor = true;
    emu::TervoImage image(s.generation);
    image.words = s.image;
    image.cursor = 0x600;
    image.ThermalBlock({{90, 0}, {91, 1}, {92, 2}, {93, 3}, {94, 0}}, 2);
    image.words[image.words[0x26]] |= 3 << 6;  // threshold delta 3
    s.image = image.words;
  });
  OpenOk(VEK_ADAPTER_INIT_NVM);
  nic->thermal[0x00] = 40;
  nic->thermal[0x01] = 41;
  nic->thermal[0x23] = 42;
  EXPECT_EQ(tervo_init_thermal_sensor_thresh_generic(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(nic->thermal[0x20], 94) << "sensor index 0: the last limit written";
  EXPECT_EQ(nic->thermal[0x19], 91);
  EXPECT_EQ(nic->thermal[0x1A], 92);
  EXPECT_EQ(nic->thermal[0x30], 93);
  EXPECT_EQ(tervo_get_thermal_sensor_data_generic(Hw()), TERVO_SUCCESS);
  const TervoThermalSensor* sensors = Hw()->mac.thermal_sensor_data.sensor;
  EXPECT_EQ(sensors[0].temp, 40);
  EXPECT_EQ(sensors[1].temp, 41);
  EXPECT_EQ(sensors[2].temp, 42);
  EXPECT_EQ(sensors[1].location, 2);
  EXPECT_EQ(sensors[1].caution_thresh, 91);
  EXPECT_EQ(sensors[1].max_op_thresh, 88);
}

TEST_F(PhyTest, SoftRateSelect) {
  Start("tervo-ta02-sfp");
  OpenOk();
  nic->module->SetByte(256 + 110, 0x01);
  nic->module->SetByte(256 + 118, 0x01);
  tervo_set_soft_rate_select_speed(Hw(), TERVO_LINK_SPEED_10GB_FULL);
  EXPECT_EQ(nic->module->Byte(256 + 110), 0x09);
  EXPECT_EQ(nic->module->Byte(256 + 118), 0x09);
  tervo_set_soft_rate_select_speed(Hw(), TERVO_LINK_SPEED_1GB_FULL);
  EXPECT_EQ(nic->module->Byte(256 + 110), 0x01);
  EXPECT_EQ(nic->module->Byte(256 + 118), 0x01);
}

// The retimer check: a scratch word of 0x5AA5 means the retimer is set up;
// anything else resets it through the port expander and marks it done.
TEST_F(PhyTest, RetimerCheck) {
  for (uint16_t scratch : {uint16_t{0x5AA5}, uint16_t{0x0000}}) {
    SCOPED_TRACE(scratch);
    Start("tervo-ta06-sfp-retimer");
    OpenOk();
    nic->retimerRegs[2] = scratch;
    uint64_t resets = nic->retimerResets;
    tervo_check_cs4227(Hw());
    EXPECT_EQ(nic->retimerResets - resets, scratch == 0x5AA5 ? 0u : 1u);
    EXPECT_EQ(nic->retimerRegs[2], 0x5AA5);
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

}  // namespace
}  // namespace vektest
