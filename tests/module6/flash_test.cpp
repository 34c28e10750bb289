// Module 6's SPI flash driver against the emulated controller: identification
// of NOR and page-oriented parts, the commands of reads, page programming,
// page-by-page programming and erases, the flash lock and its registers.

#include "tests/module6/sulto_fixture.h"

namespace sultotest {
namespace {

using FlashTest = SultoTest;

emu::SultoDeviceConfig PagePart(uint8_t device, bool binary) {
  emu::SultoDeviceConfig config = Pf();
  config.flash = emu::SultoFlashKind::kPage;
  config.page.id[1] = device;
  config.page.binaryPages = binary;
  return config;
}

// The headers the controller sent with a given opcode in the top byte (four-
// byte headers) or the low byte (one-byte headers).
std::vector<uint32_t> Headers(const emu::SultoDevice& device) {
  std::vector<uint32_t> out;
  for (const emu::SultoSpiHeader& h : device.spi->headers) out.push_back(h.value);
  return out;
}

TEST_F(FlashTest, IdentificationFromTheJedecAnswer) {
  struct Case {
    const char* name;
    bool page;
    uint32_t jedec;
    uint16_t id;
    uint32_t chipSize;
    uint32_t pageSize;
  } cases[] = {
      // Not in the chip table: the sizes of the answer, the table's page.
      {"page-oriented 0x1F26", true, 0x1F260000, 0x1F26, 0x200000, 0},
      {"nor 0xEF40", false, 0xEF401600, 0xEF40, 0x400000, 256},
  };
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::SultoDeviceConfig config = c.page ? PagePart(0x26, true) : Pf();
    config.jedecOverride = true;
    config.jedecAnswer = c.jedec;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(kInitFlash, config, &h), VEK_SUCCESS);
    const FlashInfo& info = Adapter(h)->Flash;
    EXPECT_EQ(info.ChipSize, c.chipSize);
    EXPECT_EQ(info.FlashSize, 0x100000u);
    if (c.pageSize != 0) {
      EXPECT_EQ(info.FlashId, c.id);
      EXPECT_EQ(info.SectorSize, c.pageSize);
    }
    uint32_t size = 0;
    EXPECT_EQ(VekGetFlashSize(h, &size), VEK_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
  }
}

TEST_F(FlashTest, JedecAnswersOfNoPartLeaveTheFlashUnknown) {
  uint8_t slot = 8;
  for (uint32_t answer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(answer);
    emu::SultoDeviceConfig config = Pf();
    config.jedecOverride = true;
    config.jedecAnswer = answer;
    config.address = {0, 0, slot++, 0};
    Add(config);
    VekAdapterHandle h = nullptr;
    ASSERT_EQ(Open(kInitFlash, config, &h), VEK_SUCCESS) << "a failed identification is ignored";
    EXPECT_EQ(Adapter(h)->Flash.FlashId, 0u);
    uint32_t size = 0;
    EXPECT_EQ(VekGetFlashSize(h, &size), VEK_FLASH_DOES_NOT_EXIST);
  }
}

TEST_F(FlashTest, A528BytePagePartGetsItsPageAddressesAndOnePageSizeCommand) {
  emu::SultoDeviceConfig config = PagePart(0x27, false);
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  EXPECT_EQ(Adapter()->Flash.SectorSize, 528u);
  auto count = [&](uint32_t value) {
    size_t n = 0;
    for (uint32_t h : Headers(*device)) n += h == value ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(0x3D2A80A6), 1u);
  uint16_t id = 0;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x1F27);
  EXPECT_EQ(count(0x3D2A80A6), 1u) << "the part is identified once";

  // Address 600 is byte 72 of page 1: sent as 1 << 10 | 72.
  device->pageFlash->Load(600, {0x5C});
  uint8_t value = 0;
  EXPECT_EQ(VekReadFlash8(handle, 600, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x5C);
  EXPECT_EQ(Headers(*device).back(), 0x03000000u | 1096u);
}

TEST_F(FlashTest, SingleAccessesAreLittleEndianInFlashOrder) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash);
  device->LoadFlash(0x2000, {0x11, 0x22, 0x33, 0x44});
  uint8_t v8 = 0;
  uint16_t v16 = 0;
  uint32_t v32 = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0x2001, &v8), VEK_SUCCESS);
  EXPECT_EQ(VekReadFlash16(handle, 0x2000, &v16), VEK_SUCCESS);
  EXPECT_EQ(VekReadFlash32(handle, 0x2000, &v32), VEK_SUCCESS);
  EXPECT_EQ(v8, 0x22);
  EXPECT_EQ(v16, 0x2211);
  EXPECT_EQ(v32, 0x44332211u);
  // The 24-bit address stays inside the flash the module uses.
  EXPECT_EQ(VekReadFlash32(handle, 0xFFFFE, &v32), VEK_FLASH_BAD_INDEX);
  EXPECT_EQ(VekReadFlash8(handle, 0xFFFFF, &v8), VEK_SUCCESS);
  // A write programs without erasing: bits only clear.
  device->LoadFlash(0x3000, {0xFF, 0xFF, 0xFF, 0xF0});
  EXPECT_EQ(VekWriteFlash32(handle, 0x3000, 0x0F0F0F0F), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0x3000, 4), (std::vector<uint8_t>{0x0F, 0x0F, 0x0F, 0x00}));
  EXPECT_EQ(device->PeekBar4(0x800) & 1, 0u) << "ownership released";
}

TEST_F(FlashTest, PageProgrammingCutsAtPageBoundaries) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash);
  device->LoadFlash(0, std::vector<uint8_t>(512, 0xFF));
  device->spi->headers.clear();
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(_VekSultoWriteWholeFlash(handle, data.data(), 10, 252, nullptr), VEK_SUCCESS);
  std::vector<uint32_t> expected = {0x06, 0x020000FC, 0x05, 0x06, 0x02000100, 0x05, 0x04};
  EXPECT_EQ(Headers(*device), expected);
  EXPECT_EQ(device->FlashBytes(252, 10), data);
  size_t programs = 0;
  for (const emu::SpiNorCommand& c : device->nor->log) {
    if (c.opcode == 0x02) {
      EXPECT_EQ(c.length, programs == 0 ? 4u : 6u);
      ++programs;
    }
  }
  EXPECT_EQ(programs, 2u);
}

TEST_F(FlashTest, PartsWithLargeSectorsStillProgramByPage) {
  // The chip table gives this part 4 KB sectors; its page program takes 256
  // bytes and wraps inside the page, so every command stays within one.
  emu::SultoDeviceConfig config = Pf();
  config.nor = emu::SpiNorGenericPart(0xC2, 0x20, 0x15, 0x200000);
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  EXPECT_EQ(Adapter()->Flash.FlashId, 0xC220);
  EXPECT_EQ(Adapter()->Flash.SectorSize, 256u);
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5 + 3);
  ASSERT_EQ(VekWriteFlashRegion(handle, data.data(), 1000, 0x8000, nullptr), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0x8000, 1000), data);
}

TEST_F(FlashTest, PageByPageProgrammingPadsTheLastPage) {
  emu::SultoDeviceConfig config = PagePart(0x27, true);
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  ASSERT_EQ(Adapter()->Flash.SectorSize, 512u);
  device->pageFlash->log.clear();
  std::vector<uint8_t> data(700);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  ASSERT_EQ(_VekSultoWriteFlashAtmel(handle, data.data(), 700, 0, nullptr), VEK_SUCCESS);
  EXPECT_EQ(device->pageFlash->Count(0x82), 2u);
  std::vector<uint8_t> got = device->FlashBytes(0, 1024);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_EQ(std::count(got.begin() + 700, got.end(), 0xFF), 324);
}

TEST_F(FlashTest, RegionEraseCoversWholeSectors) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash);
  device->nor->array.erases.clear();
  ASSERT_EQ(VekEraseFlashRegion(handle, 0x1800, 0x1000), VEK_SUCCESS);
  ASSERT_EQ(device->nor->array.erases.size(), 2u);
  EXPECT_EQ(device->nor->array.erases[0].address, 0x1000u);
  EXPECT_EQ(device->nor->array.erases[1].address, 0x2000u);
  EXPECT_EQ(device->nor->array.erases[1].size, 0x1000u);
  EXPECT_EQ(VekEraseFlashRegion(handle, 0xFF800, 0x1000), 1u) << "past the flash size";
}

TEST_F(FlashTest, WholeErasesOfBothKinds) {
  std::shared_ptr<emu::SultoDevice> nor = OpenPf(kInitFlash);
  ASSERT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(nor->nor->Count(0xC7), 1u);
  EXPECT_TRUE(nor->nor->array.WasErased(0, 0x400000));

  // A page-oriented part is erased block by block: eight pages of 512.
  emu::SultoDeviceConfig config = PagePart(0x27, true);
  config.address = {0, 0, 8, 0};
  std::shared_ptr<emu::SultoDevice> page = Add(config);
  VekAdapterHandle h = nullptr;
  ASSERT_EQ(Open(kInitFlash, config, &h), VEK_SUCCESS);
  ASSERT_EQ(Adapter(h)->Flash.ChipSize, 0x400000u);
  page->pageFlash->log.clear();
  ASSERT_EQ(VekEraseFlashImage(h), VEK_SUCCESS);
  EXPECT_EQ(page->pageFlash->Count(0x50), 0x400000u / 4096);
  std::vector<uint8_t> erased = page->FlashBytes(0, 0x100000);
  EXPECT_EQ(std::count(erased.begin(), erased.end(), 0xFF), 0x100000);
}

TEST_F(FlashTest, StatusWritesUnprotectOrProtect) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash);
  // Ownership and the controller's enable are the caller's.
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  _VekSultoEnableSpiController(handle);
  device->spi->headers.clear();
  ASSERT_EQ(_VekSultoWriteStatusRegister(handle, 1), VEK_SUCCESS);
  ASSERT_EQ(_VekSultoWriteStatusRegister(handle, 0), VEK_SUCCESS);
  _VekSultoDisableSpiController(handle);
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(Headers(*device), (std::vector<uint32_t>{0x06, 0x01020000, 0x06, 0x01BE0000}));
  EXPECT_EQ(device->nor->Count(0x01), 2u);
}

TEST_F(FlashTest, RegionWriteAndBulkReadRoundTrip) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash);
  std::vector<uint8_t> data(0x1234);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  ASSERT_EQ(VekWriteFlashRegion(handle, data.data(), static_cast<uint32_t>(data.size()), 0x40000,
                                nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0x40000, static_cast<uint32_t>(data.size())), data);

  std::vector<uint8_t> image(0x100000);
  uint32_t length = 0xFFFFF;
  EXPECT_EQ(VekReadFlashImage(handle, image.data(), &length, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(length, 0x100000u);
  length = 0x100000;
  device->spi->headers.clear();
  device->spi->fullDataPhases = 0;
  ASSERT_EQ(VekReadFlashImage(handle, image.data(), &length, nullptr), VEK_SUCCESS);
  EXPECT_EQ(device->FlashBytes(0, 0x100000), image);
  EXPECT_EQ(device->spi->headers.size(), 1u) << "one read command for the whole area";
  EXPECT_EQ(device->spi->fullDataPhases, 0x100000u / 4);
}

TEST_F(FlashTest, TheLockHeldThroughTenTriesTimesOut) {
  emu::SultoDeviceConfig config = Pf();
  config.lockHeldReads = 10;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  uint64_t start = NowMs();
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - start, 8000u);
  EXPECT_EQ(device->PeekBar4(0x442), config.saved442) << "nothing was saved or changed";
}

TEST_F(FlashTest, ALockTakenAsTheEndpointWentIsNotHeld) {
  // The lock reads free, then the endpoint goes: the write of the lock is
  // dropped and its read-back is all ones, which finds the device gone.
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  device->function->SetOffBusPoint({.afterAccesses = device->function->busAccesses + 1});
  uint64_t start = NowMs();
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_CANNOT_ACCESS_REGISTERS);
  EXPECT_LT(NowMs() - start, 800u) << "no wait for a lock that cannot answer";
  EXPECT_EQ(Block()->saved_flash_registers, 0u) << "nothing taken for saved registers";
}

TEST_F(FlashTest, OwnershipSavesAndRestoresTheTwoRegisters) {
  emu::SultoDeviceConfig config = Pf();
  config.lockHeldReads = 3;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(device->PeekBar4(0x800) & 1, 1u);
  EXPECT_EQ(device->PeekBar4(0x442), 0xFFFFFFFFu);
  EXPECT_EQ(device->PeekBar4(0x443), 0xFFFFFFFFu);
  EXPECT_EQ(Block()->saved_flash_registers,
            static_cast<uint64_t>(config.saved443) << 32 | config.saved442);
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(device->PeekBar4(0x800) & 1, 0u);
  EXPECT_EQ(device->PeekBar4(0x442), config.saved442);
  EXPECT_EQ(device->PeekBar4(0x443), config.saved443);
}

TEST_F(FlashTest, BusyControllerAndBusyPartAreReported) {
  emu::SultoDeviceConfig config = Pf();
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  device->spi->busyReads = -1;
  EXPECT_EQ(_VekSultoSetSpiControlRegister(handle, 0x400 | 0xC800), VEK_TIMEOUT_ERROR);
  device->spi->busyReads = 0;
  device->nor->faults.busyForever = true;
  uint8_t byte = 0;
  EXPECT_EQ(_VekSultoWriteWholeFlash(handle, &byte, 1, 0x5000, nullptr), VEK_FLASH_BUSY);
  EXPECT_EQ(device->PeekBar4(0x800) & 1, 0u) << "ownership given back after the failure";
}

}  // namespace
}  // namespace sultotest
