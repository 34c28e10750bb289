// Queues and test traffic: the queue-index checks, the current-queue forms
// and their single-queue fall-backs, packet loading, the event callbacks
// after a successful start or unit change, the offload state, the MSI and
// MSI-X fall-backs and flushing a receive queue.

#include <functional>
#include <string>
#include <vector>

#include "tests/adapter/generic_fixture.h"

namespace vektest {
namespace {

using test_support::StandInCall;

// An adapter of the stand-in whose every slot records its call.
class RecordedAdapterTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    recorder = &AddStandIn(config);
    ASSERT_EQ(Open(&handle), VEK_SUCCESS);
    recorder->calls.clear();
    // One queue each way (the recorders answer 0 unless told).
    recorder->results[234] = 1;
    recorder->results[235] = 1;
  }
  void TearDown() override {
    if (handle != nullptr) VekReleaseAdapter(handle);
    AdapterTest::TearDown();
  }
  size_t CallsTo(int slot) const { return recorder->CallsTo(slot).size(); }
  // The arguments (after the handle) of the last call of a slot.
  std::vector<uint64_t> LastArgs(int slot) const {
    std::vector<StandInCall> calls = recorder->CallsTo(slot);
    if (calls.empty()) return {};
    return std::vector<uint64_t>(calls.back().args.begin() + 1, calls.back().args.end());
  }
  test_support::StandInModule* recorder = nullptr;
  VekAdapterHandle handle = nullptr;
};

struct QueueRow {
  const char* name;
  int slot;
  bool transmit;
  VekStatus invalid;  // a bad handle or queue
  std::function<VekStatus(VekAdapterHandle, uint32_t)> call;
};

const uint64_t kData = 0x1000, kOut = 0x2000;
void* const kDataPtr = reinterpret_cast<void*>(kData);
uint32_t* const kOutPtr = reinterpret_cast<uint32_t*>(kOut);
VEK_DESCRIPTOR* const kDescriptor = reinterpret_cast<VEK_DESCRIPTOR*>(0x3000);

const QueueRow kQueueRows[] = {
    {"TransmitDataOnQueue", 108, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitDataOnQueue(h, q, kDataPtr, 60, nullptr);
     }},
    {"TransmitDataOnQueueAndConfirm", 109, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitDataOnQueueAndConfirm(h, q, kDataPtr, 60, 7, nullptr);
     }},
    {"TransmitDataAndDescOnQueueAndConfirm", 110, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitDataAndDescOnQueueAndConfirm(h, q, kDataPtr, 60, 7, kDescriptor);
     }},
    {"TransmitDescriptorOnQueue", 111, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitDescriptorOnQueue(h, q, kDescriptor);
     }},
    {"ReceiveDataOnQueue", 112, false, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekReceiveDataOnQueue(h, q, kDataPtr, kOutPtr, kOutPtr);
     }},
    {"ReceiveDataAndDescriptorOnQueue", 113, false, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekReceiveDataAndDescriptorOnQueue(h, q, kDataPtr, kOutPtr, kOutPtr, kDescriptor);
     }},
    {"GetTransmitResourceCountOnQueue", 114, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekGetTransmitResourceCountOnQueue(h, q, kOutPtr);
     }},
    {"GetReceiveResourceCountOnQueue", 115, false, 1,
     [](VekAdapterHandle h, uint32_t q) {
       return VekGetReceiveResourceCountOnQueue(h, q, kOutPtr);
     }},
    {"TransmitDataAndDescriptorOnQueue", 116, true, VEK_INVALID_ADAPTER_HANDLE,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitDataAndDescriptorOnQueue(h, q, kDataPtr, 60, nullptr, kDescriptor);
     }},
    {"TransmitPackets", 244, true, 1,
     [](VekAdapterHandle h, uint32_t q) {
       return VekTransmitPackets(h, q, kDataPtr, 1, 2, kOutPtr);
     }},
    {"LoadPackets", 242, true, 1,
     [](VekAdapterHandle h, uint32_t q) {
       return VekLoadPackets(h, q, kDataPtr, 128, 64, kOutPtr);
     }},
};

TEST_F(RecordedAdapterTest, AQueueIsValidBelowTheAdaptersCount) {
  recorder->results[234] = 2;  // transmit queues
  recorder->results[235] = 3;  // receive queues
  handle->MaxPacketSize = 1518;
  for (const QueueRow& row : kQueueRows) {
    SCOPED_TRACE(row.name);
    recorder->results[row.slot] = 0x5A;
    uint32_t count = row.transmit ? 2 : 3;
    EXPECT_EQ(row.call(handle, count), row.invalid);
    EXPECT_EQ(row.call(handle, 0xFFFFFFFF), row.invalid);
    EXPECT_EQ(row.call(nullptr, 0), row.invalid);
    EXPECT_EQ(CallsTo(row.slot), 0u);
    EXPECT_EQ(row.call(handle, count - 1), 0x5Au);
    ASSERT_EQ(CallsTo(row.slot), 1u);
    EXPECT_EQ(LastArgs(row.slot)[0], count - 1);
  }
  // A module that reports no counts has one queue.
  handle->Functions.GetTxQueueCount = nullptr;
  handle->Functions.GetRxQueueCount = nullptr;
  for (const QueueRow& row : kQueueRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(handle, 1), row.invalid);
    EXPECT_EQ(row.call(handle, 0), 0x5Au);
  }
  // Nothing installed: not implemented.
  handle->Functions.TransmitDataOnQueue = nullptr;
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, kDataPtr, 60, nullptr), VEK_NOT_IMPLEMENTED);
}

TEST_F(RecordedAdapterTest, TheShortFormsUseTheCurrentQueueUnchecked) {
  recorder->results[232] = 5;  // current transmit queue, beyond the one queue
  recorder->results[233] = 6;
  struct Row {
    int slot;
    std::function<VekStatus(VekAdapterHandle)> call;
    uint64_t queue;
  };
  const Row rows[] = {
      {108, [](VekAdapterHandle h) { return VekTransmitData(h, kDataPtr, 60, nullptr); }, 5},
      {109,
       [](VekAdapterHandle h) { return VekTransmitDataAndConfirm(h, kDataPtr, 60, 0, nullptr); },
       5},
      {111, [](VekAdapterHandle h) { return VekTransmitDescriptor(h, kDescriptor); }, 5},
      {112, [](VekAdapterHandle h) { return VekReceiveData(h, kDataPtr, kOutPtr, kOutPtr); }, 6},
      {113,
       [](VekAdapterHandle h) {
         return VekReceiveDataAndDescriptor(h, kDataPtr, kOutPtr, kOutPtr, kDescriptor);
       },
       6},
      {114, [](VekAdapterHandle h) { return VekGetTransmitResourceCount(h, kOutPtr); }, 5},
      {115, [](VekAdapterHandle h) { return VekGetReceiveResourceCount(h, kOutPtr); }, 6},
      {116,
       [](VekAdapterHandle h) {
         return VekTransmitDataAndDescriptor(h, kDataPtr, 60, nullptr, kDescriptor);
       },
       5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.slot);
    recorder->results[row.slot] = 0x33;
    EXPECT_EQ(row.call(handle), 0x33u);
    ASSERT_EQ(CallsTo(row.slot), 1u);
    EXPECT_EQ(LastArgs(row.slot)[0], row.queue);
    EXPECT_EQ(row.call(nullptr), row.slot == 115 ? 1u : VEK_INVALID_ADAPTER_HANDLE);
  }
  EXPECT_EQ(CallsTo(234) + CallsTo(235), 0u);
  EXPECT_EQ(VekGetReceiveResourceCount(handle, nullptr), 1u);
}

TEST_F(RecordedAdapterTest, AConfirmingTransmitGetsATimeOutOf500ForNone) {
  struct Case {
    uint32_t given, passed;
  };
  for (const Case& c : {Case{0, 500}, Case{1, 1}, Case{9000, 9000}}) {
    SCOPED_TRACE(c.given);
    recorder->calls.clear();
    VekTransmitDataOnQueueAndConfirm(handle, 0, kDataPtr, 60, c.given, nullptr);
    VekTransmitDataAndConfirm(handle, kDataPtr, 60, c.given, nullptr);
    VekTransmitDataAndDescOnQueueAndConfirm(handle, 0, kDataPtr, 60, c.given, kDescriptor);
    for (const StandInCall& call : recorder->calls) {
      if (call.slot == 109 || call.slot == 110) {
        EXPECT_EQ(call.args[4], c.passed) << call.slot;
      }
    }
    EXPECT_EQ(CallsTo(109), 2u);
    EXPECT_EQ(CallsTo(110), 1u);
  }
}

TEST_F(RecordedAdapterTest, PacketsLoadInWholePacketsOfAtMostTheMaximumSize) {
  handle->MaxPacketSize = 1024;
  recorder->results[242] = 0x42;
  struct Case {
    void* packets;
    uint32_t total, size;
    uint32_t* count;
    VekStatus status;
  };
  const Case cases[] = {
      {kDataPtr, 1536, 64, kOutPtr, 0x42},   {kDataPtr, 1500, 64, kOutPtr, 1},
      {kDataPtr, 1024, 1024, kOutPtr, 0x42}, {kDataPtr, 2050, 1025, kOutPtr, 1},
      {kDataPtr, 32, 64, kOutPtr, 1},        {kDataPtr, 0, 0, kOutPtr, 1},
      {kDataPtr, 64, 0, kOutPtr, 1},         {nullptr, 128, 64, kOutPtr, 1},
      {kDataPtr, 128, 64, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.size));
    recorder->calls.clear();
    EXPECT_EQ(VekLoadPackets(handle, 0, c.packets, c.total, c.size, c.count), c.status);
    EXPECT_EQ(CallsTo(242), c.status == 0x42 ? 1u : 0u);
    EXPECT_EQ(CallsTo(257), 1u);  // the maximum is refreshed first
  }
}

// A maximum that cannot be refreshed is not taken from before: the refresh's
// failure is the answer, and nothing is loaded.
TEST_F(RecordedAdapterTest, PacketsAreNotLoadedAgainstAStaleMaximum) {
  handle->MaxPacketSize = 1024;
  recorder->results[242] = 0x42;
  recorder->results[257] = VEK_HARDWARE_FAILURE;
  uint32_t size = 0;
  EXPECT_EQ(VekGetMaxPacketSize(handle, &size), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(VekLoadPackets(handle, 0, kDataPtr, 128, 64, kOutPtr), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(CallsTo(242), 0u);
  // A module that leaves the size to the record is no failure.
  recorder->results[257] = VEK_NOT_IMPLEMENTED;
  EXPECT_EQ(VekGetMaxPacketSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 1024u);
  EXPECT_EQ(VekLoadPackets(handle, 0, kDataPtr, 128, 64, kOutPtr), 0x42u);
}

TEST_F(RecordedAdapterTest, TheCurrentQueueAndControlStructureFallBackToQueueZero) {
  // A module's own answer stands.
  recorder->results[229] = VEK_CONFIGURATION_FAILED;
  recorder->results[225] = 0x25;
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 0), VEK_CONFIGURATION_FAILED);
  EXPECT_EQ(VekGetTxControlStructureForQueue(handle, 3, kDataPtr), 0x25u);
  EXPECT_EQ(VekSetCurrentTxQueue(nullptr, 0), VEK_INVALID_ADAPTER_HANDLE);
  // Not implemented, answered or for want of the slot: the single queue.
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled);
    if (!filled) {
      handle->Functions.SetCurrentTxQueue = nullptr;
      handle->Functions.SetCurrentRxQueue = nullptr;
      handle->Functions.GetTxControlStructureForQueue = nullptr;
      handle->Functions.GetRxControlStructureForQueue = nullptr;
    }
    recorder->results[229] = recorder->results[230] = VEK_NOT_IMPLEMENTED;
    recorder->results[223] = recorder->results[225] = VEK_NOT_IMPLEMENTED;
    recorder->results[222] = recorder->results[224] = 0x24;
    EXPECT_EQ(VekSetCurrentTxQueue(handle, 0), VEK_SUCCESS);
    EXPECT_EQ(VekSetCurrentRxQueue(handle, 1), VEK_NOT_IMPLEMENTED);
    EXPECT_EQ(VekGetTxControlStructureForQueue(handle, 0, kDataPtr), 0x24u);
    EXPECT_EQ(LastArgs(224), std::vector<uint64_t>{kData});
    EXPECT_EQ(VekGetRxControlStructureForQueue(handle, 0, kDataPtr), 0x24u);
    EXPECT_EQ(VekGetRxControlStructureForQueue(handle, 2, kDataPtr), VEK_NOT_IMPLEMENTED);
    EXPECT_EQ(VekGetTxControlStructureForQueue(handle, 0, nullptr), 1u);
  }
}

TEST_F(RecordedAdapterTest, CallbacksRunAfterASuccessfulStartOrUnitChange) {
  static std::vector<uint64_t> ran;
  ran.clear();
  VekEventCallback note = [](uint64_t context) { ran.push_back(context); };
  EXPECT_EQ(VekRegisterEventCallback(handle, note, 4, 1), 1u);
  EXPECT_EQ(VekRegisterEventCallback(handle, nullptr, 1, 1), 1u);
  EXPECT_EQ(VekRegisterEventCallback(ForgedHandle(), note, 1, 1), VEK_INVALID_ADAPTER_HANDLE);
  ASSERT_EQ(VekRegisterEventCallback(handle, note, VEK_EVENT_START, 11), VEK_SUCCESS);
  ASSERT_EQ(VekRegisterEventCallback(handle, note, VEK_EVENT_TRANSMIT_UNIT, 22), VEK_SUCCESS);
  ASSERT_EQ(VekRegisterEventCallback(handle, note, VEK_EVENT_RECEIVE_UNIT, 33), VEK_SUCCESS);

  recorder->results[44] = VEK_ADAPTER_START_REQUIRED;
  EXPECT_EQ(VekStartAdapter(handle), VEK_ADAPTER_START_REQUIRED);
  EXPECT_TRUE(ran.empty());
  recorder->results[44] = 0;
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(VekSetTransmitUnit(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(VekSetReceiveUnit(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(ran, (std::vector<uint64_t>{11, 22, 22, 33}));
  EXPECT_EQ(LastArgs(105), std::vector<uint64_t>{0});

  EXPECT_EQ(VekUnregisterEventCallback(handle, 4), 1u);
  EXPECT_EQ(VekUnregisterEventCallback(handle, VEK_EVENT_START), VEK_SUCCESS);
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(ran.size(), 4u);
  handle->Functions.SetReceiveUnit = nullptr;
  EXPECT_EQ(VekSetReceiveUnit(handle, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(ran.size(), 4u);
}

TEST_F(RecordedAdapterTest, TheOffloadModeStaysInsideTheCapabilitiesAndDropsOnFailure) {
  handle->OffloadCapabilities = 0x100101;
  struct Step {
    uint32_t mode;
    uint64_t answer;
    VekStatus status;
    uint32_t modeAfter;
    bool called;
  };
  const Step steps[] = {
      {0x101, 0, VEK_SUCCESS, 0x101, true},
      {0x101, 0, VEK_SUCCESS, 0x101, false},  // unchanged
      {0x200, 0, 1, 0x101, false},            // not capable
      {0x001, VEK_CONFIGURATION_FAILED, VEK_CONFIGURATION_FAILED, 0, true},
      {0x100, 0, VEK_SUCCESS, 0x100, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    recorder->calls.clear();
    recorder->results[269] = s.answer;
    EXPECT_EQ(VekSetOffloadMode(handle, s.mode), s.status);
    EXPECT_EQ(VekGetOffloadMode(handle), s.modeAfter);
    ASSERT_EQ(CallsTo(269), s.called ? 1u : 0u);
    if (s.called) {
      EXPECT_EQ(LastArgs(269), std::vector<uint64_t>{s.mode});
    }
  }
  EXPECT_TRUE(VekIsOffloadCapable(handle, 0x101));
  EXPECT_FALSE(VekIsOffloadCapable(handle, 0x102));
  EXPECT_TRUE(VekIsOffloadEnabled(handle, 0));
  EXPECT_FALSE(VekIsOffloadEnabled(handle, 0x101));
  EXPECT_FALSE(VekIsOffloadCapable(nullptr, 0));

  // The DCE arbiter switches its mode bit after a successful configuration.
  uint8_t configuration[8] = {};
  recorder->results[273] = 0;
  recorder->results[269] = 0;
  EXPECT_EQ(VekSetHwDceArbiterConfiguration(handle, 1, configuration), VEK_SUCCESS);
  EXPECT_EQ(VekGetOffloadMode(handle), 0x100000u);
  recorder->results[273] = VEK_CONFIGURATION_FAILED;
  EXPECT_EQ(VekSetHwDceArbiterConfiguration(handle, 0, configuration), VEK_CONFIGURATION_FAILED);
  EXPECT_EQ(VekGetOffloadMode(handle), 0x100000u);
  EXPECT_EQ(VekSetHwDceArbiterConfiguration(handle, 0, nullptr), 1u);
  // A configuration whose mode switch the module refuses is no success: the
  // caller hears the refusal, and the mode says no offload.
  recorder->results[273] = 0;
  recorder->results[269] = VEK_CONFIGURATION_FAILED;
  EXPECT_EQ(VekSetHwDceArbiterConfiguration(handle, 0, configuration), VEK_CONFIGURATION_FAILED);
  EXPECT_EQ(VekGetOffloadMode(handle), 0u);
  recorder->results[269] = 0;

  // Without the operation the mode drops to 0.
  handle->Functions.SetOffloadMode = nullptr;
  EXPECT_EQ(VekSetOffloadMode(handle, 0x1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekGetOffloadMode(handle), 0u);
  handle->OffloadCapabilities = 0;
  EXPECT_EQ(VekSetOffloadMode(handle, 0), VEK_SUCCESS);
}

TEST_F(RecordedAdapterTest, InterruptQueriesZeroTheirOutputsWithoutAnAnswer) {
  uint32_t mask = 9, table = 9, capability = 9, offset = 9;
  uint64_t bar = 9;
  uint8_t present = 9;
  recorder->results[262] = VEK_NOT_IMPLEMENTED;
  recorder->results[266] = VEK_NOT_IMPLEMENTED;
  EXPECT_EQ(VekGetMsiXCapabilities(handle, &mask, &bar, &table, &capability, &present),
            VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(mask + bar + table + capability + present, 0u);
  offset = present = 9;
  EXPECT_EQ(VekGetMsiCapabilities(handle, &offset, &present), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(offset + present, 0u);
  handle->Functions.GetMsiXCapabilities = nullptr;
  handle->Functions.GetMsiCapabilities = nullptr;
  mask = present = 9;
  EXPECT_EQ(VekGetMsiXCapabilities(handle, &mask, &bar, &table, &capability, &present),
            VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(mask + present, 0u);
  // A missing output is 1, also with a bad handle.
  EXPECT_EQ(VekGetMsiXCapabilities(ForgedHandle(), &mask, &bar, &table, &capability, nullptr), 1u);
  EXPECT_EQ(VekGetMsiCapabilities(ForgedHandle(), nullptr, &present), 1u);
  EXPECT_EQ(VekGetMsiCapabilities(ForgedHandle(), &offset, &present), VEK_INVALID_ADAPTER_HANDLE);

  // Pool counts answer 1 each before the handle is looked at.
  uint32_t pools = 0, second = 0;
  uint8_t flag = 0;
  EXPECT_EQ(VekGetNoOfTornuPoolsSupported(nullptr, &pools, &second, &flag), VEK_SUCCESS);
  EXPECT_EQ(pools + second + flag, 3u);
}

TEST_F(RecordedAdapterTest, TheMaximumPacketSizeIsTheRecordsAfterTheModuleRefreshedIt) {
  handle->MaxPacketSize = 9018;
  uint32_t size = 0;
  EXPECT_EQ(VekGetMaxPacketSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 9018u);
  EXPECT_EQ(CallsTo(257), 1u);
  EXPECT_EQ(VekGetMaxPacketSize(handle, nullptr), VEK_INVALID_ADAPTER_HANDLE);
  handle->TxResourceMethod = 1;
  handle->RxResourceMethod = 2;
  EXPECT_EQ(VekGetCurrentResourceMethod(handle, 1), 1u);
  EXPECT_EQ(VekGetCurrentResourceMethod(handle, 0), 2u);
  EXPECT_EQ(VekGetCurrentResourceMethod(nullptr, 1), 0u);
}

TEST_F(GenericAdapterTest, FlushingAReceiveQueueDiscardsWhatWaits) {
  profile->receiveWaiting = 3;
  EXPECT_EQ(VekFlushRxQueue(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(profile->receives, 3u);
  EXPECT_EQ(profile->receiveWaiting, 0u);
  EXPECT_EQ(VekFlushRxQueue(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(profile->receives, 3u);
  // A queue beyond the one there is fails at the count.
  EXPECT_EQ(VekFlushRxQueue(handle, 1), 1u);
  handle->Functions.ReceiveDataOnQueue = nullptr;
  profile->receiveWaiting = 1;
  EXPECT_EQ(VekFlushRxQueue(handle, 0), VEK_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace vektest
