// Module 4's link, loopback and statistics.

#include <string.h>

#include "tests/module4/vardo_fixture.h"

namespace vardotest {
namespace {

// Both helpers call Start first, so a test that uses one again works on a newly configured card
// and has to take its handle anew.
class VardoLinkTest : public VardoTest {
 protected:
  VekAdapterHandle OpenPort(const emu::VardoCardConfig& config, unsigned port, uint32_t flags,
                            bool helper = true) {
    Start(config, helper);
    return OpenOrFail(port, flags);
  }
  // Ten-gigabit ports get their firmware running.
  VekAdapterHandle Running(const emu::VardoCardConfig& config, unsigned port) {
    VekAdapterHandle handle = OpenPort(config, port, kNoTraffic, false);
    // An ASSERT would not compile here, since it returns without a value and this method returns a
    // handle. A failed reset is therefore recorded and the test goes on.
    EXPECT_EQ(_VekVardoResetPhy(handle), VEK_SUCCESS);
    // 100 * 1000000 ns is 100 ms of the emulated clock, which passes without real waiting.
    Platform().clock.Advance(100 * 1000000ull);  // past the firmware's ready time
    return handle;
  }
};

// A SerDes port needs no firmware start, so the link can be queried straight after the open.
TEST_F(VardoLinkTest, TheLinkOfASerdesPort) {
  for (bool up : {true, false}) {
    SCOPED_TRACE(up);
    emu::VardoCardConfig config = WithPhys(1, 1);
    config.ports[1].link = up;
    VekAdapterHandle handle = OpenPort(config, 1, kNoTraffic, false);
    LinkState state = {};
    // The state is filled in even when the status is an error: the checks below expect a media
    // type and cleared link fields from a call that returned no link.
    EXPECT_EQ(VekGetLinkState(handle, &state), up ? VEK_SUCCESS : VEK_ADAPTER_NO_LINK);
    EXPECT_EQ(state.LinkEstablished, up ? 1 : 0);
    EXPECT_EQ(state.MediaPresent, up ? 1 : 0);
    EXPECT_EQ(state.LinkSpeedDuplex, up ? 0x80u : 0u);
    // The media type does not depend on the link, unlike the speed, which falls to 0 when the link
    // is down.
    EXPECT_EQ(state.MediaType, 3u);
    EXPECT_EQ(state.LoopbackMode, 0u);
    uint32_t capabilities = 0;
    // Capabilities describe what the port can do, so they stay at 0x80 while the link is down.
    EXPECT_EQ(VekGetLinkCapabilities(handle, &capabilities), VEK_SUCCESS);
    EXPECT_EQ(capabilities, 0x80u);
  }
  // Only all four status bits and both latched nibbles make a link.
  emu::VardoCardConfig config = WithPhys(1, 1);
  VekAdapterHandle handle = OpenPort(config, 0, kNoTraffic, false);
  // 0x7 sets three of the four status bits. The config has the link up, so the missing bit alone
  // makes the query fail.
  card->SetIndexed(0x280C, 0x7);
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_ADAPTER_NO_LINK);
  card->SetIndexed(0x280C, 0xF);
  // With the status bits complete again, the latched nibbles are at fault: bits 24 to 27 hold 0xF,
  // but bits 16 to 19 hold 0xE, one bit short.
  card->SetIndexed(0x2800, 0x0F0E0000);
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_ADAPTER_NO_LINK);
}

// A card that left the bus is no port without link: the query says it
// cannot reach the card, on a SerDes port and on a ten-gigabit one.
TEST_F(VardoLinkTest, ALinkQueryOnACardThatLeftIsNoUnpluggedCable) {
  for (uint32_t type : {1u, 4u}) {
    SCOPED_TRACE(type);
    // The ten-gigabit port goes through Running, because a firmware that has not started would by
    // itself read as no link and hide the difference tested here.
    VekAdapterHandle handle =
        type == 1 ? OpenPort(WithPhys(1, 1), 0, kNoTraffic, false) : Running(WithPhys(4, 4), 0);
    // The card leaves after the open has succeeded, so the failure comes from the query and not
    // from the set-up.
    card->functions[0]->FallOffBus();
    LinkState state = {};
    VekStatus status = VekGetLinkState(handle, &state);
    EXPECT_NE(status, VEK_SUCCESS);
    // A caller told "no link" would go on waiting for a cable, so the status has to be a different
    // error.
    EXPECT_NE(status, VEK_ADAPTER_NO_LINK);
    EXPECT_EQ(state.LinkEstablished, 0);
  }
}

TEST_F(VardoLinkTest, TheLinkOfATenGigabitPort) {
  struct Case {
    uint16_t speedCode;
    uint32_t speed;
  };
  // Codes 0x19 and 9 give the same speed. Code 0x11 maps to no speed, yet the query still succeeds
  // with the link established, so a speed of 0 is no sign of a missing link.
  const Case cases[] = {{0x19, 0x80}, {9, 0x80}, {3, 0x20}, {0x11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speedCode);
    emu::VardoCardConfig config;
    config.ports[1].tenGig.speed = c.speedCode;
    VekAdapterHandle handle = Running(config, 1);
    LinkState state = {};
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkSpeedDuplex, c.speed);
    EXPECT_EQ(state.MediaType, 1u) << "fibre";
    EXPECT_EQ(state.LinkEstablished, 1);
  }
  // Before the firmware runs, and without a partner, there is no link.
  VekAdapterHandle handle = OpenPort(emu::VardoCardConfig(), 0, kNoTraffic, false);
  // The two cases below separate the causes: first a port with a partner whose firmware was not
  // started, then a running firmware without a partner.
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_ADAPTER_NO_LINK);
  emu::VardoCardConfig alone;
  alone.ports[0].link = false;
  handle = Running(alone, 0);
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_ADAPTER_NO_LINK);
}

TEST_F(VardoLinkTest, ALinkControlRequestSetsTheResetBitsAndWaits) {
  VekAdapterHandle handle = Running(emu::VardoCardConfig(), 0);
  card->SetIndexed(0x2010, 0x8000);
  // Forgets the control writes of the open and the PHY reset, so the single entry checked below
  // belongs to the query.
  card->controlWrites.clear();
  uint64_t before = NowMs();
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  ASSERT_EQ(card->controlWrites.size(), 1u);
  // 0x1D covers bits 0, 2, 3 and 4, and all four must be set in one write. The mask leaves the
  // other bits of the value free.
  EXPECT_EQ(card->controlWrites[0].value & 0x1Du, 0x1Du);
  // The query itself spends the 500 ms, so a caller that polls the link can be held up that long.
  EXPECT_GE(NowMs() - before, 500u);
}

TEST_F(VardoLinkTest, EachPortSeesItsOwnLinkChanges) {
  emu::VardoCardConfig config = WithPhys(1, 1);
  // One Start serves both opens: the ports must share a card for one port's look to be able to
  // disturb the other's.
  Start(config, false);
  VekAdapterHandle first = OpenOrFail(0, kNoTraffic);
  VekAdapterHandle second = OpenOrFail(1, kNoTraffic);
  // Both start "down": the first look at a link that is up is a change.
  EXPECT_TRUE(VekHasLinkChanged(first));
  // Asking stores the state just seen, so the same question without a change in between answers
  // no.
  EXPECT_FALSE(VekHasLinkChanged(first));
  EXPECT_TRUE(VekHasLinkChanged(second)) << "the other port's look changed nothing here";
  // Port 0 goes down while port 1 stays up, so the change must show at the first handle and not at
  // the second.
  card->SetSerdesLink(0, false);
  EXPECT_TRUE(VekHasLinkChanged(first));
  EXPECT_FALSE(VekHasLinkChanged(second));
}

TEST_F(VardoLinkTest, LinkSettingsAndTheirReset) {
  VekAdapterHandle handle = Running(emu::VardoCardConfig(), 0);
  LinkSettings settings = {};
  EXPECT_EQ(VekGetLinkSettings(handle, &settings), VEK_SUCCESS);
  // The struct went in zeroed, so the call fills in the size as well.
  EXPECT_EQ(settings.Size, 36u);
  EXPECT_EQ(settings.AutoNegEnabled, 1);
  EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x80u) << "the capabilities of the PHY";
  // 0xFFFF goes with auto-negotiation. The last row of the table below sends the same value with
  // negotiation off and is refused.
  EXPECT_EQ(settings.ForcedSpeedDuplex, 0xFFFFu);

  struct Case {
    const char* name;
    uint8_t autoNeg;
    uint32_t advertised;
    uint32_t forced;
    VekStatus status;
  };
  // The advertised value must match what the PHY can do: 0xA0 is 0x80 with 0x20 added, and that
  // extra speed is enough for a refusal.
  const Case cases[] = {
      {"negotiated ten gigabit", 1, 0x80, 0, VEK_SUCCESS},
      {"negotiated one gigabit", 1, 0xA0, 0, VEK_INVALID_PARAMETER},
      {"forced ten gigabit", 0, 0, 0x80, VEK_SUCCESS},
      {"forced other", 0, 0, 0xFFFF, VEK_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSettings wanted = {};
    wanted.Size = 36;
    wanted.AutoNegEnabled = c.autoNeg;
    wanted.AutoNegAdvertisedSpeedDuplex = c.advertised;
    wanted.ForcedSpeedDuplex = c.forced;
    LinkState state = {};
    uint64_t before = NowMs();
    EXPECT_EQ(VekResetLink(handle, &wanted, &state), c.status);
    // The 10 ms pass for refused settings too.
    EXPECT_GE(NowMs() - before, 10u);
    // The link state is reported even when the settings were refused.
    EXPECT_EQ(state.LinkEstablished, 1);
    LinkSettings kept = {};
    VekGetLinkSettings(handle, &kept);
    // Refused settings are stored all the same. The order of the rows therefore matters: the last
    // one leaves negotiation off with 0xFFFF, and the reset without settings after the loop fails
    // on exactly these values.
    EXPECT_EQ(kept.ForcedSpeedDuplex, c.forced);
  }
  // Without settings, the adapter's own are used.
  EXPECT_EQ(VekResetLink(handle, nullptr, nullptr), VEK_INVALID_PARAMETER);
}

// Needs a port with traffic, because entering loopback also rebuilds the queues and a frame is
// sent through them afterwards.
TEST_F(VardoLinkTest, PhyLoopbackOnATypeNinePhyResetsTheAdapterOnce) {
  emu::VardoCardConfig config = WithPhys(9, 9);
  VekAdapterHandle handle = OpenPort(config, 0, kAllFlags);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  emu::VardoTenGigPhy& phy = *card->tenGig[0];
  // Both counts are taken after the start, so the differences below belong to the link resets
  // alone.
  uint64_t starts = phy.firmwareStarts;
  size_t requests = card->queues.requests.size();
  LinkSettings loopback = {};
  loopback.Size = 36;
  loopback.LoopbackMode = 2;
  LinkState state = {};
  EXPECT_EQ(VekResetLink(handle, &loopback, &state), VEK_SUCCESS);
  EXPECT_EQ(phy.firmwareStarts, starts + 1) << "the PHY was reset into loopback";
  EXPECT_EQ(phy.Get(3, 0x26), 0xE03);
  EXPECT_TRUE(phy.Loopback());
  EXPECT_GT(card->queues.requests.size(), requests) << "the queues were rebuilt";
  EXPECT_EQ(state.LoopbackMode, 2u);
  // The mark is a global and not a field of the adapter, so it outlives the handle. The test
  // brings it back to 0 before the release.
  EXPECT_EQ(Global_VardoLoopbackReset, 1);

  requests = card->queues.requests.size();
  // The mark is already set, so the same request changes neither the PHY nor the queues.
  EXPECT_EQ(VekResetLink(handle, &loopback, &state), VEK_SUCCESS);
  EXPECT_EQ(phy.firmwareStarts, starts + 1) << "not a second time";
  EXPECT_EQ(card->queues.requests.size(), requests);

  // Frames now come back at the PHY, whatever the partner does.
  card->config.ports[0].echo = false;
  // With the partner's echo switched off, a received frame can have come back through the PHY
  // loopback only.
  std::vector<uint8_t> frame(128, 0x3C);
  ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 128, 0, nullptr), VEK_SUCCESS);
  std::vector<uint8_t> buffer(128);
  // Goes in as the room in the buffer, which is just enough for the 128 bytes of the frame.
  uint32_t length = 128;
  EXPECT_EQ(VekReceiveData(handle, buffer.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(buffer, frame);

  // Switching it off resets once more and clears the mark.
  LinkSettings none = {};
  // The zeroed struct already asks for loopback mode 0, so the size is all that has to be set.
  none.Size = 36;
  EXPECT_EQ(VekResetLink(handle, &none, &state), VEK_SUCCESS);
  // One start for switching loopback on and one for switching it off; the repeated request in
  // between added none.
  EXPECT_EQ(phy.firmwareStarts, starts + 2);
  EXPECT_EQ(phy.Get(3, 0x26), 0xE00);
  EXPECT_FALSE(phy.Loopback());
  EXPECT_EQ(Global_VardoLoopbackReset, 0);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(VardoLinkTest, LoopbackModesOtherPhysAndRefusedModes) {
  // A type-4 PHY loops back without a reset.
  VekAdapterHandle handle = Running(emu::VardoCardConfig(), 0);
  LinkSettings settings = {};
  settings.Size = 36;
  settings.LoopbackMode = 3;
  uint64_t starts = card->tenGig[0]->firmwareStarts;
  EXPECT_EQ(_VekVardoSetLoopbackMode(handle, &settings), VEK_SUCCESS);
  EXPECT_TRUE(card->tenGig[0]->Loopback());
  EXPECT_EQ(card->tenGig[0]->firmwareStarts, starts);
  uint32_t mode = 0;
  EXPECT_EQ(_VekVardoGetLoopbackMode(handle, &mode), VEK_SUCCESS);
  // Mode 3 was requested and 2 is reported: the mode read back need not be the one that was set.
  EXPECT_EQ(mode, 2u);

  // Mode 1 is no mode of this family: set back to 0 in the settings.
  settings.LoopbackMode = 1;
  EXPECT_EQ(VekResetLink(handle, &settings, nullptr), VEK_SUCCESS);
  // The caller's own struct is changed by the call, so settings passed in cannot be assumed to
  // come back as they were.
  EXPECT_EQ(settings.LoopbackMode, 0u);
  LinkSettings kept = {};
  VekGetLinkSettings(handle, &kept);
  EXPECT_EQ(kept.LoopbackMode, 0u);
  // The stored mode is 0 while the PHY still loops back from the earlier request, so the settings
  // alone do not tell the state of the PHY.
  EXPECT_TRUE(card->tenGig[0]->Loopback()) << "nothing was switched";

  // The SerDes port only records mode 4.
  handle = OpenPort(WithPhys(1, 1), 0, kNoTraffic, false);
  settings.LoopbackMode = 4;
  EXPECT_EQ(_VekVardoSetLoopbackMode(handle, &settings), 1u);
  EXPECT_EQ(_VekVardoGetLoopbackMode(handle, &mode), VEK_SUCCESS);
  EXPECT_EQ(mode, 4u);
  settings.LoopbackMode = 2;
  EXPECT_EQ(_VekVardoSetLoopbackMode(handle, &settings), VEK_SUCCESS);
  // Mode 2 is accepted with success on a SerDes port but leaves the recorded 4 in place.
  EXPECT_EQ(VardoBlock(handle)->LoopbackMode, 4u) << "no PHY loopback without that PHY";
}

TEST_F(VardoLinkTest, StatisticsAddUpTheReadToClearCounters) {
  VekAdapterHandle handle = OpenPort(WithPhys(1, 1), 1, kNoTraffic, false);
  // 152 bytes hold 19 counters of 8 bytes. The fill value shows whether a refused call wrote into
  // the buffer.
  std::vector<uint8_t> buffer(152, 0xEE);
  size_t accesses = card->Registers(1).log.size();
  // One byte short is refused before the hardware is touched. This matters because reading a
  // counter register clears it, so a late refusal would lose counts.
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), 151), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(card->Registers(1).log.size(), accesses) << "no register read";
  EXPECT_EQ(buffer[0], 0xEE);

  const uint32_t p = 0x200;                   // port 1's block
  card->SetIndexed(p + 0x2108, 0xFFFFFFFFu);  // transmit bytes, low
  card->SetIndexed(p + 0x210C, 1);            // and high
  card->SetIndexed(p + 0x2118, 5);
  card->SetIndexed(p + 0x2138, 2);
  card->SetIndexed(p + 0x2180, 7);
  card->SetIndexed(p + 0x2154, 3);
  card->SetIndexed(p + 0x2174, 11);
  card->SetIndexed(p + 0x2100, 4);
  card->SetIndexed(0x2118, 99);  // port 0's: not this adapter's
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), 152), VEK_SUCCESS);
  // Copied out, since the vector holds plain bytes and the counters are 64-bit values.
  uint64_t counters[19];
  memcpy(counters, buffer.data(), sizeof(counters));
  // High word 1 and low word 0xFFFFFFFF combine to 1 << 32 | 0xFFFFFFFF.
  EXPECT_EQ(counters[14], 0x1FFFFFFFFull);
  // Still 5, although port 0's register at the same place in its block holds 99.
  EXPECT_EQ(counters[18], 5u);
  EXPECT_EQ(counters[15], 2u);
  // Counter 12 adds counters 14, 18 and 15: 0x1FFFFFFFF + 5 + 2 is 0x200000006, so the sum needs
  // 64 bits.
  EXPECT_EQ(counters[12], 0x1FFFFFFFFull + 5 + 2) << "transmit total";
  EXPECT_EQ(counters[0], 7u);
  EXPECT_EQ(counters[9], 3u);
  // Counter 11 adds counters 0 and 9: 7 + 3.
  EXPECT_EQ(counters[11], 10u) << "receive total";
  EXPECT_EQ(counters[6], 11u);
  EXPECT_EQ(counters[13], 4u);

  // The registers cleared on read; the counters keep their sums.
  card->SetIndexed(p + 0x2118, 1);
  EXPECT_EQ(VekUpdateTxRxStatistics(handle, 1, 0), VEK_SUCCESS);
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), 152), VEK_SUCCESS);
  memcpy(counters, buffer.data(), sizeof(counters));
  // 5 from the first read and 1 from the register set since. The read that fetched the 1 also
  // cleared it, so the second call cannot add it again.
  EXPECT_EQ(counters[18], 6u);
  EXPECT_EQ(counters[6], 11u);

  // A clear reads every counter register, those of the read group too.
  card->SetIndexed(p + 0x2174, 50);
  // Left pending in the registers: a clear that zeroed the stored sums alone would let these
  // values turn up in the next statistics.
  card->SetIndexed(p + 0x2178, 60);
  EXPECT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  EXPECT_EQ(VekGetAdapterStatistics(handle, buffer.data(), 152), VEK_SUCCESS);
  memcpy(counters, buffer.data(), sizeof(counters));
  for (int i = 0; i < 19; ++i) EXPECT_EQ(counters[i], 0u) << "counter " << i;
}

TEST_F(VardoLinkTest, TrafficIsCounted) {
  VekAdapterHandle handle = OpenPort(emu::VardoCardConfig(), 0, kAllFlags);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  std::vector<uint8_t> frame(100, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VekTransmitDataAndConfirm(handle, frame.data(), 100, 0, nullptr), VEK_SUCCESS);
  }
  uint64_t counters[19] = {};
  EXPECT_EQ(VekGetAdapterStatistics(handle, counters, sizeof(counters)), VEK_SUCCESS);
  EXPECT_EQ(counters[18], 3u) << "frames";
  // 3 frames of 100 bytes; the count holds the data passed in and nothing more per frame.
  EXPECT_EQ(counters[14], 300u) << "bytes";
  // The default partner echoes, so each confirmed transmit brings a frame back.
  EXPECT_EQ(counters[9], 3u) << "frames back";
}

}  // namespace
}  // namespace vardotest
