// A network device that falls off the bus while an adapter is open on it:
// at a virtual time, after a number of accesses, at a reported progress
// value, or when the function is removed. From then on its registers and
// its configuration space read all ones, writes are dropped, its DMA reaches
// nothing and the actions it had scheduled never run.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/pci_model.h"
#include "os/os_calls.h"
#include "vek.h"

namespace emu {
namespace {

enum class Trigger { kTime, kAccesses, kProgress, kSetting, kRemoved };

struct Case {
  const char* name;
  Trigger trigger;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OffBusTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::vector<std::string> settings = {"helper.installed=1", "helper.loaded=1"};
    if (GetParam().trigger == Trigger::kSetting) {
      settings.push_back("nic.selka=00:05.0");
      settings.push_back("nic.off_bus=00:05.0=progress:50");
    }
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", settings, &error)) << error;
    if (GetParam().trigger == Trigger::kSetting) {
      fn = std::dynamic_pointer_cast<NicFunction>(Pci(p)->Find({0, 0, 5, 0}));
    } else {
      nic = AddSelkaAdapter(p);
      fn = nic->function;
    }
    ASSERT_NE(fn, nullptr);
    session = std::make_unique<EmulatorSession>(p);
    ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    location.DeviceFunction = VEK_DEVICE_FUNCTION(5, 0);
    ASSERT_EQ(VekInitializeAdapter(location, nullptr, &handle, VEK_ADAPTER_INIT_COMMAND_REGISTER),
              VEK_SUCCESS);
  }
  void TearDown() override {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session) VekExitOs();
    session.reset();
  }

  uint32_t Register(uint32_t offset) {
    uint32_t value = 0;
    VekReadMacRegister32(handle, offset, &value);
    return value;
  }
  uint32_t Config(uint32_t dword) {
    uint32_t value = 0;
    VekReadPciConfig32(location, dword, &value);
    return value;
  }

  // Brings the chosen trigger to the point just before the device goes, and
  // returns what takes it over the edge.
  void ArmAndCheckStillThere() {
    const Case& c = GetParam();
    switch (c.trigger) {
      case Trigger::kTime:
        fn->SetOffBusPoint({.atNs = p.clock.NowNs() + 1000000});
        Os().usleep(500);
        break;
      case Trigger::kAccesses:
        fn->SetOffBusPoint({.afterAccesses = fn->busAccesses + 2});
        break;
      case Trigger::kProgress:
        fn->SetOffBusPoint({.atProgress = 50});
        ReportNicProgress(p, 49);
        break;
      case Trigger::kSetting:
        ReportNicProgress(p, 49);
        break;
      case Trigger::kRemoved:
        break;
    }
    EXPECT_FALSE(fn->IsOffBus());
    EXPECT_NE(Register(0), 0xFFFFFFFFu);
    EXPECT_EQ(Config(0) & 0xFFFF, fn->Get16(0));
  }
  void Trip() {
    switch (GetParam().trigger) {
      case Trigger::kTime:
        Os().usleep(1000);
        break;
      case Trigger::kAccesses:
        break;  // the two accesses above were the last ones answered
      case Trigger::kProgress:
      case Trigger::kSetting:
        ReportNicProgress(p, 50);
        break;
      case Trigger::kRemoved:
        RemoveSelkaAdapter(p, nic);
        break;
    }
  }

  EmulatedPlatform p;
  std::shared_ptr<SelkaAdapter> nic;
  std::shared_ptr<NicFunction> fn;
  std::unique_ptr<EmulatorSession> session;
  DeviceLocation location = {};
  VekAdapterHandle handle = nullptr;
};

TEST_P(OffBusTest, RegistersAndConfigurationReadAllOnesAndWritesAreDropped) {
  // An action the device scheduled while it was there (a completion).
  bool completed = false;
  {
    ActingScope acting = fn->Acting();
    fn->registers->After(5000, [&] { completed = true; });
  }
  ArmAndCheckStillThere();
  Trip();

  EXPECT_EQ(Register(0), 0xFFFFFFFFu);
  EXPECT_EQ(Register(0x08), 0xFFFFFFFFu);
  EXPECT_TRUE(fn->IsOffBus());
  size_t logged = fn->registers->log.size();
  VekWriteMacRegister32(handle, 0x08, 0x12345678);
  EXPECT_EQ(fn->registers->log.size(), logged);  // the write never reached the device
  if (GetParam().trigger != Trigger::kRemoved) {
    EXPECT_EQ(Config(0), 0xFFFFFFFFu);
    EXPECT_EQ(Config(1), 0xFFFFFFFFu);
  }
  EXPECT_TRUE(p.trace.Contains("nic.off_bus", "0000:00:05.0"));

  // The device stops acting: its completion never comes, and DMA it would
  // do while acting reads all ones and writes nothing.
  Os().usleep(10000);
  EXPECT_FALSE(completed);
  auto helper = HelperDriverModel::Of(p);
  std::optional<uint64_t> block = helper->pool->Allocate(64, 64);
  ASSERT_TRUE(block.has_value());
  uint64_t physical = helper->poolBase + *block;
  helper->pool->Bytes()[*block] = 0x11;
  {
    ActingScope acting = fn->Acting();
    DmaMemory dma(p);
    EXPECT_EQ(dma.Read32(physical), 0xFFFFFFFFu);
    dma.Write32(physical, 0);
  }
  EXPECT_EQ(helper->pool->Bytes()[*block], 0x11);
  helper->pool->Free(*block);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, OffBusTest,
    ::testing::Values(Case{"time", Trigger::kTime}, Case{"accesses", Trigger::kAccesses},
                      Case{"progress", Trigger::kProgress}, Case{"setting", Trigger::kSetting},
                      Case{"removed", Trigger::kRemoved}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The setting's texts.
TEST(OffBusPointTest, ParsesEachKindAndRefusesTheRest) {
  OffBusPoint point;
  EXPECT_TRUE(ParseOffBusPoint("time:2500", &point));
  EXPECT_EQ(point.atNs, 2500000u);
  EXPECT_TRUE(ParseOffBusPoint("accesses:0x10", &point));
  EXPECT_EQ(point.afterAccesses, 16u);
  EXPECT_EQ(point.atNs, 0u);
  EXPECT_TRUE(ParseOffBusPoint("progress:75", &point));
  EXPECT_EQ(point.atProgress, 75);
  EXPECT_TRUE(ParseOffBusPoint("now", &point));
  EXPECT_NE(point.atNs, 0u);
  for (const char* bad : {"", "time", "time:", "time:5x", "accesses:0", "soon:1", "progress:-1"}) {
    EXPECT_FALSE(ParseOffBusPoint(bad, &point)) << bad;
  }
}

}  // namespace
}  // namespace emu
