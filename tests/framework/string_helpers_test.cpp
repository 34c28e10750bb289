// String, memory and conversion helpers.

#include "framework/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

u32 ComposeFromList(char* buffer, u64 size, u64 maxCount, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const u32 code = ComposeStrFromList(buffer, size, maxCount, format, args);
  va_end(args);
  return code;
}

TEST(Compose, Codes) {
  char buf[4096];
  // The maximum count must lie below the size; tested before anything else.
  EXPECT_EQ(ComposeStr(buf, 4096, 4096, "%d", 1), 42u);
  EXPECT_EQ(ComposeStr(nullptr, 16, 4096, "%d", 1), 42u);
  EXPECT_EQ(ComposeStr(nullptr, 16, 15, "%d", 1), 3u);
  EXPECT_EQ(ComposeStr(buf, 16, 0, "%d", 1), 40u);
  EXPECT_EQ(ComposeStr(buf, 16, 15, "%s", ""), 42u);
  EXPECT_EQ(ComposeStr(buf, 4096, 4095, "Error %d: ", 37), 0u);
  EXPECT_STREQ(buf, "Error 37: ");

  EXPECT_EQ(ComposeFromList(nullptr, 16, 15, "x"), 3u);
  EXPECT_EQ(ComposeFromList(buf, 16, 15, nullptr), 3u);
  EXPECT_EQ(ComposeFromList(buf, 0, 15, "x"), 40u);
  EXPECT_EQ(ComposeFromList(buf, 16, 0, "x"), 40u);
  EXPECT_EQ(ComposeFromList(buf, 16, 15, "%s", ""), 41u);
  // The count is only tested for 0; the size bounds the text.
  EXPECT_EQ(ComposeFromList(buf, 8, 4095, "%s", "abcdefghijkl"), 0u);
  EXPECT_STREQ(buf, "abcdefg");
}

TEST(CopyAndConcat, Codes) {
  char buf[80];
  const std::string s79(79, 'a');
  const std::string s80(80, 'b');
  EXPECT_EQ(CopyStr(buf, sizeof buf, s79.c_str()), 0u);
  EXPECT_EQ(std::string(buf), s79);
  EXPECT_EQ(CopyStr(buf, sizeof buf, s80.c_str()), 40u);
  EXPECT_EQ(CopyStr(nullptr, sizeof buf, "x"), 3u);
  EXPECT_EQ(CopyStr(buf, sizeof buf, nullptr), 3u);
  EXPECT_EQ(CopyStr(buf, 0, ""), 40u);
  // The bounded copy's own limit shows as the wrapper's copy error.
  static char big[8192];
  EXPECT_EQ(CopyStr(big, sizeof big, "x"), 44u);

  EXPECT_EQ(CopyStrN(buf, sizeof buf, "abcdef", 3), 0u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(CopyStrN(buf, sizeof buf, "abc", 0), 40u);
  EXPECT_EQ(CopyStrN(buf, 0, "abc", 1), 40u);
  EXPECT_EQ(CopyStrN(buf, 3, "abcdef", 3), 44u);
  EXPECT_EQ(CopyStrN(nullptr, 3, "a", 1), 3u);

  EXPECT_EQ(CopyStr(buf, sizeof buf, "ab"), 0u);
  EXPECT_EQ(ConcatStr(buf, sizeof buf, "cd"), 0u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(ConcatStr(buf, 5, "e"), 45u);
  EXPECT_EQ(ConcatStr(buf, 0, "e"), 40u);
  EXPECT_EQ(ConcatStr(buf, sizeof buf, nullptr), 3u);

  EXPECT_EQ(CopyStr(buf, sizeof buf, "ab"), 0u);
  EXPECT_EQ(ConcatStrN(buf, sizeof buf, "cdef", 2), 0u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(ConcatStrN(buf, sizeof buf, "x", 0), 40u);
  EXPECT_EQ(ConcatStrN(buf, 5, "xyz", 2), 45u);
  EXPECT_EQ(ConcatStrN(nullptr, 5, "xyz", 2), 3u);
}

TEST(ByteCopy, Codes) {
  u8 dest[32];
  u8 src[48] = {7};
  EXPECT_EQ(ByteCopy(dest, sizeof dest, src, 48), 40u);
  EXPECT_EQ(ByteCopy(dest, sizeof dest, src, 32), 0u);
  EXPECT_EQ(dest[0], 7);
  EXPECT_EQ(ByteCopy(nullptr, sizeof dest, src, 4), 3u);
  EXPECT_EQ(ByteCopy(dest, sizeof dest, nullptr, 4), 3u);
  // Overlapping areas are refused by the bounded copy.
  EXPECT_EQ(ByteCopy(src + 1, 8, src, 8), 43u);
}

TEST(TokenAndCompare, Basics) {
  char text[] = "-a|b c";
  TokenHolder holder{nullptr};
  int context = 0;
  EXPECT_EQ(TokenStr(nullptr, text, "| ", &context), 3u);
  EXPECT_EQ(TokenStr(&holder, text, nullptr, &context), 3u);
  EXPECT_EQ(TokenStr(&holder, text, "| ", nullptr), 3u);
  ASSERT_EQ(TokenStr(&holder, text, "| ", &context), 0u);
  EXPECT_STREQ(holder.token, "-a");
  ASSERT_EQ(TokenStr(&holder, nullptr, "| ", &context), 0u);
  EXPECT_STREQ(holder.token, "b");
  ASSERT_EQ(TokenStr(&holder, nullptr, "| ", &context), 0u);
  EXPECT_STREQ(holder.token, "c");
  ASSERT_EQ(TokenStr(&holder, nullptr, "| ", &context), 0u);
  EXPECT_EQ(holder.token, nullptr);

  EXPECT_EQ(Compare("-VERBOSE", "-verbose"), 0);
  EXPECT_NE(Compare("-ver", "-verbose"), 0);
  EXPECT_NE(Compare(nullptr, "x"), 0);
  EXPECT_NE(Compare("x", nullptr), 0);
  EXPECT_EQ(Compare(nullptr, nullptr), 0);
}

TEST(MemoryWrappers, Basics) {
  u8* p = static_cast<u8*>(ZelAllocateZeroMemory(16));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  // Only the low byte of the value is used.
  EXPECT_EQ(ZelSetMemory(p, 0x1A5, 16), p);
  EXPECT_EQ(p[15], 0xA5);
  u8 q[16];
  std::memset(q, 0xA5, sizeof q);
  EXPECT_EQ(ZelCompareMemory(p, q, 16), 0);
  q[3] = 0;
  EXPECT_NE(ZelCompareMemory(p, q, 16), 0);
  ZelFreeMemory(p);
  ZelFreeMemory(nullptr);
  void* m = ZelAllocateMemory(8);
  EXPECT_NE(m, nullptr);
  ZelFreeMemory(m);
  EXPECT_EQ(ZelSetMemory(nullptr, 0, 8), nullptr);
  EXPECT_EQ(ZelCompareMemory(nullptr, q, 0), 0);
  EXPECT_NE(ZelCompareMemory(nullptr, q, 4), 0);
}

TEST(NumIsValid, Cases) {
  struct Case {
    const char* text;
    i32 hex;
    i32 valid;
  };
  const Case cases[] = {
      {"0x1F", 1, 1},  {"0x12", 0, 1},  // the prefix goes in both modes
      {"0x", 1, 0},    {"0X", 0, 0},   {"1 2", 0, 1}, {"12a", 0, 0},
      {"12a", 1, 1},   {"fg", 1, 0},   {"", 1, 0},    {nullptr, 0, 0},
      {"0x1 F", 1, 1}, {"-1", 0, 0},   {"x12", 1, 0}, {"0xx1", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumIsValid(c.text, c.hex), c.valid)
        << (c.text ? c.text : "(null)") << " hex " << c.hex;
  }
}

TEST(HexStringLength, Cases) {
  struct Case {
    const char* text;
    i32 strip;
    u64 bytes;
    u64 odd;
  };
  const Case cases[] = {
      {"", 0, 0, 0},      {"0", 0, 0, 1},       {"0", 1, 0, 1},      {"0x", 1, 0, 0},
      {"0x1", 1, 0, 1},   {"0x0001", 1, 0, 1},  {"0x0001", 0, 2, 0}, {"0000", 1, 0, 1},
      {"ABCDE", 0, 2, 1}, {"0x00ABC", 1, 1, 1}, {"zz", 0, 1, 0},  // digits are not checked
  };
  for (const Case& c : cases) {
    u64 bytes = 99, odd = 99;
    EXPECT_EQ(HexStringLength(c.text, &bytes, &odd, c.strip), 0u) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text << " strip " << c.strip;
    EXPECT_EQ(odd, c.odd) << c.text << " strip " << c.strip;
  }
  u64 bytes, odd;
  EXPECT_EQ(HexStringLength(nullptr, &bytes, &odd, 0), 3u);
  EXPECT_EQ(HexStringLength("12", nullptr, &odd, 0), 3u);
}

TEST(HexStringToBin, RightAlignedBigEndian) {
  u8 buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(HexStringToBin("0x0001", buf, 4, 1), 0u);
  const u8 one[4] = {0xEE, 0xEE, 0xEE, 0x01};
  EXPECT_EQ(std::memcmp(buf, one, 4), 0);

  EXPECT_EQ(HexStringToBin("0x0001", buf, 0, 1), 282u);
  EXPECT_EQ(HexStringToBin("0x0001", buf, 1, 0), 282u);  // unstripped it needs 2

  EXPECT_EQ(HexStringToBin("abcde", buf, 4, 0), 0u);
  const u8 odd[4] = {0xEE, 0x0A, 0xBC, 0xDE};
  EXPECT_EQ(std::memcmp(buf, odd, 4), 0);

  EXPECT_EQ(HexStringToBin("0x", buf, 4, 0), 283u);
  EXPECT_EQ(HexStringToBin("", buf, 4, 0), 283u);
  EXPECT_EQ(HexStringToBin("12g4", buf, 4, 0), 283u);
  EXPECT_EQ(HexStringToBin("12 4", buf, 4, 0), 283u);
  EXPECT_EQ(HexStringToBin("0000", buf, 1, 1), 0u);  // all zeros keep one digit
  EXPECT_EQ(buf[0], 0x00);
  EXPECT_EQ(HexStringToBin(nullptr, buf, 4, 0), 3u);
}

TEST(HexListToBin, Cases) {
  u8 buf[4];
  u64 count = 0;
  EXPECT_EQ(HexListToBin("12 34 5", buf, 4, &count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(buf[1], 0x34);
  EXPECT_EQ(buf[2], 0x05);

  // Pair by pair without spaces: ABC is 0xAB, 0x0C.
  EXPECT_EQ(HexListToBin("  ABC", buf, 4, &count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_EQ(buf[1], 0x0C);

  EXPECT_EQ(HexListToBin("   ", buf, 4, &count), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(HexListToBin("1 2 3 4 5", buf, 4, &count), 282u);
  EXPECT_EQ(HexListToBin("1 2 3 4", buf, 4, &count), 0u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(HexListToBin("12,34", buf, 4, &count), 283u);
  EXPECT_EQ(HexListToBin("", buf, 4, &count), 283u);
  EXPECT_EQ(HexListToBin("12", buf, 4, nullptr), 3u);
  EXPECT_EQ(HexListToBin("1", buf, 0, &count), 282u);
}

TEST(ConvertToRaw, NumberAndList) {
  u8 buf[4] = {0, 0, 0, 0};
  u64 count = 77;
  EXPECT_EQ(ConvertToRaw("0x1234", 4, &count, buf), 0u);
  const u8 le[4] = {0x34, 0x12, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(buf, le, 4), 0);
  EXPECT_EQ(count, 77u);  // a number leaves the count alone

  EXPECT_EQ(ConvertToRaw("12 34 5", 4, &count, buf), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(buf[1], 0x34);
  EXPECT_EQ(buf[2], 0x05);

  EXPECT_EQ(ConvertToRaw("0x", 4, &count, buf), 283u);
  EXPECT_EQ(ConvertToRaw("", 4, &count, buf), 283u);
  EXPECT_EQ(ConvertToRaw("0x12z", 4, &count, buf), 283u);
  EXPECT_EQ(ConvertToRaw("0x12 34", 4, &count, buf), 283u);
  EXPECT_EQ(ConvertToRaw("0x123456789", 4, &count, buf), 282u);
  EXPECT_EQ(ConvertToRaw(nullptr, 4, &count, buf), 3u);
  EXPECT_EQ(ConvertToRaw("12", 4, nullptr, buf), 3u);
  EXPECT_EQ(ConvertToRaw("12", 4, &count, nullptr), 3u);
}

TEST(SwitchEndian, Reverses) {
  u8 odd[3] = {1, 2, 3};
  EXPECT_EQ(SwitchEndian(odd, 3), 0u);
  EXPECT_EQ(odd[0], 3);
  EXPECT_EQ(odd[2], 1);
  u8 even[4] = {1, 2, 3, 4};
  EXPECT_EQ(SwitchEndian(even, 4), 0u);
  EXPECT_EQ(even[0], 4);
  EXPECT_EQ(even[1], 3);
  EXPECT_EQ(SwitchEndian(even, 0), 0u);
  EXPECT_EQ(SwitchEndian(nullptr, 4), 3u);
}

TEST(Trim, Cases) {
  struct Case {
    const char* text;
    char ch;
    const char* result;
  };
  const Case cases[] = {
      {"  ab  ", ' ', "ab"},
      {"\t\r\nab \v\f", ' ', "ab"},
      {"xx", 'x', ""},
      {"xaxbx", 'x', "axb"},
      {"ab", ' ', "ab"},
      {" ", ' ', ""},
      {"a", 'a', ""},
      {"", ' ', ""},
      {"\tab\t", '\t', "ab"},
      {" \tab", '\t', " \tab"},  // only the given character when it is not a space
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.text);
    EXPECT_STREQ(Trim(buf, c.ch), c.result) << "[" << c.text << "]";
  }
  // Trailing characters are cut in place.
  char buf[] = "  ab  ";
  char* out = Trim(buf, ' ');
  EXPECT_EQ(out, buf + 2);
  EXPECT_EQ(buf[4], '\0');
  EXPECT_EQ(Trim(nullptr, ' '), nullptr);
}

TEST(StrChangeCase, Modes) {
  char text[] = "Ab-9z";
  EXPECT_EQ(StrChangeCase(text, 1), 0u);
  EXPECT_STREQ(text, "AB-9Z");
  EXPECT_EQ(StrChangeCase(text, 0), 0u);
  EXPECT_STREQ(text, "ab-9z");
  char empty[] = "";
  EXPECT_EQ(StrChangeCase(empty, 1), 3u);
  EXPECT_EQ(StrChangeCase(text, 2), 3u);
  EXPECT_EQ(StrChangeCase(nullptr, 0), 3u);
}

}  // namespace
