// The hardware code's NVM layer on the emulated EEPROMs: the size rule of
// the family, Microwire and SPI reads and writes bit by bit through the
// EEPROM control register, the shared bounds check, the request/grant
// handshake, writes that never complete, the read register, the reload and
// the checksum.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kEecd = 0x0010;

class NvmTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"};
  }
  // An SPI part with 8 address bits (256 words, the ninth address bit in the
  // opcode) at 02:05.0 and one with 16 address bits at 02:06.0.
  std::vector<emu::GeldaBoard> Extra() const override {
    std::vector<emu::GeldaBoard> specs;
    for (unsigned bits : {8u, 16u}) {
      emu::GeldaBoard conf = Preset("ga04-copper", 2, bits == 8 ? 5 : 6);
      conf.nvmKind = emu::GeldaNvmKind::kSpi;
      conf.nvmAddressBits = bits;
      conf.spiPageBytes = 32;
      conf.nvm.resize(256);
      for (uint32_t i = 64; i < 256; ++i) conf.nvm[i] = static_cast<uint16_t>(0xA000 + i);
      specs.push_back(conf);
    }
    return specs;
  }

  // Opens the adapter with NVM set-up; for the SPI parts the geometry is
  // given to the hardware code as an SPI family would.
  void OpenNvm(uint8_t device, uint8_t function = 0) {
    ASSERT_EQ(Open(0x30000000, Location(2, device, function)), VEK_SUCCESS);
    if (device == 5 || device == 6) {
      GeldaHw* hw = Hw();
      hw->nvm_type = GELDA_NVM_EEPROM_SPI;
      hw->nvm_address_bits = device == 5 ? 8 : 16;
      hw->nvm_word_size = 256;
      hw->nvm_page_size = 32;
      hw->nvm_write_delay_ms = 10;
      hw->nvm_delay_us = 1;
      hw->nvm_opcode_bits = 8;
      hw->nvm_ops.read = gelda_read_nvm_spi;
      hw->nvm_ops.write = gelda_write_nvm_spi;
    }
  }

  std::vector<uint16_t> Read(uint16_t offset, uint16_t count, int* result) {
    std::vector<uint16_t> words(count ? count : 1, 0x5A5A);
    *result = gelda_read_nvm(Hw(), offset, count, words.data());
    return words;
  }
};

TEST_F(NvmTest, TheFamilyTakesItsSizeFromTheStrapUnlessOverridden) {
  struct Case {
    uint8_t device, function;
    uint32_t override;
    uint16_t words, bits;
  } cases[] = {
      {0, 0, 0, 64, 6},  {4, 1, 0, 256, 8}, {4, 1, 3, 64, 6},
      {0, 0, 4, 256, 8}, {4, 1, 4, 256, 8}, {0, 0, 3, 64, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device) << " override " << c.override);
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, c.function)), VEK_SUCCESS);
    Hw()->nvm_override = c.override;
    EXPECT_EQ(gelda_init_nvm_params(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->nvm_type, static_cast<uint32_t>(GELDA_NVM_EEPROM_MICROWIRE));
    EXPECT_EQ(Hw()->nvm_word_size, c.words);
    EXPECT_EQ(Hw()->nvm_address_bits, c.bits);
    EXPECT_EQ(Hw()->nvm_write_delay_ms, 10u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(NvmTest, EveryPartReadsBackItsWholeImage) {
  struct Case {
    uint8_t device, function;
    uint16_t words;
  } cases[] = {{0, 0, 64}, {4, 1, 256}, {5, 0, 256}, {6, 0, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.device));
    OpenNvm(c.device, c.function);
    auto device = Device(2, c.device, c.function);
    ASSERT_EQ(Hw()->nvm_word_size, c.words);
    int result = 0;
    // In one go, and word by word (each a command of its own).
    std::vector<uint16_t> all = Read(0, c.words, &result);
    EXPECT_EQ(result, GELDA_SUCCESS);
    EXPECT_EQ(all, device->nvm.words);
    for (uint16_t offset : {uint16_t(0), uint16_t(c.words / 2 - 1), uint16_t(c.words - 1)}) {
      EXPECT_EQ(Read(offset, 1, &result)[0], device->nvm.words[offset]) << offset;
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
  }
}

TEST_F(NvmTest, ASpiPartWithEightAddressBitsCarriesTheNinthInTheOpcode) {
  OpenNvm(5);
  auto spi = Device(2, 5)->spi.get();
  struct Case {
    uint16_t offset, count;
    uint8_t opcode;
    uint32_t address;
  } cases[] = {
      {0x7F, 1, 0x03, 0xFE}, {0x80, 1, 0x0B, 0x100}, {0x7E, 4, 0x03, 0xFC}, {0xFF, 1, 0x0B, 0x1FE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    spi->log.clear();
    int result = 0;
    std::vector<uint16_t> words = Read(c.offset, c.count, &result);
    EXPECT_EQ(result, GELDA_SUCCESS);
    ASSERT_FALSE(spi->log.empty());
    const emu::SpiEepromCommand& read = spi->log.back();
    EXPECT_EQ(read.opcode, c.opcode);
    EXPECT_EQ(read.address, c.address);
    for (uint16_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(words[i], Device(2, 5)->nvm.words[c.offset + i]) << i;
    }
  }
}

TEST_F(NvmTest, OutOfBoundsRequestsFailBeforeAnyAccess) {
  using Reader = int (*)(GeldaHw*, uint16_t, uint16_t, uint16_t*);
  struct Road {
    uint8_t device;
    Reader read, write;
  } roads[] = {
      {0, gelda_read_nvm_microwire, gelda_write_nvm_microwire},
      {5, gelda_read_nvm_spi, gelda_write_nvm_spi},
      {0, gelda_read_nvm_eerd, nullptr},
  };
  struct Case {
    int offsetFromEnd;  // offset = size + this
    uint16_t count;
    int result;
  } cases[] = {{-1, 1, GELDA_SUCCESS},
               {-1, 2, GELDA_ERR_NVM},
               {0, 1, GELDA_ERR_NVM},
               {-4, 0, GELDA_ERR_NVM},
               {1, 1, GELDA_ERR_NVM}};
  for (const Road& road : roads) {
    OpenNvm(road.device);
    auto device = Device(2, road.device);
    uint16_t size = Hw()->nvm_word_size;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(road.device) << " offset " << size + c.offsetFromEnd
                                      << " count " << c.count);
      uint16_t offset = static_cast<uint16_t>(size + c.offsetFromEnd);
      uint16_t words[4] = {0x1111, 0x2222, 0x3333, 0x4444};
      size_t accesses = device->registers().log.size();
      EXPECT_EQ(road.read(Hw(), offset, c.count, words), c.result);
      if (c.result != GELDA_SUCCESS) {
        EXPECT_EQ(device->registers().log.size(), accesses);
        EXPECT_EQ(words[0], 0x1111);
        if (road.write != nullptr) {
          EXPECT_EQ(road.write(Hw(), offset, c.count, words), GELDA_ERR_NVM);
          EXPECT_EQ(device->registers().log.size(), accesses);
        }
      }
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(NvmTest, MicrowireWritesAreEnabledStoredAndDisabled) {
  OpenNvm(0);
  auto device = Device();
  uint16_t words[2] = {0xBEEF, 0x0BAD};
  EXPECT_EQ(gelda_write_nvm(Hw(), 10, 2, words), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.words[10], 0xBEEF);
  EXPECT_EQ(device->nvm.words[11], 0x0BAD);
  std::vector<emu::MicrowireCommand::Kind> kinds;
  for (const auto& command : device->microwire->log) {
    if (command.kind != emu::MicrowireCommand::kRead) kinds.push_back(command.kind);
  }
  using K = emu::MicrowireCommand;
  EXPECT_EQ(kinds, (std::vector<emu::MicrowireCommand::Kind>{K::kEnable, K::kWrite, K::kWrite,
                                                             K::kDisable}));
  EXPECT_FALSE(device->microwire->writeEnabled);
  int result = 0;
  EXPECT_EQ(Read(10, 2, &result), (std::vector<uint16_t>{0xBEEF, 0x0BAD}));
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(NvmTest, AWriteThatNeverCompletesFailsAndReleasesTheInterface) {
  struct Case {
    uint8_t device;
    uint64_t atLeastUs;
  } cases[] = {{0, 200 * 50}, {5, 5000 * 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.device));
    OpenNvm(c.device);
    auto device = Device(2, c.device);
    if (device->microwire) device->microwire->writeNeverCompletes = true;
    if (device->spi) device->spi->writeNeverCompletes = true;
    uint16_t words[2] = {1, 2};
    uint64_t before = platform.clock.NowNs();
    int result = gelda_write_nvm(Hw(), 3, 2, words);
    if (c.device == 0) {
      EXPECT_EQ(result, GELDA_ERR_NVM);
    } else {
      // SPI: the next page, or the next command, finds the part busy.
      uint16_t more = 0;
      EXPECT_EQ(gelda_read_nvm(Hw(), 0, 1, &more), GELDA_ERR_NVM);
    }
    EXPECT_GE((platform.clock.NowNs() - before) / 1000, c.atLeastUs);
    EXPECT_EQ(device->Peek(kEecd) & 0xC0, 0u);  // request dropped, no grant
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
  }
}

TEST_F(NvmTest, ASpiWriteIsSplitAtEachPage) {
  OpenNvm(5);
  auto device = Device(2, 5);
  device->spi->log.clear();
  uint16_t words[8];
  for (uint16_t i = 0; i < 8; ++i) words[i] = static_cast<uint16_t>(0xC000 + i);
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_write_nvm(Hw(), 30, 8, words), GELDA_SUCCESS);
  EXPECT_GE(NowMs() - before, 20u);                   // the write delay after each page
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // byte address, bytes
  for (const auto& command : device->spi->log) {
    if (command.opcode == 0x02 || command.opcode == 0x0A) {
      writes.emplace_back(command.address, command.length);
    }
  }
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{{60, 4}, {64, 12}}));
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(device->nvm.words[30 + i], words[i]) << i;
  // Above word 127 on the 8-bit part: the write opcode carries the ninth bit.
  device->spi->log.clear();
  AdvanceMs(10);
  EXPECT_EQ(gelda_write_nvm(Hw(), 0x90, 1, words), GELDA_SUCCESS);
  bool sawHighWrite = false;
  for (const auto& command : device->spi->log) {
    if (command.opcode == 0x0A && command.address == 0x120) sawHighWrite = true;
  }
  EXPECT_TRUE(sawHighWrite);
  EXPECT_EQ(device->nvm.words[0x90], 0xC000);
}

TEST_F(NvmTest, TheGrantThatNeverComesFailsAfterItsPolls) {
  OpenNvm(0);
  auto device = Device();
  device->eecdGrant.neverGrant = true;
  uint64_t polls = device->eecdGrant.polls;
  int result = 0;
  Read(0, 1, &result);
  EXPECT_EQ(result, GELDA_ERR_NVM);
  EXPECT_EQ(device->eecdGrant.polls - polls, 1001u);  // the first look and 1,000 more
  EXPECT_EQ(device->Peek(kEecd) & 0x40, 0u);
  // A grant that comes late is waited for.
  device->eecdGrant.neverGrant = false;
  device->eecdGrant.grantAfterPolls = 500;
  EXPECT_EQ(Read(0, 1, &result)[0], device->nvm.words[0]);
  EXPECT_EQ(result, GELDA_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(NvmTest, TheReadRegisterReadsWordsAndTimesOut) {
  OpenNvm(0);
  auto device = Device();
  uint16_t words[3] = {};
  EXPECT_EQ(gelda_read_nvm_eerd(Hw(), 61, 3, words), GELDA_SUCCESS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(words[i], device->nvm.words[61 + i]);
  device->eerdNeverDone = true;
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_read_nvm_eerd(Hw(), 0, 2, words), GELDA_ERR_NVM);
  EXPECT_GE(NowMs() - before, 500u);  // 100,000 polls 5 us apart, then it stops
  EXPECT_LT(NowMs() - before, 1000u);
}

TEST_F(NvmTest, TheChecksumIsTheWordSumOfTheFirst64Words) {
  OpenNvm(0);
  auto device = Device();
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  // Words 0-0x3E summing to 0x1234 get 0xA886 as word 0x3F.
  std::vector<uint16_t> image(64, 0);
  image[0] = 0x1000;
  image[1] = 0x0234;
  for (uint16_t i = 0; i < 64; ++i) device->nvm.words[i] = image[i];
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.words[0x3F], 0xA886);
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  // A read that fails is passed on.
  device->eecdGrant.neverGrant = true;
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
}

TEST_F(NvmTest, TheReloadLoadsTheAddressFromTheNvmAgain) {
  OpenNvm(0);
  auto device = Device();
  device->Poke(0x5400, 0);
  device->Poke(0x5404, 0);
  gelda_reload_nvm(Hw());
  EXPECT_EQ(device->Peek(0x5400), 0x33221100u);
  EXPECT_EQ(device->Peek(0x5404), 0x80005544u);
  EXPECT_EQ(gelda_read_mac_addr_generic(Hw()), GELDA_SUCCESS);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(memcmp(Hw()->perm_mac_addr, mac, 6), 0);
  EXPECT_EQ(memcmp(Hw()->mac_addr, mac, 6), 0);
}

}  // namespace
}  // namespace geldatest
