// The SMBIOS reader over the emulated firmware tables: the BIOS strings, the
// engine BIOS extension's version, the firmware status copy, and broken
// tables that must give their errors without reading outside the buffers.
#include "engine/smbios.h"

#include <gtest/gtest.h>
#include <string.h>
#include <ostream>

#include <string>
#include <vector>

#include "status_platform_fixture.h"

namespace {

using status_test::StatusPlatformTest;

constexpr char kFormatWarning[] = "Incorrect SM BIOS table format found.";

class SmbiosTest : public StatusPlatformTest {
 protected:
  std::string Data(u32 type, u32 selector, u32* status, u32 size = 4096) {
    std::vector<char> text(size, 'x');
    *status = GetSmBiosData(type, selector, text.data(), size);
    return *status == 0 ? std::string(text.data()) : std::string();
  }
  // A firmware status structure of type 0xDB announced by a "$OXU" group.
  void StatusCopy(const std::vector<emu::SmbiosFwStatusRecord>& records, uint8_t version = 1) {
    Tables().structures.clear();
    Tables().AddBiosInformation("Vendor", "Version", "Date");
    Tables().AddGroup("$OXU", 0xDB);
    Tables().AddFwStatus(0xDB, records, version);
  }
  static emu::SmbiosFwStatusRecord Record(const std::string& name, uint32_t first) {
    emu::SmbiosFwStatusRecord record;
    record.name = name;
    for (int i = 0; i < 6; ++i) record.registers[i] = first + static_cast<uint32_t>(i);
    return record;
  }
};

TEST_F(SmbiosTest, BiosStringsAndExtensionVersion) {
  u32 status = 1;
  EXPECT_EQ(Data(0, 0, &status), "Emulated Firmware Inc.");
  EXPECT_EQ(Data(0, 1, &status), "EMU.1.12.0042");
  EXPECT_EQ(Data(0, 2, &status), "03/14/2026");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Data(0, 3, &status), "");
  EXPECT_EQ(status, 7u);
  // The extension ignores the selector.
  EXPECT_EQ(Data(131, 3, &status), "12.0.1.1234");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Out(), "");

  char text[8];
  EXPECT_EQ(GetSmBiosData(0, 0, nullptr, 8), 3u);
  EXPECT_EQ(GetSmBiosData(0, 0, text, 0), 3u);
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

// Firmware with only the 64-bit entry point: its table is read the same,
// and the verbose log names it. The table may be shorter than the maximum
// it announces, never longer.
TEST_F(SmbiosTest, TheSmbios3EntryPointWhereThe32BitOneIsAbsent) {
  Tables().entryPoint64 = true;
  SetVerbose(1);
  u32 status = 1;
  EXPECT_EQ(Data(0, 0, &status), "Emulated Firmware Inc.");
  EXPECT_EQ(status, 0u);
  EXPECT_NE(Out().find("SM BIOS 64-bit entry point \"_SM3_\" used"), std::string::npos) << Out();
  u32 registers[6] = {};
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);

  const uint32_t size = static_cast<uint32_t>(Tables().Table().size());
  Tables().tableMaximum = size + 64;
  EXPECT_EQ(Data(0, 1, &status), "EMU.1.12.0042");
  Tables().tableMaximum = size - 1;
  Data(0, 1, &status);
  EXPECT_EQ(status, 7u);
  // A cut 64-bit entry point is no entry point.
  Tables().tableMaximum.reset();
  Tables().entryPointOverride = Tables().EntryPoint().substr(0, 23);
  Data(0, 1, &status);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

TEST_F(SmbiosTest, ExtensionMarker) {
  struct {
    const char* marker;
    u32 status;
  } cases[] = {{"Velmo", 0}, {"VELMO", 0}, {"vElMo", 0}, {"Velmo2", 7}, {"Velm", 7}, {"", 7}};
  const uint16_t version[4] = {12, 0, 1, 1234};
  for (const auto& c : cases) {
    Tables().structures.clear();
    Tables().AddEngineExtension(c.marker, version);
    u32 status = 1;
    std::string text = Data(131, 0, &status);
    EXPECT_EQ(status, c.status) << c.marker;
    if (c.status == 0) {
      EXPECT_EQ(text, "12.0.1.1234");
    }
  }
}

TEST_F(SmbiosTest, OtherTypesAreNotRead) {
  emu::SmbiosStructure board;
  board.type = 2;
  board.body.assign(11, 0);
  board.strings = {"Board"};
  Tables().Add(board);
  u32 status = 0;
  Data(2, 0, &status);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(Out(), "Found SM BIOS table type 2\n");
  ClearScreen();
  // A type the table does not hold: end of table, nothing printed.
  Data(3, 0, &status);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(Out(), "");
}

TEST_F(SmbiosTest, TooLongStringIsSkipped) {
  // 4095 characters do not fit a 4096-byte text with room to spare: the
  // walk goes on to the next BIOS information structure.
  Tables().structures.clear();
  Tables().AddBiosInformation("Vendor", std::string(4095, 'v'), "Date");
  Tables().AddBiosInformation("Vendor", "Second", "Date");
  u32 status = 1;
  EXPECT_EQ(Data(0, 1, &status), "Second");
  EXPECT_EQ(status, 0u);
  Tables().structures.pop_back();
  Data(0, 1, &status);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(Data(0, 1, &status, 4097), std::string(4095, 'v'));
}

TEST_F(SmbiosTest, Type0Extraction) {
  emu::SmbiosModel model;
  emu::SmbiosStructure& s = model.AddBiosInformation("One", "Two", "Three");
  std::string bytes = s.Bytes();
  const u8* data = reinterpret_cast<const u8*>(bytes.data());
  u32 size = static_cast<u32>(bytes.size());
  char text[16];
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 1, text, sizeof(text)), 4u);
  EXPECT_STREQ(text, "Two");
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 2, text, sizeof(text)), 6u);
  // Room for the text and its NUL, and one more.
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 2, text, 6), 0u);
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 2, text, 7), 6u);
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 3, text, sizeof(text)), 0u);
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 21, 0, text, sizeof(text)), 0u);
  EXPECT_EQ(GetSmBiosTableType0Data(data, 21, 0x1A, 0, text, sizeof(text)), 0u);
  EXPECT_EQ(GetSmBiosTableType0Data(nullptr, size, 0x1A, 0, text, sizeof(text)), 0u);
  // A string number beyond the structure's strings.
  bytes[5] = 9;
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 1, text, sizeof(text)), 0u);
  bytes[5] = 0;
  EXPECT_EQ(GetSmBiosTableType0Data(data, size, 0x1A, 1, text, sizeof(text)), 0u);
}

TEST_F(SmbiosTest, Type131Extraction) {
  emu::SmbiosModel model;
  const uint16_t version[4] = {65535, 7, 0, 3};
  std::string bytes = model.AddEngineExtension("velmo", version).Bytes();
  const u8* data = reinterpret_cast<const u8*>(bytes.data());
  u32 size = static_cast<u32>(bytes.size());
  char text[32];
  EXPECT_EQ(GetSmBiosTableType131Data(data, size, 0x40, 0, text, sizeof(text)), 14u);
  EXPECT_STREQ(text, "65535.7.0.0003");
  // Cut to the buffer.
  EXPECT_EQ(GetSmBiosTableType131Data(data, size, 0x40, 0, text, 6), 5u);
  EXPECT_STREQ(text, "65535");
  // The marker must end inside the structure.
  EXPECT_EQ(GetSmBiosTableType131Data(data, 0x3A, 0x20, 0, text, sizeof(text)), 0u);
  EXPECT_EQ(GetSmBiosTableType131Data(data, size, 0x40, 0, text, 0), 0u);
  EXPECT_EQ(GetSmBiosTableType131Data(data, size, 0, 0, text, sizeof(text)), 0u);
}

// Tables that cannot be used or whose format is broken.
struct BadTableCase {
  const char* name;
  const char* fault;
  u32 dataStatus;  // GetSmBiosData
  u32 copyStatus;  // GetFwStsFromSmBios
  bool warning;    // warning 6 printed
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const BadTableCase& c, std::ostream* os) { *os << c.name; }

class BadTableTest : public SmbiosTest, public ::testing::WithParamInterface<BadTableCase> {
 protected:
  std::vector<std::string> Settings() const override {
    return {std::string("smbios.fault=") + GetParam().fault};
  }
};

TEST_P(BadTableTest, GivesItsError) {
  const BadTableCase& c = GetParam();
  u32 status = 0;
  Data(0, 1, &status);
  EXPECT_EQ(status, c.dataStatus);
  EXPECT_EQ(Out().find(kFormatWarning) != std::string::npos, c.warning) << Out();
  ClearScreen();
  u32 registers[6] = {};
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), c.copyStatus);
  EXPECT_EQ(Out().find(kFormatWarning) != std::string::npos, c.warning) << Out();
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadTableTest,
    ::testing::Values(BadTableCase{"absent", "absent", 7, 7, false},
                      BadTableCase{"short_entry_point", "short-entry", 7, 7, false},
                      BadTableCase{"no_anchor", "no-anchor", 7, 7, false},
                      BadTableCase{"length_mismatch", "length-mismatch", 7, 7, false},
                      BadTableCase{"zero_formatted_length", "zero-length", 6, 7, true}),
    [](const ::testing::TestParamInfo<BadTableCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(SmbiosTest, VerboseNamesAMissingTable) {
  Tables().entryPointOverride = Tables().EntryPoint().substr(0, 30);
  SetVerbose(1);
  u32 status = 0;
  Data(0, 0, &status);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(Out(), "SM BIOS table entry point structure not found\n");
}

TEST_F(SmbiosTest, TableOneByteShort) {
  std::string table = Tables().Table();
  Tables().announcedLength = static_cast<uint16_t>(table.size());
  Tables().tableOverride = table.substr(0, table.size() - 1);
  u32 status = 0;
  Data(0, 0, &status);
  EXPECT_EQ(status, 7u);
}

// Structures that run past the table's end: each a malformed table, found
// without reading beyond the buffer.
TEST_F(SmbiosTest, StructuresPastTheEnd) {
  std::string good = Tables().Table();
  const struct {
    std::string table;
    u32 copyStatus;  // the copy stands before a broken end
  } cases[] = {
      {good.substr(0, good.size() - 1), 0},                            // last double NUL cut
      {good.substr(0, 2), 7},                                          // header cut
      {std::string("\x00\x30\x00\x00", 4) + std::string(8, '\0'), 7},  // formatted area too long
      {std::string("\x00\x1A\x00\x00", 4) + std::string(22, 'a'), 7},  // no string set at all
      {std::string("\x00\x02\x00\x00\x00\x00", 6), 7},                 // formatted length below 4
  };
  for (const auto& c : cases) {
    Tables().tableOverride = c.table;
    Tables().announcedLength = static_cast<uint16_t>(c.table.size());
    ClearScreen();
    u32 status = 0;
    Data(3, 0, &status);  // a type the table lacks: the walk meets the broken part
    EXPECT_EQ(status, 6u) << c.table.size();
    EXPECT_NE(Out().find(kFormatWarning), std::string::npos);
    u32 registers[6];
    EXPECT_EQ(GetFwStsFromSmBios(registers, 6), c.copyStatus) << c.table.size();
  }
  // A table that simply ends without its end-of-table structure.
  Tables().tableOverride.reset();
  Tables().announcedLength.reset();
  Tables().endOfTable = false;
  u32 status = 0;
  EXPECT_EQ(Data(0, 1, &status), "EMU.1.12.0042");
  Data(2, 0, &status);
  EXPECT_EQ(status, 7u);
}

TEST_F(SmbiosTest, StatusCopyOfTheReference) {
  u32 registers[6] = {};
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);
  const u32 expected[6] = {0x10000245, 0x60000000, 0x20, 0x00080000, 0, 0x40000000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(registers[i], expected[i]);
  EXPECT_EQ(GetFwStsFromSmBios(nullptr, 6), 3u);
  EXPECT_EQ(GetFwStsFromSmBios(registers, 0), 3u);
  // Capacity below six registers: no record can be taken.
  EXPECT_EQ(GetFwStsFromSmBios(registers, 5), 7u);
}

TEST_F(SmbiosTest, StatusCopyRecords) {
  u32 registers[6] = {};
  // The record named OXU1 is taken, wherever it stands.
  StatusCopy({Record("OXU2", 0x100), Record("oxu1", 0x200)});
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);
  EXPECT_EQ(registers[0], 0x200u);
  EXPECT_EQ(registers[5], 0x205u);

  // Records without a name are passed over.
  StatusCopy({Record("", 0x100), Record("OXU1", 0x300)});
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);
  EXPECT_EQ(registers[0], 0x300u);

  StatusCopy({Record("OXU2", 0x100)});
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  StatusCopy({Record("OXU1", 0x100)}, 2);  // unknown layout version
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  StatusCopy({});  // no records
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  std::vector<emu::SmbiosFwStatusRecord> five(5, Record("OXU1", 0x100));
  StatusCopy(five);  // more records than the layout allows
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
}

TEST_F(SmbiosTest, StatusCopyGroup) {
  u32 registers[6] = {};
  StatusCopy({Record("OXU1", 0x100)});
  Tables().structures[1].strings = {"$oxu"};  // any letter case
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);
  Tables().structures[1].strings = {"$OXV"};
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  Tables().structures[1].strings = {"$OXU"};
  Tables().structures[1].Put8(5, 0xFF);  // no item type
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  Tables().structures[1].Put8(5, 0xDB);
  Tables().structures[1].Put8(4, 0);  // no name
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
  // The group may name any OEM type, found after other structures.
  StatusCopy({Record("OXU1", 0x400)});
  Tables().structures[1].Put8(5, 0xE0);
  Tables().structures[2].type = 0xE0;
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 0u);
  EXPECT_EQ(registers[0], 0x400u);
}

TEST_F(SmbiosTest, RecordCountBeyondTheFormattedArea) {
  // The last structure claims four records but holds none; nothing after
  // its formatted area is taken for a record.
  StatusCopy({});
  Tables().structures[2].Put8(5, 4);
  Tables().structures[2].strings = {"OXU1"};
  Tables().endOfTable = false;
  u32 registers[6] = {};
  EXPECT_EQ(GetFwStsFromSmBios(registers, 6), 7u);
}

}  // namespace
