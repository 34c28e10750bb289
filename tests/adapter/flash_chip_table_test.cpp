// The NIC flash chip table and the lookup of a flash id in it.

#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "tests/adapter/debug_capture.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"

namespace vektest {
namespace {

TEST(FlashChipTableTest, SixtyOneRowsWithTheGenericRowFirst) {
  ASSERT_EQ(sizeof(Global_FlashChipTable) / sizeof(Global_FlashChipTable[0]), 61u);
  const FlashChipEntry& generic = Global_FlashChipTable[0];
  EXPECT_EQ(generic.Id, VEK_GENERIC_FLASH_ID);
  EXPECT_STREQ(generic.Name, "Generic JEDEC Flash");
  EXPECT_EQ(generic.Size, 0u);
  EXPECT_EQ(generic.Unprotect, 1);
  // Every id is listed once, so each finds its own row.
  std::set<uint16_t> ids;
  for (const FlashChipEntry& row : Global_FlashChipTable) {
    SCOPED_TRACE(row.Name);
    EXPECT_TRUE(ids.insert(row.Id).second);
    EXPECT_LE(row.Kind, VEK_FLASH_KIND_PROTECTED);
    EXPECT_LE(row.Unprotect, 1);
  }
}

TEST(FlashChipTableTest, RowsKeepTheirQuirks) {
  const struct {
    int row;
    uint16_t id;
    const char* name;
    uint32_t kind, size, sector, block;
    uint8_t chipErase, sectorErase, blockErase, read, program;
    uint16_t writeEnable;
    uint8_t unprotect;
  } rows[] = {
      {5, 0x1F66, "Atmel 25FS Family", 0, 0, 0x1000, 0, 0xC7, 0xD7, 0, 0x03, 0x02, 0x0006, 0},
      {11, 0x1F27, "Atmel 45DB321", 0, 0x10000, 0, 0x8000, 0xC7, 0x50, 0x81, 0x03, 0x82, 0x0006, 0},
      {20, 0x2020, "Numonyx M25P Family", 0, 0, 0, 0, 0xC7, 0, 0, 0x0B, 0x02, 0x0006, 0},
      {38, 0xBF41, "SST 25VF016B", 1, 0x200000, 0x1000, 0x1000A, 0xC7, 0x20, 0xD8, 0x0B, 0xAD,
       0x5006, 1},
      {42, 0xBF80, "SST 25VF080", 1, 0x100000, 0x1000, 0x8000, 0x60, 0x20, 0x52, 0, 0xAF, 0x5006,
       1},
      {47, 0xBF86, "Protected SST Flash", 2, 0, 0x1000, 0x8000, 0x60, 0x20, 0x52, 0x03, 0x02,
       0x5006, 1},
      {51, 0xBF00, "Protected SST Flash", 2, 0, 0x1000, 0x8000, 0x60, 0x20, 0x52, 0x03, 0x02,
       0x5006, 1},
      {54, 0x1C30, "EON EN25Q  Family", 2, 0, 0x1000, 0x10000, 0xC7, 0x20, 0xD8, 0x03, 0x02, 0x0006,
       1},
      {60, 0xFEFE, "40G Protected Flash", 2, 0, 0x1000, 0, 0xC7, 0x20, 0, 0x03, 0x02, 0x0000, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const FlashChipEntry& e = Global_FlashChipTable[r.row];
    EXPECT_EQ(e.Id, r.id);
    EXPECT_STREQ(e.Name, r.name);
    EXPECT_EQ(e.Kind, r.kind);
    EXPECT_EQ(e.Size, r.size);
    EXPECT_EQ(e.SectorSize, r.sector);
    EXPECT_EQ(e.BlockSize, r.block);
    EXPECT_EQ(e.ChipEraseOpcode, r.chipErase);
    EXPECT_EQ(e.SectorEraseOpcode, r.sectorErase);
    EXPECT_EQ(e.BlockEraseOpcode, r.blockErase);
    EXPECT_EQ(e.ReadOpcode, r.read);
    EXPECT_EQ(e.ProgramOpcode, r.program);
    EXPECT_EQ(e.WriteEnableOpcodes, r.writeEnable);
    EXPECT_EQ(e.Unprotect, r.unprotect);
  }
  // Every SST-kind row carries the enable-write-status command.
  for (const FlashChipEntry& e : Global_FlashChipTable) {
    if (e.Kind == VEK_FLASH_KIND_SST) {
      EXPECT_EQ(e.WriteEnableOpcodes, 0x5006) << e.Name;
    }
  }
}

TEST(FlashChipTableTest, ALookupFindsTheFirstRowOrFallsBackToTheGenericOne) {
  uint16_t id = 0x1F27;
  const FlashChipEntry* row = nullptr;
  EXPECT_TRUE(_VekGetFlashChipInformationById(&id, &row));
  EXPECT_EQ(row, &Global_FlashChipTable[11]);
  EXPECT_EQ(id, 0x1F27);

  id = 0x1234;
  row = nullptr;
  EXPECT_FALSE(_VekGetFlashChipInformationById(&id, &row));
  EXPECT_EQ(row, &Global_FlashChipTable[0]);
  EXPECT_EQ(id, VEK_GENERIC_FLASH_ID);

  // The generic id is a row of its own.
  id = VEK_GENERIC_FLASH_ID;
  EXPECT_TRUE(_VekGetFlashChipInformationById(&id, &row));
  EXPECT_EQ(row, &Global_FlashChipTable[0]);

  for (const FlashChipEntry& entry : Global_FlashChipTable) {
    id = entry.Id;
    EXPECT_TRUE(_VekGetFlashChipInformationById(&id, &row));
    EXPECT_EQ(row, &entry);
  }

  // Missing outputs are refused.
  EXPECT_FALSE(_VekGetFlashChipInformationById(nullptr, &row));
  EXPECT_EQ(row, &Global_FlashChipTable[0]);
  id = 0x1F27;
  EXPECT_FALSE(_VekGetFlashChipInformationById(&id, nullptr));
}

using FlashChipLookupTraceTest = EmulatedLayer;

TEST_F(FlashChipLookupTraceTest, ALookupTracesTheIdAndAMiss) {
  DebugCapture log(VEK_DEBUG_FLASH);
  uint16_t id = 0xBF41;
  const FlashChipEntry* row = nullptr;
  _VekGetFlashChipInformationById(&id, &row);
  id = 0x00AB;
  _VekGetFlashChipInformationById(&id, &row);
  EXPECT_EQ(log.Take(), std::vector<DebugLine>({
                            {VEK_DEBUG_FLASH, "Trying to find FlashID: 0xbf41\n"},
                            {VEK_DEBUG_FLASH, "Trying to find FlashID: 0x00ab\n"},
                            {VEK_DEBUG_FLASH, "Flash ID not found, assuming generic flash\n"},
                        }));
}

}  // namespace
}  // namespace vektest
