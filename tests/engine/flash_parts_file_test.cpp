// The parts-list loaders: text lists with their normaliser, the known-VSCC
// table from a file or a buffer, and the VSCC lookups over what they load.
#include <string.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "framework/file_helpers.h"
#include "tests/engine/spi_flash_fixture.h"

namespace spi_test {
namespace {

class PartsFileTest : public SpiFlashTest {
 protected:
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = Dir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& content) {
    return Write(name, std::string(content.begin(), content.end()));
  }
};

struct Record {
  uint8_t manufacturer;
  uint8_t high;  // device byte for bits 15:8
  uint8_t low;   // device byte for bits 7:0
  uint32_t vscc;
};

// A known-VSCC table: creation time, magic, version, count and records.
std::vector<uint8_t> Table(const std::vector<Record>& records, int count = -1,
                           uint32_t magic = 0xDEADBEEF, uint8_t version = 2,
                           const char* time = "2024-01-02 03:04:05") {
  std::vector<uint8_t> table(74, 0);
  memcpy(table.data(), time, strnlen(time, 64));
  memcpy(table.data() + 64, &magic, 4);
  table[68] = version;
  uint16_t n = static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(records.size()));
  memcpy(table.data() + 72, &n, 2);
  for (const Record& r : records) {
    table.push_back(r.manufacturer);
    table.push_back(r.high);
    table.push_back(r.low);
    for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(r.vscc >> (8 * i)));
  }
  return table;
}

TEST_F(PartsFileTest, TextLineGivesEveryField) {
  std::string path = Write("parts.txt", "MyPart,EF4018,67108864,4096,0x20,64,0,extra,fields\n");
  ASSERT_EQ(SpiLoadDevicesFile(path.c_str()), 0u);
  ASSERT_EQ(g_NumSupportedDevices, 1u);
  const SpiDeviceRecord& r = g_pSupportedDevices[0];
  EXPECT_STREQ(r.name, "MyPart");
  EXPECT_EQ(r.jedecId, 0xE0EF4018u);
  EXPECT_EQ(r.size, 8 * kMiB);
  EXPECT_EQ(r.eraseBlockSize, 4096u);
  EXPECT_EQ(r.eraseOpcode, 0x20);
  EXPECT_EQ(r.writeGranularity, 64);
  EXPECT_EQ(r.writeStatusEnable, 0);
}

TEST_F(PartsFileTest, NumbersInDecimalHexadecimalAndOctal) {
  std::string path = Write("parts.txt", "P,C22017,0x4000000,010000,-40,01,1\n");
  ASSERT_EQ(SpiLoadDevicesFile(path.c_str()), 0u);
  const SpiDeviceRecord& r = g_pSupportedDevices[0];
  EXPECT_EQ(r.size, 8 * kMiB);
  EXPECT_EQ(r.eraseBlockSize, 4096u);
  EXPECT_EQ(r.eraseOpcode, 0xD8);
  EXPECT_EQ(r.writeGranularity, 1);
  EXPECT_EQ(r.writeStatusEnable, 1);
}

struct NormaliseCase {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }

class Normaliser : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(Normaliser, KeepsOnePartPerLineEndingWithAComma) {
  const NormaliseCase& c = GetParam();
  std::vector<char> buffer(c.input.begin(), c.input.end());
  buffer.resize(2 * c.input.size() + 2, 'X');
  ASSERT_EQ(PreProcessFileBuffer(buffer.data(), c.input.size(), buffer.size()), 1u);
  EXPECT_EQ(std::string(buffer.data()), c.output);
  // Everything after the text is cleared.
  for (size_t i = c.output.size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Normaliser,
    ::testing::Values(NormaliseCase{"TrailingCommaAdded", "a,b\n", "a,b,\n"},
                      NormaliseCase{"TrailingCommaKept", "a,b,\n", "a,b,\n"},
                      NormaliseCase{"CommentsEmptyLinesAndCarriageReturns",
                                    "; parts\n\n\r\nx,1\r\n;y\n", "x,1,\n"},
                      NormaliseCase{"OneLeadingBlankDropped", " y,2\n", "y,2,\n"},
                      // Only the first blank counts as leading.
                      NormaliseCase{"SecondLeadingBlankKept", "  y\n", " y,\n"},
                      NormaliseCase{"OneBlankLineVanishes", "\t\r\n", "\n"},
                      NormaliseCase{"SemicolonAfterABlankIsText", " ;x\n", ";x,\n"},
                      NormaliseCase{"ControlBytesDropped",
                                    "a\x01\x80\xFF"
                                    "b\n",
                                    "ab,\n"},
                      NormaliseCase{"LastLineWithoutLineFeed", "abc", "abc\n"},
                      NormaliseCase{"Empty", "", "\n"}),
    [](const ::testing::TestParamInfo<NormaliseCase>& info) { return info.param.name; });

TEST(NormaliserGrowth, KeepsTheWholeTextOrNothing) {
  std::string input = "a\nb\nc\nd\n";
  std::vector<char> buffer(input.begin(), input.end());
  buffer.push_back('\0');
  // The normalised text is longer than the input: a buffer of the input's
  // size is left as it was rather than cut.
  ASSERT_EQ(PreProcessFileBuffer(buffer.data(), input.size(), input.size() + 1), 0u);
  EXPECT_EQ(std::string(buffer.data()), input);
  buffer.resize(32);
  ASSERT_EQ(PreProcessFileBuffer(buffer.data(), input.size(), buffer.size()), 1u);
  EXPECT_EQ(std::string(buffer.data()), "a,\nb,\nc,\nd,\n");
  EXPECT_EQ(PreProcessFileBuffer(nullptr, 4, 8), 0u);
}

TEST_F(PartsFileTest, EveryLineOfAGrowingListIsLoaded) {
  std::string content = "; every line gains a comma\r\n";
  for (int i = 0; i < 40; ++i) content += "Part" + std::to_string(i) + ",A54017,8,4096,32,1,0\n";
  // The last line has no line feed.
  content += "Last,A54017,8,256,32,1,0";
  std::string path = Write("parts.txt", content);
  ASSERT_EQ(SpiLoadDevicesFile(path.c_str()), 0u);
  ASSERT_EQ(g_NumSupportedDevices, 41u);
  EXPECT_STREQ(g_pSupportedDevices[39].name, "Part39");
  EXPECT_STREQ(g_pSupportedDevices[40].name, "Last");
  EXPECT_EQ(g_pSupportedDevices[40].eraseBlockSize, 256u);
  EXPECT_EQ(g_pSupportedDevices[40].writeStatusEnable, 0);
}

struct ValidationCase {
  const char* name;
  std::string content;
  uint32_t result;
  uint32_t count;
};

void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

class Validation : public PartsFileTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, FirstFailureDecidesAndTheListStays) {
  const ValidationCase& c = GetParam();
  std::string path = Write("parts.txt", c.content);
  EXPECT_EQ(SpiLoadDevicesFile(path.c_str()), c.result);
  EXPECT_EQ(g_NumSupportedDevices, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Validation,
    ::testing::Values(
        ValidationCase{"EraseBlock8192", "A,A54017,8,8192,32,1,0\n", 172, 1},
        ValidationCase{"Granularity2", "A,A54017,8,4096,32,2,0\n", 173, 1},
        ValidationCase{"Selector2", "A,A54017,8,4096,32,1,2\n", 174, 1},
        ValidationCase{"FirstRecordDecides", "A,A54017,8,4096,32,1,2\nB,A54017,8,100,32,1,0\n", 174,
                       2},
        ValidationCase{"ZeroSizeGoesOn", "A,A54017,0,4096,32,1,0\nB,A54018,8,4096,32,1,0\n", 3, 2},
        ValidationCase{"MissingFields", "A,A54017\n", 172, 1},
        // A name over 32 characters ends the load with the bounded copy's
        // error; earlier parts stay.
        ValidationCase{"LongName",
                       "A,A54017,8,4096,32,1,0\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123456,A54017,8\n", 40,
                       1},
        ValidationCase{"NameOf32", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,A54017,8,4096,32,1,0\n", 0,
                       1}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST_F(PartsFileTest, FileErrors) {
  EXPECT_EQ(SpiLoadDevicesFile(Write("empty.txt", std::string()).c_str()), kErrFileSizeZero);
  EXPECT_NE(SpiLoadDevicesFile((Dir() + "/missing.txt").c_str()), 0u);
  EXPECT_EQ(SpiLoadDevicesFile(nullptr), 3u);
  EXPECT_EQ(g_pSupportedDevices, nullptr);
}

TEST_F(PartsFileTest, NextTextLoadReplacesTheList) {
  ASSERT_EQ(SpiLoadDevicesFile(
                Write("a.txt", "A,A54017,8,4096,32,1,0\nB,A54018,8,4096,32,1,0\n").c_str()),
            0u);
  ASSERT_EQ(SpiLoadDevicesFile(Write("b.txt", "C,A54019,8,4096,32,1,0\n").c_str()), 0u);
  ASSERT_EQ(g_NumSupportedDevices, 1u);
  EXPECT_STREQ(g_pSupportedDevices[0].name, "C");
}

TEST_F(PartsFileTest, KnownVsccTableFromFile) {
  std::vector<uint8_t> table = Table({{0xA5, 0x40, 0x17, 0x20052005},
                                      {0xC2, 0x00, 0x00, 0x11112222},
                                      {0xA5, 0x40, 0x18, 0x30113011}});
  ASSERT_EQ(SpiLoadDevicesFile(Write("vsccommn.bin", table).c_str()), 0u);
  EXPECT_EQ(g_VsccTableCreated, 1u);
  // Every record of seven bytes counts, the last one included.
  ASSERT_EQ(g_NumSupportedDevices, 2u);
  EXPECT_EQ(g_pSupportedDevices[0].jedecId, 0xA54017u);
  EXPECT_EQ(g_pSupportedDevices[1].jedecId, 0xA54018u);
  EXPECT_EQ(g_pSupportedDevices[1].vscc, 0x30113011u);
  ASSERT_EQ(g_NumHistoricalDevices, 1u);
  EXPECT_EQ(g_pHistoricalDevices[0].jedecId, 0xC20000u);
  EXPECT_EQ(g_pHistoricalDevices[0].vscc, 0x11112222u);

  char time[64] = {};
  EXPECT_EQ(GetKnownVsccTableCreateTime(time, 20), 1u);
  EXPECT_STREQ(time, "2024-01-02 03:04:05");
  EXPECT_EQ(GetKnownVsccTableCreateTime(time, 19), 0u);
  EXPECT_EQ(GetKnownVsccTableCreateTime(nullptr, 64), 0u);

  // A trailing byte changes nothing; a second load replaces both lists.
  table.push_back(0);
  ASSERT_EQ(SpiLoadDevicesFile(Write("dir-vsccommn.bin", table).c_str()), 0u);
  EXPECT_EQ(g_NumSupportedDevices, 2u);
  EXPECT_EQ(g_NumHistoricalDevices, 1u);
}

TEST_F(PartsFileTest, RecordsBeyondTheCountAreNotStored) {
  std::vector<uint8_t> table = Table(
      {{0xA5, 0x40, 0x17, 1}, {0xA5, 0x40, 0x18, 2}, {0xA5, 0x40, 0x19, 3}, {0xC2, 0, 0, 4}}, 2);
  ASSERT_EQ(CreateKnownVsccCheckTable(table.data(), table.size()), 1u);
  EXPECT_EQ(g_NumSupportedDevices, 2u);
  EXPECT_EQ(g_NumHistoricalDevices, 1u);
  // A count above the records present reads no further than the table.
  table = Table({{0xA5, 0x40, 0x17, 1}}, 500);
  table.pop_back();
  ASSERT_EQ(CreateKnownVsccCheckTable(table.data(), table.size()), 1u);
  EXPECT_EQ(g_NumSupportedDevices, 0u);
}

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> table;
  uint32_t fileResult;
  uint32_t bufferResult;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedTables : public PartsFileTest,
                        public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTables, AreRefusedWithoutReadingPastThem) {
  const MalformedCase& c = GetParam();
  EXPECT_EQ(SpiLoadDevicesFile(Write("vsccommn.bin", c.table).c_str()), c.fileResult);
  ResetFlashPartsState();
  EXPECT_EQ(CreateKnownVsccCheckTable(c.table.data(), c.table.size()), c.bufferResult);
  if (c.bufferResult == 0) {
    EXPECT_EQ(g_pSupportedDevices, nullptr);
    EXPECT_EQ(g_VsccTableCreated, 0u);
  }
}

std::vector<uint8_t> Cut(std::vector<uint8_t> table, size_t size) {
  table.resize(size);
  return table;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MalformedTables,
    ::testing::Values(
        MalformedCase{"WrongMagic", Table({{0xA5, 0x40, 0x17, 1}}, -1, 0x12345678), 166, 1},
        MalformedCase{"Version1", Table({{0xA5, 0x40, 0x17, 1}}, -1, 0xDEADBEEF, 1), 166, 0},
        MalformedCase{"CountZero", Table({{0xA5, 0x40, 0x17, 1}}, 0), 166, 0},
        MalformedCase{"HeaderOnly", Cut(Table({{0xA5, 0x40, 0x17, 1}}), 74), 166, 0},
        MalformedCase{"NoMagic", Cut(Table({{0xA5, 0x40, 0x17, 1}}), 66), 166, 0},
        MalformedCase{"UnterminatedTime",
                      Table({{0xA5, 0x40, 0x17, 1}}, -1, 0xDEADBEEF, 2,
                            "0123456789012345678901234567890123456789012345678901234567890123"),
                      166, 0}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST_F(PartsFileTest, VsccLookupsSearchTheLoadedTableUntilItIsReleased) {
  std::vector<uint8_t> table = Table({{0xA5, 0x40, 0x17, 0x20052005},
                                      {0xA5, 0x40, 0x17, 0x30113011},
                                      {0xC2, 0x00, 0x00, 0x11112222}});
  ASSERT_EQ(CreateKnownVsccCheckTable(table.data(), table.size()), 1u);

  uint32_t found = 0;
  EXPECT_EQ(CheckDeviceVsccValById(0xE0A54017, 0x77773011, &found), 1u);
  EXPECT_EQ(found, 0x3011u);
  EXPECT_EQ(CheckDeviceVsccValById(0xA54017, 0x1234, &found), 0u);
  EXPECT_EQ(found, 0x20052005u);
  EXPECT_EQ(CheckDeviceVsccValById(0xA54099, 0x2005, &found), 0u);
  EXPECT_EQ(found, 0u);
  // Both device bytes 0: the historical list only.
  EXPECT_EQ(CheckDeviceVsccValById(0xC20000, 0x2222, &found), 1u);
  EXPECT_EQ(found, 0x2222u);
  EXPECT_EQ(CheckDeviceVsccValById(0x00A540, 0x2005, &found), 0u);

  uint32_t values[4] = {};
  uint32_t count = 99;
  EXPECT_EQ(LookupVsccValTableById(0xA5, 0x17, 0x40, values, 4, &count), 1u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(values[1], 0x30113011u);
  EXPECT_EQ(LookupVsccValTableById(0xA5, 0x17, 0x40, values, 1, &count), 1u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(LookupVsccValTableById(0xC2, 0, 0, values, 4, &count), 1u);
  EXPECT_EQ(values[0], 0x11112222u);
  EXPECT_EQ(LookupVsccValTableById(0, 0x17, 0x40, values, 4, &count), 0u);
  EXPECT_EQ(LookupVsccValTableById(0xA5, 0x17, 0x40, values, 0, &count), 0u);

  g_UseHwSequencing = 1;
  g_NumInstalledDevices = 2;
  UninitializeVsccCheck();
  EXPECT_EQ(g_VsccTableCreated, 0u);
  EXPECT_EQ(g_NumInstalledDevices, 0u);
  EXPECT_EQ(g_UseHwSequencing, 0u);
  EXPECT_EQ(g_pHistoricalDevices, nullptr);
  EXPECT_EQ(CheckDeviceVsccValById(0xA54017, 0x3011, &found), 0u);
  count = 99;
  EXPECT_EQ(LookupVsccValTableById(0xA5, 0x17, 0x40, values, 4, &count), 0u);
  EXPECT_EQ(count, 99u);
}

TEST_F(PartsFileTest, ReleaseAfterATextListDoesNothing) {
  ASSERT_EQ(SpiLoadDevicesFile(Write("a.txt", "A,A54017,8,4096,32,1,0\n").c_str()), 0u);
  g_UseHwSequencing = 1;
  UninitializeVsccCheck();
  EXPECT_EQ(g_NumSupportedDevices, 1u);
  EXPECT_EQ(g_UseHwSequencing, 1u);
}

}  // namespace
}  // namespace spi_test
