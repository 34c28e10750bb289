// The embedded switch's filter lists and the transmit scheduler's tree:
// batched unicast rules, VSI-list rules that grow and shrink, promiscuous
// filters, VLAN limits, the switch configuration's port elements, nodes
// spread over a parent and its sibling, per-layer and VSI-table limits,
// and the rate-limit conversion over the shipped and a synthetic table.

#include <string.h>

#include <memory>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

// A list of filter items the switch layer takes.
struct FilterList {
  explicit FilterList(size_t n) : items(n) {
    brisa_list_init_head(&head);
    for (BrisaFltrListItem& item : items) {
      memset(&item, 0, sizeof item);
      brisa_list_add(&item.list_entry, &head);
    }
  }
  BrisaListEntry head;
  std::vector<BrisaFltrListItem> items;
};

void MacFilter(BrisaFltrListItem& item, uint8_t first, uint32_t n, uint16_t vsi) {
  item.fltr_info.lkup_type = 0;
  item.fltr_info.l_data.mac[0] = first;
  item.fltr_info.l_data.mac[4] = static_cast<uint8_t>(n >> 8);
  item.fltr_info.l_data.mac[5] = static_cast<uint8_t>(n);
  item.fltr_info.flag = BRISA_FLTR_RX;
  item.fltr_info.fltr_act = BRISA_FWD_TO_VSI;
  item.fltr_info.fwd_id = vsi;
}

size_t ListLength(const BrisaListEntry* head) {
  size_t n = 0;
  for (const BrisaListEntry* at = head->next; at != head; at = at->next) ++n;
  return n;
}

class SwitchTest : public BrisaTest {
 public:
  BrisaFltrMgmtListEntry* FirstMac() const {
    return reinterpret_cast<BrisaFltrMgmtListEntry*>(Hw()->mac_list_head.next);
  }
};

TEST_F(SwitchTest, UnicastAddressesTravelInBatchesOfForty) {
  StartOpen(kNoTxRx);
  FilterList list(100);
  for (uint32_t i = 0; i < 100; ++i) MacFilter(list.items[i], 0x00, i + 1, 3);
  ASSERT_EQ(brisa_add_mac(Hw(), &list.head), BRISA_SUCCESS);
  ASSERT_EQ(device->ruleCommands[0].size(), 3u);
  EXPECT_EQ(device->ruleCommands[0][0].size(), 40u * 32);
  EXPECT_EQ(device->ruleCommands[0][1].size(), 40u * 32);
  EXPECT_EQ(device->ruleCommands[0][2].size(), 20u * 32);
  EXPECT_EQ(ListLength(&Hw()->mac_list_head), 100u);
  EXPECT_EQ(device->rules.size(), 100u);
  // Every item has the index the firmware gave it.
  EXPECT_NE(list.items[0].fltr_info.fltr_rule_id, list.items[99].fltr_info.fltr_rule_id);
  EXPECT_EQ(list.items[99].status, uint32_t{BRISA_FLTR_STATUS_OK});

  // The same address again.
  FilterList again(1);
  MacFilter(again.items[0], 0x00, 1, 3);
  EXPECT_EQ(brisa_add_mac(Hw(), &again.head), BRISA_ERR_ALREADY_EXISTS);
  EXPECT_EQ(ListLength(&Hw()->mac_list_head), 100u);

  // Removal goes in batches as well and empties the list.
  ASSERT_EQ(brisa_remove_mac(Hw(), &list.head), BRISA_SUCCESS);
  EXPECT_EQ(device->ruleCommands[2].size(), 3u);
  EXPECT_EQ(ListLength(&Hw()->mac_list_head), 0u);
  EXPECT_TRUE(device->rules.empty());
}

TEST_F(SwitchTest, AMulticastRuleBecomesAVsiListRuleAndBack) {
  StartOpen(kNoTxRx);
  FilterList first(1), second(1);
  MacFilter(first.items[0], 0x01, 7, 3);
  MacFilter(second.items[0], 0x01, 7, 4);
  ASSERT_EQ(brisa_add_mac(Hw(), &first.head), BRISA_SUCCESS);
  ASSERT_EQ(device->rules.size(), 1u);
  uint16_t rule = FirstMac()->fltr_info.fltr_rule_id;
  // The action word forwards to VSI 3, multicast.
  uint32_t word;
  memcpy(&word, device->rules[rule].element.data() + 8, 4);
  EXPECT_EQ(word & 0x3FFF, (3u << 4) | 0x4 | 0x8);

  ASSERT_EQ(brisa_add_mac(Hw(), &second.head), BRISA_SUCCESS);
  BrisaFltrMgmtListEntry* entry = FirstMac();
  EXPECT_EQ(entry->fltr_info.fltr_act, uint32_t{BRISA_FWD_TO_VSI_LIST});
  EXPECT_EQ(entry->vsi_count, 2u);
  ASSERT_NE(entry->vsi_list_info, nullptr);
  EXPECT_EQ(ListLength(&Hw()->vsi_list_map_head), 1u);
  memcpy(&word, device->rules[rule].element.data() + 8, 4);
  EXPECT_NE(word & 0x4000, 0u) << "the rule now forwards to a list";
  // The list-set element named both VSIs.
  ASSERT_FALSE(device->ruleCommands[0].empty());
  const std::vector<uint8_t>& set = device->ruleCommands[0].back();
  ASSERT_EQ(set.size(), 12u);
  EXPECT_EQ(set[0], 3);
  EXPECT_EQ(set[8] | set[9] << 8, 3);
  EXPECT_EQ(set[10] | set[11] << 8, 4);
  // A third join of a VSI already in the list is nothing new.
  FilterList third(1);
  MacFilter(third.items[0], 0x01, 7, 4);
  EXPECT_EQ(brisa_add_mac(Hw(), &third.head), BRISA_SUCCESS);

  // VSI 3 leaves: a plain rule for VSI 4 again, the list and its map gone.
  size_t frees = device->CountOpcode(0x0209);
  ASSERT_EQ(brisa_remove_mac(Hw(), &first.head), BRISA_SUCCESS);
  entry = FirstMac();
  EXPECT_EQ(entry->fltr_info.fltr_act, uint32_t{BRISA_FWD_TO_VSI});
  EXPECT_EQ(entry->fltr_info.fwd_id, 4u);
  EXPECT_EQ(entry->vsi_list_info, nullptr);
  EXPECT_EQ(ListLength(&Hw()->vsi_list_map_head), 0u);
  EXPECT_EQ(device->CountOpcode(0x0209), frees + 1);
  memcpy(&word, device->rules[rule].element.data() + 8, 4);
  EXPECT_EQ(word & 0x3FFF, (4u << 4) | 0x4 | 0x8);

  // VSI numbers beyond the list map are refused when they would join it.
  FilterList beyond(1);
  MacFilter(beyond.items[0], 0x01, 7, 767);
  EXPECT_EQ(brisa_add_mac(Hw(), &beyond.head), BRISA_ERR_PARAM);
  EXPECT_EQ(FirstMac()->fltr_info.fltr_act, uint32_t{BRISA_FWD_TO_VSI});
}

TEST_F(SwitchTest, PromiscuousMasksVlanLimitsAndQueueRules) {
  StartOpen(kNoTxRx);
  ASSERT_EQ(brisa_set_vsi_promiscuous(Hw(), 3, 0x11, 0), BRISA_SUCCESS);
  EXPECT_EQ(ListLength(&Hw()->promisc_list_head), 2u);
  uint8_t mask = 0;
  uint16_t vid = 0;
  EXPECT_EQ(brisa_get_vsi_promiscuous(Hw(), 3, &mask, &vid), BRISA_SUCCESS);
  EXPECT_EQ(mask, 0x11);
  EXPECT_EQ(brisa_get_vsi_promiscuous(Hw(), 767, &mask, &vid), BRISA_ERR_PARAM);
  // The adapter operation: bit 2 wins over bit 1.
  ASSERT_EQ(_VekBrisaSetPromiscuousMode(handle, 6), VEK_SUCCESS);
  EXPECT_EQ(brisa_get_vsi_promiscuous(Hw(), 0, &mask, &vid), BRISA_SUCCESS);
  EXPECT_EQ(mask, 0x30);

  struct Case {
    uint16_t vlan;
    BrisaStatus status;
  } cases[] = {{0, BRISA_SUCCESS}, {4095, BRISA_SUCCESS}, {4096, BRISA_ERR_PARAM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vlan);
    FilterList list(1);
    BrisaFilterInfo& f = list.items[0].fltr_info;
    f.lkup_type = 3;
    f.l_data.vlan_id = c.vlan;
    f.flag = BRISA_FLTR_RX;
    f.fwd_id = 3;
    EXPECT_EQ(brisa_add_vlan(Hw(), &list.head), c.status);
  }
  EXPECT_EQ(ListLength(&Hw()->vlan_list_head), 2u);

  // A queue rule cannot be shared with another VSI.
  FilterList queue(1), vsi(1);
  MacFilter(queue.items[0], 0x01, 9, 3);
  queue.items[0].fltr_info.fltr_act = BRISA_FWD_TO_Q;
  MacFilter(vsi.items[0], 0x01, 9, 4);
  ASSERT_EQ(brisa_add_mac(Hw(), &queue.head), BRISA_SUCCESS);
  EXPECT_EQ(brisa_add_mac(Hw(), &vsi.head), BRISA_ERR_NOT_IMPL);
  EXPECT_EQ(vsi.items[0].status, uint32_t{BRISA_FLTR_STATUS_FAILED});
}

TEST_F(SwitchTest, VirtualFunctionPortsNeverRunPastThePortArray) {
  config.extraVfPorts = 3;
  config.switchPageElements = 2;  // and over several pages
  StartOpen(kNoTxRx);
  EXPECT_EQ(Hw()->num_ports, 1);
  EXPECT_EQ(Hw()->port_info[0].is_vf, 0);
  EXPECT_EQ(Hw()->dflt_vsi_num, 5u);
  EXPECT_EQ(Commands(0x0200), 3u);
}

class SchedTest : public BrisaTest {
 public:
  BrisaPortInfo* Port() const { return &Hw()->port_info[0]; }
  BrisaSchedNode* Tc(int tc) const { return Port()->root->children[tc]; }
};

TEST_F(SchedTest, NodesSpillFromAFullParentToItsSibling) {
  StartOpen(kNoTxRx);
  BrisaSchedNode* tc = Tc(0);
  BrisaSchedNode* a = tc->children[0];  // layer 2, one child from the topology
  ASSERT_EQ(a->tx_sched_layer, 2);
  ASSERT_EQ(a->num_children, 1);
  uint32_t teid = 0;
  uint16_t added = 0;
  // A sibling for the parent, then two more children for it.
  ASSERT_EQ(brisa_sched_add_nodes_to_layer(Hw(), Port(), tc, tc, 2, 1, &teid, &added),
            BRISA_SUCCESS);
  ASSERT_EQ(added, 1u);
  BrisaSchedNode* b = a->sibling;
  ASSERT_NE(b, nullptr);
  const uint32_t sibling = b->info.node_teid;  // a packed field
  EXPECT_EQ(sibling, teid);
  ASSERT_EQ(brisa_sched_add_nodes_to_layer(Hw(), Port(), tc, a, 3, 2, &teid, &added),
            BRISA_SUCCESS);
  ASSERT_EQ(a->num_children, 3);

  ASSERT_EQ(brisa_sched_add_nodes_to_layer(Hw(), Port(), tc, a, 3, 9, &teid, &added),
            BRISA_SUCCESS);
  EXPECT_EQ(added, 9u);
  EXPECT_EQ(a->num_children, 8);
  EXPECT_EQ(b->num_children, 4);
  // The traffic-class node itself cannot spill.
  EXPECT_EQ(brisa_sched_add_nodes_to_layer(Hw(), Port(), tc, tc, 2, 7, &teid, &added),
            BRISA_ERR_CFG);

  // A firmware element beyond the parent's room is refused, not written
  // past its children array.
  BrisaSchedElement element = {};
  element.parent_teid = a->info.node_teid;
  element.node_teid = 0x7777;
  EXPECT_EQ(brisa_sched_add_node(Hw(), Hw()->port_info[0].lport, 3, &element), BRISA_ERR_CFG);
  EXPECT_EQ(a->num_children, 8);
}

TEST_F(SchedTest, LayerAndVsiTableLimits) {
  StartOpen(kNoTxRx);
  uint16_t counts[9] = {};
  EXPECT_EQ(brisa_sched_validate_for_max_nodes(Hw(), Port(), counts), BRISA_SUCCESS);
  uint16_t existing = brisa_sched_get_num_nodes_per_layer(Hw(), Port(), 4);
  counts[4] = static_cast<uint16_t>(Hw()->max_num_nodes[4] - existing);
  EXPECT_EQ(brisa_sched_validate_for_max_nodes(Hw(), Port(), counts), BRISA_SUCCESS);
  counts[4] += 1;
  EXPECT_EQ(brisa_sched_validate_for_max_nodes(Hw(), Port(), counts), BRISA_ERR_CFG);
  // The root and traffic-class layers carry no maximum: the grower is not
  // stopped by the traffic-class nodes themselves.
  EXPECT_EQ(brisa_sched_config_tx_topology(Hw(), Port()->lport, 0), BRISA_SUCCESS);

  // The topology set-up makes one VSI entry: a second VSI finds none free
  // and nothing changes; the first is found again.
  uint8_t lport = Port()->lport;
  EXPECT_EQ(brisa_sched_register_vsi_to_tx_topology(Hw(), lport, 0, 0), BRISA_SUCCESS);
  BrisaSchedVsiInfo* entry = brisa_sched_get_vsi_info_entry(Hw(), Port(), 0);
  ASSERT_NE(entry, nullptr);
  BrisaSchedNode* vsiNode = entry->vsi_node[0];
  EXPECT_NE(vsiNode, nullptr);
  EXPECT_EQ(brisa_sched_register_vsi_to_tx_topology(Hw(), lport, 1, 0), BRISA_ERR_MAX_LIMIT);
  EXPECT_EQ(brisa_sched_get_vsi_info_entry(Hw(), Port(), 1), nullptr);
  EXPECT_EQ(entry->vsi_id, 0u);
  EXPECT_EQ(brisa_sched_register_vsi_to_tx_topology(Hw(), lport, 0, 0), BRISA_SUCCESS);
  EXPECT_EQ(entry->vsi_node[0], vsiNode);
  EXPECT_EQ(brisa_sched_register_vsi_to_tx_topology(Hw(), lport, 0, 9), BRISA_ERR_PARAM);
}

// A strictly rising table of all rows, for tests only: bandwidth 500 + 10 x
// row below row 45,500, whose bandwidth is the table's top.
std::unique_ptr<BrisaRlTableRow[]> SyntheticRows() {
  std::unique_ptr<BrisaRlTableRow[]> rows(new BrisaRlTableRow[BRISA_RL_TABLE_ROWS]);
  for (uint32_t i = 0; i < BRISA_RL_TABLE_ROWS; ++i) {
    rows[i] = {500 + 10 * i, static_cast<uint16_t>(i), static_cast<uint16_t>(i >> 16), 1, 0};
  }
  rows[BRISA_RL_TABLE_ROWS - 1].bw = 100000000;
  return rows;
}

TEST_F(SchedTest, RateLimitConversionOverTheShippedTable) {
  struct Case {
    uint32_t bw;
    BrisaStatus status;
    uint16_t first, second, third;
  } cases[] = {
      {499, BRISA_ERR_PARAM},
      {100000001, BRISA_ERR_PARAM},
      {500, 0, 147, 39905, 15},
      {501, 0, 589, 39890, 17},
      {600, 0, 353, 38715, 16},
      {1500, 0, 441, 35147, 15},
      {15000, 0, 551, 33006, 12},
      {250000, 0, 287, 7307, 7},
      {3500000, 0, 251, 521, 3},
      {100000000, 0, 896, 18, 0},
      // Between known rows: the table's missing rows are not guessed.
      {502, BRISA_ERR_NOT_SUPPORTED},
      {99999999, BRISA_ERR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bw);
    BrisaRlProfileInfo profile = {};
    EXPECT_EQ(brisa_sched_bw_to_rl_profile(c.bw, &profile), c.status);
    if (c.status != BRISA_SUCCESS) continue;
    EXPECT_EQ(profile.bw, c.bw);
    EXPECT_EQ(profile.profile.rl_multiply, c.first);
    EXPECT_EQ(profile.profile.wake_up_calc, c.second);
    EXPECT_EQ(profile.profile.rl_encode, c.third);
  }

  // The profile and node operations give up on a missing row before any
  // command is sent.
  StartOpen(kNoTxRx);
  size_t adds = Commands(0x0410);
  EXPECT_EQ(brisa_sched_add_rl_profile(Hw(), Port()->lport, 1, 502, 3), nullptr);
  EXPECT_EQ(brisa_sched_set_node_bw_params(Hw(), Port()->lport, Tc(0), 0, 1, 502, 1),
            BRISA_ERR_PARAM);
  EXPECT_EQ(Commands(0x0410), adds);
  // A known row goes to the firmware once and is shared.
  BrisaRlProfileInfo* profile = brisa_sched_add_rl_profile(Hw(), Port()->lport, 1, 1500, 3);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(brisa_sched_add_rl_profile(Hw(), Port()->lport, 1, 1500, 3), profile);
  EXPECT_EQ(Commands(0x0410), adds + 1);
  EXPECT_EQ(brisa_sched_rm_rl_profile(Hw(), Port()->lport, profile), BRISA_SUCCESS);
}

TEST_F(SchedTest, RateLimitBisectionToleranceAndClampingOnAFullTable) {
  std::unique_ptr<BrisaRlTableRow[]> rows = SyntheticRows();
  const BrisaRlTable full = {BRISA_RL_TABLE_ROWS, rows.get(), nullptr, 0};
  brisa_sched_set_rl_table(&full);
  struct Restore {
    ~Restore() { brisa_sched_set_rl_table(nullptr); }
  } restore;
  struct Case {
    uint32_t bw;
    uint32_t row;
  } cases[] = {
      {500, 0},
      {510, 1},
      {100000000, 45500},
      {500 + 10 * 45499, 45499},
      // Between two rows the tested row is kept within a quarter of its
      // neighbours' distance (5 here), else the neighbour is taken.
      {500 + 10 * 22750 + 3, 22750},
      {500 + 10 * 22750 + 4, 22750},
      {500 + 10 * 22750 - 4, 22750},
      // At row 0 the tolerance is 0: anything above its bandwidth takes row 1.
      {501, 1},
      {99999999, 45500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bw);
    BrisaRlProfileInfo profile = {};
    ASSERT_EQ(brisa_sched_bw_to_rl_profile(c.bw, &profile), BRISA_SUCCESS);
    EXPECT_EQ(profile.profile.rl_multiply | uint32_t{profile.profile.wake_up_calc} << 16, c.row);
  }
  // Every bandwidth in range finds a row within its neighbours.
  for (uint32_t bw = 500; bw < 500 + 10 * 200; bw += 3) {
    BrisaRlProfileInfo profile = {};
    ASSERT_EQ(brisa_sched_bw_to_rl_profile(bw, &profile), BRISA_SUCCESS);
    uint32_t row = profile.profile.rl_multiply;
    EXPECT_LE(rows[row].bw > bw ? rows[row].bw - bw : bw - rows[row].bw, 10u) << bw;
  }
  BrisaRlProfileInfo profile = {};
  EXPECT_EQ(brisa_sched_bw_to_rl_profile(499, &profile), BRISA_ERR_PARAM);
  brisa_sched_set_rl_table(nullptr);
  EXPECT_EQ(brisa_sched_bw_to_rl_profile(510, &profile), BRISA_ERR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace brisatest
