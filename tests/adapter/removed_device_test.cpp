// A device removed under a machine emulator reads 0 where hardware reads
// all ones, and its configuration file no longer reads. Taken away at any
// access of an EEPROM word read or a MAC-address read, it never makes the
// call answer success with what it did not give: the call answers the true
// value or VEK_CANNOT_ACCESS_REGISTERS, and the call after it is refused.
// (QEMU reads 0 from a NIC removed with its monitor.)
// On the EEPROM roads of module 0 (Microwire, SPI, the word-read register)
// and on module 1's Microwire pins.

#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "vek.h"

namespace vektest {
namespace {

constexpr uint32_t kGone = VEK_CANNOT_ACCESS_REGISTERS;

struct Board {
  const char* name;
  const char* setting;
  emu::PciAddress at;
  bool selka;
};

const Board kBoards[] = {
    {"Ga04Microwire", "nic.gelda=ga04-copper@02:00.0", {0, 2, 0, 0}, false},
    {"Ga07bSpi", "nic.gelda=ga07b-copper@02:00.0", {0, 2, 0, 0}, false},
    {"Ga15WordReadRegister", "nic.gelda=ga15-copper@02:00.0", {0, 2, 0, 0}, false},
    {"SelkaMicrowire", "nic.selka=00:05.0", {0, 0, 5, 0}, true},
};

// A read and what it gave, packed: an EEPROM word, the MAC address, the
// link. The MAC-address read is also the call
// after the loss.
struct Read {
  const char* name;
  std::function<VekStatus(VekAdapterHandle, uint64_t*)> run;
};

const Read kReads[] = {
    {"ReadEeprom16",
     [](VekAdapterHandle h, uint64_t* value) {
       uint16_t word = 0;
       VekStatus status = VekReadEeprom16(h, 1, &word);
       *value = word;
       return status;
     }},
    {"ReadAdapterMacAddress",
     [](VekAdapterHandle h, uint64_t* value) {
       uint8_t mac[6] = {};
       VekStatus status = VekReadAdapterMacAddress(h, mac);
       *value = 0;
       for (uint8_t byte : mac) *value = *value << 8 | byte;
       return status;
     }},
    {"GetLinkState",
     [](VekAdapterHandle h, uint64_t* value) {
       LinkState link = {};
       link.Size = VEK_LINK_STATE_SIZE;
       VekStatus status = VekGetLinkState(h, &link);
       // Marked, so that a link that is down is no 0.
       *value = uint64_t{1} << 40 | uint64_t{link.LinkEstablished} << 32 | link.LinkSpeedDuplex;
       return status;
     }},
};

// One boot of the board with its adapter open.
class Boot {
 public:
  explicit Boot(const Board& board) {
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(platform_, "reference", {board.setting}, &error)) << error;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    function_ = board.selka ? emu::FindSelkaAdapter(platform_, board.at)->function.get()
                            : emu::FindGeldaDevice(platform_, board.at)->function.get();
    EXPECT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    DeviceLocation at = {};
    at.Bus = board.at.bus;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(board.at.device, board.at.function);
    EXPECT_EQ(VekInitializeAdapter(at, nullptr, &handle, VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  }
  ~Boot() {
    if (handle != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    }
    VekExitOs();
  }
  emu::NicFunction& Function() { return *function_; }

  VekAdapterHandle handle = nullptr;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  emu::NicFunction* function_ = nullptr;
};

class RemovedDeviceTest : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(RemovedDeviceTest, ACallThatLostTheDeviceNeverAnswersSuccessWithWhatItDidNotRead) {
  const Board& board = kBoards[std::get<0>(GetParam())];
  const Read& read = kReads[std::get<1>(GetParam())];
  uint64_t truth = 0;
  uint64_t accesses = 0;
  {
    Boot intact(board);
    ASSERT_NE(intact.handle, nullptr);
    uint64_t before = intact.Function().busAccesses;
    ASSERT_EQ(read.run(intact.handle, &truth), VEK_SUCCESS);
    accesses = intact.Function().busAccesses - before;
    ASSERT_NE(truth, 0u);  // a removed device's zeros must be told from it
  }
  ASSERT_GT(accesses, 0u);
  // Cut at the first access, through the middle, at the last one and past
  // it (every access of a short call): each boot of the board opens anew.
  std::set<uint64_t> cuts = {0,       accesses / 3, accesses / 2, 2 * accesses / 3, accesses - 1,
                             accesses};
  if (accesses <= 6) {
    for (uint64_t cut = 0; cut <= accesses; ++cut) cuts.insert(cut);
  }
  for (uint64_t cut : cuts) {
    SCOPED_TRACE("removed after " + std::to_string(cut) + " of " + std::to_string(accesses) +
                 " accesses");
    Boot boot(board);
    ASSERT_NE(boot.handle, nullptr);
    emu::OffBusPoint point;
    point.afterAccesses = boot.Function().busAccesses + cut;
    point.readsZero = true;
    boot.Function().SetOffBusPoint(point);
    uint64_t value = 0;
    VekStatus status = read.run(boot.handle, &value);
    if (status == VEK_SUCCESS) {
      EXPECT_EQ(value, truth);
    } else {
      EXPECT_EQ(status, kGone);
    }
    // Past the last access the device is gone all the same.
    EXPECT_EQ(kReads[1].run(boot.handle, &value), kGone);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, RemovedDeviceTest,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kBoards)),
                                            ::testing::Range<size_t>(0, std::size(kReads))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                           return std::string(kBoards[std::get<0>(info.param)].name) +
                                  kReads[std::get<1>(info.param)].name;
                         });

// A call that fails on a device that is there keeps its own status: the
// one look at the device finds it.
TEST(RemovedDeviceFailure, AFailureOfALiveDeviceKeepsItsStatus) {
  Boot boot(kBoards[0]);
  ASSERT_NE(boot.handle, nullptr);
  uint16_t word = 0;
  EXPECT_EQ(VekReadEeprom16(boot.handle, 0x4000, &word), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekReadEeprom16(boot.handle, 1, &word), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
