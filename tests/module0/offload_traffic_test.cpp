// Offloads on looped test traffic: the IPv4 header checksum inserted from
// the context descriptor the offload fields asked for (extended and
// advanced formats), and receive-side scaling spreading frames over the
// queues by a hash computed here from the published key.

#include <string.h>

#include "emulator/nic/gelda/gelda_dma_model.h"
#include "tests/module0/offload_fixture.h"

namespace geldatest {
namespace {

// An Ethernet frame with an IPv4 header (checksum left 0) and a TCP header
// of the given ports.
std::vector<uint8_t> TcpFrame(uint8_t lastAddressByte, uint16_t sourcePort, uint16_t destPort) {
  std::vector<uint8_t> f(14 + 20 + 20 + 26, 0);
  const uint8_t header[14] = {0x02, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0x02, 0x08, 0x00};
  memcpy(f.data(), header, 14);
  uint8_t* ip = f.data() + 14;
  ip[0] = 0x45;
  ip[3] = static_cast<uint8_t>(f.size() - 14);
  ip[8] = 64;
  ip[9] = 6;
  const uint8_t addresses[8] = {10, 0, 0, 1, 192, 168, 7, lastAddressByte};
  memcpy(ip + 12, addresses, 8);
  uint8_t* tcp = ip + 20;
  tcp[0] = static_cast<uint8_t>(sourcePort >> 8);
  tcp[1] = static_cast<uint8_t>(sourcePort);
  tcp[2] = static_cast<uint8_t>(destPort >> 8);
  tcp[3] = static_cast<uint8_t>(destPort);
  tcp[12] = 0x50;
  for (size_t i = 54; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i);
  return f;
}

// The IP header's checksum as a receiver checks it: the header's words,
// checksum included, sum to 0xFFFF.
bool HeaderChecksumHolds(const std::vector<uint8_t>& f) {
  uint32_t sum = 0;
  for (size_t i = 14; i < 34; i += 2) sum += f[i] << 8 | f[i + 1];
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return sum == 0xFFFF;
}

// The hash of the input bytes: bit i of the input set adds key bits i to
// i + 31.
uint32_t KeyedHash(const std::vector<uint8_t>& input) {
  auto keyBit = [](size_t i) -> uint32_t {
    return i < 320 ? VekRssRandomKey[i / 8] >> (7 - i % 8) & 1 : 0;
  };
  uint32_t hash = 0;
  for (size_t i = 0; i < 8 * input.size(); ++i) {
    if ((input[i / 8] >> (7 - i % 8) & 1) == 0) continue;
    uint32_t slice = 0;
    for (size_t k = 0; k < 32; ++k) slice = slice << 1 | keyBit(i + k);
    hash ^= slice;
  }
  return hash;
}

class OffloadTrafficTest : public OffloadTest {
 public:
  void StartLooped(uint8_t slot) {
    OpenAt(slot);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetTxDescriptorType(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetRxDescriptorType(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekGeldaSetupTxRxResources(Adapter()), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    uint32_t rctl = 0;
    VekReadMacRegister32(handle, 0x0100, &rctl);
    VekWriteMacRegister32(handle, 0x0100, (rctl & ~0xC0u) | 0x40);
  }

  emu::GeldaDmaModel* Dma() { return Device(2, at, 0)->Behaviour<emu::GeldaDmaModel>(); }
};

TEST_F(OffloadTrafficTest, TheContextDescriptorGoesFirstAndTheChecksumIsInserted) {
  struct Case {
    uint8_t slot;
    uint32_t contextKind;
  } cases[] = {{kGa09, 0x20000000}, {kGa15, 0x20200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.slot});
    StartLooped(c.slot);
    ASSERT_EQ(VekSetOffloadMode(handle, 0x51), VEK_SUCCESS);
    PacketContextInfo p = {};
    p.KindFlags = 1;
    p.MacHeaderLength = 14;
    p.IpHeaderLength = 20;
    p.IpType = 1;
    p.L4Type = 1;
    uint16_t ipChecksumOffset = 10;
    memcpy(reinterpret_cast<uint8_t*>(&p) + 26, &ipChecksumOffset, 2);
    ASSERT_EQ(VekUpdatePacketContextInfo(handle, &p), VEK_SUCCESS);
    std::vector<uint8_t> frame = TcpFrame(9, 1000, 80);
    ASSERT_FALSE(HeaderChecksumHolds(frame));
    GeldaTxControlStructure& tx = _VekGeldaInterface(Adapter())->TxControl[0];
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                               static_cast<uint32_t>(frame.size()), 10, nullptr),
              VEK_SUCCESS);
    EXPECT_EQ(tx.NextAvailable, 2u);  // context, then data
    VEK_DESCRIPTOR first;
    _VekFetchGenericDescriptor(tx.Ring, &first, 2, 0);
    EXPECT_EQ(Word(first, 2) & 0x20F00000, c.contextKind);
    ASSERT_FALSE(Dma()->sent.empty());
    const std::vector<uint8_t>& out = Dma()->sent.back();
    EXPECT_TRUE(HeaderChecksumHolds(out));
    std::vector<uint8_t> expect = frame;
    expect[24] = out[24];
    expect[25] = out[25];
    EXPECT_EQ(out, expect);  // nothing else touched
    std::vector<uint8_t> got(256);
    uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
    VEK_DESCRIPTOR d;
    ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, 0, got.data(), &size, &flags, &d),
              VEK_SUCCESS);
    got.resize(size);
    EXPECT_EQ(got, out);
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTrafficTest, RssPutsEachFlowOnTheQueueItsHashSelects) {
  StartLooped(kGa17);  // member 64, eight queues
  for (uint32_t q = 7; q <= 7; --q) ASSERT_EQ(VekSetCurrentRxQueue(handle, q), VEK_SUCCESS);
  ASSERT_EQ(VekSetOffloadMode(handle, 0x50 | 0x1000000), VEK_SUCCESS);
  std::set<uint32_t> used;
  for (uint16_t port = 1000; port < 1016; ++port) {
    SCOPED_TRACE(port);
    std::vector<uint8_t> frame = TcpFrame(static_cast<uint8_t>(port), port, 80);
    std::vector<uint8_t> input(frame.begin() + 26, frame.begin() + 34);
    input.insert(input.end(), frame.begin() + 34, frame.begin() + 38);
    uint32_t hash = KeyedHash(input);
    uint32_t queue = (hash & 0x7F) % 8;
    used.insert(queue);
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                               static_cast<uint32_t>(frame.size()), 10, nullptr),
              VEK_SUCCESS);
    std::vector<uint8_t> got(256);
    uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
    VEK_DESCRIPTOR d;
    ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, queue, got.data(), &size, &flags, &d),
              VEK_SUCCESS);
    got.resize(size);
    EXPECT_EQ(got, frame);
    EXPECT_EQ(flags >> 23 & 0xF, 1u);  // hashed as TCP
    EXPECT_EQ(Adapter()->LastRssHash, hash);
  }
  EXPECT_GT(used.size(), 3u);  // the flows do spread
  EXPECT_EQ(Dma()->framesMissed, 0u);
  // With RSS off everything lands on queue 0 again, unhashed.
  ASSERT_EQ(VekSetOffloadMode(handle, 0x50), VEK_SUCCESS);
  std::vector<uint8_t> frame = TcpFrame(1, 1, 2);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                             static_cast<uint32_t>(frame.size()), 10, nullptr),
            VEK_SUCCESS);
  std::vector<uint8_t> got(256);
  uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
  VEK_DESCRIPTOR d;
  ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, 0, got.data(), &size, &flags, &d),
            VEK_SUCCESS);
  EXPECT_EQ(flags >> 23 & 0xF, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

// A frame with an 802.1Q tag before the IPv4 EtherType.
std::vector<uint8_t> TaggedFrame(uint16_t tag) {
  std::vector<uint8_t> f = TcpFrame(3, 4000, 80);
  const uint8_t header[4] = {0x81, 0x00, static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag)};
  f.insert(f.begin() + 12, header, header + 4);
  return f;
}

// Sends one frame and takes what queue 0 (or the one given) received.
VekStatus LoopOne(VekAdapterHandle handle, const std::vector<uint8_t>& frame,
                  std::vector<uint8_t>* got, VEK_DESCRIPTOR* d, uint32_t queue = 0) {
  std::vector<uint8_t> copy = frame;
  VekStatus status = VekTransmitDataOnQueueAndConfirm(
      handle, 0, copy.data(), static_cast<uint32_t>(copy.size()), 10, nullptr);
  if (status != VEK_SUCCESS) return status;
  got->assign(256, 0);
  uint32_t size = static_cast<uint32_t>(got->size()), flags = 0;
  status = VekReceiveDataAndDescriptorOnQueue(handle, queue, got->data(), &size, &flags, d);
  got->resize(status == VEK_SUCCESS ? size : 0);
  return status;
}

TEST_F(OffloadTrafficTest, VlanFilteringDropsUnlistedIdsAndStripsTheTag) {
  StartLooped(kGa17);
  ASSERT_EQ(VekSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  std::vector<uint8_t> got;
  VEK_DESCRIPTOR d;
  // Id 5 is listed: the frame comes without its tag, the tag in the
  // descriptor.
  ASSERT_EQ(LoopOne(handle, TaggedFrame(0x2005), &got, &d), VEK_SUCCESS);
  EXPECT_EQ(got, TcpFrame(3, 4000, 80));
  EXPECT_EQ(Word(d, 3) >> 16, 0x2005u);
  EXPECT_NE(Word(d, 2) & 0x08, 0u);
  // Id 33 is not (table word 1 is cleared).
  EXPECT_EQ(_VekGeldaIsVlanIdEnabled(handle, 33), 0);
  EXPECT_EQ(LoopOne(handle, TaggedFrame(33), &got, &d), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Dma()->framesFiltered, 1u);
  // Without filtering the frame passes as it was sent.
  ASSERT_EQ(VekSetupVlanFiltering(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(LoopOne(handle, TaggedFrame(33), &got, &d), VEK_SUCCESS);
  EXPECT_EQ(got, TaggedFrame(33));
  EXPECT_EQ(Word(d, 2) & 0x08, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

TEST_F(OffloadTrafficTest, AnEtherTypeFilterSteersItsFramesToItsQueue) {
  StartLooped(kGa16);
  ASSERT_EQ(VekSetCurrentRxQueue(handle, 2), VEK_SUCCESS);
  ASSERT_EQ(VekSetCurrentRxQueue(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(VekEnableEth2FilterRx(handle, 2, 1, 0x88F7, 1), VEK_SUCCESS);
  std::vector<uint8_t> timing = TcpFrame(1, 1, 1);
  timing[12] = 0x88;
  timing[13] = 0xF7;
  std::vector<uint8_t> got;
  VEK_DESCRIPTOR d;
  ASSERT_EQ(LoopOne(handle, timing, &got, &d, 2), VEK_SUCCESS);
  EXPECT_EQ(got, timing);
  ASSERT_EQ(LoopOne(handle, TcpFrame(1, 1, 1), &got, &d, 0), VEK_SUCCESS);
  EXPECT_EQ(got, TcpFrame(1, 1, 1));
  // Switched off, the filter steers nothing.
  ASSERT_EQ(VekEnableEth2FilterRx(handle, 2, 1, 0x88F7, 0), VEK_SUCCESS);
  ASSERT_EQ(LoopOne(handle, timing, &got, &d, 0), VEK_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
