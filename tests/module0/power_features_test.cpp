// Link modes, EEE, wake-up filters, the thermal and overheating operations
// and the LED blinks.

#include <string.h>

#include <map>
#include <string>

#include "emulator/nic/gelda/gelda_chipset_presets.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Each value up to kGa04 is also the device number on bus 2, in the order of the boards in
// Settings(). A board added or moved in one place has to be added or moved in the other; kChipset
// is the exception that OpenBoard handles itself.
enum Board : uint8_t {
  kGa09,     // member 20
  kGa15,     // member 60
  kGa17,     // member 64
  kGa18,     // member 65
  kGa19,     // member 67, device 0x1F40
  kGa19Kx,   // member 67, device 0x1F45
  kGa04,     // member 7
  kChipset,  // member 50, at 00:19.0
};

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kCtrlExt = 0x0018;
constexpr uint32_t kInterconnect = 0x0034;
constexpr uint32_t kLedControl = 0x0E00;
constexpr uint32_t kEeeA = 0x0E30;
constexpr uint32_t kEeeB = 0x0E34;
constexpr uint32_t kPcs = 0x4208;
constexpr uint32_t kThermalStatus = 0x8110;

// Has no set-up of its own: each test opens the board it needs through OpenBoard, which also
// points device at the matching emulated part and empties its register log. A test that changes
// boards has to close the first one before it opens the next.
class PowerFeaturesTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga09-copper@02:00.0;ga15-copper@02:01.0;ga17-copper@02:02.0;"
        "ga18-copper@02:03.0;ga19-copper@02:04.0;ga19-1512@02:05.0;ga04-copper@02:06.0"};
  }
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(emu::GeldaChipsetPreset("tesk8lan", &conf));
    return {conf};
  }

  // A failed ASSERT here leaves only this helper, not the test that called it. The default flags
  // load the NVM; the chipset test passes others to go without it.
  void OpenBoard(uint8_t board, uint32_t flags = 0x30000000) {
    DeviceLocation at = board == kChipset ? Location(0, 0x19, 0) : Location(2, board, 0);
    ASSERT_EQ(Open(flags, at), VEK_SUCCESS);
    device = board == kChipset ? Device(0, 0x19) : Device(2, board);
    device->registers().log.clear();
  }

  // Returns the values written to one register in order, leaving reads out, so a test can check
  // the number and sequence of writes since the log was last cleared.
  std::vector<uint32_t> Writes(uint32_t offset) const {
    std::vector<uint32_t> out;
    for (const auto& a : device->registers().log) {
      if (a.write && a.offset == offset) out.push_back(static_cast<uint32_t>(a.value));
    }
    return out;
  }

  // The first PHY access after opening finds the PHY (and, on the ga19
  // boards, fails while doing so).
  void WakePhy() {
    uint16_t id = 0;
    // The result is ignored on purpose, as this access may fail; the second one has to succeed.
    VekReadPhyRegister16(handle, 2, &id);
    ASSERT_EQ(VekReadPhyRegister16(handle, 2, &id), VEK_SUCCESS);
  }

  std::shared_ptr<emu::GeldaDevice> device;
};

/* Link modes */

TEST_F(PowerFeaturesTest, LinkModesNeedMember60) {
  OpenBoard(kGa09);
  // Room for eight codes rules out a short buffer as the reason for the refusal.
  uint32_t codes[8] = {}, count = 8;
  EXPECT_EQ(_VekGeldaGetSupportedLinkMode(handle, codes, &count),
            VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekGeldaSetLinkMode(handle, 2), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  // 0 stands both for a part without link modes and for a null handle, so the caller can't tell
  // the two apart by it.
  EXPECT_EQ(_VekGeldaGetLinkMode(handle), 0u);
  EXPECT_EQ(_VekGeldaGetLinkMode(nullptr), 0u);
  EXPECT_EQ(_VekGeldaSetLinkMode(nullptr, 2), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(PowerFeaturesTest, EachLinkModeSetsItsRegisters) {
  OpenBoard(kGa17);
  uint32_t codes[4] = {}, count = 4;
  ASSERT_EQ(VekGetSupportedLinkModes(handle, codes, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(std::vector<uint32_t>(codes, codes + 4), (std::vector<uint32_t>{2, 3, 4, 5}));
  // The mode sits in bits 23-22 of the extended control register and its value isn't the code: 2
  // is stored as 0, 3 as 2, 4 as 3 and 5 as 1. Copper comes last, so its 0 has to replace the 1
  // that code 5 left behind.
  struct Case {
    uint32_t code, extBits;
    uint32_t pcsSet, pcsClear;  // bits of 0x4208 the mode sets and clears
    bool interconnectBit;       // bit 2 of the write to 0x34
    uint32_t ctrlSet;
  } cases[] = {
      {3, 2, 1u << 16, 1u << 18, false, 0},
      {4, 3, 0x50000, 0, true, 0x80},
      {5, 1, 0, 0x50000, false, 0xA40},
      {2, 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The bits the mode must clear are set beforehand; otherwise they could read 0 without having
    // been cleared. For code 5 both bits of 0x50000 start set and must be gone from the write.
    device->Poke(kPcs, c.pcsClear);
    device->registers().log.clear();
    ASSERT_EQ(_VekGeldaSetLinkMode(handle, c.code), VEK_SUCCESS);
    EXPECT_EQ((device->Peek(kCtrlExt) >> 22) & 3, c.extBits);
    EXPECT_EQ(_VekGeldaGetLinkMode(handle), c.code);
    // Copper leaves the PCS register alone, so the checks below don't apply to it.
    if (c.code == 2) {
      EXPECT_TRUE(Writes(kPcs).empty());
      continue;
    }
    ASSERT_EQ(Writes(kPcs).size(), 1u);
    // Masked with the set and clear bits together: for code 3 the mask is 0x50000, and only
    // 0x10000 may remain.
    EXPECT_EQ(Writes(kPcs)[0] & (c.pcsSet | c.pcsClear), c.pcsSet);
    ASSERT_EQ(Writes(kInterconnect).size(), 1u);
    EXPECT_EQ((Writes(kInterconnect)[0] & 4) != 0, c.interconnectBit);
    EXPECT_EQ(Writes(kCtrl).size(), c.ctrlSet != 0 ? 1u : 0u);
    if (c.ctrlSet != 0) {
      EXPECT_EQ(Writes(kCtrl)[0] & c.ctrlSet, c.ctrlSet);
    }
  }
  // A code the part does not have is refused with nothing written.
  device->registers().log.clear();
  // Code 26 is a known mode, named 2500BASE-KX in the table, but this part doesn't offer it.
  EXPECT_EQ(_VekGeldaSetLinkMode(handle, 26), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Writes(kCtrlExt).empty());
  // Each code is known by its name.
  std::map<uint32_t, std::string> names;
  for (const LinkModeEntry& entry : Global_LinkModeStruct) {
    // Entries with Used at 0 are skipped, as their code and name don't count.
    if (entry.Used != 0) names[entry.Code] = entry.Name;
  }
  EXPECT_EQ(names[2], "Copper");
  EXPECT_EQ(names[3], "SGMII");
  EXPECT_EQ(names[4], "SerDes");
  EXPECT_EQ(names[5], "1000BASE-KX");
}

// Unlike ga17, this part takes code 4 without a write to the PCS register.
TEST_F(PowerFeaturesTest, Member60HasNoBackplaneModeAndSelectsSerdes) {
  OpenBoard(kGa15);
  uint32_t codes[3] = {}, count = 3;
  ASSERT_EQ(VekGetSupportedLinkModes(handle, codes, &count), VEK_SUCCESS);
  EXPECT_EQ(std::vector<uint32_t>(codes, codes + 3), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(_VekGeldaSetLinkMode(handle, 5), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Writes(kCtrlExt).empty());
  ASSERT_EQ(_VekGeldaSetLinkMode(handle, 4), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaGetLinkMode(handle), 4u);
  EXPECT_TRUE(Writes(kPcs).empty());
}

TEST_F(PowerFeaturesTest, TheBackplanePartReports2500WhenTheStatusSaysSo) {
  OpenBoard(kGa19Kx);
  ASSERT_EQ(handle->DeviceId, GELDA_DEV_GA19_1F45);
  // A mode field of 1 is code 5, the backplane mode. The status decides the speed: with bit 13
  // clear, bit 12 turns the answer from 5 into 26.
  device->Poke(kCtrlExt, 1u << 22);
  device->registers().faults.Set(emu::RegisterFault::Value(kStatus, 0x0000, 0x3000));
  EXPECT_EQ(_VekGeldaGetLinkMode(handle), 5u);
  device->registers().faults.Set(emu::RegisterFault::Value(kStatus, 0x1000, 0x3000));
  EXPECT_EQ(_VekGeldaGetLinkMode(handle), 26u);
  bool named = false;
  for (const LinkModeEntry& entry : Global_LinkModeStruct) {
    if (entry.Used != 0 && entry.Code == 26) named = strcmp(entry.Name, "2500BASE-KX") == 0;
  }
  EXPECT_TRUE(named);
}

/* EEE */

TEST_F(PowerFeaturesTest, EeeParametersReadTheirFields) {
  OpenBoard(kGa18);
  device->Poke(kEeeA, 0xA00A0000);  // bits 17, 19, 29, 31
  device->Poke(kEeeB, 0x87C5A53C);
  // The index is the parameter number, so entry 0 is only filler. Parameters 9 to 15 cut up
  // 0x87C5A53C: bits 15-8 give 0xA5, 7-0 give 0x3C, 21-16 give 5, bits 22 and 23 give 1 each,
  // 25-24 give 3 and 31-26 give 0x21.
  const uint32_t expected[16] = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0xA5, 0x3C, 5, 1, 1, 3, 0x21};
  for (uint32_t n = 1; n <= 15; ++n) {
    // 0xDEAD matches no expected value, so a call that succeeds without storing anything is
    // caught.
    uint32_t value = 0xDEAD;
    ASSERT_EQ(VekGetEeeParameter(handle, n, &value), VEK_SUCCESS) << n;
    EXPECT_EQ(value, expected[n]) << n;
  }
  uint32_t value = 0;
  EXPECT_EQ(VekGetEeeParameter(handle, 0, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetEeeParameter(handle, 16, &value), VEK_INVALID_PARAMETER);
}

TEST_F(PowerFeaturesTest, EeeSetChangesOneFieldAndRefusesTheStatusBits) {
  OpenBoard(kGa18);
  device->Poke(kEeeA, 0);
  device->Poke(kEeeB, 0);
  ASSERT_EQ(VekSetEeeParameter(handle, 1, 3), VEK_SUCCESS);  // a bit takes value & 1
  // Oversized values are cut to the field and must not spill into its neighbour: 0x1FF becomes
  // 0xFF in bits 15-8, and 0xFF becomes 0x3F in bits 31-26. Together that is 0xFC00FF00.
  ASSERT_EQ(VekSetEeeParameter(handle, 9, 0x1FF), VEK_SUCCESS);
  ASSERT_EQ(VekSetEeeParameter(handle, 15, 0xFF), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(kEeeA), 1u << 16);
  EXPECT_EQ(device->Peek(kEeeB), 0xFC00FF00u);
  device->registers().log.clear();
  // 6, 7 and 8 can be read but not set; 0 and 16 lie outside the range for both.
  for (uint32_t n : {0u, 6u, 7u, 8u, 16u}) {
    EXPECT_EQ(VekSetEeeParameter(handle, n, 1), VEK_INVALID_PARAMETER) << n;
  }
  EXPECT_TRUE(Writes(kEeeA).empty());
  EXPECT_TRUE(Writes(kEeeB).empty());

  ASSERT_EQ(VekSetEeeParametersDefaults(handle), VEK_SUCCESS);
  // 33 then 60 into bits 7-0; 0, 1, 1, 3, 2 into the fields above.
  EXPECT_EQ(device->Peek(kEeeB), 2u << 26 | 3u << 24 | 1u << 23 | 1u << 22 | 0xFF00 | 60);
}

TEST_F(PowerFeaturesTest, EeeSupportAndStatus) {
  OpenBoard(kGa18);
  ASSERT_EQ(VekSetEeeSupport(handle, 0), VEK_SUCCESS);
  // The flag has the opposite sense of the argument: support 0 sets it, 1 clears it.
  EXPECT_TRUE(Hw()->dev_spec.ga15.eee_disable);
  ASSERT_EQ(VekSetEeeSupport(handle, 1), VEK_SUCCESS);
  EXPECT_FALSE(Hw()->dev_spec.ga15.eee_disable);
  ASSERT_EQ(Close(), VEK_SUCCESS);

  // The PHY's EEE status register in MMD 7.
  struct Mmd : emu::MdioDevice {
    bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) override {
      *value = mmd == 7 && reg == 0x3C ? status : 0;
      return true;
    }
    uint16_t status = 0;
  } mmd;
  OpenBoard(kGa19);
  // Must come before the status reads, because the first PHY access on this board fails.
  WakePhy();
  ASSERT_NE(device->phy, nullptr);
  device->phy->mmds = &mmd;
  // Only bits 1 and 2 count as active. 0x9 has bits 0 and 3 set and must give 0, which shows that
  // the status isn't merely tested for nonzero.
  for (uint16_t status : {0x0, 0x2, 0x4, 0x9}) {
    mmd.status = status;
    uint8_t active = 7;
    ASSERT_EQ(VekGetEeeStatus(handle, &active), VEK_SUCCESS);
    EXPECT_EQ(active, (status & 6) != 0 ? 1 : 0) << status;
  }
  // mmd lives on this function's stack, so the PHY must let go of it before the test returns.
  device->phy->mmds = nullptr;
}

/* Wake-up */

TEST_F(PowerFeaturesTest, WakeUpFiltersAndStatus) {
  OpenBoard(kGa17);
  ASSERT_EQ(VekSetWakeUpFilters(handle, 0x0F), VEK_SUCCESS);
  EXPECT_EQ(device->Peek(0x5808), 0x0Fu);
  // 0x15 differs from the filter value 0x0F, so reading the filter register by mistake would show.
  device->Poke(0x5810, 0x15);
  uint32_t status = 0;
  ASSERT_EQ(VekGetWakeUpStatus(handle, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 0x15u);
  ASSERT_EQ(VekClearWakeUpStatus(handle), VEK_SUCCESS);
  ASSERT_EQ(VekGetWakeUpStatus(handle, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(_VekGeldaGetWakeUpStatus(handle, nullptr), VEK_INVALID_PARAMETER);
}

/* Thermal */

TEST_F(PowerFeaturesTest, OverheatingFromTheAlarmBits) {
  OpenBoard(kGa18);
  // Bits 0 and 1 only ask for mitigation: bit 0 gives 2 and outweighs bit 1, which gives 1. Bits
  // 13, 21 and 29 mean overheated, and the mitigation is 3 only if bit 24 is set in the matching
  // configuration register: 0x810C for bit 13, 0x8108 for bit 21, 0x8104 for bit 29. The order of
  // registers runs against that of the bits.
  struct {
    uint32_t status, config0, config1, config2;
    uint8_t overheated;
    uint32_t mitigation;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},
      {1u << 0, 0, 0, 0, 0, 2},
      {1u << 1 | 1u << 0, 0, 0, 0, 0, 2},
      {1u << 1, 0, 0, 0, 0, 1},
      {1u << 13, 0, 0, 1u << 24, 1, 3},
      {1u << 13, 1u << 24, 1u << 24, 0, 1, 0},  // its sensor is not enabled
      {1u << 21, 0, 1u << 24, 0, 1, 3},
      {1u << 29, 1u << 24, 0, 0, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    device->Poke(kThermalStatus, c.status);
    device->Poke(0x8104, c.config0);
    device->Poke(0x8108, c.config1);
    device->Poke(0x810C, c.config2);
    // 9 is no valid answer for either call, so an output left unwritten fails the comparison.
    uint8_t overheated = 9;
    uint32_t mitigation = 9;
    ASSERT_EQ(VekCheckOverheating(handle, &overheated), VEK_SUCCESS);
    ASSERT_EQ(VekGetOverheatingMitigation(handle, &mitigation), VEK_SUCCESS);
    EXPECT_EQ(overheated, c.overheated);
    EXPECT_EQ(mitigation, c.mitigation);
  }
  EXPECT_EQ(Holding().semaphores, start.semaphores);  // the semaphore is given back each time

  Hw()->media_type = GELDA_MEDIA_FIBER;  // not watched
  uint32_t mitigation = 0;
  ASSERT_EQ(VekGetOverheatingMitigation(handle, &mitigation), VEK_SUCCESS);
  // 4 is the answer for a medium that isn't watched, as distinct from 0, which a watched one gives
  // when nothing is wrong.
  EXPECT_EQ(mitigation, 4u);
  Hw()->media_type = GELDA_MEDIA_COPPER;

  // While the firmware holds the semaphore, both calls must report the resource as unavailable
  // rather than read the sensor without it.
  device->firmwareHoldsSmbi = true;
  uint8_t overheated = 0;
  EXPECT_EQ(VekCheckOverheating(handle, &overheated), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(VekGetOverheatingMitigation(handle, &mitigation), VEK_RESOURCE_UNAVAILABLE);
  device->firmwareHoldsSmbi = false;
}

TEST_F(PowerFeaturesTest, ThermalDataIsTheHardwareCodesRecord) {
  OpenBoard(kGa18);
  uint8_t record[12];
  // Filled with 0xEE so that a call which succeeds without filling the record doesn't match by
  // chance.
  memset(record, 0xEE, sizeof record);
  // A null record gives VEK_NOT_IMPLEMENTED here, not the VEK_INVALID_PARAMETER that other calls
  // return.
  EXPECT_EQ(_VekGa18ReadThermalData(handle, nullptr), VEK_NOT_IMPLEMENTED);
  VekStatus status = VekReadThermalData(handle, record);
  // Whether the sensor answers is left to the hardware code, and the library has to agree with it
  // either way. This call fills the array in Hw() that the record is compared with.
  if (gelda_get_thermal_sensor_data(Hw()) == GELDA_SUCCESS) {
    ASSERT_EQ(status, VEK_SUCCESS);
    EXPECT_EQ(memcmp(record, Hw()->thermal_sensor_data, sizeof record), 0);
  } else {
    EXPECT_EQ(status, VEK_NOT_IMPLEMENTED);
  }
  ASSERT_EQ(Close(), VEK_SUCCESS);
  OpenBoard(kGa19);  // the sensor is on ga18's first port only
  EXPECT_EQ(VekReadThermalData(handle, record), VEK_NOT_IMPLEMENTED);
}

/* LED blinks */

// The ga18 pattern: 16 steps a cycle, as many cycles as fit after the first
// step's length.
TEST_F(PowerFeaturesTest, PatternBlinkCyclesByInterval) {
  OpenBoard(kGa18);
  // A cycle lasts at least 1,600 ms and the whole blink at least four cycles. One cycle is taken
  // off and the rest rounded up: 6,400 - 1,600 is 3 cycles, and 18,400 / 1,600 = 11.5 becomes 12.
  // stepMs is a sixteenth of the cycle, so an interval of 3,200 gives 200 ms.
  struct {
    uint32_t seconds, interval;
    uint32_t cycles, stepMs;
  } cases[] = {
      {1, 500, 3, 100},   // total 6,400 ms (the floor), step 1,600
      {1, 3200, 3, 200},  // floor 12,800, step 3,200
      {20, 0, 12, 100},   // 20,000 - 1,600 is 11.5 steps: 12 cycles
      {0, 1610, 3, 100},  // step 1,600 (16 aligned), d 100
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds * 100000 + c.interval);
    device->Poke(kLedControl, 0x07068302);
    device->registers().log.clear();
    uint64_t before = NowMs();
    ASSERT_EQ(VekBlinkAdapterLeds(handle, c.seconds, c.interval), VEK_SUCCESS);
    std::vector<uint32_t> writes = Writes(kLedControl);
    // Sixteen writes a cycle, and one more at the end that puts the old control value back.
    ASSERT_EQ(writes.size(), 16u * c.cycles + 1);
    // Each LED has one byte, which is either 0x0E or 0x0F. The pattern counts in binary over the
    // four bytes: step 1 changes the lowest, step 2 the second, and step 15 has all four at 0x0F.
    EXPECT_EQ(writes[0], 0x0E0E0E0Eu);
    EXPECT_EQ(writes[1], 0x0E0E0E0Fu);
    EXPECT_EQ(writes[2], 0x0E0E0F0Eu);
    EXPECT_EQ(writes[15], 0x0F0F0F0Fu);
    EXPECT_EQ(writes.back(), 0x07068302u);
    EXPECT_GE(NowMs() - before, uint64_t{16} * c.cycles * c.stepMs);
    EXPECT_LT(NowMs() - before, uint64_t{16} * c.cycles * c.stepMs + 100);
  }
}

TEST_F(PowerFeaturesTest, SocBlinkTogglesTheLowLedAndRestoresItsSetUp) {
  OpenBoard(kGa19);
  WakePhy();
  device->Poke(kLedControl, 0x07068302);
  device->Poke(0x8130, 0x1111);
  uint16_t phy16 = 0, phy18 = 0;
  // The two PHY LED registers are noted before the blink, to be compared once it is over.
  ASSERT_EQ(VekReadPhyRegister16Ex(handle, 3, 16, &phy16), VEK_SUCCESS);
  ASSERT_EQ(VekReadPhyRegister16Ex(handle, 3, 18, &phy18), VEK_SUCCESS);
  // Cleared after the preparation, so that only the blink's own writes are counted below.
  device->registers().log.clear();
  uint64_t before = NowMs();
  ASSERT_EQ(VekBlinkAdapterLeds(handle, 1, 500), VEK_SUCCESS);
  // 6,400 × 5 ms less one step of 1,600: 19 cycles of 500 ms.
  std::vector<uint32_t> writes = Writes(kLedControl);
  ASSERT_EQ(writes.size(), 20u);
  // Only the low byte alternates, 0x0F first; the upper three keep the board's 0x070683.
  for (size_t i = 0; i < 19; ++i) EXPECT_EQ(writes[i], i % 2 == 0 ? 0x0706830Fu : 0x0706830Eu);
  EXPECT_EQ(writes.back(), 0x07068302u);
  EXPECT_GE(NowMs() - before, 19u * 500);
  // 0x8130 is written just twice, once with the blink's own setting and once with the value found
  // before.
  EXPECT_EQ(Writes(0x8130), (std::vector<uint32_t>{0x3210, 0x1111}));
  uint16_t value = 0;
  ASSERT_EQ(VekReadPhyRegister16Ex(handle, 3, 16, &value), VEK_SUCCESS);
  EXPECT_EQ(value, phy16);
  ASSERT_EQ(VekReadPhyRegister16Ex(handle, 3, 18, &value), VEK_SUCCESS);
  EXPECT_EQ(value, phy18);
}

// A PHY LED register that cannot be read is left alone, not overwritten
// and then "restored" with a value never read.
std::vector<std::pair<uint32_t, uint16_t>> g_phyWrites;
TEST_F(PowerFeaturesTest, SocBlinkLeavesAnUnreadablePhyRegisterAlone) {
  OpenBoard(kGa19);
  WakePhy();
  // The replacement functions capture nothing and record through this global, so it has to be
  // empty before they are used.
  g_phyWrites.clear();
  AdapterFunctions& f = Adapter()->Functions;
  f.ReadPhyRegister16Ex = [](VekAdapterHandle, uint32_t page, uint32_t reg, uint16_t* value) {
    // Only register 16 of page 3 fails; register 18 still reads, so the test also shows that one
    // failure doesn't stop the other register from being set and restored.
    if (page == 3 && reg == 16) return VEK_HARDWARE_FAILURE;
    *value = 0x1234;
    return VEK_SUCCESS;
  };
  f.WritePhyRegister16Ex = [](VekAdapterHandle, uint32_t page, uint32_t reg, uint16_t value) {
    g_phyWrites.push_back({page << 16 | reg, value});
    return VEK_SUCCESS;
  };
  ASSERT_EQ(VekBlinkAdapterLeds(handle, 0, 0), VEK_SUCCESS);
  // Register 18 has bits 10-8 replaced by 4, making 0x1234 into 0x1434, and then gets 0x1234 back.
  // Register 16 must not appear at all.
  EXPECT_EQ(g_phyWrites,
            (std::vector<std::pair<uint32_t, uint16_t>>{{3u << 16 | 18, (0x1234 & 0xF8FF) | 0x0400},
                                                        {3u << 16 | 18, 0x1234}}));
}

TEST_F(PowerFeaturesTest, SoftwareBlinkTogglesFromOff) {
  OpenBoard(kGa04);
  // The software blink needs a MAC type of at most 19; a higher one would make this test exercise
  // another path.
  ASSERT_LE(handle->MacType, 19u);
  uint64_t before = NowMs();
  // A duration or an interval of 0 is refused with 1, but only after the LED set-up has run.
  EXPECT_EQ(VekBlinkAdapterLed(handle, 0, 500), 1u);
  EXPECT_EQ(VekBlinkAdapterLed(handle, 3, 0), 1u);
  EXPECT_LT(NowMs() - before, 100u);  // the LED set-up's NVM reads only
  // These values exist because the refused calls above already did the set-up. They must differ,
  // or the toggles couldn't be told apart.
  uint32_t off = Hw()->led_ctl_off, on = Hw()->led_ctl_on;
  ASSERT_NE(off, on);
  device->registers().log.clear();
  before = NowMs();
  ASSERT_EQ(VekBlinkAdapterLed(handle, 3, 500), VEK_SUCCESS);
  EXPECT_GE(NowMs() - before, 3000u);
  EXPECT_LT(NowMs() - before, 3100u);
  // The LED set-up switches it off; then six toggles of 500 ms, off first.
  std::vector<uint32_t> toggles;
  for (uint32_t w : Writes(kLedControl)) {
    // Any other value written to the LED register belongs to set-up or restoring and is passed
    // over.
    if (w == off || w == on) toggles.push_back(w);
  }
  ASSERT_GE(toggles.size(), 6u);
  // 3 s at 500 ms make six toggles. Only the last six are compared, as the set-up's own switch-off
  // also matches.
  EXPECT_EQ(std::vector<uint32_t>(toggles.end() - 6, toggles.end()),
            (std::vector<uint32_t>{off, on, off, on, off, on}));
}

TEST_F(PowerFeaturesTest, HardwareBlinkRestoresTheLedControl) {
  OpenBoard(kGa09);
  device->Poke(kLedControl, 0x07068302);
  uint64_t before = NowMs();
  ASSERT_EQ(VekBlinkAdapterLed(handle, 2, 250), VEK_SUCCESS);
  // The duration alone is timed. The single toggles aren't looked at, because here the hardware
  // does the blinking.
  EXPECT_GE(NowMs() - before, 2000u);
  EXPECT_EQ(device->Peek(kLedControl), 0x07068302u);
}

// A chipset part opened without its NVM takes the fixed LED modes over the
// control value in use.
TEST_F(PowerFeaturesTest, ChipsetBlinkWithoutNvmUsesTheFixedModes) {
  OpenBoard(kChipset, 0x10000000);
  ASSERT_EQ(handle->MacType, 50u);
  device->Poke(kLedControl, 0x44332211);
  // Refused for its zero duration, yet the LED values are computed first, and those are what this
  // test reads.
  EXPECT_EQ(VekBlinkAdapterLed(handle, 0, 0), 1u);
  EXPECT_EQ(Hw()->led_ctl_default, 0x44332211u);
  // Only the two middle bytes are replaced; 0x44 and 0x11 come from the control value in use. Off
  // and on differ in the second-lowest byte alone, 0x0F against 0x0E.
  EXPECT_EQ(Hw()->led_ctl_off, 0x440F0F11u);
  EXPECT_EQ(Hw()->led_ctl_on, 0x440F0E11u);
  // Computing the values must not change the register itself.
  EXPECT_EQ(device->Peek(kLedControl), 0x44332211u);
}

}  // namespace
}  // namespace geldatest
