// A Brisa controller that falls off the bus: every long operation of the
// module and its link, MAC address and identity reads, on the preset where
// each runs, cut before the call and at every bus access of a call of up to
// 400 accesses (10, 50 and 90 % of a longer one, and of its progress where
// it reports progress), the accesses counted on a controller that stays.
// Each run must end with an error, or with success when no access of the
// call found the controller gone or the model shows it took everything the
// call did; it spends no more virtual time than the call takes on a
// controller that stays and the waits the module documents, leaves no flash
// ownership taken and nothing held once the adapter is released.

#include <string.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/nic/brisa/brisa_package_image.h"
#include "emulator/nic/common/nic_function.h"
#include "tests/module7/brisa_fixture.h"
#include "tests/support/vanish_matrix.h"

namespace brisatest {
namespace {

using L = emu::BrisaNvmLayout;

using vanish::Accesses;
using vanish::gProgressPlatform;
using vanish::Progress;

class VanishTest;

// One long operation: the controller it runs on, how the adapter is opened
// and made ready, the call, and the longest the call may wait once the
// controller has gone. A call that changes the controller says, through
// VanishTest::taken, what the controller holds once it is done.
struct Row {
  const char* name;
  const char* preset;
  uint32_t flags;                            // kOpenInCall: the call is the open
  std::function<void(VanishTest&)> prepare;  // after the open; must succeed
  std::function<int64_t(VanishTest&)> call;  // a VekStatus or a hardware-layer status
  uint64_t limitMs;
  std::function<void(emu::BrisaConfig&)> setup = nullptr;
  bool progress = false;  // reports its progress: also cut by its progress
  // Cut once more with the controller removed instead (it reads 0): the
  // identity reads.
  bool removedToo = false;
};

constexpr uint32_t kOpenInCall = 0xFFFFFFFFu;

int64_t Vek(VekStatus status) { return static_cast<int64_t>(status); }

const std::vector<Row>& Rows();

class VanishTest : public BrisaTest, public ::testing::WithParamInterface<size_t> {
 public:
  const Row& row() const { return Rows()[GetParam()]; }

  // Platform, controller, and the adapter opened and made ready (an open
  // row opens in its call).
  void Ready() {
    config = PresetConfig(row().preset);
    if (row().setup) row().setup(config);
    Start();
    adaptersBefore = LiveAdapters();
    gProgressPlatform = platform.get();
    taken = nullptr;
    if (row().flags == kOpenInCall) return;
    ASSERT_EQ(Open(row().flags), VEK_SUCCESS);
    if (row().prepare) row().prepare(*this);
  }

  // The accesses the call makes on a controller that stays (and it works
  // there, its writes taken).
  Accesses CallAccesses() {
    Ready();
    uint64_t mark = device->function->busAccesses;
    size_t logged = device->registers().log.size();
    uint64_t start = NowMs();
    vanish::gAnswer.clear();
    EXPECT_EQ(row().call(*this), 0) << "the call works while the controller stays";
    vanish::gHealthyAnswer = vanish::gAnswer;
    if (taken) {
      EXPECT_TRUE(taken()) << "the controller took what the call did";
    }
    Accesses accesses = {device->function->busAccesses - mark,
                         device->registers().log.size() - logged, NowMs() - start};
    Stop();
    return accesses;
  }

  void ExpectNoOwnershipLeft() {
    if (handle == nullptr) return;
    EXPECT_EQ(handle->Flash.ReadOwnershipHeld, 0u);
    EXPECT_EQ(handle->Flash.WriteOwnershipHeld, 0u);
    if (Block() == nullptr) return;
    EXPECT_EQ(Block()->flash_ownership_taken, 0u);
    EXPECT_EQ(Hw()->nvm.owner_count, 0u);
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

  // The controller keeps what it held when it went: nothing reaches it.
  void ExpectNothingLeft() { ExpectHostHoldsNothing(adaptersBefore); }
  uint32_t adaptersBefore = 0;

  /* What the controller holds */

  bool FlashHolds(uint32_t offset, const std::vector<uint8_t>& bytes) const {
    const std::vector<uint8_t>& flash = device->flash();
    return offset + bytes.size() <= flash.size() &&
           memcmp(flash.data() + offset, bytes.data(), bytes.size()) == 0;
  }
  // The shadow-RAM checksum of bank 0 (over the words the flash path sums
  // when the checksum covers the first 4 KB only).
  bool ChecksumRight(uint32_t words) const {
    return device->FlashWord(0x7E) == emu::BrisaShadowRamChecksum(device->flash(), 0, words);
  }
  void SpoilChecksum() { device->flash()[0x7E] ^= 0xFF; }

  // Set by a write's call.
  std::function<bool()> taken;
};

// One command of the get-version kind, which every firmware queue answers.
int64_t VersionCommand(VanishTest& t, uint32_t queue) {
  AdminQDescriptor desc = {};
  brisa_fill_default_direct_cmd_desc(&desc, 0x0001);
  if (queue == 0) return Vek(VekSendAdminQCmd(t.handle, &desc, 32, nullptr, 0, 0));
  return Vek(VekSendControlQCmd(t.handle, queue, &desc, 32, nullptr, 0, 0));
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
  return bytes;
}

// The reference image with new contents in modules 7 and 13 and in a few
// shadow-RAM words, so that a write shows.
std::vector<uint8_t> NewImage() {
  std::vector<uint8_t> image = emu::BuildBrisaNvmImage();
  std::vector<uint8_t> m7 = Pattern(L::kModule7Units * 4096, 3);
  std::vector<uint8_t> m13 = Pattern(L::kModule13Units * 4096, 5);
  memcpy(&image[L::kModule7], m7.data(), m7.size());
  memcpy(&image[L::kModule13], m13.data(), m13.size());
  for (uint32_t word : {0x30u, 0x7F0u, 0x900u}) {
    image[2 * word] = 0x34;
    image[2 * word + 1] = 0x12;
  }
  return image;
}

int64_t SpiImageWrite(VanishTest& t, bool blank) {
  auto image = std::make_shared<std::vector<uint8_t>>(NewImage());
  VekStatus status = VekWriteFlashImageEx(t.handle, image->data(),
                                          static_cast<uint32_t>(image->size()), 0, Progress);
  // The caller's image now holds the adapter's addresses; over the SPI path
  // the checksum of a flash that held an image is written anew.
  t.taken = [&t, image, blank] {
    std::vector<uint8_t> expected = *image;
    if (!blank) {
      expected[0x7E] = t.device->flash()[0x7E];
      expected[0x7F] = t.device->flash()[0x7F];
      if (!t.ChecksumRight(2048)) return false;
    }
    return t.FlashHolds(0, expected);
  };
  return Vek(status);
}

// Time-outs the module documents: one command waits for its write-back up
// to 20 s; an NVM update for its completion event up to 80 s (a missing
// erase event costs 80 s flat); an SPI engine command polls 500 ms, a word
// of an image is tried four times, and a size discovery makes 11 reads;
// the reset polls 200 times 100 ms apart; a receive-queue change 100 ms.
constexpr uint64_t kCommandMs = 20000;
constexpr uint64_t kNvmEventMs = 80000;
constexpr uint64_t kSpiMs = 500;
constexpr uint64_t kMarginMs = 1000;

const std::vector<Row>& Rows() {
  static std::vector<Row> rows = {
      {"OpenForTraffic", "production", kOpenInCall, nullptr,
       [](VanishTest& t) { return Vek(t.Open(kFullFlags)); },
       // A version query that timed out is retried once the queue answers
       // again; a gone controller never does.
       kCommandMs + kMarginMs},
      // An open whose controller goes after the module's part is undone by
      // the module's release, whose reset waits up to 20 s.
      {"OpenToIdentify", "production", kOpenInCall, nullptr,
       [](VanishTest& t) { return Vek(t.Open(0)); }, 20000 + kMarginMs},
      {"AdminQueueBringUp", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekShutdownAdminQ(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) { return Vek(VekInitializeAdminQ(t.handle, 32)); },
       kCommandMs + kMarginMs},
      {"AdminCommand", "production", kFullFlags, nullptr,
       [](VanishTest& t) { return VersionCommand(t, 0); }, kCommandMs + kMarginMs},
      {"ControlQueueCommand", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekInitializeControlQ(t.handle, 5, 32), VEK_SUCCESS); },
       [](VanishTest& t) { return VersionCommand(t, 5); }, kCommandMs + kMarginMs},
      {"MacAddressRead", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         uint8_t mac[6] = {};
         return Vek(VekReadAdapterMacAddress(t.handle, mac));
       },
       kCommandMs + kMarginMs},
      {"LinkQuery", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         LinkState state = {};
         state.Size = sizeof state;
         return Vek(VekGetLinkState(t.handle, &state));
       },
       kCommandMs + kMarginMs},
      // The identity reads: the E-track id and the version from the shadow
      // RAM, and the part number string.
      {"ETrackIdRead", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         uint32_t id = 0;
         return Vek(VekReadETrackId(t.handle, &id));
       },
       kCommandMs + kMarginMs},
      {"EepromVersionRead", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         char version[64] = {};
         return Vek(VekGetEepromVersion(t.handle, version));
       },
       kCommandMs + kMarginMs},
      {"PartNumberRead", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         char text[64] = {};
         uint32_t size = sizeof text;
         return Vek(VekReadPartNumberString(t.handle, text, &size));
       },
       kCommandMs + kMarginMs},
      {"LinkReset", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         LinkSettings settings = t.handle->Link;
         return Vek(VekResetLink(t.handle, &settings, nullptr));
       },
       kCommandMs + kMarginMs},
      {"FlowControlLinkWait", "production", kFullFlags,
       [](VanishTest& t) { t.Hw()->port_info[0].fc_req_mode = 0; },
       [](VanishTest& t) -> int64_t {
         uint8_t failed = 0;
         return brisa_set_fc(t.Hw(), t.Hw()->port_info[0].lport, &failed, true);
       },
       // Ten link queries 100 ms apart after the configuration.
       kCommandMs + 1000 + kMarginMs},
      {"NvmLockWait", "production", kFullFlags, nullptr,
       [](VanishTest& t) { return Vek(VekAcquireFlashOwnership(t.handle, 1)); },
       kCommandMs + kMarginMs,
       [](emu::BrisaConfig& c) { c.resource[1] = emu::BrisaResourceAnswer::kBusy; }},
      {"ShadowRamWordWrite", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         t.taken = [&t] { return t.device->FlashWord(0x60) == 0x4321; };
         return Vek(VekWriteEeprom16(t.handle, 0x30, 0x4321));
       },
       kNvmEventMs + kCommandMs + kMarginMs},
      {"ShadowRamImageWrite", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> image = NewImage();
         std::vector<uint16_t> words(4096);
         memcpy(words.data(), image.data(), words.size() * 2);
         t.taken = [&t, words] {
           for (uint32_t w = 0; w < words.size(); ++w) {
             if (w != 0x3F && t.device->FlashWord(2 * w) != words[w]) return false;
           }
           return t.ChecksumRight(4096);
         };
         return Vek(VekWriteSharedEepromImage(t.handle, words.data(), 4096, 1, 0, nullptr));
       },
       kNvmEventMs + kCommandMs + kMarginMs},
      {"ShadowRamChecksumUpdate", "production", kFullFlags,
       [](VanishTest& t) { t.SpoilChecksum(); },
       [](VanishTest& t) {
         t.taken = [&t] { return t.ChecksumRight(4096); };
         return Vek(VekUpdateEepromChecksum(t.handle));
       },
       kNvmEventMs + kCommandMs + kMarginMs},
      {"FlashModuleUpdate", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> data = Pattern(5000, 9);
         t.taken = [&t, data] { return t.FlashHolds(L::kModule7, data); };
         return Vek(VekUpdateFlashModule(t.handle, 7, data.data(), 5000));
       },
       kNvmEventMs + kCommandMs + kMarginMs},
      {"FlashModule13Update", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> data = Pattern(0x2000, 11);
         t.taken = [&t, data] { return t.FlashHolds(L::kModule13, data); };
         return Vek(VekUpdateFlashModule(t.handle, 13, data.data(), 0x2000));
       },
       kNvmEventMs + kCommandMs + kMarginMs},
      {"SharedFlashImageWrite", "production", kFullFlags, nullptr,
       [](VanishTest& t) {
         std::vector<uint8_t> image = NewImage();
         t.taken = [&t, image] {
           auto part = [&](uint32_t at, uint32_t units) {
             return std::vector<uint8_t>(image.begin() + at, image.begin() + at + units * 4096);
           };
           return t.FlashHolds(L::kModule7, part(L::kModule7, L::kModule7Units)) &&
                  t.FlashHolds(L::kModule13, part(L::kModule13, L::kModule13Units));
         };
         return Vek(VekWriteSharedFlashImageEx(t.handle, image.data(),
                                               static_cast<uint32_t>(image.size()), 0, Progress));
       },
       kNvmEventMs + kCommandMs + kMarginMs, nullptr, true},
      {"SpiFlashErase", "spi", kFullFlags, nullptr,
       [](VanishTest& t) {
         t.taken = [&t] {
           for (uint8_t b : t.device->flash())
             if (b != 0xFF) return false;
           return true;
         };
         return Vek(VekEraseFlashImage(t.handle));
       },
       // The first size query of the SPI path discovers the size.
       11 * kSpiMs + 2 * kSpiMs + kMarginMs},
      {"SpiFlashEraseUnexposed", "spi", kFullFlags, nullptr,
       [](VanishTest& t) {
         t.taken = [&t] {
           for (uint8_t b : t.device->flash())
             if (b != 0xFF) return false;
           return true;
         };
         return Vek(VekEraseFlashImage(t.handle));
       },
       11 * kSpiMs + 2 * kSpiMs + kMarginMs, [](emu::BrisaConfig& c) { c.flashExposed = false; }},
      {"SpiFlashImageWrite", "spi", kFullFlags, nullptr,
       [](VanishTest& t) { return SpiImageWrite(t, false); },
       11 * kSpiMs + kCommandMs + 4 * kSpiMs + kMarginMs, nullptr, true},
      {"BlankFlashImageWrite", "blank", kFullFlags, nullptr,
       [](VanishTest& t) { return SpiImageWrite(t, true); }, 4 * kSpiMs + kMarginMs, nullptr, true},
      {"BlankChecksumUpdate", "blank", kFullFlags,
       [](VanishTest& t) {
         // The blank part holds an image now, as after a first write.
         t.device->flash() = emu::BuildBrisaNvmImage();
         t.SpoilChecksum();
       },
       [](VanishTest& t) {
         t.taken = [&t] { return t.ChecksumRight(2048); };
         return Vek(VekUpdateEepromChecksum(t.handle));
       },
       2 * kSpiMs + kMarginMs},
      {"GlobalReset", "production", kFullFlags, nullptr,
       [](VanishTest& t) { return Vek(_VekBrisaGlobalReset(t.handle)); }, 20000 + kMarginMs,
       [](emu::BrisaConfig& c) { c.resetDonePolls = 10; }},
      {"PfReset", "production", kFullFlags, nullptr,
       [](VanishTest& t) -> int64_t { return brisa_reset(t.Hw(), 0); },
       // At most 63 polls of the reset status, then the firmware's wait.
       6300 + 20000 + kMarginMs,
       [](emu::BrisaConfig& c) {
         c.resetDonePolls = 10;
         c.pfResetPolls = 10;
       }},
      {"CoreReset", "production", kFullFlags, nullptr,
       [](VanishTest& t) -> int64_t { return brisa_reset(t.Hw(), 1); }, 1000 + 20000 + kMarginMs,
       [](emu::BrisaConfig& c) { c.resetDonePolls = 10; }},
      {"PackageUpdate", "production", kFullFlags, nullptr,
       [](VanishTest& t) -> int64_t {
         size_t before = t.device->packageBuffers.size();
         t.taken = [&t, before] { return t.device->packageBuffers.size() == before + 1; };
         return brisa_configure_rss(t.Hw(), 1);
       },
       kCommandMs + kMarginMs},
      {"PackageDownload", "production", kFullFlags, nullptr,
       [](VanishTest& t) -> int64_t {
         std::vector<emu::BrisaPackageBuffer> buffers(3);
         for (auto& b : buffers) b.sections = {emu::BrisaBoostSection({1})};
         std::vector<uint8_t> package = emu::BuildBrisaPackage(buffers);
         uint32_t size = 0;
         const uint8_t* segment = brisa_find_segment_in_package(
             nullptr, 0x10, package.data(), static_cast<uint32_t>(package.size()), &size);
         size_t before = t.device->packageBuffers.size();
         t.taken = [&t, before] { return t.device->packageBuffers.size() == before + 3; };
         return brisa_download_package(t.Hw(), segment, size);
       },
       kCommandMs + kMarginMs},
      {"TrafficStart", "production", kFullFlags, nullptr,
       [](VanishTest& t) { return Vek(VekStartAdapter(t.handle)); }, kCommandMs + kMarginMs},
      {"TransmitAndConfirm", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) {
         std::vector<uint8_t> frame = Pattern(64, 1);
         size_t sent = t.device->framesSent.size();
         t.taken = [&t, sent] { return t.device->framesSent.size() == sent + 1; };
         return Vek(VekTransmitDataOnQueueAndConfirm(t.handle, 0, frame.data(), 64, 1000, nullptr));
       },
       kMarginMs},
      {"ReceiveLoopedFrame", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) -> int64_t {
         // The controller loops a frame it sent back into receive queue 0;
         // the frame read is the one sent, or the call fails.
         std::vector<uint8_t> frame = Pattern(64, 2);
         VekStatus status =
             VekTransmitDataOnQueueAndConfirm(t.handle, 0, frame.data(), 64, 1000, nullptr);
         if (status != VEK_SUCCESS) return Vek(status);
         t.platform->clock.Advance(1000000);
         std::vector<uint8_t> got(256);
         uint32_t length = static_cast<uint32_t>(got.size());
         uint32_t receiveStatus = 0;
         status = VekReceiveDataOnQueue(t.handle, 0, got.data(), &length, &receiveStatus);
         bool same = length == 64 && memcmp(got.data(), frame.data(), 64) == 0;
         t.taken = [same] { return same; };
         return Vek(status);
       },
       kMarginMs},
      {"ReceiveQueueDisable", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) { return Vek(VekDisableRxQueue(t.handle, 0)); }, 100 + kMarginMs,
       [](emu::BrisaConfig& c) { c.rxEnablePolls = 4; }},
      {"CompletionQueueSetUp", "production", kFullFlags,
       [](VanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
       [](VanishTest& t) { return Vek(VekSetResourceCalculationMethod(t.handle, 8, 1)); },
       kMarginMs},
  };
  // The identity reads: the answer is what the controller holds of the
  // call, so a success that answers what the controller that stays answered
  // stands.
  static const bool identity = [] {
    const struct {
      const char* name;
      VekStatus (*call)(VekAdapterHandle);
    } reads[] = {
        {"IdentityMacAddress", [](VekAdapterHandle h) { return vanish::MacAddressRead(h); }},
        {"IdentityPartNumber", [](VekAdapterHandle h) { return vanish::PartNumberRead(h); }},
        {"IdentityEepromSize", [](VekAdapterHandle h) { return vanish::EepromSizeRead(h); }},
        {"IdentityEepromWord", [](VekAdapterHandle h) { return vanish::EepromWordRead(h); }},
    };
    for (const auto& read : reads) {
      Row row = {read.name,
                 "production",
                 kFullFlags,
                 nullptr,
                 [call = read.call](VanishTest& t) {
                   vanish::gAnswer.clear();
                   t.taken = [] { return vanish::AnswerAsHealthy(); };
                   return Vek(call(t.handle));
                 },
                 1000};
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
    Ready();
    if (HasFatalFailure()) return;
    std::shared_ptr<emu::NicFunction> fn = device->function;
    const uint64_t mark = fn->busAccesses;
    const uint64_t goneBefore = fn->accessesWhileGone;
    vanish::ArmCut(*fn, cut, mark);
    const uint64_t start = NowMs();
    const int64_t status = row().call(*this);
    const uint64_t waited = NowMs() - start;

    EXPECT_TRUE(fn->IsOffBus()) << "the controller went during the call";
    const bool done = status == 0 && taken && taken();
    EXPECT_TRUE(vanish::Accepted(status != 0, *fn, goneBefore, done))
        << "returned " << status << " after " << fn->accessesWhileGone - goneBefore
        << " accesses found the controller gone, and the controller holds nothing of it";
    EXPECT_LE(waited, stays.ms + row().limitMs) << "virtual ms spent";
    if (row().flags == kOpenInCall && status != 0) {
      ExpectNoAnswers();
    }
    ExpectNoOwnershipLeft();
    EXPECT_EQ(Close(), VEK_SUCCESS);
    ExpectNothingLeft();
    Stop();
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
}  // namespace brisatest
