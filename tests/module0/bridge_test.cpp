// The remote-device bridge on its own: the controller is on the board and
// reached only across the socket, the board's clock follows, identity words
// can be replaced, DMA memory is the board's, every request can be traced,
// and a peer that is silent, closes or answers nonsense ends in a clear
// error in bounded time, never a hang.

#include <string.h>

#include "emulator/bridge/remote_device.h"
#include "emulator/nic/gelda/gelda_dma_model.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/module0/gelda_fixture.h"
#include "vek/src/linux/library/memory_map.h"

namespace geldatest {
namespace {

using Behaviour = LineProtocolServer::Behaviour;

constexpr uint32_t kScratch = 0x7000;  // plain storage of the register file
constexpr uint64_t kBarBase = 0xF0000000;

class BridgeTest : public GeldaTest {
 public:
  bool Bridged() const override { return true; }
  std::vector<std::string> BridgeSettings() const override { return bridgeSettings; }

  std::shared_ptr<emu::RemoteLink> Link() const {
    return platform.Component<emu::RemoteLink>("bridge");
  }
  std::string Errors() const {
    std::string all;
    for (const auto& event : platform.trace.OfKind("bridge.error")) all += event.text + "\n";
    return all;
  }
  bool ReadsScratch() {
    Device()->Poke(kScratch, 0x5A5A1234);
    uint32_t value = 0;
    return VekReadMacRegister32(handle, kScratch, &value) == VEK_SUCCESS && value == 0x5A5A1234;
  }

  std::vector<std::string> bridgeSettings = {"bridge.timeout_ms=100"};
};

TEST_F(BridgeTest, TheControllerIsReachedOnlyAcrossTheSocketAndTheBoardClockFollows) {
  // No model of the controller on the library's side: a remote function.
  EXPECT_EQ(emu::FindGeldaDevice(platform, {0, 2, 0, 0}), nullptr);
  auto function =
      std::dynamic_pointer_cast<emu::RemoteFunction>(emu::Pci(platform)->Find({0, 2, 0, 0}));
  ASSERT_NE(function, nullptr);
  // The bridge placed the BARs and enabled decoding and bus mastering.
  EXPECT_EQ(Device()->function->MemoryBase(), kBarBase);
  EXPECT_EQ(Device()->function->IoBase(), 0xE000);
  EXPECT_EQ(Device()->function->Get16(0x04) & 7, 7);
  EXPECT_EQ(function->bars[0].base, kBarBase);
  EXPECT_TRUE(function->bars[0].wide);

  unsigned before = server->Requests();
  uint64_t boardStart = board->clock.NowNs();
  uint64_t localStart = platform.clock.NowNs();
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_TRUE(ReadsScratch());
  EXPECT_GT(server->Requests(), before + 100);
  EXPECT_GT(server->ClockSteps(), 0u);
  // The board moved with the virtual clock, up to the last request.
  uint64_t boardMoved = board->clock.NowNs() - boardStart;
  EXPECT_GT(boardMoved, 0u);
  EXPECT_LE(boardMoved, platform.clock.NowNs() - localStart);
  EXPECT_EQ(Link()->RemoteClockNs(), board->clock.NowNs());
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(Errors(), "");
}

TEST_F(BridgeTest, EveryRequestCanBeTraced) {
  bridgeSettings.push_back("bridge.trace=1");
  TearDown();
  SetUp();
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  platform.trace.Clear();
  EXPECT_TRUE(ReadsScratch());
  EXPECT_TRUE(platform.trace.Contains("bridge", "readl 0xf0007000 -> OK 0x5a5a1234"))
      << platform.trace.Dump();
}

TEST_F(BridgeTest, InterruptLinesBetweenRepliesAreSkipped) {
  serverBehaviour = Behaviour::kInterrupts;
  TearDown();
  SetUp();
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_TRUE(ReadsScratch());
  EXPECT_EQ(Errors(), "");
}

// A board controller of a device id no family knows.
class ForeignIdentityTest : public BridgeTest {
 public:
  std::vector<std::string> Settings() const override { return {}; }
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf = Preset("ga04-copper", 2, 0);
    conf.deviceId = 0x0999;
    return {conf};
  }
};

TEST_F(ForeignIdentityTest, TheReplacedIdentityMakesTheFamilyRecogniseIt) {
  EXPECT_NE(Open(0x30000000), VEK_SUCCESS);
  bridgeSettings = {"bridge.device=0x100E", "bridge.subsystem=0x1234"};
  TearDown();
  SetUp();
  auto function = emu::Pci(platform)->Find({0, 2, 0, 0});
  EXPECT_EQ(function->ConfigRead(0x00, 4), 0x100E7A1Eu);
  EXPECT_EQ(function->ConfigRead(0x2E, 2), 0x1234u);
  EXPECT_EQ(function->ConfigRead(0x2C, 2), 0x7A1Eu) << "the peer's own word";
  EXPECT_EQ(Device()->function->Get16(0x02), 0x0999) << "the board keeps its id";
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_TRUE(ReadsScratch());
}

TEST_F(BridgeTest, DmaMemoryIsTheBoardsAndIsReachedWithDriverRequests) {
  // Helper-driver mode with user-space mapping off.
  bridgeSettings = {"helper.installed=1", "helper.loaded=1",
                    "bridge.dma_base=" + std::to_string(kBoardMemory), "bridge.dma_size=0x10000"};
  TearDown();
  SetUp();
  VekExitOs();
  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  VekDisableMapMemoryToUserSpace();
  auto memory =
      std::static_pointer_cast<emu::RamModel>(emu::PhysMem(*board)->Find(kBoardMemory, 1)->model);

  uint64_t physical = 0;
  void* block = _VekAllocateMemoryNonPaged(256, 64, &physical, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  ASSERT_GE(physical, kBoardMemory);
  ASSERT_LT(physical, kBoardMemory + 0x10000);
  uint8_t* bytes = memory->bytes.data() + (physical - kBoardMemory);
  EXPECT_EQ(bytes[0], 0) << "the block is zeroed in the board's memory";
  EXPECT_EQ(bytes[255], 0);
  uint64_t address = reinterpret_cast<uint64_t>(block);
  EXPECT_TRUE(VekWriteRegister32(address, 0x11223344));
  uint32_t stored = 0;
  memcpy(&stored, bytes, 4);
  EXPECT_EQ(stored, 0x11223344u);
  // What the device writes there, the library reads.
  uint32_t written = 0x55667788;
  memcpy(bytes + 4, &written, 4);
  EXPECT_EQ(VekReadRegister32(address + 4), 0x55667788u);
  _VekFreeMemoryNonPaged(block, __FILE__, __LINE__);

  // The registers are reached through the driver's requests too.
  uint64_t mapped = 0;
  uint32_t length = 0x20000;
  ASSERT_EQ(VekMmapAddress(&mapped, kBarBase, &length), VEK_SUCCESS);
  Device()->Poke(kScratch, 0xCAFE0001);
  EXPECT_EQ(VekReadRegister32(mapped + kScratch), 0xCAFE0001u);
  EXPECT_EQ(VekUnmapAddress(mapped, kBarBase, length), VEK_SUCCESS);
  EXPECT_EQ(Errors(), "");
}

// A peer without a virtual clock: it answers "FAIL Unknown command" to the
// clock step and everything else as ever.
class NoClockPeerTest : public BridgeTest {
 public:
  NoClockPeerTest() {
    serverBehaviour = Behaviour::kNoClock;
    bridgeSettings.push_back("bridge.trace=1");
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> all;
    for (const auto& event : platform.trace.OfKind("bridge.notice")) all.push_back(event.text);
    return all;
  }
  size_t ClockStepsAsked() const {
    size_t n = 0;
    for (const auto& event : platform.trace.OfKind("bridge")) {
      n += event.text.compare(0, 11, "clock_step ") == 0 ? 1 : 0;
    }
    return n;
  }
};

TEST_F(NoClockPeerTest, IsSaidOnceAndThenLeftOnItsOwnTime) {
  uint64_t boardStart = board->clock.NowNs();
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  AdvanceMs(50);
  EXPECT_TRUE(ReadsScratch());
  AdvanceMs(50);
  EXPECT_TRUE(ReadsScratch());
  // One clock step was asked, one notice given; the link lives on and the
  // peer is never asked for its clock again.
  EXPECT_FALSE(Link()->Dead()) << Link()->Error();
  EXPECT_FALSE(Link()->StepsClock());
  EXPECT_EQ(ClockStepsAsked(), 1u);
  std::vector<std::string> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("the peer has no clock (\"FAIL Unknown command\" to clock_step)"),
            std::string::npos)
      << notices[0];
  EXPECT_NE(notices[0].find("bridge.clock=none"), std::string::npos) << notices[0];
  EXPECT_EQ(board->clock.NowNs(), boardStart);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(Errors(), "");
}

// Test traffic with the DMA pool on the board, sized by default, without
// user-space mapping switched off: the rings and buffers are mapped onto the
// board's memory, where its controller finds them. The board's memory there
// is its own helper pool, which its controller's DMA reaches.
class BridgedTrafficTest : public NoClockPeerTest {
 public:
  BridgedTrafficTest() { bridgeSettings.pop_back(); }  // no trace of every request
  static constexpr uint64_t kBoardPool = 0x7E000000;
  bool Helper() const override { return true; }
  std::vector<std::string> BridgeSettings() const override {
    return {"bridge.timeout_ms=2000", "bridge.dma_base=" + std::to_string(kBoardPool)};
  }
};

TEST_F(BridgedTrafficTest, TheDefaultPoolHoldsTheDefaultRingsAndFramesMakeTheRoundTrip) {
  auto helper = emu::HelperDriverModel::Of(platform);
  EXPECT_EQ(helper->poolBase, kBoardPool);
  EXPECT_EQ(helper->pool->Size(), 0x4000000u) << "the helper driver's own default";
  // Mapping to user space stays on.
  EXPECT_TRUE(VekCanMapMemoryToUserSpace());

  ASSERT_EQ(Open(0xB0000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  uint32_t rctl = 0;
  VekReadMacRegister32(handle, 0x0100, &rctl);
  VekWriteMacRegister32(handle, 0x0100, (rctl & ~0xC0u) | 0x40);  // MAC loopback

  std::vector<uint8_t> frame(64);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(0x30 + i);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                             static_cast<uint32_t>(frame.size()), 0, nullptr),
            VEK_SUCCESS);
  auto* dma = Device()->Behaviour<emu::GeldaDmaModel>();
  ASSERT_EQ(dma->sent.size(), 1u);
  EXPECT_EQ(dma->sent[0], frame) << "the board read the frame the library wrote";
  std::vector<uint8_t> received(2048);
  uint32_t length = static_cast<uint32_t>(received.size()), flags = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, received.data(), &length, &flags), VEK_SUCCESS);
  received.resize(length);
  EXPECT_EQ(received, frame) << "the library read the frame the board wrote";

  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(Notices().size(), 1u);
}

// A peer that fails, from the first request or after the platform was built.
struct PeerFault {
  const char* name;
  Behaviour behaviour;
  bool afterBuild;
  const char* error;
};

// The case's name stands for it in the test's name.
void PrintTo(const PeerFault& fault, std::ostream* out) { *out << fault.name; }

class PeerFaultTest : public BridgeTest, public ::testing::WithParamInterface<PeerFault> {
 public:
  PeerFaultTest() {
    if (!GetParam().afterBuild) serverBehaviour = GetParam().behaviour;
  }
};

TEST_P(PeerFaultTest, EndsInOneClearErrorInBoundedTime) {
  const PeerFault& fault = GetParam();
  if (fault.afterBuild) {
    ASSERT_NE(emu::Pci(platform)->Find({0, 2, 0, 0}), nullptr);
    server->Change(fault.behaviour);
  } else {
    // Nothing to show: the library finds no function there.
    auto function = emu::Pci(platform)->Find({0, 2, 0, 0});
    EXPECT_EQ(std::dynamic_pointer_cast<emu::RemoteFunction>(function), nullptr);
  }
  uint64_t startNs = platform.clock.NowNs();
  EXPECT_NE(Open(0x30000000), VEK_SUCCESS);
  EXPECT_LT(platform.clock.NowNs() - startNs, 60 * emu::VirtualClock::kNsPerSec);
  ASSERT_TRUE(Link()->Dead());
  EXPECT_NE(Link()->Error().find(fault.error), std::string::npos) << Link()->Error();
  EXPECT_EQ(platform.trace.Count("bridge.error"), 1u) << Errors();
  // A dead link answers at once and never asks the peer again.
  unsigned requests = server->Requests();
  EXPECT_EQ(Link()->Read(4, kBarBase), 0xFFFFFFFFu);
  EXPECT_EQ(server->Requests(), requests);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerFaultTest,
    ::testing::Values(
        PeerFault{"SilentFromTheStart", Behaviour::kSilent, false, "no reply within 100 ms"},
        PeerFault{"ClosesAtTheStart", Behaviour::kCloses, false, "the peer closed the connection"},
        PeerFault{"GarbageAtTheStart", Behaviour::kGarbage, false, "unexpected reply \"what?\""},
        PeerFault{"SilentAfterTheBuild", Behaviour::kSilent, true, "no reply within 100 ms"},
        PeerFault{"ClosesAfterTheBuild", Behaviour::kCloses, true,
                  "the peer closed the connection"}),
    [](const ::testing::TestParamInfo<PeerFault>& info) { return std::string(info.param.name); });

TEST(BridgeSettings, AMalformedDeviceListOrAMissingSocketShowsNothingAndSaysWhy) {
  emu::EmulatedPlatform platform;
  std::string error;
  ASSERT_TRUE(emu::BuildScenario(
      platform, "reference",
      {"bridge.socket=/nonexistent/vek-bridge.sock", "bridge.devices=02:00.0=02:00.0"}, &error))
      << error;
  auto events = platform.trace.OfKind("bridge.error");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].text.find("cannot connect"), std::string::npos) << events[0].text;
  EXPECT_EQ(std::dynamic_pointer_cast<emu::RemoteFunction>(emu::Pci(platform)->Find({0, 2, 0, 0})),
            nullptr);
  // A device list that is no LOCAL=REMOTE list is refused before anything
  // is built.
  emu::EmulatedPlatform refused;
  EXPECT_FALSE(emu::BuildScenario(
      refused, "reference", {"bridge.socket=/tmp/x.sock", "bridge.devices=02:00=02:00.0"}, &error));
  EXPECT_NE(error.find("bridge.devices takes LOCAL=REMOTE"), std::string::npos) << error;
}

}  // namespace
}  // namespace geldatest
