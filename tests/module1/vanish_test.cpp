// A Selka controller that falls off the bus during each long operation,
// link query, address, PHY and identity read of module 1, at every cut of
// the call (vanish::Cuts). Every run either fails or was not touched by the
// controller's going, takes no more virtual time than the operation takes on
// a controller that stays plus its longest wait, reports nothing as done that
// was not, and leaves nothing held once the adapter is released.

#include <algorithm>
#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

using test_support::RecordVanishProgress;

class SelkaVanishTest;
using VanishRow = test_support::VanishRow<SelkaVanishTest>;

std::vector<uint8_t> Frame(uint32_t length) {
  std::vector<uint8_t> frame(length);
  for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(0x30 + i);
  return frame;
}

class SelkaVanishTest : public SelkaTest, public ::testing::WithParamInterface<VanishRow> {
 public:
  // The controller afresh, and the adapter as the row wants it before the
  // operation.
  void Prepare(const VanishRow& row) {
    Start(Board(row.board));
    // An OS layer that reaches I/O ports, for the rows through the I/O BAR.
    if ((row.flags & VEK_ADAPTER_INIT_IO_BAR) != 0) Global_OsVariables.IoMode = 1;
    if (!row.opens) {
      ASSERT_EQ(Open(row.flags), VEK_SUCCESS);
    }
    if (row.prepare != nullptr) row.prepare(*this);
    received = selka->counters[emu::kSelkaReceivedFrames];
  }
  emu::NicFunction& Function() { return *selka->function; }
  // The cards the presets cover: the discrete part (0) and the chipset's
  // function with its 64-word EEPROM (1).
  static emu::SelkaAdapterConfig Board(unsigned board) {
    emu::SelkaAdapterConfig config;
    if (board == 1) {
      config.deviceId = 0x1050;
      config.eepromWords = 64;
    }
    return config;
  }

  std::vector<uint16_t> image;
  uint32_t received = 0;  // frames the controller put in host memory before the call
};

// The controller put the frame looped back into host memory before it went.
bool OneFrameBack(SelkaVanishTest& t) {
  return t.selka->counters[emu::kSelkaReceivedFrames] == t.received + 1;
}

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

VekStatus LinkStateOf(VekAdapterHandle handle) {
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  return VekGetLinkState(handle, &state);
}

// A link negotiated and the adapter started: the link state reads the
// negotiated speed as well.
void LinkUp(SelkaVanishTest& t) {
  Started(t);
  ASSERT_EQ(ResetLinkWith(t.handle, VEK_LINK_KEEP), VEK_SUCCESS);
}

// The copper set-up alone: advertisement, flow control and the restart of
// auto-negotiation, with its wait.
VekStatus CopperSetUp(VekAdapterHandle handle) {
  LinkSettings settings = handle->Link;
  settings.AutoNegEnabled = 1;
  settings.WaitForAutoNeg = 1;
  return _VekSelkaSetupLink(handle, &settings);
}

const uint32_t kAll = kSelkaAllFlags;
// The reads need no rings: the open without them is the cheaper one.
const uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

const VanishRow kRows[] = {
    {"OpenWithEveryFlag", true, kAll, nullptr, [](SelkaVanishTest& t) { return t.Open(kAll); },
     2000},
    {"OpenToIdentify", true, 0, nullptr, [](SelkaVanishTest& t) { return t.Open(0); }, 2000},
    {"OpenStoppingTheOsDriver", true, kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER, OsDriverBound,
     [](SelkaVanishTest& t) { return t.Open(kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER); }, 2000},
    {"Start", false, kAll, nullptr, [](SelkaVanishTest& t) { return VekStartAdapter(t.handle); },
     2000},
    {"StartThroughTheIoBar", false, kAll | VEK_ADAPTER_INIT_IO_BAR, nullptr,
     [](SelkaVanishTest& t) { return VekStartAdapter(t.handle); }, 2000},
    {"Reset", false, kAll, Started, [](SelkaVanishTest& t) { return VekResetAdapter(t.handle); },
     2000},
    {"Stop", false, kAll, StartedWithReceive,
     [](SelkaVanishTest& t) { return VekStopAdapter(t.handle); }, 10},
    {"ReceiveUnitStart", false, kAll, Started,
     [](SelkaVanishTest& t) { return VekSetReceiveUnit(t.handle, 1); }, 10},
    {"EepromWordWrite", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekWriteEeprom16(t.handle, 0x20, 0x1234); }, 2000},
    {"EepromImageWrite", false, kAll, ImageLoaded,
     [](SelkaVanishTest& t) {
       return VekWriteEepromImage(t.handle, t.image.data(), static_cast<uint32_t>(t.image.size()),
                                  1, nullptr);
     },
     2000},
    {"EepromChecksumUpdate", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, 2000},
    {"FlashErase", false, kAll, nullptr,
     [](SelkaVanishTest& t) { return VekEraseFlashImage(t.handle); }, 20000},
    {"FlashImageWrite", false, kAll, nullptr,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> flash = Frame(0x2000);
       return VekWriteFlashImage(t.handle, flash.data(), 0x2000, RecordVanishProgress);
     },
     20000},
    {"LinkState", false, kAll, LinkUp, [](SelkaVanishTest& t) { return LinkStateOf(t.handle); }, 1},
    {"LinkStateWithoutAutoNegotiation", false, kAll, LinkUpThenForced,
     [](SelkaVanishTest& t) { return LinkStateOf(t.handle); }, 1},
    {"LinkResetWaitingForAutoNegotiation", false, kAll, Started,
     [](SelkaVanishTest& t) { return ResetLinkWith(t.handle, VEK_LINK_KEEP); }, 5500},
    {"CopperLinkSetUp", false, kAll, Started,
     [](SelkaVanishTest& t) { return CopperSetUp(t.handle); }, 5500},
    {"ExternalLoopbackWaitingForLink", false, kAll, Started,
     [](SelkaVanishTest& t) { return ResetLinkWith(t.handle, 4); }, 5500},
    {"MacAddressRead", false, kNvm, nullptr,
     [](SelkaVanishTest& t) {
       uint8_t address[6] = {};
       return VekReadAdapterMacAddress(t.handle, address);
     },
     1},
    {"PhyRegisterRead", false, kNvm, nullptr,
     [](SelkaVanishTest& t) {
       uint16_t value = 0;
       return VekReadPhyRegister16(t.handle, 1, &value);
     },
     1},
    {"Branding", false, kNvm, nullptr,
     [](SelkaVanishTest& t) {
       char name[128] = "";
       uint32_t length = sizeof(name);
       return VekGetAdapterBrandingString(t.handle, name, &length);
     },
     1},
    {"PhyId", false, kNvm, nullptr,
     [](SelkaVanishTest& t) {
       uint32_t id = 0;
       return VekGetPhyId(t.handle, &id);
     },
     1},
    {"PhyVendor", false, kNvm, nullptr,
     [](SelkaVanishTest& t) {
       uint16_t vendor = 0;
       return VekGetPhyVendor(t.handle, &vendor);
     },
     1},
    {"Led", false, kNvm, nullptr,
     [](SelkaVanishTest& t) { return VekToggleAdapterLed(t.handle, 1); }, 1},
    {"TransmitAndConfirm", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> frame = Frame(60);
       return VekTransmitDataAndConfirm(t.handle, frame.data(), 60, 100, nullptr);
     },
     1},
    {"TransmitPackets", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) {
       std::vector<uint8_t> packets = Frame(600);
       uint32_t count = 10;
       return VekTransmitPackets(t.handle, 0, packets.data(), 600, 60, &count);
     },
     1},
    {"LoopbackRoundTrip", false, kAll, LoopedBack,
     [](SelkaVanishTest& t) { return RoundTrip(t.handle); }, 1, 0, OneFrameBack},
    {"La10IdleWait", false, kAll, nullptr,
     [](SelkaVanishTest& t) {
       return _VekSelkaWaitForLa10Idle(t.handle) ? VEK_SUCCESS : VEK_TIMEOUT_ERROR;
     },
     10},
    {"StatisticsDump", false, kAll, Started,
     [](SelkaVanishTest& t) {
       uint8_t totals[SELKA_STATS_TOTALS_BYTES] = {};
       return VekGetAdapterStatistics(t.handle, totals, sizeof(totals));
     },
     20},

};

// Release of an adapter whose controller is gone: the stop's unit waits.
const uint64_t kReleaseBoundMs = 100;

TEST_P(SelkaVanishTest, FailsOrWasNotTouchedAndHoldsNothing) {
  test_support::RunVanishRow<SelkaVanishTest>(*this, GetParam(), kReleaseBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Matrix, SelkaVanishTest, ::testing::ValuesIn(kRows),
                         test_support::VanishRowName<SelkaVanishTest>);

// The identity reads of each card (the family keeps no part number).
INSTANTIATE_TEST_SUITE_P(Identity, SelkaVanishTest, ::testing::ValuesIn([] {
                           std::vector<VanishRow> rows;
                           using test_support::IdentityRead;
                           const unsigned reads = IdentityRead::kMacAddress |
                                                  IdentityRead::kEepromSize |
                                                  IdentityRead::kEepromWord;
                           test_support::AddIdentityRows(&rows, "Discrete", 0, kNvm, reads);
                           test_support::AddIdentityRows(&rows, "Chipset", 1, kNvm, reads);
                           return rows;
                         }()),
                         test_support::VanishRowName<SelkaVanishTest>);

}  // namespace
}  // namespace vektest
