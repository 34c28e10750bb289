// Failures that must reach the caller: each row a fault of the endpoint's
// SPI controller or flash part and the call that finds it. None of these
// calls may report success.

#include <ostream>
#include <vector>

#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

struct FailureCase {
  const char* name;
  void (*fault)(emu::SultoDeviceConfig& config);
  uint32_t flags;
  // Runs once the adapter is open.
  void (*prepare)(emu::SultoDevice& device);
  VekStatus (*call)(VekAdapterHandle handle);
  VekStatus expected;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

void NoFault(emu::SultoDeviceConfig&) {}
void Nothing(emu::SultoDevice&) {}
// The SPI controller stops answering once the part was identified.
void ControllerStuck(emu::SultoDevice& device) { device.spi->busyReads = -1; }
void QueuesNeverStop(emu::SultoDeviceConfig& config) { config.queueDisableReads = -1; }

const FailureCase kFailures[] = {
    // A part the chip table does not know has no opcodes to work with.
    {"PartNotInTheTable",
     [](emu::SultoDeviceConfig& c) {
       c.jedecOverride = true;
       c.jedecAnswer = 0x12340000;
     },
     kInitFlash, Nothing,
     [](VekAdapterHandle h) {
       uint16_t id = 0;
       return VekGetFlashChipId(h, &id);
     },
     VEK_FLASH_DOES_NOT_EXIST},
    // Commands the controller never ran: nothing read, written or erased.
    {"SingleReadNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) {
       uint8_t value = 0;
       return VekReadFlash8(h, 0x10, &value);
     },
     VEK_TIMEOUT_ERROR},
    {"SingleWriteNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) { return VekWriteFlash8(h, 0x10, 0x5A); }, VEK_TIMEOUT_ERROR},
    {"ImageReadNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) {
       std::vector<uint8_t> image(0x100000);
       uint32_t length = static_cast<uint32_t>(image.size());
       return VekReadFlashImage(h, image.data(), &length, nullptr);
     },
     VEK_TIMEOUT_ERROR},
    {"SectorEraseNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) { return VekEraseFlashRegion(h, 0x10000, 0x1000); }, VEK_TIMEOUT_ERROR},
    {"ChipEraseNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) { return VekEraseFlashImage(h); }, VEK_TIMEOUT_ERROR},
    {"ProgramNotRun", NoFault, kInitFlash, ControllerStuck,
     [](VekAdapterHandle h) {
       std::vector<uint8_t> data(16, 0xA5);
       return VekWriteFlashRegionEx(h, data.data(), static_cast<uint32_t>(data.size()), 0x10000, 1,
                                    nullptr);
     },
     VEK_TIMEOUT_ERROR},
    // A queue that did not stop is still running after the unit was
    // switched off.
    {"TransmitQueueKeepsRunning", QueuesNeverStop, kInitTxRx,
     [](emu::SultoDevice& device) { device.Poke(0x8006, 0x4000); },
     [](VekAdapterHandle h) { return VekSetTransmitUnit(h, 0); }, VEK_QUEUE_DISABLE_FAILED},
    {"ReceiveQueueKeepsRunning", QueuesNeverStop, kInitTxRx,
     [](emu::SultoDevice& device) { device.Poke(0x4006, 0x1); },
     [](VekAdapterHandle h) { return VekSetReceiveUnit(h, 0); }, VEK_QUEUE_DISABLE_FAILED},
};

class SultoFailurePathTest : public SultoHelperTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SultoFailurePathTest, TheFailureReachesTheCaller) {
  const FailureCase& c = GetParam();
  emu::SultoDeviceConfig config = Pf();
  c.fault(config);
  std::shared_ptr<emu::SultoDevice> device = OpenPf(c.flags, config);
  ASSERT_NE(handle, nullptr);
  c.prepare(*device);
  EXPECT_EQ(c.call(handle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, SultoFailurePathTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sultotest
