// Module 6's hardware layer over the emulated endpoint: the shared layer's
// bus information, vector count, queue stop and statistics; the physical
// function's reset, SR-IOV division, VLAN runs, logical ports, rates, MAC and
// faults; the virtual function's queues, MAC and reset.

#include <string.h>

#include <memory>

#include "tests/module6/sulto_fixture.h"
#include "tests/support/extended_capability.h"

namespace sultotest {
namespace {

using HwLayersTest = SultoTest;

// Link status carries the speed code in bits 0 to 3 and the width in bits 4 to 9: 0x1083 is code 3
// and 8 lanes, so 8000 and 8. Code 4 is reported as speed 0. The MSI-X control word holds the
// table size less one in its low 11 bits: 0x003F means 64, and 0x07FF means 2048, which is cut to
// 256.
TEST_F(HwLayersTest, BusInformationAndVectorCountFromTheExpressWords) {
  struct Case {
    uint16_t linkStatus;
    uint16_t msix;
    uint32_t width;
    uint32_t speed;
    uint16_t vectors;
  } cases[] = {
      {0x1083, 0x07FF, 8, 8000, 256},
      {0x1084, 0x003F, 8, 0, 64},
      {0x1011, 0x0000, 1, 2500, 1},
      {0x1032, 0x00FF, 0, 5000, 256},  // three lanes are no width
  };
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkStatus);
    emu::SultoDeviceConfig config = Pf();
    config.linkStatus = c.linkStatus;
    config.msixControl = c.msix;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    SultoHw* hw = Hw(h);
    EXPECT_EQ(hw->bus_width, c.width);
    EXPECT_EQ(hw->bus_speed, c.speed);
    // The capability values are the same for each case, since the cases change only the link
    // status and the MSI-X word.
    EXPECT_EQ(hw->bus_width_cap, 8u);
    EXPECT_EQ(hw->bus_speed_cap, 8000u);
    EXPECT_EQ(hw->bus_payload_cap, 2u);
    EXPECT_EQ(hw->bus_payload, 2u);
    EXPECT_EQ(hw->msix_vector_count, c.vectors);
  }
}

// One budget of about 1000 polls covers the whole run of queues. With 3 reads each, 256 queues
// need 768 and finish; with 5 they need 1280 and run out. A budget for each queue would let the
// second case succeed, so the two rows pin the sharing. The -1 row stands for an enable that stays
// set.
TEST_F(HwLayersTest, QueueStopSharesOneBudgetOfPolls) {
  struct Case {
    int reads;  // reads each queue's enable still shows after it was cleared
    SultoStatus status;
  } cases[] = {{3, SULTO_SUCCESS}, {5, SULTO_ERR_QUEUES_BUSY}, {-1, SULTO_ERR_QUEUES_BUSY}};
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reads);
    emu::SultoDeviceConfig config = Pf();
    config.queueDisableReads = c.reads;
    config.address = {0, 0, slot++, 0};
    std::shared_ptr<emu::SultoDevice> device = Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    // A queue's registers repeat every 64 words; 0x8006 is its transmit control word and 0x4000
    // the enable bit.
    for (uint32_t q = 0; q < 256; ++q) device->Poke(0x8006 + 64 * q, 0x4000);
    uint64_t start = platform.clock.NowNs();
    EXPECT_EQ(sulto_disable_queues_generic(Hw(h), 256), c.status);
    // 20 ms is generous for one budget of about 1 ms, but far below the 256 ms that 1000 polls for
    // each of 256 queues would take.
    EXPECT_LT(platform.clock.NowNs() - start, 20000000u) << "about 1000 polls of 1 us";
    // Also holds in the busy cases: running out of polls must not leave a later queue without its
    // enable cleared.
    EXPECT_EQ(device->Peek(0x8006 + 64 * 255) & 0x4000, 0u);
  }
}

// The disable setting of -1 would keep an enabled queue busy for good, so success here shows that
// the absent queues were left out. An absent queue's all-ones word has the enable bit 0x4000 set,
// and a plain test of that bit would take it for running.
TEST_F(HwLayersTest, AbsentQueuesAndZeroQueuesStopAtOnce) {
  emu::SultoDeviceConfig config = Pf();
  config.queues = 4;
  config.queueDisableReads = -1;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  // Opening the adapter reads register 0 too, so the flush is measured as a difference from this
  // count.
  const auto opened = device->Reads(0);
  EXPECT_EQ(sulto_disable_queues_generic(Hw(), 0), SULTO_SUCCESS);
  EXPECT_EQ(device->Reads(0), opened + 1) << "the flush read happens for 0 queues too";
  // Queues 4 and up read all ones and never count as busy.
  EXPECT_EQ(sulto_disable_queues_generic(Hw(), 128), SULTO_SUCCESS);
}

// The order of the checks matters to a caller. A control word of all ones is taken as a missing
// device and gives success with "not ready", not a request for a reset. A reset is asked for when
// transmit was ready but the enable bit 0x4000 is gone, or when a check is pending and the mailbox
// has not connected.
TEST_F(HwLayersTest, HostStateFromQueueZeroAndTheMailbox) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoHw* hw = Hw();
  struct Case {
    const char* name;
    uint32_t control;  // transmit queue 0's control word
    uint8_t pending;
    uint8_t transmitReady;
    SultoStatus status;
    bool ready;
  } cases[] = {
      {"device gone", 0xFFFFFFFF, 0, 0, SULTO_SUCCESS, false},
      {"nothing changed", 0x4000, 0, 1, SULTO_SUCCESS, true},
      {"transmit lost while started", 0, 0, 1, SULTO_ERR_RESET_NEEDED, false},
      {"mailbox never connected", 0x4000, 1, 1, SULTO_ERR_RESET_NEEDED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Poke(0x8006, c.control);
    hw->host_state_pending = c.pending;
    hw->transmit_ready = c.transmitReady;
    // Seeded with the opposite of the expected answer, so a call that writes nothing fails the
    // row.
    bool ready = !c.ready;
    EXPECT_EQ(sulto_get_host_state_generic(hw, &ready), c.status);
    EXPECT_EQ(ready, c.ready);
  }
  // A switch that is not ready leaves the answer alone.
  device->config.switchReady = false;
  bool ready = true;
  // This is the state of the last row, which made the generic check ask for a reset. Success here
  // shows that the physical function's version looks at the switch first and returns before
  // reaching the generic check.
  hw->host_state_pending = 1;
  EXPECT_EQ(sulto_get_host_state_pf(hw, &ready), SULTO_SUCCESS);
  EXPECT_TRUE(ready);
}

// The counter is split over two registers, so the low word can wrap between two reads. The code
// reads high, low, high and repeats until the high words agree: 1 then 2 differ, 2 then 2 match,
// which makes three reads of the high word and two of the low. Pairing the first high word with a
// wrapped low one would be off by 2^32.
TEST_F(HwLayersTest, CountersOf48BitsAreReadUntilTheHighWordHolds) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  device->Poke(0x800A, 0x10);
  device->Script(0x800B, {1, 2, 2});
  SultoHwStat stat = {};
  EXPECT_EQ(sulto_read_hw_stats_48b(Hw(), 0x800A, &stat), (2ull << 32) + 0x10);
  EXPECT_EQ(device->Reads(0x800B), 3u);
  EXPECT_EQ(device->Reads(0x800A), 2u);

  // The base moves by an increase, carrying into the high word.
  stat.base = 0xFFFFFFF0;
  stat.high = 1;
  // The argument is an increase and not a new reading: 0xFFFFFFF0 + 0x20 is 0x100000010, so the
  // base keeps 0x10 and the carry raises the high word from 1 to 2.
  sulto_update_hw_base_48b(&stat, 0x20);
  EXPECT_EQ(stat.base, 0x10u);
  EXPECT_EQ(stat.high, 2u);
}

// A queue can pass to another owner, and its counters then include traffic that is not ours. The
// owner is remembered with the bases, and a difference is added only if the owner read now is the
// remembered one.
TEST_F(HwLayersTest, QueueCountsGrowOnlyWhileTheOwnerStays) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoQueueStats q = {};
  auto counters = [&](uint32_t owner, uint32_t packets, uint32_t bytes) {
    device->Poke(0x8007, owner);
    device->Poke(0x8009, packets);
    device->Poke(0x800A, bytes);
    sulto_update_hw_stats_tx_q(Hw(), &q, 0);
  };
  counters(0x3F, 100, 1000);  // first sight: bases only
  EXPECT_EQ(q.tx_packets.count, 0u);
  EXPECT_EQ(q.tx_packets.base, 100u);
  // The packet counter's high field does not hold a high word here. It keeps the owner, 0x3F, with
  // the top bit set to mark the entry as bound.
  EXPECT_EQ(q.tx_packets.high, 0x8000003Fu);
  counters(0x3F, 150, 1600);
  EXPECT_EQ(q.tx_packets.count, 50u);
  EXPECT_EQ(q.tx_bytes.count, 600u);
  counters(0x05, 170, 1700);  // another owner: the increase is not ours
  EXPECT_EQ(q.tx_packets.count, 50u);
  EXPECT_EQ(q.tx_packets.base, 170u);
  // Unbinding and one update leave the counts and rebase.
  sulto_unbind_hw_stats_q(&q, 0, 1);
  // The owner is still 0x05, so without the unbinding this update would have added 200 - 170 = 30
  // packets. It must be treated as a first sight instead.
  counters(0x05, 200, 2000);
  EXPECT_EQ(q.tx_packets.count, 50u);
  EXPECT_EQ(q.tx_bytes.base, 2000u);
}

// A resetReads of 2 fails just as -1 does, so the code does not keep polling a slow reset. DMA
// that stays busy has a status of its own, which lets a caller tell it from a failed reset.
TEST_F(HwLayersTest, ResetOfThePhysicalFunction) {
  struct Case {
    int resetReads;
    unsigned dmaBusy;
    SultoStatus status;
  } cases[] = {{1, 0, SULTO_SUCCESS},
               {2, 0, SULTO_ERR_RESET_FAILED},
               {-1, 0, SULTO_ERR_RESET_FAILED},
               {1, 1, SULTO_ERR_DMA_BUSY}};
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resetReads * 10 + static_cast<int>(c.dmaBusy));
    emu::SultoDeviceConfig config = Pf();
    config.resetReads = c.resetReads;
    config.address = {0, 0, slot++, 0};
    std::shared_ptr<emu::SultoDevice> device = Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    // Set after the open, so that the busy DMA meets the reset under test and not the opening of
    // the adapter.
    device->config.dmaBusyReads = c.dmaBusy;
    if (c.dmaBusy != 0) device->Script(0x20C3, {0x88});
    EXPECT_EQ(sulto_reset_hw(Hw(h)), c.status);
    // Expected in the failing cases as well, so this register's value must not depend on the reset
    // having succeeded.
    EXPECT_EQ(device->Peek(0x7), 0x55555555u);
  }
  // A function gone from the bus reads its reset status as all ones: that
  // is no function out of reset.
  emu::SultoDeviceConfig config = Pf();
  config.address = {0, 0, slot, 0};
  std::shared_ptr<emu::SultoDevice> device = Add(config);
  VekAdapterHandle h = nullptr;
  ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
  // The function leaves the bus after a normal open, because the reset needs an adapter that was
  // set up.
  device->function->FallOffBus();
  EXPECT_EQ(sulto_reset_hw(Hw(h)), SULTO_ERR_RESET_FAILED);
}

// The ARI hierarchy bit is read from the SR-IOV capability where the
// extended capability list has it; without the capability or the bit a PF
// serves 7 VFs.
TEST_F(HwLayersTest, TheAriHierarchyIsReadWhereTheSrIovCapabilityIs) {
  // Bit 4 (0x0010) of the SR-IOV control word is the ARI hierarchy bit and raises the capacity
  // from 7 to 64. The last row sets the bit but hides the capability, so code that read a fixed
  // offset would wrongly answer 64.
  struct Case {
    const char* name;
    bool moved;
    uint16_t control;
    bool capability;
    uint16_t capacity;
  } cases[] = {
      {"moved", true, 0x0010, true, 64},
      {"moved, no ARI", true, 0x0000, true, 7},
      {"no capability", false, 0x0010, false, 7},
  };
  uint8_t slot = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::SultoDeviceConfig config = Pf();
    config.address = {0, 0, slot++, 0};
    config.sriovControl = c.control;
    std::shared_ptr<emu::SultoDevice> device = Add(config);
    emu::PciFunction& function = *device->function;
    if (c.moved) {
      // Capability 0x10 is SR-IOV. Moving it to 0x300 means that only a walk along the capability
      // list finds its control word.
      ASSERT_TRUE(test_support::MoveExtendedCapability(function, 0x10, 0x300, 0x40));
    }
    // Rewrites the header as capability 0x000B, version 1, with a next offset of 0. The list ends
    // there and SR-IOV is no longer in it.
    if (!c.capability) function.Set32(0x188, 0x000Bu | 1u << 16);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    ASSERT_EQ(sulto_init_hw(Hw(h)), SULTO_SUCCESS);
    EXPECT_EQ(Hw(h)->vf_capacity, c.capacity);
  }
}

// The VFs' queues are taken from the top of the 256: 8 VFs with 16 each start at 256 - 8 * 16 =
// 128. The map at 0x2800 gives each VF a stride that may be longer than its queues, and the
// surplus slots point at its first queue, so a slot there still leads to that VF.
TEST_F(HwLayersTest, VirtualFunctionsDivideQueuesVectorsAndMapSlots) {
  OpenPf(0);
  SultoHw* hw = Hw();
  ASSERT_EQ(sulto_init_hw(hw), SULTO_SUCCESS);
  EXPECT_EQ(hw->vf_capacity, 64);
  std::shared_ptr<emu::SultoDevice> device = emu::FindSultoDevice(platform, {0, 0, 4, 0});

  ASSERT_EQ(sulto_iov_assign_resources_pf(hw, 8, 8), SULTO_SUCCESS);
  EXPECT_EQ(sulto_queues_per_pool(hw), 16);
  EXPECT_EQ(sulto_vectors_per_pool(hw), 32);
  EXPECT_EQ(sulto_vf_queue_index(hw, 0), 128);
  EXPECT_EQ(device->Peek(0x2800), 128u);
  EXPECT_EQ(device->Peek(0x2800 + 15), 143u);
  EXPECT_EQ(device->Peek(0x2800 + 16), 128u) << "the rest of VF 0's stride";
  EXPECT_EQ(device->Peek(0x2800 + 256), 144u) << "VF 1's stride starts at 256";
  // Queue 130 belongs to VF 0. The VF number stands in the low bits and again from bit 10, both 0
  // here; 0x40 marks a VF's queue and the VLAN begins at bit 16.
  EXPECT_EQ(device->Peek(0x8007 + 64 * 130), 0u | 0x40u | 0u | (hw->default_vlan << 16));
  // Queue 150 is 22 past the first VF queue, which with 16 to a pool makes it VF 1's.
  EXPECT_EQ(device->Peek(0x4006 + 64 * 150), 0x100u | 1u << 2);

  ASSERT_EQ(sulto_iov_assign_resources_pf(hw, 9, 9), SULTO_SUCCESS);
  EXPECT_EQ(sulto_queues_per_pool(hw), 8);
  // Nine VFs no longer fit with 16 queues each and get 8. VF 0 starts at 256 - 72 = 184 and VF 1
  // at 192, while the map stride shrinks from 256 to 32 slots.
  EXPECT_EQ(device->Peek(0x2800 + 32), 256u - 9 * 8 + 8) << "stride 32";
  // 65 is over the capacity of 64. In the next call the first count, 4, exceeds the second, 3,
  // which is refused as well.
  EXPECT_EQ(sulto_iov_assign_resources_pf(hw, 3, 65), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_iov_assign_resources_pf(hw, 4, 3), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(hw->vf_count, 9) << "a refused division changes nothing";
}

// Each function's link register names the last unmasked vector of the function before it, so
// masked vectors at the end of a range drop out of the chain. With vectors 200 to 255 masked, the
// PF's last is 199.
TEST_F(HwLayersTest, InterruptModeratorsSkipMaskedVectors) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoHw* hw = Hw();
  auto link = [&](uint32_t vector) { return device->Peek(0x12800 + 2 * vector); };
  for (uint32_t v = 200; v < 256; ++v) device->Poke(0x11003 + 4 * v, 1);
  ASSERT_EQ(hw->mac_ops.update_int_moderator(hw), SULTO_SUCCESS);
  EXPECT_EQ(link(256), 199u);
  EXPECT_EQ(link(0), 199u) << "no VFs: link 0 too";
  EXPECT_EQ(device->Peek(0x12000), 0x400u);

  ASSERT_EQ(sulto_init_hw(hw), SULTO_SUCCESS);
  ASSERT_EQ(sulto_iov_assign_resources_pf(hw, 2, 2), SULTO_SUCCESS);
  EXPECT_EQ(sulto_vf_vector_index(hw, 1), 288);
  // VF 0 has vectors 256 to 287 and VF 1 has 288 to 319. Masking 280 to 287 leaves 279 as VF 0's
  // last, while VF 1 keeps 319.
  for (uint32_t v = 280; v < 288; ++v) device->Poke(0x11003 + 4 * v, 1);
  ASSERT_EQ(sulto_iov_assign_int_moderator_pf(hw, 0), SULTO_SUCCESS);
  EXPECT_EQ(link(288), 279u) << "VF 0's last unmasked vector, linked from VF 1's first";
  ASSERT_EQ(sulto_iov_assign_int_moderator_pf(hw, 1), SULTO_SUCCESS);
  EXPECT_EQ(link(0), 319u) << "the last VF's goes to link 0";
  EXPECT_EQ(sulto_iov_assign_int_moderator_pf(hw, 2), SULTO_ERR_BAD_PARAMETER);
}

// The VF finds its address in its first queue's two base address words, which are free to carry it
// only while the queue is stopped. The queue is enabled beforehand so that the call has to stop it
// first. The mailbox is initialised but not connected in this test.
TEST_F(HwLayersTest, ADefaultMacGoesIntoAClosedVfsFirstQueue) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoHw* hw = Hw();
  ASSERT_EQ(sulto_init_hw(hw), SULTO_SUCCESS);
  ASSERT_EQ(sulto_iov_assign_resources_pf(hw, 2, 2), SULTO_SUCCESS);
  SultoVfInfo vf = {};
  ASSERT_EQ(sulto_pfvf_mbx_init(hw, &vf.mailbox, sulto_iov_msg_data_pf, 1), SULTO_SUCCESS);
  vf.vf_index = 1;
  vf.switch_vlan = 0x123;
  const uint8_t mac[6] = {0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF};
  memcpy(vf.mac_addr, mac, 6);
  uint32_t first = sulto_vf_queue_index(hw, 1);
  device->Poke(0x8006 + 64 * first, 0x4000);
  ASSERT_EQ(sulto_iov_assign_default_mac_vlan_pf(hw, &vf), SULTO_SUCCESS);
  // The last three bytes, BE EF FF, sit above a zero byte here, and the first three, 00 DE AD, sit
  // below 0xFF in the next word. VirtualFunctionQueuesMacAndReset reads the same form from the
  // VF's side.
  EXPECT_EQ(device->Peek(0x8000 + 64 * first), 0xBEEFFF00u);
  EXPECT_EQ(device->Peek(0x8001 + 64 * first), 0xFF00DEADu);
  EXPECT_EQ(device->Peek(0x8007 + 64 * first), 1u | 0x40u | 1u << 10 | 0x123u << 16);
  EXPECT_EQ(device->Peek(0x2800 + 256), first) << "the map slot is back";
  // A queue that will not stop.
  device->config.queueDisableReads = -1;
  device->Poke(0x8006 + 64 * first, 0x4000);
  EXPECT_EQ(sulto_iov_assign_default_mac_vlan_pf(hw, &vf), SULTO_ERR_DMA_BUSY);
  // The failing path must restore the map slot too, or the VF's traffic would stay directed
  // elsewhere after the error.
  EXPECT_EQ(device->Peek(0x2800 + 256), first);
  vf.vf_index = 2;
  EXPECT_EQ(sulto_iov_assign_default_mac_vlan_pf(hw, &vf), SULTO_ERR_BAD_PARAMETER);
}

TEST_F(HwLayersTest, GlobalCountersFollowQueueZerosOwner) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  auto stats = std::make_unique<SultoHwStats>();
  // Zeroed counts and owner make the first update a first sight, which takes bases and adds
  // nothing.
  memset(stats.get(), 0, sizeof(SultoHwStats));
  auto update = [&](uint32_t owner, uint32_t value) {
    device->Poke(0x8007, owner);
    device->Poke(0x3803, value);
    sulto_update_hw_stats(Hw(), stats.get());
  };
  update(0x3F, 100);
  EXPECT_EQ(stats->global[3].count, 0u);
  update(0x3F, 130);
  EXPECT_EQ(stats->global[3].count, 30u);
  update(0x05, 200);  // another owner: only the bases move
  EXPECT_EQ(stats->global[3].count, 30u);
  EXPECT_EQ(stats->global[3].base, 200u);
  // Takes new bases under the present owner while the counts stay: the base is 200, so the next
  // reading of 210 adds 10 to the 30 already counted.
  sulto_rebind_hw_stats(Hw(), stats.get());
  update(0x05, 210);
  EXPECT_EQ(stats->global[3].count, 40u);
}

// The VLAN argument packs a run: the low half is the first VLAN and the high half how many more
// follow. 0x00050010 covers VLANs 16 to 21, bits 16 to 21 of word 0, or 0x003F0000. 0x0002001F
// starts at 31 and crosses into word 1.
TEST_F(HwLayersTest, VlanRunsSetTheirBitsAndStopAtTheTableEnd) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoHw* hw = Hw();
  EXPECT_EQ(sulto_update_vlan(hw, 0x00050010, 0, true), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x14000), 0x003F0000u);
  EXPECT_EQ(device->Peek(0x14001), 0u);
  EXPECT_EQ(sulto_update_vlan(hw, 0x0002001F, 0, true), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x14000), 0x803F0000u);
  EXPECT_EQ(device->Peek(0x14001), 0x3u);
  // Clears VLANs 16 to 19 and must leave 20, 21 and 31, which are in the same word.
  EXPECT_EQ(sulto_update_vlan(hw, 0x00030010, 0, false), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x14000), 0x80300000u);

  // A run past VLAN 4095 ends with the table: the next VSI's stays.
  EXPECT_EQ(sulto_update_vlan(hw, 0x00050FFE, 0, true), SULTO_SUCCESS);
  // 4096 VLANs fill 128 words for one VSI. Of the six VLANs asked for from 4094, only 4094 and
  // 4095 exist: bits 30 and 31 of word 127.
  EXPECT_EQ(device->Peek(0x14000 + 127), 0xC0000000u);
  EXPECT_EQ(device->Peek(0x14000 + 128), 0u);
  // The start VLAN, 4096, is out of range. The two calls after it fail on the run length, 0x1000,
  // and on the VSI, 65.
  EXPECT_EQ(sulto_update_vlan(hw, 0x1000, 0, true), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_update_vlan(hw, 0x10000010, 0, true), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_update_vlan(hw, 0x10, 65, true), SULTO_ERR_BAD_PARAMETER);
}

// The map's upper half is a mask and its lower half the value to match. The mask must be one
// unbroken run of bits reaching the top, and must not be empty; the value may have no bits outside
// it. So 0xFF007001 fails on bit 0, 0xF0F07000 on the gap and 0x00007000 on its empty mask.
TEST_F(HwLayersTest, LogicalPortMapsMustBeARunOfMaskBits) {
  OpenPf(0);
  SultoHw* hw = Hw();
  struct Case {
    uint32_t map;
    SultoStatus status;
  } cases[] = {{0xFF007000, SULTO_SUCCESS},
               {0xFF007001, SULTO_ERR_BAD_PARAMETER},
               {0xF0F07000, SULTO_ERR_BAD_PARAMETER},
               {0x00007000, SULTO_ERR_BAD_PARAMETER},
               {0x80008000, SULTO_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    // Reset for each case, so a refused message can be seen to leave the old map in place.
    hw->dglort_map = 0xFFFF;
    // An attribute is a header word, here ID 1 with a length of 4 bytes from bit 20, followed by
    // its data.
    uint32_t attr[2] = {1u | 4u << 20, c.map};
    SultoTlvResults results = {};
    results.attr[1] = attr;
    EXPECT_EQ(sulto_msg_lport_map_pf(hw, &results, &hw->mailbox), c.status);
    EXPECT_EQ(hw->dglort_map, c.status == SULTO_SUCCESS ? c.map : 0xFFFFu);
  }
  hw->dglort_map = 0xFF007000;
  // Masked with 0xFF00, 0x7012 gives 0x7000 and matches; 0x7112 gives 0x7100 and does not.
  EXPECT_TRUE(sulto_glort_valid_pf(hw, 0x7012));
  EXPECT_FALSE(sulto_glort_valid_pf(hw, 0x7112));
}

// The rate field is 128/125 of the rate: 1000 gives 1024. For 8000 that would be 8192, but the
// interval bits drop from 0x100000 to 0x80000 and the field halves with them, to 4096. A rate of 0
// fills the field with 0xFFFF.
TEST_F(HwLayersTest, RateLimitsOfAVirtualFunction) {
  emu::SultoDeviceConfig config = Pf();
  config.linkStatus = 0x1083;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  SultoHw* hw = Hw();
  ASSERT_EQ(sulto_init_hw(hw), SULTO_SUCCESS);
  ASSERT_EQ(sulto_iov_assign_resources_pf(hw, 2, 2), SULTO_SUCCESS);
  EXPECT_EQ(sulto_iov_configure_tc_pf(hw, 1, 1000), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x2080 + 1), 1024u | 0x100000u);
  EXPECT_EQ(device->Peek(0x2040 + 1), 0x10000u);
  EXPECT_EQ(sulto_iov_configure_tc_pf(hw, 1, 8000), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x2080 + 1), 4096u | 0x80000u);
  EXPECT_EQ(sulto_iov_configure_tc_pf(hw, 1, 0), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x2080 + 1), 0xFFFFu | 0x80000u);
  EXPECT_EQ(sulto_iov_configure_tc_pf(hw, 1, 100001), SULTO_ERR_BAD_PARAMETER);
  // Two VFs are assigned, so index 2 is the first one out of range.
  EXPECT_EQ(sulto_iov_configure_tc_pf(hw, 2, 1000), SULTO_ERR_BAD_PARAMETER);
}

// The address is spread over two words, each with a guard byte that must be 0xFF: the top byte of
// the low word and the bottom byte of the high word. The last two rows break one guard each. In
// alternate mode zero words still give success and a fixed address, so the guards do not apply
// there.
TEST_F(HwLayersTest, MacAddressOfThePhysicalFunction) {
  struct Case {
    uint32_t altMode;
    uint32_t low;
    uint32_t high;
    SultoStatus status;
    uint8_t mac[6];
  } cases[] = {
      {0, 0xFF563412, 0x0012ABFF, SULTO_SUCCESS, {0x00, 0x12, 0xAB, 0x56, 0x34, 0x12}},
      {1, 0, 0, SULTO_SUCCESS, {0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF}},
      {0, 0xFF563412, 0x0012AB00, SULTO_ERR_BAD_MAC_ADDRESS, {}},
      {0, 0x00563412, 0x0012ABFF, SULTO_ERR_BAD_MAC_ADDRESS, {}},
  };
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low ^ c.high ^ c.altMode);
    emu::SultoDeviceConfig config = Pf();
    config.altMode = c.altMode;
    config.macLow = c.low;
    config.macHigh = c.high;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(0, config, &h), VEK_SUCCESS);
    EXPECT_EQ(sulto_read_mac_addr(Hw(h)), c.status);
    if (c.status == SULTO_SUCCESS) {
      EXPECT_EQ(memcmp(Hw(h)->permanent_mac, c.mac, 6), 0);
      EXPECT_EQ(memcmp(Hw(h)->current_mac, c.mac, 6), 0);
    }
  }
}

// A fault record is four words: address low, address high, specific information, and a word with
// the valid bit 0x8000, the function and the type. High word 2 and low word 0x1000 make
// 0x200001000. Taking a record clears its valid bit, so a second call finds nothing.
TEST_F(HwLayersTest, FaultRecordsAreTakenAndCleared) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  device->Poke(0x8, 0x1000);
  device->Poke(0x9, 0x2);
  device->Poke(0xA, 0xABCD);
  device->Poke(0xB, 0xC012);  // valid, the PF's, type 0x12
  device->Poke(0x13, 0x8000 | 5u << 8 | 0x3);
  SultoFault fault = {};
  EXPECT_EQ(sulto_get_fault(Hw(), 0x8, &fault), SULTO_SUCCESS);
  EXPECT_EQ(fault.address, 0x200001000ull);
  EXPECT_EQ(fault.spec_info, 0xABCDu);
  EXPECT_EQ(fault.type, 0x12);
  EXPECT_EQ(fault.func, 0);
  EXPECT_EQ(device->Peek(0xB) & 0x8000, 0u);
  EXPECT_EQ(sulto_get_fault(Hw(), 0x8, &fault), SULTO_ERR_BAD_PARAMETER) << "already taken";
  EXPECT_EQ(sulto_get_fault(Hw(), 0x10, &fault), SULTO_SUCCESS);
  // Function 0 is the PF, so a VF is reported as its number plus one.
  EXPECT_EQ(fault.func, 6) << "VF 5";
  EXPECT_EQ(fault.type, 3);
  // 0x9 lies inside the first record and is not where one begins.
  EXPECT_EQ(sulto_get_fault(Hw(), 0x9, &fault), SULTO_ERR_BAD_PARAMETER);
}

TEST_F(HwLayersTest, VirtualFunctionQueuesMacAndReset) {
  emu::SultoDeviceConfig config = Vf();
  // The VF counts its queues from these values: the fourth repeats the first, which ends the count
  // at 3.
  config.vfDescCache = {0x50000, 0x50008, 0x50010, 0x50000};
  std::shared_ptr<emu::SultoDevice> device = Add(config);
  // The PF has left the VF's settings in queue 0's registers. They have to be in place before
  // sulto_init_hw and sulto_read_mac_addr read them.
  device->Poke(0x8000, 0xBEEFFF00);
  device->Poke(0x8001, 0xFF00DEAD);
  device->Poke(0x8007, 0x00640000);  // VLAN 100
  device->Poke(0x8002, 3u << 9);
  ASSERT_EQ(Open(0, config, &handle), VEK_SUCCESS);
  SultoHw* hw = Hw();
  EXPECT_EQ(hw->mac_type, 2u);
  // The adapter's type is the module number 6 in the upper half with the hardware layer's type, 2,
  // below it.
  EXPECT_EQ(Adapter()->MacType, 0x60002u);
  ASSERT_EQ(sulto_init_hw(hw), SULTO_SUCCESS);
  EXPECT_EQ(hw->queue_count, 3);
  EXPECT_EQ(hw->default_vlan, 100);
  EXPECT_EQ(hw->interrupt_scale, 3);
  ASSERT_EQ(sulto_read_mac_addr(hw), SULTO_SUCCESS);
  const uint8_t mac[6] = {0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF};
  EXPECT_EQ(memcmp(hw->permanent_mac, mac, 6), 0);
  EXPECT_EQ(sulto_reset_hw(hw), SULTO_SUCCESS);
  // Queue 2 is the last of the three. The address words must be rewritten when the queues stop,
  // since a later sulto_read_mac_addr takes the address from that form.
  EXPECT_EQ(device->Peek(0x4000 + 64 * 2), 0xBEEFFF00u) << "stop puts the MAC form back";
  device->config.vfResetStuck = true;
  EXPECT_EQ(sulto_reset_hw(hw), SULTO_ERR_RESET_FAILED);
  // The operations a VF does not have.
  SultoFault fault = {};
  EXPECT_EQ(sulto_get_fault(hw, 0x8, &fault), SULTO_NOT_SUPPORTED);
}

// Opening succeeds and the lack of queues shows up only in sulto_init_hw, so a caller has to check
// that status before using the queue count.
TEST_F(HwLayersTest, AVirtualFunctionWithoutQueueRegistersHasNoQueues) {
  emu::SultoDeviceConfig config = Vf();
  config.vfDescCache.clear();
  Add(config);
  ASSERT_EQ(Open(0, config, &handle), VEK_SUCCESS);
  EXPECT_EQ(sulto_init_hw(Hw()), SULTO_ERR_NO_QUEUES);
  EXPECT_EQ(Hw()->queue_count, 0);
  EXPECT_EQ(sulto_read_mac_addr(Hw()), SULTO_ERR_BAD_MAC_ADDRESS);
}

// An rss_len of 2 gives 2^2 = 4 queues to a VSI and a vsi_len of 1 gives 2 VSIs, so queues 0 to 3
// carry glort 0x7000 and 4 to 7 carry 0x7001.
TEST_F(HwLayersTest, GlortDecoderFromItsConfiguration) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  SultoDglortCfg cfg = {};
  cfg.glort = 0x7000;
  cfg.queue_base = 0;
  cfg.index = 1;
  cfg.rss_len = 2;
  cfg.vsi_len = 1;
  cfg.shared_len = 0;
  ASSERT_EQ(sulto_configure_dglort_map(Hw(), &cfg), SULTO_SUCCESS);
  EXPECT_EQ(device->Peek(0x38 + 1), 2u << 24 | 1u << 4);
  // The mask is shifted left by one bit to 0xFFFE, so glorts 0x7000 and 0x7001 both match this
  // entry. Index 1 selects the entry in both tables.
  EXPECT_EQ(device->Peek(0x30 + 1), (0xFFFF0000u << 1) | 0x7000u);
  // Two VSIs of four queues: glorts 0x7000 and 0x7001.
  EXPECT_EQ(device->Peek(0x800D + 64 * 3), 0x7000u);
  EXPECT_EQ(device->Peek(0x400E + 64 * 4), 0x7001u);
  cfg.vsi_len = 7;
  EXPECT_EQ(sulto_configure_dglort_map(Hw(), &cfg), SULTO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sulto_configure_dglort_map(Hw(), nullptr), SULTO_ERR_BAD_PARAMETER);
}

}  // namespace
}  // namespace sultotest
