// Module 5's test queues on the emulated controller: start and stop with the
// LAN host-memory cache, the queue enable handshake, ring sizes, the queue
// contexts as programmed, and the statistics.

#include <gtest/gtest.h>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

// Everything over the PF's own admin queue (bit 28: no tools queue for the NVM).
constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                          VEK_ADAPTER_INIT_STOP_OS_DRIVER;

class QuarnTraffic : public QuarnAdapterTest {
 public:
  void Start(emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572)) {
    ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }
  uint64_t NowMs() { return Platform().clock.NowNs() / 1000000; }
};

TEST_F(QuarnTraffic, StartRunsQueueZeroAndReleaseGivesEverythingBack) {
  Start();
  EXPECT_NE(Hw()->hmc_state, 0u);
  EXPECT_TRUE(_VekQuarnIsQueueEnabled(handle, 0, 1));
  EXPECT_TRUE(_VekQuarnIsQueueEnabled(handle, 0, 0));
  EXPECT_FALSE(_VekQuarnIsQueueEnabled(handle, 1, 1));
  EXPECT_EQ(Iface()->TxControl[0].Count, 64u);
  EXPECT_EQ(Iface()->RxControl[0].Count, 64u);
  EXPECT_EQ(quarn->Reg(0x128000), 63u) << "the receive tail behind the last armed descriptor";
  EXPECT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  Release();
  EXPECT_EQ(DmaBlocks(), dmaBefore);
  EXPECT_EQ(Mappings(), mappingsBefore);
}

TEST_F(QuarnTraffic, QueueContextsAsTheControllerReadsThem) {
  Start();
  QuarnRxqContext rx = {};
  ASSERT_EQ(quarn_get_lan_rx_queue_context(Hw(), 0, &rx), QUARN_SUCCESS);
  EXPECT_EQ(rx.base_address_128, Iface()->RxControl[0].RingPhysical >> 7);
  EXPECT_EQ(rx.queue_length, 64u);
  EXPECT_EQ(rx.data_buffer_size_128, 76u) << "9,728-byte buffers";
  EXPECT_EQ(rx.max_frame_size, 15872u) << "5 x 9,728 in the 14-bit field";
  EXPECT_EQ(rx.rx_lsb117, 1u);
  QuarnTxqContext tx = {};
  ASSERT_EQ(quarn_get_lan_tx_queue_context(Hw(), 0, &tx), QUARN_SUCCESS);
  EXPECT_EQ(tx.base_address_128, Iface()->TxControl[0].RingPhysical >> 7);
  EXPECT_EQ(tx.queue_length, 64u);
  EXPECT_EQ(tx.tx_lsb30, 1u);
  EXPECT_EQ(tx.tx_lsb28, 1u);
  EXPECT_EQ(tx.tx_lsb29, 1u);
}

TEST_F(QuarnTraffic, LanHmcSizing) {
  // Transmit contexts of 128 bytes and receive contexts of 32 bytes.
  EXPECT_EQ(quarn_calculate_l2fpm_size(64, 64, 0, 0), 10240u);
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  const size_t before = DmaBlocks();
  // One queue more than the controller allows: refused before any memory.
  EXPECT_EQ(quarn_init_lan_hmc(Hw(), 1537, 64, 0, 0), QUARN_ERR_INVALID_HMC_OBJ_COUNT);
  EXPECT_EQ(DmaBlocks(), before);
  quarn_shutdown_lan_hmc(Hw());
}

TEST_F(QuarnTraffic, EnableAndDisableHandshake) {
  Start();
  // A queue that never comes up: 20 reads 5 ms apart, then 0xC86A1005.
  quarn->config.queueNeverStarts = true;
  uint64_t at = NowMs();
  EXPECT_EQ(_VekQuarnEnableQueue(handle, 3, 1), VEK_QUEUE_ENABLE_FAILED);
  EXPECT_GE(NowMs() - at, 100u);
  EXPECT_LE(NowMs() - at, 110u);
  // An enabled queue is enabled at once, without a new request.
  const size_t writes = quarn->WritesOf(0x100000);
  EXPECT_EQ(_VekQuarnEnableQueue(handle, 0, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->WritesOf(0x100000), writes);
  // A queue that does not go down.
  at = NowMs();
  EXPECT_EQ(_VekQuarnDisableQueue(handle, 0, 0), VEK_QUEUE_DISABLE_FAILED);
  EXPECT_GE(NowMs() - at, 150u);  // 20 x 5 ms and the 50 ms that follow
  quarn->config.queueNeverStarts = false;
  EXPECT_EQ(_VekQuarnDisableQueue(handle, 0, 0), VEK_SUCCESS);
  EXPECT_FALSE(_VekQuarnIsQueueEnabled(handle, 0, 0));
}

TEST_F(QuarnTraffic, AnEnabledQueueKeepsItsMemory) {
  Start();
  ASSERT_TRUE(_VekQuarnIsQueueEnabled(handle, 0, 1));
  EXPECT_EQ(_VekQuarnFreeTransmitResourcesPerQueue(handle, 0), VEK_QUEUE_DISABLE_FAILED);
  EXPECT_NE(Iface()->TxControl[0].Ring, nullptr);
  EXPECT_EQ(_VekQuarnFreeReceiveResourcesPerQueue(handle, 0), VEK_QUEUE_DISABLE_FAILED);
  EXPECT_NE(Iface()->RxControl[0].Ring, nullptr);
  // Freeing all with a queue that will not stop: its ring stays, the call
  // fails, the others are freed.
  quarn->config.queueNeverStarts = true;
  EXPECT_EQ(_VekQuarnFreeTransmitResources(handle), VEK_QUEUE_DISABLE_FAILED);
  EXPECT_NE(Iface()->TxControl[0].Ring, nullptr);
  quarn->config.queueNeverStarts = false;
  EXPECT_EQ(_VekQuarnFreeTransmitResources(handle), VEK_SUCCESS);
  EXPECT_EQ(Iface()->TxControl[0].Ring, nullptr);
}

TEST_F(QuarnTraffic, ReceiveRingSizes) {
  Start();
  struct Case {
    uint32_t asked;
    uint32_t units;
  };
  const Case cases[] = {{40, 64}, {20, 20}, {32, 32}, {33, 64}, {0, 64}, {0xFFFFFFFFu, 64}};
  for (const Case& c : cases) {
    ASSERT_EQ(_VekQuarnAllocateReceiveResourcesPerQueue(handle, c.asked, 5), VEK_SUCCESS);
    EXPECT_EQ(Iface()->RxControl[5].Count, c.units) << c.asked;
    ASSERT_EQ(_VekQuarnFreeReceiveResourcesPerQueue(handle, 5), VEK_SUCCESS);
  }
}

TEST_F(QuarnTraffic, ThirtyTwoByteDescriptorsHalveTheRing) {
  Start();
  ASSERT_EQ(VekSetRxDescriptorType(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(VekGetRxDescriptorType(handle), 1u);
  QuarnRxqContext rx = {};
  ASSERT_EQ(quarn_get_lan_rx_queue_context(Hw(), 0, &rx), QUARN_SUCCESS);
  EXPECT_EQ(rx.queue_length, 32u);
  EXPECT_EQ(rx.descriptor_size_32, 1u);
  EXPECT_EQ(quarn->Reg(0x128000), 31u);
  EXPECT_EQ(VekSetRxDescriptorType(handle, 2), VEK_INVALID_PARAMETER);
}

TEST_F(QuarnTraffic, CurrentQueuesAndTheirLimits) {
  Start();
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 64), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekSetCurrentTxQueue(handle, 2), VEK_SUCCESS);
  EXPECT_EQ(VekGetCurrentTxQueue(handle), 2u);
  EXPECT_TRUE(_VekQuarnIsQueueEnabled(handle, 2, 1)) << "a new current queue is set up and runs";
  EXPECT_NE(Iface()->TxControl[2].Ring, nullptr);
}

TEST_F(QuarnTraffic, BackingPagesWithinTheirTables) {
  Start();
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(Hw());
  ASSERT_NE(info, nullptr);
  const uint32_t sds = info->pages.sd_table.sd_cnt;
  ASSERT_GT(sds, 0u);
  std::vector<uint8_t> buffer(64);
  QuarnBackingPage page = {};
  page.Buffer = buffer.data();
  page.BufferLength = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(_VekQuarnGetBackingPage(handle, sds, 0, &page), VEK_HMC_PAGE_NOT_VALID)
      << "one past the segment table";
  EXPECT_EQ(_VekQuarnGetBackingPage(handle, 0, 512, &page), VEK_HMC_PAGE_NOT_VALID)
      << "one past a page table";
  // The contexts' own segment is there; its page does not fit 64 bytes.
  EXPECT_EQ(_VekQuarnGetBackingPage(handle, 0, 0, &page), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(page.Valid, 1);
  EXPECT_NE(page.Value, 0u);
}

}  // namespace
}  // namespace vektest
