// The Pondo scenarios and nic.pondo settings of the emulator driven through
// the library from open to release.

#include <memory>
#include <string>
#include <vector>

#include "tests/module2/pondo_fixture.h"

namespace vektest {
namespace {

// A platform built from a scenario and settings alone, the helper driver in.
class PondoScenario {
 public:
  explicit PondoScenario(const std::string& name, std::vector<std::string> settings = {}) {
    settings.push_back("helper.installed=1");
    settings.push_back("helper.loaded=1");
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(platform_, name, settings, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    EXPECT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  }
  ~PondoScenario() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    EXPECT_EQ(PondoTest::MappingsHeld(), 0u);
    EXPECT_EQ(PondoTest::DmaRowsHeld(), 0u);
    EXPECT_EQ(Global_PondoBlocksHeld, 0);
    VekExitOs();
  }
  VekStatus OpenForTraffic() {
    VekStatus status = VekInitializeAdapter(Location(0, 6, 0), nullptr, &handle, kPondoAllFlags);
    if (status == VEK_SUCCESS) status = VekStartAdapter(handle);
    if (status == VEK_SUCCESS) status = VekSetTransmitUnit(handle, 1);
    if (status == VEK_SUCCESS) status = VekSetReceiveUnit(handle, 1);
    return status;
  }
  PondoHw* Hw() const { return _VekPondoHw(handle); }

  VekAdapterHandle handle = nullptr;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

TEST(PondoScenarios, EachOpensAndSendsInLoopback) {
  const struct {
    const char* name;
    std::vector<std::string> settings;
    uint32_t phyType;
  } rows[] = {{"pondo", {}, 4},
              {"pondo-optics-1a48", {}, 3},
              {"pondo-optics-1a48", {"nic.pondo_optics=OTHER"}, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PondoScenario scenario(row.name, row.settings);
    ASSERT_EQ(scenario.OpenForTraffic(), VEK_SUCCESS);
    EXPECT_EQ(scenario.Hw()->PhyType, row.phyType);
    LinkSettings settings = scenario.handle->Link;
    settings.LoopbackMode = 1;
    ASSERT_EQ(VekResetLink(scenario.handle, &settings, nullptr), VEK_SUCCESS);
    std::vector<uint8_t> frame(60, 0x3C);
    ASSERT_EQ(VekTransmitDataAndConfirm(scenario.handle, frame.data(), 60, 10, nullptr),
              VEK_SUCCESS);
    std::vector<uint8_t> received(0x4000);
    uint32_t size = static_cast<uint32_t>(received.size());
    ASSERT_EQ(VekReceiveData(scenario.handle, received.data(), &size, nullptr), VEK_SUCCESS);
    EXPECT_EQ(size, 60u);
  }
}

TEST(PondoScenarios, TheFaultSettingsReachTheController) {
  {
    PondoScenario scenario("pondo", {"nic.pondo_fault=transmit"});
    ASSERT_EQ(scenario.OpenForTraffic(), VEK_SUCCESS);
    std::vector<uint8_t> frame(60, 1);
    EXPECT_EQ(VekTransmitDataAndConfirm(scenario.handle, frame.data(), 60, 10, nullptr),
              VEK_TRANSMIT_TIMEOUT);
  }
  {
    PondoScenario scenario("pondo", {"nic.pondo_fault=mdio"});
    ASSERT_EQ(scenario.OpenForTraffic(), VEK_SUCCESS);
    uint16_t value = 0;
    EXPECT_EQ(VekReadPhyRegister16(scenario.handle, 0, &value), VEK_TIMEOUT_ERROR);
  }
  {
    PondoScenario scenario("pondo", {"nic.pondo_link=0", "nic.pondo_flash=0"});
    ASSERT_EQ(scenario.OpenForTraffic(), VEK_SUCCESS);
    EXPECT_EQ(Val(scenario.handle->Flash.FlashId), 0u);
    LinkState state = {};
    EXPECT_EQ(VekGetLinkState(scenario.handle, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
  }
}

}  // namespace
}  // namespace vektest
