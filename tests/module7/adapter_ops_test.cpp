// The adapter operations on the hardware layer: register bounds, link
// state (speed map, pause bits, failures), the FPGA platform's forced link,
// link capabilities and reset, and the conversion of switch rules.

#include <string.h>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

// The tests open an emulated controller through the fixture, call the adapter functions directly
// and compare their results with what the emulated device holds. The fixture's config shapes the
// controller and has to be set before StartOpen, while device->config is changed on an open
// adapter to steer what later queries see. Tests that call StartOpen inside a loop get a new
// platform and handle for each row, because starting first stops the previous one. The rule
// conversion test needs no device and works on plain records.
class AdapterOpsTest : public BrisaTest {};

TEST_F(AdapterOpsTest, RegisterAccessStaysInsideTheWindow) {
  StartOpen(kNoTxRx);
  // Added after the open, so bring-up does not meet it. The value itself marks a failed read: the
  // read of 0x1000 below is aligned and in range, yet it must return the same status as a bad
  // offset.
  device->registers().faults.Add(emu::RegisterFault::Value(0x1000, 0xDEADBEEF));
  device->Poke(0x7FFFFC, 0x12345678);
  // 0x7FFFFC is the last whole register, as 0x7FFFFC + 4 = 0x800000 is the window's end. 0x2 lies
  // well inside and is refused for its alignment alone. 0xFFFFFFFC is aligned, but adding 4 wraps
  // to 0 in 32 bits, so a bounds check on that sum would let it through.
  struct Case {
    uint32_t offset;
    VekStatus status;
  } cases[] = {
      {0x7FFFFC, VEK_SUCCESS}, {0x7FFFFD, 0xC86A2006}, {0x7FFFFF, 0xC86A2006},
      {0x800000, 0xC86A2006},  {0x2, 0xC86A2006},      {0xFFFFFFFC, 0xC86A2006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.offset);
    uint32_t value = 0;
    EXPECT_EQ(_VekBrisaReadMacRegister32(handle, c.offset, &value), c.status);
    // The write follows the read because it replaces the poked value; a second successful row at
    // the same offset would read 0x5A5A5A5A.
    EXPECT_EQ(_VekBrisaWriteMacRegister32(handle, c.offset, 0x5A5A5A5A), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(value, 0x12345678u);
    }
  }
  uint32_t value = 0;
  EXPECT_EQ(_VekBrisaReadMacRegister32(handle, 0x1000, &value), 0xC86A2006u);
  EXPECT_EQ(_VekBrisaReadMacRegister32(handle, 0x1004, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(AdapterOpsTest, LinkStateSpeedsAndPauseBits) {
  // The pause bits swap places on the way: 0x20 gives 2, 0x40 gives 1, and 0x60 gives 3. Speed
  // 0x800 has no duplex value and reports 0, though the link still counts as established.
  struct Case {
    uint16_t speed;
    uint8_t anInfo;
    uint32_t speedDuplex;
    uint32_t flowControl;
  } cases[] = {
      {0x1, 0x60, 0x2, 3},  {0x2, 0x20, 0x8, 2},   {0x4, 0x40, 0x20, 1},  {0x8, 0x00, 0x400, 0},
      {0x10, 0, 0x800, 0},  {0x20, 0, 0x80, 0},    {0x40, 0, 0x100, 0},   {0x80, 0, 0x1000, 0},
      {0x100, 0, 0x200, 0}, {0x200, 0, 0x2000, 0}, {0x400, 0, 0x4000, 0}, {0x800, 0, 0, 0},
  };
  StartOpen(kNoTxRx);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.speed << " " << int{c.anInfo});
    device->config.linkSpeed = c.speed;
    device->config.anInfo = c.anInfo;
    LinkState state;
    // The 0xFF fill exposes any checked field the call leaves unwritten, which matters most where
    // 0 is expected.
    memset(&state, 0xFF, sizeof state);
    ASSERT_EQ(_VekBrisaGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(state.Size, 36u);
    EXPECT_EQ(state.LinkEstablished, 1u);
    EXPECT_EQ(state.MediaPresent, 1u);
    EXPECT_EQ(state.LinkSpeedDuplex, c.speedDuplex);
    EXPECT_EQ(state.LinkFlowControl, c.flowControl);
  }
  // A failing link query is a failure, not a link down.
  device->config.linkQueryFails = true;
  LinkState state;
  EXPECT_EQ(_VekBrisaGetLinkState(handle, &state), 0xC86A0A02u);
  // This call returns just up or down, so the same failed query reads as 0 here.
  EXPECT_EQ(_VekBrisaGetLinkStatus(handle), 0u);
}

TEST_F(AdapterOpsTest, TheFpgaPlatformForcesTheLinkUp) {
  // With the marker the capabilities are 0x28 whatever the word holds, as 0x0A and 0x01 show.
  // Without it they follow the word: 0x0A gives 0x20, 0x14 gives 0x80, and 0x1E, which is both
  // combined, gives 0xA0.
  struct Case {
    const char* preset;
    uint16_t capsWord;
    uint8_t linkUp;
    uint32_t capabilities;
  } cases[] = {
      // The production part carries the marker as well; 0xF0A6 does not.
      {"fpga", 0x0A, 1, 0x28},   {"production", 0x01, 1, 0x28}, {"fpga-b", 0x0A, 0, 0x20},
      {"fpga-b", 0x14, 0, 0x80}, {"fpga-b", 0x1E, 0, 0xA0},     {"fpga-b", 0x01, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << std::hex << c.capsWord);
    config = PresetConfig(c.preset);
    // With the configured link down, a status of 1 can come from nothing but the marker.
    config.linkUp = false;
    config.phyCapsWord18 = c.capsWord;
    StartOpen(kNoTxRx);
    EXPECT_EQ(_VekBrisaGetLinkStatus(handle), c.linkUp);
    uint32_t capabilities = 0xFFFF;
    EXPECT_EQ(_VekBrisaGetLinkCapabilities(handle, &capabilities), VEK_SUCCESS);
    EXPECT_EQ(capabilities, c.capabilities);
  }
}

TEST_F(AdapterOpsTest, LinkResetTakesTheLinkDownAndUp) {
  // The production part reconfigures its PHY (down, then up) and reads as up
  // through its marker; the FPGA platforms neither query the link nor
  // configure the PHY, so 0xF0A6 (no marker) never sees a link.
  struct Case {
    const char* preset;
    bool linkUp;
    size_t configs;
    VekStatus status;
  } cases[] = {
      {"production", true, 2, VEK_SUCCESS},
      {"production", false, 2, VEK_SUCCESS},
      {"fpga-b", true, 0, 0xC86A2008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << c.linkUp);
    config = PresetConfig(c.preset);
    StartOpen(kNoTxRx);
    device->config.linkUp = c.linkUp;
    // Opening the adapter may already have sent this command, so the count is taken here and the
    // difference is compared.
    size_t configs = device->CountOpcode(0x0601);
    EXPECT_EQ(_VekBrisaResetLink(handle, nullptr, nullptr), c.status);
    EXPECT_EQ(device->CountOpcode(0x0601), configs + c.configs);
    EXPECT_TRUE(device->phyLinkEnabled);
  }
}

TEST_F(AdapterOpsTest, InterruptsLoopbackMediaAndPort) {
  config.lanPort = 5;
  config.pfNumber = 2;
  StartOpen(kNoTxRx);
  ASSERT_EQ(_VekBrisaSetInterrupts(handle, 1), VEK_SUCCESS);
  // Bit 0x400 of the PCI command register disables interrupts, so it is clear when they are on.
  // Bit 0x4 of 0x9DF00 moves the opposite way.
  EXPECT_EQ(device->function->ConfigRead(4, 2) & 0x400, 0u);
  EXPECT_NE(device->Peek(0x9DF00) & 0x4, 0u);
  ASSERT_EQ(_VekBrisaSetInterrupts(handle, 0), VEK_SUCCESS);
  EXPECT_NE(device->function->ConfigRead(4, 2) & 0x400, 0u);
  EXPECT_EQ(device->Peek(0x9DF00) & 0x4, 0u);

  ASSERT_EQ(_VekBrisaSetMacLoopback(handle, 1), VEK_SUCCESS);
  EXPECT_TRUE(device->macLoopback);
  ASSERT_EQ(_VekBrisaSetMacLoopback(handle, 0), VEK_SUCCESS);
  EXPECT_FALSE(device->macLoopback);
  EXPECT_EQ(_VekBrisaGetLanPort(handle), 5u);
  EXPECT_EQ(_VekBrisaGetPhysicalFunctionIndex(handle), 2u);
  uint16_t value = 0;
  EXPECT_EQ(_VekBrisaReadPhyRegister16(handle, 1, &value), 0xC86A0003u);

  // Media types from the PHY type of the link.
  struct Case {
    uint64_t low, high;
    uint32_t media;
  } cases[] = {
      {1ull << 0, 0, 0},   // copper
      {1ull << 3, 0, 1},   // fiber
      {1ull << 5, 0, 7},   // backplane
      {1ull << 13, 0, 6},  // direct attach
      {0, 1ull << 5, 6},   // high word: direct attach
      {3, 0, 0xFFFF},      // two bits: unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.low << " " << c.high);
    device->config.phyTypeLow = c.low;
    device->config.phyTypeHigh = c.high;
    EXPECT_EQ(_VekBrisaGetMediaType(handle), c.media);
  }
}

TEST_F(AdapterOpsTest, SwitchRuleConversionLimits) {
  // The forward limit depends on the action: 0x3FF passes and 0x400 fails for action 0, 0x7FF
  // passes and 0x800 fails for action 2, and action 4 accepts 0xFFFF because it ignores the id.
  // Type 4, action 5 and a value above 0xFFFF are refused.
  struct Case {
    uint32_t type, action, value, forward;
    uint32_t result;
    uint32_t lookup;
  } cases[] = {
      {0, 0, 0xFFFF, 0x3FF, 0, 0}, {1, 1, 0, 0x3FF, 0, 1},   {2, 2, 0, 0x7FF, 0, 3},
      {3, 3, 0, 0x7FF, 0, 8},      {0, 4, 0, 0xFFFF, 0, 0},  {4, 0, 0, 0, 1, 0},
      {0, 5, 0, 0, 1, 0},          {0, 0, 0x10000, 0, 1, 0}, {0, 0, 0, 0x400, 1, 0},
      {0, 2, 0, 0x800, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.type << "/" << c.action << "/" << std::hex << c.value << "/" << c.forward);
    BrisaSwitchRule rule = {};
    rule.rule_type = c.type;
    rule.action = c.action;
    rule.value = c.value;
    rule.forward_id = c.forward;
    // Wider than the 16 bits kept: the source is cut to 0x2345, not refused as an oversized value
    // is.
    rule.source = 0x12345;
    BrisaFilterInfo info;
    memset(&info, 0xCC, sizeof info);
    EXPECT_EQ(_VekBrisaFillFilterInfo(&rule, &info), c.result);
    if (c.result != 0) {
      EXPECT_EQ(info.lkup_type, 0xCCCCCCCCu) << "a refused rule leaves the record alone";
      continue;
    }
    EXPECT_EQ(info.lkup_type, c.lookup);
    EXPECT_EQ(info.src, 0x2345);
    EXPECT_EQ(info.fltr_act, c.action);
    // Action 4 stores 0 whatever id the rule carried.
    EXPECT_EQ(info.fwd_id, c.action == 4 ? 0 : c.forward);
  }
}

TEST_F(AdapterOpsTest, SwitchRulesAreAddedAndVlanRemovalIsRefused) {
  StartOpen();
  BrisaSwitchRule rules[2] = {};
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  memcpy(rules[0].lookup, mac, 6);
  rules[0].rule_type = 0;
  rules[1].rule_type = 2;
  rules[1].lookup[0] = 10;  // VLAN 10
  EXPECT_EQ(_VekBrisaAddSwitchRules(handle, rules, 2), VEK_SUCCESS);
  EXPECT_EQ(rules[0].status, uint32_t{BRISA_FLTR_STATUS_OK});
  EXPECT_EQ(device->rules.size(), 2u);
  // The refused VLAN rule stays in the device, so removing the MAC rule next brings the count from
  // 2 to 1, not to 0.
  EXPECT_EQ(_VekBrisaRemoveSwitchRule(handle, &rules[1]), 0xC86A0A02u);
  EXPECT_EQ(_VekBrisaRemoveSwitchRule(handle, &rules[0]), VEK_SUCCESS);
  EXPECT_EQ(device->rules.size(), 1u);
  // A rule that does not convert refuses the whole call.
  rules[0].action = 9;
  EXPECT_EQ(_VekBrisaAddSwitchRules(handle, rules, 2), VEK_INVALID_PARAMETER);
  EXPECT_EQ(device->rules.size(), 1u);
}

}  // namespace
}  // namespace brisatest
