// Sparse part contents: pages exist only where bytes differ from the erased
// value, and the reference platform's flash costs what its image holds,
// whatever the parts' size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/sparse_bytes.h"
#include "emulator/platform/spi_controller.h"

namespace emu {
namespace {

constexpr size_t kPage = SparseBytes::kPageSize;

TEST(SparseBytesTest, PagesComeWithTheFirstUnerasedByteAndGoWithAWholeErase) {
  SparseBytes bytes(3 * kPage + 100);  // the last page is cut short
  EXPECT_EQ(bytes.PagesHeld(), 0u);
  EXPECT_EQ(bytes[5], 0xFF);
  EXPECT_EQ(bytes[bytes.size()], 0xFF);  // past the end: erased

  std::vector<uint8_t> erased(kPage, 0xFF);
  bytes.Write(0, erased.data(), erased.size());
  bytes.Set(7, 0xFF);
  EXPECT_EQ(bytes.PagesHeld(), 0u);  // nothing but erased bytes written

  const uint8_t data[] = {1, 2, 3, 4};
  bytes.Write(kPage - 2, data, sizeof(data));  // across a page boundary
  EXPECT_EQ(bytes.PagesHeld(), 2u);
  EXPECT_EQ(bytes.Slice(kPage - 3, 6), (std::vector<uint8_t>{0xFF, 1, 2, 3, 4, 0xFF}));

  bytes.Fill(kPage, 1, 0xFF);  // part of a page: it stays
  EXPECT_EQ(bytes.PagesHeld(), 2u);
  EXPECT_EQ(bytes[kPage], 0xFF);
  bytes.Fill(0, kPage, 0xFF);  // a whole page: given back
  EXPECT_EQ(bytes.PagesHeld(), 1u);

  bytes.Set(3 * kPage + 99, 0x5A);  // the short last page
  bytes.Fill(3 * kPage, 100, 0xFF);
  EXPECT_EQ(bytes.PagesHeld(), 1u);
  EXPECT_EQ(bytes[3 * kPage + 99], 0xFF);

  // Writes and fills past the end are clipped.
  bytes.Write(bytes.size() - 1, data, sizeof(data));
  EXPECT_EQ(bytes[bytes.size() - 1], 1);
  EXPECT_EQ(bytes.Slice(bytes.size() - 1, 3), (std::vector<uint8_t>{1, 0xFF, 0xFF}));
}

TEST(SparseBytesTest, PartsCopiesAndTakesKeepTheBytes) {
  std::vector<uint8_t> plain(5 * kPage, 0xFF);
  plain[10] = 0x11;
  plain[2 * kPage + 5] = 0x22;
  plain[4 * kPage + 7] = 0x33;
  SparseBytes bytes(plain);
  EXPECT_EQ(bytes.PagesHeld(), 3u);

  SparseBytes copy = bytes;
  EXPECT_TRUE(copy == bytes);
  copy.Set(10, 0);
  EXPECT_EQ(bytes[10], 0x11);  // a copy is its own
  EXPECT_FALSE(copy == bytes);

  // A part that starts inside a page.
  SparseBytes unaligned = bytes.Part(kPage + 5, 2 * kPage);
  EXPECT_EQ(unaligned.size(), 2 * kPage);
  EXPECT_EQ(unaligned[kPage], 0x22);
  EXPECT_EQ(unaligned.PagesHeld(), 1u);

  // Taken at page boundaries: the pages move, the source keeps erased bytes.
  SparseBytes first = bytes.Take(0, 2 * kPage + 6);
  SparseBytes second = bytes.Take(2 * kPage + 6, 3 * kPage - 6);
  EXPECT_EQ(first[10], 0x11);
  EXPECT_EQ(first[2 * kPage + 5], 0x22);
  EXPECT_EQ(second[2 * kPage + 1], 0x33);
  EXPECT_EQ(bytes.PagesHeld(), 0u);
}

// The reference platform's flash image (descriptor, GbE banks) takes a few
// pages whether its two parts are 1 MiB or 64 MiB each.
TEST(SparseBytesTest, ReferenceFlashHoldsTheSamePagesAtEverySize) {
  std::vector<size_t> held;
  for (const char* size : {"0x100000", "0x4000000"}) {
    EmulatedPlatform p;
    std::string error;
    ASSERT_TRUE(BuildScenario(
        p, "reference",
        {std::string("spi.part0_size=") + size, std::string("spi.part1_size=") + size}, &error))
        << error;
    auto spi = SpiController(p);
    ASSERT_EQ(spi->parts.size(), 2u);
    held.push_back(spi->parts[0].content.PagesHeld() + spi->parts[1].content.PagesHeld());
    EXPECT_EQ(spi->FlashByte(0x18), 0x08) << size;  // FLMAP1: the master section's base
  }
  EXPECT_EQ(held[0], held[1]);
  EXPECT_LT(held[1], 16u);
}

}  // namespace
}  // namespace emu
