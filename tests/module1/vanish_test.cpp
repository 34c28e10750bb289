// A Selka controller that falls off the bus during each long operation of
// module 1: before the call, at the operation's first access, halfway
// through it and, for writes, near its end. Every run ends with an error,
// in no more virtual time than the operation takes on a controller that
// stays plus its longest wait, reports nothing as done that was not, and
// leaves nothing held once the adapter is released.

#include <algorithm>
#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

using test_support::RecordVanishProgress;

class SelkaVanishTest;
using VanishRow = test_support::VanishRow<SelkaVanishTest>;
using VanishCase = test_support::VanishCase<SelkaVanishTest>;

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
    if (!row.opens) {
      ASSERT_EQ(Open(row.flags), VEK_SUCCESS);
    }
    if (row.prepare != nullptr) row.prepare(*this);
  }
  emu::NicFunction& Function() { return *selka->function; }

  std::vector<uint16_t> image;
};

// The OS network driver drives the controller until the open stops it.
void OsDriverBound(SelkaVanishTest& t) { t.BindOsDriver(t.Function().address); }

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

// A link negotiated, then the adapter's settings say forced: the link
// state reads the link bit alone.
void LinkUpThenForced(SelkaVanishTest& t) {
  Started(t);
  ASSERT_EQ(ResetLinkWith(t.handle, VEK_LINK_KEEP), VEK_SUCCESS);
  t.handle->Link.AutoNegEnabled = 0;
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
     2000, true},
    {"OpenToIdentify", true, 0, nullptr, [](SelkaVanishTest& t) { return t.Open(0); }, 2000, true},
    {"OpenStoppingTheOsDriver", true, kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER, OsDriverBound,
     [](SelkaVanishTest& t) { return t.Open(kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER); }, 2000, true},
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
       return VekWriteFlashImage(t.handle, flash.data(), 0x2000, RecordVanishProgress);
     },
     20000, true},
    {"LinkStateWithoutAutoNegotiation", false, kAll, LinkUpThenForced,
     [](SelkaVanishTest& t) {
       LinkState state = {};
       state.Size = VEK_LINK_SETTINGS_SIZE;
       VekStatus status = VekGetLinkState(t.handle, &state);
       return status == VEK_SUCCESS && state.LinkEstablished == 0 ? VEK_ADAPTER_NO_LINK : status;
     },
     1, false},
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
    {"La10IdleWait", false, kAll, nullptr,
     [](SelkaVanishTest& t) {
       return _VekSelkaWaitForLa10Idle(t.handle) ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
     },
     10, false},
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
  test_support::RunVanishCase<SelkaVanishTest>(*this, GetParam(), kReleaseBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Matrix, SelkaVanishTest,
                         ::testing::ValuesIn(test_support::VanishCases(kRows)),
                         test_support::VanishCaseName<SelkaVanishTest>);

}  // namespace
}  // namespace vektest
