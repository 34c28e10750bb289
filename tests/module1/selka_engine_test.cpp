// Module 1's command-block engine on the emulated command unit: the start
// sequence, chaining with the suspend bit, the free count and the reclaim
// of completed blocks, and CSR commands the controller does not take.

#include <string.h>

#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

size_t Count(const std::vector<uint8_t>& commands, uint8_t command) {
  size_t n = 0;
  for (uint8_t c : commands) n += c == command ? 1 : 0;
  return n;
}

TEST_F(SelkaTest, StartRunsANoOperationThenTheAddressAndTheConfiguration) {
  Start();
  ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  ASSERT_GE(selka->executed.size(), 3u);
  EXPECT_EQ(selka->executed[0].command, SELKA_CB_SUSPEND | SELKA_CB_NOP);
  EXPECT_EQ(selka->executed[1].command & 7, SELKA_CB_ADDRESS);
  EXPECT_EQ(selka->executed[2].command & 7, SELKA_CB_CONFIGURE);
  const uint8_t expected[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  EXPECT_EQ(memcmp(selka->individualAddress, expected, 6), 0);
  EXPECT_EQ(selka->commandUnit, emu::SelkaAdapter::CommandUnit::kSuspended);
  EXPECT_EQ(selka->commandBase, 0u);
  EXPECT_EQ(Block()->AdapterStarted, 1);
  EXPECT_EQ(Block()->CommandUnitRunning, 1);
  // A second start changes nothing until a stop.
  size_t commands = selka->commands.size();
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(selka->commands.size(), commands);
  ASSERT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Block()->AdapterStarted, 0);
  EXPECT_EQ(selka->commandUnit, emu::SelkaAdapter::CommandUnit::kIdle);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(selka->configures, 2u);
}

TEST_F(SelkaTest, ACommandBeforeStartLeavesTheRingUntouched) {
  Start();
  ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
  SelkaCbDescriptor* send = Block()->CbToSend;
  std::vector<uint8_t> before = selka->dma.Bytes(send->PhysicalAddress, SELKA_CB_BYTES);
  size_t commands = selka->commands.size();
  uint8_t frame[60] = {};
  EXPECT_EQ(VekTransmitData(handle, frame, 60, nullptr), VEK_ADAPTER_START_REQUIRED);
  EXPECT_EQ(_VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaSetupConfigureCb),
            VEK_ADAPTER_START_REQUIRED);
  EXPECT_EQ(Block()->CbToSend, send);
  EXPECT_EQ(selka->dma.Bytes(send->PhysicalAddress, SELKA_CB_BYTES), before);
  EXPECT_EQ(selka->commands.size(), commands);
}

TEST_F(SelkaTest, EachNewBlockSuspendsAndItsPredecessorLetsGo) {
  Start();
  OpenAndStart();
  size_t resumes = Count(selka->commands, SELKA_CU_RESUME);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    uint8_t frame[64] = {static_cast<uint8_t>(i)};
    SelkaCbDescriptor* written = Block()->CbToSend;
    ASSERT_EQ(VekTransmitData(handle, frame, 64, nullptr), VEK_SUCCESS);
    EXPECT_EQ(Count(selka->commands, SELKA_CU_RESUME), resumes + i + 1);
    EXPECT_NE(CommandWord(written) & SELKA_CB_SUSPEND, 0);
    EXPECT_EQ(CommandWord(written->Previous) & SELKA_CB_SUSPEND, 0);
    EXPECT_EQ(selka->executed.back().address, written->PhysicalAddress);
    EXPECT_EQ(Block()->CbToSend, written->Next);
  }
}

TEST_F(SelkaTest, AFreshRingHasAllButOneFreeAndTheNewestCompleteBlockStays) {
  Start();
  ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
  uint32_t free = 0;
  ASSERT_EQ(VekGetTransmitResourceCount(handle, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 63u);
  // The first block of the command unit, not complete yet as far as the
  // reclaim looks.
  ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekGetTransmitResourceCount(handle, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 62u);

  ASSERT_EQ(VekSetTransmitUnit(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  uint64_t before = Block()->Totals[SELKA_TOTAL_TX_BYTES];
  std::vector<uint8_t> frame(102, 0x5A);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VekTransmitData(handle, frame.data(), 100 + i, nullptr), VEK_SUCCESS);
  }
  SelkaCbDescriptor* newest = Block()->CbToSend->Previous;
  ASSERT_EQ(VekGetTransmitResourceCount(handle, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 62u);
  EXPECT_EQ(Block()->CbToCleanUp, newest);
  EXPECT_EQ(newest->ByteCount, 102u);
  // The two older frames were reclaimed and counted; the newest is not yet.
  EXPECT_EQ(Block()->Totals[SELKA_TOTAL_TX_BYTES] - before, 201u);
  EXPECT_EQ(StatusWord(newest->Previous), 0);
}

TEST_F(SelkaTest, WithTwoFreeBlocksAConfigureIsQueuedAndATransmitRefused) {
  Start();
  ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 4, 0), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  uint32_t free = 0;
  ASSERT_EQ(VekGetTransmitResourceCount(handle, &free), VEK_SUCCESS);
  ASSERT_EQ(free, 2u);
  size_t resumes = Count(selka->commands, SELKA_CU_RESUME);
  uint8_t frame[60] = {};
  EXPECT_EQ(VekTransmitData(handle, frame, 60, nullptr), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Count(selka->commands, SELKA_CU_RESUME), resumes);
  EXPECT_EQ(_VekSelkaExecuteCb(handle, nullptr, 0, _VekSelkaSetupConfigureCb), VEK_SUCCESS);
  EXPECT_EQ(Count(selka->commands, SELKA_CU_RESUME), resumes + 1);
  uint32_t amount = 0;
  ASSERT_EQ(VekGetTxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 4u);
}

TEST_F(SelkaTest, ACommandByteThatStaysBusyTimesOutAndStartCarriesOn) {
  emu::SelkaAdapterConfig config;
  config.commandBusy = true;
  Start(config);
  ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
  uint64_t start = NowUs();
  EXPECT_EQ(_VekSelkaCsrIssueCommand(handle, SELKA_CU_RESUME, 0), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 100u * 5u);
  // The first block's start goes unanswered; the engine's resumes fail.
  EXPECT_EQ(VekStartAdapter(handle), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(Block()->AdapterStarted, 1);
  EXPECT_TRUE(selka->commands.empty());
}

TEST_F(SelkaTest, ResetRunsTheHardwareResetAndStartsAgain) {
  emu::SelkaAdapterConfig config;
  config.phyId = emu::kSelkaPhyLa12A;
  config.revision = 15;
  config.eepromWord3 = 0x0080;  // MDI-X
  Start(config);
  OpenAndStart();
  EXPECT_EQ(selka->phyResetPulses, 1u);
  EXPECT_EQ(selka->portResets, 2u);
  EXPECT_NE(selka->phy->Stored(28) & 0x80, 0);
  EXPECT_EQ(selka->Csr(0) >> 24 & 1, 1u);  // interrupts masked
  ASSERT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(selka->phyResetPulses, 2u);
  EXPECT_EQ(selka->portResets, 4u);
  EXPECT_EQ(Block()->AdapterStarted, 1);
  EXPECT_EQ(selka->configures, 2u);
}

}  // namespace
}  // namespace vektest
