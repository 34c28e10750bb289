// The admin-command wrappers as the firmware receives them: opcode, flags,
// parameter bytes and buffer of every wrapper; the argument checks; the
// capability parser; the receive-control registers with their retries.

#include <string.h>

#include <algorithm>
#include <functional>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

// 16 parameter bytes, little-endian fields at byte offsets.
struct P {
  // Bytes a row doesn't set stay zero, so a row also states that the wrapper leaves those
  // parameter bytes clear. The default value without a constructor keeps the struct an aggregate,
  // which lets set_phy_config replace the whole array with P{Bytes(16, 0x40)}.
  std::vector<uint8_t> b = std::vector<uint8_t>(16, 0);
  // The setters return the object so that calls can be chained on a temporary. The offset is not
  // checked: offset plus field width must stay within 16.
  P& u8(unsigned at, uint8_t v) {
    b[at] = v;
    return *this;
  }
  // memcpy allows any byte offset without alignment, and writes in host order, so the
  // little-endian layout relies on a little-endian host. u16(2, 0x8010) puts 0x10 in byte 2 and
  // 0x80 in byte 3.
  P& u16(unsigned at, uint16_t v) {
    memcpy(&b[at], &v, 2);
    return *this;
  }
  // Four bytes, lowest first: u32(0, 0x56789ABC) stores BC 9A 78 56 in bytes 0 to 3.
  P& u32(unsigned at, uint32_t v) {
    memcpy(&b[at], &v, 4);
    return *this;
  }
};

// Gives a rising pattern, so a shifted, shortened or swapped buffer differs from the expected one.
// Bytes(16, 0x60) runs from 0x60 to 0x6F; values wrap after 0xFF, which the longest buffer here
// (144 bytes from 1) does not reach.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

using Call = std::function<QuarnStatus(QuarnHw*)>;

// One wrapper call together with the descriptor it must produce. The table test runs the call,
// then compares the recorded command field by field.
struct Row {
  const char* name;
  // The status the call returns is ignored by the table test; what counts is the command that was
  // recorded.
  Call call;
  uint16_t opcode;
  // The complete flags word. Its buffer bit also decides how many parameter bytes are compared.
  uint16_t flags;
  // For a command with a buffer just the first eight bytes are compared, so values set at offset 8
  // or above matter in direct rows alone.
  P params;
  // An empty vector skips the content comparison. Rows such as get_switch_config carry the buffer
  // flag and still leave this empty; for them the data length is checked against the size of the
  // recorded buffer.
  std::vector<uint8_t> buffer;  // empty: no buffer travels
};

// Gives each test an opened and brought-up device with an empty command record, so a test can
// count commands from zero.
class CommandTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA01_1572));
    BringUp();
    // Must come after BringUp: whatever the bring-up recorded would otherwise sit in front of the
    // command a test looks for at index 0.
    layer->recorded.clear();
  }
};

// Buffers the wrappers send, kept alive for the calls.
std::vector<uint8_t> g8 = Bytes(8);
// Serves as two 8-byte VLAN elements, as a 16-byte TLV, and, cut to its first 12 bytes, as three
// dwords for alternate_write_indirect.
std::vector<uint8_t> g16 = Bytes(16);
std::vector<uint8_t> g20 = Bytes(20);
std::vector<uint8_t> g34 = Bytes(34);
std::vector<uint8_t> g60 = Bytes(60);
// Not constant: the cloud-filter rows overwrite it with zeros or 0x22 before sending. The other
// rows that send it therefore leave their expected buffer empty and check its length, not its
// contents.
std::vector<uint8_t> g64 = Bytes(64);
// The big-buffer row zeroes this before it is sent, so the rising pattern is not what travels.
std::vector<uint8_t> g128 = Bytes(128);
std::vector<uint8_t> g144 = Bytes(144);
// Buffers the firmware fills.
uint8_t scratch[4096];

// Builds the expectation table. The lambdas capture nothing and run after this function has
// returned, so the objects they point to have to be static or at namespace scope; a plain local
// would be gone by then. The statics are shared between rows, which is why several lambdas reset
// one before using it.
std::vector<Row> Rows() {
  // The output objects are shared by many rows, and some calls receive the same pointer for
  // several results. That is enough here because the table test never reads the results.
  static uint16_t u16out;
  static uint32_t u32out;
  static uint64_t u64out;
  static uint8_t u8out;
  static bool boolout;
  // Zero-filled, matching the 52 zero bytes both key rows expect. get_rss_key passes 0x523 yet
  // expects 0x8123: bit 0x0400 is dropped and 0x8000 is added, so the identifier is cut to its
  // lower bits before the top bit is set.
  static uint8_t key[52];
  static QuarnVsiContext vsi;
  static QuarnPhyConfig config;
  static QuarnMacvlanElement macvlan[1];
  // A single 16-bit entry, which travels as the bytes 0x55, 0x00.
  static uint16_t mirror[1] = {0x55};
  // The four numbers travel in parameter bytes 0 to 3 and the name in the buffer. The rest of the
  // name array is zero, so three bytes are sent, without a terminator.
  static QuarnDriverVersion version = {1, 2, 3, 4, {'a', 'b', 'c'}};
  static uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
  // These four bytes are expected unchanged in parameter bytes 0 to 3 of the replace command.
  static uint8_t cloudCmd[4] = {1, 2, 3, 4};
  static QuarnPhyAbilities abilities;
  static QuarnLinkStatus link;
  static uint8_t lut[64];

  // A direct command carries no buffer; the other two add bit 0x1000 for one, and kWrite adds
  // 0x0400 on top. get_phy_capabilities spells out 0x3200, which is kRead plus 0x0200, the bit
  // that LengthsAndFlagsAtTheirEdges sees appear once a buffer exceeds 512 bytes.
  const uint16_t kDirect = 0x2000, kRead = 0x3000, kWrite = 0x3400;
  // Expected image of the single element add_macvlan sends. The lambda sets the address byte; the
  // 0x10 in byte 8 is not set there, so it has to come from the wrapper. remove_macvlan expects
  // sixteen zeros, meaning its wrapper adds no such mark.
  std::vector<uint8_t> mv(16, 0);
  mv[0] = 0x01;  // multicast address
  mv[8] = 0x10;  // the flag the add marks it with
  std::vector<Row> rows = {
      {"set_pf_context", [](QuarnHw* hw) { return quarn_aq_set_pf_context(hw, 3, nullptr); },
       0x0004, kDirect, P().u8(0, 3), {}},
      {"send_msg_to_vf",
       [](QuarnHw* hw) { return quarn_aq_send_msg_to_vf(hw, 5, 0x11, 0x22, g8.data(), 3, nullptr); },
       0x0802, kWrite, P().u32(0, 5), {1, 2, 3}},
      {"add_vlan", [](QuarnHw* hw) { return quarn_aq_add_vlan(hw, 0x10, g16.data(), 2, nullptr); },
       0x0252, kWrite, P().u16(0, 2).u16(2, 0x8010), g16},
      {"remove_vlan",
       [](QuarnHw* hw) { return quarn_aq_remove_vlan(hw, 0x10, g16.data(), 2, nullptr); }, 0x0253,
       kWrite, P().u16(0, 2).u16(2, 0x8010), g16},
      {"add_macvlan",
       [](QuarnHw* hw) {
         // The element is shared with the remove row, so it is rebuilt on each call. The seid 0x20
         // is expected as 0x8020: the wrapper sets the top bit, as in the VLAN rows.
         macvlan[0] = {};
         macvlan[0].mac_addr[0] = 0x01;
         return quarn_aq_add_macvlan(hw, 0x20, macvlan, 1, nullptr);
       },
       0x0250, kWrite, P().u16(0, 1).u16(2, 0x8020), mv},
      {"remove_macvlan",
       [](QuarnHw* hw) {
         // Without this reset the address byte left by the add row would travel, and the buffer
         // would not be sixteen zeros.
         macvlan[0] = {};
         return quarn_aq_remove_macvlan(hw, 0x20, macvlan, 1, nullptr);
       },
       0x0251, kWrite, P().u16(0, 1).u16(2, 0x8020), std::vector<uint8_t>(16, 0)},
      {"add_mirrorrule",
       [](QuarnHw* hw) {
         // Type 4 is accepted with a count of 0 and no list, and then goes out as a direct
         // command. ArgumentChecksSendNothing shows type 1 being refused with the same empty list.
         return quarn_aq_add_mirrorrule(hw, 0x30, 4, 0x40, 0, nullptr, &u16out, &u16out, &u16out,
                                        nullptr);
       },
       0x0260, kDirect, P().u16(0, 0x30).u16(2, 4).u16(6, 0x40), {}},
      {"delete_mirrorrule",
       [](QuarnHw* hw) {
         // The descriptor order differs from the argument order: the count 1 goes to offset 4 and
         // the value 7, passed before it, to offset 6.
         return quarn_aq_delete_mirrorrule(hw, 0x30, 3, 7, 1, mirror, &u16out, &u16out, nullptr);
       },
       0x0261, kWrite, P().u16(0, 0x30).u16(2, 3).u16(4, 1).u16(6, 7), {0x55, 0}},
      {"get_veb_parameters",
       [](QuarnHw* hw) {
         return quarn_aq_get_veb_parameters(hw, 0x99, &u16out, &boolout, &u16out, &u16out, &u16out,
                                            nullptr);
       },
       0x0232, kDirect, P().u16(0, 0x99), {}},
      {"add_veb",
       [](QuarnHw* hw) {
         // Both booleans are false, yet the word at offset 4 must be 0x14, so false arguments do
         // not mean an empty flags word.
         return quarn_aq_add_veb(hw, 0x10, 0x20, 3, false, &u16out, false, nullptr);
       },
       0x0230, kDirect, P().u16(0, 0x10).u16(2, 0x20).u16(4, 0x14).u8(6, 3), {}},
      {"send_driver_version",
       [](QuarnHw* hw) { return quarn_aq_send_driver_version(hw, &version, nullptr); }, 0x0002,
       kWrite, P().u8(0, 1).u8(1, 2).u8(2, 3).u8(3, 4), {'a', 'b', 'c'}},
      {"get_firmware_version",
       [](QuarnHw* hw) {
         // Here the request alone is checked. The values coming back, including the API number
         // correction, are covered by AnswersTheWrappersKeep.
         return quarn_aq_get_firmware_version(hw, &u16out, &u16out, &u32out, &u16out, &u16out,
                                              nullptr);
       },
       0x0001, kDirect, P(), {}},
      {"set_switch_config",
       [](QuarnHw* hw) { return quarn_aq_set_switch_config(hw, 1, 3, nullptr); }, 0x0205, kDirect,
       P().u16(0, 1).u16(2, 3), {}},
      {"get_switch_config",
       [](QuarnHw* hw) {
         // Earlier rows may have left an answer in this shared variable. It is zeroed so that no
         // leftover can reach the parameters, which the row expects to be zero.
         u16out = 0;
         return quarn_aq_get_switch_config(hw, scratch, 64, &u16out, nullptr);
       },
       0x0200, kRead, P(), {}},
      {"add_vsi",
       [](QuarnHw* hw) {
         // Resetting the context makes the 128-byte buffer all zero, while the four fields set
         // below travel in the parameters at offsets 0, 2, 4 and 6.
         vsi = {};
         vsi.uplink_seid = 0x10;
         vsi.connection_type = 1;
         vsi.vf_num = 2;
         vsi.flags = 5;
         return quarn_aq_add_vsi(hw, &vsi, nullptr);
       },
       0x0210, kWrite, P().u16(0, 0x10).u16(2, 1).u16(4, 2).u16(6, 5),
       std::vector<uint8_t>(128, 0)},
      {"update_vsi_params",
       [](QuarnHw* hw) {
         // Drops the fields set by add_vsi. For an update the seid takes the place at offset 0
         // that the uplink seid has in an add.
         vsi = {};
         vsi.seid = 512;
         return quarn_aq_update_vsi_params(hw, &vsi, nullptr);
       },
       0x0211, kWrite, P().u16(0, 512), std::vector<uint8_t>(128, 0)},
      {"get_vsi_params",
       [](QuarnHw* hw) {
         vsi = {};
         vsi.seid = 512;
         return quarn_aq_get_vsi_params(hw, &vsi);
       },
       0x0212, kRead, P().u16(0, 512), std::vector<uint8_t>(128, 0)},
      {"set_default_vsi", [](QuarnHw* hw) { return quarn_aq_set_default_vsi(hw, 0x77, nullptr); },
       0x0254, kDirect, P().u16(0, 8).u16(2, 8).u16(4, 0x77), {}},
      {"clear_default_vsi",
       [](QuarnHw* hw) { return quarn_aq_clear_default_vsi(hw, 0x77, nullptr); }, 0x0254, kDirect,
       P().u16(2, 8).u16(4, 0x77), {}},
      {"unicast_promiscuous",
       [](QuarnHw* hw) {
         // Word 0 holds the new values and word 2 the bits the command touches: set_default_vsi
         // sends 8 and 8, clear_default_vsi 0 and 8, and full_promiscuous with false 0 and 7. The
         // value 0x8001 here is bit 0x0001, which uc_on_vlan sends alone, plus 0x8000.
         return quarn_aq_set_vsi_unicast_promiscuous(hw, 0x77, true, nullptr, true);
       },
       0x0254, kDirect, P().u16(0, 0x8001).u16(2, 0x8001).u16(4, 0x77), {}},
      {"multicast_promiscuous",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_multicast_promiscuous(hw, 0x77, true, nullptr); },
       0x0254, kDirect, P().u16(0, 2).u16(2, 2).u16(4, 0x77), {}},
      {"full_promiscuous",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_full_promiscuous(hw, 0x77, false, nullptr); },
       0x0254, kDirect, P().u16(2, 7).u16(4, 0x77), {}},
      {"vlan_promisc",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_vlan_promisc(hw, 0x77, true, nullptr); }, 0x0254,
       kDirect, P().u16(0, 0x10).u16(2, 0x10).u16(4, 0x77), {}},
      {"broadcast", [](QuarnHw* hw) { return quarn_aq_set_vsi_broadcast(hw, 0x77, true, nullptr); },
       0x0254, kDirect, P().u16(0, 4).u16(2, 4).u16(4, 0x77), {}},
      {"uc_on_vlan",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_uc_promisc_on_vlan(hw, 0x77, true, 5, nullptr); },
       0x0254, kDirect, P().u16(0, 1).u16(2, 1).u16(4, 0x77).u16(6, 0x8005), {}},
      {"mc_on_vlan",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_mc_promisc_on_vlan(hw, 0x77, false, 5, nullptr); },
       0x0254, kDirect, P().u16(2, 2).u16(4, 0x77).u16(6, 0x8005), {}},
      {"bc_on_vlan",
       [](QuarnHw* hw) { return quarn_aq_set_vsi_bc_promisc_on_vlan(hw, 0x77, true, 6, nullptr); },
       0x0254, kDirect, P().u16(0, 4).u16(2, 4).u16(4, 0x77).u16(6, 0x8006), {}},
      {"set_phy_debug", [](QuarnHw* hw) { return quarn_aq_set_phy_debug(hw, 0x10, nullptr); },
       0x0622, kDirect, P().u8(0, 0x10), {}},
      {"set_lb_modes", [](QuarnHw* hw) { return quarn_aq_set_lb_modes(hw, 1, 2, 3, nullptr); },
       0x0618, kDirect, P().u8(0, 1).u8(1, 2).u8(2, 3).u8(3, 1), {}},
      {"get_partner_advt", [](QuarnHw* hw) { return quarn_aq_get_partner_advt(hw, &u64out, nullptr); },
       0x0616, kDirect, P(), {}},
      {"get_local_advt_reg",
       [](QuarnHw* hw) { return quarn_aq_get_local_advt_reg(hw, &u64out, nullptr); }, 0x0614,
       kDirect, P(), {}},
      {"set_local_advt_reg",
       [](QuarnHw* hw) { return quarn_aq_set_local_advt_reg(hw, 0x123456789ABCull, nullptr); },
       0x0615, kDirect, P().u32(0, 0x56789ABC).u16(4, 0x1234), {}},
      {"set_phy_int_mask", [](QuarnHw* hw) { return quarn_aq_set_phy_int_mask(hw, 0x55, nullptr); },
       0x0613, kDirect, P().u16(8, 0x55), {}},
      {"set_link_restart_an",
       [](QuarnHw* hw) { return quarn_aq_set_link_restart_an(hw, true, nullptr); }, 0x0605,
       kDirect, P().u8(0, 6), {}},
      {"set_mac_config",
       [](QuarnHw* hw) { return quarn_aq_set_mac_config(hw, 9000, true, 3, nullptr); }, 0x0603,
       kDirect, P().u16(0, 9000).u8(2, 0x1C), {}},
      {"set_phy_config",
       [](QuarnHw* hw) {
         // Fills the first 16 bytes of the structure with 0x40 to 0x4F. The command is direct, so
         // the 16 bytes are compared in full and must arrive in the order they have in the
         // structure.
         memcpy(&config, Bytes(16, 0x40).data(), 16);
         return quarn_aq_set_phy_config(hw, &config, nullptr);
       },
       0x0601, kDirect, P{Bytes(16, 0x40)}, {}},
      {"mac_address_write",
       [](QuarnHw* hw) { return quarn_aq_mac_address_write(hw, 0x4000, mac, nullptr); }, 0x0108,
       kDirect, P().u16(0, 0x4000).u16(2, 0x0001).u32(4, 0x02030405), {}},
      {"mac_address_read",
       [](QuarnHw* hw) { return quarn_aq_mac_address_read(hw, &u16out, scratch, nullptr); },
       0x0107, kRead, P(), {}},
      {"set_rss_key", [](QuarnHw* hw) { return quarn_aq_set_rss_key(hw, 0x123, key); }, 0x0B02,
       kWrite, P().u16(0, 0x8123), std::vector<uint8_t>(52, 0)},
      {"get_rss_key", [](QuarnHw* hw) { return quarn_aq_get_rss_key(hw, 0x523, key); }, 0x0B04,
       kWrite, P().u16(0, 0x8123), std::vector<uint8_t>(52, 0)},
      {"set_rss_lut",
       [](QuarnHw* hw) {
         // A pattern other than the 7 used by get_rss_lut, so the two rows cannot pass on each
         // other's data. The true argument shows up as 1 at offset 2.
         memset(lut, 9, sizeof(lut));
         return quarn_aq_set_rss_lut(hw, 0x123, true, lut, 64);
       },
       0x0B03, kWrite, P().u16(0, 0x8123).u16(2, 1), std::vector<uint8_t>(64, 9)},
      {"get_rss_lut",
       [](QuarnHw* hw) {
         // The get command also sends the caller's buffer, with the kWrite flags, so its contents
         // before the call are visible in the record. Refilling it replaces the 9s that
         // set_rss_lut left behind.
         memset(lut, 7, sizeof(lut));
         return quarn_aq_get_rss_lut(hw, 0x123, false, lut, 64);
       },
       0x0B05, kWrite, P().u16(0, 0x8123), std::vector<uint8_t>(64, 7)},
      {"queue_shutdown", [](QuarnHw* hw) { return quarn_aq_queue_shutdown(hw, true); }, 0x0003,
       kDirect, P().u32(0, 1), {}},
      {"clear_pxe_mode", [](QuarnHw* hw) { return quarn_aq_clear_pxe_mode(hw, nullptr); }, 0x0110,
       kDirect, P().u8(0, 2), {}},
      {"clear_all_wol_filters",
       [](QuarnHw* hw) { return quarn_aq_clear_all_wol_filters(hw, nullptr); }, 0x025E, kDirect,
       P(), {}},
      {"get_wake_event_reason",
       [](QuarnHw* hw) { return quarn_aq_get_wake_event_reason(hw, &u16out, nullptr); }, 0x0121,
       kDirect, P(), {}},
      {"set_clear_wol_filter",
       [](QuarnHw* hw) {
         // With the first three booleans true and the last false, the word at offset 4 is 0x8000.
         // The next row reverses all four and gets 0x4000 there, so the two bits can be told
         // apart.
         return quarn_aq_set_clear_wol_filter(hw, 2, g144.data(), true, true, true, false, nullptr);
       },
       0x0120, kWrite, P().u16(0, 2).u16(2, 0xE000).u16(4, 0x8000), g144},
      {"clear_wol_filter_without_data",
       [](QuarnHw* hw) {
         // Clearing needs no data: a null pointer gives a direct command without a buffer. Index 7
         // is also the last one accepted; ArgumentChecksSendNothing has 8 refused.
         return quarn_aq_set_clear_wol_filter(hw, 7, nullptr, false, false, false, true, nullptr);
       },
       0x0120, kDirect, P().u16(0, 7).u16(4, 0x4000), {}},
      {"set_ns_proxy_table_entry",
       [](QuarnHw* hw) { return quarn_aq_set_ns_proxy_table_entry(hw, g60.data(), nullptr); },
       0x0105, kWrite, P(), g60},
      {"set_arp_proxy_config",
       [](QuarnHw* hw) { return quarn_aq_set_arp_proxy_config(hw, g20.data(), nullptr); }, 0x0104,
       kWrite, P(), g20},
      {"get_phy_register",
       [](QuarnHw* hw) {
         // The boolean travels inverted: false puts 1 in byte 2, while set_phy_register below
         // passes true and expects 0 there.
         return quarn_aq_get_phy_register(hw, 3, 30, false, 0xC430, &u32out, nullptr);
       },
       0x0629, kDirect, P().u8(0, 3).u8(1, 30).u8(2, 1).u32(4, 0xC430), {}},
      {"set_phy_register",
       [](QuarnHw* hw) {
         // Register and value occupy two separate dwords, at offsets 4 and 8. The row is direct,
         // so the value is compared as well.
         return quarn_aq_set_phy_register(hw, 3, 30, true, 0xC430, 0x100, nullptr);
       },
       0x0628, kDirect, P().u8(0, 3).u8(1, 30).u32(4, 0xC430).u32(8, 0x100), {}},
      {"rx_ctl_write",
       [](QuarnHw* hw) { return quarn_aq_rx_ctl_write_register(hw, 0x1C0AC4, 0x1234, nullptr); },
       0x0207, kDirect, P().u32(4, 0x1C0AC4).u32(12, 0x1234), {}},
      {"rx_ctl_read",
       [](QuarnHw* hw) { return quarn_aq_rx_ctl_read_register(hw, 0x1C0AC4, &u32out, nullptr); },
       0x0206, kDirect, P().u32(4, 0x1C0AC4), {}},
      {"configure_partition_bw",
       [](QuarnHw* hw) { return quarn_aq_configure_partition_bw(hw, g34.data(), nullptr); },
       0x041D, kWrite, P(), g34},
      {"debug_dump",
       [](QuarnHw* hw) {
         // The size 64 has no place in the expected parameters; it shows in the data length, which
         // must equal the size of the recorded buffer.
         return quarn_aq_debug_dump(hw, 1, 2, 3, 64, scratch, &u16out, &u8out, &u32out,
                                    nullptr);
       },
       0xFF08, kRead, P().u8(0, 1).u8(1, 2).u32(4, 3), {}},
      {"resume_port_tx", [](QuarnHw* hw) { return quarn_aq_resume_port_tx(hw, nullptr); }, 0x041C,
       kDirect, P(), {}},
      {"set_oem_mode", [](QuarnHw* hw) { return quarn_aq_set_oem_mode(hw, 7); }, 0x0905, kDirect,
       P().u8(0, 7), {}},
      {"alternate_write", [](QuarnHw* hw) { return quarn_aq_alternate_write(hw, 1, 2, 3, 4); },
       0x0900, kDirect, P().u32(0, 1).u32(4, 2).u32(8, 3).u32(12, 4), {}},
      {"alternate_write_indirect",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_indirect(hw, 0x10, 3, g16.data()); },
       0x0901, kWrite, P().u32(0, 0x10).u32(4, 3), std::vector<uint8_t>(g16.begin(), g16.begin() + 12)},
      {"alternate_read",
       [](QuarnHw* hw) { return quarn_aq_alternate_read(hw, 5, &u32out, 6, &u32out); }, 0x0902,
       kDirect, P().u32(0, 5).u32(8, 6), {}},
      {"alternate_read_indirect",
       [](QuarnHw* hw) { return quarn_aq_alternate_read_indirect(hw, 0x10, 3, scratch); },
       0x0903, kWrite, P().u32(0, 0x10).u32(4, 3), {}},
      {"alternate_write_done",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_done(hw, 2, &boolout); }, 0x0904, kDirect,
       P().u8(0, 2), {}},
      {"alternate_clear", [](QuarnHw* hw) { return quarn_aq_alternate_clear(hw); }, 0x0906,
       kDirect, P(), {}},
      {"add_cloud_filters",
       [](QuarnHw* hw) {
         // Zeroes the shared g64, whatever an earlier user left in it. With an all-zero element
         // the tenant shift tested in AnswersTheWrappersKeep cannot change what travels.
         std::vector<uint8_t> entry(64, 0);
         memcpy(g64.data(), entry.data(), 64);
         return quarn_aq_add_cloud_filters(hw, 0x50, g64.data(), 1);
       },
       0x025C, kWrite, P().u8(0, 1).u16(2, 0x50), std::vector<uint8_t>(64, 0)},
      {"remove_cloud_filters",
       [](QuarnHw* hw) {
         // Cleared again here so that the row does not depend on add_cloud_filters having run
         // before it.
         std::fill(g64.begin(), g64.end(), 0);
         return quarn_aq_remove_cloud_filters(hw, 0x51, g64.data(), 1);
       },
       0x025D, kWrite, P().u8(0, 1).u16(2, 0x51), std::vector<uint8_t>(64, 0)},
      {"remove_cloud_filters_big_buffer",
       [](QuarnHw* hw) {
         // Uses the same opcode as remove_cloud_filters. The two differ in the 1 at byte 4 and in
         // the element size, 128 bytes instead of 64.
         std::fill(g128.begin(), g128.end(), 0);
         return quarn_aq_remove_cloud_filters_big_buffer(hw, 0x50, g128.data(), 1);
       },
       0x025D, kWrite, P().u8(0, 1).u16(2, 0x50).u8(4, 1), std::vector<uint8_t>(128, 0)},
      {"replace_cloud_filters",
       [](QuarnHw* hw) {
         // One value throughout, because this wrapper copies the first half of the buffer over the
         // second: 0x22 everywhere looks the same before and after. The copy itself is tested in
         // AnswersTheWrappersKeep.
         std::fill(g64.begin(), g64.end(), 0x22);
         return quarn_aq_replace_cloud_filters(hw, cloudCmd, g64.data());
       },
       0x025F, kWrite, P().u8(0, 1).u8(1, 2).u8(2, 3).u8(3, 4), std::vector<uint8_t>(64, 0x22)},
      {"add_control_packet_filter",
       [](QuarnHw* hw) {
         // The address is 0, 1, 2, 3, 4, 5, so byte 0 needs no setter in the expected parameters.
         // A direct command, hence the queue number 3 at offset 12 is compared too.
         return quarn_aq_add_rem_control_packet_filter(hw, mac, 0x8808, 0x0B, 0x20, 3, true,
                                                       nullptr, nullptr);
       },
       0x025A, kDirect,
       P().u8(1, 1).u8(2, 2).u8(3, 3).u8(4, 4).u8(5, 5).u16(6, 0x8808).u16(8, 0x0B).u16(10, 0x20).u16(12, 3),
       {}},
      {"remove_control_packet_filter",
       [](QuarnHw* hw) {
         // The queue number 3 is passed here as well but must not travel when removing: offset 12
         // is expected to be zero. A null address leaves the first six bytes zero.
         return quarn_aq_add_rem_control_packet_filter(hw, nullptr, 0x8808, 0x0B, 0x20, 3, false,
                                                       nullptr, nullptr);
       },
       0x025B, kDirect, P().u16(6, 0x8808).u16(8, 0x0B).u16(10, 0x20), {}},
      {"config_vsi_bw_limit",
       [](QuarnHw* hw) { return quarn_aq_config_vsi_bw_limit(hw, 0x10, 100, 5, nullptr); },
       0x0400, kDirect, P().u16(0, 0x10).u16(4, 100).u8(8, 5), {}},
      {"config_switch_comp_bw_limit",
       [](QuarnHw* hw) { return quarn_aq_config_switch_comp_bw_limit(hw, 0x10, 100, 5, nullptr); },
       0x0410, kDirect, P().u16(0, 0x10).u16(4, 100).u8(8, 5), {}},
      {"config_vsi_ets_sla_bw_limit",
       [](QuarnHw* hw) { return quarn_aq_config_vsi_ets_sla_bw_limit(hw, 0x10, g64.data(), nullptr); },
       0x0406, kWrite, P().u16(0, 0x10), {}},
      {"config_vsi_tc_bw",
       [](QuarnHw* hw) { return quarn_aq_config_vsi_tc_bw(hw, 0x10, g64.data(), nullptr); }, 0x0407,
       kWrite, P().u16(0, 0x10), {}},
      {"query_vsi_bw_config",
       [](QuarnHw* hw) { return quarn_aq_query_vsi_bw_config(hw, 0x10, scratch, nullptr); },
       0x0408, kRead, P().u16(0, 0x10), {}},
      {"query_vsi_ets_sla_config",
       [](QuarnHw* hw) { return quarn_aq_query_vsi_ets_sla_config(hw, 0x10, scratch, nullptr); },
       0x040A, kRead, P().u16(0, 0x10), {}},
      {"config_switch_comp_ets_bw_limit",
       [](QuarnHw* hw) {
         return quarn_aq_config_switch_comp_ets_bw_limit(hw, 0x10, g64.data(), nullptr);
       },
       0x0416, kWrite, P().u16(0, 0x10), {}},
      {"query_switch_comp_ets_config",
       [](QuarnHw* hw) {
         return quarn_aq_query_switch_comp_ets_config(hw, 0x10, scratch, nullptr);
       },
       0x0418, kRead, P().u16(0, 0x10), {}},
      {"query_port_ets_config",
       [](QuarnHw* hw) { return quarn_aq_query_port_ets_config(hw, 0x10, scratch, nullptr); },
       0x0419, kRead, P().u16(0, 0x10), {}},
      {"query_switch_comp_bw_config",
       [](QuarnHw* hw) {
         return quarn_aq_query_switch_comp_bw_config(hw, 0x10, scratch, nullptr);
       },
       0x041A, kRead, P().u16(0, 0x10), {}},
      {"set_port_parameters",
       [](QuarnHw* hw) { return quarn_aq_set_port_parameters(hw, 0x33, true, false, true, nullptr); },
       0x0203, kDirect, P().u16(0, 5).u16(2, 0x33), {}},
      {"add_statistics",
       [](QuarnHw* hw) { return quarn_aq_add_statistics(hw, 0x10, 5, &u16out, nullptr); }, 0x0201,
       kDirect, P().u16(0, 0x10).u16(2, 5), {}},
      {"remove_statistics",
       [](QuarnHw* hw) { return quarn_aq_remove_statistics(hw, 0x10, 5, 9, nullptr); }, 0x0202,
       kDirect, P().u16(0, 0x10).u16(2, 5).u16(4, 9), {}},
      {"get_switch_resource_alloc",
       [](QuarnHw* hw) {
         return quarn_aq_get_switch_resource_alloc(hw, &u8out, scratch, 2, nullptr);
       },
       0x0204, kRead, P(), {}},
      {"add_pvirt", [](QuarnHw* hw) { return quarn_aq_add_pvirt(hw, 1, 2, 3, &u16out); }, 0x0220,
       kDirect, P().u16(0, 1).u16(2, 2).u16(4, 3), {}},
      {"delete_element", [](QuarnHw* hw) { return quarn_aq_delete_element(hw, 0x99, nullptr); },
       0x0243, kDirect, P().u16(0, 0x99), {}},
      {"add_tag",
       [](QuarnHw* hw) {
         // The true argument becomes 1 in the word at offset 0, ahead of the seid; remove_tag has
         // no such word and starts with the seid.
         return quarn_aq_add_tag(hw, true, 0x10, 0x20, 3, &u16out, &u16out, nullptr);
       },
       0x0255, kDirect, P().u16(0, 1).u16(2, 0x10).u16(4, 0x20).u16(6, 3), {}},
      {"remove_tag",
       [](QuarnHw* hw) { return quarn_aq_remove_tag(hw, 0x10, 0x20, &u16out, &u16out, nullptr); },
       0x0256, kDirect, P().u16(0, 0x10).u16(2, 0x20), {}},
      {"add_mcast_etag",
       [](QuarnHw* hw) {
         // Two 16-bit entries are taken from g8, so its first four bytes travel and the rest stays
         // behind.
         return quarn_aq_add_mcast_etag(hw, 0x10, 0x20, 2, g8.data(), &u16out, &u16out, nullptr);
       },
       0x0257, kWrite, P().u16(0, 0x10).u16(2, 0x20).u8(4, 2), {1, 2, 3, 4}},
      {"remove_mcast_etag",
       [](QuarnHw* hw) {
         return quarn_aq_remove_mcast_etag(hw, 0x10, 0x20, &u16out, &u16out, nullptr);
       },
       0x0258, kDirect, P().u16(0, 0x10).u16(2, 0x20), {}},
      {"update_tag",
       [](QuarnHw* hw) { return quarn_aq_update_tag(hw, 0x10, 1, 2, &u16out, &u16out, nullptr); },
       0x0259, kDirect, P().u16(0, 0x10).u16(2, 1).u16(4, 2), {}},
      {"add_udp_tunnel",
       [](QuarnHw* hw) { return quarn_aq_add_udp_tunnel(hw, 4789, 1, &u8out, nullptr); }, 0x0B00,
       kDirect, P().u16(0, 4789).u8(5, 1), {}},
      {"del_udp_tunnel", [](QuarnHw* hw) { return quarn_aq_del_udp_tunnel(hw, 2, nullptr); }, 0x0B01,
       kDirect, P().u8(2, 2), {}},
      {"dcb_ignore_pfc",
       [](QuarnHw* hw) { return quarn_aq_dcb_ignore_pfc(hw, 3, true, &u8out, nullptr); }, 0x0301,
       kDirect, P().u8(0, 3).u8(1, 0x80), {}},
      {"dcb_updated", [](QuarnHw* hw) { return quarn_aq_dcb_updated(hw, nullptr); }, 0x0302,
       kDirect, P(), {}},
      {"get_lldp_mib",
       [](QuarnHw* hw) {
         // Byte 0 combines both selectors: 1 shifted left by two, plus 2, gives 6. The TLV rows
         // below shift their single selector the same way, so 2 becomes 8 and 1 becomes 4.
         return quarn_aq_get_lldp_mib(hw, 1, 2, scratch, 64, &u16out, &u16out, nullptr);
       },
       0x0A00, kRead, P().u8(0, 6), {}},
      {"cfg_lldp_mib_change_event",
       [](QuarnHw* hw) { return quarn_aq_cfg_lldp_mib_change_event(hw, false, nullptr); }, 0x0A01,
       kDirect, P().u8(0, 1), {}},
      {"add_lldp_tlv",
       [](QuarnHw* hw) { return quarn_aq_add_lldp_tlv(hw, 2, g16.data(), 16, 10, &u16out, nullptr); },
       0x0A02, kWrite, P().u8(0, 8).u16(2, 10), g16},
      {"update_lldp_tlv",
       [](QuarnHw* hw) {
         // The last two numbers swap places on the way: the arguments are 4, 6, 8, but offset 2
         // holds 4, offset 4 holds 8 and offset 6 holds 6.
         return quarn_aq_update_lldp_tlv(hw, 1, g16.data(), 16, 4, 6, 8, &u16out, nullptr);
       },
       0x0A03, kWrite, P().u8(0, 4).u16(2, 4).u16(4, 8).u16(6, 6), g16},
      {"delete_lldp_tlv",
       [](QuarnHw* hw) {
         // The data length is the buffer size 16, while the TLV length 4 travels separately at
         // offset 2.
         return quarn_aq_delete_lldp_tlv(hw, 1, g16.data(), 16, 4, &u16out, nullptr);
       },
       0x0A04, kWrite, P().u8(0, 4).u16(2, 4), g16},
      {"stop_lldp", [](QuarnHw* hw) { return quarn_aq_stop_lldp(hw, true, nullptr); }, 0x0A05,
       kDirect, P().u8(0, 1), {}},
      {"start_lldp", [](QuarnHw* hw) { return quarn_aq_start_lldp(hw, nullptr); }, 0x0A06, kDirect,
       P().u8(0, 1), {}},
      {"get_cee_dcb_config",
       [](QuarnHw* hw) { return quarn_aq_get_cee_dcb_config(hw, scratch, 32, nullptr); }, 0x0A07,
       kRead, P(), {}},
      {"set_lldp_mib",
       [](QuarnHw* hw) { return quarn_aq_set_lldp_mib(hw, 1, g16.data(), 16, nullptr); }, 0x0A08,
       kWrite, P().u8(0, 1).u16(2, 16), g16},
      {"start_stop_dcbx", [](QuarnHw* hw) { return quarn_aq_start_stop_dcbx(hw, true, nullptr); },
       0x0A09, kDirect, P().u8(0, 1), {}},
      {"oem_post_update",
       [](QuarnHw* hw) { return quarn_aq_oem_post_update(hw, nullptr, 0, nullptr); }, 0x0720,
       kDirect, P(), {}},
      {"write_nvm_config",
       [](QuarnHw* hw) { return quarn_aq_write_nvm_config(hw, 2, g16.data(), 12, 1, nullptr); },
       0x0705, kWrite, P().u8(0, 2).u16(2, 1), std::vector<uint8_t>(g16.begin(), g16.begin() + 12)},
      {"read_nvm_config",
       [](QuarnHw* hw) {
         // The 32-bit argument is split into two words: of 0x00050004 the low half 4 goes to
         // offset 4 and the high half 5 to offset 6.
         return quarn_aq_read_nvm_config(hw, 2, 0x00050004, scratch, 12, &u16out, nullptr);
       },
       0x0704, kRead, P().u8(0, 2).u16(4, 4).u16(6, 5), {}},
      {"debug_read_register",
       [](QuarnHw* hw) { return quarn_aq_debug_read_register(hw, 0x1C0480, &u64out, nullptr); },
       0xFF03, kDirect, P().u32(4, 0x1C0480), {}},
      {"debug_write_register",
       [](QuarnHw* hw) {
         // The high dword comes first, at offset 8, and the low one follows at offset 12.
         // set_local_advt_reg has the opposite order, with the low dword at offset 0.
         return quarn_aq_debug_write_register(hw, 0x4000, 0x1122334455667788ull, nullptr);
       },
       0xFF04, kDirect, P().u32(4, 0x4000).u32(8, 0x11223344).u32(12, 0x55667788), {}},
      {"debug_modify_register",
       [](QuarnHw* hw) { return quarn_aq_debug_modify_register(hw, 0x10, 0xA, 0xB, &u32out, nullptr); },
       0xFF07, kDirect, P().u32(0, 0x10).u32(8, 0xA).u32(12, 0xB), {}},
      {"request_resource",
       [](QuarnHw* hw) { return quarn_aq_request_resource(hw, 1, 2, 0, &u64out, nullptr); }, 0x0008,
       kDirect, P().u16(0, 1).u16(2, 2), {}},
      {"release_resource", [](QuarnHw* hw) { return quarn_aq_release_resource(hw, 1, 0, nullptr); },
       0x0009, kDirect, P().u16(0, 1), {}},
      {"read_nvm",
       [](QuarnHw* hw) { return quarn_aq_read_nvm(hw, 0, 0x100, 16, scratch, true, nullptr); },
       0x0701, kRead, P().u8(0, 1).u16(2, 16).u32(4, 0x100), {}},
      {"erase_nvm",
       [](QuarnHw* hw) { return quarn_aq_erase_nvm(hw, 0x77, 0x1000, 4096, false, nullptr); },
       0x0702, kDirect, P().u8(1, 0x77).u16(2, 4096).u32(4, 0x1000), {}},
      {"update_nvm",
       [](QuarnHw* hw) {
         // Byte 0 becomes 0x41: 0x01 for the true argument plus the 0x40 passed after it.
         // rearrange_nvm below shares opcode 0x0703 but is direct, and its 0x21 must arrive as
         // 0x20, without the low bit.
         static std::vector<uint8_t> words = Bytes(16, 0x60);
         return quarn_aq_update_nvm(hw, 0x77, 0x20, 16, words.data(), true, 0x40, nullptr);
       },
       0x0703, kWrite, P().u8(0, 0x41).u8(1, 0x77).u16(2, 16).u32(4, 0x20), Bytes(16, 0x60)},
      {"rearrange_nvm", [](QuarnHw* hw) { return quarn_aq_rearrange_nvm(hw, 0x21, nullptr); },
       0x0703, kDirect, P().u8(0, 0x20), {}},
      {"nvm_progress", [](QuarnHw* hw) { return quarn_aq_nvm_progress(hw, &u8out, nullptr); },
       0x0706, kDirect, P(), {}},
      {"get_link_info",
       [](QuarnHw* hw) { return quarn_aq_get_link_info(hw, true, &link, nullptr); }, 0x0607,
       kDirect, P().u16(0, 3), {}},
      {"get_phy_capabilities",
       [](QuarnHw* hw) { return quarn_aq_get_phy_capabilities(hw, true, true, &abilities, nullptr); },
       0x0600, 0x3200, P().u32(0, 3), {}},
      {"write_ddp",
       [](QuarnHw* hw) { return quarn_aq_write_ddp(hw, g64.data(), 64, 0xABCD, nullptr, nullptr, nullptr); },
       0x0270, kWrite, P().u32(4, 0xABCD), {}},
      {"get_ddp_list",
       [](QuarnHw* hw) { return quarn_aq_get_ddp_list(hw, scratch, 64, 1, nullptr); }, 0x0271,
       kRead, P().u8(0, 1), {}},
  };
  return rows;
}

// Runs the whole table against one device. SCOPED_TRACE adds the row's name to a failure, since
// the assertions themselves look alike for every row.
TEST_F(CommandTest, EveryWrapperSendsItsOpcodeFlagsParametersAndBuffer) {
  // Buffers that are filled by the call itself are compared by length only.
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // Cleared per row, so index 0 is the command of this row and the count below means one command
    // per call.
    layer->recorded.clear();
    row.call(hw);
    // An ASSERT because recorded[0] is read next. It leaves the test function, so rows after a
    // failing one do not run, whereas the EXPECT checks below let the loop go on.
    ASSERT_EQ(layer->recorded.size(), 1u);
    const emu::QuarnRecordedCommand& sent = layer->recorded[0];
    EXPECT_EQ(sent.desc.Opcode, row.opcode);
    EXPECT_EQ(sent.desc.Flags, row.flags);
    std::vector<uint8_t> params = ParamsOf(sent.desc);
    // Taken from the expected flags, not from the sent ones; a mismatch between them is already
    // reported by the check above.
    bool buffer = (row.flags & QUARN_AQ_FLAG_BUF) != 0;
    // With a buffer the last eight bytes carry its address.
    size_t compared = buffer ? 8 : 16;
    // The address in the upper eight bytes varies from run to run, so comparing it would make
    // buffer rows unstable. Direct rows compare the full 16 bytes.
    EXPECT_EQ(std::vector<uint8_t>(params.begin(), params.begin() + compared),
              std::vector<uint8_t>(row.params.b.begin(), row.params.b.begin() + compared));
    if (!row.buffer.empty()) {
      EXPECT_EQ(sent.buffer, row.buffer);
    }
    // Also runs for rows without expected contents, which ties the length in the descriptor to the
    // buffer that was handed over.
    if (buffer) {
      EXPECT_EQ(sent.desc.DataLength, sent.buffer.size());
    }
  }
}

// Each entry passes an argument the wrapper has to refuse on its own. Two things are required: the
// parameter error as the result, and no further command at the emulated device.
TEST_F(CommandTest, ArgumentChecksSendNothing) {
  static uint16_t u16out;
  static uint32_t u32out;
  static uint8_t u8out;
  static bool boolout;
  static QuarnMacvlanElement macvlan[1];
  // A valid buffer for entries whose fault lies elsewhere, such as a count or size of 0, so that a
  // null pointer cannot be the reason for the refusal.
  static uint8_t buffer[64];
  const std::vector<std::pair<const char*, Call>> checks = {
      {"capabilities opcode",
       [](QuarnHw* hw) {
         // Buffer, size and output are valid, which leaves the opcode: 0x0C is refused, while the
         // capability tests below use 0x000A.
         return quarn_aq_discover_capabilities(hw, buffer, 64, &u16out, 0x0C, nullptr);
       }},
      {"vlan count 0", [](QuarnHw* hw) { return quarn_aq_add_vlan(hw, 1, buffer, 0, nullptr); }},
      {"vlan list", [](QuarnHw* hw) { return quarn_aq_remove_vlan(hw, 1, nullptr, 1, nullptr); }},
      {"macvlan count 0",
       [](QuarnHw* hw) { return quarn_aq_add_macvlan(hw, 1, macvlan, 0, nullptr); }},
      {"macvlan list",
       [](QuarnHw* hw) { return quarn_aq_remove_macvlan(hw, 1, nullptr, 1, nullptr); }},
      {"mirror add without list",
       [](QuarnHw* hw) {
         // Type 1 needs a list. The same call shape with type 4 is sent in the table above.
         return quarn_aq_add_mirrorrule(hw, 1, 1, 2, 0, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
       }},
      {"mirror delete type 3 without list",
       [](QuarnHw* hw) {
         // Type 3 with a count of 1 but a null list; delete_mirrorrule in the table sends the same
         // type with a list.
         return quarn_aq_delete_mirrorrule(hw, 1, 3, 2, 1, nullptr, nullptr, nullptr, nullptr);
       }},
      {"veb parameters seid 0",
       [](QuarnHw* hw) {
         return quarn_aq_get_veb_parameters(hw, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
       }},
      {"veb uplink without downlink",
       [](QuarnHw* hw) { return quarn_aq_add_veb(hw, 1, 0, 0, false, &u16out, false, nullptr); }},
      {"driver version",
       [](QuarnHw* hw) { return quarn_aq_send_driver_version(hw, nullptr, nullptr); }},
      {"max frame 0", [](QuarnHw* hw) { return quarn_aq_set_mac_config(hw, 0, true, 0, nullptr); }},
      {"phy config", [](QuarnHw* hw) { return quarn_aq_set_phy_config(hw, nullptr, nullptr); }},
      {"wol index 8",
       [](QuarnHw* hw) {
         // Index 8 is one above the last accepted index, and the data pointer is valid, so the
         // index decides.
         return quarn_aq_set_clear_wol_filter(hw, 8, buffer, true, false, true, false, nullptr);
       }},
      {"wol set without data",
       [](QuarnHw* hw) {
         // The index is valid here; setting a filter without data is refused, although clearing
         // one without data is sent.
         return quarn_aq_set_clear_wol_filter(hw, 1, nullptr, true, false, true, false, nullptr);
       }},
      {"ns proxy",
       [](QuarnHw* hw) { return quarn_aq_set_ns_proxy_table_entry(hw, nullptr, nullptr); }},
      {"arp proxy",
       [](QuarnHw* hw) { return quarn_aq_set_arp_proxy_config(hw, nullptr, nullptr); }},
      {"rx ctl read out",
       [](QuarnHw* hw) { return quarn_aq_rx_ctl_read_register(hw, 1, nullptr, nullptr); }},
      {"debug dump size 0",
       [](QuarnHw* hw) {
         return quarn_aq_debug_dump(hw, 0, 0, 0, 0, buffer, nullptr, nullptr, nullptr, nullptr);
       }},
      {"alternate write indirect",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_indirect(hw, 0, 1, nullptr); }},
      {"alternate read out",
       [](QuarnHw* hw) { return quarn_aq_alternate_read(hw, 0, nullptr, 0, nullptr); }},
      {"alternate read indirect",
       [](QuarnHw* hw) { return quarn_aq_alternate_read_indirect(hw, 0, 1, nullptr); }},
      {"alternate write done out",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_done(hw, 0, nullptr); }},
      {"control filter seid 0",
       [](QuarnHw* hw) {
         // The seid is the fifth argument. A null address alone is no ground for refusal in the
         // remove row of the table.
         return quarn_aq_add_rem_control_packet_filter(hw, nullptr, 1, 0, 0, 0, true, nullptr,
                                                       nullptr);
       }},
      {"bandwidth opcode 0x0409",
       [](QuarnHw* hw) { return quarn_aq_bw_ets_buffer_cmd(hw, 1, buffer, 64, 0x0409, nullptr); }},
      {"bandwidth opcode 0x041B",
       [](QuarnHw* hw) { return quarn_aq_bw_ets_buffer_cmd(hw, 1, buffer, 64, 0x041B, nullptr); }},
      {"add statistics seid 0",
       [](QuarnHw* hw) { return quarn_aq_add_statistics(hw, 0, 1, &u16out, nullptr); }},
      {"add statistics out",
       [](QuarnHw* hw) { return quarn_aq_add_statistics(hw, 1, 1, nullptr, nullptr); }},
      {"remove statistics seid 0",
       [](QuarnHw* hw) { return quarn_aq_remove_statistics(hw, 0, 1, 1, nullptr); }},
      {"pvirt vsi 0", [](QuarnHw* hw) { return quarn_aq_add_pvirt(hw, 0, 1, 0, &u16out); }},
      {"delete element 0", [](QuarnHw* hw) { return quarn_aq_delete_element(hw, 0, nullptr); }},
      {"add tag seid 0",
       [](QuarnHw* hw) { return quarn_aq_add_tag(hw, false, 0, 1, 0, nullptr, nullptr, nullptr); }},
      {"remove tag seid 0",
       [](QuarnHw* hw) { return quarn_aq_remove_tag(hw, 0, 1, nullptr, nullptr, nullptr); }},
      {"etag count 0",
       [](QuarnHw* hw) {
         // The list is valid and the count is 0; the next entry turns this round, so both halves
         // of the check are exercised.
         return quarn_aq_add_mcast_etag(hw, 1, 1, 0, buffer, nullptr, nullptr, nullptr);
       }},
      {"etag list",
       [](QuarnHw* hw) {
         return quarn_aq_add_mcast_etag(hw, 1, 1, 1, nullptr, nullptr, nullptr, nullptr);
       }},
      {"remove etag seid 0",
       [](QuarnHw* hw) { return quarn_aq_remove_mcast_etag(hw, 0, 1, nullptr, nullptr, nullptr); }},
      {"update tag seid 0",
       [](QuarnHw* hw) { return quarn_aq_update_tag(hw, 0, 1, 2, nullptr, nullptr, nullptr); }},
      {"lldp mib size 0",
       [](QuarnHw* hw) {
         return quarn_aq_get_lldp_mib(hw, 0, 0, buffer, 0, nullptr, nullptr, nullptr);
       }},
      {"add tlv length 0",
       [](QuarnHw* hw) { return quarn_aq_add_lldp_tlv(hw, 0, buffer, 16, 0, nullptr, nullptr); }},
      {"update tlv offset 0",
       [](QuarnHw* hw) {
         // The lengths 1 and 1 are nonzero and the buffer is valid, so the offset 0 is what has to
         // be refused.
         return quarn_aq_update_lldp_tlv(hw, 0, buffer, 16, 1, 1, 0, nullptr, nullptr);
       }},
      {"delete tlv buffer",
       [](QuarnHw* hw) {
         return quarn_aq_delete_lldp_tlv(hw, 0, nullptr, 16, 1, nullptr, nullptr);
       }},
      {"cee buffer",
       [](QuarnHw* hw) { return quarn_aq_get_cee_dcb_config(hw, nullptr, 16, nullptr); }},
      {"set mib size 0",
       [](QuarnHw* hw) { return quarn_aq_set_lldp_mib(hw, 0, buffer, 0, nullptr); }},
      {"debug read out",
       [](QuarnHw* hw) { return quarn_aq_debug_read_register(hw, 0, nullptr, nullptr); }},
      {"rearrange without a mode",
       [](QuarnHw* hw) { return quarn_aq_rearrange_nvm(hw, 0x9F, nullptr); }},
      {"read nvm offset",
       [](QuarnHw* hw) { return quarn_aq_read_nvm(hw, 0, 0x1000000, 2, buffer, true, nullptr); }},
      {"erase nvm offset",
       [](QuarnHw* hw) { return quarn_aq_erase_nvm(hw, 0, 0x1000000, 2, true, nullptr); }},
      {"update nvm offset",
       [](QuarnHw* hw) {
         // 0x1000000 is 1 << 24, the first offset that does not fit in 24 bits. The read and erase
         // entries use the same value.
         return quarn_aq_update_nvm(hw, 0, 0x1000000, 2, buffer, true, 0, nullptr);
       }},
      {"phy abilities",
       [](QuarnHw* hw) {
         return quarn_aq_get_phy_capabilities(hw, false, false, nullptr, nullptr);
       }},
  };
  (void)u32out;
  (void)u8out;
  (void)boolout;
  for (const auto& [name, call] : checks) {
    SCOPED_TRACE(name);
    // Counted afresh for each entry and compared as a difference, so commands from the bring-up do
    // not matter.
    size_t before = quarn->commands.size();
    EXPECT_EQ(call(hw), QUARN_ERR_PARAM);
    EXPECT_EQ(quarn->commands.size(), before);
  }
}

// Checks both sides of the 512-byte limit for the large-buffer flag and the two ways a driver name
// can end without a zero byte.
TEST_F(CommandTest, LengthsAndFlagsAtTheirEdges) {
  struct Case {
    const char* name;
    Call call;
    uint16_t opcode;
    uint16_t flags;
    // Expected data length in bytes, taken from the descriptor.
    uint16_t length;
  };
  // 65 elements of 8 bytes are 520 bytes; the 64-element case uses the same buffer and stops at
  // 512.
  static std::vector<uint8_t> vlans(65 * 8, 1);
  // 129 dwords make 516 bytes, the smallest dword count above 512.
  static std::vector<uint8_t> dwords(129 * 4, 2);
  static QuarnDriverVersion longName = {1, 1, 1, 1, {}};
  static QuarnDriverVersion highBit = {1, 1, 1, 1, {}};
  // Fills the name to its last byte, leaving no terminator. The wrapper has to stop at the end of
  // the field, which gives a length of 32.
  memset(longName.driver_string, 'x', sizeof(longName.driver_string));
  // A byte with bit 7 set ends the name, so the length is 0 although a plain letter follows: the
  // scan stops there instead of skipping the byte. The buffer flags are still expected with this
  // zero length.
  highBit.driver_string[0] = 0x80;
  highBit.driver_string[1] = 'a';
  // Bit 0x0200 separates 0x3600 from 0x3400. Exactly 512 bytes stays without it; 516 and 520 have
  // it.
  const Case cases[] = {
      {"65 vlans", [](QuarnHw* hw) { return quarn_aq_add_vlan(hw, 1, vlans.data(), 65, nullptr); },
       0x0252, 0x3600, 520},
      {"64 vlans", [](QuarnHw* hw) { return quarn_aq_add_vlan(hw, 1, vlans.data(), 64, nullptr); },
       0x0252, 0x3400, 512},
      {"129 dwords",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_indirect(hw, 0, 129, dwords.data()); },
       0x0901, 0x3600, 516},
      {"128 dwords",
       [](QuarnHw* hw) { return quarn_aq_alternate_write_indirect(hw, 0, 128, dwords.data()); },
       0x0901, 0x3400, 512},
      {"a name of 32 letters and more",
       [](QuarnHw* hw) { return quarn_aq_send_driver_version(hw, &longName, nullptr); }, 0x0002,
       0x3400, 32},
      {"a name starting with bit 7",
       [](QuarnHw* hw) { return quarn_aq_send_driver_version(hw, &highBit, nullptr); }, 0x0002,
       0x3400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer->recorded.clear();
    c.call(hw);
    // Stops the test before recorded[0] is read from an empty record.
    ASSERT_EQ(layer->recorded.size(), 1u);
    EXPECT_EQ(layer->recorded[0].desc.Opcode, c.opcode);
    EXPECT_EQ(layer->recorded[0].desc.Flags, c.flags);
    EXPECT_EQ(layer->recorded[0].desc.DataLength, c.length);
  }
}

// Covers what the table cannot show: translated errors, data rewritten on the way out, a corrected
// version number, and a register write that follows a failed command.
TEST_F(CommandTest, AnswersTheWrappersKeep) {
  // The post-update step the firmware does not know is -60; another error
  // stays an error.
  layer->retvalFor[0x0720] = 3;
  EXPECT_EQ(quarn_aq_oem_post_update(hw, nullptr, 0, nullptr), QUARN_ERR_NOT_IMPLEMENTED);
  // The same opcode now answers 5, which gets no translation of its own and comes back as the
  // general command error.
  layer->retvalFor[0x0720] = 5;
  EXPECT_EQ(quarn_aq_oem_post_update(hw, nullptr, 0, nullptr), QUARN_ERR_AQ_ERROR);

  // Tunnel type 2 takes its tenant value into the upper three bytes.
  std::vector<uint8_t> entry(128, 0);
  // The tunnel type sits from bit 9 upwards, so type 2 is stored as 0x0400 in the flags word at
  // byte 30 of the element.
  uint16_t flags = 2 << 9;
  // A 24-bit value, so nothing is lost when it moves up by eight bits: 0x123456 becomes
  // 0x12345600.
  uint32_t tenant = 0x123456;
  memcpy(&entry[30], &flags, 2);
  memcpy(&entry[32], &tenant, 4);
  layer->recorded.clear();
  EXPECT_EQ(quarn_aq_add_cloud_filters_big_buffer(hw, 0x10, entry.data(), 1), QUARN_SUCCESS);
  ASSERT_EQ(layer->recorded.size(), 1u);
  uint32_t sent;
  // Reads the recorded buffer and not the caller's entry, as the point is what the firmware
  // receives.
  memcpy(&sent, &layer->recorded[0].buffer[32], 4);
  EXPECT_EQ(sent, 0x12345600u);

  // The replace command copies the first half of its buffer into the second.
  std::vector<uint8_t> replace = Bytes(64);
  uint8_t cmd[4] = {};
  quarn_aq_replace_cloud_filters(hw, cmd, replace.data());
  EXPECT_EQ(std::vector<uint8_t>(replace.begin() + 32, replace.end()),
            std::vector<uint8_t>(replace.begin(), replace.begin() + 32));

  // Firmware 4.2 reports API 1.1 for 1.2.
  quarn->fwMajor = 4;
  quarn->fwMinor = 2;
  quarn->apiMajor = 1;
  quarn->apiMinor = 1;
  uint16_t fwMajor = 0, fwMinor = 0, apiMajor = 0, apiMinor = 0;
  uint32_t build = 0;
  EXPECT_EQ(
      quarn_aq_get_firmware_version(hw, &fwMajor, &fwMinor, &build, &apiMajor, &apiMinor, nullptr),
      QUARN_SUCCESS);
  EXPECT_EQ(apiMinor, 2);
  // Firmware 4.1 with the same API answer marks the lower edge: the reported 1 must come through
  // unchanged.
  quarn->fwMinor = 1;
  quarn_aq_get_firmware_version(hw, &fwMajor, &fwMinor, &build, &apiMajor, &apiMinor, nullptr);
  EXPECT_EQ(apiMinor, 1);

  // The PXE clear writes receive control 0 whatever the answer.
  layer->retvalFor[0x0110] = 5;
  // Taken as a baseline because the register may have been written before this point; the check
  // needs exactly one more write.
  size_t writes = RegisterWrites(0x12A500);
  EXPECT_EQ(quarn_aq_clear_pxe_mode(hw, nullptr), QUARN_ERR_AQ_ERROR);
  EXPECT_EQ(RegisterWrites(0x12A500), writes + 1);
}

/* ------------------------------------------------------------------------ */
/* Capabilities                                                             */
/* ------------------------------------------------------------------------ */

std::vector<uint8_t> Element(uint16_t id, uint8_t major, uint32_t number, uint32_t logical,
                             uint32_t physical) {
  // Lays out one 32-byte capability record: id in bytes 0 and 1, major version in byte 2, then
  // number, logical id and physical id as dwords at 4, 8 and 12. Byte 3 and bytes 16 to 31 stay
  // zero.
  std::vector<uint8_t> e(32, 0);
  memcpy(&e[0], &id, 2);
  e[2] = major;
  memcpy(&e[4], &number, 4);
  memcpy(&e[8], &logical, 4);
  memcpy(&e[12], &physical, 4);
  return e;
}

// Feeds a hand-made list straight to the parser, without a command, and checks the record, the
// port and partition figures derived from it, and the debug text.
TEST_F(CommandTest, CapabilityListParsedIntoTheFunctionsRecord) {
  std::vector<uint8_t> list;
  // Id 97 appears twice, with pin 30 and pin 23, to show one pin without effect and one that is
  // stored. Id 243 stands for an element that must leave no debug line.
  for (auto e : {Element(5, 1, 0x0F, 0, 0), Element(33, 1, 1, 0, 0), Element(97, 1, 1, 0, 30),
                 Element(97, 1, 1, 0, 23), Element(243, 1, 7, 7, 7), Element(65, 1, 64, 0, 32),
                 Element(241, 1, 1, 2, 3), Element(2, 2, 4, 9, 0)}) {
    list.insert(list.end(), e.begin(), e.end());
  }
  // Ports 0 and 1 enabled (bit 0 clear), 2 and 3 not.
  quarn->SetReg(0xB8120, 0);
  quarn->SetReg(0xB8124, 0);
  quarn->SetReg(0xB8128, 1);
  quarn->SetReg(0xB812C, 1);
  // Together with two enabled ports this fixes the partition number: 3 / 2 + 1 = 2.
  hw->pf_id = 3;
  // Clears what an earlier discovery may have stored, so the values checked below come from this
  // list.
  hw->func_caps = {};
  // Has to exist before the parser runs, since it collects the lines printed from here on.
  DebugCapture capture(0x40);
  // The count 8 has to match the number of elements above; the parser receives no byte length.
  quarn_parse_discover_capabilities(hw, list.data(), 8, 0x000A);
  EXPECT_EQ(hw->num_ports, 2);
  EXPECT_EQ(hw->partition_id, 2);
  // The value 0x0F of the first element has four bits set, and four functions over two ports give
  // 2 partitions.
  EXPECT_EQ(hw->num_partitions, 2);
  // The list does announce the capability and the debug text confirms it, but the stored flag must
  // still end up false.
  EXPECT_FALSE(hw->func_caps.fcoe);
  EXPECT_TRUE(hw->func_caps.led[23]);
  // Walks the whole array, so an entry set by the pin 30 element would be noticed, not just the
  // presence of pin 23.
  for (int pin = 0; pin < QUARN_HW_CAP_MAX_GPIO; ++pin)
    EXPECT_EQ(hw->func_caps.led[pin], pin == 23);
  // The number field of element 65 is the queue count, and its physical id is the first queue.
  EXPECT_EQ(hw->func_caps.num_rx_qp, 64u);
  EXPECT_EQ(hw->func_caps.base_queue, 32u);
  EXPECT_TRUE(hw->func_caps.partitioning_enable);
  // Element 241 has number 1, logical id 2 and physical id 3; the mode is the logical id.
  EXPECT_EQ(hw->func_caps.partitioning_mode, 2u);
  EXPECT_EQ(hw->func_caps.mng_protocols_over_mctp, 9u);
  // No number, logical id or physical id in the list is 5, and the record was cleared first, so
  // the parser supplies this value itself.
  EXPECT_EQ(hw->func_caps.rx_buf_chain_len, 5);
  std::vector<std::string> texts;
  for (const DebugLine& l : capture.Take()) texts.push_back(l.text);
  auto has = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  EXPECT_TRUE(has("HW Capability: LED - PIN 30\n"));  // pin 30 prints but changes nothing
  EXPECT_TRUE(has("device is FCoE capable\n"));
  // Searches for the decimal id anywhere in the captured lines, so the unknown element must not be
  // mentioned in any wording.
  for (const std::string& t : texts) EXPECT_EQ(t.find("243"), std::string::npos) << t;
}

// Runs a normal discovery first, to show that the same buffer and opcode succeed, then has the
// emulated layer report more elements than the buffer holds.
TEST_F(CommandTest, CapabilityCountBeyondTheBufferIsRefused) {
  std::vector<uint8_t> buffer(4096);
  uint16_t size = 0;
  EXPECT_EQ(quarn_aq_discover_capabilities(hw, buffer.data(), 4096, &size, 0x000A, nullptr),
            QUARN_SUCCESS);
  EXPECT_GT(size, 0);
  layer->capabilityCountBeyondBuffer = true;
  // Without this, values from the successful call above could remain and the final check could not
  // tell whether the second answer was parsed.
  hw->func_caps = {};
  EXPECT_EQ(quarn_aq_discover_capabilities(hw, buffer.data(), 4096, &size, 0x000A, nullptr),
            QUARN_ERR_SIZE);
  EXPECT_EQ(hw->func_caps.num_rx_qp, 0u);  // nothing parsed
}

// Covers the limit of six read commands and the direct register access that follows when none of
// them succeeds.
TEST_F(CommandTest, ReceiveControlRetriesTryAgainThenFallsBackToTheRegister) {
  // The register is given the value up front, so a read returns the same number whether it comes
  // through the command or straight from the register.
  quarn->SetReg(0x1C0AC4, 0x00C0FFEE);
  struct Case {
    uint32_t tryAgain;
    size_t commands;
  };
  // With five refusals the sixth command succeeds; with six refusals the attempts are used up and
  // the register is read directly. Both therefore count 6 commands, and the second would exceed
  // that if the limit were higher.
  for (const Case& c : {Case{5, 6}, Case{6, 6}}) {
    SCOPED_TRACE(c.tryAgain);
    layer->rxCtlTryAgain = c.tryAgain;
    // Read anew in each round, because the device's command count keeps growing across cases.
    size_t before = quarn->CommandsOf(0x0206);
    EXPECT_EQ(quarn_read_rx_ctl(hw, 0x1C0AC4), 0x00C0FFEEu);
    EXPECT_EQ(quarn->CommandsOf(0x0206) - before, c.commands);
  }
  // Armed again for the write, as the refusals set in the loop applied to the reads; six are
  // enough to use up the attempts.
  layer->rxCtlTryAgain = 6;
  // The baseline for the write: the value alone would not show how it got there, while the count
  // confirms a single register access.
  size_t writes = RegisterWrites(0x1C0AC8);
  quarn_write_rx_ctl(hw, 0x1C0AC8, 7);
  EXPECT_EQ(quarn->Reg(0x1C0AC8), 7u);
  EXPECT_EQ(RegisterWrites(0x1C0AC8), writes + 1);  // the register itself
}

}  // namespace
}  // namespace vektest
