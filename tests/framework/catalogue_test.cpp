// Message catalogue: table sizes, row numbering, texts kept byte for byte,
// and the lookups with their out-of-range rules.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "emulator/core/platform.h"

#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

namespace {

const char kInternalError[] = "Internal Error. Unexpected error occurred.";

TEST(Catalogue, TableSizes) {
  EXPECT_EQ(std::size(gErrorStrings), 641u);
  EXPECT_EQ(std::size(gErrorCategoryStrings), 46u);
  EXPECT_EQ(std::size(gWarningStrings), 46u);
  EXPECT_EQ(std::size(gCommonStrings), 764u);
  for (const ErrorStringEntry& e : gErrorStrings) {
    ASSERT_NE(e.text, nullptr);
    EXPECT_LE(e.category, 45);
  }
  for (const char* s : gErrorCategoryStrings) ASSERT_NE(s, nullptr);
  for (const char* s : gWarningStrings) ASSERT_NE(s, nullptr);
  for (const char* s : gCommonStrings) ASSERT_NE(s, nullptr);
}

// Rows near the ends of each table and around gaps pin the numbering; rows
// with escapes, quotes, trailing spaces and %-directives pin the bytes.
TEST(Catalogue, ErrorRows) {
  struct Row {
    u32 index;
    u8 category;
    const char* text;
  };
  const Row rows[] = {
      {0, 0, "Success."},
      {1, 42, ""},
      {2, 2, ""},
      {3, 1, kInternalError},
      {4, 3, "Unsupported OS."},
      {5, 5, "Memory allocation error occurred."},
      {6, 22, "Error accessing the function \"GetSystemFirmwareTable\" from \"kernel32.dll\"."},
      {12, 8, "Error getting current working directory permission:"},
      {37, 12, "Invalid command line option(s)."},
      {139, 8, "Generating file in System Folder is not allowed"},
      {169, 20,
       "The host CPU does not have read access to the target flash area.\nTo enable read access "
       "for this operation you must modify the descriptorsettings to give host access to this "
       "region."},
      {215, 15, "GRAVO oem config data: invalid edp port valu.e"},
      {487, 15, "ODM ID \\ System Integrator ID \\ Reserved ID: value already set."},
      {621, 4, "Unsupported hardware platform. %s"},
      {639, 37, "Loader failed to verify manifest signature of PPHY."},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(GetErrorString(r.index), r.text) << "error " << r.index;
    EXPECT_EQ(GetErrorCategory(r.index), r.category) << "error " << r.index;
  }
  EXPECT_EQ(std::string(GetErrorString(487)).find('\\'), 7u);
  // The rows written in words for this system are there and can be printed.
  EXPECT_STRNE(GetErrorString(164), "");
  EXPECT_EQ(GetErrorCategory(164), 20);
}

TEST(Catalogue, CommonRows) {
  struct Row {
    u32 index;
    const char* text;
  };
  const Row rows[] = {
      {0, " Below are examples of common command-line input:\n"},
      {5,
       "\n Using -EXP without any additional input will display examples of \n common "
       "command-line input.\n"},
      {6, "- Press Enter key to continue -"},
      {7, "\nError %d: "},
      {8, "\nWarning: "},
      {36, ""},
      {42, "Platform: %s \n"},
      {56, "HW: %s. Supported HW: %s."},
      {72, "%08x-%04hx-%04hx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx"},
      {106, "Not Available"},
      {396, "%-45s%s\n"},
      {402, "% *c"},
      {532, "\n*****\tImage Info\t******\nVersion  \t\t: %d.%d.%d.%d \n"},
      {655, "FW Update:  [ 100%% (%c)]\r"},
      {712, ""},
      {762, "Re-key needed"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(GetCommonString(r.index), r.text) << "common " << r.index;
  }
  // The banner takes the tool name, four version numbers and a year, and
  // ends in an empty line.
  char banner[256];
  std::snprintf(banner, sizeof banner, GetCommonString(533), "Sorvent", 16, 1, 25, 42, "2024");
  const std::string b(banner);
  EXPECT_EQ(b.rfind("Kelvo (R) Sorvent Version: 16.1.25.0042\n", 0), 0u) << b;
  EXPECT_NE(b.find("2024"), std::string::npos) << b;
  EXPECT_EQ(b.substr(b.size() - 2), "\n\n") << b;
  EXPECT_NE(std::string(GetCommonString(68)).find("\n--- Using default SPI device settings ---\n"),
            std::string::npos);
}

TEST(Catalogue, WarningAndCategoryRows) {
  EXPECT_STREQ(GetWarningString(0),
               "The system is in DC mode, if the system loses power you will have to run firmware "
               "update.");
  EXPECT_STREQ(GetWarningString(13),
               "User response was invalid. Please select from the correct responses.");
  EXPECT_STREQ(
      GetWarningString(33),
      "The file does not contain enough data to completely fill\n          the target write "
      "area! Continuing will truncate the Write\n          Length to the File Length!\n    "
      "        File: \"%s\"\n            File Length: %i \n            Write Length: %i.");
  EXPECT_STREQ(GetWarningString(42), "%s <Y/N>: ");
  EXPECT_STREQ(GetWarningString(44),
               "Rebind Monotonic counter is equal or larger than the max counter.");
  EXPECT_STREQ(GetWarningString(45), "");

  EXPECT_STREQ(GetErrorCategoryString(0), "");
  EXPECT_STREQ(GetErrorCategoryString(1), "Internal tool execution error.");
  EXPECT_STRNE(GetErrorCategoryString(35), "");
  EXPECT_STREQ(GetErrorCategoryString(43), "FW returned an error on ICC command.");
  EXPECT_STREQ(GetErrorCategoryString(44), "");
  EXPECT_STREQ(GetErrorCategoryString(45), "");
}

TEST(Catalogue, ErrorAndCategoryOutOfRangeFallBackToRow3) {
  for (u32 index : {641u, 642u, 1000u, UINT32_MAX}) {
    EXPECT_STREQ(GetErrorString(index), kInternalError) << index;
    EXPECT_EQ(GetErrorCategory(index), 1) << index;
  }
  EXPECT_STREQ(GetErrorString(640), "");
  for (u32 index : {46u, 100u, UINT32_MAX}) {
    EXPECT_STREQ(GetErrorCategoryString(index), kInternalError) << index;
  }
}

// Out-of-range warning and common lookups print error 3 and give "". They
// run on the emulated platform, in a scratch working directory that takes
// the error log.
class CatalogueOutOfRange : public test_support::WorkDirTest {
 protected:
  CatalogueOutOfRange() : WorkDirTest("catalogue") {}

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    ResetFrameworkState();
  }
  void TearDown() override {
    ResetFrameworkState();
    session_.reset();
    LeaveWorkDir();
  }
  std::string ErrorLog() {
    ExitHandler();
    FILE* log = std::fopen(Path("error.log").c_str(), "r");
    if (log == nullptr) return "<none>";
    char content[256] = {};
    const size_t n = std::fread(content, 1, sizeof content - 1, log);
    std::fclose(log);
    return std::string(content, n);
  }
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

const std::string kError3Text = std::string("\nError 3: ") + kInternalError + "\n";

TEST_F(CatalogueOutOfRange, LastRowsNeedNoError) {
  EXPECT_STREQ(GetCommonString(763), gCommonStrings[763]);
  EXPECT_STREQ(GetWarningString(45), "");
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_EQ(platform_.streams.out, "");
  EXPECT_EQ(ErrorLog(), "<none>");
}

TEST_F(CatalogueOutOfRange, CommonPrintsError3) {
  EXPECT_STREQ(GetCommonString(764), "");
  EXPECT_EQ(GetInnerErrorCode(), 3u);
  EXPECT_EQ(platform_.streams.out, kError3Text);
  EXPECT_STREQ(GetCommonString(UINT32_MAX), "");
  EXPECT_EQ(GetLatestPrintedErrorCode(), 3u);
  EXPECT_EQ(ErrorLog(), kError3Text + kError3Text);
}

TEST_F(CatalogueOutOfRange, WarningPrintsError3) {
  EXPECT_STREQ(GetWarningString(46), "");
  EXPECT_STREQ(GetWarningString(UINT32_MAX), "");
  EXPECT_EQ(GetInnerErrorCode(), 3u);
  EXPECT_EQ(platform_.streams.out, kError3Text + kError3Text);
  EXPECT_EQ(ErrorLog(), kError3Text + kError3Text);
}

}  // namespace
