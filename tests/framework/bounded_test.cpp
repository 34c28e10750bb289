// Bounded memory and string functions, their error numbers and the
// constraint handlers.

#include "framework/bounded.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The handler slots as they were before any test ran.
const constraint_handler_t gMemHandlerAtStart = set_mem_constraint_handler_s(nullptr);
const constraint_handler_t gStrHandlerAtStart = set_str_constraint_handler_s(nullptr);

struct HandlerCall {
  std::string message;
  void* reserved;
  u32 error;
};
std::vector<HandlerCall> gCalls;

void Record(const char* message, void* reserved, u32 error) {
  gCalls.push_back({message, reserved, error});
}

// Records every constraint violation of both families during a test.
class Bounded : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    set_mem_constraint_handler_s(Record);
    set_str_constraint_handler_s(Record);
  }
  void TearDown() override {
    set_mem_constraint_handler_s(nullptr);
    set_str_constraint_handler_s(nullptr);
  }
  // The one violation reported since the last call.
  void ExpectReported(const char* message, u32 error) {
    ASSERT_EQ(gCalls.size(), 1u) << "expected " << message;
    EXPECT_EQ(gCalls[0].message, message);
    EXPECT_EQ(gCalls[0].reserved, nullptr);
    EXPECT_EQ(gCalls[0].error, error);
    gCalls.clear();
  }
  void ExpectNothingReported() {
    EXPECT_TRUE(gCalls.empty()) << gCalls[0].message;
    gCalls.clear();
  }
};

bool AllBytes(const u8* p, size_t n, u8 value) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

TEST_F(Bounded, MemcpyArgumentChecks) {
  u8 dest[16];
  const u8 src[32] = {1, 2, 3};
  struct Case {
    void* dest;
    u64 dmax;
    const void* src;
    u64 smax;
    u32 error;
    const char* message;
    bool zeroed;  // destination cleared over dmax bytes
  };
  const Case cases[] = {
      {nullptr, 16, src, 4, 400, "memcpy_s: dest is NULL", false},
      {dest, 0, src, 4, 401, "memcpy_s: dmax is 0", false},
      {dest, kBoundedMemMax + 1, src, 4, 403, "memcpy_s: dmax exceeds max", false},
      {dest, 16, src, 0, 401, "memcpy_s: smax is 0", true},
      {dest, 16, src, 32, 403, "memcpy_s: smax exceeds dmax", true},
      {dest, 16, nullptr, 4, 400, "memcpy_s: src is NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::memset(dest, 0xAA, sizeof dest);
    EXPECT_EQ(memcpy_s(c.dest, c.dmax, c.src, c.smax), c.error);
    ExpectReported(c.message, c.error);
    EXPECT_TRUE(AllBytes(dest, sizeof dest, c.zeroed ? 0x00 : 0xAA));
  }
}

TEST_F(Bounded, MemcpyCopiesAndDetectsOverlap) {
  u8 buf[16];
  for (int i = 0; i < 16; ++i) buf[i] = static_cast<u8>(i + 1);

  // Plain copy of part of the destination's room.
  u8 dest[8];
  std::memset(dest, 0xEE, sizeof dest);
  EXPECT_EQ(memcpy_s(dest, sizeof dest, buf, 5), 0u);
  EXPECT_EQ(std::memcmp(dest, buf, 5), 0);
  EXPECT_EQ(dest[5], 0xEE);

  // The same address is not an overlap.
  EXPECT_EQ(memcpy_s(buf, 8, buf, 8), 0u);
  EXPECT_EQ(buf[7], 8);
  ExpectNothingReported();

  // Destination one byte above the source.
  EXPECT_EQ(memcpy_s(buf + 1, 2, buf, 2), 404u);
  ExpectReported("memcpy_s: overlap undefined", 404);
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 4);

  // Destination below the source, with the source inside dest's dmax.
  EXPECT_EQ(memcpy_s(buf + 8, 4, buf + 10, 2), 404u);
  ExpectReported("memcpy_s: overlap undefined", 404);

  // Adjacent but disjoint areas are fine in both directions.
  EXPECT_EQ(memcpy_s(buf, 4, buf + 4, 4), 0u);
  EXPECT_EQ(memcpy_s(buf + 12, 4, buf + 8, 4), 0u);
  ExpectNothingReported();
}

TEST_F(Bounded, PrimitivesMoveOverlappingAreas) {
  // Odd lengths and offsets exercise both the byte and the word paths.
  for (u32 shift : {1u, 3u, 4u, 7u}) {
    for (bool up : {true, false}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << (up ? " up" : " down"));
      u8 buf[64];
      u8 want[64];
      for (int i = 0; i < 64; ++i) buf[i] = want[i] = static_cast<u8>(i);
      const u32 length = 41;
      u8* src = up ? buf + 2 : buf + 2 + shift;
      u8* dst = up ? buf + 2 + shift : buf + 2;
      std::memmove(want + (dst - buf), want + (src - buf), length);
      mem_prim_move(dst, src, length);
      EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0);
    }
  }

  u16 w16[6] = {1, 2, 3, 4, 5, 6};
  mem_prim_move16(w16 + 1, w16, 4);
  EXPECT_EQ(w16[1], 1);
  EXPECT_EQ(w16[4], 4);
  EXPECT_EQ(w16[5], 6);
  u32 w32[6] = {1, 2, 3, 4, 5, 6};
  mem_prim_move32(w32, w32 + 2, 4);
  EXPECT_EQ(w32[0], 3u);
  EXPECT_EQ(w32[3], 6u);
  u8 w8[5] = {1, 2, 3, 4, 5};
  mem_prim_move8(w8 + 2, w8, 3);
  EXPECT_EQ(w8[4], 3);

  u8 fill[19];
  mem_prim_set(fill + 1, 17, 0x5C);
  EXPECT_TRUE(AllBytes(fill + 1, 17, 0x5C));
  u16 s16[3];
  mem_prim_set16(s16, 3, 0xBEEF);
  EXPECT_EQ(s16[2], 0xBEEF);
  u32 s32[3];
  mem_prim_set32(s32, 3, 0xDEADBEEF);
  EXPECT_EQ(s32[2], 0xDEADBEEFu);
}

TEST_F(Bounded, StrcpyChecksAndSpace) {
  char dest[8];
  std::strcpy(dest, "old");
  EXPECT_EQ(strcpy_s(nullptr, 8, "x"), 400u);
  ExpectReported("strcpy_s: dest is null", 400);
  EXPECT_EQ(strcpy_s(dest, 0, "x"), 401u);
  ExpectReported("strcpy_s: dmax is 0", 401);
  EXPECT_EQ(strcpy_s(dest, 4097, "x"), 403u);
  ExpectReported("strcpy_s: dmax exceeds max", 403);
  EXPECT_STREQ(dest, "old");  // untouched by the checks so far
  EXPECT_EQ(strcpy_s(dest, 8, nullptr), 400u);
  ExpectReported("strcpy_s: src is null", 400);
  EXPECT_STREQ(dest, "");

  std::strcpy(dest, "old");
  EXPECT_EQ(strcpy_s(dest, 4, "abcd"), 406u);
  ExpectReported("strcpy_s: not enough space for src", 406);
  EXPECT_STREQ(dest, "");
  EXPECT_EQ(strcpy_s(dest, 5, "abcd"), 0u);
  EXPECT_STREQ(dest, "abcd");
  EXPECT_EQ(strcpy_s(dest, 8, dest), 0u);  // same object: nothing to do
  EXPECT_STREQ(dest, "abcd");
  EXPECT_EQ(strcpy_s(dest, 8, ""), 0u);
  EXPECT_STREQ(dest, "");
  ExpectNothingReported();
}

TEST_F(Bounded, StrcpyOverlap) {
  char buf[16] = "abcdefgh";
  // Destination below: the copy would write onto the start of the source.
  EXPECT_EQ(strcpy_s(buf, 16, buf + 2), 404u);
  ExpectReported("strcpy_s: overlapping objects", 404);
  EXPECT_EQ(buf[0], '\0');

  std::strcpy(buf, "abcdefgh");
  // Source below: the copy would read the start of the destination.
  EXPECT_EQ(strcpy_s(buf + 3, 8, buf), 404u);
  ExpectReported("strcpy_s: overlapping objects", 404);
  EXPECT_EQ(buf[3], '\0');

  // A source that ends before the destination starts is fine.
  std::strcpy(buf, "ab");
  EXPECT_EQ(strcpy_s(buf + 3, 8, buf), 0u);
  EXPECT_STREQ(buf + 3, "ab");
  ExpectNothingReported();
}

TEST_F(Bounded, Strncpy) {
  char dest[16];
  struct Case {
    u64 dmax;
    const char* src;
    u64 slen;
    u32 error;
    const char* message;
    const char* result;
  };
  const Case cases[] = {
      {0, "x", 1, 401, "strncpy_s: dmax is 0", "keep"},
      {4097, "x", 1, 403, "strncpy_s: dmax exceeds max", "keep"},
      {16, nullptr, 1, 400, "strncpy_s: src is null", ""},
      {16, "abc", 0, 401, "strncpy_s: slen is zero", ""},
      {16, "abc", 4097, 403, "strncpy_s: slen exceeds max", ""},
      {16, "abcdef", 2, 0, nullptr, "ab"},
      {16, "abc", 10, 0, nullptr, "abc"},
      // Two characters and the terminator need three bytes.
      {2, "abcdef", 2, 406, "strncpy_s: not enough space for src", ""},
      {3, "abcdef", 2, 0, nullptr, "ab"},
      {3, "abcdef", 9, 406, "strncpy_s: not enough space for src", ""},
      {4, "abc", 9, 0, nullptr, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dmax " << c.dmax << " slen " << c.slen);
    std::strcpy(dest, "keep");
    EXPECT_EQ(strncpy_s(dest, c.dmax, c.src, c.slen), c.error);
    if (c.message != nullptr) {
      ExpectReported(c.message, c.error);
    } else {
      ExpectNothingReported();
    }
    EXPECT_STREQ(dest, c.result);
  }
  EXPECT_EQ(strncpy_s(nullptr, 4, "a", 1), 400u);
  ExpectReported("strncpy_s: dest is null", 400);

  // Equal pointers count as overlapping here.
  std::strcpy(dest, "abc");
  EXPECT_EQ(strncpy_s(dest, 16, dest, 3), 404u);
  ExpectReported("strncpy_s: overlapping objects", 404);
  EXPECT_STREQ(dest, "");
  std::strcpy(dest, "abcdefgh");
  EXPECT_EQ(strncpy_s(dest + 2, 8, dest, 5), 404u);
  ExpectReported("strncpy_s: overlapping objects", 404);
}

TEST_F(Bounded, Strcat) {
  char dest[8] = "ab";
  EXPECT_EQ(strcat_s(nullptr, 8, "x"), 400u);
  ExpectReported("strcat_s: dest is null", 400);
  EXPECT_EQ(strcat_s(dest, 8, nullptr), 400u);
  ExpectReported("strcat_s: src is null", 400);
  EXPECT_STREQ(dest, "ab");
  EXPECT_EQ(strcat_s(dest, 0, "x"), 401u);
  ExpectReported("strcat_s: dmax is 0", 401);
  EXPECT_EQ(strcat_s(dest, 4097, "x"), 403u);
  ExpectReported("strcat_s: dmax exceeds max", 403);
  EXPECT_STREQ(dest, "ab");

  EXPECT_EQ(strcat_s(dest, 8, "cde"), 0u);
  EXPECT_STREQ(dest, "abcde");
  // Exactly fills the room, terminator included.
  EXPECT_EQ(strcat_s(dest, 8, "fg"), 0u);
  EXPECT_STREQ(dest, "abcdefg");
  ExpectNothingReported();
  // The terminator lies just past a dmax of 7.
  EXPECT_EQ(strcat_s(dest, 7, ""), 407u);
  ExpectReported("strcat_s: dest unterminated", 407);
  EXPECT_STREQ(dest, "");

  std::strcpy(dest, "abcdef");
  EXPECT_EQ(strcat_s(dest, 8, "xy"), 406u);
  ExpectReported("strcat_s: not enough space for src", 406);
  EXPECT_STREQ(dest, "");

  // No terminator within the destination's dmax bytes.
  char raw[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(strcat_s(raw, 4, "a"), 407u);
  ExpectReported("strcat_s: dest unterminated", 407);
  EXPECT_EQ(raw[0], '\0');

  char same[8] = "ab";
  EXPECT_EQ(strcat_s(same, 8, same), 404u);
  ExpectReported("strcat_s: overlapping objects", 404);
  EXPECT_EQ(same[0], '\0');

  // The destination's text runs into the source.
  char buf[16] = "abcdef";
  EXPECT_EQ(strcat_s(buf, 16, buf + 3), 404u);
  ExpectReported("strcat_s: overlapping objects", 404);
}

TEST_F(Bounded, Strncat) {
  char dest[8] = "ab";
  EXPECT_EQ(strncat_s(nullptr, 8, "x", 1), 400u);
  ExpectReported("strncat_s: dest is null", 400);
  EXPECT_EQ(strncat_s(dest, 8, nullptr, 1), 400u);
  ExpectReported("strncat_s: src is null", 400);
  // The source limit is tested before dmax.
  EXPECT_EQ(strncat_s(dest, 0, "x", 4097), 403u);
  ExpectReported("strncat_s: slen exceeds max", 403);
  EXPECT_EQ(strncat_s(dest, 0, "x", 1), 401u);
  ExpectReported("strncat_s: dmax is 0", 401);
  EXPECT_EQ(strncat_s(dest, 4097, "x", 1), 403u);
  ExpectReported("strncat_s: dmax exceeds max", 403);
  EXPECT_STREQ(dest, "ab");

  EXPECT_EQ(strncat_s(dest, 8, "xyz", 0), 0u);
  EXPECT_STREQ(dest, "ab");
  EXPECT_EQ(strncat_s(dest, 8, "cdefgh", 2), 0u);
  EXPECT_STREQ(dest, "abcd");
  EXPECT_EQ(strncat_s(dest, 8, "ef", 10), 0u);
  EXPECT_STREQ(dest, "abcdef");
  ExpectNothingReported();
  EXPECT_EQ(strncat_s(dest, 8, "gh", 2), 406u);
  ExpectReported("strncat_s: not enough space for src", 406);
  EXPECT_STREQ(dest, "");

  char raw[3] = {'x', 'y', 'z'};
  EXPECT_EQ(strncat_s(raw, 3, "a", 0), 407u);
  ExpectReported("strncat_s: dest unterminated", 407);

  char same[8] = "ab";
  EXPECT_EQ(strncat_s(same, 8, same, 1), 404u);
  ExpectReported("strncat_s: overlapping objects", 404);
}

TEST(BoundedHandlers, SlotsStartEmptyAndNullInstallsIgnore) {
  EXPECT_EQ(gMemHandlerAtStart, nullptr);
  EXPECT_EQ(gStrHandlerAtStart, nullptr);
  // Both slots now hold the do-nothing handler installed at start-up above.
  EXPECT_EQ(set_str_constraint_handler_s(Record), &ignore_handler_s);
  EXPECT_EQ(set_str_constraint_handler_s(nullptr), &Record);
  EXPECT_EQ(set_mem_constraint_handler_s(nullptr), &ignore_handler_s);

  // Each family calls only its own handler.
  gCalls.clear();
  set_mem_constraint_handler_s(Record);
  char c = 'q';
  EXPECT_EQ(strcpy_s(&c, 0, "x"), 401u);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(memcpy_s(&c, 0, "x", 1), 401u);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].message, "memcpy_s: dmax is 0");
  set_mem_constraint_handler_s(nullptr);
  gCalls.clear();
}

}  // namespace
