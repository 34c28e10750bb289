// The status registry: the preset rows, look-up and registration.
#include <gtest/gtest.h>
#include <string.h>

#include <set>

#include "vek.h"
#include "vek/src/status_codes.h"

namespace {

int FirstFreeRow() {
  for (int row = 0; row < VEK_STATUS_REGISTRY_ROWS; ++row) {
    if (Global_CodeStruct[row].Used == 0) return row;
  }
  return -1;
}

TEST(StatusCodes, PresetRowsAreDistinctAndInGroupOrder) {
  std::set<uint32_t> codes;
  // Groups in row order: 0 (rows 0-16), 8, 4, 2, 1.
  const struct {
    int first, last;
    uint32_t group;
  } kGroups[] = {{0, 16, 0}, {17, 47, 8}, {48, 57, 4}, {58, 139, 2}, {140, 152, 1}};
  for (const auto& g : kGroups) {
    for (int row = g.first; row <= g.last; ++row) {
      const StatusCodeEntry& e = Global_CodeStruct[row];
      EXPECT_EQ(e.Used, 1) << row;
      EXPECT_EQ((e.Code >> 12) & 0xF, g.group) << row;
      EXPECT_EQ(e.Code & 0x3FFF0000u, 0x086A0000u) << row;
      ASSERT_NE(e.Text, nullptr) << row;
      codes.insert(e.Code);
    }
  }
  EXPECT_EQ(codes.size(), 153u);
  // Nothing else is preset.
  for (int row = VEK_STATUS_PRESET_ROWS; row < VEK_STATUS_REGISTRY_ROWS; ++row) {
    if (Global_CodeStruct[row].Used == 0) {
      EXPECT_EQ(Global_CodeStruct[row].Code, 0u);
      break;
    }
  }
}

TEST(StatusCodes, DescriptionsOfDecisiveCodes) {
  const struct {
    VekStatus code;
    const char* text;  // nullptr: no text
  } kCases[] = {
      {0, "Success"},
      {1, "A parameter was invalid"},
      {0xC86A0002u, "Not enough space"},
      {0xC86A2001u, "Adapter handle is invalid"},
      {0xC86A8009u, "Access Denied"},
      {0xC86A8015u, "Driver is already in use."},
      {0xC86A8020u, "TULL driver is not installed."},
      {0xC86A8021u, "TULL driver version is not correct."},
      {0xC86A4002u, "Invalid PCI Slot"},
      {0x086A200Eu, "Flash ID is unknown"},
      {0x086A2057u, "Power cycle needed after update."},
      {0xC86A2044u,
       "Different instance of image update in progress, retry again later or try performing "
       "full power cycle"},
      {0xC86A2FFFu, "NVM Image/Module update failed."},
      {0xC86A1010u, "Host interface send command failed"},
      // Gaps within a group, and the informational code with severity 3.
      {0xC86A2011u, nullptr},
      {0xC86A800Du, nullptr},
      {0xC86A2057u, nullptr},
      {0x086A2001u, nullptr},
      {0xC86A0001u, nullptr},
  };
  for (const auto& c : kCases) {
    const char* text = VekGetStatusCodeDescription(c.code);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << std::hex << c.code;
    } else {
      ASSERT_NE(text, nullptr) << std::hex << c.code;
      EXPECT_STREQ(text, c.text) << std::hex << c.code;
    }
  }
  // Two texts stand under two codes each.
  EXPECT_STREQ(VekGetStatusCodeDescription(0xC86A202Au), VekGetStatusCodeDescription(0xC86A202Du));
}

TEST(StatusCodes, MakeCodeComposesAndRegistersOnce) {
  StatusCodeEntry saved[VEK_STATUS_REGISTRY_ROWS];
  memcpy(saved, Global_CodeStruct, sizeof(saved));

  // A preset code: composed, registry unchanged.
  int freeBefore = FirstFreeRow();
  EXPECT_EQ(VekMakeCode(3, 0xA, 0x2001, "another text"), 0xC86A2001u);
  EXPECT_EQ(FirstFreeRow(), freeBefore);
  EXPECT_STREQ(VekGetStatusCodeDescription(0xC86A2001u), "Adapter handle is invalid");

  // Severity and code 0 give success whatever the facility, and register
  // nothing.
  EXPECT_EQ(VekMakeCode(0, 0xA, 0, "zero"), 0u);
  EXPECT_EQ(VekMakeCode(0, 0x5, 0, "zero"), 0u);
  EXPECT_EQ(FirstFreeRow(), freeBefore);
  EXPECT_STREQ(VekGetStatusCodeDescription(0), "Success");

  // A new code lands in the first free row (row 153 in a fresh process) and
  // is found; registering it again changes nothing.
  static const char kText[] = "Emulated new failure";
  VekStatus made = VekMakeCode(3, 0xA, 0x3ABC, kText);
  EXPECT_EQ(made, 0xC86A3ABCu);
  ASSERT_GE(freeBefore, VEK_STATUS_PRESET_ROWS);
  EXPECT_EQ(Global_CodeStruct[freeBefore].Code, made);
  EXPECT_EQ(Global_CodeStruct[freeBefore].Text, kText);
  EXPECT_STREQ(VekGetStatusCodeDescription(made), kText);
  EXPECT_EQ(VekMakeCode(3, 0xA, 0x3ABC, "second"), made);
  EXPECT_EQ(FirstFreeRow(), freeBefore + 1);
  EXPECT_STREQ(VekGetStatusCodeDescription(made), kText);

  // Informational severity.
  EXPECT_EQ(VekMakeCode(0, 0xA, 0x3ABD, "info"), 0x086A3ABDu);
  memcpy(Global_CodeStruct, saved, sizeof(saved));
}

TEST(StatusCodes, FullRegistryRegistersNothingButStillComposes) {
  // Fill every free row, then one more code: composed, not registered. The
  // registry is put back afterwards for the tests that follow.
  StatusCodeEntry saved[VEK_STATUS_REGISTRY_ROWS];
  memcpy(saved, Global_CodeStruct, sizeof(saved));
  uint32_t code = 0x5000;
  while (FirstFreeRow() >= 0) VekMakeCode(3, 0xA, code++, "filler");
  VekStatus extra = VekMakeCode(3, 0xA, 0x4FFF, "too many");
  EXPECT_EQ(extra, 0xC86A4FFFu);
  EXPECT_EQ(VekGetStatusCodeDescription(extra), nullptr);
  // The last row is still found, all rows before it being in use.
  EXPECT_STREQ(VekGetStatusCodeDescription(Global_CodeStruct[VEK_STATUS_REGISTRY_ROWS - 1].Code),
               "filler");
  memcpy(Global_CodeStruct, saved, sizeof(saved));
}

}  // namespace
