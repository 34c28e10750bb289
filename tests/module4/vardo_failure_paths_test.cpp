// Failures that must reach the caller: each row a fault of the card and the
// call that finds it. None of these calls may report success.

#include <ostream>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

struct FailureCase {
  const char* name;
  // The fault, given section 2's first word.
  void (*fault)(emu::VardoCardConfig& config, uint32_t sectionTwo);
  // Ten-gigabit PHY firmware started first (the link needs it).
  bool phyRunning;
  VekStatus (*call)(VekAdapterHandle handle);
  VekStatus expected;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailures[] = {
    // The checksum lands but the section's signature did not.
    {"SignatureWriteRefused",
     [](emu::VardoCardConfig& config, uint32_t s2) {
       config.faults.eepromReadOnlyWords = {s2 + 2};
     },
     false, [](VekAdapterHandle h) { return VekUpdateEepromChecksum(h); }, VEK_TIMEOUT_ERROR},
    // The first of the three address words is the one that failed.
    {"FirstMacWordRefused",
     [](emu::VardoCardConfig& config, uint32_t s2) {
       config.faults.eepromReadOnlyWords = {s2 + 5};
     },
     false,
     [](VekAdapterHandle h) {
       uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
       return VekWriteMacAddressToEeprom(h, 0, mac);
     },
     VEK_TIMEOUT_ERROR},
    // An address word that could not be read makes no address.
    {"MacWordUnreadable",
     [](emu::VardoCardConfig& config, uint32_t s2) {
       config.faults.eepromUnreadableWords = {s2 + 6};
     },
     false,
     [](VekAdapterHandle h) {
       uint8_t mac[6] = {};
       return VekReadAdapterMacAddress(h, mac);
     },
     VEK_TIMEOUT_ERROR},
    // A status register of all ones is a card gone, not a frame done.
    {"MdioStatusAllOnes",
     [](emu::VardoCardConfig& config, uint32_t) { config.faults.mdioStatusAllOnes = true; }, false,
     [](VekAdapterHandle h) {
       uint16_t value = 0;
       return VekReadPhyRegister16(h, 0, &value);
     },
     VEK_TIMEOUT_ERROR},
    // The link is up but its speed could not be read.
    {"SpeedRegisterSilent",
     [](emu::VardoCardConfig& config, uint32_t) { config.faults.mdioSilentMmds = {7}; }, true,
     [](VekAdapterHandle h) {
       LinkState state = {};
       state.Size = VEK_LINK_SETTINGS_SIZE;
       return VekGetLinkState(h, &state);
     },
     VEK_TIMEOUT_ERROR},
};

class VardoFailurePathTest : public VardoTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VardoFailurePathTest, TheFailureReachesTheCaller) {
  const FailureCase& c = GetParam();
  emu::VardoCardConfig config;
  c.fault(config, emu::VardoSectionStarts(config.eeprom)[1]);
  Start(config, false);
  VekAdapterHandle handle = OpenOrFail(0, kNoTraffic);
  ASSERT_NE(handle, nullptr);
  if (c.phyRunning) {
    ASSERT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);
    Platform().clock.Advance(100 * 1000000ull);  // past the firmware's ready time
  }
  EXPECT_EQ(c.call(handle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, VardoFailurePathTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vardotest
