// The packing of the LAN queue contexts into their host-memory images:
// every field lands on exactly its bits and comes back unchanged.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "vek/adapters/module5/shared/quarn_lan_hmc.h"

namespace {

constexpr size_t kImageBytes = 128;

uint64_t Mask(uint32_t width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

void PutMember(void* record, const QuarnContextFieldRow& row, uint64_t value) {
  memcpy(static_cast<uint8_t*>(record) + row.offset, &value, row.size_of);
}

uint64_t GetMember(const void* record, const QuarnContextFieldRow& row) {
  uint64_t value = 0;
  memcpy(&value, static_cast<const uint8_t*>(record) + row.offset, row.size_of);
  return value;
}

bool ImageBit(const uint8_t* image, uint32_t bit) { return (image[bit / 8] >> (bit % 8)) & 1; }

template <typename Record>
void ExpectEveryFieldOnItsBits(const QuarnContextFieldRow* table, const char* which) {
  for (const QuarnContextFieldRow* row = table; row->width != 0; ++row) {
    ASSERT_LE(row->width, 8u * row->size_of) << which << " field at bit " << row->lsb;
    ASSERT_LE(row->lsb + row->width, 8 * kImageBytes);
    Record record = {};
    PutMember(&record, *row, ~0ull);
    uint8_t image[kImageBytes] = {};
    quarn_pack_lan_context(image, table, &record);
    for (uint32_t bit = 0; bit < 8 * kImageBytes; ++bit) {
      const bool inside = bit >= row->lsb && bit < row->lsb + row->width;
      ASSERT_EQ(ImageBit(image, bit), inside) << which << " field of " << row->width << " bits at "
                                              << row->lsb << ": image bit " << bit;
    }
  }
}

template <typename Record>
void ExpectRoundTrip(const QuarnContextFieldRow* table, const char* which) {
  // Distinct values in every field at once, the top bit of each set, so a
  // field cut short or spilling into its neighbour shows.
  Record record = {};
  uint32_t n = 0;
  for (const QuarnContextFieldRow* row = table; row->width != 0; ++row, ++n) {
    const uint64_t value = (0x9E3779B97F4A7C15ull * (n + 1)) | (1ull << (row->width - 1));
    PutMember(&record, *row, value & Mask(row->width));
  }
  uint8_t image[kImageBytes] = {};
  quarn_pack_lan_context(image, table, &record);
  Record back = {};
  quarn_unpack_lan_context(image, table, &back);
  for (const QuarnContextFieldRow* row = table; row->width != 0; ++row) {
    EXPECT_EQ(GetMember(&back, *row), GetMember(&record, *row))
        << which << " field of " << row->width << " bits at " << row->lsb;
  }
}

TEST(QuarnLanContext, EveryTransmitFieldLandsOnItsBits) {
  ExpectEveryFieldOnItsBits<QuarnTxqContext>(quarn_txq_context_fields, "transmit");
}

TEST(QuarnLanContext, EveryReceiveFieldLandsOnItsBits) {
  ExpectEveryFieldOnItsBits<QuarnRxqContext>(quarn_rxq_context_fields, "receive");
}

TEST(QuarnLanContext, PackAndUnpackRoundTripOverEveryField) {
  ExpectRoundTrip<QuarnTxqContext>(quarn_txq_context_fields, "transmit");
  ExpectRoundTrip<QuarnRxqContext>(quarn_rxq_context_fields, "receive");
}

TEST(QuarnLanContext, PackingKeepsBitsOutsideTheFields) {
  // The packer writes the fields into an image that may hold other bits.
  QuarnRxqContext record = {};
  uint8_t image[kImageBytes];
  memset(image, 0xFF, sizeof(image));
  quarn_pack_lan_context(image, quarn_rxq_context_fields, &record);
  std::vector<bool> covered(8 * kImageBytes, false);
  for (const QuarnContextFieldRow* row = quarn_rxq_context_fields; row->width != 0; ++row) {
    for (uint32_t b = row->lsb; b < row->lsb + row->width; ++b) covered[b] = true;
  }
  for (uint32_t bit = 0; bit < 8 * kImageBytes; ++bit) {
    EXPECT_EQ(ImageBit(image, bit), !covered[bit]) << "image bit " << bit;
  }
}

TEST(QuarnLanContext, TheRingFieldsSitWhereTheHardwareReadsThem) {
  // Read back by bit position, not through the unpacker: the ring's base
  // (57 bits at 32) and length (13 bits at 89) of a receive context.
  QuarnRxqContext rx = {};
  rx.base_address_128 = 0x123456789ABull;
  rx.queue_length = 0x1ABC;
  uint8_t image[kImageBytes] = {};
  quarn_pack_lan_context(image, quarn_rxq_context_fields, &rx);
  auto bits = [&](uint32_t lsb, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t b = 0; b < width; ++b) v |= static_cast<uint64_t>(ImageBit(image, lsb + b)) << b;
    return v;
  };
  EXPECT_EQ(bits(32, 57), 0x123456789ABull);
  EXPECT_EQ(bits(89, 13), 0x1ABCu);
}

}  // namespace
