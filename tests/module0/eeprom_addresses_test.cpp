// The NVM's MAC addresses per port and member class, the LAN port with its
// swap bit, the version texts and the ETrack identifier, on a 256-word
// part whose member number is set to the class under test (the words are
// reached through the module's own EEPROM layer either way).

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class EepromAddressTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga06-copper@02:04.0;ga06-copper@02:04.1"};
  }

  // Opens function fn as member `member` after the part's own detection.
  void OpenAs(uint8_t fn, uint64_t member) {
    ASSERT_EQ(Open(0x30000000, Location(2, 4, fn)), VEK_SUCCESS);
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    ASSERT_EQ(words, 256u);
    Adapter()->MacType = member;
  }
  std::vector<uint16_t>& Words(uint8_t fn) { return Device(2, 4, fn)->nvm.words; }
  void Put(uint8_t fn, uint32_t first, uint16_t a, uint16_t b, uint16_t c) {
    Words(fn)[first] = a;
    Words(fn)[first + 1] = b;
    Words(fn)[first + 2] = c;
  }
};

TEST_F(EepromAddressTest, AddressesByIndexPortAndMemberClass) {
  struct Case {
    uint8_t fn;
    uint64_t member;
    uint32_t index;
    uint32_t first;  // where the address is stored
    bool flip;       // port 1 reads bit 0 of the last byte inverted
    VekStatus result;
  } cases[] = {
      {0, 8, 0, 0x00, false, VEK_SUCCESS},        {1, 8, 0, 0x00, true, VEK_SUCCESS},
      {1, 11, 2, 0x9B, false, VEK_SUCCESS},       {1, 20, 2, 0x52, false, VEK_SUCCESS},
      {0, 40, 2, 0x42, false, VEK_SUCCESS},       {0, 30, 2, 0x80, false, VEK_SUCCESS},
      {1, 8, 6, 0x60, true, VEK_SUCCESS},         {0, 8, 2, 0, false, VEK_INVALID_PARAMETER},
      {0, 8, 3, 0, false, VEK_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "member " << c.member << " index " << c.index << " fn " << int(c.fn));
    OpenAs(c.fn, c.member);
    Words(c.fn)[0x37] = 0x60;
    Words(c.fn)[0x21] = 0;
    if (c.result == VEK_SUCCESS) Put(c.fn, c.first, 0x2301, 0x6745, 0xAB89);
    uint8_t address[6] = {};
    EXPECT_EQ(VekReadMacAddressFromEeprom(handle, c.index, address), c.result);
    if (c.result == VEK_SUCCESS) {
      const uint8_t expected[6] = {0x01, 0x23, 0x45,
                                   0x67, 0x89, static_cast<uint8_t>(c.flip ? 0xAA : 0xAB)};
      EXPECT_EQ(memcmp(address, expected, 6), 0);
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(EepromAddressTest, APort1WriteStoresTheFlipAndLeavesTheCallersAddress) {
  OpenAs(1, 8);
  uint8_t address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x54};
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, address), VEK_SUCCESS);
  EXPECT_EQ(address[5], 0x54);
  EXPECT_EQ(Words(1)[2], 0x5544);
  uint8_t back[6] = {};
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, back), VEK_SUCCESS);
  EXPECT_EQ(memcmp(back, address, 6), 0);
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 6, address), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

TEST_F(EepromAddressTest, Word0x21Bit12SwapsThePortsOfTheOlderClasses) {
  struct Case {
    uint8_t fn;
    uint64_t member;
    uint16_t word21;
    uint32_t port;
  } cases[] = {
      {0, 20, 0x1000, 1}, {1, 20, 0x1000, 0}, {1, 20, 0x0000, 1},
      {0, 8, 0x1000, 0},  {0, 54, 0x1000, 0}, {0, 62, 0x1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "member " << c.member << " fn " << int(c.fn));
    OpenAs(c.fn, c.member);
    Words(c.fn)[0x21] = c.word21;
    EXPECT_EQ(_VekGeldaGetLanPort(handle), c.port);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// The operation table was filled for the part's own member, so the later
// classes' functions are called by name.
TEST_F(EepromAddressTest, TheLaterClassesKeepOneAddressPerPortAndMirrorIt) {
  OpenAs(1, 65);
  Device(2, 4, 1)->registers().faults.Set(
      emu::RegisterFault::Value(0x08, 0x8, 0xC));  // STATUS bits 3:2: port 2
  Words(1)[0x37] = 0x60;
  uint8_t address[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  EXPECT_EQ(_VekIGa17WriteMacAddressToEeprom(handle, 0, address), VEK_SUCCESS);
  EXPECT_EQ(Words(1)[0xC0], 0x0B0A);
  EXPECT_EQ(Words(1)[0xC2], 0x0F0E);
  EXPECT_EQ(Words(1)[0x63], 0x0B0A);  // the mirror at 3 x PCI function
  uint8_t back[6] = {};
  EXPECT_EQ(_VekIGa17ReadMacAddressFromEeprom(handle, 0, back), VEK_SUCCESS);
  EXPECT_EQ(memcmp(back, address, 6), 0);
  EXPECT_EQ(_VekIGa17ReadMacAddressFromEeprom(handle, 2, back), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(_VekIGa17WriteMacAddressToEeprom(handle, 6, address),
            VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

TEST_F(EepromAddressTest, VersionTextsPerMemberClass) {
  struct Case {
    uint64_t member;
    uint16_t word3, word5, word8, word9;
    const char* text;  // nullptr: VEK_NOT_IMPLEMENTED
  } cases[] = {
      {8, 0x0000, 0x1234, 0x1234, 0x5678, nullptr},
      {13, 0x0000, 0x1234, 0x1234, 0x5678, "12345678"},
      {13, 0x0800, 0x1234, 0x1234, 0x5678, "1.35.4"},
      {13, 0x0800, 0x2150, 0xFFFF, 0xFFFF, "2.21"},
      {55, 0x0000, 0x2150, 0x1234, 0x5678, "2.21"},
      {55, 0x0000, 0xFFFF, 0x1234, 0x5678, nullptr},
      {66, 0x0000, 0x3012, 0x1234, 0x5678, "3.12"},
      {66, 0x0000, 0xFFFF, 0x1234, 0x5678, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "member " << c.member << " word5 " << c.word5);
    OpenAs(0, c.member);
    Words(0)[3] = c.word3;
    Words(0)[5] = c.word5;
    Words(0)[8] = c.word8;
    Words(0)[9] = c.word9;
    char text[64] = "untouched";
    VekStatus status = _VekGeldaGetEepromVersion(handle, text);
    if (c.text == nullptr) {
      EXPECT_EQ(status, VEK_NOT_IMPLEMENTED);
    } else {
      EXPECT_EQ(status, VEK_SUCCESS);
      EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(EepromAddressTest, AnETrackWriteWhoseFirstWordFailsWritesNothingAndSaysSo) {
  OpenAs(0, 62);
  EXPECT_EQ(_VekGeldaWriteETrackId(handle, 0x80001234), VEK_SUCCESS);
  EXPECT_EQ(Words(0)[0x42], 0x1234);
  EXPECT_EQ(Words(0)[0x43], 0x8000);
  // A part of 64 words has no word 0x42: nothing is written, and the
  // refused write is the answer.
  Adapter()->Eeprom.SizeInWords = 64;
  EXPECT_EQ(_VekGeldaWriteETrackId(handle, 0x11112222), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(Words(0)[0x42], 0x1234);
  EXPECT_EQ(Words(0)[0x43], 0x8000);
}

}  // namespace
}  // namespace geldatest
