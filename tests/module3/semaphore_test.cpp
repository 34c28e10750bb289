// The semaphores in front of the shared resources and the host interface to
// the firmware. After every case the model reports nothing held by the
// library.

#include <string.h>

#include <algorithm>

#include "tests/adapter/debug_capture.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class SemaphoreTest : public TervoTest {
 public:
  bool Printed(const std::vector<DebugLine>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const DebugLine& l) { return l.text.find(part) != std::string::npos; });
  }
  size_t Reads(uint32_t offset) { return nic->registers().Count(offset, false, true); }
};

// The EEPROM semaphore between drivers (SWSM): a second driver's bit 0
// (SMBI) held for ever, or bit 1 (SWESMBI) that never reads back, gives -1
// and leaves nothing taken; held for a while, it is waited for.
TEST_F(SemaphoreTest, DriverSemaphoreRefusals) {
  struct Case {
    const char* what;
    int64_t heldReads;
    bool swesmbiStuck;
    int32_t result;
  } cases[] = {
      {"SMBI held for ever", -1, false, TERVO_ERR_EEPROM},
      {"SWESMBI never reads back", 0, true, TERVO_ERR_EEPROM},
      {"SMBI held for 30 reads", 30, false, TERVO_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-sfp", [&](emu::TervoBoard& s) {
      s.faults.swsmHeldReads = c.heldReads;
      s.faults.swesmbiStuck = c.swesmbiStuck;
    });
    OpenOk();
    EXPECT_EQ(tervo_get_eeprom_semaphore(Hw()), c.result);
    if (c.result == TERVO_SUCCESS) tervo_release_eeprom_semaphore(Hw());
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

// ta02 gives up after 200 rounds on a resource another holder keeps, takes
// back what it saw busy and answers -16.
TEST_F(SemaphoreTest, GenericSyncGivesUpAfter200RoundsClearingWhatItSaw) {
  Start("tervo-ta02-sfp");
  OpenOk();
  nic->firmwareBits = 0x20;  // the firmware's EEPROM bit, for ever
  nic->firmwareAttempts = 0;
  uint64_t before = NowUs();
  EXPECT_EQ(tervo_acquire_swfw_sync(Hw(), 0x1), TERVO_ERR_SWFW_SYNC);
  EXPECT_EQ(nic->firmwareAttempts, 201u) << "200 rounds and the give-up's release";
  EXPECT_GE(NowUs() - before, 200u * 5000u);
  EXPECT_EQ(nic->firmwareBits, 0u) << "what was seen busy is cleared";
  EXPECT_EQ(nic->Held(), "");
  // Then the resource is free.
  EXPECT_EQ(tervo_acquire_swfw_sync(Hw(), 0x1), TERVO_SUCCESS);
  EXPECT_EQ(nic->swFwSoftware, 0x1u);
  tervo_release_swfw_sync(Hw(), 0x1);
}

TEST(SwFwBits, Ta04SoftwareAndFirmwareBitsOfAMask) {
  struct Row {
    uint32_t mask, software, firmware;
  } rows[] = {
      {0x1, 0x1, 0x20 | 0x10}, {0x2, 0x2, 0x40},       {0x8, 0x8, 0x100},
      {0x400, 0x400, 0x0},     {0x800, 0x800, 0x2000}, {0x1000, 0x1000, 0x4000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mask);
    EXPECT_EQ(tervo_swfw_software_bits_Ta04(r.mask), r.software);
    EXPECT_EQ(tervo_swfw_firmware_bits_Ta04(r.mask), r.firmware);
  }
}

// From ta04 on: a resource the firmware holds through every attempt (200,
// 640 on type 6; the model counts the take-over's own look too) is taken
// over; one another driver holds is not: its bits are cleared and the caller
// gets -16; the manageability bit alone (no firmware bit) gives the two "SW
// only" messages.
TEST_F(SemaphoreTest, Ta04SyncTakesOverFromTheFirmwareOnly) {
  struct Case {
    const char* what;
    const char* preset;
    uint32_t mask, firmware, other;
    int32_t result;
    uint64_t attempts;
    const char* message;
  } cases[] = {
      {"firmware holds the PHY, ta04", "tervo-ta04-copper", 0x2, 0x40, 0, TERVO_SUCCESS, 201,
       "Taking over"},
      {"firmware holds the PHY, ta05 (type 6)", "tervo-ta05-copper", 0x2, 0x40, 0, TERVO_SUCCESS,
       641, "Taking over"},
      {"another driver holds the EEPROM", "tervo-ta04-copper", 0x1, 0, 0x1, TERVO_ERR_SWFW_SYNC, 0,
       "Resource not released by other SW"},
      {"manageability, software only", "tervo-ta04-copper", 0x400, 0, 0x400, TERVO_ERR_SWFW_SYNC, 0,
       "Failed to get SW only semaphore, returning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.preset);
    OpenOk();
    nic->firmwareBits = c.firmware;
    nic->otherBits = c.other;
    nic->firmwareAttempts = 0;
    DebugCapture capture(0x40);
    EXPECT_EQ(tervo_acquire_swfw_sync_Ta04(Hw(), c.mask), c.result);
    std::vector<DebugLine> lines = capture.Take();
    EXPECT_TRUE(Printed(lines, c.message));
    if (c.firmware != 0) {
      EXPECT_EQ(nic->firmwareAttempts, c.attempts);
      EXPECT_EQ(nic->swFwSoftware, c.mask);
      tervo_release_swfw_sync_Ta04(Hw(), c.mask);
    } else {
      EXPECT_EQ(nic->otherBits, c.mask == 0x400 ? 0x400u : 0u);
      if (c.mask == 0x400) {
        EXPECT_TRUE(Printed(lines, "Failed to get SW only semaphore\n"));
      }
    }
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

TEST_F(SemaphoreTest, TheRegisterSemaphoreHeldForEver) {
  Start("tervo-ta04-copper", [](emu::TervoBoard& s) { s.faults.registerSemaphoreHeld = true; });
  OpenOk();
  EXPECT_EQ(tervo_get_swfw_sync_semaphore(Hw()), TERVO_ERR_EEPROM);
  EXPECT_EQ(tervo_acquire_swfw_sync_Ta04(Hw(), 0x1), TERVO_ERR_SWFW_SYNC);
  EXPECT_EQ(nic->Held(), "");
  // With register 0x5010 writable the driver semaphore is left alone.
  Hw()->mac.reg_5010_writable = 1;
  nic->board.faults.registerSemaphoreHeld = false;
  size_t swsm = Reads(nic->map->swsm);
  EXPECT_EQ(tervo_get_swfw_sync_semaphore(Hw()), TERVO_SUCCESS);
  tervo_release_swfw_sync_semaphore(Hw());
  EXPECT_EQ(Reads(nic->map->swsm), swsm);
}

// ta07's PHY token through the host interface: granted after the firmware's
// retry answers; 999 attempts in all before giving up; an invalid answer
// stops at once.
TEST_F(SemaphoreTest, Ta07PhyToken) {
  struct Case {
    const char* what;
    int64_t retries;
    bool invalid;
    int32_t result;
    size_t tokenRequests;
  } cases[] = {
      {"granted after 3 retries", 3, false, TERVO_SUCCESS, 4},
      {"never granted", -1, false, TERVO_ERR_TOKEN_RETRY, 999},
      {"invalid answer", 0, true, TERVO_ERR_FW_RESP_INVALID, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta07-fwphy", [&](emu::TervoBoard& s) {
      s.faults.tokenRetries = c.retries;
      s.faults.tokenInvalid = c.invalid;
    });
    OpenOk();
    nic->hostCommands.clear();
    EXPECT_EQ(tervo_acquire_swfw_sync_Ta07(Hw(), TERVO_GSSR_TOKEN_SM | 0x2), c.result);
    size_t gets =
        std::count_if(nic->hostCommands.begin(), nic->hostCommands.end(),
                      [](const std::vector<uint8_t>& b) { return b[0] == 0x0A && b[5] == 0; });
    EXPECT_EQ(gets, c.tokenRequests);
    if (c.result == TERVO_SUCCESS) {
      EXPECT_TRUE(nic->phyTokenHeld);
      tervo_release_swfw_sync_Ta07(Hw(), TERVO_GSSR_TOKEN_SM | 0x2);
    }
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

class HostInterfaceTest : public SemaphoreTest {};

// The length rules of a command and the reply's length.
TEST_F(HostInterfaceTest, LengthRulesAndReplies) {
  Start("tervo-ta05-copper");
  OpenOk();
  TervoHw* hw = Hw();
  uint32_t buffer[450] = {};
  // Too long: refused before the semaphore is looked at.
  size_t sync = Reads(nic->map->swFwSync);
  EXPECT_EQ(tervo_host_interface_command(hw, buffer, 1793, 500, false),
            TERVO_ERR_HOST_INTERFACE_COMMAND);
  EXPECT_EQ(Reads(nic->map->swFwSync), sync);
  // Not a whole number of dwords: -32, after bit 9 of 0x15F0C was set.
  nic->Set(0x15F0C, 0);
  EXPECT_EQ(tervo_hic_unlocked(hw, buffer, 6, 500), TERVO_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(nic->Get(0x15F0C) & 0x200, 0x200u);
  EXPECT_TRUE(nic->hostCommands.empty());
  // Time-out 0: the status bit is looked at once, before the firmware is done.
  buffer[0] = 0xFF0000DE;
  size_t hicr = Reads(0x15F00);
  EXPECT_EQ(tervo_hic_unlocked(hw, buffer, 8, 0), TERVO_ERR_HOST_INTERFACE_COMMAND);
  EXPECT_EQ(Reads(0x15F00), hicr + 2);
  VekDelayMilliseconds(1);  // the firmware finishes it
  // A reply of length 0 leaves the rest of the caller's buffer alone.
  buffer[0] = 0xFF0001DE;
  buffer[1] = 0x12345678;
  EXPECT_EQ(tervo_host_interface_command(hw, buffer, 8, 500, true), TERVO_SUCCESS);
  EXPECT_EQ(buffer[0] & 0xFF00FFu, 0x0100DEu);
  EXPECT_EQ(buffer[1], 0x12345678u);
  // A reply longer than the caller's buffer.
  nic->board.faults.hostInterfaceReplyExtra = 8;
  EXPECT_EQ(tervo_host_interface_command(hw, buffer, 8, 500, true),
            TERVO_ERR_HOST_INTERFACE_COMMAND);
  EXPECT_EQ(nic->Held(), "");
}

TEST_F(HostInterfaceTest, Faults) {
  struct Case {
    const char* what;
    std::function<void(emu::TervoFaults&)> fault;
  } cases[] = {
      {"interface disabled", [](emu::TervoFaults& f) { f.hostInterfaceDisabled = true; }},
      {"firmware silent", [](emu::TervoFaults& f) { f.hostInterfaceSilent = true; }},
      {"status never valid", [](emu::TervoFaults& f) { f.hostInterfaceNoStatus = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta05-copper", [&](emu::TervoBoard& s) { c.fault(s.faults); });
    OpenOk();
    uint32_t buffer[4] = {0xFF000036, 0, 0, 0};
    EXPECT_EQ(tervo_host_interface_command(Hw(), buffer, 4, 500, false),
              TERVO_ERR_HOST_INTERFACE_COMMAND);
    uint16_t word = 0;
    EXPECT_EQ(tervo_read_ee_hostif_Ta05(Hw(), 0, &word), TERVO_ERR_HOST_INTERFACE_COMMAND);
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

// The driver-version message: its bytes, its checksum, and the firmware's
// refusal (a status other than 1) giving -33.
TEST_F(HostInterfaceTest, DriverVersionMessage) {
  for (uint8_t status : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(status);
    Start("tervo-ta05-copper",
          [status](emu::TervoBoard& s) { s.faults.hostInterfaceStatus = status; });
    OpenOk();
    nic->hostCommands.clear();
    const char text[] = "vek 1.2";
    EXPECT_EQ(tervo_set_fw_drv_ver_Ta05(Hw(), 1, 2, 3, 4, 7, text),
              status == 1 ? TERVO_SUCCESS : TERVO_ERR_HOST_INTERFACE_COMMAND);
    ASSERT_FALSE(nic->hostCommands.empty());
    const std::vector<uint8_t>& m = nic->hostCommands.front();
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[0], 0xDD);
    EXPECT_EQ(m[1], 12);
    EXPECT_EQ(m[2], 0);
    uint8_t sum = 0;
    for (size_t i = 0; i < m.size(); ++i) sum = static_cast<uint8_t>(sum + m[i]);
    EXPECT_EQ(sum, 0) << "the checksum makes the bytes add up to 0";
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 5, m.begin() + 9),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(nic->driverVersion, "vek 1.2");
    EXPECT_EQ(tervo_set_fw_drv_ver_Ta05(Hw(), 1, 2, 3, 4, 40, text), TERVO_ERR_INVALID_ARGUMENT);
    Release();
  }
}

// The firmware PHY's activities: 50 "not done" answers give -33; 49 are
// waited out.
TEST_F(HostInterfaceTest, FirmwarePhyActivities) {
  for (uint32_t notDone : {49u, 50u}) {
    SCOPED_TRACE(notDone);
    Start("tervo-ta07-fwphy",
          [notDone](emu::TervoBoard& s) { s.faults.phyActivityNotDone = notDone; });
    OpenOk();
    nic->firmwarePhy.notDoneLeft = notDone;
    nic->firmwarePhy.activities.clear();
    uint32_t data[4] = {};
    EXPECT_EQ(tervo_fw_phy_activity(Hw(), TERVO_FW_PHY_ACT_GET_PHY_INFO, data),
              notDone < 50 ? TERVO_SUCCESS : TERVO_ERR_HOST_INTERFACE_COMMAND);
    EXPECT_EQ(nic->firmwarePhy.activities.size(), std::min(notDone + 1, 50u));
    if (notDone < 50) {
      EXPECT_EQ(data[0] & 0xFFFF0000u, nic->firmwarePhy.id & 0xFFFF0000u);
    }
    Release();
  }
}

}  // namespace
}  // namespace vektest
