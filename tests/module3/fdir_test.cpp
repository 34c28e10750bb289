// The receive flow director's hardware code against the controller's filter
// table: both hashes against vectors computed apart from this code, input
// mask validation, perfect and signature filters with the drop queue and
// the tunnel flag, erasing present and absent filters, the table's
// initialisation and re-initialisation, and commands that never complete.

#include <string.h>

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

// Drives the flow director's hash, mask, filter and table routines directly through Hw() and
// compares the registers, the command log and the filter map of the emulated controller. The hash
// tests need no adapter; the others start a board, open it and then issue calls. Masks and records
// are TervoAtrInput values built from all zeros, with ports and VLAN tags byte-swapped first. A
// perfect filter is stored under index << 16 | bucket, so adding and erasing must agree on both
// halves. The command log and the registers outlive a call, so tests that loop or issue several
// commands clear or overwrite them in between.
constexpr uint32_t kCtrl = 0xEE00, kHash = 0xEE28, kCmd = 0xEE2C, kMask = 0xEE70;

// Swaps the two bytes, so port 80 (0x0050) becomes 0x5000. The shift is done in int and can leave
// bits above 15, which the cast drops.
uint16_t Net16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Taking the array by reference fixes its length at 14, so sizeof(w) is the whole 56 bytes and not
// the size of a pointer.
TervoAtrInput Words(const uint32_t (&w)[14]) {
  TervoAtrInput r;
  memcpy(r.dword_stream, w, sizeof(w));
  return r;
}

// Masks and records must start here: an uninitialised field would enter the hash or get a mask
// refused.
TervoAtrInput Zero() {
  TervoAtrInput r;
  memset(&r, 0, sizeof(r));
  return r;
}

// A mask that checks every field: pool, ports, addresses, VLAN id and
// priority, flexible bytes.
TervoAtrInput FullMask() {
  TervoAtrInput m = Zero();
  m.formatted.vm_pool = 0x7F;
  // Only the two low bits of the flow type are compared. A record of type 0x12 is therefore
  // reduced to 0x12 & 0x3 = 2, which is why its command carries type 2 alone.
  m.formatted.flow_type = 0x3;
  // Bits 15-13 are the priority and bits 11-0 the id; bit 12 is left out because mask validation
  // ignores it.
  m.formatted.vlan_id = Net16(0xEFFF);
  m.formatted.first_ip[0] = 0xFFFFFFFF;
  m.formatted.second_ip[0] = 0xFFFFFFFF;
  m.formatted.first_port = 0xFFFF;
  m.formatted.second_port = 0xFFFF;
  m.formatted.flex_bytes = 0xFFFF;
  return m;
}

class FdirTest : public TervoTest {
 public:
  void OpenTa02() {
    Start("tervo-ta02-sfp");
    OpenOk();
  }
  // Returns a copy, so a result stays as it was when the log is cleared later.
  std::vector<uint32_t> Commands() const { return nic->fdirCommands; }
};

TEST(FdirHash, SignatureHashesMatchIndependentVectors) {
  // The second and third vectors set the same bit in opposite arguments, so swapped arguments
  // would show. The last one is the hash that the signature filter test expects to find in the
  // register.
  struct Case {
    uint32_t input, common, hash;
  } cases[] = {
      {0x00000000, 0x00000000, 0x00000000}, {0x00000001, 0x00000000, 0x0965296B},
      {0x00000000, 0x00000001, 0x5050788E}, {0x12345678, 0x9ABCDEF0, 0x19BC1B08},
      {0xFFFFFFFF, 0xFFFFFFFF, 0x6CF82318}, {0x00000200, 0x00500053, 0x44F124D8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.input << " " << c.common);
    EXPECT_EQ(tervo_atr_compute_sig_hash_ta02(c.input, c.common), c.hash);
  }
}

// The hash call works in place: it first ANDs the record with the mask, then stores the bucket in
// bkt_hash. Callers that still need the unmasked record must keep their own copy, as the table
// does here.
TEST(FdirHash, PerfectHashesMaskTheRecordAndMatchIndependentVectors) {
  const uint32_t all[14] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  struct Case {
    uint32_t record[14];
    uint32_t mask[14];
    uint16_t bucket;
  } cases[] = {
      {{0x52e6b438, 0xf2a74de4, 0x269e0d37, 0x6513270e, 0xa6a3a450, 0x0c5c7fd0, 0x128b2f33,
        0xd23f0824, 0x892f902b, 0x1818e811, 0x5d9dc9f8, 0x9531985d, 0x0ed90475, 0xe8e25d94},
       {},
       0x10DC},
      {{0x1fb17c23, 0xf28c105d, 0x39263059, 0xa170b338, 0xa09f76b5, 0x953f48f1, 0xf29d0da9,
        0x0fd630f1, 0x93bd04cf, 0x95e60af5, 0x658cda14, 0x0cb1e29c, 0xf9ebdacc, 0x3898d190},
       {0x0becd7b0, 0x8e81973e, 0xdbc496cb, 0x2217bead, 0x4a23d596, 0x6b4cb242, 0x24ede6a4,
        0x8a6a63ec, 0x1e27a1c0, 0x92276658, 0x4ef8aa38, 0x8f6d0558, 0xd0eda82f, 0xae97ba94},
       0x0635},
  };
  // The first case is declared with an empty mask and gets all ones here, so it hashes its record
  // unmasked; the second case covers real masking.
  memcpy(cases[0].mask, all, sizeof(all));
  for (const Case& c : cases) {
    TervoAtrInput record = Words(c.record);
    TervoAtrInput mask = Words(c.mask);
    tervo_atr_compute_perfect_hash_ta02(&record, &mask);
    EXPECT_EQ(record.formatted.bkt_hash, c.bucket);
    // Every word but the bucket-hash half is the masked input.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(record.dword_stream[i], c.record[i] & c.mask[i]);
  }
  TervoAtrInput zero = Zero(), zeroMask = Words(all);
  tervo_atr_compute_perfect_hash_ta02(&zero, &zeroMask);
  EXPECT_EQ(zero.formatted.bkt_hash, 0);
}

// Each half is reversed on its own: 0x0001 gives 0x8000 in the lower half and 0x8000 gives 0x0001
// in the upper, together 0x00018000. Without the reversal, or with the halves exchanged, the
// result would be 0x80000001.
TEST(FdirHash, PortMaskHalvesAreBitReversed) {
  TervoAtrInput m = Zero();
  m.formatted.first_port = Net16(0x0001);   // bit 0 -> bit 15
  m.formatted.second_port = Net16(0x8000);  // bit 15 -> bit 0 of the upper half
  EXPECT_EQ(tervo_get_fdirtcpm_ta02(&m), 0x00018000u);
}

// In the mask register a set bit means that a field is ignored. Everything ignored is 0x3F;
// checking the VLAN id clears bit 0 (0x3E), the priority bit 1 (0x3D) and the pool bit 2 (0x3B). A
// field masked only in part, such as pool 0x10 or VLAN 0x0123, returns -4.
TEST_F(FdirTest, InputMaskValidation) {
  OpenTa02();
  struct Case {
    const char* what;
    void (*change)(TervoAtrInput& m);
    int32_t result;
    uint32_t fdirm;
  } cases[] = {
      {"everything masked out", [](TervoAtrInput&) {}, 0, 0x3F},
      {"VLAN id only", [](TervoAtrInput& m) { m.formatted.vlan_id = Net16(0x0FFF); }, 0, 0x3E},
      {"bit 12 of the VLAN ignored", [](TervoAtrInput& m) { m.formatted.vlan_id = Net16(0x1FFF); },
       0, 0x3E},
      {"VLAN priority only", [](TervoAtrInput& m) { m.formatted.vlan_id = Net16(0xE000); }, 0,
       0x3D},
      {"pool 0x7F", [](TervoAtrInput& m) { m.formatted.vm_pool = 0x7F; }, 0, 0x3B},
      {"full", [](TervoAtrInput& m) { m = FullMask(); }, 0, 0x20},
      {"pool 0x10", [](TervoAtrInput& m) { m.formatted.vm_pool = 0x10; }, -4, 0},
      {"flow type 1", [](TervoAtrInput& m) { m.formatted.flow_type = 1; }, -4, 0},
      {"ports without a flow type", [](TervoAtrInput& m) { m.formatted.first_port = 0xFFFF; }, -4,
       0},
      {"VLAN 0x0123", [](TervoAtrInput& m) { m.formatted.vlan_id = Net16(0x0123); }, -4, 0},
      {"flexible bytes 0x00FF", [](TervoAtrInput& m) { m.formatted.flex_bytes = 0x00FF; }, -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TervoAtrInput mask = Zero();
    c.change(mask);
    // The marker keeps a value left by the previous case from passing as this one's. Clearing the
    // log afterwards leaves only the writes of the call under test.
    nic->Set(kMask, 0xDEAD);
    nic->registers().log.clear();
    EXPECT_EQ(tervo_fdir_set_input_mask_ta02(Hw(), &mask, false), c.result);
    if (c.result == 0) {
      EXPECT_EQ(nic->Get(kMask), c.fdirm);
      // The port and address registers take the complement, since there too a set bit means
      // ignore: a port mask of zero is written as 0xFFFFFFFF.
      EXPECT_EQ(nic->Get(0xEE44), ~tervo_get_fdirtcpm_ta02(&mask));
      EXPECT_EQ(nic->Get(0xEE3C), ~mask.formatted.first_ip[0]);
    } else {
      EXPECT_TRUE(nic->WriteSequence().empty()) << "a refused mask writes nothing";
    }
  }
}

TEST_F(FdirTest, CloudMaskValues) {
  OpenTa02();
  TervoAtrInput mask = Zero();
  mask.formatted.inner_mac[0] = 0xFF;
  mask.formatted.tni_vni = 0x00FFFFFF;
  mask.formatted.tunnel_type = 0xFFFF;
  ASSERT_EQ(tervo_fdir_set_input_mask_ta02(Hw(), &mask, true), 0);
  EXPECT_EQ(nic->Get(0xEE74), 0xFFFF140Fu);
  EXPECT_EQ(nic->Get(kMask), 0x3Fu | 0x40);
  EXPECT_EQ(nic->Get(0xEE44), 0xFFFFFFFFu);
  // Only this field changes from the accepted mask, so the refusal comes from its being partly
  // set.
  mask.formatted.tni_vni = 0x12;
  EXPECT_EQ(tervo_fdir_set_input_mask_ta02(Hw(), &mask, true), -4);
}

// The command is a base of 0x8809 plus flow type at bit 5, queue at bit 16 and pool at bit 24. TCP
// to queue 5 in pool 3 gives 0x8809 + 0x20 + 0x50000 + 0x3000000 = 0x03058829. Queue 127 adds
// 0x200 as the drop flag.
TEST_F(FdirTest, PerfectFiltersProgramTheTableAndTheDropQueue) {
  OpenTa02();
  struct Case {
    const char* what;
    uint8_t flowType;
    uint8_t queue;
    uint16_t port;
    int32_t result;
    uint32_t command;  // as written, 0 when none
  } cases[] = {
      {"TCP to queue 5", 0x01, 5, 80, 0, 0x8809 + (1 << 5) + (5 << 16) + (3u << 24)},
      {"drop queue", 0x01, 127, 80, 0, 0x8A09 + (1 << 5) + (127 << 16) + (3u << 24)},
      // The mask's flow type 7 leaves no tunnel bit in the record: the
      // command has none either.
      {"tunnelled UDP", 0x12, 9, 53, 0, 0x8809 + (2 << 5) + (9 << 16) + (3u << 24)},
      {"IPv4 other with a port", 0x00, 5, 80, -4, 0},
      {"unknown flow type", 0x08, 5, 0, -4, 0},
  };
  uint16_t index = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TervoAtrInput input = Zero();
    input.formatted.vm_pool = 3;
    input.formatted.flow_type = c.flowType;
    input.formatted.first_ip[0] = 0x0100000A;
    input.formatted.second_ip[0] = 0x0200000A;
    input.formatted.first_port = Net16(c.port);
    input.formatted.second_port = Net16(1024);
    TervoAtrInput mask = FullMask();
    nic->fdirCommands.clear();
    EXPECT_EQ(tervo_fdir_add_perfect_filter_ta02(Hw(), &input, &mask, index, c.queue, false),
              c.result);
    // A refused filter must issue no command. The index is not advanced either, so the next
    // accepted case takes it.
    if (c.command == 0) {
      EXPECT_TRUE(Commands().empty());
      continue;
    }
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0], c.command);
    // Valid only after the add, which leaves the computed bucket in the caller's record.
    uint32_t key = static_cast<uint32_t>(index) << 16 | input.formatted.bkt_hash;
    EXPECT_EQ(nic->Get(kHash), key);
    EXPECT_EQ(nic->fdirFilters.count(key), 1u);
    EXPECT_EQ(nic->Get(0xEE1C), 0x0100000Au);
    // The record holds the ports byte-swapped, but the register has them in host order with the
    // second port on top: 1024 and 80 give 0x04000050.
    EXPECT_EQ(nic->Get(0xEE20), static_cast<uint32_t>(1024) << 16 | c.port);
    ++index;
  }
}

TEST_F(FdirTest, EraseQueriesFirstAndRemovesOnlyWhatExists) {
  OpenTa02();
  TervoAtrInput input = Zero();
  input.formatted.flow_type = 0x01;
  // Erasing takes the bucket from the record and does not hash again, so it is set by hand to
  // match the key 0x00070123 used below.
  input.formatted.bkt_hash = 0x123;
  // Absent: the query only.
  EXPECT_EQ(tervo_fdir_erase_perfect_filter_ta02(Hw(), &input, 7), 0);
  // Erasing an absent filter succeeds: the query (3) finds nothing and no remove (2) follows.
  EXPECT_EQ(Commands(), std::vector<uint32_t>({3}));
  // Present: the query, then the remove.
  nic->fdirFilters[7u << 16 | 0x123] = 0x8829;
  nic->fdirCommands.clear();
  EXPECT_EQ(tervo_fdir_erase_perfect_filter_ta02(Hw(), &input, 7), 0);
  EXPECT_EQ(Commands(), std::vector<uint32_t>({3, 2}));
  EXPECT_TRUE(nic->fdirFilters.empty());
}

// Add, erase and table re-initialisation all wait for a command to finish, and each must pass the
// timeout on to its caller.
TEST_F(FdirTest, CommandsThatNeverCompleteTimeOut) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.faults.fdirCommandStuck = true; });
  OpenOk();
  TervoAtrInput input = Zero();
  input.formatted.flow_type = 0x01;
  TervoAtrInput mask = FullMask();
  EXPECT_EQ(tervo_fdir_add_perfect_filter_ta02(Hw(), &input, &mask, 1, 1, false),
            TERVO_ERR_FDIR_CMD_INCOMPLETE);
  EXPECT_EQ(tervo_fdir_erase_perfect_filter_ta02(Hw(), &input, 1), TERVO_ERR_FDIR_CMD_INCOMPLETE);
  EXPECT_EQ(tervo_reinit_fdir_tables_ta02(Hw()), TERVO_ERR_FDIR_CMD_INCOMPLETE);
}

TEST_F(FdirTest, BusyForAFewPollsStillCompletes) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.faults.fdirBusyPolls = 9; });
  OpenOk();
  // Starts as all ones so that the zero low bits checked below must come from the call. Those two
  // bits hold the pending command and read 0 once it is done.
  uint32_t last = 0xFFFFFFFF;
  (void)VekWriteMacRegister32(handle, kCmd, 1);
  EXPECT_EQ(tervo_fdir_check_cmd_complete(Hw(), &last), 0);
  EXPECT_EQ(last & 0x3, 0u);
}

TEST_F(FdirTest, SignatureFiltersWriteHashAndCommandWithoutWaiting) {
  OpenTa02();
  // Pool and VLAN in the input word do not reach the hash.
  uint32_t input = 0x00640200 | 0x05;  // VLAN 0x64, flow type 2, pool 5
  // The input word 0x00640205 is reduced to its flow type, 0x00000200, before hashing. The command
  // is 0x8809 + 0x40 + 0x40000 = 0x00048849, with no pool in it.
  tervo_fdir_add_signature_filter_ta02(Hw(), input, 0x00500053, 4);
  EXPECT_EQ(nic->Get(kHash), tervo_atr_compute_sig_hash_ta02(0x00000200, 0x00500053));
  EXPECT_EQ(nic->Get(kHash), 0x44F124D8u);
  EXPECT_EQ(Commands(), std::vector<uint32_t>({0x8809 + (2 << 5) + (4 << 16)}));
  // Flow type 4 is refused and writes nothing.
  nic->fdirCommands.clear();
  tervo_fdir_add_signature_filter_ta02(Hw(), 0x0400, 0, 4);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(FdirTest, InitialisationAndDropQueueByGeneration) {
  struct Case {
    const char* preset;
    uint32_t dropBit15;
  } cases[] = {{"tervo-ta02-sfp", 0}, {"tervo-ta05-copper", 0x8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Start(c.preset);
    OpenOk();
    tervo_init_fdir_perfect_ta02(Hw(), 3, false);
    // The low bits carry the size argument, 3 here and 2 for signatures, and bits 14-8 carry drop
    // queue 127. Passing true below adds bit 22 alone.
    EXPECT_EQ(nic->Get(kCtrl), 0x4A067F33u);
    EXPECT_EQ(nic->Get(0xEE68), 0x3DAD14E2u);
    EXPECT_EQ(nic->Get(0xEE6C), 0x174D3614u);
    tervo_init_fdir_perfect_ta02(Hw(), 3, true);
    EXPECT_EQ(nic->Get(kCtrl), 0x4A467F33u);
    tervo_init_fdir_signature_ta02(Hw(), 2);
    EXPECT_EQ(nic->Get(kCtrl), 0x4A060002u);
    EXPECT_EQ(nic->Get(kMask), 7u);
    nic->fdirFilters[1] = 0x8809;
    nic->fdirCommands.clear();
    tervo_set_fdir_drop_queue_ta02(Hw(), 127);
    // Only the drop queue field changes, plus bit 15 on ta05: 0x4A060002 becomes 0x4A067F02 on
    // ta02 and 0x4A06FF02 on ta05.
    EXPECT_EQ(nic->Get(kCtrl), (0x4A060002u & ~0x7F00u) | (127u << 8) | c.dropBit15);
    EXPECT_TRUE(nic->fdirFilters.empty()) << "the table is cleared";
    ASSERT_EQ(Commands().size(), 2u);
    // The table is cleared by a pulse: bit 8 is raised in the first command and dropped in the
    // second.
    EXPECT_EQ(Commands()[0] & 0x100, 0x100u);
    EXPECT_EQ(Commands()[1] & 0x100, 0u);
    Release();
  }
}

TEST_F(FdirTest, ReinitialisationClearsTableAndStatistics) {
  OpenTa02();
  tervo_init_fdir_perfect_ta02(Hw(), 3, false);
  nic->fdirFilters[5] = 0x8809;
  // Reading a statistics counter clears it, which the emulator shows by removing the entry, so a
  // count of 0 below proves the read.
  nic->counters[0xEE50] = 9;
  EXPECT_EQ(tervo_reinit_fdir_tables_ta02(Hw()), 0);
  EXPECT_TRUE(nic->fdirFilters.empty());
  EXPECT_EQ(nic->Get(0xEE38), 0u);
  EXPECT_EQ(nic->Get(kHash), 0u);
  EXPECT_EQ(nic->counters.count(0xEE50), 0u) << "the statistics were read";
  // Re-initialisation keeps the control value that the earlier initialisation wrote.
  EXPECT_EQ(nic->Get(kCtrl), 0x4A067F33u);

  // A fresh board on which initialisation never finishes: this has its own error code, apart from
  // that of a stuck command.
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.faults.fdirInitNever = true; });
  OpenOk();
  EXPECT_EQ(tervo_reinit_fdir_tables_ta02(Hw()), TERVO_ERR_FDIR_REINIT_FAILED);
}

}  // namespace
}  // namespace vektest
