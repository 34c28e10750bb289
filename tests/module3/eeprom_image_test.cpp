// The EEPROM's contents beyond words: manageability CRC sections, the MAC
// addresses of every kind, protected blocks carried into new images, and
// writing whole images.

#include <string.h>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

class EepromImageTest : public TervoTest {};

// ASF2 sections (ta02): the pointer at base + 0 leads to a section whose
// first word holds the length in its low byte and the CRC in its high byte.
// Firmware sections (ta05): the base section and those behind the valid
// pointers at base + 1 to 7, the CRC in the high byte of the word after
// them. An update writes the CRCs, a changed data word is then found.
TEST_F(EepromImageTest, ManageabilityCrcsRoundTrip) {
  struct Case {
    const char* preset;
    std::function<void(std::vector<uint16_t>&)> craft;
    uint32_t dataWord;
    VekStatus broken;
  } cases[] = {
      {"tervo-ta02-backplane",
       [](std::vector<uint16_t>& w) {
         w[15] = 0x300;
         for (int i = 0; i < 11; ++i) w[0x300 + i] = 0;
         w[0x300] = 0x380;
         const uint16_t section[] = {0x0004, 0x1111, 0x2222, 0x3333};
         std::copy(section, section + 4, w.begin() + 0x380);
       },
       0x382, VEK_MNG_CHECKSUM_CALC_FAILED},
      {"tervo-ta05-copper",
       [](std::vector<uint16_t>& w) {
         w[15] = 0x300;
         for (int i = 0; i < 16; ++i) w[0x300 + i] = 0;
         w[0x300] = 0x0010;  // the base section: 16 words, CRC at 0x310
         w[0x301] = 0x0040;  // a section at 0x301 + 0x40
         const uint16_t section[] = {0x0004, 0x4444, 0x5555, 0x6666, 0x0000};
         std::copy(section, section + 5, w.begin() + 0x341);
       },
       0x343, VEK_FW_CRC_CALC_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset, [&](emu::TervoBoard& s) { c.craft(s.image); });
    OpenOk(kNvm);
    EXPECT_EQ(VekUpdateManageabilityCrcs(handle, nullptr, 0), VEK_SUCCESS);
    EXPECT_EQ(VekValidateManageabilityCrcs(handle, nullptr, 0), VEK_SUCCESS);
    EXPECT_EQ(VekWriteEeprom16(handle, c.dataWord, 0x7777), VEK_SUCCESS);
    EXPECT_EQ(VekValidateManageabilityCrcs(handle, nullptr, 0), c.broken);
    // An image of its own is checked as given.
    std::vector<uint16_t> image = nic->eeprom->words;
    image.resize(0x800);
    EXPECT_EQ(VekUpdateManageabilityCrcs(handle, image.data(), 0x800), VEK_SUCCESS);
    if (c.broken == VEK_MNG_CHECKSUM_CALC_FAILED) {
      EXPECT_EQ(VekValidateManageabilityCrcs(handle, image.data(), 0x800), VEK_SUCCESS);
    }
    Release();
  }
}

// The ta04 image of two banks and a firmware area: the valid bank's word 15
// places the area, whose sections are checked with base 0; the SMBus section
// (pointer at area word 6) lies in the bank.
TEST_F(EepromImageTest, Ta04BankedImages) {
  Start("tervo-ta04-copper");
  OpenOk(kNvm);
  const uint32_t area = 0x10000, start = 0x1000;
  std::vector<uint16_t> image(start + area, 0);
  image[0] = 0x0440;   // bank 0 valid (bits 7:6 = 01), area of 0x10000 words
  image[15] = 0x8002;  // 2 x 2,048: the area starts at word 4,096
  uint16_t* fw = image.data() + start;
  fw[0] = 0x100;
  const uint16_t asf2[] = {0x0004, 0x0101, 0x0202, 0x0303};
  std::copy(asf2, asf2 + 4, fw + 0x100);
  fw[6] = 0x200;
  const uint16_t smbus[] = {0x0003, 0x0A0A, 0x0B0B};
  std::copy(smbus, smbus + 3, image.begin() + 0x200);
  EXPECT_EQ(VekUpdateManageabilityCrcs(handle, image.data(), image.size()), VEK_SUCCESS);
  EXPECT_NE(image[0x200] >> 8, 0) << "the SMBus CRC is written into the bank";
  EXPECT_EQ(VekValidateManageabilityCrcs(handle, image.data(), image.size()), VEK_SUCCESS);
  image[0x201] ^= 0x1;
  EXPECT_EQ(VekValidateManageabilityCrcs(handle, image.data(), image.size()),
            VEK_MNG_CHECKSUM_CALC_FAILED);

  struct Bad {
    const char* what;
    uint32_t words;
    std::function<void(std::vector<uint16_t>&)> change;
    VekStatus status;
  } bad[] = {
      {"3,000 words", 3000, [](std::vector<uint16_t>&) {}, VEK_EEPROM_BAD_IMAGE},
      {"no valid bank", 4096, [](std::vector<uint16_t>& w) { w[0] = 0; }, VEK_EEPROM_BAD_IMAGE},
      {"the second bank", 4096 + 0x10000,
       [](std::vector<uint16_t>& w) {
         w[0] = 0;
         w[2048] = 0x0440;
         w[2048 + 15] = 0x8002;
       },
       VEK_SUCCESS},
      {"word 15 without bit 15", 4096, [](std::vector<uint16_t>& w) { w[15] = 0x0002; },
       VEK_EEPROM_BAD_IMAGE},
      {"no room for the area", 4096, [](std::vector<uint16_t>&) {}, VEK_FLASH_BAD_IMAGE},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<uint16_t> w(b.words, 0);
    w[0] = 0x0440;
    w[15] = 0x8002;
    b.change(w);
    EXPECT_EQ(VekUpdateManageabilityCrcs(handle, w.data(), b.words), b.status);
  }
}

// The four kinds of MAC address the EEPROM keeps, read and written.
TEST_F(EepromImageTest, MacAddressKinds) {
  const uint8_t written[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  struct Case {
    const char* preset;
    uint32_t kind;
    std::function<void(emu::TervoImage&)> craft;
    uint32_t firstWord;  // where the address lands
  } cases[] = {
      {"tervo-ta02-sfp", TERVO_MAC_KIND_LAN, [](emu::TervoImage&) {}, 0x101},
      {"tervo-ta02-sfp", TERVO_MAC_KIND_SAN, [](emu::TervoImage&) {}, 0},
      // The serial address: word 6 points to a block, the address at +17
      // (ta02, ta04) or +4 (ta05).
      {"tervo-ta02-sfp", TERVO_MAC_KIND_SERIAL,
       [](emu::TervoImage& i) { i.words[6] = i.Place(std::vector<uint16_t>(24, 0)); }, 0},
      {"tervo-ta05-copper", TERVO_MAC_KIND_SERIAL,
       [](emu::TervoImage& i) { i.words[6] = i.Place(std::vector<uint16_t>(40, 0)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " kind " << c.kind);
    Start(c.preset, [&](emu::TervoBoard& s) {
      emu::TervoImage image(s.generation);
      image.words = s.image;
      image.cursor = 0x600;
      c.craft(image);
      image.Checksum();
      s.image = image.words;
    });
    OpenOk(kNvm);
    uint8_t address[6] = {};
    EXPECT_EQ(VekWriteMacAddressToEeprom(handle, c.kind, const_cast<uint8_t*>(written)),
              VEK_SUCCESS);
    EXPECT_EQ(VekReadMacAddressFromEeprom(handle, c.kind, address), VEK_SUCCESS);
    EXPECT_EQ(memcmp(address, written, 6), 0);
    if (c.firstWord != 0) {
      EXPECT_EQ(nic->eeprom->words[c.firstWord], 0x1102);
      EXPECT_EQ(nic->eeprom->words[c.firstWord + 2], 0x5544);
    }
    Release();
  }
  // The alternate addresses (word 55) are read only; a LAN address written
  // for port 0 also lands in the alternate block's first slot.
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) {
    emu::TervoImage image(s.generation);
    image.words = s.image;
    image.cursor = 0x600;
    const uint8_t alternate[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    image.AlternateMac(alternate);
    s.image = image.words;
  });
  OpenOk(kNvm);
  uint8_t address[6] = {};
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, TERVO_MAC_KIND_ALTERNATE, address), VEK_SUCCESS);
  EXPECT_EQ(address[1], 0xAA);
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, TERVO_MAC_KIND_ALTERNATE, address),
            VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(VekWriteMacAddressToEeprom(handle, TERVO_MAC_KIND_LAN, const_cast<uint8_t*>(written)),
            VEK_SUCCESS);
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, TERVO_MAC_KIND_ALTERNATE, address), VEK_SUCCESS);
  EXPECT_EQ(memcmp(address, written, 6), 0);
  // A kind the module does not keep.
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 3, address), VEK_ADAPTER_FEATURE_NOT_SUPPORTED);
}

// Each walk over a protected-block table works on its own copy: a size
// computed for one EEPROM is not reused for another, and the tables keep
// their rows.
TEST_F(EepromImageTest, ProtectedBlockWalksGetFreshCopies) {
  struct Case {
    const char* preset;
    const TervoProtectedBlock* table;
    uint16_t rows;
  } cases[] = {
      {"tervo-ta02-sfp", Global_TervoTa02ProtectedBlocks, TERVO_TA02_PROTECTED_ROWS},
      {"tervo-ta04-copper", Global_TervoTa04ProtectedBlocks, TERVO_TA04_PROTECTED_ROWS},
      {"tervo-ta05-copper", Global_TervoTa05ProtectedBlocks, TERVO_TA05_PROTECTED_ROWS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    std::vector<TervoProtectedBlock> before(c.table, c.table + c.rows);
    Start(c.preset);
    OpenOk(kNvm);
    // The block of word 0x17 (kind 0x80: its size is half the word after
    // the pointer) sized from two different images.
    std::vector<uint32_t> sizes;
    for (uint16_t length : {4, 9}) {
      std::vector<uint16_t> image = nic->eeprom->words;
      image.resize(0x800);
      image[0x17] = 0x720;
      image[0x721] = static_cast<uint16_t>(2 * length);
      uint16_t count = 0;
      ASSERT_EQ(tervo_get_protected_blocks(Hw(), nullptr, &count, 0xFFFFFFFF, image.data(), 0x800),
                TERVO_SUCCESS);
      std::vector<TervoProtectedBlock> rows(count);
      ASSERT_EQ(
          tervo_get_protected_blocks(Hw(), rows.data(), &count, 0xFFFFFFFF, image.data(), 0x800),
          TERVO_SUCCESS);
      for (const TervoProtectedBlock& row : rows)
        if (row.word == 0x17 && row.kind == 0x80) sizes.push_back(row.size);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{4, 9}));
    for (uint16_t i = 0; i < c.rows; ++i) {
      EXPECT_EQ(c.table[i].size, before[i].size) << "row " << i;
    }
    Release();
  }
}

// Keep-config: the device's protected words are carried into the new image,
// which is then written; rows that share a pointer word (the address block
// and the block's length) are told apart. A block whose length differs in
// the new image cannot be merged.
TEST_F(EepromImageTest, KeepConfigCarriesProtectedBlocks) {
  for (const char* preset : {"tervo-ta02-sfp", "tervo-ta04-copper", "tervo-ta05-copper"}) {
    SCOPED_TRACE(preset);
    Start(preset);
    OpenOk(kNvm);
    std::vector<uint16_t> image = nic->eeprom->words;
    image.resize(0x800);
    uint16_t lan = image[9];
    image[lan + 1] = 0xAAAA;  // a new address the merge must not keep
    image[lan + 2] = 0xBBBB;
    image[0x300] = 0x1234;  // unprotected: the new image's word wins
    std::vector<uint16_t> device(nic->eeprom->words.begin() + lan + 1,
                                 nic->eeprom->words.begin() + lan + 4);
    EXPECT_EQ(
        VekWriteEepromImageKeepConfig(handle, image.data(), 0x800, 1, nullptr, 0x201, nullptr, 0),
        VEK_SUCCESS);
    EXPECT_EQ(std::vector<uint16_t>(nic->eeprom->words.begin() + lan + 1,
                                    nic->eeprom->words.begin() + lan + 4),
              device);
    EXPECT_EQ(nic->eeprom->words[0x300], 0x1234);
    EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
    Release();
  }
  // ta02: the port-0 address block (kind 0x200, sized by its first word plus
  // one) is 4 words on the device and 6 in the new image.
  Start("tervo-ta02-sfp");
  OpenOk(kNvm);
  std::vector<uint16_t> image = nic->eeprom->words;
  image.resize(0x800);
  image[image[9]] = 5;
  EXPECT_EQ(
      VekWriteEepromImageKeepConfig(handle, image.data(), 0x800, 1, nullptr, 0x200, nullptr, 0),
      VEK_EEPROM_MERGE_FAILED);
}

// A whole-image write whose every word fails (the EEPROM's grant never
// comes): the buffer write fails, the word-by-word write stops at the first
// word, and that failure is the result; the checksum is left alone.
TEST_F(EepromImageTest, SharedImageWriteReportsTheFailedWord) {
  Start("tervo-ta02-sfp");
  OpenOk(kNvm);
  std::vector<uint16_t> image = nic->eeprom->words;
  image.resize(0x800);
  image[0x300] = 0x4242;
  uint16_t checksum = nic->eeprom->words[0x3F];
  nic->board.faults.eepromGrantNever = true;
  nic->eepromGrant.neverGrant = true;
  EXPECT_EQ(VekWriteSharedEepromImage(handle, image.data(), 0x800, 1, 0, nullptr),
            VEK_EEPROM_WRITE_FAILURE);
  EXPECT_EQ(nic->eeprom->words[0x3F], checksum);
  nic->eepromGrant.neverGrant = false;
  // Working again, with the current contents: only words that differ go out.
  std::vector<uint16_t> current = nic->eeprom->words;
  current.resize(0x800);
  nic->spi->log.clear();
  EXPECT_EQ(VekWriteSharedEepromImage(handle, image.data(), 0x800, 1, 1, current.data()),
            VEK_SUCCESS);
  EXPECT_EQ(nic->eeprom->words[0x300], 0x4242);
  EXPECT_EQ(VekValidateEepromChecksum(handle), VEK_SUCCESS);
}

TEST_F(EepromImageTest, ImageToBufferKeepsOrCarriesTheAddresses) {
  Start("tervo-ta02-sfp");
  OpenOk(kNvm);
  std::vector<uint16_t> image(0x800, 0x5A5A);
  image[9] = 0x100;  // the new image's LAN block
  std::vector<uint16_t> target(0x400, 0);
  EXPECT_EQ(VekWriteEepromImageToBuffer(handle, image.data(), 0x800, 0, target.data(), 0x400),
            VEK_SUCCESS);
  // The device's address went into the image and the buffer.
  uint16_t device = nic->eeprom->words[9];
  EXPECT_EQ(target[0x101], nic->eeprom->words[device + 1]);
  EXPECT_EQ(target[0x3FF], 0x5A5A);
  EXPECT_EQ(VekWriteEepromImageToBuffer(handle, nullptr, 0x800, 0, target.data(), 0x400),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekTervoWriteEepromImageToBuffer(handle, image.data(), 0x800, 0, nullptr, 0),
            VEK_EEPROM_BAD_IMAGE);
}

}  // namespace
}  // namespace vektest
