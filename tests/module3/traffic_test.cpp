// Test traffic of module-3 adapters on the emulated DMA engine: ring sizes
// and register programming, the free-descriptor counts and the
// three-descriptor rule, loads and batches, confirms, receive with both
// status-word formats, the blast, the first revision's inverted
// descriptors, loopback round trips, and after every case no enabled ring
// left pointing into freed DMA memory.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/module3/tervo_fixture.h"
#include "vek/src/debug_log.h"

namespace vektest {
namespace {

// Drives transmit and receive through the library's calls and compares three views of the result:
// the returned status, the library's queue structures, and the emulated device's registers and
// sent frames. Up builds a board, notes the DMA blocks in use, opens and starts the adapter and
// turns both units on; a case then works on that adapter, and TearDown releases it and compares
// against the note. Cases steer the device through switches on the DMA engine, such as doneNever,
// and put them back where a later step needs normal behaviour. A ring is resized by freeing,
// allocating and setting up again, in that order.
constexpr uint32_t kTxRx = 0x80000000;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The traffic's debug lines while it lives.
class LogCapture {
 public:
  // text_ and size_ are declared before file_, so their initialisers have run by the time
  // open_memstream gets their addresses. With file_ declared first, the null and zero would be
  // stored over whatever the stream had put there. One capture at a time: the mask is the one
  // setting whose earlier value is kept.
  LogCapture() : file_(open_memstream(&text_, &size_)) {
    savedMask_ = Global_DebugPrintMask;
    Global_DebugPrintMask = VEK_DEBUG_TRAFFIC;
    Global_DebugFilePointer = file_;
    Global_FileDebugPrintEnabled = 1;
  }
  // The debug globals are turned away from file_ before it is closed, so no later debug line
  // reaches a closed stream. The free comes after fclose because closing may still move the buffer
  // and update text_, and open_memstream leaves the buffer to its caller.
  ~LogCapture() {
    Global_DebugPrintMask = savedMask_;
    Global_DebugFilePointer = nullptr;
    Global_FileDebugPrintEnabled = 0;
    fclose(file_);
    free(text_);
  }
  // open_memstream brings text_ and size_ up to date on a flush or close, so the flush has to come
  // before they are read. The result is a copy and stays valid when more is logged.
  std::string Text() {
    fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
  uint32_t savedMask_ = 0;
};

class TrafficTest : public TervoTest {
 public:
  // Opened with transmit and receive set-up, started, both units on; frames
  // come back through a loopback plug unless asked otherwise.
  void Up(const char* preset = "tervo-ta02-sfp", const BoardTweak& tweak = {}, bool plug = true) {
    // Start comes before the block count and the count before Open, so whatever the adapter
    // allocates while opening is above the baseline that TearDown expects to get back to. A second
    // Up in one case takes a new baseline for the new board.
    Start(preset, tweak);
    dmaStart_ = emu::DmaMemory(Platform()).HeldBlocks();
    // The ASSERT lines leave this helper and not the case that called it. The plug is put in last,
    // so it stays out when a step before it fails.
    ASSERT_EQ(Open(kTxRx), VEK_SUCCESS);
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
    ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
    Dma().loopbackPlug = plug;
  }

  // The adapter is released first, because the three checks are about what is left afterwards: no
  // enabled ring in freed memory, no stray device access, and as many DMA blocks as before Open.
  // They need nic and the platform, so the base class's TearDown follows them. A case that does
  // not call Up leaves dmaStart_ at 0 and is thus held to no blocks at all.
  void TearDown() override {
    if (nic && nic->dma) {
      Release();
      EXPECT_EQ(Dma().RingsInFreedMemory(), "");
      EXPECT_EQ(Dma().strayAccesses, 0u) << "the device reached memory no longer held";
      EXPECT_EQ(emu::DmaMemory(Platform()).HeldBlocks(), dmaStart_) << "DMA blocks left";
    }
    TervoTest::TearDown();
  }

  emu::TervoDmaEngine& Dma() { return *nic->dma; }
  TervoTxControlStructure& Tx(uint32_t q = 0) { return Block()->TxQueues[q]; }
  TervoRxControlStructure& Rx(uint32_t q = 0) { return Block()->RxQueues[q]; }

  // Byte i is seed + 7 * i, cut to 8 bits: seed 1 gives 1, 8, 15 and so on. As 7 is odd, a value
  // comes back only after 256 bytes, so a frame that is shifted by a few bytes or cut short does
  // not compare equal.
  static std::vector<uint8_t> Frame(size_t length, uint8_t seed) {
    std::vector<uint8_t> frame(length);
    for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 7);
    return frame;
  }

  // Descriptors are 16 bytes apart, so index 9 is at byte 144 of the ring. The fetch returns the
  // words as they lie in memory: on the board that stores them inverted, the caller sees the
  // inverted values. The index is not checked against DescriptorCount.
  VEK_DESCRIPTOR TxDescriptor(uint32_t index, uint32_t q = 0) {
    VEK_DESCRIPTOR d = {};
    _VekFetchGenericDescriptor(static_cast<uint8_t*>(Tx(q).Ring) + 16 * index, &d, 0, 0);
    return d;
  }
  VEK_DESCRIPTOR RxDescriptor(uint32_t index) {
    VEK_DESCRIPTOR d = {};
    _VekFetchGenericDescriptor(static_cast<uint8_t*>(Rx().Ring) + 16 * index, &d, 0, 0);
    return d;
  }
  // Stands in for the device by placing a finished descriptor in receive queue 0. The words go in
  // as given, so a case for the inverting board has to complement them itself.
  void PutRxDescriptor(uint32_t index, const uint32_t (&words)[4]) {
    VEK_DESCRIPTOR d = {};
    memcpy(&d, words, 16);
    _VekReturnGenericDescriptor(static_cast<uint8_t*>(Rx().Ring) + 16 * index, &d, 0, 0);
  }
  // Copies the descriptor into plain words instead of casting the pointer, which keeps clear of
  // the aliasing rules. n runs from 0 to 3.
  static uint32_t W(const VEK_DESCRIPTOR& d, unsigned n) {
    uint32_t words[4];
    memcpy(words, &d, 16);
    return words[n];
  }

  // Transmits a frame on queue 0 and receives it back.
  void RoundTrip(size_t length, uint8_t seed) {
    std::vector<uint8_t> frame = Frame(length, seed);
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(),
                                               static_cast<uint32_t>(length), 100, nullptr),
              VEK_SUCCESS);
    // The buffer is 64 bytes longer than the frame, so a reported length that is too large shows
    // up in the size check instead of being hidden by the capacity. size carries the capacity in
    // and the received length out, and the buffer is cut to it before the contents are compared.
    std::vector<uint8_t> back(length + 64, 0);
    uint32_t size = static_cast<uint32_t>(back.size()), status = 0;
    ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, &status), VEK_SUCCESS);
    EXPECT_EQ(size, length);
    back.resize(size);
    EXPECT_EQ(back, frame);
    EXPECT_EQ(status & 1, 1u);
  }

 private:
  size_t dmaStart_ = 0;
};

TEST_F(TrafficTest, RingSizesByAmount) {
  Up();
  EXPECT_EQ(Block()->TxQueueCount, 128u);
  struct Case {
    uint32_t amount, tx0, tx1, rx0, buffers;
  } cases[] = {{0, 32, 8, 64, 128}, {kNone, 32, 8, 64, 128}, {13, 16, 16, 16, 13}};
  // 0 and 0xFFFFFFFF both ask for the defaults, 32 descriptors on transmit queue 0, 8 on queue 1
  // and 64 on receive queue 0. An amount of 13 gives rings of 16 on all three, while the buffer
  // pool keeps the exact 13.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // Both sides are freed before each new amount because an allocation leaves rings that already
    // exist as they are. Without this the second and third amounts would find the first one's
    // rings.
    ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
    ASSERT_EQ(VekFreeReceiveResources(handle), VEK_SUCCESS);
    EXPECT_EQ(Tx().Ring, nullptr);
    EXPECT_EQ(Rx().Ring, nullptr);
    EXPECT_EQ(Dma().RingsInFreedMemory(), "") << "freeing left a queue enabled";
    ASSERT_EQ(VekAllocateTransmitResources(handle, c.amount, 0), VEK_SUCCESS);
    ASSERT_EQ(VekAllocateReceiveResources(handle, c.amount, 0), VEK_SUCCESS);
    EXPECT_EQ(Tx(0).DescriptorCount, c.tx0);
    EXPECT_EQ(Tx(1).DescriptorCount, c.tx1);
    EXPECT_EQ(Rx(0).DescriptorCount, c.rx0);
    EXPECT_EQ(Rx(0).BufferCount, c.rx0);
    EXPECT_EQ(Rx(1).Ring, nullptr) << "only receive queue 0 is allocated";
    ASSERT_NE(Tx(0).BufferMap, nullptr);
    // Allocation fills the queue structures and this call programs the device from them, so the
    // register checks below have to follow it. It also leaves all BufferMap entries at 0xFFFFFFFF,
    // which means no buffer is assigned yet.
    ASSERT_EQ(_VekTervoSetupTxRxResources(handle), VEK_SUCCESS);
    for (uint32_t i = 0; i < c.tx0; ++i) EXPECT_EQ(Tx(0).BufferMap[i], kNone);
    EXPECT_EQ(Reg(0x6000), static_cast<uint32_t>(Tx().RingPhysicalAddress));
    // The length registers count bytes at 16 per descriptor: 32 descriptors read 512. Queues are
    // 0x40 apart, so 0x6048 is the same register as 0x6008 for queue 1, where 8 descriptors read
    // 128.
    EXPECT_EQ(Reg(0x6008), c.tx0 * 16);
    EXPECT_EQ(Reg(0x6048), c.tx1 * 16);
    EXPECT_EQ(Reg(0x1000), static_cast<uint32_t>(Rx().RingPhysicalAddress));
    EXPECT_EQ(Reg(0x1008), c.rx0 * 16);
    // The receive tail stops one short of the ring, 63 for 64 descriptors. Head and tail being
    // equal means an empty ring, so one descriptor has to stay outside.
    EXPECT_EQ(Reg(0x1018), c.rx0 - 1);
    EXPECT_NE(Reg(0x1028) & (1u << 25), 0u);
    // The default pool has a buffer per queue, and at least 64.
    EXPECT_EQ(Record()->TxPool.Count, c.buffers);
  }
}

TEST_F(TrafficTest, RegisterDefaultsAndSettings) {
  Up();
  // These checks mask out the bits they are about, so other settings in the same registers may
  // change without failing the case.
  EXPECT_EQ(Reg(0x2100) & 0x3F, 16u) << "16 KB receive buffers";
  EXPECT_EQ(Reg(0x5080) & 0x702, 0x702u);
  EXPECT_EQ(Reg(0x4240) & 0x404, 0x404u);
  EXPECT_EQ(Reg(0x4268) >> 16, 0x4004u);
  EXPECT_EQ(Reg(0xF000) & 0x19000000, 0x19000000u);
  EXPECT_EQ(Reg(0x4A80) & 1, 1u);
  EXPECT_EQ(Reg(0x3000) & 1, 1u);
  // Descriptor types: 2 refused and nothing changed; receive type 1 re-arms
  // the ring with the address in both halves.
  EXPECT_EQ(VekSetTxDescriptorType(handle, 2), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetTxDescriptorType(handle), 0u);
  // Changing the receive type rewrites the descriptors already in the ring, since the two types
  // lay out their words differently. Descriptor 3 is read as a sample: type 1 has the low address
  // half in dword 0 and again in dword 2.
  ASSERT_EQ(VekSetRxDescriptorType(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(VekGetRxDescriptorType(handle), 1u);
  EXPECT_EQ((Reg(0x2100) >> 25) & 3, 1u);
  VEK_DESCRIPTOR armed = RxDescriptor(3);
  EXPECT_EQ(W(armed, 0), static_cast<uint32_t>(Rx().BufferPhysicalAddresses[3]));
  EXPECT_EQ(W(armed, 2), W(armed, 0));
  // Packet buffers: receive mode 3 stored with no register changed;
  // transmit mode 3 refused; receive mode 1 eight equal shares.
  Block()->RxPacketBufferSize = 0x80000;
  // The register is read before the mode 3 call so that the two effects can be told apart: the
  // mode is stored in the block, and the share registers keep their value.
  uint32_t before = Reg(0x3C00);
  EXPECT_EQ(_VekTervoSetNumberOfRxPB(handle, 3), VEK_SUCCESS);
  EXPECT_EQ(Block()->RxPacketBufferCount, 3u);
  EXPECT_EQ(Reg(0x3C00), before);
  EXPECT_EQ(_VekTervoSetNumberOfTxPB(handle, 3), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekTervoSetNumberOfRxPB(handle, 1), VEK_SUCCESS);
  // With a packet buffer of 0x80000 bytes, eight equal shares are 0x10000 each. In mode 2 the
  // first share is 0x20000, a quarter of the whole, and the fifth register at 0x3C10 has its size
  // bits at zero.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Reg(0x3C00 + 4 * i), 0x10000u);
  EXPECT_EQ(_VekTervoSetNumberOfRxPB(handle, 2), VEK_SUCCESS);
  EXPECT_EQ(Reg(0x3C00), 0x20000u);
  EXPECT_EQ(Reg(0x3C10) & 0xFFC00, 0u);
  // Resource methods and pools.
  struct Method {
    uint32_t method;
    uint8_t transmit;
    VekStatus status;
  } methods[] = {{0, 1, VEK_SUCCESS},
                 {2, 0, VEK_SUCCESS},
                 {4, 1, VEK_SUCCESS},
                 {4, 0, VEK_INVALID_PARAMETER},
                 {3, 1, VEK_INVALID_PARAMETER}};
  // Refused methods must not disturb the accepted ones. Transmit takes 0 and then 4 and refuses 3,
  // so 4 is left; receive takes 2 and refuses 4, so 2 is left.
  for (const Method& m : methods)
    EXPECT_EQ(VekSetResourceCalculationMethod(handle, m.method, m.transmit), m.status) << m.method;
  EXPECT_EQ(Record()->TxResourceMethod, 4u);
  EXPECT_EQ(Record()->RxResourceMethod, 2u);
  // The answers are bit sets: 7 is 1 | 2 | 4 and 3 is 1 | 2, which agrees with method 4 being
  // refused for receive above.
  EXPECT_EQ(VekGetSupportedResourceMethods(handle, 1), 7u);
  EXPECT_EQ(VekGetSupportedResourceMethods(handle, 0), 3u);
  uint32_t pools = 0, second = 0;
  uint8_t flag = 0;
  EXPECT_EQ(VekGetNoOfTornuPoolsSupported(handle, &pools, &second, &flag), VEK_SUCCESS);
  EXPECT_EQ(pools, 64u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(flag, 1u);
}

TEST_F(TrafficTest, CurrentQueuesAndTheRingMove) {
  Up();
  // The adapter has 128 transmit queues, numbered 0 to 127, so 128 is the first number out of
  // range.
  EXPECT_EQ(_VekTervoSetCurrentTxQueue(handle, 128), VEK_INVALID_PARAMETER);
  ASSERT_EQ(VekSetCurrentTxQueue(handle, 5), VEK_SUCCESS);
  EXPECT_EQ(VekGetCurrentTxQueue(handle), 5u);
  EXPECT_NE(Reg(0x6028 + 0x40 * 5) & (1u << 25), 0u);
  // Up allocates receive queue 0 alone, so making queue 64 current has to give it a ring first,
  // and this one has 8 descriptors. Its length register is at 0xC000 + 0x1000 + 8 = 0xD008 and
  // reads 8 * 16 = 128 bytes.
  EXPECT_EQ(VekSetCurrentRxQueue(handle, 64), VEK_SUCCESS);
  EXPECT_EQ(Rx(64).DescriptorCount, 8u);
  EXPECT_EQ(Reg(0xC000 + 0x40 * 64 + 0x08), 8u * 16) << "queue 64 is in the second bank";
  // An out-of-range receive queue is reported as an invalid handle here, unlike the transmit call
  // above, which reports an invalid parameter. Callers that tell the two apart depend on it.
  EXPECT_EQ(VekSetCurrentRxQueue(handle, 128), VEK_INVALID_ADAPTER_HANDLE);
  // A move onto a queue with a ring is refused and leaves both intact.
  void* ring0 = Rx(0).Ring;
  // The first number is the queue that gets the ring and the second the queue that gives it up.
  // Queue 64 has had its own ring since it was made current, and taking another would lose that
  // one.
  EXPECT_EQ(_VekTervoMoveAndSetupRxResourcesToQueue(handle, 64, 0), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(Rx(0).Ring, ring0);
  EXPECT_NE(Rx(64).Ring, nullptr);
  // Onto an empty queue: the ring goes over and the queue becomes current.
  EXPECT_EQ(_VekTervoMoveAndSetupRxResourcesToQueue(handle, 3, 0), VEK_SUCCESS);
  EXPECT_EQ(Rx(3).Ring, ring0);
  EXPECT_EQ(Rx(0).Ring, nullptr);
  EXPECT_EQ(VekGetCurrentRxQueue(handle), 3u);
  EXPECT_EQ(Reg(0x1000 + 0x40 * 3), static_cast<uint32_t>(Rx(3).RingPhysicalAddress));
  // Two enabled queues on one ring would both let the device write to the same descriptors, so the
  // move has to stop queue 0.
  EXPECT_EQ(Reg(0x1028) & (1u << 25), 0u) << "the source queue still runs on the moved ring";
  TervoRxControlStructure copy = {};
  EXPECT_EQ(VekGetRxControlStructureForQueue(handle, 3, &copy), VEK_SUCCESS);
  EXPECT_EQ(copy.Ring, ring0);
  EXPECT_EQ(VekGetRxControlStructureForQueue(handle, 200, &copy), VEK_INVALID_PARAMETER);
  // Starts at 1 so that an answer that was not written is noticed. Queue 0 gave its ring to queue
  // 3, yet once it is current again it reports the default 64 descriptors.
  uint32_t amount = 1;
  EXPECT_EQ(VekSetCurrentRxQueue(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(VekGetRxResourceAllocationAmount(handle, &amount), VEK_SUCCESS);
  EXPECT_EQ(amount, 64u);
  EXPECT_EQ(VekDisableRxQueue(handle, 200), VEK_INVALID_PARAMETER);
}

// With 3 free descriptors only one that ends a packet goes; with 2 none.
TEST_F(TrafficTest, ThreeDescriptorRule) {
  Up();
  // Descriptors that are sent do not come back as done, so each transmit lowers the free count for
  // good and the numbers below are exact.
  Dma().doneNever = true;
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 8, 0), VEK_SUCCESS);
  ASSERT_EQ(_VekTervoSetupTransmitStructuresPerQueue(handle, &Tx(), 0), VEK_SUCCESS);
  std::vector<uint8_t> frame = Frame(60, 1);
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(VekTransmitDataOnQueue(handle, 0, frame.data(), 60, nullptr), VEK_SUCCESS);
  uint32_t count = 0;
  ASSERT_EQ(_VekGetTransmitDescriptorCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  // 8 descriptors less 4 in use less 1 that stays empty leaves 3.
  EXPECT_EQ(count, 3u);
  // A flags word of 0 marks a descriptor that does not end its packet, and a null pointer asks for
  // an ordinary complete packet. At 3 free the first is refused and the second goes, which leaves
  // 2, and at 2 the complete packet is refused as well.
  uint32_t notLast = 0;
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, frame.data(), 60, &notLast),
            VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, frame.data(), 60, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, frame.data(), 60, nullptr), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Tx().FreeResources, 2u);
  // A packet beyond a pool buffer is refused before anything is copied.
  ASSERT_EQ(_VekTervoSetupTransmitStructuresPerQueue(handle, &Tx(), 0), VEK_SUCCESS);
  // The packets above still hold their pool buffers because no descriptor was ever done. Setting
  // the ring up again does not stand in for this reset; both are needed for a fresh start.
  ASSERT_EQ(_VekResetAllTransmitBuffers(Record()), VEK_SUCCESS);
  // One byte more than the 16384 of a pool buffer. NextToUse staying 0 shows that no descriptor
  // was used up by the refusal.
  std::vector<uint8_t> big(16385, 0);
  EXPECT_EQ(VekTransmitDataOnQueue(handle, 0, big.data(), 16385, nullptr), VEK_PACKET_TOO_LARGE);
  EXPECT_EQ(Tx().NextToUse, 0u);
}

TEST_F(TrafficTest, ConfirmByDoneBitAndHeadWriteback) {
  Up();
  std::vector<uint8_t> frame = Frame(64, 3);
  struct Case {
    const char* what;
    uint32_t method;
    bool doneNever, pastRing;
    uint32_t wait;
    VekStatus status;
  } cases[] = {
      {"done bit", 1, false, false, 10, VEK_SUCCESS},
      {"head write-back", 4, false, false, 10, VEK_SUCCESS},
      {"wait count 0", 1, false, false, 0, VEK_TRANSMIT_TIMEOUT},
      {"done never comes", 1, true, false, 50, VEK_TRANSMIT_TIMEOUT},
      {"write-back past the ring", 4, false, true, 50, VEK_TRANSMIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The method is set and the ring set up again for each row, so the frame goes into descriptor
    // 0 each time and BufferMap[0] is the entry to look at.
    ASSERT_EQ(VekSetResourceCalculationMethod(handle, c.method, 1), VEK_SUCCESS);
    ASSERT_EQ(_VekTervoSetupTransmitStructuresPerQueue(handle, &Tx(), 0), VEK_SUCCESS);
    Dma().doneNever = c.doneNever;
    Dma().headWritebackPastRing = c.pastRing;
    ASSERT_EQ(_VekTervoTransmitDataOnQueue(handle, 0, frame.data(), 64, nullptr), VEK_SUCCESS);
    EXPECT_EQ(_VekTervoConfirmTransmit(handle, &Tx(), c.wait, 0), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(Tx().BufferMap[0], kNone) << "buffer given back";
    }
    if (c.pastRing) {
      // Starts at 7 so that the 0 must come from the call. The call itself succeeds: a head index
      // beyond the ring is treated as no free descriptors and not as an error.
      uint32_t count = 7;
      EXPECT_EQ(_VekGetTransmitDescriptorCountOnQueue(handle, 0, &count), VEK_SUCCESS);
      EXPECT_EQ(count, 0u) << "a head past the ring gives no resources";
    }
    // The switches go back before the drain, so the next row starts with a device that behaves
    // normally.
    Dma().doneNever = Dma().headWritebackPastRing = false;
    // The loop below empties the receive queue of what the plug brought back, so frames do not
    // pile up over the rows. With null pointers a receive copies nothing and still hands the
    // descriptor back.
    uint32_t received = 0;
    while (VekReceiveDataOnQueue(handle, 0, nullptr, nullptr, nullptr) == VEK_SUCCESS) ++received;
  }
}

// A caller's context descriptor goes out alone and counts as free; the data
// descriptor after it carries the packet.
TEST_F(TrafficTest, CallersDescriptors) {
  Up();
  ASSERT_EQ(VekSetTxDescriptorType(handle, 1), VEK_SUCCESS);
  // With no done bits coming, the free count can stay at 31 only if the context descriptor is
  // counted as free without one. 31 is the full default ring, 32 less the one kept empty.
  Dma().doneNever = true;
  VEK_DESCRIPTOR context = {};
  uint32_t words[4] = {0x0E | 14 << 9, 0, 0x20200000, 0};
  memcpy(&context, words, 16);
  ASSERT_EQ(VekTransmitDescriptorOnQueue(handle, 0, &context), VEK_SUCCESS);
  uint32_t count = 0;
  ASSERT_EQ(_VekGetTransmitDescriptorCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 31u) << "a context descriptor is never waited for";
  Dma().doneNever = false;
  std::vector<uint8_t> frame = Frame(128, 2);
  VEK_DESCRIPTOR data = {};
  uint32_t dataWords[4] = {0, 0, 0x2B300000, 0};
  memcpy(&data, dataWords, 16);
  // The library completes the caller's descriptor in place, and the caller sees the result: 128 is
  // or-ed into dword 2, and dword 3 becomes 128 << 14 = 0x200000. The caller leaves both length
  // fields at zero beforehand.
  ASSERT_EQ(VekTransmitDataAndDescOnQueueAndConfirm(handle, 0, frame.data(), 128, 100, &data),
            VEK_SUCCESS);
  EXPECT_EQ(W(data, 2), 0x2B300000u | 128) << "the length in the caller's descriptor";
  EXPECT_EQ(W(data, 3), 128u << 14) << "and the payload length";
  // One frame for two descriptors: the context descriptor put nothing on the wire.
  ASSERT_EQ(Dma().sent.size(), 1u);
  EXPECT_EQ(Dma().sent[0], frame);
  EXPECT_EQ(VekTransmitDescriptorOnQueue(handle, 0, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(TrafficTest, LoadsAndBatches) {
  Up();
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 8, 0), VEK_SUCCESS);
  ASSERT_EQ(Record()->TxPool.Count, 8u);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 16, 0), VEK_SUCCESS);  // rings stay
  // Rings and pool have to go before the next step, which builds a pool smaller than the ring. The
  // pool is made first and the ring of 16 after it, and the ring allocation then works with the
  // pool it finds.
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  // Ring of 16, pool of 8: ten packets load eight.
  ASSERT_EQ(_VekAllocateTransmitBuffers(Record(), 8, 16384, 0), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateTransmitResources(handle, 16, 0), VEK_SUCCESS);
  ASSERT_EQ(_VekTervoSetupTransmitStructuresPerQueue(handle, &Tx(), 0), VEK_SUCCESS);
  ASSERT_EQ(VekSetCurrentTxQueue(handle, 0), VEK_SUCCESS);  // freeing stopped the queue
  // Ten packets of 100 bytes, packet i filled with the value i + 1, so that a sent frame tells
  // which packet it came from.
  std::vector<uint8_t> packets(10 * 100);
  for (size_t i = 0; i < packets.size(); ++i) packets[i] = static_cast<uint8_t>(i / 100 + 1);
  uint32_t count = kNone;
  {
    // The inner block ends the capture before the rest of the case runs. The text is compared as
    // the library prints it, spelling included.
    LogCapture log;
    ASSERT_EQ(VekLoadPackets(handle, 0, packets.data(), 1000, 100, &count), VEK_SUCCESS);
    EXPECT_NE(log.Text().find("Not enough buffers (8) to transmit all packets (10).Only pakets "
                              "that have assigned buffer will be transmited\n"),
              std::string::npos);
  }
  EXPECT_EQ(count, 16u) << "the ring filled round-robin";
  uint32_t used = 0;
  for (uint32_t i = 0; i < Record()->TxPool.Count; ++i)
    used += Record()->TxPool.Buffers[i].ReferenceCount != 0 ? 1 : 0;
  EXPECT_EQ(used, 8u);
  // Eight buffers serve 16 descriptors in turn, so descriptor 9 uses the buffer of descriptor 1 (9
  // - 8). Frame 9 therefore goes out as 100 bytes of the value 2, the second packet.
  VEK_DESCRIPTOR loaded = TxDescriptor(9);
  EXPECT_EQ(W(loaded, 2), 0x0B000000u | 100);
  EXPECT_EQ(W(loaded, 3) & 1, 1u) << "loaded descriptors count as done until sent";
  EXPECT_EQ(W(loaded, 0),
            static_cast<uint32_t>(Record()->TxPool.Buffers[Tx().BufferMap[1]].PhysicalAddress));
  // A count equal to the ring transmits one less.
  count = 16;
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  // Sending all 16 would bring the tail round to the head, which reads as an empty ring, so 15 is
  // the most one call can hand over.
  EXPECT_EQ(count, 15u);
  EXPECT_EQ(Reg(0x6018), 15u);
  ASSERT_EQ(Dma().sent.size(), 15u);
  EXPECT_EQ(Dma().sent[9], std::vector<uint8_t>(100, 2));
  // An empty pool loads nothing.
  ASSERT_EQ(_VekTervoSetupTransmitStructuresPerQueue(handle, &Tx(), 0), VEK_SUCCESS);
  // Takes all 8 buffers by hand, so the load that follows finds none and has to report it.
  for (uint32_t i = 0; i < 8; ++i)
    ASSERT_NE(_VekGetNextAvailableTransmitBuffer(Record(), 0), kNone);
  count = kNone;
  EXPECT_EQ(VekLoadPackets(handle, 0, packets.data(), 1000, 100, &count), VEK_RESOURCE_UNAVAILABLE);
  // A tail that stays past the ring is not used to address descriptors.
  ASSERT_EQ(_VekResetAllTransmitBuffers(Record()), VEK_SUCCESS);
  // Written straight to the engine, past the library: 40 is beyond a ring of 16. The tail is put
  // back to 0 at the end so that the adapter is released with a valid one.
  Dma().engine().Write(0x6018, 40);
  count = 3;
  EXPECT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_RESOURCE_UNAVAILABLE);
  Dma().engine().Write(0x6018, 0);
}

TEST_F(TrafficTest, ReceiveStatusWords) {
  // The error byte is given to the device and its bits come back rearranged. In the legacy format
  // 0x81 gives 0x43 and 0x1A gives 0x701. In the advanced format the byte is the top of a dword,
  // so 0x61 means bits 24, 29 and 30 and gives 0x823. Bits 4 to 6 of dword 0 count only with bit
  // 15 set: 0x8050 holds 5 there and gives 0x500001, while 0x0050 adds nothing.
  struct Case {
    const char* what;
    uint32_t type;
    uint8_t errors;
    uint32_t dword0, statusExtra;
    uint32_t expected;
  } cases[] = {
      {"legacy clean", 0, 0, 0, 0, 0x1},
      {"legacy error bits 0 and 7", 0, 0x81, 0, 0, 0x1 | 0x2 | 0x40},
      {"legacy error bits 1, 3, 4", 0, 0x1A, 0, 0, 0x1 | 0x100 | 0x200 | 0x400},
      {"advanced clean", 1, 0, 0, 0, 0x1},
      {"advanced error bits 24, 29, 30", 1, 0x61, 0, 0, 0x1 | 0x2 | 0x800 | 0x20},
      {"advanced dword 0 bits 4-6 with bit 15", 1, 0, 0x8050, 0, 0x1 | (5u << 20)},
      {"advanced bits 4-6 without bit 15", 1, 0, 0x0050, 0, 0x1},
  };
  Up();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both directions use the row's format. Setting the receive type also arms the ring anew, so
    // each row starts on descriptors of its own format.
    ASSERT_EQ(VekSetRxDescriptorType(handle, c.type), VEK_SUCCESS);
    ASSERT_EQ(VekSetTxDescriptorType(handle, c.type), VEK_SUCCESS);
    Dma().receiveErrors = c.errors;
    Dma().dword0Extra = c.dword0;
    std::vector<uint8_t> frame = Frame(80, 9);
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 80, 100, nullptr),
              VEK_SUCCESS);
    uint32_t size = 200, status = 0;
    std::vector<uint8_t> back(200);
    VEK_DESCRIPTOR copy = {};
    ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, 0, back.data(), &size, &status, &copy),
              VEK_SUCCESS);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(size, 80u);
    // The length is in the low half of a different dword in each format: dword 3 for advanced,
    // dword 2 for legacy.
    EXPECT_EQ(W(copy, c.type == 1 ? 3 : 2) & 0xFFFF, 80u) << "the descriptor copy";
  }
  // A legacy VLAN tag lands in bits 16-31.
  Dma().receiveErrors = 0;
  Dma().dword0Extra = 0;
  ASSERT_EQ(VekSetRxDescriptorType(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(VekSetTxDescriptorType(handle, 0), VEK_SUCCESS);
  std::vector<uint8_t> frame = Frame(70, 4);
  // The shift binds before the or, so this is 0x01230005. The upper half is the tag, and after the
  // round trip it is in the upper half of the receive status, above bit 0.
  uint32_t flags = 0x0123 << 16 | 0x5;
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 70, 100, &flags),
            VEK_SUCCESS);
  uint32_t status = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, nullptr, nullptr, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 0x01230001u);
  // Nothing received: the descriptor stays armed.
  uint32_t next = Rx().NextToClean;
  EXPECT_EQ(VekReceiveDataOnQueue(handle, 0, nullptr, nullptr, &status), VEK_RESOURCE_UNAVAILABLE);
  EXPECT_EQ(Rx().NextToClean, next);
}

TEST_F(TrafficTest, ReceiveLengthsAndTheGiveBack) {
  Up();
  // A request of 0 bytes copies nothing but gives the descriptor back.
  std::vector<uint8_t> frame = Frame(100, 2);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 100, 100, nullptr),
            VEK_SUCCESS);
  uint32_t count = 0;
  ASSERT_EQ(VekGetReceiveResourceCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 1u);
  // Filled with 0xEE, which makes a copy of even one byte visible, since the frame has other
  // values at the front.
  std::vector<uint8_t> back(100, 0xEE);
  uint32_t size = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, back.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(back, std::vector<uint8_t>(100, 0xEE));
  EXPECT_EQ(Rx().NextToClean, 1u);
  // The tail stood at 63 and moves to 0, the index of the descriptor just given back, so the ring
  // keeps its one descriptor of distance.
  EXPECT_EQ(Reg(0x1018), 0u) << "the descriptor went back through the tail";
  VEK_DESCRIPTOR saved;
  // Arming a descriptor overwrites the length and status the device wrote, so the library keeps
  // the last contents in SaveArea. The copy still shows 100 bytes while dword 3 in the ring is
  // already 0.
  memcpy(&saved, static_cast<uint8_t*>(Rx().SaveArea), 16);
  EXPECT_EQ(W(saved, 2) & 0xFFFF, 100u) << "the last contents are kept";
  EXPECT_EQ(W(RxDescriptor(0), 3), 0u) << "armed again";
  // A packet longer than the maximum packet size is cut to it.
  uint32_t maximum = 0;
  ASSERT_EQ(VekGetMaxPacketSize(handle, &maximum), VEK_SUCCESS);
  ASSERT_EQ(maximum, 0x3E00u);
  // 16000 bytes fit a 16384-byte buffer but exceed the maximum of 0x3E00 = 15872, so the last 128
  // bytes are dropped and the receive still succeeds.
  std::vector<uint8_t> big = Frame(16000, 5);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, big.data(), 16000, 100, nullptr),
            VEK_SUCCESS);
  std::vector<uint8_t> into(20000, 0);
  size = 20000;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, into.data(), &size, nullptr), VEK_SUCCESS);
  EXPECT_EQ(size, maximum);
  EXPECT_EQ(memcmp(into.data(), big.data(), maximum), 0);
  // Head/tail counting: head 2, tail 1 after two give-backs.
  ASSERT_EQ(VekSetResourceCalculationMethod(handle, 2, 0), VEK_SUCCESS);
  ASSERT_EQ(VekGetReceiveResourceCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  // With two frames received and both descriptors given back, the head is 2 and the tail 1, so
  // this method counts 1.
  EXPECT_EQ(count, Reg(0x1010) - Reg(0x1018));
}

TEST_F(TrafficTest, RoundTripsInMacAndPhyLoopback) {
  Up("tervo-ta02-sfp", {}, false);
  // The first exchange is the control: with no plug and no loopback the frame is sent and nothing
  // comes back. Only then do the round trips below prove that the loopback mode does the work.
  std::vector<uint8_t> frame = Frame(60, 1);
  ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 60, 100, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(Dma().sent.size(), 1u);
  uint32_t status = 0;
  ASSERT_EQ(VekReceiveDataOnQueue(handle, 0, nullptr, nullptr, &status), VEK_RESOURCE_UNAVAILABLE);
  ASSERT_EQ(_VekTervoApplyMacLoopbackMode(handle), VEK_SUCCESS);
  // 70 frames on a receive ring of 64, so the positions run over the end and start again. The
  // lengths go from 64 to 133.
  for (int i = 0; i < 70; ++i) RoundTrip(64 + i, static_cast<uint8_t>(i));  // past the ring's end
  // The copper board replaces this one, so TearDown looks at the second board and its baseline.
  Release();
  Up("tervo-ta02-copper", {}, false);
  ASSERT_EQ(_VekTervoApplyPhyLoopbackMode(Record()), VEK_SUCCESS);
  RoundTrip(1514, 7);
  ASSERT_EQ(_VekTervoRevertPhyLoopbackMode(Record()), VEK_SUCCESS);
}

TEST_F(TrafficTest, BlastOnFourQueues) {
  Up();
  // The queue count is kept and lowered to 4 so that the blast spreads over four queues. It goes
  // back after the transmit resources are freed and before they are allocated again, so that the
  // last allocation covers all queues.
  uint32_t queues = Block()->TxQueueCount;
  Block()->TxQueueCount = 4;
  uint32_t total = 1000;
  ASSERT_EQ(VekAllocateTxBlastResources(handle, 100, &total), VEK_SUCCESS);
  // 1000 packets over 4 queues are 250 each; each ring becomes 256, and the total is reported back
  // as 4 * 256 = 1024.
  EXPECT_EQ(total, 1024u);
  for (uint32_t q = 0; q < 4; ++q) EXPECT_EQ(Tx(q).DescriptorCount, 256u);
  // 128-byte slots, 128 per buffer: two buffers per queue.
  EXPECT_EQ(Record()->TxPool.Count, 8u);
  std::vector<uint8_t> packet = Frame(100, 8);
  for (uint32_t i = 0; i < total; ++i)
    ASSERT_EQ(VekLoadBlastPacket(handle, packet.data(), 100), VEK_SUCCESS);
  // Loading fills one queue after another and moves the current queue on, so after the last packet
  // it stands at 4, one past the last queue. A queue has to be chosen again before the blast.
  EXPECT_EQ(VekGetCurrentTxQueue(handle), 4u);
  EXPECT_EQ(VekLoadBlastPacket(handle, packet.data(), 100), VEK_RESOURCE_UNAVAILABLE)
      << "every ring is full";
  VEK_DESCRIPTOR second = TxDescriptor(1, 2);
  // Queue 2 starts at buffer 4, after two buffers each for queues 0 and 1. Its second descriptor
  // points 128 bytes into that buffer, one slot on.
  EXPECT_EQ(W(second, 0), static_cast<uint32_t>(Record()->TxPool.Buffers[4].PhysicalAddress) + 128);
  ASSERT_EQ(VekSetCurrentTxQueue(handle, 2), VEK_SUCCESS);
  uint32_t sent = 0;
  ASSERT_EQ(VekBlastTransmitPackets(handle, 2, &sent), VEK_SUCCESS);
  EXPECT_EQ(sent, 255u);
  EXPECT_EQ(Dma().sent.size(), 255u);
  // A slot larger than a buffer, or a ring beyond its limit, is refused and
  // the default resources come back.
  total = 8;
  EXPECT_EQ(VekAllocateTxBlastResources(handle, 16385, &total), VEK_NOT_ENOUGH_SPACE);
  total = 9000 * 4;
  EXPECT_EQ(VekAllocateTxBlastResources(handle, 64, &total), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(Tx(0).DescriptorCount, 32u);
  EXPECT_EQ(Record()->TxPool.Companion, nullptr);
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  Block()->TxQueueCount = queues;
  ASSERT_EQ(VekAllocateTransmitResources(handle, kNone, 0), VEK_SUCCESS);
}

// The first revision of ta01 stores every descriptor inverted.
TEST_F(TrafficTest, FirstRevisionInvertsDescriptors) {
  Up("tervo-ta01", [](emu::TervoBoard& s) { s.revision = 0; });
  // The load routine is picked per revision through the function table, so this shows that the
  // board was recognised before the descriptors are looked at.
  EXPECT_EQ(Record()->Functions.LoadPackets, &_VekTervoTa01Rev0LoadPackets);
  VEK_DESCRIPTOR armed = RxDescriptor(0);
  // The raw words in memory are complemented: the address reads inverted, and the zero dword 2 of
  // an armed descriptor reads all ones.
  EXPECT_EQ(W(armed, 0), ~static_cast<uint32_t>(Rx().BufferPhysicalAddresses[0]));
  EXPECT_EQ(W(armed, 2), 0xFFFFFFFFu);
  RoundTrip(90, 3);
  // Read back: dword 1 0xFFFFFFF0 is complemented, 0x00000010 taken as it is.
  struct Case {
    uint32_t words[4];
    uint32_t length, status;
  } cases[] = {
      {{0, 0xFFFFFFF0, ~40u, ~0x3u}, 40, 1},
      {{0, 0x00000010, 50, 0x3}, 50, 1},
  };
  for (const Case& c : cases) {
    uint32_t index = Rx().NextToClean;
    // Writes a finished descriptor where the library looks next, as if the device had delivered
    // it. In the first row ~40 and ~3 are turned back into 40 and 3; in the second, 50 and 3 are
    // used as they are.
    PutRxDescriptor(index, c.words);
    uint32_t size = 0, status = 0;
    VEK_DESCRIPTOR copy = {};
    ASSERT_EQ(VekReceiveDataAndDescriptorOnQueue(handle, 0, nullptr, &size, &status, &copy),
              VEK_SUCCESS);
    EXPECT_EQ(W(copy, 2) & 0xFFFF, c.length);
    EXPECT_EQ(status, c.status);
  }
  // A loaded, untransmitted descriptor counts as free; a confirm that never
  // completes times out.
  uint32_t before = 0, after = 0;
  ASSERT_EQ(_VekGetTransmitDescriptorCountOnQueue(handle, 0, &before), VEK_SUCCESS);
  std::vector<uint8_t> packets = Frame(64 * 4, 1);
  uint32_t count = 4;
  ASSERT_EQ(VekLoadPackets(handle, 0, packets.data(), 256, 64, &count), VEK_SUCCESS);
  ASSERT_EQ(_VekGetTransmitDescriptorCountOnQueue(handle, 0, &after), VEK_SUCCESS);
  // Four descriptors were loaded, but the device has not been told of them, so the free count must
  // not drop.
  EXPECT_EQ(after, before);
  ASSERT_EQ(VekTransmitPackets(handle, 0, nullptr, 0, 0, &count), VEK_SUCCESS);
  // One frame from the round trip and the four packets loaded here. The last one is bytes 192 to
  // 255 of the block.
  EXPECT_EQ(Dma().sent.size(), 5u);
  EXPECT_EQ(Dma().sent[4], std::vector<uint8_t>(packets.begin() + 192, packets.end()));
  Dma().doneNever = true;
  std::vector<uint8_t> frame = Frame(60, 1);
  EXPECT_EQ(VekTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), 60, 20, nullptr),
            VEK_TRANSMIT_TIMEOUT);
}

// DMA allocations failing part-way leave nothing behind.
TEST_F(TrafficTest, AllocationFaultsGiveEverythingBack) {
  Up();
  auto helper = emu::HelperDriverModel::Of(Platform());
  ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
  ASSERT_EQ(VekFreeReceiveResources(handle), VEK_SUCCESS);
  // The level with all rings and the pool freed. Each row has to come back to it, whether its
  // allocation succeeded or failed.
  size_t held = emu::DmaMemory(Platform()).HeldBlocks();
  struct Case {
    const char* what;
    unsigned failAt;  // the n-th DMA allocation from now fails
    bool transmit;
    VekStatus status;
  } cases[] = {
      {"pool of 128 stops at 20: partial pool kept", 21, true, VEK_SUCCESS},
      {"pool stops below 8 buffers", 5, true, VEK_RESOURCE_ALLOCATION_FAILED},
      {"queue 1's ring fails", 131, true, VEK_RESOURCE_ALLOCATION_FAILED},
      {"a receive buffer fails", 10, false, VEK_RESOURCE_ALLOCATION_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // dmaAllocations is a running total, so the failing one is given relative to it. With 21,
    // twenty buffers are there when the failure comes, enough to go on with; with 5 there are
    // four, below the minimum of 8. With 131 the 128 buffers are already complete and the failure
    // falls among the rings.
    helper->dmaFailAt = helper->dmaAllocations + c.failAt;
    VekStatus status = c.transmit ? VekAllocateTransmitResources(handle, kNone, 0)
                                  : VekAllocateReceiveResources(handle, kNone, 0);
    helper->dmaFailAt = 0;
    EXPECT_EQ(status, c.status);
    if (!c.transmit) {
      EXPECT_EQ(Rx().Ring, nullptr) << "a failed queue keeps nothing";
    }
    // Both frees run after a failed allocation too, and have to succeed with nothing there to
    // free.
    ASSERT_EQ(VekFreeTransmitResources(handle), VEK_SUCCESS);
    ASSERT_EQ(VekFreeReceiveResources(handle), VEK_SUCCESS);
    EXPECT_EQ(emu::DmaMemory(Platform()).HeldBlocks(), held);
  }
  // Allocating once more shows that the failures left the adapter usable.
  ASSERT_EQ(VekAllocateTransmitResources(handle, kNone, 0), VEK_SUCCESS);
  ASSERT_EQ(VekAllocateReceiveResources(handle, kNone, 0), VEK_SUCCESS);
}

// The device model catches a ring freed under an enabled queue.
TEST_F(TrafficTest, TheEngineSeesRingsInFreedMemory) {
  Up();
  void* ring = Tx().Ring;
  uint64_t physical = Tx().RingPhysicalAddress;
  // Frees the ring behind the library's back while the queue is still enabled, which is the state
  // that TearDown's check exists to report.
  _VekFreeDeviceDmaMemory(handle, ring, __FILE__, __LINE__);
  EXPECT_NE(Dma().RingsInFreedMemory().find("transmit ring 0"), std::string::npos);
  uint64_t dummy = 0;
  // A block of the same size and alignment is expected to land at the same physical address, which
  // the device still has in its register. The assertion matters: at another address the device
  // would go on pointing into freed memory.
  void* again = _VekAllocateDeviceDmaMemory(handle, 32 * 16, 4096, &dummy, __FILE__, __LINE__);
  ASSERT_EQ(dummy, physical);
  // The structure gets the new pointer so that the release frees this block and not the old one.
  Tx().Ring = again;
  EXPECT_EQ(Dma().RingsInFreedMemory(), "");
}

// A VF's test traffic runs on its own queue registers, which its register
// access translates onto the PF's rings; its software counters follow.
TEST_F(TrafficTest, VirtualFunctionRoundTrip) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.vfFunctions = 2; });
  // Counted before the PF is opened, so the last check covers the PF and the VF together.
  size_t dmaBefore = emu::DmaMemory(Platform()).HeldBlocks();
  OpenOk();
  ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
  std::vector<DeviceLocation> list(64);
  uint32_t n = static_cast<uint32_t>(list.size());
  ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list.data(), &n), VEK_SUCCESS);
  VekAdapterHandle vf = nullptr;
  ASSERT_EQ(VekInitializeAdapter(list[0], nullptr, &vf, 0xC0000000), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(vf), VEK_SUCCESS);
  ASSERT_EQ(VekSetReceiveUnit(vf, 1), VEK_SUCCESS);
  // With a queue that does not come up, the call has to give an error and not report success on a
  // dead unit. The same call then works once the switch is off.
  Dma().queueNeverEnables = true;
  EXPECT_EQ(VekSetTransmitUnit(vf, 1), VEK_CANNOT_ENABLE_TRANSMIT);
  Dma().queueNeverEnables = false;
  ASSERT_EQ(VekSetTransmitUnit(vf, 1), VEK_SUCCESS);
  Dma().loopbackPlug = true;
  TervoAdapterInterface* block = _VekTervoInterface(vf);
  EXPECT_EQ(block->RxQueues[0].TailRegister, 0x1018u) << "the VF's own register numbers";
  // The request for type 0 reports success and changes nothing, so the type has to be read back to
  // know what a VF uses.
  EXPECT_EQ(VekSetTxDescriptorType(vf, 0), VEK_SUCCESS);
  EXPECT_EQ(VekGetTxDescriptorType(vf), 1u) << "a VF keeps advanced descriptors";
  std::vector<uint8_t> frame = Frame(200, 6), back(256);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VekTransmitDataOnQueueAndConfirm(vf, 0, frame.data(), 200, 100, nullptr),
              VEK_SUCCESS);
    uint32_t size = 256, status = 0;
    ASSERT_EQ(VekReceiveDataOnQueue(vf, 0, back.data(), &size, &status), VEK_SUCCESS);
    ASSERT_EQ(size, 200u);
    EXPECT_EQ(memcmp(back.data(), frame.data(), 200), 0);
  }
  // Three round trips of 200 bytes: the frame counters stand at 3 and the byte counters at 600.
  EXPECT_EQ(block->Statistics[61], 3u);
  EXPECT_EQ(block->Statistics[63], 600u);
  EXPECT_EQ(block->Statistics[58], 3u);
  EXPECT_EQ(block->Statistics[62], 600u);
  EXPECT_EQ(block->Statistics[79], 600u);
  // The VF goes before the PF, whose device carries the VF's rings.
  EXPECT_EQ(VekReleaseAdapter(vf), 0u);
  EXPECT_EQ(Dma().RingsInFreedMemory(), "");
  Release();
  EXPECT_EQ(emu::DmaMemory(Platform()).HeldBlocks(), dmaBefore);
}

}  // namespace
}  // namespace vektest
