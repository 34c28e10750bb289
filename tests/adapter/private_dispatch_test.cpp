// The private operation table: the PF forms on a handle, the VF forms on a
// context that names the PF, the hand-out of a VF context, and the
// PHY-flash page write with its generic fallback.

#include <string.h>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using test_support::StandInProfile;

struct PrivateCalls {
  int enableQueue = 0;
  int vfReset = 0;
  int sendToVf = 0;
  int eTrack = 0;
  int page = 0;
  VekStatus pageResult = VEK_SUCCESS;
  int initialise = 0;
  VekStatus initialiseResult = VEK_SUCCESS;
  bool keepOwnRecord = false;
  VfContext own = {};
};
PrivateCalls* g_calls = nullptr;

class PrivateDispatchTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    if (HasFatalFailure()) return;
    test_support::StandInConfig config;
    config.profile = StandInProfile::kEmpty;
    AddStandIn(config);
    ASSERT_EQ(Open(&pf), VEK_SUCCESS);
    g_calls = &calls;
  }
  void TearDown() override {
    if (pf != nullptr) VekReleaseAdapter(pf);
    g_calls = nullptr;
    AdapterTest::TearDown();
  }

  // Fills the slots a module of virtual functions fills.
  void FillTable() {
    AdapterPrivateFunctions& table = *pf->PrivateFunctions;
    table.EnableQueue = [](VekAdapterHandle, uint32_t, uint32_t) -> VekStatus {
      ++g_calls->enableQueue;
      return VEK_SUCCESS;
    };
    table.VfReset = [](VfContext*) -> VekStatus {
      ++g_calls->vfReset;
      return VEK_SUCCESS;
    };
    table.VfSendMessageToVf = [](VekAdapterHandle, uint32_t, void*, uint16_t) -> VekStatus {
      ++g_calls->sendToVf;
      return VEK_SUCCESS;
    };
    table.GetOriginalETrackIdOffset = [](uint32_t* offset) -> VekStatus {
      ++g_calls->eTrack;
      *offset = 52;
      return VEK_SUCCESS;
    };
    table.VfInitializeAdapter = [](VekAdapterHandle pfHandle, uint32_t, VfContext** context,
                                   uint8_t) -> VekStatus {
      ++g_calls->initialise;
      EXPECT_EQ((*context)->PfHandle, pfHandle) << "the context names the PF before the call";
      if (g_calls->keepOwnRecord) {
        g_calls->own.PfHandle = pfHandle;
        *context = &g_calls->own;
      }
      return g_calls->initialiseResult;
    };
  }

  VekAdapterHandle pf = nullptr;
  PrivateCalls calls;
};

TEST_F(PrivateDispatchTest, EmptySlotsAndBadHandles) {
  VfContext context = {nullptr, pf};
  uint32_t offset = 0;
  uint8_t message[8] = {};
  EXPECT_EQ(_VekEnableQueue(pf, 0, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfReset(&context), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfSendAdminQCmd(&context, nullptr, 0, nullptr, 0, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekVfReceiveAdminQCmd(&context, nullptr, 0, nullptr, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGetOriginalETrackIdOffset(pf, &offset), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekPreserveFeatureConfig(pf, nullptr, 0), VEK_NOT_IMPLEMENTED);

  FillTable();
  // A context that names no live PF, a missing context, a missing message.
  VfContext stale = {nullptr, ForgedHandle()};
  EXPECT_EQ(_VekVfReset(&stale), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekVfReset(nullptr), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekVfSendMessageToPf(&context, nullptr, 4), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekVfSendMessageToVf(pf, 1, nullptr, 4), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekVfSendMessageToVf(ForgedHandle(), 1, message, 4), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekEnableQueue(nullptr, 0, 1), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekGetOriginalETrackIdOffset(ForgedHandle(), &offset), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(calls.vfReset + calls.sendToVf + calls.enableQueue + calls.eTrack, 0);

  EXPECT_EQ(_VekVfReset(&context), VEK_SUCCESS);
  EXPECT_EQ(_VekVfSendMessageToVf(pf, 1, message, 4), VEK_SUCCESS);
  EXPECT_EQ(_VekEnableQueue(pf, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekGetOriginalETrackIdOffset(pf, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 52u);
  EXPECT_EQ(calls.vfReset + calls.sendToVf + calls.enableQueue + calls.eTrack, 4);
}

TEST_F(PrivateDispatchTest, AVfContextIsNeverHandedOutWithAFailure) {
  VfContext* context = reinterpret_cast<VfContext*>(0x1);
  // A PF handle that is not live, then an empty slot 2: nothing stays
  // allocated and the caller gets no context to free.
  EXPECT_EQ(_VekVfInitializeAdapter(ForgedHandle(), 0, &context, 1), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(_VekVfInitializeAdapter(pf, 0, &context, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(_VekVfInitializeAdapter(pf, 0, nullptr, 1), VEK_INVALID_PARAMETER);

  FillTable();
  calls.initialiseResult = VEK_HARDWARE_FAILURE;
  EXPECT_EQ(_VekVfInitializeAdapter(pf, 0, &context, 1), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(context, nullptr);

  // A module that keeps the library's context owns it afterwards.
  calls.initialiseResult = VEK_SUCCESS;
  ASSERT_EQ(_VekVfInitializeAdapter(pf, 2, &context, 1), VEK_SUCCESS);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->PfHandle, pf);
  EXPECT_EQ(_VekVfReset(context), VEK_SUCCESS);
  free(context);

  // A module that puts its own record there: the library's is freed.
  calls.keepOwnRecord = true;
  ASSERT_EQ(_VekVfInitializeAdapter(pf, 3, &context, 1), VEK_SUCCESS);
  EXPECT_EQ(context, &calls.own);
  EXPECT_EQ(calls.initialise, 3);
}

TEST_F(PrivateDispatchTest, ThePageWriteFallsBackToTheGenericOne) {
  uint8_t page[256] = {};
  EXPECT_EQ(_VekAquantiaWritePhyFlashPage(ForgedHandle(), page, sizeof(page), 0),
            VEK_INVALID_ADAPTER_HANDLE);
  // No page writer of the module: the generic one answers.
  VekStatus generic = _VekAquantiaWritePhyFlashPageGeneric(pf, page, sizeof(page), 0);
  EXPECT_EQ(_VekAquantiaWritePhyFlashPage(pf, page, sizeof(page), 0), generic);

  pf->PrivateFunctions->AquantiaWritePhyFlashPage = [](VekAdapterHandle, uint8_t*, uint32_t,
                                                       uint32_t offset) -> VekStatus {
    ++g_calls->page;
    EXPECT_EQ(offset, 0x100u);
    return g_calls->pageResult;
  };
  EXPECT_EQ(_VekAquantiaWritePhyFlashPage(pf, page, sizeof(page), 0x100), VEK_SUCCESS);
  calls.pageResult = VEK_NOT_IMPLEMENTED;  // treated as no writer at all
  EXPECT_EQ(_VekAquantiaWritePhyFlashPage(pf, page, sizeof(page), 0x100), generic);
  EXPECT_EQ(calls.page, 2);
}

}  // namespace
}  // namespace vektest
