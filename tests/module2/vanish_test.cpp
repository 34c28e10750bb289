// A Pondo controller that falls off the bus during each long operation,
// link query, address and PHY read of module 2, at every cut of the call
// (vanish::Cuts). Every run either fails or was not touched by the
// controller's going, takes no more virtual time than the operation takes on
// a controller that stays plus its longest wait, reports nothing as done that
// was not, and leaves nothing held once the adapter is released.

#include <algorithm>
#include <vector>

#include "tests/module2/pondo_fixture.h"

namespace vektest {
namespace {

using test_support::RecordVanishProgress;

class PondoVanishTest;
using VanishRow = test_support::VanishRow<PondoVanishTest>;

std::vector<uint8_t> Frame(uint32_t length) {
  std::vector<uint8_t> frame(length);
  for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(0x50 + i * 3);
  return frame;
}

class PondoVanishTest : public PondoTest, public ::testing::WithParamInterface<VanishRow> {
 public:
  // The controller afresh, and the adapter as the row wants it before the
  // operation.
  void Prepare(const VanishRow& row) {
    Start();
    if (!row.opens) {
      ASSERT_EQ(Open(row.flags), VEK_SUCCESS);
    }
    if (row.prepare != nullptr) row.prepare(*this);
  }
  emu::NicFunction& Function() { return *pondo->function; }

  std::vector<uint16_t> image;
};

// The OS network driver drives the controller until the open stops it.
void OsDriverBound(PondoVanishTest& t) { t.BindOsDriver(t.Function().address); }

void Started(PondoVanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); }

// Transmit and receive on, frames looped back by the MAC.
void LoopedBack(PondoVanishTest& t) {
  Started(t);
  ASSERT_EQ(VekSetTransmitUnit(t.handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekSetReceiveUnit(t.handle, 1), VEK_SUCCESS);
  LinkSettings settings = t.handle->Link;
  settings.LoopbackMode = 1;
  ASSERT_EQ(VekResetLink(t.handle, &settings, nullptr), VEK_SUCCESS);
}

void ImageLoaded(PondoVanishTest& t) {
  t.image = emu::PondoEepromImage(t.pondo->config);
  for (size_t i = 16; i < 32; ++i) t.image[i] = static_cast<uint16_t>(0x2200 + i);
}

VekStatus RoundTrip(VekAdapterHandle handle) {
  std::vector<uint8_t> frame = Frame(128);
  VekStatus status = VekTransmitDataAndConfirm(handle, frame.data(), 128, 100, nullptr);
  if (status != VEK_SUCCESS) return status;
  std::vector<uint8_t> received(0x4000);
  uint32_t size = static_cast<uint32_t>(received.size());
  uint32_t endOfPacket = 0;
  status = VekReceiveData(handle, received.data(), &size, &endOfPacket);
  if (status == VEK_SUCCESS &&
      (size != 128 || !std::equal(frame.begin(), frame.end(), received.begin()))) {
    return VEK_HARDWARE_FAILURE;
  }
  return status;
}

const uint32_t kAll = kPondoAllFlags;

// The longest waits: an EEPROM write cycle 200 polls 50 us apart, the link
// 8 restarts of 8 polls 13 us apart, an MDIO cycle 10 polls 10 us apart,
// the global reset 1 ms and the EEPROM reload 10 ms, the flash part's
// erase (the library's engine) 20 s.
VekStatus LinkStateOf(VekAdapterHandle handle) {
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  return VekGetLinkState(handle, &state);
}

const VanishRow kRows[] = {
    {"OpenWithEveryFlag", true, kAll, nullptr, [](PondoVanishTest& t) { return t.Open(kAll); }, 10},
    {"OpenToIdentify", true, 0, nullptr, [](PondoVanishTest& t) { return t.Open(0); }, 10},
    {"OpenStoppingTheOsDriver", true, kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER, OsDriverBound,
     [](PondoVanishTest& t) { return t.Open(kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER); }, 10},
    {"Start", false, kAll, nullptr, [](PondoVanishTest& t) { return VekStartAdapter(t.handle); },
     10},
    {"Reset", false, kAll, Started, [](PondoVanishTest& t) { return VekResetAdapter(t.handle); },
     10},
    {"EepromWordWrite", false, kAll, nullptr,
     [](PondoVanishTest& t) { return VekWriteEeprom16(t.handle, 0x20, 0x1234); }, 10},
    {"EepromImageWrite", false, kAll, ImageLoaded,
     [](PondoVanishTest& t) {
       return VekWriteEepromImage(t.handle, t.image.data(), static_cast<uint32_t>(t.image.size()),
                                  1, nullptr);
     },
     10},
    {"EepromChecksumUpdate", false, kAll, nullptr,
     [](PondoVanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, 10},
    {"FlashErase", false, kAll, nullptr,
     [](PondoVanishTest& t) { return VekEraseFlashImage(t.handle); }, 20000},
    {"FlashImageWrite", false, kAll, nullptr,
     [](PondoVanishTest& t) {
       std::vector<uint8_t> flash = Frame(0x2000);
       return VekWriteFlashImage(t.handle, flash.data(), 0x2000, RecordVanishProgress);
     },
     20000},
    {"LinkState", false, kAll, Started, [](PondoVanishTest& t) { return LinkStateOf(t.handle); },
     1},
    {"LinkReset", false, kAll, Started,
     [](PondoVanishTest& t) {
       LinkSettings settings = t.handle->Link;
       settings.LoopbackMode = 255;
       return VekResetLink(t.handle, &settings, nullptr);
     },
     1},
    {"MacAddressRead", false, 0, nullptr,
     [](PondoVanishTest& t) {
       uint8_t address[6] = {};
       return VekReadAdapterMacAddress(t.handle, address);
     },
     10},
    {"EepromWordRead", false, 0, nullptr,
     [](PondoVanishTest& t) {
       uint16_t value = 0;
       return VekReadEeprom16(t.handle, 0x20, &value);
     },
     1},
    {"OpticsRegisterRead", false, kAll, Started,
     [](PondoVanishTest& t) {
       uint16_t value = 0;
       return VekReadPhyRegister16(t.handle, 0x803A, &value);
     },
     1},
    {"TransmitAndConfirm", false, kAll, LoopedBack,
     [](PondoVanishTest& t) {
       std::vector<uint8_t> frame = Frame(60);
       return VekTransmitDataAndConfirm(t.handle, frame.data(), 60, 100, nullptr);
     },
     1},
    {"TransmitPackets", false, kAll, LoopedBack,
     [](PondoVanishTest& t) {
       std::vector<uint8_t> packets = Frame(600);
       uint32_t count = 10;
       return VekTransmitPackets(t.handle, 0, packets.data(), 600, 60, &count);
     },
     1},
    {"LoopbackRoundTrip", false, kAll, LoopedBack,
     [](PondoVanishTest& t) { return RoundTrip(t.handle); }, 1},
};

// Release of an adapter whose controller is gone: the stop's 10 ms.
const uint64_t kReleaseBoundMs = 20;

TEST_P(PondoVanishTest, FailsOrWasNotTouchedAndHoldsNothing) {
  test_support::RunVanishRow<PondoVanishTest>(*this, GetParam(), kReleaseBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Matrix, PondoVanishTest, ::testing::ValuesIn(kRows),
                         test_support::VanishRowName<PondoVanishTest>);

// The identity reads of the card the presets cover (its EEPROM size is the
// one the open found: no access to cut).
INSTANTIATE_TEST_SUITE_P(Identity, PondoVanishTest, ::testing::ValuesIn([] {
                           std::vector<VanishRow> rows;
                           using test_support::IdentityRead;
                           test_support::AddIdentityRows(&rows, "Pondo", 0, VEK_ADAPTER_INIT_NVM,
                                                         IdentityRead::kMacAddress |
                                                             IdentityRead::kPartNumberValue |
                                                             IdentityRead::kEepromWord);
                           return rows;
                         }()),
                         test_support::VanishRowName<PondoVanishTest>);

}  // namespace
}  // namespace vektest
