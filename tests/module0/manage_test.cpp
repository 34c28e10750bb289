// The manageability layer against the emulated firmware: the host-interface
// RAM writes with their partial dwords and byte sum, the DHCP command and
// its checksum, the cookie behind transmit filtering, commands the firmware
// answers, fails or ignores, the firmware download with its resets and
// pages, the flex window and the pass-through check.

#include "emulator/nic/gelda/gelda_host_interface.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Checks the routines that talk to management firmware, with an emulated firmware object on the
// other side of the same registers. A test sets that object's switches or pokes registers, calls a
// routine through Hw(), and then looks at the return code, the RAM, the commands the firmware
// recorded or the time spent waiting. Many checks are about refusals, where the access log or the
// command list must not grow. State carries over within a test, so switches are put back before
// the next condition is tried.
constexpr uint32_t kRam = 0x8800;
constexpr uint32_t kHicr = 0x8F00;
constexpr uint32_t kManc = 0x5820;
constexpr uint32_t kFirmwareMode = 0x5B54;

class ManageTest : public GeldaTest {
 public:
  // A board with manageability firmware in mode 3 (valid).
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf = Preset("ga04-copper", 2, 5);
    conf.generation.firmware = true;
    conf.generation.firmwareMode = 0x8000 | 3 << 1;
    return {conf};
  }
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000, Location(2, 5, 0)), VEK_SUCCESS);
    device = Device(2, 5);
    firmware = device->Behaviour<emu::GeldaHostInterface>();
    ASSERT_NE(firmware, nullptr);
    // Both flags are set by hand so that the routines start from a usable state; tests clear them
    // one at a time to provoke a refusal.
    Hw()->mng_subsystem_valid = 1;
    Hw()->mng_fw_present = 1;
  }
  size_t Accesses() const { return device->registers().log.size(); }

  std::shared_ptr<emu::GeldaDevice> device;
  emu::GeldaHostInterface* firmware = nullptr;
};

// Five bytes at offset 2 touch two dwords. In the first, 11 and 22 are kept below A1 and A2,
// giving 0xA2A12211. In the second, the byte after the data becomes zero, so the old 0x88 is gone.
// The sum continues from the caller's 0x10 over the five data bytes only and wraps to 0x3F.
TEST_F(ManageTest, AHostInterfaceWriteKeepsTheBytesAroundItAndSumsWhatItWrites) {
  device->Poke(kRam, 0x44332211);
  device->Poke(kRam + 4, 0x88776655);
  uint8_t data[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  uint8_t sum = 0x10;
  EXPECT_EQ(gelda_mng_host_if_write(Hw(), data, 5, 2, &sum), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(kRam), 0xA2A12211u);
  EXPECT_EQ(device->Peek(kRam + 4), 0x00A5A4A3u);
  EXPECT_EQ(sum, static_cast<uint8_t>(0x10 + 0xA1 + 0xA2 + 0xA3 + 0xA4 + 0xA5));
  // The RAM's last byte may be written, the one after it not.
  struct Case {
    uint32_t length, offset;
    // The limit applies to offset plus length: 1784 is accepted and 1785 refused. An empty write
    // is refused as well.
    int result;
  } cases[] = {{4, 1780, GELDA_SUCCESS}, {5, 1780, GELDA_ERR_PARAM}, {0, 8, GELDA_ERR_PARAM}};
  uint8_t bytes[8] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset + c.length);
    size_t before = Accesses();
    EXPECT_EQ(gelda_mng_host_if_write(Hw(), bytes, c.length, c.offset, &sum), c.result);
    if (c.result != GELDA_SUCCESS) {
      EXPECT_EQ(Accesses(), before);
    }
  }
}

TEST_F(ManageTest, TheDhcpCommandSumsToZeroOverHeaderAndData) {
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0x31 * i + 7);
  EXPECT_EQ(gelda_mng_write_dhcp_info(Hw(), data, 20), GELDA_SUCCESS);
  uint8_t ram[28];
  // The 8-byte header and 20 data bytes make 28 bytes, or seven dwords, unpacked here lowest byte
  // first. The header's checksum has to bring the sum over the whole block to zero modulo 256, so
  // a change to any header field must be counted in it.
  for (uint32_t i = 0; i < 7; ++i) {
    uint32_t value = device->Peek(kRam + 4 * i);
    for (uint32_t b = 0; b < 4; ++b) ram[4 * i + b] = static_cast<uint8_t>(value >> (8 * b));
  }
  EXPECT_EQ(ram[0], 0x40);
  EXPECT_EQ(ram[6] | ram[7] << 8, 20);
  EXPECT_EQ(memcmp(ram + 8, data, 20), 0);
  uint8_t sum = 0;
  for (uint8_t b : ram) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
  ASSERT_EQ(firmware->commands.size(), 1u);
  // The interface has to be on.
  firmware->enabled = false;
  EXPECT_EQ(gelda_mng_write_dhcp_info(Hw(), data, 20), GELDA_ERR_HOST_INTERFACE_COMMAND);
  firmware->enabled = true;
  Hw()->mng_subsystem_valid = 0;
  EXPECT_EQ(gelda_mng_write_dhcp_info(Hw(), data, 20), GELDA_ERR_HOST_INTERFACE_COMMAND);
}

TEST_F(ManageTest, TransmitFilteringFollowsAValidCookieOnly) {
  // "ZUOK", status byte 4, checksum in byte 15.
  auto cookie = [&](uint8_t status, bool goodSum) {
    uint8_t bytes[16] = {'Z', 'U', 'O', 'K', status, 0, 0x64, 0};
    // Computed while byte 15 is still zero, since that byte receives the result.
    uint8_t sum = gelda_calculate_checksum(bytes, 16);
    bytes[15] = goodSum ? sum : static_cast<uint8_t>(sum + 1);
    for (uint32_t i = 0; i < 4; ++i) {
      // The top byte is widened before the shift because a checksum of 0x80 or more would
      // otherwise reach the sign bit of an int.
      device->Poke(0x8EF0 + 4 * i, bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                       static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
    }
  };
  // With firmware mode 3, filtering is on unless a cookie with a good sum has status bit 0 clear.
  // A bad sum therefore gives true even with status 0. In mode 2 the result is false although the
  // cookie is good and asks for filtering.
  struct Case {
    uint8_t status;
    bool goodSum;
    uint32_t mode;
    bool filtering;
  } cases[] = {
      {0x01, true, 3, true},  {0x00, true, 3, false}, {0x00, false, 3, true},
      {0x01, false, 3, true}, {0x01, true, 2, false},
  };
  Hw()->mac_ops.check_mng_mode = gelda_check_mng_mode_generic;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.status) << c.goodSum << c.mode);
    cookie(c.status, c.goodSum);
    device->Poke(kFirmwareMode, 0x8000 | c.mode << 1);
    EXPECT_EQ(gelda_enable_tx_pkt_filtering(Hw()), c.filtering);
    EXPECT_EQ(Hw()->tx_filtering_enabled, c.filtering);
  }
  EXPECT_EQ(Hw()->mng_cookie[6], 0x64);
}

TEST_F(ManageTest, ACommandComesBackAnsweredFailedOrNotAtAll) {
  // The reply overwrites the start of the caller's buffer, so the command that was sent is checked
  // in the firmware's record instead.
  firmware->reply = {0x00000AB1, 0x12345678};
  uint32_t buffer[4] = {0x00000031, 1, 2, 3};
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_SUCCESS);
  EXPECT_EQ(buffer[0], 0x00000AB1u);
  EXPECT_EQ(buffer[1], 0x12345678u);
  ASSERT_EQ(firmware->commands.size(), 1u);
  EXPECT_EQ(firmware->commands[0][0], 0x00000031u);

  firmware->firmware = emu::HostFirmware::kFails;
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
  firmware->firmware = emu::HostFirmware::kSilent;
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
  EXPECT_GE(NowMs() - before, 500u);
  EXPECT_LE(NowMs() - before, 510u);

  // Refused before the RAM: lengths, the interface off, and a part that
  // has no firmware to run the command (reported, not taken as done).
  firmware->firmware = emu::HostFirmware::kAnswers;
  device->Poke(kHicr, 0);
  // Zero is empty and 6 is not a whole number of dwords. 1796 is a multiple of four, so only the
  // upper limit can refuse it.
  for (uint32_t length : {0u, 6u, 1796u}) {
    EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, length), GELDA_ERR_HOST_INTERFACE_COMMAND);
  }
  firmware->enabled = false;
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
  firmware->enabled = true;
  size_t commands = firmware->commands.size();
  // Each flag is cleared while the other is set, which shows that either one alone stops the
  // command before the firmware sees it.
  Hw()->mng_fw_present = 0;
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
  Hw()->mng_fw_present = 1;
  Hw()->mng_subsystem_valid = 0;
  EXPECT_EQ(gelda_host_interface_command(Hw(), buffer, 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
  EXPECT_EQ(firmware->commands.size(), commands);
}

TEST_F(ManageTest, NewFirmwareIsLoadedInPagesOfOneKibibyte) {
  Hw()->mac_type = 33;  // the generation that takes firmware from the driver
  firmware->windowEnabled = true;
  // 513 dwords are 2052 bytes: two full pages of 1024 and one dword more. That remainder must open
  // a third page, so the page register takes 0x10000, 0x10400 and 0x10800.
  std::vector<uint32_t> image(513);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(0xC0DE0000 + i);
  device->registers().log.clear();
  EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 513 * 4), GELDA_SUCCESS);
  EXPECT_EQ(firmware->firmwareResets, 1u);
  EXPECT_EQ(firmware->image, image);
  std::vector<uint64_t> pages;
  for (const auto& a : device->registers().log) {
    if (a.write && a.offset == 0x8F40) pages.push_back(a.value);
  }
  EXPECT_EQ(pages, (std::vector<uint64_t>{0x10000, 0x10400, 0x10800}));

  // The length is checked before any register; the window and the
  // interface must be on; older types cannot load.
  size_t before = Accesses();
  // 6 is not a multiple of four; 65540 is, so it fails on size. The image holds far fewer bytes
  // than that, so the length must be refused before any data is read.
  EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 6), GELDA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 65540), GELDA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(Accesses(), before);
  firmware->windowEnabled = false;
  EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 16), GELDA_ERR_CONFIG);
  firmware->windowEnabled = true;
  Hw()->mac_type = 31;
  EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 16), GELDA_ERR_CONFIG);
  Hw()->mac_type = 33;

  struct Case {
    const char* name;
    bool resetNever, modeNever, startNever;
    uint64_t atLeastMs;
  } cases[] = {
      {"reset never done", true, false, false, 1000},
      {"mode never valid", false, true, false, 500},
      {"new image never starts", false, false, true, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three switches are written on every pass, so a row also clears the fault of the row
    // before and stalls the load at one stage only.
    firmware->resetNeverDone = c.resetNever;
    firmware->modeNeverReady = c.modeNever;
    firmware->newImageNeverStarts = c.startNever;
    device->Poke(kHicr, 0);
    uint64_t start = NowMs();
    EXPECT_EQ(gelda_load_firmware(Hw(), image.data(), 16), GELDA_ERR_HOST_INTERFACE_COMMAND);
    EXPECT_GE(NowMs() - start, c.atLeastMs);
  }
}

TEST_F(ManageTest, TheFlexWindowIsReachedByteByByteWhileTheFirmwareIsThere) {
  device->Poke(kManc, 0x1);
  uint8_t data[3] = {0x11, 0x22, 0x33};
  // Offset 0x101 starts at the second byte of a dword, so the three bytes land above an untouched
  // low byte and read back as 0x33221100.
  EXPECT_EQ(gelda_flex_write(Hw(), 0x101, data, 3), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(kRam + 0x100), 0x33221100u);
  uint8_t back[3] = {};
  firmware->flexBusyReads = 3;
  EXPECT_EQ(gelda_flex_read(Hw(), 0x101, back, 3), GELDA_SUCCESS);
  EXPECT_EQ(memcmp(back, data, 3), 0);
  // A window that stays busy, the bounds, and the flags.
  firmware->flexBusyReads = 100;
  EXPECT_EQ(gelda_flex_write(Hw(), 0, data, 1), GELDA_ERR_HOST_INTERFACE_COMMAND);
  firmware->flexBusyReads = 0;
  // The window ends at 2048: 2046 + 3 goes one byte past it, while 2045 + 3 just fits.
  EXPECT_EQ(gelda_flex_write(Hw(), 2046, data, 3), GELDA_ERR_PARAM);
  EXPECT_EQ(gelda_flex_read(Hw(), 2045, back, 3), GELDA_SUCCESS);
  device->Poke(kManc, 0);
  EXPECT_EQ(gelda_flex_write(Hw(), 0, data, 1), GELDA_ERR_HOST_INTERFACE_COMMAND);
  // From here the conditions add up, as nothing is restored. The write's code changes to
  // GELDA_ERR_MAC_INIT once the firmware flag is clear too, although the cleared control register
  // alone gave a different error above.
  Hw()->mng_subsystem_valid = 0;
  EXPECT_EQ(gelda_flex_read(Hw(), 0, back, 1), GELDA_ERR_HOST_INTERFACE_COMMAND);
  Hw()->mng_fw_present = 0;
  EXPECT_EQ(gelda_flex_write(Hw(), 0, data, 1), GELDA_ERR_MAC_INIT);
  EXPECT_EQ(gelda_flex_read(Hw(), 0, back, 1), GELDA_ERR_HOST_INTERFACE_COMMAND);
}

// With a mode register, bit 17 of the control register must be set, bit 29 at 0x5B30 clear and the
// mode equal to 2. Without one, type 16 goes by NVM word 0x0F, where 0x4000 passes and 0x6000 does
// not. Type 4 goes by the low control bits: bit 0 passes, bit 1 in its place does not.
TEST_F(ManageTest, PassThroughNeedsTheReceiveTcoBitAndTheFirmwareMode) {
  struct Case {
    bool modeRegister;
    uint32_t macType, manc, state, mode;
    uint16_t word0f;
    bool result;
  } cases[] = {
      {true, 4, 1u << 17, 0, 2, 0, true},        {true, 4, 1u << 17, 1u << 29, 2, 0, false},
      {true, 4, 1u << 17, 0, 3, 0, false},       {true, 4, 0, 0, 2, 0, false},
      {false, 16, 1u << 17, 0, 0, 0x4000, true}, {false, 16, 1u << 17, 0, 0, 0x6000, false},
      {false, 4, 1u << 17 | 1, 0, 0, 0, true},   {false, 4, 1u << 17 | 2, 0, 0, 0, false},
  };
  uint32_t saved = Hw()->mac_type;
  // The type 16 rows depend on a word read from the NVM, so its parameters are set up before the
  // loop.
  ASSERT_EQ(gelda_init_nvm_params(Hw()), GELDA_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.macType << " manc 0x" << std::hex << c.manc);
    Hw()->has_fw_mode_reg = c.modeRegister;
    Hw()->mac_type = c.macType;
    device->Poke(kManc, c.manc);
    device->Poke(0x5B30, c.state);
    device->Poke(kFirmwareMode, 0x8000 | c.mode << 1);
    device->nvm.words[0x0F] = c.word0f;
    EXPECT_EQ(gelda_enable_mng_pass_thru(Hw()), c.result);
  }
  Hw()->mac_type = saved;
  Hw()->mng_fw_present = 0;
  EXPECT_FALSE(gelda_enable_mng_pass_thru(Hw()));
}

}  // namespace
}  // namespace geldatest
