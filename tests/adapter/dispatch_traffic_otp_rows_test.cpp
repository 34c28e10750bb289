// Dispatch conformance of the per-adapter functions with logic of their own
// around one slot: queues and traffic, interrupts, offload, the generic
// helpers' slot wrappers, link modes and OTP. Each row is written from the
// function's rule (not from its code): its answer on an adapter whose
// module fills nothing, for a bad handle, for each required NULL pointer
// and each further argument test (its slot not called), and, with the slot
// filled, the arguments the slot receives (unchanged unless the row says
// how) and the answer handed back. A row may first script the other slots
// the function consults and prepare the record.

#include <string.h>

#include <functional>
#include <map>
#include <type_traits>
#include <vector>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using H = VekAdapterHandle;
using test_support::StandInConfig;
using test_support::StandInModule;
using test_support::StandInProfile;

struct Arg {
  uint64_t bits;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  operator T() const {
    return static_cast<T>(bits);
  }
  template <class T>
  operator T*() const {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(bits));
  }
};

template <class R>
uint64_t Res(R result) {
  return test_support::stand_in_detail::ToBits(result);
}

using Call = uint64_t (*)(H, const Arg*);
using Args = std::vector<uint64_t>;

struct Check {
  int index;
  uint64_t value;
  uint64_t result;
};

struct Row {
  int slot;
  const char* name;
  const char* args;  // per argument: 'v' value, 'p' pointer, 'r' required pointer
  Call call;
  uint64_t badHandle;
  uint64_t nullResult;
  uint64_t empty;  // on an adapter whose module filled nothing
  std::vector<Check> checks = {};
  std::map<int, uint64_t> fixed = {};         // argument index -> value used instead
  std::map<int, uint64_t> answers = {};       // other slots' scripted answers
  void (*prepare)(H, const Args&) = nullptr;  // the live record and the arguments
  // The arguments the slot receives from the given ones; null: unchanged.
  std::function<bool(const Args& given, const Args& received)> received = nullptr;
  uint64_t returned = 0x5A;  // the answer when the slot answers 0x5A
};

const uint64_t kBad = VEK_INVALID_ADAPTER_HANDLE;
const uint64_t kNotImpl = VEK_NOT_IMPLEMENTED;

// OTP of 256 bytes that the module reports available.
void OtpPresent(H h, const Args&) {
  h->Otp = {4, 64, 2, 10};
  h->Functions.IsOtpAvailable = [](H, uint8_t* available) -> VekStatus {
    *available = 1;
    return VEK_SUCCESS;
  };
  h->Functions.GetOtpSize = [](H, uint32_t* size) -> VekStatus {
    *size = 256;
    return VEK_SUCCESS;
  };
}
// ... whose lock bits read 0.
void OtpUnlocked(H h, const Args& a) {
  OtpPresent(h, a);
  h->Functions.GetOtpLockBit = [](H, uint32_t, uint8_t* bit) -> VekStatus {
    *bit = 0;
    return VEK_SUCCESS;
  };
}
void OtpBuffers(H h, const Args& a) {
  OtpPresent(h, a);
  *reinterpret_cast<uint32_t*>(a[1]) = 256;  // data length
  *reinterpret_cast<uint32_t*>(a[3]) = 32;   // lock-bit length
}
void OtpWriteBuffers(H h, const Args& a) {
  OtpBuffers(h, a);
  *reinterpret_cast<uint32_t*>(a[1]) = 248;
}

bool SameButArg(const Args& given, const Args& received, size_t index, uint64_t value) {
  Args expected = given;
  expected[index] = value;
  return received == expected;
}

const Row kRows[] = {
    {44, "VekStartAdapter", "", [](H h, const Arg*) { return Res(VekStartAdapter(h)); }, kBad, 1,
     kNotImpl},
    {70,
     "VekReadMsixMemory32",
     "vr",
     [](H h, const Arg* a) { return Res(VekReadMsixMemory32(h, a[0], a[1])); },
     kBad,
     1,
     kNotImpl,
     {{0, 0x40, 1}},
     {},
     {{72, 0x100}}},
    {71,
     "VekWriteMsixMemory32",
     "vv",
     [](H h, const Arg* a) { return Res(VekWriteMsixMemory32(h, a[0], a[1])); },
     kBad,
     1,
     kNotImpl,
     {{0, 0x40, 1}},
     {},
     {{72, 0x100}}},
    // The page comes back, not the status; the operation writes it.
    {81,
     "_VekExtractPhyPage",
     "v",
     [](H h, const Arg* a) { return Res(_VekExtractPhyPage(h, a[0])); },
     1,
     1,
     3,
     {},
     {},
     {},
     nullptr,
     [](const Args& given, const Args& received) {
       return received.size() == 2 && received[0] == given[0] && received[1] != 0;
     },
     0},
    {105, "VekSetTransmitUnit", "v",
     [](H h, const Arg* a) { return Res(VekSetTransmitUnit(h, a[0])); }, kBad, 1, kNotImpl},
    {106, "VekSetReceiveUnit", "v",
     [](H h, const Arg* a) { return Res(VekSetReceiveUnit(h, a[0])); }, kBad, 1, kNotImpl},
    {108,
     "VekTransmitDataOnQueue",
     "vpvp",
     [](H h, const Arg* a) { return Res(VekTransmitDataOnQueue(h, a[0], a[1], a[2], a[3])); },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{234, 4}}},
    {109,
     "VekTransmitDataOnQueueAndConfirm",
     "vpvvp",
     [](H h, const Arg* a) {
       return Res(VekTransmitDataOnQueueAndConfirm(h, a[0], a[1], a[2], a[3], a[4]));
     },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}, {3, 0}},
     {{234, 4}},
     nullptr,
     [](const Args& given, const Args& received) { return SameButArg(given, received, 3, 500); }},
    {110,
     "VekTransmitDataAndDescOnQueueAndConfirm",
     "vpvvp",
     [](H h, const Arg* a) {
       return Res(VekTransmitDataAndDescOnQueueAndConfirm(h, a[0], a[1], a[2], a[3], a[4]));
     },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}, {3, 0}},
     {{234, 4}},
     nullptr,
     [](const Args& given, const Args& received) { return SameButArg(given, received, 3, 500); }},
    {111,
     "VekTransmitDescriptorOnQueue",
     "vp",
     [](H h, const Arg* a) { return Res(VekTransmitDescriptorOnQueue(h, a[0], a[1])); },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{234, 4}}},
    {112,
     "VekReceiveDataOnQueue",
     "vppp",
     [](H h, const Arg* a) { return Res(VekReceiveDataOnQueue(h, a[0], a[1], a[2], a[3])); },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{235, 4}}},
    {113,
     "VekReceiveDataAndDescriptorOnQueue",
     "vpppp",
     [](H h, const Arg* a) {
       return Res(VekReceiveDataAndDescriptorOnQueue(h, a[0], a[1], a[2], a[3], a[4]));
     },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{235, 4}}},
    {114,
     "VekGetTransmitResourceCountOnQueue",
     "vp",
     [](H h, const Arg* a) { return Res(VekGetTransmitResourceCountOnQueue(h, a[0], a[1])); },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{234, 4}}},
    {115,
     "VekGetReceiveResourceCountOnQueue",
     "vr",
     [](H h, const Arg* a) { return Res(VekGetReceiveResourceCountOnQueue(h, a[0], a[1])); },
     1,
     1,
     kNotImpl,
     {{0, 4, 1}},
     {{0, 0}},
     {{235, 4}}},
    {116,
     "VekTransmitDataAndDescriptorOnQueue",
     "vpvpp",
     [](H h, const Arg* a) {
       return Res(VekTransmitDataAndDescriptorOnQueue(h, a[0], a[1], a[2], a[3], a[4]));
     },
     kBad,
     1,
     kNotImpl,
     {{0, 4, kBad}},
     {{0, 0}},
     {{234, 4}}},
    {223, "VekGetRxControlStructureForQueue", "vr",
     [](H h, const Arg* a) { return Res(VekGetRxControlStructureForQueue(h, a[0], a[1])); }, kBad,
     1, kNotImpl},
    {225, "VekGetTxControlStructureForQueue", "vr",
     [](H h, const Arg* a) { return Res(VekGetTxControlStructureForQueue(h, a[0], a[1])); }, kBad,
     1, kNotImpl},
    {229, "VekSetCurrentTxQueue", "v",
     [](H h, const Arg* a) { return Res(VekSetCurrentTxQueue(h, a[0])); }, kBad, 1, kNotImpl},
    {230, "VekSetCurrentRxQueue", "v",
     [](H h, const Arg* a) { return Res(VekSetCurrentRxQueue(h, a[0])); }, kBad, 1, kNotImpl},
    // A fresh record's maximum packet size is 0, below any packet.
    {242,
     "VekLoadPackets",
     "vrvvr",
     [](H h, const Arg* a) { return Res(VekLoadPackets(h, a[0], a[1], a[2], a[3], a[4])); },
     1,
     1,
     1,
     {{0, 4, 1}, {2, 100, 1}, {3, 0, 1}, {3, 2048, 1}},
     {{0, 0}, {2, 1024}, {3, 64}},
     {{234, 4}},
     [](H h, const Args&) { h->MaxPacketSize = 1518; }},
    {244,
     "VekTransmitPackets",
     "vpvvr",
     [](H h, const Arg* a) { return Res(VekTransmitPackets(h, a[0], a[1], a[2], a[3], a[4])); },
     1,
     1,
     kNotImpl,
     {{0, 4, 1}},
     {{0, 0}},
     {{234, 4}}},
    // The record's size is handed out once the operation refreshed it; a
    // refresh that fails is the answer, not a stale size.
    {257, "VekGetMaxPacketSize", "r",
     [](H h, const Arg* a) { return Res(VekGetMaxPacketSize(h, a[0])); }, kBad, kBad, 0},
    {262, "VekGetMsiXCapabilities", "rrrrr",
     [](H h, const Arg* a) { return Res(VekGetMsiXCapabilities(h, a[0], a[1], a[2], a[3], a[4])); },
     1, 1, kNotImpl},
    {266, "VekGetMsiCapabilities", "rr",
     [](H h, const Arg* a) { return Res(VekGetMsiCapabilities(h, a[0], a[1])); }, kBad, 1,
     kNotImpl},
    // A fresh record can offload nothing, so any mode is refused.
    {269,
     "VekSetOffloadMode",
     "v",
     [](H h, const Arg* a) { return Res(VekSetOffloadMode(h, a[0])); },
     1,
     1,
     1,
     {},
     {},
     {},
     [](H h, const Args&) { h->OffloadCapabilities = 0xFFFFFFFF; }},
    {273, "VekSetHwDceArbiterConfiguration", "vr",
     [](H h, const Arg* a) { return Res(VekSetHwDceArbiterConfiguration(h, a[0], a[1])); }, 1, 1,
     kNotImpl},
    {279, "_VekGetUsedIpSecSaCount", "",
     [](H h, const Arg*) { return Res(_VekGetUsedIpSecSaCount(h)); }, 0, 1, 0},
    {293, "_VekGetTransmitDescriptorCountOnQueue", "vp",
     [](H h, const Arg* a) { return Res(_VekGetTransmitDescriptorCountOnQueue(h, a[0], a[1])); }, 0,
     1, kNotImpl},
    {294, "VekGetNoOfTornuPoolsSupported", "ppp",
     [](H h, const Arg* a) { return Res(VekGetNoOfTornuPoolsSupported(h, a[0], a[1], a[2])); }, 0,
     1, 0},
    {298, "VekStartInterruptThrottleTimer", "vv",
     [](H h, const Arg* a) { return Res(VekStartInterruptThrottleTimer(h, a[0], a[1])); }, kBad, 1,
     kNotImpl},
    {300, "_VekGetRssHwSpecs", "pp",
     [](H h, const Arg* a) { return Res(_VekGetRssHwSpecs(h, a[0], a[1])); }, kBad, 1, kNotImpl},
    {301, "_VekConfigureRssForTest", "v",
     [](H h, const Arg* a) { return Res(_VekConfigureRssForTest(h, a[0])); }, kBad, 1, kNotImpl},
    {302, "_VekGetQueueFromRDTable", "v",
     [](H h, const Arg* a) { return Res(_VekGetQueueFromRDTable(h, a[0])); }, 0, 1, 0},
    // Without the operation the media type decides; a fresh record has none.
    {304, "VekGetLinkMode", "", [](H h, const Arg*) { return Res(VekGetLinkMode(h)); }, 0, 1, 0},
    {305,
     "VekSetLinkMode",
     "v",
     [](H h, const Arg* a) { return Res(VekSetLinkMode(h, a[0])); },
     kBad,
     1,
     kNotImpl,
     {},
     {},
     {},
     [](H h, const Args&) {
       h->Functions.GetSupportedLinkModes = [](H, uint32_t* codes, uint32_t* count) -> VekStatus {
         codes[0] = 0x11;
         *count = 1;
         return VEK_SUCCESS;
       };
     }},
    // The module fills the library's list; the caller's count goes along.
    {306,
     "VekGetSupportedLinkModes",
     "pr",
     [](H h, const Arg* a) { return Res(VekGetSupportedLinkModes(h, a[0], a[1])); },
     kBad,
     VEK_NOT_ENOUGH_SPACE,
     kNotImpl,
     {},
     {},
     {},
     nullptr,
     [](const Args& given, const Args& received) {
       return received.size() == 2 && received[1] == given[1] && received[0] != given[0];
     }},
    {341, "_VekConfigureEcc", "v", [](H h, const Arg* a) { return Res(_VekConfigureEcc(h, a[0])); },
     kBad, 1, kNotImpl},
    {346, "_VekLoadFirmware", "rv",
     [](H h, const Arg* a) { return Res(_VekLoadFirmware(h, a[0], a[1])); }, kBad, 1, kNotImpl},
    {350, "VekInitializeOtp", "", [](H h, const Arg*) { return Res(VekInitializeOtp(h)); }, 1, 1,
     kNotImpl},
    {351, "VekIsOtpAvailable", "r",
     [](H h, const Arg* a) { return Res(VekIsOtpAvailable(h, a[0])); }, 1, 1, kNotImpl},
    {352, "VekGetOtpSize", "r", [](H h, const Arg* a) { return Res(VekGetOtpSize(h, a[0])); }, 1, 1,
     kNotImpl},
    {353,
     "VekReadOtp",
     "rrpp",
     [](H h, const Arg* a) { return Res(VekReadOtp(h, a[0], a[1], a[2], a[3])); },
     1,
     1,
     kNotImpl,
     {{2, 0, 1}, {3, 0, 1}},
     {},
     {},
     OtpBuffers},
    {354,
     "VekWriteOtp",
     "rrpp",
     [](H h, const Arg* a) { return Res(VekWriteOtp(h, a[0], a[1], a[2], a[3])); },
     1,
     1,
     kNotImpl,
     {{2, 0, 1}, {3, 0, 1}},
     {},
     {},
     OtpWriteBuffers},
    // After a successful write: the data and its length by value.
    {355,
     "VekWriteOtp (shadow RAM)",
     "rrpp",
     [](H h, const Arg* a) { return Res(VekWriteOtp(h, a[0], a[1], a[2], a[3])); },
     1,
     1,
     kNotImpl,
     {},
     {},
     {{354, 0}},
     OtpWriteBuffers,
     [](const Args& given, const Args& received) {
       return received == Args{given[0], 248};
     }},
    {356,
     "VekReadOtp32",
     "vr",
     [](H h, const Arg* a) { return Res(VekReadOtp32(h, a[0], a[1])); },
     1,
     1,
     kNotImpl,
     {{0, 2, 1}, {0, 256, 1}},
     {{0, 8}},
     {},
     OtpPresent},
    {357,
     "VekWriteOtp32",
     "vv",
     [](H h, const Arg* a) { return Res(VekWriteOtp32(h, a[0], a[1])); },
     1,
     1,
     kNotImpl,
     {{0, 2, 1}, {0, 256, 1}},
     {{0, 8}},
     {},
     OtpPresent},
    {358,
     "VekGetOtpLockBit",
     "vr",
     [](H h, const Arg* a) { return Res(VekGetOtpLockBit(h, a[0], a[1])); },
     1,
     1,
     kNotImpl,
     {{0, 256, 1}},
     {},
     {},
     OtpPresent},
    // Only a lock being set reaches the module, always with 1.
    {359,
     "VekSetOtpLockBit",
     "vv",
     [](H h, const Arg* a) { return Res(VekSetOtpLockBit(h, a[0], a[1])); },
     1,
     1,
     kNotImpl,
     {{0, 256, 1}},
     {{1, 1}},
     {},
     OtpUnlocked},
    // Availability comes first: without an answer there is no OTP.
    {360,
     "VekGetOtpProtectionStatus",
     "r",
     [](H h, const Arg* a) { return Res(VekGetOtpProtectionStatus(h, a[0])); },
     1,
     1,
     VEK_FEATURE_NOT_ENABLED_IN_HW,
     {},
     {},
     {},
     OtpPresent},
    {361,
     "VekGetAvailableOtpSize",
     "r",
     [](H h, const Arg* a) { return Res(VekGetAvailableOtpSize(h, a[0])); },
     1,
     1,
     VEK_FEATURE_NOT_ENABLED_IN_HW,
     {},
     {},
     {},
     OtpPresent},
};

class OwnRowsTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    emu::TestAdapterConfig second;
    second.address = {0, 0, 3, 1};
    second.deviceId = test_support::kStandInDeviceB;
    emu::AddTestAdapter(Platform(), second);
    StandInConfig recording;
    recording.deviceIds = {test_support::kStandInDeviceA};
    recorder = &AddStandIn(recording);
    StandInConfig empty;
    empty.module = 5;
    empty.deviceIds = {test_support::kStandInDeviceB};
    empty.profile = StandInProfile::kEmpty;
    AddStandIn(empty);
    ASSERT_EQ(Open(&live), VEK_SUCCESS);
    ASSERT_EQ(VekInitializeAdapter(Location(0, 3, 1), nullptr, &fresh, 0), VEK_SUCCESS);
    ASSERT_EQ(Open(&released), VEK_SUCCESS);
    ASSERT_EQ(VekReleaseAdapter(released), VEK_SUCCESS);
  }

  Args Arguments(const Row& row) {
    Args args;
    memset(scratch, 0, sizeof(scratch));
    for (size_t i = 0; row.args[i] != 0; ++i) {
      auto f = row.fixed.find(static_cast<int>(i));
      if (f != row.fixed.end()) {
        args.push_back(f->second);
      } else if (row.args[i] == 'v') {
        args.push_back(0x11u * (i + 1));
      } else {
        args.push_back(reinterpret_cast<uintptr_t>(&scratch[64 * i]));
      }
    }
    return args;
  }
  uint64_t Run(const Row& row, H h, const Args& args) {
    std::vector<Arg> a;
    for (uint64_t bits : args) a.push_back({bits});
    return row.call(h, a.data());
  }
  // The live adapter with the row's answers and preparation.
  void Ready(const Row& row, const Args& args) {
    ReleaseAndReopen();
    recorder->results.clear();
    for (const auto& [slot, answer] : row.answers) recorder->results[slot] = answer;
    if (row.prepare != nullptr) row.prepare(live, args);
    recorder->calls.clear();
  }
  // Each row starts on a record the previous rows did not change.
  void ReleaseAndReopen() {
    VekReleaseAdapter(live);
    live = nullptr;
    ASSERT_EQ(Open(&live), VEK_SUCCESS);
  }
  size_t CallsTo(int slot) const { return recorder->CallsTo(slot).size(); }

  StandInModule* recorder = nullptr;
  H live = nullptr;
  H fresh = nullptr;
  H released = nullptr;
  alignas(8) uint8_t scratch[64 * 8] = {};
};

TEST_F(OwnRowsTest, NothingFilledGivesTheRowsAnswer) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(row, fresh, Arguments(row)), row.empty);
  }
}

TEST_F(OwnRowsTest, ABadHandleReachesNoSlot) {
  recorder->calls.clear();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    for (H bad : {static_cast<H>(nullptr), released, ForgedHandle()}) {
      EXPECT_EQ(Run(row, bad, Arguments(row)), row.badHandle);
    }
  }
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(OwnRowsTest, MissingPointersAndArgumentTestsComeBeforeTheSlot) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    for (size_t i = 0; row.args[i] != 0; ++i) {
      if (row.args[i] != 'r') continue;
      SCOPED_TRACE(i);
      Args args = Arguments(row);
      Ready(row, args);
      args[i] = 0;
      EXPECT_EQ(Run(row, live, args), row.nullResult);
      EXPECT_EQ(CallsTo(row.slot), 0u);
    }
    for (const Check& check : row.checks) {
      SCOPED_TRACE(check.index);
      Args args = Arguments(row);
      Ready(row, args);
      args[check.index] = check.value;
      EXPECT_EQ(Run(row, live, args), check.result);
      EXPECT_EQ(CallsTo(row.slot), 0u);
    }
  }
}

TEST_F(OwnRowsTest, TheSlotReceivesItsArguments) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Args args = Arguments(row);
    Ready(row, args);
    recorder->results[row.slot] = 0x5A;
    EXPECT_EQ(Run(row, live, args), row.returned);
    std::vector<test_support::StandInCall> calls = recorder->CallsTo(row.slot);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(calls.front().args.empty());
    EXPECT_EQ(calls.front().args.front(), reinterpret_cast<uintptr_t>(live));
    Args received(calls.front().args.begin() + 1, calls.front().args.end());
    if (row.received) {
      EXPECT_TRUE(row.received(args, received));
    } else {
      EXPECT_EQ(received, args);
    }
  }
}

}  // namespace
}  // namespace vektest
