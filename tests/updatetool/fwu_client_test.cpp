// The update client's conversation on the emulated engine: START, DATA
// pieces and END as the client receives them, the refusals at each step, and
// the progress read from firmware status register 2 up to the END reply.

#include "updatetool/fwu_client.h"

#include <string.h>

#include <utility>
#include <vector>

#include "emulator/engine/update_images.h"
#include "emulator/platform/pci_model.h"
#include "framework/os_helpers.h"
#include "update_fixture.h"
#include "updatetool/fwu_exports.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

std::vector<std::pair<u32, u32>> gProgress;
void Record(u32 sent, u32 total) { gProgress.emplace_back(sent, total); }

class FwuClientTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    gProgress.clear();
  }
  // Polls as the front end does, every 250 ms, until the update ends.
  u32 PollToEnd(std::vector<u32>* seen, u32* lastStatus, u32* resetType) {
    for (int i = 0; i < 1000; ++i) {
      u32 inProgress = 0;
      u32 percentage = 0;
      u32 status = FwuCheckUpdateProgress(&inProgress, &percentage, lastStatus, resetType);
      if (status != 0 || inProgress == 0) return status;
      seen->push_back(percentage);
      SleepInMilliseconds(250);
    }
    ADD_FAILURE() << "the update never ended";
    return 0;
  }
};

TEST_F(FwuClientTest, SendsStartThenPiecesOfTheMaximumLessTwelveThenEnd) {
  Boot();
  Bytes image = Pattern(10000);
  u8 oem[16];
  for (int i = 0; i < 16; ++i) oem[i] = static_cast<u8>(0xA0 + i);
  u64 before = platform().clock.NowNs();

  ASSERT_EQ(sendUpdateImage(image.data(), 10000, kFwuUpdateTypeFull, 0, oem, Record), 0u);

  EXPECT_EQ(gFwuClient.connected, 1) << "kept open for the progress query";
  ASSERT_EQ(Model().starts.size(), 1u);
  const emu::UpdateStart& start = Model().starts[0];
  EXPECT_EQ(start.length, 10000u);
  EXPECT_EQ(start.type, 0u);
  EXPECT_EQ(start.partition, 0u);
  EXPECT_EQ(memcmp(start.oemId, oem, 16), 0);
  EXPECT_EQ(Model().pieces, (std::vector<uint32_t>{4084, 4084, 1832}));
  EXPECT_EQ(Model().image, image);
  EXPECT_EQ(Model().ends, 1u);
  EXPECT_EQ(gProgress,
            (std::vector<std::pair<u32, u32>>{{4084, 10000}, {8168, 10000}, {10000, 10000}}));
  EXPECT_TRUE(platform().trace.Contains(
      "fwu", "START length 10000 type 0 partition 0 oem a3a2a1a0-a5a4-a7a6-a8a9-aaabacadaeaf"));
  EXPECT_GE(platform().clock.NowNs() - before, 100000000ull) << "100 ms after END";
  TavikUninitialize(&gFwuClient);
}

TEST_F(FwuClientTest, PieceSizeFollowsTheClientsMaximum) {
  struct Case {
    const char* maxLength;
    u32 length;
    u32 partition;
    std::vector<uint32_t> pieces;
    u32 status;
  } cases[] = {
      {"100", 200, 0, {88, 88, 24}, 0},
      {"100", 176, 0, {88, 88}, 0},                // an exact multiple ends with a full piece
      {"90", 5, 0x4C434F4C, {5}, 0},               // START takes the whole maximum
      {"12", 10, 0, {}, kErrTavikBufferTooSmall},  // not even START fits
      {"89", 10, 0, {}, kErrTavikBufferTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("max ") + c.maxLength + " length " + std::to_string(c.length));
    Boot({std::string("engine.update.max_length=") + c.maxLength});
    gProgress.clear();
    Bytes image = Pattern(c.length);
    u32 type = c.partition != 0 ? kFwuUpdateTypePartial : kFwuUpdateTypeFull;
    EXPECT_EQ(sendUpdateImage(image.data(), c.length, type, c.partition, nullptr, Record),
              c.status);
    EXPECT_EQ(Model().pieces, c.pieces);
    if (c.status == 0) {
      EXPECT_EQ(Model().image, image);
      EXPECT_EQ(Model().starts.back().type, type);
      EXPECT_EQ(Model().starts.back().partition, c.partition);
      size_t complete = 0;
      for (const auto& p : gProgress) complete += p.first == p.second ? 1 : 0;
      EXPECT_EQ(complete, 1u) << "the whole image is reported once";
    } else {
      EXPECT_TRUE(Model().starts.empty());
      EXPECT_EQ(gFwuClient.connected, 0);
    }
    TavikUninitialize(&gFwuClient);
  }
}

TEST_F(FwuClientTest, RefusalsCloseTheConnectionAndSendNoEnd) {
  struct Case {
    std::vector<std::string> settings;
    u32 status;
    size_t piecesTaken;
  } cases[] = {
      {{"engine.update.fault=undersized=1"}, kErrTavikReplyLength, 0},  // 23-byte START reply
      {{"engine.update.fault=oversized=1"}, kErrTavikBufferTooSmall, 0},
      {{"fwu.start_status=0x216"}, 341, 0},  // the OEM id does not match
      {{"fwu.oem_id=11111111-2222-3333-4444-555555555555"}, 341, 0},
      {{"fwu.silent_at=start"}, kErrTavikTimeout, 0},
      {{"fwu.data_status=0x209", "fwu.data_error_at=2"}, 337, 1},
      {{"fwu.silent_at=data", "fwu.data_error_at=3"}, kErrTavikTimeout, 2},
      {{"engine.update.fault=skip=2,undersized=1"}, kErrTavikReplyLength, 2},  // short DATA reply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings[0]);
    Boot(c.settings);
    Bytes image = Pattern(9000);
    EXPECT_EQ(sendUpdateImage(image.data(), 9000, kFwuUpdateTypeFull, 0, nullptr, nullptr),
              c.status);
    EXPECT_EQ(gFwuClient.connected, 0);
    EXPECT_EQ(gFwuClient.fd, -1);
    EXPECT_EQ(platform().OpenVirtualCount("/dev"), 0u);
    EXPECT_EQ(Model().pieces.size(), c.piecesTaken);
    EXPECT_EQ(Model().ends, 0u);
  }
}

TEST_F(FwuClientTest, ProgressRisesThenTheEndReplyGivesStatusAndResetType) {
  Boot({"fwu.update_ms=2000", "fwu.reset_type=1"});
  Bytes image = Pattern(5000);
  ASSERT_EQ(sendUpdateImage(image.data(), 5000, kFwuUpdateTypeFull, 0, nullptr, nullptr), 0u);

  std::vector<u32> seen;
  u32 lastStatus = 99;
  u32 resetType = 99;
  EXPECT_EQ(PollToEnd(&seen, &lastStatus, &resetType), 0u);
  EXPECT_EQ(lastStatus, 0u);
  EXPECT_EQ(resetType, 1u);
  ASSERT_GE(seen.size(), 7u);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  EXPECT_EQ(seen.back(), 0u) << "100 percent before the finished bit reads as 0";
  EXPECT_EQ(gFwuClient.connected, 0);
}

TEST_F(FwuClientTest, HundredPercentWithoutTheFinishedBitIsStillInProgress) {
  Boot({"fwu.update_ms=1000"});
  Bytes image = Pattern(100);
  ASSERT_EQ(sendUpdateImage(image.data(), 100, kFwuUpdateTypeFull, 0, nullptr, nullptr), 0u);
  // 1 s after END the register shows 100 percent; the finished bit follows
  // 250 ms later.
  platform().clock.Advance(950000000ull);
  u32 inProgress = 0, percentage = 7, lastStatus = 0, resetType = 0;
  ASSERT_EQ(FwuCheckUpdateProgress(&inProgress, &percentage, &lastStatus, &resetType), 0u);
  EXPECT_EQ(inProgress, 1u);
  EXPECT_EQ(percentage, 0u);

  platform().clock.Advance(250000000ull);
  ASSERT_EQ(FwuCheckUpdateProgress(&inProgress, &percentage, &lastStatus, &resetType), 0u);
  EXPECT_EQ(inProgress, 0u);
  EXPECT_EQ(percentage, 100u);
  EXPECT_EQ(gFwuClient.connected, 0);
}

TEST_F(FwuClientTest, EndingFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    u32 status;
    u32 lastStatus;
  } cases[] = {
      {"final error status", {"fwu.final_status=0x209"}, 337, 0x209},
      {"no END reply", {"fwu.silent_at=end"}, kErrTavikTimeout, 0},
      {"END reply too long", {"engine.update.fault=skip=3,oversized=1"}, kErrTavikReplyLength, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> settings = c.settings;
    settings.push_back("fwu.update_ms=1000");
    Boot(settings);
    Bytes image = Pattern(5000);  // START and two DATA messages
    ASSERT_EQ(sendUpdateImage(image.data(), 5000, kFwuUpdateTypeFull, 0, nullptr, nullptr), 0u);
    std::vector<u32> seen;
    u32 lastStatus = 0, resetType = 0;
    EXPECT_EQ(PollToEnd(&seen, &lastStatus, &resetType), c.status);
    EXPECT_EQ(lastStatus, c.lastStatus);
    EXPECT_EQ(gFwuClient.connected, 0);
  }
}

TEST_F(FwuClientTest, RegisterReadFailureClosesTheConnection) {
  Boot();
  Bytes image = Pattern(100);
  ASSERT_EQ(sendUpdateImage(image.data(), 100, kFwuUpdateTypeFull, 0, nullptr, nullptr), 0u);
  emu::FaultRule rule;
  rule.call = "open";
  rule.path = "/sys";
  rule.error = EACCES;
  platform().faults.Add(rule);
  u32 inProgress = 0, percentage = 0, lastStatus = 0, resetType = 0;
  EXPECT_EQ(FwuCheckUpdateProgress(&inProgress, &percentage, &lastStatus, &resetType),
            kToolInternalError);
  EXPECT_EQ(gFwuClient.connected, 0);
  EXPECT_EQ(FwuCheckUpdateProgress(nullptr, &percentage, &lastStatus, &resetType),
            kToolInternalError);
}

TEST_F(FwuClientTest, ExportedEntryPointsCarryTheOemIdHalvesAndReportTheState) {
  Boot({"fwu.update_ms=1000", "fwu.reset_type=1"});
  emu::PartitionContents ftpr;
  ftpr.major = 17;
  Bytes image = emu::BuildRestoreImage(ftpr);
  const u8 oem[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  u64 first = 0, second = 0;
  memcpy(&first, oem, 8);
  memcpy(&second, oem + 8, 8);
  ASSERT_EQ(
      FwUpdateRestoreBuffer(image.data(), static_cast<u32>(image.size()), first, second, nullptr),
      0u);
  EXPECT_EQ(memcmp(Model().starts.back().oemId, oem, 16), 0);
  EXPECT_EQ(Model().image, image) << "a restore point goes unchanged";

  u32 state = 0, reserved = 9, percentage = 0, lastStatus = 0, resetType = 0;
  ASSERT_EQ(
      FWUpdate_QueryStatus_Get_Response(&state, &reserved, &percentage, &lastStatus, &resetType),
      0u);
  EXPECT_EQ(state, 7u);
  EXPECT_EQ(reserved, 0u);
  platform().clock.Advance(2000000000ull);
  ASSERT_EQ(
      FWUpdate_QueryStatus_Get_Response(&state, &reserved, &percentage, &lastStatus, &resetType),
      0u);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(resetType, 1u);
  EXPECT_EQ(
      FWUpdate_QueryStatus_Get_Response(&state, nullptr, &percentage, &lastStatus, &resetType),
      kToolInternalError);
}

}  // namespace
