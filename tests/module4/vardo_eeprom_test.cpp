// Module 4's EEPROM: the section walk, word access through the command and
// data registers, the MAC address, the section-2 checksum and image writes.

#include <string.h>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

class VardoEepromTest : public VardoTest {
 protected:
  VekAdapterHandle OpenWithLayout(const emu::VardoEepromLayout& layout, unsigned port = 0) {
    emu::VardoCardConfig config;
    config.eeprom = layout;
    Start(config, false);
    return OpenOrFail(port, 0);
  }
  uint32_t SectionTwo() const { return emu::VardoSectionStarts(card->config.eeprom)[1]; }
};

TEST_F(VardoEepromTest, SectionStartsFollowWordZeroAndTheHeaders) {
  struct Case {
    const char* name;
    uint16_t word0;
    uint8_t thirdRecords;
    uint16_t starts[5];
  };
  // Sections of 16, 64, 8 x records and 4 words. Section 5 follows section 4
  // by the four record sizes once each, however many records section 3 has.
  const Case cases[] = {
      {"bit 7 doubles n", 0x0083, 2, {25, 41, 105, 121, 213}},
      {"plain n", 0x0003, 2, {13, 29, 93, 109, 201}},
      {"three records in section 3", 0x0003, 3, {13, 29, 93, 117, 209}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::VardoEepromLayout layout;
    layout.word0 = c.word0;
    layout.sections[2].records = c.thirdRecords;
    VekAdapterHandle handle = OpenWithLayout(layout);
    for (uint32_t section = 1; section <= 5; ++section) {
      EXPECT_EQ(_VekVardoGetEepromSectionStartOffset(handle, section), c.starts[section - 1])
          << "section " << section;
      EXPECT_EQ(_VekVardoVerifyEepromSignature(handle, section), VEK_SUCCESS);
    }
    EXPECT_EQ(_VekVardoGetEepromSectionStartOffset(handle, 0), 0u);
    EXPECT_EQ(_VekVardoGetEepromSectionStartOffset(handle, 6), 0u);
  }
  // Another signature at a section's start + 2 is a bad image.
  emu::VardoEepromLayout layout;
  VekAdapterHandle handle = OpenWithLayout(layout);
  card->eeprom[emu::VardoSectionStarts(layout)[3] + 2] = 0x1234;
  EXPECT_EQ(_VekVardoVerifyEepromSignature(handle, 4), VEK_EEPROM_BAD_IMAGE);
}

TEST_F(VardoEepromTest, WordsMoveThroughTheCommandAndDataRegisters) {
  emu::VardoCardConfig config;
  config.eepromBusyPolls = 3;
  Start(config, false);
  VekAdapterHandle handle = OpenOrFail(0, 0);
  uint32_t size = 0;
  EXPECT_EQ(VekGetEepromSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 1024u);

  card->eeprom[700] = 0xBEEF;
  uint16_t value = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 700, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xBEEF);
  EXPECT_EQ(VekWriteEeprom16(handle, 1023, 0x5A5A), VEK_SUCCESS);
  EXPECT_EQ(card->eeprom[1023], 0x5A5A);

  // Word 1024 is refused before the controller sees anything.
  size_t accesses = card->Registers(0).log.size();
  EXPECT_EQ(VekReadEeprom16(handle, 1024, &value), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekWriteEeprom16(handle, 1024, 1), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(card->Registers(0).log.size(), accesses);
}

TEST_F(VardoEepromTest, ACommandThatNeverEndsTimesOutAfterASecond) {
  emu::VardoCardConfig config;
  config.accessCostNs = 100000;  // keeps the 100,000 polls few in real time
  Start(config, false);
  VekAdapterHandle handle = OpenOrFail(0, 0);
  card->config.faults.eepromStuck = true;
  uint64_t before = NowMs();
  uint16_t value = 0x1111;
  EXPECT_EQ(VekReadEeprom16(handle, 3, &value), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(value, 0x1111) << "no value from a command that did not finish";
  EXPECT_GE(NowMs() - before, 1000u);
  EXPECT_LT(NowMs() - before, 1200u);
  EXPECT_EQ(VekWriteEeprom16(handle, 3, 0), VEK_TIMEOUT_ERROR);
}

TEST_F(VardoEepromTest, TheMacAddressOfEachPort) {
  emu::VardoEepromLayout layout;
  const uint8_t stored[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  memcpy(layout.mac, stored, 6);
  for (unsigned port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    VekAdapterHandle handle = OpenWithLayout(layout, port);
    uint8_t mac[6] = {};
    EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS);
    uint8_t expected[6];
    memcpy(expected, stored, 6);
    expected[5] = static_cast<uint8_t>(expected[5] + port);
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
  }
  VekAdapterHandle handle = OpenWithLayout(layout, 0);
  card->eeprom[SectionTwo() + 2] = 0;
  uint8_t mac[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_EEPROM_BAD_IMAGE);
  EXPECT_EQ(mac[0], 0xAA) << "nothing read without the section's signature";
}

TEST_F(VardoEepromTest, TheSectionTwoChecksum) {
  emu::VardoEepromLayout layout;
  layout.checksumValid = false;
  VekAdapterHandle handle = OpenWithLayout(layout);
  const uint32_t s2 = SectionTwo();
  uint16_t checksum = 0;
  EXPECT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_SUCCESS);
  EXPECT_EQ(checksum, emu::VardoSectionTwoChecksum(card->eeprom, s2));
  EXPECT_EQ(_VekVardoVerifyEepromSwChecksum(handle), VEK_MNG_CRC_CALC_FAILED);

  card->eeprom[s2 + 2] = 0;  // the signature goes too: the update writes it again
  EXPECT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(card->eeprom[s2 + 2], 0x5753);
  EXPECT_EQ(card->eeprom[s2 + 63], emu::VardoSectionTwoChecksum(card->eeprom, s2));
  EXPECT_EQ(_VekVardoVerifyEepromSwChecksum(handle), VEK_SUCCESS);
}

TEST_F(VardoEepromTest, AnImageKeepsTheDevicesMacAndWritesOnlyWhatChanged) {
  emu::VardoEepromLayout layout;
  VekAdapterHandle handle = OpenWithLayout(layout);
  const uint32_t s2 = SectionTwo();
  std::vector<uint16_t> current = card->eeprom;
  std::vector<uint16_t> image = current;
  image[s2 + 5] = 0x0A0B;  // another MAC in the image
  image[500] = 0x7777;
  image[501] = 0x8888;

  uint64_t writes = card->eepromWrites;
  EXPECT_EQ(VekWriteEepromImage(handle, image.data(), 1024, 0, current.data()), VEK_SUCCESS);
  // Words 500 and 501, then the signature and the checksum.
  EXPECT_EQ(card->eepromWrites - writes, 4u);
  EXPECT_EQ(card->eeprom[500], 0x7777);
  EXPECT_EQ(card->eeprom[s2 + 5], current[s2 + 5]) << "the device's MAC stays";
  EXPECT_EQ(image[s2 + 5], current[s2 + 5]) << "and is copied into the caller's image";
  EXPECT_EQ(card->eeprom[s2 + 63], emu::VardoSectionTwoChecksum(card->eeprom, s2));

  // The same image again writes no word, only signature and checksum.
  writes = card->eepromWrites;
  std::vector<uint16_t> same = card->eeprom;
  EXPECT_EQ(VekWriteEepromImage(handle, same.data(), 1024, 1, same.data()), VEK_SUCCESS);
  EXPECT_EQ(card->eepromWrites - writes, 2u);

  // With the image's MAC: it is written as it stands.
  image[s2 + 5] = 0x0A0B;
  EXPECT_EQ(VekWriteEepromImage(handle, image.data(), 1024, 1, nullptr), VEK_SUCCESS);
  EXPECT_EQ(card->eeprom[s2 + 5], 0x0A0B);
  EXPECT_EQ(_VekVardoWriteEepromImage(handle, nullptr, 4, 0, nullptr), VEK_EEPROM_BAD_IMAGE);
}

TEST_F(VardoEepromTest, AWordThatWillNotWriteFailsTheImageWrite) {
  emu::VardoCardConfig config;
  config.accessCostNs = 100000;
  config.faults.eepromReadOnlyWords = {600};
  Start(config, false);
  VekAdapterHandle handle = OpenOrFail(0, 0);
  std::vector<uint16_t> image = card->eeprom;
  image[600] = 0x1234;
  image[601] = 0x4321;
  std::vector<uint16_t> current = card->eeprom;
  // The checksum update succeeds; the failed word is still what the caller hears.
  EXPECT_EQ(VekWriteEepromImage(handle, image.data(), 1024, 0, current.data()), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(card->eeprom[601], 0x4321) << "the words after the failure were written";
  const uint32_t s2 = SectionTwo();
  EXPECT_EQ(card->eeprom[s2 + 63], emu::VardoSectionTwoChecksum(card->eeprom, s2));
}

TEST_F(VardoEepromTest, AnImageIntoABuffer) {
  emu::VardoEepromLayout layout;
  VekAdapterHandle handle = OpenWithLayout(layout);
  const uint32_t s2 = SectionTwo();
  std::vector<uint16_t> image(1024, 0x0F0F);
  std::vector<uint16_t> destination(512, 0);
  EXPECT_EQ(VekWriteEepromImageToBuffer(handle, image.data(), 1024, 0, destination.data(), 512),
            VEK_SUCCESS);
  EXPECT_EQ(destination[0], 0x0F0F);
  EXPECT_EQ(destination[s2 + 5], card->eeprom[s2 + 5]) << "the device's MAC";
  EXPECT_EQ(destination[511], 0x0F0F);

  // A short image gets only the MAC words it has: none past its end.
  std::vector<uint16_t> shortImage(s2 + 7, 0x0F0F);
  shortImage.push_back(0xCAFE);  // the word just past the count
  std::vector<uint16_t> out(64, 0);
  EXPECT_EQ(VekWriteEepromImageToBuffer(handle, shortImage.data(), s2 + 6, 0, out.data(), 64),
            VEK_SUCCESS);
  EXPECT_EQ(shortImage[s2 + 5], card->eeprom[s2 + 5]);
  EXPECT_EQ(shortImage[s2 + 6], 0x0F0F);
  EXPECT_EQ(shortImage[s2 + 7], 0xCAFE);
  EXPECT_EQ(_VekVardoWriteEepromImageToBuffer(handle, image.data(), 4, 0, nullptr, 4),
            VEK_EEPROM_BAD_IMAGE);
  EXPECT_EQ(_VekVardoWriteEepromImageToBuffer(nullptr, image.data(), 4, 0, out.data(), 4),
            VEK_INVALID_PARAMETER);
}

TEST_F(VardoEepromTest, TheMacAddressWrittenToTheEeprom) {
  emu::VardoEepromLayout layout;
  VekAdapterHandle handle = OpenWithLayout(layout);
  const uint32_t s2 = SectionTwo();
  uint16_t checksum = card->eeprom[s2 + 63];
  uint8_t mac[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, 0, mac), VEK_SUCCESS);
  EXPECT_EQ(card->eeprom[s2 + 5], 0x0210);
  EXPECT_EQ(card->eeprom[s2 + 6], 0x2030);
  EXPECT_EQ(card->eeprom[s2 + 7], 0x4050);
  EXPECT_EQ(card->eeprom[s2 + 63], checksum) << "the checksum is the caller's to update";
  EXPECT_EQ(_VekVardoWriteMacAddressToEeprom(handle, 1, mac), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace vardotest
