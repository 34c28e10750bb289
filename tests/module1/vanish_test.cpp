// A Selka controller that falls off the bus during each long operation of
// module 1: before the call, at the operation's first access, halfway
// through it and, for writes, near its end. Every run ends with an error,
// in no more virtual time than the operation takes on a controller that
// stays plus its longest wait, reports nothing as done that was not, and
// leaves nothing held once the adapter is released.

#include <ostream>
#include <string>
#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

using test_support::OperationCost;
using test_support::VanishMoment;

class SelkaVanishTest;

// The highest progress a flash write reported.
int gProgress = -1;
void RecordProgress(uint8_t percent) {
  if (percent > gProgress) gProgress = percent;
}

struct VanishRow {
  const char* name;
  // The operation opens the adapter itself (with these flags); otherwise the
  // adapter is open with them before it, and prepared.
  bool opens;
  uint32_t flags;
  void (*prepare)(SelkaVanishTest& t);
  VekStatus (*call)(SelkaVanishTest& t);
  // The longest single wait the operation may make, in milliseconds.
  uint64_t longestWaitMs;
  bool write;  // also gone near the end
};

struct VanishCase {
  const VanishRow* row;
  VanishMoment moment;
};

void PrintTo(const VanishCase& c, std::ostream* out) {
  *out << c.row->name << "/" << test_support::VanishMomentName(c.moment);
}

std::vector<uint8_t> Frame(uint32_t length) {
  std::vector<uint8_t> frame(length);
  for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(0x30 + i);
  return frame;
}

class SelkaVanishTest : public SelkaTest, public ::testing::WithParamInterface<VanishCase> {
 public:
  // The controller afresh, and the adapter as the row wants it before the
  // operation.
  void Prepare(const VanishRow& row) {
    Start();
    // An OS layer that reaches I/O ports, for the rows through the I/O BAR.
    if ((row.flags & VEK_ADAPTER_INIT_IO_BAR) != 0) Global_OsVariables.IoMode = 1;
    if (row.opens) return;
    ASSERT_EQ(Open(row.flags), VEK_SUCCESS);
    if (row.prepare != nullptr) row.prepare(*this);
  }

  VekStatus Call(const VanishRow& row, OperationCost* cost) {
    const uint64_t accesses = selka->function->busAccesses;
    const uint64_t ns = Platform().clock.NowNs();
    gProgress = -1;
    VekStatus status = row.call(*this);
    cost->accesses = selka->function->busAccesses - accesses;
    cost->ns = Platform().clock.NowNs() - ns;
    return status;
  }

  // An adapter that opened on a controller that is gone does not work: it
  // has no station address and no link to give.
  void ExpectNotWorking() {
    uint8_t address[6] = {};
    EXPECT_NE(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
    LinkState state = {};
    state.Size = VEK_LINK_SETTINGS_SIZE;
    if (VekGetLinkState(handle, &state) == VEK_SUCCESS) {
      EXPECT_EQ(state.LinkEstablished, 0);
    }
  }

  std::vector<uint16_t> image;
};

void Started(SelkaVanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); }

void StartedWithReceive(SelkaVanishTest& t) {
  Started(t);
  ASSERT_EQ(VekSetReceiveUnit(t.handle, 1), VEK_SUCCESS);
}

// MAC loopback through a link reset and its configure command (the link
// state that follows reports the mode in force as no link).
void LoopedBack(SelkaVanishTest& t) {
  StartedWithReceive(t);
  LinkSettings settings = t.handle->Link;
  settings.LoopbackMode = 1;
  VekResetLink(t.handle, &settings, nullptr);
}

void ImageLoaded(SelkaVanishTest& t) {
  t.image = emu::SelkaEepromImage(t.selka->config);
  for (size_t i = 3; i < 0x40; ++i) t.image[i] = static_cast<uint16_t>(0x1100 + i);
}

VekStatus ResetLinkWith(VekAdapterHandle handle, uint32_t loopback) {
  LinkSettings settings = handle->Link;
  settings.AutoNegEnabled = 1;
  settings.WaitForAutoNeg = 1;
  settings.LoopbackMode = loopback;
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  return VekResetLink(handle, &settings, &state);
}

VekStatus RoundTrip(VekAdapterHandle handle) {
  std::vector<uint8_t> frame = Frame(128);
  VekStatus status = VekTransmitDataAndConfirm(handle, frame.data(), 128, 100, nullptr);
  if (status != VEK_SUCCESS) return status;
  std::vector<uint8_t> received(2048);
  uint32_t size = 2048;
  uint32_t endOfFrame = 0;
  status = VekReceiveData(handle, received.data(), &size, &endOfFrame);
  if (status == VEK_SUCCESS &&
      (size != 128 || !std::equal(frame.begin(), frame.end(), received.begin()))) {
    return VEK_HARDWARE_FAILURE;
  }
  return status;
}

const uint32_t kAll = kSelkaAllFlags;

const VanishRow kRows[] = {
    {"OpenWithEveryFlag", true, kAll, nullptr, [](SelkaVanishTest& t) { return t.Open(kAll); },
     2000, false},
    {"OpenToIdentify", true, 0, nullptr, [](SelkaVanishTest& t) { return t.Open(0); }, 2000, false},
    {"Start", false, kAll, nullptr, [](SelkaVanishTest& t) { return VekStartAdapter(t.handle); },
     2000, false},
    {"StartThroughTheIoBar", false, kAll | VEK_ADAPTER_INIT_IO_BAR, nullptr,
     [](SelkaVanishTest& t) { return VekStartAdapter(t.handle); }, 2000, false},
    {"Reset", false, kAll, Started, [](SelkaVanishTest& t) { return VekResetAdapter(t.handle); },
     2000, false},
    {"Stop", false, kAll, StartedWithReceive,
     [](SelkaVanishTest& t) { return VekStopAdapter(t.handle); }, 10, false},
    {"ReceiveUnitStart", false, kAll, Started,
     [](SelkaVanishTest& t) { return VekSetReceiveUnit(t.handle, 1); }, 10, false},
    {"EepromWordWrite", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekWriteEeprom16(t.handle, 0x20, 0x1234); }, 2000, true},
    {"EepromImageWrite", false, kAll, ImageLoaded,
     [](SelkaVanishTest& t) {
       return VekWriteEepromImage(t.handle, t.image.data(), static_cast<uint32_t>(t.image.size()),
                                  1, nullptr);
     },
     2000, true},
    {"EepromChecksumUpdate", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, 2000, true},
    {"FlashErase", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekEraseFlashImage(t.handle); }, 20000, true},
    {"FlashImageWrite", false, kAll, nullptr,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> flash = Frame(0x2000);
       return VekWriteFlashImage(t.handle, flash.data(), 0x2000, RecordProgress);
     },
     20000, true},
    {"LinkResetWaitingForAutoNegotiation", false, kAll, Started,
     [](SelkaVanishTest& t) { return ResetLinkWith(t.handle, VEK_LINK_KEEP); }, 5500, false},
    {"ExternalLoopbackWaitingForLink", false, kAll, Started,
     [](SelkaVanishTest& t) { return ResetLinkWith(t.handle, 4); }, 5500, false},
    {"TransmitAndConfirm", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> frame = Frame(60);
       return VekTransmitDataAndConfirm(t.handle, frame.data(), 60, 100, nullptr);
     },
     1, false},
    {"TransmitPackets", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> packets = Frame(600);
       uint32_t count = 10;
       return VekTransmitPackets(t.handle, 0, packets.data(), 600, 60, &count);
     },
     1, false},
    {"LoopbackRoundTrip", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) { return RoundTrip(t.handle); }, 1, false},
    {"StatisticsDump", false, kAll, Started,
     [](SelkaVanishTest& t) {
       uint8_t totals[SELKA_STATS_TOTALS_BYTES] = {};
       return VekGetAdapterStatistics(t.handle, totals, sizeof(totals));
     },
     20, false},
};

// Release of an adapter whose controller is gone: the stop's unit waits.
const uint64_t kReleaseBoundMs = 100;

TEST_P(SelkaVanishTest, EndsWithAnErrorAndHoldsNothing) {
  const VanishRow& row = *GetParam().row;
  // On a controller that stays, the operation succeeds.
  Prepare(row);
  OperationCost healthy;
  ASSERT_EQ(Call(row, &healthy), VEK_SUCCESS);
  ASSERT_GT(healthy.accesses, 0u);

  Prepare(row);
  test_support::ArmVanish(*selka->function, GetParam().moment, healthy);
  OperationCost spent;
  VekStatus status = Call(row, &spent);
  EXPECT_TRUE(selka->function->IsOffBus());
  if (row.opens && status == VEK_SUCCESS) {
    ExpectNotWorking();
  } else {
    EXPECT_NE(status, VEK_SUCCESS);
  }
  EXPECT_LE(spent.ns, healthy.ns + row.longestWaitMs * 1000000)
      << "ns on a controller that stays: " << healthy.ns;
  EXPECT_LT(gProgress, 100) << "a flash write that failed reported completion";

  const uint64_t before = Platform().clock.NowNs();
  if (VEK_HANDLE_VALID(handle)) Release();
  handle = nullptr;
  EXPECT_LE(Platform().clock.NowNs() - before, kReleaseBoundMs * 1000000);
  ExpectNothingHeld();
}

std::vector<VanishCase> Cases() {
  std::vector<VanishCase> cases;
  for (const VanishRow& row : kRows) {
    for (VanishMoment moment : {VanishMoment::kBeforeTheCall, VanishMoment::kFirstAccess,
                                VanishMoment::kMidway, VanishMoment::kNearTheEnd}) {
      if (moment == VanishMoment::kNearTheEnd && !row.write) continue;
      cases.push_back({&row, moment});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, SelkaVanishTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<VanishCase>& info) {
                           return std::string(info.param.row->name) + "_" +
                                  test_support::VanishMomentName(info.param.moment);
                         });

}  // namespace
}  // namespace vektest
