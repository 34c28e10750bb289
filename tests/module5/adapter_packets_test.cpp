// Module 5's test packets on the emulated controller: the descriptor
// engine finds the rings through the LAN HMC's segment tables and queue
// contexts, so a packet that comes back shows the whole chain right.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                          VEK_ADAPTER_INIT_STOP_OS_DRIVER;

std::vector<uint8_t> Frame(uint32_t length, uint8_t seed, uint16_t etherType = 0x0800) {
  std::vector<uint8_t> f(length);
  for (uint32_t i = 0; i < length; ++i) f[i] = static_cast<uint8_t>(seed + i);
  f[12] = static_cast<uint8_t>(etherType >> 8);
  f[13] = static_cast<uint8_t>(etherType);
  return f;
}

class QuarnPackets : public QuarnAdapterTest {
 public:
  void SetUp() override {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }
  VEK_DESCRIPTOR DataDescriptor() {
    VEK_DESCRIPTOR d = {};
    const uint64_t qw1 = 0x70;  // last, report status, always-set bit
    memcpy(&d.PartTwo, &qw1, 8);
    return d;
  }
};

TEST_F(QuarnPackets, APacketComesBackThroughTheMacLoopback) {
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 1), 1);
  std::vector<uint8_t> frame = Frame(128, 0x10);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 128, 10, nullptr),
            VEK_SUCCESS);
  std::vector<uint8_t> back(2048, 0);
  uint32_t size = static_cast<uint32_t>(back.size());
  uint32_t status = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_SUCCESS);
  EXPECT_EQ(size, 128u);
  EXPECT_EQ(status & 1, 1u) << "end of packet";
  EXPECT_EQ(memcmp(back.data(), frame.data(), 128), 0);
  size = static_cast<uint32_t>(back.size());
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_RESOURCE_UNAVAILABLE)
      << "nothing more came";
}

TEST_F(QuarnPackets, FreeDescriptorsAreCountedLoweredByTwo) {
  uint32_t free = 0;
  ASSERT_EQ(_VekQuarnGetTransmitDescriptorCountOnQueue(handle, 0, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 62u);
  // Nothing is taken off the ring: five free descriptors count as three.
  quarn->config.txPaused = true;
  VEK_DESCRIPTOR d = DataDescriptor();
  uint64_t qw1 = 0x70 | 64ull << 34;
  memcpy(&d.PartTwo, &qw1, 8);
  for (int i = 0; i < 59; ++i) {
    VEK_DESCRIPTOR copy = d;
    ASSERT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &copy), VEK_SUCCESS) << i;
  }
  ASSERT_EQ(_VekQuarnGetTransmitDescriptorCountOnQueue(handle, 0, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 3u);
  // Three still take a last descriptor; four free then count as two, too
  // few for another.
  VEK_DESCRIPTOR copy = d;
  ASSERT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &copy), VEK_SUCCESS);
  ASSERT_EQ(_VekQuarnGetTransmitDescriptorCountOnQueue(handle, 0, &free), VEK_SUCCESS);
  EXPECT_EQ(free, 2u);
  EXPECT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &copy), VEK_RESOURCE_UNAVAILABLE);
}

TEST_F(QuarnPackets, AContextDescriptorAloneDoesNotMoveTheTail) {
  const size_t tails = quarn->WritesOf(0x108000);
  VEK_DESCRIPTOR context = {};
  const uint64_t qw1 = 0x1;
  memcpy(&context.PartTwo, &qw1, 8);
  ASSERT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &context), VEK_SUCCESS);
  EXPECT_EQ(quarn->WritesOf(0x108000), tails);
  VEK_DESCRIPTOR data = DataDescriptor();
  ASSERT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &data), VEK_SUCCESS);
  EXPECT_EQ(quarn->WritesOf(0x108000), tails + 1);
  EXPECT_EQ(quarn->Reg(0x108000), 2u);
}

TEST_F(QuarnPackets, TooLongAPacketIsRefused) {
  std::vector<uint8_t> frame = Frame(9729, 0);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, frame.data(), 9729, nullptr), VEK_PACKET_TOO_LARGE);
}

TEST_F(QuarnPackets, ConfirmSwitchesToTheExtendedWaitThenGivesUp) {
  quarn->config.txPaused = true;
  std::vector<uint8_t> frame = Frame(64, 0);
  const uint64_t at = Platform().clock.NowNs();
  EXPECT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 64, 50, nullptr),
            VEK_TRANSMIT_TIMEOUT);
  const uint64_t waitedUs = (Platform().clock.NowNs() - at) / 1000;
  EXPECT_GE(waitedUs, 490u);  // 10 x 50 tries of 1 us
  EXPECT_LT(waitedUs, 2000u);
}

TEST_F(QuarnPackets, ReceiveStatusWords) {
  struct Case {
    emu::QuarnRxWriteBack writeBack;
    uint32_t descriptorType;
    uint32_t status;
  };
  emu::QuarnRxWriteBack vlan;
  vlan.vlan1 = 0x0123;
  emu::QuarnRxWriteBack vlan2 = vlan;
  vlan2.vlan2 = 0x0456;
  emu::QuarnRxWriteBack rss;
  rss.filter = 3;
  rss.packetType = 26;
  rss.rssHash = 0xCAFE;
  emu::QuarnRxWriteBack error;
  error.errors = 0x1;
  const Case cases[] = {
      {{}, 0, 0x1},
      {vlan, 0, 0x01230001},
      {vlan2, 1, 0x04560001},  // tag 2 in place of tag 1 on 32-byte descriptors
      {rss, 0, 0x1 | 1u << 23},
      {error, 0, 0x100001},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(VekSetRxDescriptorType(handle, c.descriptorType), VEK_SUCCESS);
    ASSERT_TRUE(emu::QuarnReceiveFrame(*quarn, 0, Frame(64, 1), c.writeBack));
    std::vector<uint8_t> back(256);
    uint32_t size = 256, status = 0;
    ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_SUCCESS);
    EXPECT_EQ(status, c.status) << std::hex << c.status;
  }
}

TEST_F(QuarnPackets, LinkLayerDiscoveryFramesAreSkippedUpToFour) {
  for (uint8_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(emu::QuarnReceiveFrame(*quarn, 0, Frame(64, i, 0x88CC)));
  }
  ASSERT_TRUE(emu::QuarnReceiveFrame(*quarn, 0, Frame(64, 9)));
  std::vector<uint8_t> back(256);
  uint32_t size = 256, status = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_SUCCESS);
  EXPECT_EQ(back[0], 4) << "the fifth such frame is handed back";
  size = 256;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_SUCCESS);
  EXPECT_EQ(back[0], 9);
}

TEST_F(QuarnPackets, LoadedPacketsGoOutTogether) {
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 1), 1);
  std::vector<uint8_t> packets;
  for (uint8_t i = 0; i < 4; ++i) {
    std::vector<uint8_t> f = Frame(100, static_cast<uint8_t>(0x40 * i));
    packets.insert(packets.end(), f.begin(), f.end());
  }
  uint32_t count = 4;
  ASSERT_EQ(VekLoadPackets(handle, 0, packets.data(), 400, 100, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 4u);
  const size_t tails = quarn->WritesOf(0x108000);
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(quarn->WritesOf(0x108000), tails + 1) << "one tail write for the batch";
  uint32_t received = 0;
  ASSERT_EQ(VekGetReceiveResourceCountOnQueue(handle, 0, &received), VEK_SUCCESS);
  EXPECT_EQ(received, 4u);
}

}  // namespace
}  // namespace vektest
