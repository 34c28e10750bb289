// The emulated Gelda controller on its own, through the plain interfaces a
// remote front end would use: configuration space, the memory BAR in the
// physical address map and the I/O BAR in the port space.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/platform/io_ports.h"
#include "emulator/platform/physical_memory.h"
#include "vek/adapters/module0/shared/gelda_device_ids.h"

namespace emu {
namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlAlias = 0x0004;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kEerd = 0x0014;
constexpr uint32_t kCtrlExt = 0x0018;

class GeldaDeviceTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings) {
    std::string error;
    ASSERT_TRUE(BuildScenario(platform, "reference", settings, &error)) << error;
  }
  std::shared_ptr<GeldaDevice> At(uint8_t device, uint8_t function = 0) {
    PciAddress at;
    at.bus = 2;
    at.device = device;
    at.function = function;
    return FindGeldaDevice(platform, at);
  }
  // The memory BAR as the physical address map decodes it.
  uint32_t Bar(GeldaDevice& d, uint32_t offset) {
    uint64_t base = d.function->MemoryBase();
    const PhysicalMemory::Range* range = PhysMem(platform)->Find(base + offset, 4);
    EXPECT_NE(range, nullptr);
    return range == nullptr
               ? 0
               : static_cast<uint32_t>(range->model->Read(base + offset - range->base, 4));
  }
  void SetBar(GeldaDevice& d, uint32_t offset, uint32_t value) {
    uint64_t base = d.function->MemoryBase();
    const PhysicalMemory::Range* range = PhysMem(platform)->Find(base + offset, 4);
    ASSERT_NE(range, nullptr);
    range->model->Write(base + offset - range->base, value, 4);
  }
  void Advance(uint64_t us) { platform.clock.Advance(us * 1000); }

  EmulatedPlatform platform;
};

TEST_F(GeldaDeviceTest, TheSettingsRefuseWhatTheyCannotPlace) {
  struct Case {
    std::string pair;
    bool accepted;
  } cases[] = {
      {"nic.gelda=ga04-copper@02:00.0", true},
      {"nic.gelda=ga04-copper@02:00.0;ga06-copper@03:01.1", true},
      {"nic.gelda=none", true},
      {"nic.gelda=ga99-copper@02:00.0", false},
      {"nic.gelda=ga04-copper@02:00", false},
      {"nic.gelda=ga04-copper@02:00.0x", false},
      {"nic.gelda=ga04-copper@02:20.0", false},
      {"nic.gelda=ga04-copper,ga05-copper", false},
      {"nic.gelda_partner=forced", true},
      {"nic.gelda_partner=sometimes", false},
  };
  for (const Case& c : cases) {
    EmulatedPlatform fresh;
    std::string error;
    EXPECT_EQ(BuildScenario(fresh, "reference", {c.pair}, &error), c.accepted) << c.pair;
    if (!c.accepted) {
      EXPECT_NE(error.find("nic.gelda"), std::string::npos) << error;
    }
  }
  bool listed = false;
  for (const ScenarioKey& key : ScenarioKeys())
    listed = listed || std::string(key.name) == "nic.gelda";
  EXPECT_TRUE(listed);
}

TEST_F(GeldaDeviceTest, EachPresetShowsItsIdentityInConfigurationSpace) {
  Build(
      {"nic.gelda=ga04-copper@02:00.0;ga05-copper@02:01.0;ga04-fiber@02:02.0;"
       "ga05-serdes@02:03.0;ga06-copper@02:04.1;ga17-csr@02:06.0"});
  struct Case {
    uint8_t device, function;
    uint16_t id;
    bool multi;
  } cases[] = {{0, 0, GELDA_DEV_GA04_100E, false}, {1, 0, GELDA_DEV_GA05_1010, false},
               {2, 0, GELDA_DEV_GA04_1011, false}, {3, 0, GELDA_DEV_GA05_1028, false},
               {4, 1, GELDA_DEV_GA06_1079, true},  {6, 0, GELDA_DEV_GA17_1509, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto d = At(c.device, c.function);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->function->ConfigRead(0x00, 2), kGeldaVendorId);
    EXPECT_EQ(d->function->ConfigRead(0x02, 2), c.id);
    EXPECT_EQ((d->function->ConfigRead(0x0E, 1) & 0x80) != 0, c.multi);
    EXPECT_NE(d->function->MemoryBase(), 0u);
    // The LAN function in the status register follows the function number.
    EXPECT_EQ((Bar(*d, kStatus) >> 2) & 3, c.function);
  }
}

TEST_F(GeldaDeviceTest, TheResetTakesItsTimeAndRestoresThePowerOnState) {
  Build({"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"});
  for (uint32_t through : {kCtrl, kCtrlAlias}) {
    SCOPED_TRACE(through);
    auto d = At(0);
    SetBar(*d, 0x5400, 0);
    SetBar(*d, 0x7000, 0x1234);
    d->Poke(0x0F00, 0x20);
    SetBar(*d, through, Bar(*d, kCtrl) | (1u << 26));
    EXPECT_NE(Bar(*d, kCtrl) & (1u << 26), 0u);  // still resetting
    EXPECT_EQ(Bar(*d, 0x7000), 0x1234u);
    Advance(d->resetUs);
    EXPECT_EQ(Bar(*d, kCtrl) & (1u << 26), 0u);
    EXPECT_EQ(Bar(*d, 0x7000), 0u);
    EXPECT_EQ(Bar(*d, 0x0F00) & 0x20, 0u);
    EXPECT_EQ(Bar(*d, 0x5400), 0x33221100u);
    EXPECT_EQ(Bar(*d, 0x5404), 0x80005544u);
    EXPECT_EQ(Bar(*d, 0x0E00), d->board.ledDefault);
  }
  // The second port's address ends with its last bit flipped, on reset and
  // on the reload of CTRL_EXT bit 13.
  auto second = At(4, 1);
  SetBar(*second, 0x5404, 0);
  SetBar(*second, kCtrlExt, 1u << 13);
  EXPECT_EQ(Bar(*second, 0x5404), 0x80005444u);
}

TEST_F(GeldaDeviceTest, CountersClearOnReadAndPairsReadLowThenHigh) {
  Build({"nic.gelda=ga04-copper@02:00.0"});
  auto d = At(0);
  d->Poke(0x4000, 5);
  EXPECT_EQ(Bar(*d, 0x4000), 5u);
  EXPECT_EQ(Bar(*d, 0x4000), 0u);
  d->Poke(0x40C0, 0x11111111);
  d->Poke(0x40C4, 0x2);
  EXPECT_EQ(Bar(*d, 0x40C0), 0x11111111u);
  EXPECT_EQ(Bar(*d, 0x40C4), 0x2u);
  EXPECT_EQ(Bar(*d, 0x40C0), 0u);
  EXPECT_EQ(Bar(*d, 0x40C4), 0u);
  // Writes to a counter are dropped.
  SetBar(*d, 0x4008, 9);
  EXPECT_EQ(Bar(*d, 0x4008), 0u);
}

TEST_F(GeldaDeviceTest, TheReadRegisterDeliversAWordAfterItsDelay) {
  Build({"nic.gelda=ga04-copper@02:00.0"});
  auto d = At(0);
  SetBar(*d, kEerd, (5u << 2) | 1);
  EXPECT_EQ(Bar(*d, kEerd) & 2, 0u);
  Advance(d->eerd.doneNs / 1000 + 1);
  uint32_t value = Bar(*d, kEerd);
  EXPECT_NE(value & 2, 0u);
  EXPECT_EQ(value >> 16, d->nvm.words[5]);
}

TEST_F(GeldaDeviceTest, TheIoBarAndTheConfigurationWindowReachTheSameRegisters) {
  Build({"nic.gelda=ga04-copper@02:00.0;ga17-csr@02:06.0"});
  auto copper = At(0);
  uint16_t port = copper->function->IoBase();
  ASSERT_NE(port, 0);
  // With I/O decoding on.
  copper->function->ConfigWrite(0x04, copper->function->ConfigRead(0x04, 2) | 1, 2);
  IoPorts(platform)->Write(port, 0x7000, 4);
  IoPorts(platform)->Write(port + 4, 0xA5A5F00D, 4);
  EXPECT_EQ(copper->Peek(0x7000), 0xA5A5F00Du);
  EXPECT_EQ(IoPorts(platform)->Read(port + 4, 4), 0xA5A5F00Du);

  auto csr = At(6);
  csr->Poke(0x7000, 0x600DCAFE);
  csr->function->ConfigWrite(38 * 4, 0x80000000u | 0x7000, 4);
  EXPECT_EQ(csr->function->ConfigRead(39 * 4, 4), 0x600DCAFEu);
  csr->function->ConfigWrite(39 * 4, 0x12345678, 4);
  EXPECT_EQ(csr->Peek(0x7000), 0x12345678u);
  // Closed window: the data dword reaches nothing.
  csr->function->ConfigWrite(38 * 4, 0x7000, 4);
  csr->function->ConfigWrite(39 * 4, 0x0BADBEEF, 4);
  EXPECT_EQ(csr->Peek(0x7000), 0x12345678u);
  // Memory decoding off: the window reads all ones.
  copper->function->ConfigWrite(0x04, copper->function->ConfigRead(0x04, 2) & ~2u, 2);
  EXPECT_EQ(Bar(*copper, kStatus), 0xFFFFFFFFu);
}

TEST_F(GeldaDeviceTest, TheAccessLogAndTheFaultKnobs) {
  Build({"nic.gelda=ga04-copper@02:00.0"});
  auto d = At(0);
  d->registers().log.clear();
  SetBar(*d, 0x7000, 0xF0F0F0F0);
  d->registers().faults.Set(emu::RegisterFault::Value(0x7000, 0x00001234, 0x0000FFFF));
  EXPECT_EQ(Bar(*d, 0x7000), 0xF0F01234u);
  d->registers().faults.Add(emu::RegisterFault::AllOnes(0x7000));
  EXPECT_EQ(Bar(*d, 0x7000), 0xFFFFFFFFu);
  ASSERT_EQ(d->registers().log.size(), 3u);
  EXPECT_TRUE(d->registers().log[0].write);
  EXPECT_EQ(d->registers().log[0].value, 0xF0F0F0F0u);
  EXPECT_EQ(d->registers().log[2].offset, 0x7000u);
}

}  // namespace
}  // namespace emu
