// Every fault of the card, through a whole life of the adapter: open, start,
// traffic, reset, stop, free and release leave nothing behind.

#include <ostream>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

// Pairs a printable name with a function that edits a card config in place. The lambdas of the
// table capture nothing, so they convert to this plain function pointer.
struct FaultCase {
  const char* name;
  void (*apply)(emu::VardoCardConfig&);
};

// GoogleTest finds this overload through the namespace of the argument and shows the name of a
// failing case instead of the bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

// The first row leaves the config untouched and so serves as the baseline. Names have to stay
// distinct once spaces and punctuation are dropped, because the test names are built from them.
const FaultCase kFaults[] = {
    {"none", [](emu::VardoCardConfig&) {}},
    {"blank", [](emu::VardoCardConfig& s) { s.blankEeprom = s.blankFlash = true; }},
    {"EEPROM stuck", [](emu::VardoCardConfig& s) { s.faults.eepromStuck = true; }},
    {"MDIO silent", [](emu::VardoCardConfig& s) { s.faults.mdioSilent = true; }},
    {"flash stuck", [](emu::VardoCardConfig& s) { s.faults.flashStuck = true; }},
    {"flash FIFO never ready",
     [](emu::VardoCardConfig& s) { s.faults.flashFifoNeverReady = true; }},
    {"control queue never ready",
     [](emu::VardoCardConfig& s) { s.queueFaults.controlReadyNever = true; }},
    {"wrong event tags", [](emu::VardoCardConfig& s) { s.queueFaults.wrongEventTag = true; }},
    {"queue pair not completed",
     [](emu::VardoCardConfig& s) { s.queueFaults.dropCompletionOf = {0x00}; }},
    {"destroys not completed",
     [](emu::VardoCardConfig& s) {
       // These are the control operations that destroy a queue pair, a completion queue and an
       // event queue.
       s.queueFaults.dropCompletionOf = {0x02, 0x05, 0x18};
     }},
    {"transmits not completed",
     [](emu::VardoCardConfig& s) { s.queueFaults.dropTransmitCompletions = true; }},
    {"PHY firmware dead",
     [](emu::VardoCardConfig& s) {
       // Taken by reference: a copy would leave the ports of the config as they were.
       for (emu::VardoPortConfig& p : s.ports) p.tenGig.firmwareDead = true;
     }},
    {"one-gigabit PHY stuck in reset",
     [](emu::VardoCardConfig& s) {
       // The default PHY is type 4, so the port must become type 2 before a one-gigabit reset time
       // has any effect.
       s.ports[0].phyType = 2;
       s.ports[0].oneGigResetNs = 100000000000ull;
     }},
};

class VardoLifecycleTest : public VardoTest, public ::testing::WithParamInterface<FaultCase> {};

// Between open and release the statuses are ignored, because which call fails depends on the
// fault. What counts is that release succeeds and nothing stays held.
TEST_P(VardoLifecycleTest, NothingIsLeftBehind) {
  emu::VardoCardConfig config;
  GetParam().apply(config);
  // A slow bus keeps the long polls of the stuck engines few.
  config.accessCostNs = 200000;
  Start(config);
  // Read before any adapter is opened, so that a change made by any later step shows in the last
  // comparison.
  const uint32_t romBefore = card->functions[0]->Get32(0x30);
  VekAdapterHandle handles[2] = {};
  for (unsigned port = 0; port < 2; ++port) {
    ASSERT_EQ(Open(port, &handles[port]), VEK_SUCCESS) << "initialisation never fails on a fault";
  }
  std::vector<uint8_t> frame(200, 0x77);
  std::vector<uint8_t> buffer(200);
  for (VekAdapterHandle handle : handles) {
    VekStartAdapter(handle);
    VekTransmitDataAndConfirm(handle, frame.data(), 200, 0, nullptr);
    uint32_t length = 200;
    VekReceiveData(handle, buffer.data(), &length, nullptr);
    uint32_t count = 8;
    VekTransmitPackets(handle, 0, frame.data(), 200, 100, &count);
    LinkSettings loopback = {};
    loopback.Size = 36;
    loopback.LoopbackMode = 2;
    VekResetLink(handle, &loopback, nullptr);
    VekResetAdapter(handle);
    VekStopAdapter(handle);
    VekFreeTransmitResources(handle);
    VekFreeReceiveResources(handle);
  }
  // Release comes after both ports have run, so the first adapter is still open while the second
  // goes through its traffic and reset.
  for (VekAdapterHandle handle : handles) EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
  EXPECT_EQ(card->functions[0]->Get32(0x30), romBefore) << "the expansion ROM register";
}

INSTANTIATE_TEST_SUITE_P(Faults, VardoLifecycleTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string name;
                           // GoogleTest accepts letters, digits and underscores in a test name:
                           // "flash FIFO never ready" becomes "flashFIFOneverready".
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             // The cast matters where char is signed, as isalnum is undefined for
                             // negative values other than EOF.
                             if (isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace vardotest
