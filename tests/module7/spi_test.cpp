// The direct SPI path: the engine's transfer rules, busy, error and size
// faults, size discovery, sector rewrites, whole-image writes that keep the
// adapter's MAC addresses and rewrite the checksum, and the blank flash's
// MAC writer across two sectors.

#include <string.h>

#include <algorithm>

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

using L = emu::BrisaNvmLayout;

class SpiTest : public BrisaTest {
 public:
  uint16_t FlashWord(uint32_t word) const { return device->FlashWord(2 * word); }
  bool FlashMacIs(uint32_t word, const uint8_t* mac) const {
    for (int i = 0; i < 3; ++i) {
      if (FlashWord(word + i) != (mac[2 * i] | mac[2 * i + 1] << 8)) return false;
    }
    return true;
  }
};

TEST_F(SpiTest, EngineTransfersAndTheirFaults) {
  config = PresetConfig("spi");
  StartOpen();
  uint8_t buffer[72];
  const uint8_t* flash = device->flash().data();
  struct Case {
    uint32_t count;
    VekStatus status;
  } cases[] = {
      {4, VEK_SUCCESS},           {64, VEK_SUCCESS},           {0, VEK_INVALID_PARAMETER},
      {6, VEK_INVALID_PARAMETER}, {65, VEK_INVALID_PARAMETER}, {68, VEK_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    memset(buffer, 0xCC, sizeof buffer);
    uint32_t reads = device->spiCommands[2];
    uint32_t writes = device->spiCommands[1];
    EXPECT_EQ(_VekBrisaSpiReadFlash(handle, 0x100, buffer, c.count), c.status);
    EXPECT_EQ(_VekBrisaSpiWriteFlash(handle, 0x3F000, buffer, c.count), c.status);
    bool ran = c.status == VEK_SUCCESS;
    EXPECT_EQ(device->spiCommands[2], reads + (ran ? 1 : 0));
    EXPECT_EQ(device->spiCommands[1], writes + (ran ? 1 : 0));
    if (ran) {
      EXPECT_EQ(memcmp(buffer, flash + 0x100, c.count), 0);
      EXPECT_EQ(buffer[c.count], 0xCC);
    }
  }

  struct Fault {
    const char* what;
    void (*set)(emu::BrisaConfig&);
    VekStatus read, erase;
  } faults[] = {
      {"busy a while", [](emu::BrisaConfig& s) { s.spiBusyPolls = 20; }, VEK_SUCCESS, VEK_SUCCESS},
      {"stuck", [](emu::BrisaConfig& s) { s.spiStuck = true; }, 0xC86A2014, 0xC86A2025},
      {"error", [](emu::BrisaConfig& s) { s.spiError = true; }, 0xC86A2052, 0xC86A2025},
      {"size mismatch", [](emu::BrisaConfig& s) { s.spiSizeMismatch = true; }, 0xC86A2052,
       VEK_SUCCESS},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    device->config = PresetConfig("spi");
    device->config.flash = device->flash();
    f.set(device->config);
    uint64_t before = NowMs();
    EXPECT_EQ(_VekBrisaSpiReadFlash(handle, 0, buffer, 4), f.read);
    EXPECT_EQ(_VekBrisaSpiEraseFlashSector(handle, 0x3F), f.erase);
    EXPECT_LE(NowMs() - before, 1100u);  // each poll bounded at 500 ms
  }
  device->config.spiStuck = false;
  // A sector outside the flash.
  uint32_t size = 0;
  ASSERT_EQ(_VekBrisaSpiGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(_VekBrisaSpiEraseFlashSector(handle, size / 4096), VEK_INVALID_PARAMETER);
}

TEST_F(SpiTest, SizeDiscovery) {
  struct Case {
    uint32_t part;
    bool failing;
    uint32_t size;
  } cases[] = {
      {0x200000, false, 0x200000},
      {0x100000, false, 0x100000},
      {0x801000, false, 0x800000},  // the search reaches 8 MB at most
      {0x200000, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.part << (c.failing ? " failing" : ""));
    config = PresetConfig("spi");
    config.flash = emu::BuildBrisaNvmImage({.flashSize = c.part});
    StartOpen();
    device->config.spiError = c.failing;
    uint32_t size = 0xDEAD;
    EXPECT_EQ(_VekBrisaSpiDiscoverFlashSize(handle, &size), VEK_SUCCESS);
    EXPECT_EQ(size, c.size);
  }
  // In mode 1 the first size query re-sizes and re-maps the window once.
  config = PresetConfig("spi");
  StartOpen();
  EXPECT_EQ(Adapter()->Flash.FlashSize, 0x1000000u);  // no real size yet: the whole window
  uint32_t size = 0;
  ASSERT_EQ(_VekBrisaSpiGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x200000u);
  uint32_t probes = device->spiCommands[2];
  ASSERT_EQ(_VekBrisaSpiGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(device->spiCommands[2], probes);
  EXPECT_EQ(Adapter()->Flash.FlashSize, 0x200000u);
}

TEST_F(SpiTest, ASectorIsErasedAndWrittenIn64Commands) {
  config = PresetConfig("spi");
  StartOpen();
  std::vector<uint8_t> sector(4096);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i ^ 0x5A);
  uint32_t erases = device->spiCommands[0];
  uint32_t writes = device->spiCommands[1];
  ASSERT_EQ(_VekBrisaSpiWriteFlashSector(handle, 3, sector.data(), 4096), VEK_SUCCESS);
  EXPECT_EQ(device->spiCommands[0], erases + 1);
  EXPECT_EQ(device->spiCommands[1], writes + 64);
  EXPECT_EQ(memcmp(&device->flash()[0x3000], sector.data(), 4096), 0);
  EXPECT_EQ(device->flash()[0x4000], emu::BuildBrisaNvmImage()[0x4000]);
  EXPECT_EQ(_VekBrisaSpiWriteFlashSector(handle, 3, sector.data(), 4095), VEK_INVALID_PARAMETER);
  // The sector reads back through whichever byte reader the slot holds.
  std::vector<uint8_t> back(4096);
  uint32_t size = 4096;
  ASSERT_EQ(_VekBrisaSpiReadFlashSector(handle, 3, back.data(), &size), VEK_SUCCESS);
  EXPECT_EQ(back, sector);
}

std::vector<uint8_t> NewImage(uint32_t size) {
  emu::BrisaNvmContents s;
  s.flashSize = size;
  const uint8_t lan[6] = {0x02, 0xBB, 0xBB, 0xBB, 0xBB, 0x01};
  const uint8_t port[6] = {0x02, 0xBB, 0xBB, 0xBB, 0xBB, 0x02};
  const uint8_t serial[6] = {0x02, 0xBB, 0xBB, 0xBB, 0xBB, 0x03};
  memcpy(s.lanMac, lan, 6);
  memcpy(s.portMac, port, 6);
  memcpy(s.serialMac, serial, 6);
  s.version = 0x2001;
  return emu::BuildBrisaNvmImage(s);
}

std::vector<uint8_t> progress;
void Progress(uint8_t percent) { progress.push_back(percent); }

TEST_F(SpiTest, TheImageWriterKeepsTheAdaptersAddressesAndRewritesTheChecksum) {
  config = PresetConfig("spi");
  StartOpen();
  const emu::BrisaNvmContents old;
  // The serial number as the adapter reads it: its fields overlap the port
  // address's.
  uint8_t serial[6] = {};
  ASSERT_EQ(_VekBrisaReadMacAddressByIndex(handle, 5, serial, 0), VEK_SUCCESS);
  std::vector<uint8_t> image = NewImage(0x200000);
  progress.clear();
  ASSERT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, image.data(), 0x200000, 0, Progress),
            VEK_SUCCESS);
  EXPECT_EQ(FlashWord(0x18), 0x2001);  // the new image
  EXPECT_TRUE(FlashMacIs(L::kLanFirst, old.lanMac));
  EXPECT_TRUE(FlashMacIs(L::kSanArea + 1, old.lanMac));
  EXPECT_TRUE(FlashMacIs(L::kPcieSerial, serial));
  EXPECT_EQ(FlashWord(L::kPortFirst), old.portMac[0] | old.portMac[1] << 8);
  EXPECT_EQ(FlashWord(L::kPortSecond), old.portMac[4] | old.portMac[5] << 8);
  EXPECT_EQ(FlashWord(0x3F), emu::BrisaShadowRamChecksum(device->flash(), 0, 2048));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_FALSE(device->nvmHeld);

  // Flag bit 1: the image as it is, no checksum rewrite.
  std::vector<uint8_t> raw = NewImage(0x200000);
  raw[0x7E] ^= 0xFF;
  ASSERT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, raw.data(), 0x200000, 2, nullptr), VEK_SUCCESS);
  EXPECT_EQ(device->flash(), raw);

  // An erased-looking image writes nothing on a part that is erased there
  // (flag bit 0: the caller erased it; what it holds is read back); an image
  // larger than the part is refused before anything is erased.
  std::vector<uint8_t> erased(0x1000, 0xFF);
  std::fill(device->flash().begin(), device->flash().begin() + 0x1000, 0xFF);
  uint32_t writes = device->spiCommands[1];
  progress.clear();
  ASSERT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, erased.data(), 0x1000, 3, Progress), VEK_SUCCESS);
  EXPECT_EQ(device->spiCommands[1], writes);
  EXPECT_EQ(progress, (std::vector<uint8_t>{0, 100}));
  std::vector<uint8_t> large(0x200004, 0x11);
  uint32_t erases = device->spiCommands[0];
  EXPECT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, large.data(), 0x200004, 2, nullptr), 0xC86A203Fu);
  EXPECT_EQ(device->spiCommands[0], erases);

  // A size that is no multiple of 4: the last dword is padded from the
  // image's own bytes.
  std::vector<uint8_t> odd(0x1002, 0x22);
  ASSERT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, odd.data(), 0x1002, 2, nullptr), VEK_SUCCESS);
  EXPECT_EQ(device->flash()[0x1001], 0x22);
  EXPECT_EQ(device->flash()[0x1002], 0xFF);
}

// A flash the writer cannot read is no blank flash: the write fails before
// anything is erased, and the adapter keeps its addresses.
TEST_F(SpiTest, AnImageWriterThatCannotReadTheFlashChangesNothing) {
  config = PresetConfig("spi");
  StartOpen();
  const std::vector<uint8_t> before = device->flash();
  handle->Functions.ReadFlash8 = [](VekAdapterHandle, uint32_t, uint8_t*) -> VekStatus {
    return VEK_FLASH_READ_FAILED;
  };
  std::vector<uint8_t> image = NewImage(0x200000);
  const uint32_t erases = device->spiCommands[0];
  EXPECT_EQ(_VekBrisaSpiWriteFlashImageEx(handle, image.data(), 0x200000, 0, nullptr),
            VEK_FLASH_READ_FAILED);
  EXPECT_EQ(device->spiCommands[0], erases);
  EXPECT_TRUE(device->flash() == before) << "the flash was written";
  EXPECT_FALSE(device->nvmHeld);
}

TEST_F(SpiTest, TheBlankFlashWritesAPortAddressIntoTwoSectors) {
  config = PresetConfig("blank");
  config.flash = emu::BuildBrisaNvmImage();
  StartOpen();
  ASSERT_EQ(_VekBrisaGetFlashProgrammingMode(handle), 4u);
  const uint8_t port[6] = {0x02, 0x31, 0x32, 0x33, 0x34, 0x35};
  uint32_t erases = device->spiCommands[0];
  size_t commands = device->commands.size();
  ASSERT_EQ(
      Adapter()->Functions.WriteMacAddressToEepromByIndex(handle, 3, const_cast<uint8_t*>(port), 0),
      VEK_SUCCESS);
  // Three immediate fields in sector 1, then the two sectors of the address.
  EXPECT_EQ(device->spiCommands[0], erases + 5);
  EXPECT_EQ(FlashWord(L::kPortFirst), 0x3102);
  EXPECT_EQ(FlashWord(L::kPortFirst + 1), 0x3332);
  EXPECT_EQ(FlashWord(L::kPortSecond), 0x3534);
  EXPECT_EQ(FlashWord(L::kImmediate + 6), 0x3102);   // field 60
  EXPECT_EQ(FlashWord(L::kImmediate + 10), 0x3534);  // field 62
  EXPECT_EQ(device->commands.size(), commands) << "nothing goes to the firmware";
  // The checksum goes over the SPI engine too.
  ASSERT_EQ(Adapter()->Functions.UpdateEepromChecksum(handle), VEK_SUCCESS);
  EXPECT_EQ(FlashWord(0x3F), emu::BrisaShadowRamChecksum(device->flash(), 0, 2048));
  EXPECT_EQ(device->commands.size(), commands);
}

}  // namespace
}  // namespace brisatest
