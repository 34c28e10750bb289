// A Sulto endpoint that falls off the bus: every long operation of the
// module and its link, MAC address and identity reads, cut before the call
// and at every bus access of a call of up to 400 accesses (10, 50 and 90 %
// of a longer one, and of its progress where it reports progress), the
// accesses counted on an endpoint that stays. Each cut runs on a platform of
// its own. Each run must end with an error, or with success when no access
// of the call found the endpoint gone or the model shows it took everything
// the call did; it spends no more virtual time than the call takes on an
// endpoint that stays and the waits the module documents, leaves no flash
// ownership taken and nothing held once the adapter is released.

#include <string.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "emulator/nic/common/nic_function.h"
#include "tests/module6/sulto_fixture.h"
#include "tests/support/vanish_matrix.h"

namespace sultotest {
namespace {

using vanish::Accesses;
using vanish::gProgressPlatform;
using vanish::Progress;

class VanishTest;

constexpr uint32_t kOpenInCall = 0xFFFFFFFFu;
constexpr uint32_t kFull = kInitTxRx | kInitFlash | kInitNvm | (1u << 28);
constexpr uint32_t kFlash = kInitFlash | kInitNvm;

// One long operation: the endpoint it runs on, how the adapter is opened and
// made ready, the call, and the longest the call may wait once the endpoint
// has gone. A call that changes the endpoint says, through
// VanishTest::taken, what the endpoint holds once it is done.
struct Row {
  const char* name;
  uint32_t flags;                            // kOpenInCall: the call is the open
  std::function<void(VanishTest&)> prepare;  // after the open; must succeed
  std::function<VekStatus(VanishTest&)> call;
  uint64_t limitMs;
  bool progress = false;  // reports its progress: also cut by its progress
  std::function<void(emu::SultoDeviceConfig&)> setup = nullptr;
  // Cut once more with the endpoint removed instead (it reads 0): the
  // identity reads.
  bool removedToo = false;
};

const std::vector<Row>& Rows();

class VanishTest : public SultoHelperTest, public ::testing::WithParamInterface<size_t> {
 public:
  const Row& row() const { return Rows()[GetParam()]; }

  // A platform of its own for a run: an endpoint that went keeps its place
  // in the address map of the one before.
  void Fresh() {
    SultoHelperTest::TearDown();
    device.reset();
    platform.~EmulatedPlatform();
    new (&platform) emu::EmulatedPlatform();
    SultoHelperTest::SetUp();
    adaptersBefore = LiveAdapters();
  }

  emu::SultoDeviceConfig Config(uint8_t slot) const {
    emu::SultoDeviceConfig config = Pf();
    config.address = {0, 0, slot, 0};
    if (row().setup) row().setup(config);
    return config;
  }

  // The endpoint at a slot, and the adapter opened on it and made ready
  // (an open row opens in its call).
  void Ready(uint8_t slot) {
    config = Config(slot);
    device = Add(config);
    gProgressPlatform = &platform;
    taken = nullptr;
    handle = nullptr;
    if (row().flags == kOpenInCall) return;
    ASSERT_EQ(Open(row().flags, config, &handle), VEK_SUCCESS);
    if (row().prepare) row().prepare(*this);
  }

  // The accesses the call makes on an endpoint that stays (and it works
  // there, its writes taken); the adapter is released again.
  Accesses CallAccesses() {
    Fresh();
    Ready(kSlot);
    if (HasFatalFailure()) return {};
    uint64_t mark = device->function->busAccesses;
    size_t logged = Logged();
    uint64_t start = NowMs();
    vanish::gAnswer.clear();
    EXPECT_EQ(row().call(*this), VEK_SUCCESS) << "the call works while the endpoint stays";
    vanish::gHealthyAnswer = vanish::gAnswer;
    if (taken) {
      EXPECT_TRUE(taken()) << "the endpoint took what the call did";
    }
    Accesses accesses = {device->function->busAccesses - mark, Logged() - logged, NowMs() - start};
    if (handle != nullptr) Close(handle);
    handle = nullptr;
    device.reset();
    return accesses;
  }

  size_t Logged() const {
    return device->bar0->log.size() + (device->bar4 ? device->bar4->log.size() : 0);
  }

  // Open the call's open.
  VekStatus OpenInCall(uint32_t flags) { return Open(flags, config, &handle); }

  void ExpectNoOwnershipLeft() {
    if (handle == nullptr) return;
    EXPECT_EQ(Adapter()->Flash.ReadOwnershipHeld, 0u);
    EXPECT_EQ(Adapter()->Flash.WriteOwnershipHeld, 0u);
  }

  // What a caller asks of an open that failed (the handle it left, or
  // none) is not answered.
  void ExpectNoAnswers() {
    uint8_t mac[6] = {};
    LinkState state = {};
    state.Size = sizeof state;
    EXPECT_NE(VekReadAdapterMacAddress(handle, mac), VEK_SUCCESS) << "no MAC address";
    EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS) << "no link state";
  }

  // The endpoint keeps its own lock when it went: nothing reaches it.
  void ExpectNothingLeft() { ExpectHostHoldsNothing(adaptersBefore); }
  uint32_t adaptersBefore = 0;

  bool FlashHolds(uint32_t offset, const std::vector<uint8_t>& bytes) const {
    return device->FlashBytes(offset, static_cast<uint32_t>(bytes.size())) == bytes;
  }
  bool FlashErased(uint32_t offset, uint32_t length) const {
    for (uint8_t b : device->FlashBytes(offset, length))
      if (b != 0xFF) return false;
    return true;
  }
  bool ChecksumRight(uint32_t module, int at) const {
    std::vector<uint8_t> bytes = device->FlashBytes(module, 4096);
    uint16_t stored = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    return stored == emu::SultoModuleSum(bytes.data(), 4096, at);
  }

  static constexpr uint8_t kSlot = 4;
  emu::SultoDeviceConfig config;
  std::shared_ptr<emu::SultoDevice> device;
  std::function<bool()> taken;
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
  return bytes;
}

// An NVM image unlike the endpoint's: other contents in module 23 and both
// banks and another E-track id, of the given length.
std::vector<uint8_t> NewImage(uint32_t size) {
  emu::SultoNvmLayout next;
  next.size = size;
  next.etrackId = 0x80005678;
  next.module23.fill = 0x77;
  next.bankA.fill = 0x55;
  next.bankBModule.fill = 0x66;
  return emu::BuildSultoNvm(next);
}

// Time-outs the module documents: the flash lock is tried 10 times 800 ms
// apart, a controller command polls 100 times 10 us apart, a busy part is
// polled for 100,001 x 10 ms (a controller that does not answer ends that
// at once); a queue that will not stop is polled 21 x 5 ms; a reset waits
// 1 ms.
constexpr uint64_t kLockMs = 10 * 800 + 100;
constexpr uint64_t kMarginMs = 1000;

const std::vector<Row>& Rows() {
  static std::vector<Row> rows = {
      {"OpenForTraffic", kOpenInCall, nullptr, [](VanishTest& t) { return t.OpenInCall(kFull); },
       kLockMs + kMarginMs},
      {"OpenToIdentify", kOpenInCall, nullptr, [](VanishTest& t) { return t.OpenInCall(0); },
       kMarginMs},
      {"FlashLockWait", kFlash, nullptr,
       [](VanishTest& t) {
         VekStatus status = VekAcquireFlashOwnership(t.handle, 1);
         bool held = (t.device->PeekBar4(0x800) & 1) != 0;
         t.taken = [held] { return held; };
         if (status == VEK_SUCCESS) VekReleaseFlashOwnership(t.handle);
         return status;
       },
       kLockMs + kMarginMs, false, [](emu::SultoDeviceConfig& c) { c.lockHeldReads = 3; }},
      {"MacAddressRead", kInitNvm, nullptr,
       [](VanishTest& t) {
         uint8_t mac[6] = {};
         return VekReadAdapterMacAddress(t.handle, mac);
       },
       kMarginMs},
      {"LinkState", kInitNvm, nullptr,
       [](VanishTest& t) {
         LinkState state = {};
         state.Size = VEK_LINK_STATE_SIZE;
         return VekGetLinkState(t.handle, &state);
       },
       kMarginMs},
      // The identity reads: the E-track id and the version from the flash,
      // and the flash part's id.
      {"ETrackIdRead", kFlash, nullptr,
       [](VanishTest& t) {
         uint32_t id = 0;
         return VekReadETrackId(t.handle, &id);
       },
       kLockMs + kMarginMs},
      {"EepromVersionRead", kFlash, nullptr,
       [](VanishTest& t) {
         char version[64] = {};
         return VekGetEepromVersion(t.handle, version);
       },
       kLockMs + kMarginMs},
      {"FlashIdentify", kInitNvm, nullptr,
       [](VanishTest& t) {
         uint16_t id = 0;
         return VekGetFlashChipId(t.handle, &id);
       },
       kLockMs + kMarginMs},
      {"FlashModuleRead", kFlash, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> buffer(4096);
         return VekReadFlashModule(t.handle, 22, 0, buffer.data(), 4096);
       },
       kLockMs + kMarginMs},
      {"FlashWordWrite", kFlash, nullptr,
       [](VanishTest& t) {
         t.taken = [&t] { return t.FlashHolds(0x80000, {0x78, 0x56, 0x34, 0x12}); };
         return VekWriteFlash32(t.handle, 0x80000, 0x12345678);
       },
       kLockMs + kMarginMs},
      {"FlashRegionWrite", kFlash, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> data = Pattern(0x2000, 3);
         t.taken = [&t, data] { return t.FlashHolds(0x80000, data); };
         return VekWriteFlashRegion(t.handle, data.data(), 0x2000, 0x80000, Progress);
       },
       kLockMs + kMarginMs},
      {"FlashImageWrite", kFlash, nullptr,
       [](VanishTest& t) {
         auto image = std::make_shared<std::vector<uint8_t>>(NewImage(0x24000));
         // The image keeps the endpoint's MAC areas; the checksums are the
         // flash's own afterwards.
         t.taken = [&t, image] {
           std::vector<uint8_t> expected = *image;
           for (uint32_t at : {126u, 0x1000u + 4094u, 0x3000u + 4u}) {
             std::vector<uint8_t> stored = t.device->FlashBytes(at, 2);
             expected[at] = stored[0];
             expected[at + 1] = stored[1];
           }
           return t.FlashHolds(0, expected) && t.ChecksumRight(0x3000, 4);
         };
         return VekWriteFlashImageEx(t.handle, image->data(), static_cast<uint32_t>(image->size()),
                                     0, Progress);
       },
       kLockMs + kMarginMs},
      {"FlashErase", kFlash, nullptr,
       [](VanishTest& t) {
         t.taken = [&t] { return t.FlashErased(0, 0x100000); };
         return VekEraseFlashImage(t.handle);
       },
       kLockMs + kMarginMs},
      {"FlashRegionErase", kFlash,
       [](VanishTest& t) { t.device->LoadFlash(0x80000, Pattern(0x2000, 1)); },
       [](VanishTest& t) {
         t.taken = [&t] { return t.FlashErased(0x80000, 0x2000); };
         return VekEraseFlashRegion(t.handle, 0x80000, 0x2000);
       },
       kLockMs + kMarginMs},
      {"NvmModuleUpdate", kFlash, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> data = Pattern(0x2000, 7);
         // Bank B written, then made the active one.
         t.taken = [&t, data] {
           return t.FlashHolds(0x20000, data) && (t.device->FlashBytes(11, 1)[0] & 1) != 0;
         };
         return VekUpdateFlashModule(t.handle, 24, data.data(), 0x2000);
       },
       kLockMs + kMarginMs},
      {"SharedImageWrite", kFlash, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> image = NewImage(0x100000);
         t.taken = [&t, image] {
           auto part = [&](uint32_t at, uint32_t size) {
             return std::vector<uint8_t>(image.begin() + at, image.begin() + at + size);
           };
           return t.FlashHolds(0x3000 + 8, part(0x3000 + 8, 4096 - 8)) &&
                  t.FlashHolds(0x10000, part(0x10000, 0x2000)) &&
                  t.FlashHolds(0x20000, part(0x20000, 0x2000)) &&
                  (t.device->FlashBytes(11, 1)[0] & 1) == 0;
         };
         return VekWriteSharedFlashImageEx(t.handle, image.data(),
                                           static_cast<uint32_t>(image.size()), 0, Progress);
       },
       kLockMs + kMarginMs},
      {"NvmChecksumUpdate", kFlash,
       [](VanishTest& t) {
         std::vector<uint8_t> spoiled = t.device->FlashBytes(0x3000 + 4, 1);
         spoiled[0] ^= 0xFF;
         t.device->LoadFlash(0x3000 + 4, spoiled);
       },
       [](VanishTest& t) {
         t.taken = [&t] { return t.ChecksumRight(0x3000, 4); };
         return VekUpdateEepromChecksum(t.handle);
       },
       kLockMs + kMarginMs},
      {"ETrackIdWrite", kFlash, nullptr,
       [](VanishTest& t) {
         // Bits the part can clear without an erase.
         t.taken = [&t] { return t.FlashHolds(84, {0x30, 0x12, 0x00, 0x80}); };
         return VekWriteETrackId(t.handle, 0x80001230);
       },
       kLockMs + kMarginMs},
      {"AdapterReset", kFull, nullptr, [](VanishTest& t) { return VekResetAdapter(t.handle); },
       kMarginMs},
      {"VfReset", kFull, nullptr, [](VanishTest& t) { return VekResetAdapter(t.handle); },
       kMarginMs, false, [](emu::SultoDeviceConfig& c) { c = Vf(c.address.device); }},
      {"TrafficStop", kFull, nullptr, [](VanishTest& t) { return VekStopAdapter(t.handle); },
       kMarginMs, false, [](emu::SultoDeviceConfig& c) { c.queueDisableReads = 4; }},
      {"TrafficStart", kFull,
       [](VanishTest& t) { ASSERT_EQ(VekStopAdapter(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) { return VekStartAdapter(t.handle); }, kMarginMs},
      {"TransmitAndConfirm", kFull,
       [](VanishTest& t) {
         ASSERT_EQ(VekStopAdapter(t.handle), VEK_SUCCESS);
         ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
       },
       [](VanishTest& t) {
         std::vector<uint8_t> frame = Pattern(64, 1);
         size_t sent = t.device->traffic->transmitted.size();
         t.taken = [&t, sent] { return t.device->traffic->transmitted.size() == sent + 1; };
         return VekTransmitDataOnQueueAndConfirm(t.handle, 0, frame.data(), 64, 1000, nullptr);
       },
       kMarginMs},
      {"ReceiveLoopedFrame", kFull,
       [](VanishTest& t) {
         t.device->Poke(1, 4);  // switch loopback
         ASSERT_EQ(VekStopAdapter(t.handle), VEK_SUCCESS);
         ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
       },
       [](VanishTest& t) {
         // The switch loops a frame sent back into receive queue 0; the
         // frame read is the one sent, or the call fails.
         std::vector<uint8_t> frame = Pattern(64, 2);
         VekStatus status =
             VekTransmitDataOnQueueAndConfirm(t.handle, 0, frame.data(), 64, 1000, nullptr);
         if (status != VEK_SUCCESS) return status;
         std::vector<uint8_t> got(2048);
         uint32_t length = static_cast<uint32_t>(got.size());
         uint32_t flags = 0;
         status = VekReceiveDataOnQueue(t.handle, 0, got.data(), &length, &flags);
         bool same = length == 64 && memcmp(got.data(), frame.data(), 64) == 0;
         t.taken = [same] { return same; };
         return status;
       },
       kMarginMs},
      {"ReceiveQueueDisable", kFull,
       [](VanishTest& t) {
         ASSERT_EQ(VekStopAdapter(t.handle), VEK_SUCCESS);
         ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
       },
       [](VanishTest& t) { return VekDisableRxQueue(t.handle, 0); }, 21 * 5 + kMarginMs, false,
       [](emu::SultoDeviceConfig& c) { c.queueDisableReads = 4; }},
      {"TransmitUnitDisable", kFull,
       [](VanishTest& t) {
         ASSERT_EQ(VekStopAdapter(t.handle), VEK_SUCCESS);
         ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
       },
       [](VanishTest& t) { return VekSetTransmitUnit(t.handle, 0); }, 21 * 5 + kMarginMs, false,
       [](emu::SultoDeviceConfig& c) { c.queueDisableReads = 4; }},
  };
  // The identity reads (the switch keeps no EEPROM and no part number: the
  // MAC address): the answer is what the endpoint holds of the call, so a
  // success that answers what the endpoint that stays answered stands.
  static const bool identity = [] {
    const struct {
      const char* name;
      VekStatus (*call)(VekAdapterHandle);
    } reads[] = {
        {"IdentityMacAddress", [](VekAdapterHandle h) { return vanish::MacAddressRead(h); }},
    };
    for (const auto& read : reads) {
      Row row = {read.name, kInitNvm, nullptr,
                 [call = read.call](VanishTest& t) {
                   vanish::gAnswer.clear();
                   t.taken = [] { return vanish::AnswerAsHealthy(); };
                   return call(t.handle);
                 },
                 kMarginMs};
      row.removedToo = true;
      rows.push_back(row);
    }
    return true;
  }();
  (void)identity;  // the rows are in place
  return rows;
}

TEST_P(VanishTest, EveryCutEndsWithAnErrorOrAllTakenInTimeAndLeavesNothingHeld) {
  const Accesses stays = CallAccesses();
  if (HasFailure()) return;
  for (const vanish::Cut& cut : vanish::Cuts(stays.all, row().progress, row().removedToo)) {
    SCOPED_TRACE(vanish::CutName(cut));
    Fresh();
    Ready(kSlot);
    if (HasFatalFailure()) return;
    std::shared_ptr<emu::NicFunction> fn = device->function;
    const uint64_t mark = fn->busAccesses;
    const uint64_t goneBefore = fn->accessesWhileGone;
    vanish::ArmCut(*fn, cut, mark);
    const uint64_t start = NowMs();
    const VekStatus status = row().call(*this);
    const uint64_t waited = NowMs() - start;

    EXPECT_TRUE(fn->IsOffBus()) << "the endpoint went during the call";
    const bool done = status == VEK_SUCCESS && taken && taken();
    EXPECT_TRUE(vanish::Accepted(status != VEK_SUCCESS, *fn, goneBefore, done))
        << "returned " << status << " after " << fn->accessesWhileGone - goneBefore
        << " accesses found the endpoint gone, and the endpoint holds nothing of it";
    EXPECT_LE(waited, stays.ms + row().limitMs) << "virtual ms spent";
    if (row().flags == kOpenInCall && status != VEK_SUCCESS) {
      ExpectNoAnswers();
    }
    ExpectNoOwnershipLeft();
    if (handle != nullptr) {
      EXPECT_EQ(Close(handle), VEK_SUCCESS);
    }
    handle = nullptr;
    ExpectNothingLeft();
    gProgressPlatform = nullptr;
    // The first cut that fails says what there is to say.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, VanishTest, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Rows()[info.param].name);
                         });

}  // namespace
}  // namespace sultotest
