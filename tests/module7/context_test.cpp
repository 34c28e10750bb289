// Context packing: round trips over the three field tables, the bits no row
// covers, the transmit table's short last row, the completion-queue table's
// bad row, and the register writes of the receive and completion contexts.

#include <string.h>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

uint64_t Load(const uint8_t* at, unsigned size) {
  uint64_t value = 0;
  memcpy(&value, at, size);
  return value;
}

// Fills every field of an unpacked record with a value inside its width and
// its size; returns the number of rows used.
size_t Fill(const BrisaCtxField* table, uint8_t* record, uint64_t seed, bool ones = false) {
  size_t rows = 0;
  for (const BrisaCtxField* row = table; row->width != 0; ++row, ++rows) {
    unsigned size = row->size_of;
    if (size != 1 && size != 2 && size != 4 && size != 8) break;
    unsigned bits = row->width < size * 8 ? row->width : size * 8;
    if (size == 1 && row->lsb % 8 + bits > 8) bits = 8 - row->lsb % 8;  // what the window holds
    uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    uint64_t value = ones ? mask : (seed * (rows + 7) * 0x9E3779B97F4A7C15ull) & mask;
    memcpy(record + row->offset, &value, size);
  }
  return rows;
}

TEST(ContextTest, PackAndUnpackRoundTripOnEveryTable) {
  struct Case {
    const char* name;
    const BrisaCtxField* table;
    size_t record;
    size_t packed;
    BrisaStatus status;
  } cases[] = {
      {"receive", brisa_rlan_ctx_info, sizeof(BrisaRlanCtx), BRISA_RXQ_CTX_SIZE, BRISA_SUCCESS},
      {"transmit", brisa_tlan_ctx_info, sizeof(BrisaTlanCtx), 32, BRISA_SUCCESS},
      {"completion", brisa_tx_cmpltnq_ctx_info, sizeof(BrisaTxCmpltnqCtx),
       BRISA_TX_CMPLTNQ_CTX_SIZE, BRISA_ERR_INVAL_SIZE},
  };
  for (const Case& c : cases) {
    for (uint64_t seed : {1ull, 2ull, 3ull}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << seed);
      std::vector<uint8_t> record(c.record, 0), back(c.record, 0), packed(c.packed + 16, 0);
      size_t rows = Fill(c.table, record.data(), seed);
      EXPECT_EQ(brisa_set_ctx(record.data(), packed.data(), c.table), c.status);
      ASSERT_EQ(brisa_get_ctx(packed.data(), back.data(), c.table), BRISA_SUCCESS);
      for (size_t i = 0; i < rows; ++i) {
        const BrisaCtxField& row = c.table[i];
        EXPECT_EQ(Load(&back[row.offset], row.size_of), Load(&record[row.offset], row.size_of))
            << "row " << i;
      }
      for (size_t i = c.packed; i < packed.size(); ++i) EXPECT_EQ(packed[i], 0) << i;
    }
  }
  // The completion table's row 9 has a size no window takes: packing stops
  // there, after rows 0 to 8.
  std::vector<uint8_t> record(sizeof(BrisaTxCmpltnqCtx), 0);
  EXPECT_EQ(Fill(brisa_tx_cmpltnq_ctx_info, record.data(), 1), 9u);
}

TEST(ContextTest, BitsNoRowCoversStayZero) {
  std::vector<uint8_t> record(sizeof(BrisaRlanCtx), 0);
  Fill(brisa_rlan_ctx_info, record.data(), 0, true);
  uint8_t packed[BRISA_RXQ_CTX_SIZE] = {};
  ASSERT_EQ(brisa_set_ctx(record.data(), packed, brisa_rlan_ctx_info), BRISA_SUCCESS);
  uint32_t dword0 = static_cast<uint32_t>(Load(packed, 4));
  EXPECT_EQ(dword0 >> 21, 0u) << "bits 21-31";
  EXPECT_EQ(Load(packed + 4, 4), 0xFFFFFFFFu) << "the ring base from bit 32";

  // The transmit table's last row: a one-byte field at bit 171 writes bits
  // 171-175 and keeps 168-170.
  const BrisaCtxField* last = brisa_tlan_ctx_info;
  while (last[1].width != 0) ++last;
  ASSERT_EQ(last->lsb, 171);
  ASSERT_EQ(last->size_of, 1);
  BrisaCtxField only[2] = {*last, {0, 0, 0, 0}};
  std::vector<uint8_t> tx(sizeof(BrisaTlanCtx), 0);
  tx[last->offset] = 0xFF;
  uint8_t ctx[32] = {};
  ctx[21] = 0x05;
  ctx[22] = 0xAA;
  ASSERT_EQ(brisa_set_ctx(tx.data(), ctx, only), BRISA_SUCCESS);
  EXPECT_EQ(ctx[21], 0xFD);
  EXPECT_EQ(ctx[22], 0xAA);
}

class ContextRegistersTest : public BrisaTest {};

TEST_F(ContextRegistersTest, ContextsGoToTheirRegistersAndBadQueuesTouchNone) {
  StartOpen(kNoTxRx);
  BrisaRlanCtx rx = {};
  rx.base = 0x123456;
  rx.qlen = 64;
  rx.dbuf = 76;
  ASSERT_EQ(brisa_write_rxq_context(Hw(), &rx, 5), BRISA_SUCCESS);
  uint8_t packed[BRISA_RXQ_CTX_SIZE] = {};
  ASSERT_EQ(brisa_set_ctx(reinterpret_cast<uint8_t*>(&rx), packed, brisa_rlan_ctx_info),
            BRISA_SUCCESS);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(device->Peek(0x280000 + 5 * 4 + i * 0x2000), Load(packed + 4 * i, 4)) << i;
  }
  ASSERT_EQ(brisa_clear_rxq_context(Hw(), 5), BRISA_SUCCESS);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(device->Peek(0x280000 + 5 * 4 + i * 0x2000), 0u);

  BrisaTxCmpltnqCtx cq = {};
  memset(&cq, 0x11, sizeof cq);
  ASSERT_EQ(brisa_write_tx_cmpltnq_context(Hw(), &cq, 7), BRISA_SUCCESS);
  uint32_t written = 0;
  for (uint32_t i = 0; i < 22; ++i) written += device->Peek(0xF0800 + 7 * 4 + i * 0x800) != 0;
  EXPECT_GT(written, 0u);

  size_t log = device->registers().log.size();
  EXPECT_EQ(brisa_clear_rxq_context(Hw(), 2048), BRISA_ERR_PARAM);
  EXPECT_EQ(brisa_write_rxq_context(Hw(), &rx, 2048), BRISA_ERR_PARAM);
  EXPECT_EQ(brisa_clear_tx_cmpltnq_context(Hw(), 512), BRISA_ERR_PARAM);
  EXPECT_EQ(brisa_write_tx_cmpltnq_context(Hw(), &cq, 512), BRISA_ERR_PARAM);
  EXPECT_EQ(brisa_copy_rxq_context_to_hw(Hw(), nullptr, 0), BRISA_ERR_BAD_PTR);
  EXPECT_EQ(device->registers().log.size(), log);
}

}  // namespace
}  // namespace brisatest
