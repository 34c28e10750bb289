// A Vardo card that falls off the bus during each long operation, link
// query, address, PHY and identity read of module 4 (port 0 open), at every
// cut of the call (vanish::Cuts). Every run either fails or was not touched
// by the card's going, takes no more virtual time than the operation takes on
// a card that stays plus its longest wait, reports nothing as done that was
// not, and leaves nothing held once the adapter is released.

#include <algorithm>
#include <vector>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

using test_support::RecordVanishProgress;

class VardoVanishTest;
using VanishRow = test_support::VanishRow<VardoVanishTest>;

// The cards of the rows.
enum Board : unsigned { kTenGigabit, kSerdes, kOneGigabit, kTypeNine };

emu::VardoCardConfig BoardConfig(unsigned board) {
  switch (board) {
    case kSerdes:
      return WithPhys(1, 1);
    case kOneGigabit:
      return WithPhys(2, 2);
    case kTypeNine:
      return WithPhys(9, 9);
    default:
      return emu::VardoCardConfig();
  }
}

std::vector<uint8_t> Frame(size_t length) {
  std::vector<uint8_t> frame(length);
  for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(0x70 + i * 5);
  return frame;
}

class VardoVanishTest : public VardoTest, public ::testing::WithParamInterface<VanishRow> {
 public:
  // The row's card afresh, and port 0's adapter as the row wants it before
  // the operation.
  void Prepare(const VanishRow& row) {
    Start(BoardConfig(row.board));
    if (row.opens) {
      if (row.prepare != nullptr) row.prepare(*this);
      return;
    }
    ASSERT_EQ(Open(0, &handle, row.flags), VEK_SUCCESS);
    if (row.prepare != nullptr) row.prepare(*this);
    sent = card->queues.transmitted[0].size();
    received = card->queues.received[0].size();
  }
  emu::NicFunction& Function() { return *card->functions[0]; }

  VekAdapterHandle handle = nullptr;
  std::vector<uint16_t> image;
  // Port 0's frames on the wire and back in its receive requests before the
  // operation.
  size_t sent = 0;
  size_t received = 0;
};

// The card put the operation's frames on the wire (and took back the one
// echoed) before it went.
bool OneFrameSent(VardoVanishTest& t) { return t.card->queues.transmitted[0].size() == t.sent + 1; }
bool TenFramesSent(VardoVanishTest& t) {
  return t.card->queues.transmitted[0].size() == t.sent + 10;
}
bool OneFrameBack(VardoVanishTest& t) {
  return t.card->queues.received[0].size() == t.received + 1;
}

// The OS network driver drives port 0 until the open stops it.
void OsDriverBound(VardoVanishTest& t) { t.BindOsDriver(t.Function().address); }

void Started(VardoVanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); }

// The ten-gigabit PHY's firmware running and ready.
void FirmwareRunning(VardoVanishTest& t) {
  ASSERT_EQ(_VekVardoResetPhy(t.handle), VEK_SUCCESS);
  t.Platform().clock.Advance(100 * 1000000ull);
}

void ImageLoaded(VardoVanishTest& t) {
  t.image = t.card->eeprom;
  for (size_t i = 600; i < 664; ++i) t.image[i] = static_cast<uint16_t>(0x3300 + i);
}

// The reads need no queues: the open without them is the cheaper one.
const uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

VekStatus LinkStateOf(VekAdapterHandle handle) {
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  return VekGetLinkState(handle, &state);
}

VekStatus ResetLinkWith(VekAdapterHandle handle, uint32_t loopback) {
  LinkSettings settings = handle->Link;
  settings.LoopbackMode = loopback;
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  return VekResetLink(handle, &settings, &state);
}

VekStatus RoundTrip(VekAdapterHandle handle) {
  std::vector<uint8_t> frame = Frame(128);
  VekStatus status = VekTransmitDataAndConfirm(handle, frame.data(), 128, 0, nullptr);
  if (status != VEK_SUCCESS) return status;
  std::vector<uint8_t> received(2048);
  uint32_t size = static_cast<uint32_t>(received.size());
  status = VekReceiveData(handle, received.data(), &size, nullptr);
  if (status == VEK_SUCCESS &&
      (size != 128 || !std::equal(frame.begin(), frame.end(), received.begin()))) {
    return VEK_HARDWARE_FAILURE;
  }
  return status;
}

// The longest waits: an EEPROM command 100,000 polls 10 us apart (1 s), a
// flash engine wait 10,000,000 polls 1 us apart (10 s), the ten-gigabit
// firmware's status 600 reads 10 ms apart (6 s), the type-9 PHY's
// heartbeat 11 looks of 10 ms, 100 ms apart, a queue's ready bit 10 reads 10 ms
// apart, a transmit completion 10,000 passes 10 us apart, a receive one
// 500 passes.
const VanishRow kRows[] = {
    {"OpenWithEveryFlag", true, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return t.Open(0, &t.handle, kAllFlags); }, 10000},
    {"OpenToIdentify", true, 0, nullptr, [](VardoVanishTest& t) { return t.Open(0, &t.handle, 0); },
     10000},
    {"OpenStoppingTheOsDriver", true, kAllFlags | VEK_ADAPTER_INIT_STOP_OS_DRIVER, OsDriverBound,
     [](VardoVanishTest& t) {
       return t.Open(0, &t.handle, kAllFlags | VEK_ADAPTER_INIT_STOP_OS_DRIVER);
     },
     10000},
    {"OpenWithAOneGigabitPhy", true, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return t.Open(0, &t.handle, kAllFlags); }, 10000, kOneGigabit},
    {"Start", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekStartAdapter(t.handle); }, 100},
    {"ResetOfAStartedAdapter", false, kAllFlags, Started,
     [](VardoVanishTest& t) { return VekResetAdapter(t.handle); }, 100},
    {"ResetWithTheFirmwarePhy", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekResetAdapter(t.handle); }, 6000},
    {"ResetWithAOneGigabitPhy", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekResetAdapter(t.handle); }, 300, kOneGigabit},
    {"ResetWithATypeNinePhy", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekResetAdapter(t.handle); }, 1210, kTypeNine},
    {"EepromWordWrite", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekWriteEeprom16(t.handle, 700, 0x1234); }, 1000},
    {"EepromImageWrite", false, kAllFlags, ImageLoaded,
     [](VardoVanishTest& t) {
       return VekWriteEepromImage(t.handle, t.image.data(), static_cast<uint32_t>(t.image.size()),
                                  1, nullptr);
     },
     1000},
    {"EepromChecksumUpdate", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, 1000},
    {"MacAddressWrite", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) {
       uint8_t address[6] = {0x02, 0x44, 0x55, 0x66, 0x77, 0x88};
       return VekWriteMacAddressToEeprom(t.handle, 0, address);
     },
     1000},
    {"FlashErase", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return VekEraseFlashImage(t.handle); }, 10000},
    {"FlashImageWrite", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) {
       std::vector<uint8_t> flash = Frame(0x1000);
       return VekWriteFlashImage(t.handle, flash.data(), 0x1000, RecordVanishProgress);
     },
     10000},
    {"LinkStateOfATenGigabitPort", false, kAllFlags, FirmwareRunning,
     [](VardoVanishTest& t) { return LinkStateOf(t.handle); }, 500},
    {"LinkStateOfASerdesPort", false, kAllFlags, nullptr,
     [](VardoVanishTest& t) { return LinkStateOf(t.handle); }, 1, kSerdes},
    {"LinkReset", false, kAllFlags, FirmwareRunning,
     [](VardoVanishTest& t) { return ResetLinkWith(t.handle, 0); }, 500},
    {"PhyLoopbackOnATypeNinePhy", false, kAllFlags, Started,
     [](VardoVanishTest& t) { return ResetLinkWith(t.handle, 2); }, 1210, kTypeNine},
    {"MacAddressRead", false, kNvm, nullptr,
     [](VardoVanishTest& t) {
       uint8_t address[6] = {};
       return VekReadAdapterMacAddress(t.handle, address);
     },
     1},
    {"PhyRegisterRead", false, kNvm, nullptr,
     [](VardoVanishTest& t) {
       uint16_t value = 0;
       return VekReadPhyRegister16(t.handle, 2, &value);
     },
     1},
    {"ClauseTwentyTwoPhyRegisterRead", false, kNvm, nullptr,
     [](VardoVanishTest& t) {
       uint16_t value = 0;
       return VekReadPhyRegister16(t.handle, 2, &value);
     },
     1, kOneGigabit},
    {"ClauseTwentyTwoPhyRegisterWrite", false, kNvm, nullptr,
     [](VardoVanishTest& t) { return VekWritePhyRegister16(t.handle, 4, 0x01E1); }, 1, kOneGigabit},
    {"PhyId", false, kNvm, nullptr,
     [](VardoVanishTest& t) {
       uint32_t id = 0;
       return VekGetPhyId(t.handle, &id);
     },
     1},
    {"PhyVendor", false, kNvm, nullptr,
     [](VardoVanishTest& t) {
       uint16_t vendor = 0;
       return VekGetPhyVendor(t.handle, &vendor);
     },
     1},
    {"TransmitAndConfirm", false, kAllFlags, Started,
     [](VardoVanishTest& t) {
       std::vector<uint8_t> frame = Frame(60);
       return VekTransmitDataAndConfirm(t.handle, frame.data(), 60, 0, nullptr);
     },
     100, kTenGigabit, OneFrameSent},
    {"TransmitPackets", false, kAllFlags, Started,
     [](VardoVanishTest& t) {
       std::vector<uint8_t> packets = Frame(600);
       uint32_t count = 10;
       return VekTransmitPackets(t.handle, 0, packets.data(), 600, 60, &count);
     },
     1, kTenGigabit, TenFramesSent},
    {"LoopbackRoundTrip", false, kAllFlags, Started,
     [](VardoVanishTest& t) { return RoundTrip(t.handle); }, 100, kTenGigabit, OneFrameBack},
};

// Release of an adapter whose card is gone: the queues' destroy requests
// and the hardware reset.
const uint64_t kReleaseBoundMs = 50;

TEST_P(VardoVanishTest, FailsOrWasNotTouchedAndHoldsNothing) {
  test_support::RunVanishRow<VardoVanishTest>(*this, GetParam(), kReleaseBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Matrix, VardoVanishTest, ::testing::ValuesIn(kRows),
                         test_support::VanishRowName<VardoVanishTest>);

// The identity reads of the card the presets cover (its EEPROM size is the
// one the open found: no access to cut).
INSTANTIATE_TEST_SUITE_P(Identity, VardoVanishTest, ::testing::ValuesIn([] {
                           std::vector<VanishRow> rows;
                           using test_support::IdentityRead;
                           test_support::AddIdentityRows(&rows, "TenGigabit", 0, kNvm,
                                                         IdentityRead::kMacAddress |
                                                             IdentityRead::kPartNumberValue |
                                                             IdentityRead::kEepromWord);
                           return rows;
                         }()),
                         test_support::VanishRowName<VardoVanishTest>);

}  // namespace
}  // namespace vardotest
