// Identification of the adapter's flash part: the serial JEDEC and legacy id
// commands over the bit-banged lines against the serial part presets, the
// chip-table row they populate FlashInfo from, the unprotect step, and the
// parallel software-id sequence with its size table.

#include <string.h>

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class FlashIdentificationTest : public FlashTest {};

struct SerialIdCase {
  const char* preset;
  uint16_t id;  // the row's id
  const char* name;
  uint32_t size;
  uint8_t lastIdCommand;  // the command that found it
  unsigned hooks;         // bracketed transactions: the id roads, the status write
};

TEST_F(FlashIdentificationTest, SerialPartsFindTheirRowAndSize) {
  const SerialIdCase cases[] = {
      // The two refinement families, told apart by the capacity byte.
      {"202011", 0x20FD, "Numonyx M25P10", 0x20000, 0x9F, 1},
      {"202014", 0x20FE, "Numonyx M25P", 0x100000, 0x9F, 1},  // row size 0: 2^20
      {"202018", 0x2020, "Numonyx M25P Family", 0x1000000, 0x9F, 1},
      {"208015", 0x20FB, "Numonyx M25PE16", 0x200000, 0x9F, 1},
      {"208014", 0x2080, "Numonyx M25PE Family", 0x100000, 0x9F, 1},
      // Sized by the capacity byte in 128 KB units.
      {"1f6604", 0x1F66, "Atmel 25FS Family", 0x80000, 0x9F, 1},
      // Found by the legacy commands: 0x90, then 0xAB, then 0x15.
      {"bf2541", 0xBF41, "SST 25VF016B", 0x200000, 0x90, 3},
      {"9d7c", 0x9D7C, "PMC 25LV010", 0x20000, 0x90, 2},
      {"1f65", 0x1F65, "Atmel 25F512", 0x10000, 0x15, 2},
  };
  for (const SerialIdCase& c : cases) {
    SCOPED_TRACE(c.preset);
    Restart();
    OpenSerial(Part(c.preset));
    EXPECT_EQ(identified, VEK_SUCCESS);
    const FlashInfo& info = handle->Flash;
    EXPECT_EQ(Val(info.FlashId), c.id);
    EXPECT_EQ(Val(info.ChipTableId), c.id);
    EXPECT_EQ(Val(info.ChipSize), c.size);
    EXPECT_EQ(Val(info.TableChipSize), c.size);
    EXPECT_EQ(Val(info.Populated), 1);
    ASSERT_NE(info.ChipName, nullptr);
    EXPECT_STREQ(info.ChipName, c.name);
    // The JEDEC command always comes first; the legacy ones in their order.
    ASSERT_FALSE(Spi().log.empty());
    EXPECT_EQ(Spi().log.front().opcode, 0x9F);
    std::vector<uint8_t> ids;
    for (const emu::SpiNorCommand& command : Spi().log) {
      if (command.opcode == 0x9F || command.opcode == 0x90 || command.opcode == 0xAB ||
          command.opcode == 0x15) {
        ids.push_back(command.opcode);
      }
    }
    EXPECT_EQ(ids.back(), c.lastIdCommand);
    // One begin and one end hook around each road.
    EXPECT_EQ(profile->beginHooks, c.hooks);
  }
}

TEST_F(FlashIdentificationTest, LegacyFamilyRowKeepsSizeZero) {
  // Only the JEDEC road sizes a family row from the part.
  emu::SpiNorPart part = emu::SpiNorGenericPart(0xFF, 0xFF, 0xFF, 0x40000);
  part.answersJedec = false;
  part.id90 = {0xC2, 0x20};
  OpenSerial(part);
  EXPECT_EQ(identified, VEK_SUCCESS);
  EXPECT_EQ(Val(handle->Flash.FlashId), 0xC220);
  EXPECT_EQ(Val(handle->Flash.ChipSize), 0u);
  EXPECT_EQ(Val(handle->Flash.Populated), 1);
}

TEST_F(FlashIdentificationTest, AbsentPartIsGenericUnpopulatedAndDoesNotExist) {
  OpenSerial(Part("absent"));
  EXPECT_EQ(identified, VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(Val(handle->Flash.FlashId), VEK_GENERIC_FLASH_ID);
  EXPECT_EQ(Val(handle->Flash.ChipTableId), VEK_GENERIC_FLASH_ID);
  EXPECT_EQ(Val(handle->Flash.Populated), 0);
  EXPECT_EQ(Val(handle->Flash.ChipSize), 0u);
  // Both roads were tried, each in one bracket.
  EXPECT_EQ(profile->beginHooks, 2u);
}

TEST_F(FlashIdentificationTest, RoadsGiveTheirAnswersDirectly) {
  OpenSerial(Part("202014"), FlashRoad::kBitBang, 0, false, false);
  uint32_t size = 0;
  uint16_t id = 0;
  const FlashChipEntry* row = nullptr;
  EXPECT_TRUE(_VekSerialGetFlashIdAndSizeJedec(handle, &size, &id, &row));
  EXPECT_EQ(id, 0x20FE);
  EXPECT_EQ(size, 0x100000u);
  // The legacy commands find nothing on a JEDEC-only part: the generic id.
  EXPECT_FALSE(_VekSerialGetFlashIdAndSizeLegacy(handle, &size, &id, &row));
  EXPECT_EQ(id, VEK_GENERIC_FLASH_ID);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Id, VEK_GENERIC_FLASH_ID);
  // A missing output sends nothing.
  size_t sent = Spi().log.size();
  EXPECT_FALSE(_VekSerialGetFlashIdAndSizeJedec(handle, nullptr, &id, &row));
  EXPECT_FALSE(_VekSerialGetFlashIdAndSizeLegacy(handle, &size, &id, nullptr));
  EXPECT_EQ(Spi().log.size(), sent);
  EXPECT_EQ(_VekSerialPopulateFlashInformation(handle, nullptr, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekSerialPopulateFlashInformation(nullptr, row, 0), VEK_INVALID_PARAMETER);
}

TEST_F(FlashIdentificationTest, PopulatingAnAutoIncrementRowUnprotectsThePart) {
  OpenSerial(Part("bf2541"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  const FlashInfo& info = handle->Flash;
  EXPECT_EQ(Val(info.Kind), VEK_FLASH_KIND_SST);
  EXPECT_EQ(Val(info.ProgramOpcode), 0xAD);
  EXPECT_EQ(Val(info.WriteEnableOpcodes), 0x5006);
  EXPECT_EQ(Val(info.SectorSize), 0x1000u);
  EXPECT_EQ(Val(info.BlockSize), 0x1000Au);
  // The status write follows 0x50 (not 0x06) and clears the protection.
  const std::vector<emu::SpiNorCommand>& log = Spi().log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].opcode, 0x50);
  EXPECT_EQ(log.back().opcode, 0x01);
  EXPECT_TRUE(log.back().accepted);
  EXPECT_EQ(Spi().status & 0x3C, 0);
  EXPECT_EQ(Commands(0x06).size(), 0u);
  // Then 10 ms for the part.
  EXPECT_GE(Platform().clock.NowNs() - log.back().atNs, 10000000u);
}

TEST_F(FlashIdentificationTest, UnprotectOnlyWhenTheRowAsks) {
  // Row 18 asks; its preset comes up protected.
  OpenSerial(Part("c22016"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  EXPECT_EQ(Val(handle->Flash.FlashId), 0xC220);
  EXPECT_EQ(Val(handle->Flash.ChipSize), 0x400000u);  // 2^22 from the capacity byte
  EXPECT_EQ(Spi().status & 0x1C, 0);
  ASSERT_EQ(Commands(0x01).size(), 1u);
  // A row that does not ask: no status write, and VekUnprotectFlash does
  // nothing either.
  Restart();
  OpenSerial(Part("202011"));
  ASSERT_EQ(identified, VEK_SUCCESS);
  VekUnprotectFlash(handle);
  EXPECT_EQ(Commands(0x01).size(), 0u);
  // A handle that is not one does nothing.
  VekUnprotectFlash(ForgedHandle());
  VekUnprotectFlash(nullptr);
}

TEST_F(FlashIdentificationTest, LinesNotGrantedMeansNothingSent) {
  emu::TestAdapterFlashConfig spec;
  spec.serial = Part("202011");
  spec.handshake = true;
  flash = nullptr;
  OpenFlash(spec, FlashRoad::kBitBang, false);
  flash->grant.neverGrant = true;
  EXPECT_EQ(profile->Identify(), VEK_FLASH_BUSY);
  EXPECT_TRUE(Spi().log.empty());
  EXPECT_EQ(flash->ungrantedLineWrites, 0u);
  EXPECT_EQ(Val(handle->Flash.FlashId), 0);
  EXPECT_EQ(Val(handle->Flash.Populated), 0);
  // Every bit-banged transaction stops at the hook.
  uint8_t byte = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0, &byte), VEK_FLASH_BUSY);
  EXPECT_EQ(_VekSerialFlashWriteStatusRegister(handle, 1), VEK_FLASH_BUSY);
  EXPECT_TRUE(Spi().log.empty());
}

TEST_F(FlashIdentificationTest, ParallelPartsAreSizedFromTheirId) {
  struct {
    uint16_t id;
    uint32_t size;
  } cases[] = {{0x1FDC, 0x8000}, {0xEF40, 16384000}, {0xBFD7, 0x80000}, {0x012A, 0x40000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Restart();
    emu::TestAdapterFlashConfig spec;
    spec.parallel = emu::ParallelFlashPreset(c.id);
    OpenFlash(spec, FlashRoad::kParallel);
    EXPECT_EQ(identified, VEK_SUCCESS);
    EXPECT_EQ(Val(handle->Flash.FlashId), c.id);
    EXPECT_EQ(Val(handle->Flash.ChipSize), c.size);
    // Into id mode and out again, with the write enable around it.
    EXPECT_EQ(flash->parallel->Count(emu::ParallelFlashEventKind::kIdMode), 1u);
    EXPECT_EQ(flash->parallel->Count(emu::ParallelFlashEventKind::kReadMode), 1u);
    EXPECT_FALSE(flash->parallel->writeEnabled);
  }
  EXPECT_EQ(_VekGetFlashSizeById(0x1234), 0u);
  uint16_t id = 0;
  EXPECT_EQ(_VekGetFlashIdAndSize(handle, nullptr, &id), VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vektest
