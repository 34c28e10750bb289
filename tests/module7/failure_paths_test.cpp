// Failures of the Brisa module reach their callers: one row per fault, each
// on a fresh emulated controller (its preset and configuration), the fault
// set on the running device, the call, and the status the call must give.
// Where the fault's harm is not the status alone, the row's call checks what
// must hold besides (a list entry kept, an output left as it was).

#include <string.h>

#include <functional>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

using L = emu::BrisaNvmLayout;

// A list of unicast MAC filters for VSI 3, addresses 00:..:00:01 upwards.
struct MacList {
  // The links run through the items themselves, so `items` gets its full size here and must not
  // grow or be copied later, or `head` would point at entries of another block. The rows also rely
  // on item i standing at place i of the list.
  explicit MacList(uint32_t n) : items(n) {
    brisa_list_init_head(&head);
    for (uint32_t i = 0; i < n; ++i) {
      BrisaFltrListItem& item = items[i];
      memset(&item, 0, sizeof item);
      item.fltr_info.lkup_type = BRISA_SW_LKUP_MAC;
      // The number i + 1 fills the last two bytes, high byte first, which keeps addresses distinct
      // up to 65,535 items. Item 0 gets 00:01 and item 299 gets 01:2C.
      item.fltr_info.l_data.mac[4] = static_cast<uint8_t>((i + 1) >> 8);
      item.fltr_info.l_data.mac[5] = static_cast<uint8_t>(i + 1);
      item.fltr_info.flag = BRISA_FLTR_RX;
      item.fltr_info.fltr_act = BRISA_FWD_TO_VSI;
      item.fltr_info.fwd_id = 3;
      brisa_list_add(&item.list_entry, &head);
    }
  }
  BrisaListEntry head;
  std::vector<BrisaFltrListItem> items;
};

BrisaFilterInfo OneMac(uint8_t last) {
  BrisaFilterInfo f = {};
  f.lkup_type = BRISA_SW_LKUP_MAC;
  f.l_data.mac[5] = last;
  f.flag = BRISA_FLTR_RX;
  f.fltr_act = BRISA_FWD_TO_VSI;
  f.fwd_id = 3;
  return f;
}

class FailurePathsTest : public BrisaTest {};

// The loop tests `setup` for null but calls `fault` untested, and an empty std::function throws. A
// row with nothing to break on the controller therefore passes a lambda that does nothing.
struct FailureRow {
  const char* what;
  const char* preset;
  std::function<void(emu::BrisaConfig&)> setup;  // before the adapter opens
  std::function<void(emu::BrisaDevice&)> fault;  // on the running controller
  std::function<int64_t(FailurePathsTest&)> call;
  int64_t expected;  // a VekStatus, or a (negative) hardware-layer status
};

// Status values such as 0xC86A2010 widen to positive numbers, while hardware-layer errors are
// negative, so an error of one kind cannot pass for the other in `expected`.
int64_t Vek(VekStatus status) { return static_cast<int64_t>(status); }

const FailureRow kRows[] = {
    {"a MAC removal whose first batch is refused", "production", nullptr, [](emu::BrisaDevice&) {},
     [](FailurePathsTest& t) -> int64_t {
       MacList list(100);
       if (brisa_add_mac(t.Hw(), &list.head) != BRISA_SUCCESS) return 1;
       // The braces give the status, how many commands pass first and how many are then refused:
       // {5, 0, 1} strikes the first removal and spares the rest.
       t.device->config.forcedReturn[0x02A2] = {5, 0, 1};
       BrisaStatus status = brisa_remove_mac(t.Hw(), &list.head);
       // A batch holds 40 rules, so 100 entries go out as 40 + 40 + 20. Item 0 lies in the refused
       // batch; item 40 opens the second, which must succeed although the call as a whole returns
       // an error.
       EXPECT_EQ(t.device->ruleCommands[2].size(), 3u) << "every batch is still sent";
       EXPECT_EQ(list.items[0].status, uint32_t{BRISA_FLTR_STATUS_FAILED});
       EXPECT_EQ(list.items[40].status, uint32_t{BRISA_FLTR_STATUS_OK});
       return status;
     },
     BRISA_ERR_AQ_ERROR},
    {"a MAC add whose second batch is refused keeps the first batch's rules", "production", nullptr,
     [](emu::BrisaDevice& d) {
       // One add passes before the refusal, so items 0 to 39 are accepted and the batch that
       // starts at item 40 is not.
       d.config.forcedReturn[0x02A0] = {5, 1, 1};
     },
     [](FailurePathsTest& t) -> int64_t {
       MacList list(100);
       EXPECT_EQ(brisa_add_mac(t.Hw(), &list.head), BRISA_ERR_AQ_ERROR);
       EXPECT_EQ(list.items[39].status, uint32_t{BRISA_FLTR_STATUS_OK});
       EXPECT_EQ(list.items[40].status, uint32_t{BRISA_FLTR_STATUS_FAILED});
       // The firmware holds the first 40 rules: the list knows them.
       MacList again(1);
       // `again` carries the address of item 0, from the accepted batch. Had the failed call
       // forgotten that batch, this add would not be answered as a duplicate.
       return brisa_add_mac(t.Hw(), &again.head);
     },
     BRISA_ERR_ALREADY_EXISTS},
    {"a marker whose large action is refused", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.forcedReturn[0x0208] = 5; },
     [](FailurePathsTest& t) -> int64_t {
       BrisaFilterInfo f = OneMac(0x21);
       BrisaStatus status = brisa_add_mac_with_sw_marker(t.Hw(), &f, 7);
       // A rule left on the host's list after the failure would make a later add of the same
       // address look like a duplicate.
       EXPECT_EQ(brisa_find_rule_entry(t.Hw(), BRISA_SW_LKUP_MAC, &f), nullptr);
       return status;
     },
     BRISA_ERR_AQ_ERROR},
    {"a counter that is refused", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.forcedReturn[0x0208] = 5; },
     [](FailurePathsTest& t) -> int64_t {
       BrisaFilterInfo f = OneMac(0x22);
       return brisa_add_mac_with_counter(t.Hw(), &f);
     },
     BRISA_ERR_AQ_ERROR},
    {"a switch whose id is not freed", "production", nullptr,
     [](emu::BrisaDevice& d) {
       d.config.forcedReturn[0x0209] = {5, 0, 1};
     },
     [](FailurePathsTest& t) -> int64_t { return brisa_free_switch(t.Hw(), 4, 5); },
     BRISA_ERR_AQ_ERROR},
    {"the part number read while the firmware keeps the NVM lock", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.forcedReturn[0x0009] = 5; },
     [](FailurePathsTest& t) -> int64_t {
       char text[32] = {};
       uint32_t size = sizeof text;
       return Vek(_VekBrisaReadPartNumberString(t.handle, text, &size));
     },
     Vek(VEK_EEPROM_READ_FAILED)},
    {"a package update whose change lock the firmware keeps", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.forcedReturn[0x0009] = 5; },
     [](FailurePathsTest& t) -> int64_t { return brisa_configure_rss(t.Hw(), 1); },
     BRISA_ERR_AQ_ERROR},
    {"a module size whose word does not read", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.forcedReturn[0x0701] = 5; },
     [](FailurePathsTest& t) -> int64_t {
       // A starting value other than zero also exposes a call that fails but still writes an empty
       // size.
       uint32_t size = 0xABCD;
       VekStatus status = _VekBrisaGetFlashModuleSize(t.handle, 7, &size);
       EXPECT_EQ(size, 0xABCDu) << "no size is made of a word that did not read";
       return Vek(status);
     },
     Vek(VEK_EEPROM_READ_FAILED)},
    {"a blank flash's serial address whose immediate fields do not take", "blank",
     [](emu::BrisaConfig& c) { c.flash = emu::BuildBrisaNvmImage(); },
     [](emu::BrisaDevice& d) { d.config.spiFailSector = 1; },
     [](FailurePathsTest& t) -> int64_t {
       uint8_t serial[6] = {0x02, 0x41, 0x42, 0x43, 0x44, 0x45};
       VekStatus status = _VekBrisaSpiWriteMacAddressByIndex(t.handle, 5, serial, 0);
       // kPcieSerial counts words, so it is doubled to a byte offset. Address bytes 02 and 41 read
       // as 0x4102 because the low byte comes first. The error here does not mean that nothing was
       // written.
       EXPECT_EQ(t.device->FlashWord(2 * L::kPcieSerial), 0x4102) << "the address is written";
       return Vek(status);
     },
     Vek(VEK_FLASH_ERASE_FAILED)},
    {"a flash window that cannot be mapped again", "spi", nullptr, [](emu::BrisaDevice&) {},
     [](FailurePathsTest& t) -> int64_t {
       emu::FaultRule rule;
       rule.call = "mmap";
       rule.error = ENOMEM;
       // This fault sits on the platform, which the loop's clean-up does not touch; a count of one
       // lets the call itself use it up.
       rule.count = 1;
       t.platform->faults.Add(rule);
       uint32_t size = 0;
       VekStatus status = _VekBrisaSpiGetFlashSize(t.handle, &size);
       // A left-over address here would send later flash accesses to a window that is no longer
       // mapped.
       EXPECT_EQ(t.Adapter()->Flash.FlashWindow, 0u);
       // Folds each failure into 1: the row asks for an error without fixing which one.
       return status == VEK_SUCCESS ? 0 : 1;
     },
     1},
    {"statistics whose counter does not read", "production", nullptr,
     [](emu::BrisaDevice& d) {
       d.registers().faults.Add(emu::RegisterFault::Value(0x380000, 0xDEADBEEF));
     },
     [](FailurePathsTest& t) -> int64_t {
       uint8_t stats[BRISA_STATS_MIN_BUFFER] = {};
       return Vek(_VekBrisaGetAdapterStatistics(t.handle, stats, sizeof stats));
     },
     Vek(VEK_INVALID_MAC_REGISTER)},
    {"statistics cleared while the LAN port does not read", "production", nullptr,
     [](emu::BrisaDevice& d) {
       d.registers().faults.Add(emu::RegisterFault::Value(0x1CC400, 0xDEADBEEF));
     },
     [](FailurePathsTest& t) -> int64_t { return Vek(_VekBrisaClearAdapterStatistics(t.handle)); },
     Vek(VEK_INVALID_MAC_REGISTER)},
    {"an admin receive head that reads all ones", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0x80380)); },
     [](FailurePathsTest& t) -> int64_t {
       AdminQDescriptor desc = {};
       // Starts away from zero, so the check proves that the call wrote it. A caller looping while
       // events are pending would otherwise go on with a stale number.
       uint32_t pending = 77;
       VekStatus status = _VekBrisaReceiveAdminQCmd(t.handle, &desc, 32, nullptr, 0, &pending);
       EXPECT_EQ(pending, 0u);
       return Vek(status);
     },
     Vek(VEK_AQ_COMMAND_FAILED)},
    {"a core reset whose ready register reads all ones", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0xB6008)); },
     [](FailurePathsTest& t) -> int64_t { return brisa_reset(t.Hw(), BRISA_RESET_CORER); },
     BRISA_ERR_RESET_FAILED},
    {"a global reset whose ready register reads all ones", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0xB6008)); },
     [](FailurePathsTest& t) -> int64_t { return Vek(_VekBrisaGlobalReset(t.Adapter())); },
     Vek(VEK_ADAPTER_RESET_FAILED)},
    {"a receive queue whose control register reads all ones", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0x120004)); },
     [](FailurePathsTest& t) -> int64_t {
       return Vek(_VekBrisaEnableRxQueue(t.Adapter(), 1, true));
     },
     Vek(VEK_QUEUE_ENABLE_FAILED)},
    {"a transmit enable that reads all ones", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0xBC82C)); },
     [](FailurePathsTest& t) -> int64_t {
       return Vek(_VekBrisaSetTransmitEnable(t.Adapter(), true));
     },
     Vek(VEK_CANNOT_ENABLE_TRANSMIT)},
    {"an admin queue resumed whose send base does not read back", "production", nullptr,
     [](emu::BrisaDevice& d) { d.registers().faults.Add(emu::RegisterFault::AllOnes(0x80000)); },
     [](FailurePathsTest& t) -> int64_t { return brisa_resume_aq(t.Hw(), &t.Hw()->adminq); },
     BRISA_ERR_AQ_ERROR},
    {"a scheduler node the firmware configured none of", "production", nullptr,
     [](emu::BrisaDevice& d) { d.config.schedConfigNone = true; },
     [](FailurePathsTest& t) -> int64_t {
       BrisaSchedNode* node = t.Hw()->port_info[0].root;
       // Copied by value, so the comparison is with the state before the call and not with the
       // live node. As no node was configured, the host must not record the new bandwidth values.
       BrisaSchedElement before = node->info;
       BrisaStatus status = brisa_sched_config_node_bw_params(t.Hw(), node, 0, 0, 1, 1);
       EXPECT_EQ(memcmp(&before, &node->info, sizeof before), 0) << "the host copy stays";
       return status;
     },
     BRISA_ERR_CFG},
    {"the checksum of a shadow RAM of 1,024 words", "production",
     [](emu::BrisaConfig& c) {
       // The size code and the image change together: with code 1 the driver must arrive at 1,024
       // words, and the image is built to that length. This row breaks nothing and expects
       // success.
       c.srSizeCode = 1;
       c.flash = emu::BuildBrisaNvmImage({.srWords = 1024});
     },
     [](emu::BrisaDevice&) {},
     [](FailurePathsTest& t) -> int64_t {
       EXPECT_EQ(t.Hw()->nvm.sr_words, 1024u);
       return Vek(_VekBrisaVerifyShadowRamSwChecksum(t.handle));
     },
     Vek(VEK_SUCCESS)},
};

TEST_F(FailurePathsTest, EveryFaultReachesItsCaller) {
  for (const FailureRow& row : kRows) {
    SCOPED_TRACE(row.what);
    // Starting from the preset again keeps one row's `setup` out of the next. It has to run before
    // Start for the controller to come up with it.
    config = PresetConfig(row.preset);
    if (row.setup) row.setup(config);
    Start();
    ASSERT_EQ(Open(kFullFlags), VEK_SUCCESS);
    // The bring-up sends some of the same commands, 0x0701 and 0x0009 among them, so a fault set
    // before Open would strike there and not in the call under test.
    row.fault(*device);
    EXPECT_EQ(row.call(*this), row.expected);
    // Register faults and forced answers are lifted first, so that Stop does not run into them.
    device->registers().faults.Clear();
    device->config.forcedReturn.clear();
    Stop();
  }
}

}  // namespace
}  // namespace brisatest
