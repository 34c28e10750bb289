// The packet buffer (size, ranges and word access of each generation's
// layout), the descriptor cache, the firmware version, status and load, and
// the part number.

#include <string.h>

#include <string>

#include "emulator/nic/gelda/gelda_packet_buffer_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Boards by device number on bus 2.
enum Board : uint8_t {
  kGa09,  // member 20
  kGa15,  // member 60
  kGa16,  // member 62
  kGa17,  // member 64
  kGa18,  // member 65
  kGa20,  // member 68 with a flash
  kGa20Flashless,
  kGa21,  // member 69
};

constexpr uint32_t kAccess = 0x3100;
constexpr uint32_t kData = 0x3110;
constexpr uint32_t kRxSize = 0x2404;
constexpr uint32_t kTxSize = 0x3404;

class PacketBufferTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga09-copper@02:00.0;ga15-copper@02:01.0;ga16-copper@02:02.0;"
        "ga17-copper@02:03.0;ga17-copper@02:03.1;ga18-copper@02:04.0;ga20-flash@02:05.0;ga20-flashless@02:06.0;"
        "ga21-flashless@02:07.0"};
  }

  void OpenBoard(uint8_t board, uint32_t flags = 0x30000000, uint8_t function = 0) {
    ASSERT_EQ(Open(flags, Location(2, board, function)), VEK_SUCCESS);
    device = Device(2, board, function);
    model = device->Behaviour<emu::GeldaPacketBufferModel>();
    ASSERT_NE(model, nullptr);
    device->registers().log.clear();
  }

  // The register accesses since the board was opened (or since the last
  // clear), as (offset, value, write).
  std::vector<emu::RegisterAccess> Accesses(uint64_t from, uint64_t to) const {
    std::vector<emu::RegisterAccess> out;
    for (const auto& a : device->registers().log) {
      if (a.offset >= from && a.offset < to) out.push_back(a);
    }
    return out;
  }
  std::vector<uint32_t> Writes(uint32_t offset) const {
    std::vector<uint32_t> out;
    for (const auto& a : device->registers().log) {
      if (a.write && a.offset == offset) out.push_back(static_cast<uint32_t>(a.value));
    }
    return out;
  }

  std::shared_ptr<emu::GeldaDevice> device;
  emu::GeldaPacketBufferModel* model = nullptr;
};

TEST_F(PacketBufferTest, BaseFamilyMapsTheBufferIntoTheRegisterSpace) {
  OpenBoard(kGa09);
  ASSERT_EQ(handle->MacType, 20u);
  device->Poke(0x1000, 8u << 16 | 16);  // 16 KiB receive, 8 KiB transmit
  // Member 20 caps the 24 KiB it would add up to.
  EXPECT_EQ(VekGetFifoSize(handle), 22528u);
  uint32_t start = 9, end = 9;
  ASSERT_EQ(VekGetFifoRange(handle, 0, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4096u);
  ASSERT_EQ(VekGetFifoRange(handle, 1, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 4096u);
  EXPECT_EQ(end, 6144u);

  ASSERT_EQ(VekWriteFifo32(handle, 0x1234, 0xCAFEF00D), VEK_SUCCESS);
  EXPECT_EQ(model->Word(0, 4 * 0x1234), 0xCAFEF00Du);
  EXPECT_EQ(Writes(0x10000 + 4 * 0x1234).size(), 1u);
  uint32_t value = 0;
  ASSERT_EQ(VekReadFifo32(handle, 0x1234, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xCAFEF00Du);

  // The last word inside the capped size and the first beyond it.
  EXPECT_EQ(VekReadFifo32(handle, 22528 / 4 - 1, &value), VEK_SUCCESS);
  device->registers().log.clear();
  EXPECT_EQ(VekReadFifo32(handle, 22528 / 4, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWriteFifo32(handle, 22528 / 4, 1), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Accesses(0x10000, 0x20000).empty());
}

TEST_F(PacketBufferTest, Member60PagesTheWindowAndWritesWholeLines) {
  OpenBoard(kGa15);
  ASSERT_EQ(handle->MacType, 60u);
  device->Poke(0x1000, 16u << 16 | 16);
  for (uint32_t i = 0; i < 4; ++i)
    model->buffer[emu::GeldaPacketBufferModel::Key(0, 0x1000 + 4 * i)] = 0x100 + i;
  device->registers().log.clear();
  ASSERT_EQ(VekWriteFifo32(handle, 0x401, 0xABCD), VEK_SUCCESS);
  EXPECT_EQ(Writes(0x3400), std::vector<uint32_t>{1});
  // The line is read, then written back whole with its second word replaced.
  auto window = Accesses(0x10000, 0x20000);
  ASSERT_EQ(window.size(), 8u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(window[i].write);
    EXPECT_EQ(window[i].offset, 0x10000u + 4 * i);
    EXPECT_TRUE(window[4 + i].write);
    EXPECT_EQ(window[4 + i].offset, 0x10000u + 4 * i);
    EXPECT_EQ(window[4 + i].value, i == 1 ? 0xABCDu : 0x100u + i);
  }
  uint32_t value = 0;
  ASSERT_EQ(VekReadFifo32(handle, 0x403, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x103u);
}

TEST_F(PacketBufferTest, Ga46SelectsTheBufferAndItsLine) {
  OpenBoard(kGa16);
  ASSERT_EQ(handle->MacType, 62u);
  device->Poke(kRxSize, 2u << 16 | 6);  // 8 KiB
  device->Poke(kTxSize, 1u << 16 | 3);  // 4 KiB
  device->Poke(0x3004, 1);              // 1 KiB
  const uint32_t rs = 8192, ts = 4096, cs = 1024;
  EXPECT_EQ(VekGetFifoSize(handle), rs + ts + cs);
  struct {
    uint32_t kind, start, end;
  } ranges[] = {{0, 0, rs / 4},
                {1, rs / 4, (rs + ts) / 4},
                {2, (rs + ts) / 4, (rs + ts + cs) / 4},
                {3, rs / 4, (rs + ts) / 4}};
  for (const auto& r : ranges) {
    uint32_t start = 0, end = 0;
    ASSERT_EQ(VekGetFifoRange(handle, r.kind, &start, &end), VEK_SUCCESS);
    EXPECT_EQ(start, r.start) << r.kind;
    EXPECT_EQ(end, r.end) << r.kind;
  }
  // Offset exactly Rs is the transmit buffer's first line; the third
  // buffer's address is not aligned down to a line.
  struct {
    uint32_t index, request;
  } cases[] = {{rs / 4, 0x80000}, {rs / 4 + 5, 0x80010}, {7, 0x10}, {(rs + ts) / 4 + 3, 0x10000C}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    device->registers().log.clear();
    ASSERT_EQ(VekWriteFifo32(handle, c.index, 0x5000 + c.index), VEK_SUCCESS);
    EXPECT_EQ(Writes(kAccess),
              (std::vector<uint32_t>{c.request | 0x40000000, c.request | 0x80000000}));
    EXPECT_EQ(Writes(kData + 4 * (c.index & 3)), std::vector<uint32_t>{0x5000 + c.index});
    uint32_t value = 0;
    ASSERT_EQ(VekReadFifo32(handle, c.index, &value), VEK_SUCCESS);
    if ((c.request & 0xF) == 0) {
      EXPECT_EQ(value, 0x5000 + c.index);
    }
  }
  uint32_t value = 0;
  EXPECT_EQ(VekReadFifo32(handle, (rs + ts + cs) / 4, &value), VEK_INVALID_PARAMETER);
}

TEST_F(PacketBufferTest, Ga17SizesComeFromTheCodeTable) {
  OpenBoard(kGa17);
  ASSERT_EQ(handle->MacType, 64u);
  struct {
    uint32_t rxCode, txCode, size;
  } cases[] = {
      {0, 0, 56 * 1024},    {2, 2, 224 * 1024}, {3, 7, 17 * 1024},
      {10, 10, 216 * 1024}, {11, 3, 1024},      {0x100, 11, 0},  // other bits or beyond 10: 0
  };
  for (const auto& c : cases) {
    device->Poke(kRxSize, c.rxCode);
    device->Poke(kTxSize, c.txCode);
    EXPECT_EQ(VekGetFifoSize(handle), c.size) << c.rxCode << " " << c.txCode;
  }
}

TEST_F(PacketBufferTest, Ga17AddressesThePortsShareAndTheManageabilityRange) {
  OpenBoard(kGa17);
  device->Poke(kRxSize, 3);  // 1 KiB
  device->Poke(kTxSize, 4);  // 2 KiB
  Hw()->lan_function = 1;
  // The write puts the word into port 1's part of each buffer.
  device->registers().log.clear();
  ASSERT_EQ(VekWriteFifo32(handle, 0x105, 7), VEK_SUCCESS);  // transmit byte 0x14
  EXPECT_EQ(Writes(kAccess), (std::vector<uint32_t>{0x40080810, 0x80080810}));
  EXPECT_EQ(model->Word(1, 2048 + 0x14), 7u);
  device->registers().log.clear();
  ASSERT_EQ(VekWriteFifo32(handle, 2, 9), VEK_SUCCESS);
  EXPECT_EQ(Writes(kAccess), (std::vector<uint32_t>{0x40000400, 0x80000400}));
  EXPECT_EQ(VekWriteFifo32(handle, 3 * 1024 / 4, 9), VEK_INVALID_PARAMETER);

  // Selected reads: 4 is the receive buffer from its start, any other
  // select the transmit buffer with that select.
  model->buffer[emu::GeldaPacketBufferModel::Key(0, 0x8)] = 0x44;
  model->buffer[emu::GeldaPacketBufferModel::Key(3, 0x0)] = 0x33;
  uint32_t value = 0;
  ASSERT_EQ(VekReadSelectedFifo32(handle, 4, 2, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x44u);
  ASSERT_EQ(VekReadSelectedFifo32(handle, 3, 256, &value), VEK_SUCCESS);  // port 0's line 0
  EXPECT_EQ(value, 0x33u);

  // Kind 4 runs from the enabled ports' receive buffers (EEPROM-coded) to
  // the fixed end.
  device->nvm.Write(0x13, 0x0200);  // port 0: 144 KiB
  device->nvm.Write(0x93, 0x0300);  // port 1: 1 KiB
  device->nvm.Write(0xD3, 0x0B00);  // port 2: code 11, nothing
  device->Poke(0x5B30, 1u << 2 | 1u << 8 | 1u << 12);
  uint32_t start = 0, end = 0;
  ASSERT_EQ(VekGetFifoRange(handle, 4, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, (144u + 1) * 1024 / 4);
  EXPECT_EQ(end, 0x9200u);
  ASSERT_EQ(VekGetFifoRange(handle, 1, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 256u);
  EXPECT_EQ(end, 256u + 512);
}

TEST_F(PacketBufferTest, Ga20WalksItsFourRegions) {
  OpenBoard(kGa20);
  ASSERT_EQ(handle->MacType, 68u);
  device->Poke(kRxSize, 2u << 6 | 4);                                   // R 4, MR 2 KiB
  device->Poke(kTxSize, 1u << 24 | 1u << 18 | 1u << 12 | 1u << 6 | 1);  // T 4, MT 1 KiB
  EXPECT_EQ(VekGetFifoSize(handle), 11u * 1024);
  struct {
    uint32_t kind, start, end;
  } ranges[] = {{0, 0, 1024}, {4, 1024, 1536}, {1, 1536, 2560}, {3, 2560, 2816}, {2, 2816, 2816}};
  for (const auto& r : ranges) {
    uint32_t start = 1, end = 1;
    ASSERT_EQ(VekGetFifoRange(handle, r.kind, &start, &end), VEK_SUCCESS);
    EXPECT_EQ(start, r.start) << r.kind;
    EXPECT_EQ(end, r.end) << r.kind;
  }
  device->registers().log.clear();
  ASSERT_EQ(VekWriteFifo32(handle, 2815, 0x77), VEK_SUCCESS);
  EXPECT_EQ(Writes(kAccess), (std::vector<uint32_t>{0x40002BF0, 0x80002BF0}));
  uint32_t value = 0;
  ASSERT_EQ(VekReadSelectedFifo32(handle, 1, 2815, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x77u);
  device->registers().log.clear();
  EXPECT_EQ(VekReadFifo32(handle, 2816, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWriteFifo32(handle, 2816, 1), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Writes(kAccess).empty());
}

TEST_F(PacketBufferTest, DescriptorCachePagesEachSide) {
  OpenBoard(kGa16);
  uint32_t tx = VekGetTxQueueCount(handle), rx = VekGetRxQueueCount(handle);
  ASSERT_GT(rx, 0u);
  uint32_t size = VekGetDescriptorCacheSize(handle);
  EXPECT_EQ(size, 512 * tx + 512 * rx);
  uint32_t start = 1, end = 1;
  ASSERT_EQ(VekGetDescriptorCacheRange(handle, 0, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, rx * 128);
  ASSERT_EQ(VekGetDescriptorCacheRange(handle, 1, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, rx * 128);
  EXPECT_EQ(end, size / 4);

  // Receive word 1,030 is page 1, word 6; the first transmit word is page
  // 0, word 0 of the transmit window.
  ASSERT_GT(rx * 128, 1030u);
  model->rxCache[1030] = 0xA1;
  model->txCache[0] = 0xB0;
  device->Poke(0x25FC, 0xFC);  // the other bits stay
  uint32_t value = 0;
  ASSERT_EQ(VekReadDescriptorCache32(handle, 1030, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xA1u);
  EXPECT_EQ(Writes(0x25FC), std::vector<uint32_t>{0xFD});
  ASSERT_EQ(VekReadDescriptorCache32(handle, rx * 128, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xB0u);
  EXPECT_EQ(VekReadDescriptorCache32(handle, size / 4, &value), VEK_INVALID_PARAMETER);
}

TEST_F(PacketBufferTest, DescriptorCacheOfTheLaterPortsStartsFurtherOn) {
  OpenBoard(kGa17, 0x30000000, 1);
  uint32_t rx = VekGetRxQueueCount(handle);
  EXPECT_EQ(VekGetDescriptorCacheSize(handle), 384 * VekGetTxQueueCount(handle) + 256 * rx);
  ASSERT_EQ(_VekGeldaGetLanPort(handle), 1u);
  model->rxCache[768 + 3] = 0x13;
  uint32_t value = 0;
  ASSERT_EQ(VekReadDescriptorCache32(handle, 3, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x13u);
  ASSERT_EQ(Close(), VEK_SUCCESS);

  OpenBoard(kGa09);  // no descriptor cache (nor its slots)
  EXPECT_EQ(_VekGeldaGetDescriptorCacheSize(handle), 0u);
  uint32_t start = 0, end = 0;
  EXPECT_EQ(_VekGeldaGetDescriptorCacheRange(handle, 0, &start, &end), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekGeldaReadDescriptorCache32(handle, 0, &value), VEK_INVALID_PARAMETER);
}

TEST_F(PacketBufferTest, Ga20FirmwareStatusAndVersion) {
  OpenBoard(kGa20, 0x30000000 | VEK_ADAPTER_INIT_FLASH);
  uint32_t status = 9;
  device->Poke(0x5B54, 1u << 15);
  ASSERT_EQ(VekGetFirmwareStatus(handle, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 0u);
  device->Poke(0x5B54, 0);
  ASSERT_EQ(VekGetFirmwareStatus(handle, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(_VekGa20GetFirmwareStatus(handle, nullptr), VEK_INVALID_PARAMETER);

  // EEPROM word 0x10 names the 4 KiB block whose word at 0x290 is the
  // revision (the flash behind the slot is the test's).
  device->nvm.Write(0x10, 0x8003);
  Adapter()->Functions.ReadFlash16 = [](VekAdapterHandle, uint32_t offset, uint16_t* value) {
    *value = offset == 3 * 4096 + 0x290 ? 0x0C07 : 0xFFFF;
    return VEK_SUCCESS;
  };
  char text[64] = {};
  ASSERT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "REV:12.7");
  Adapter()->Functions.ReadFlash16 = [](VekAdapterHandle, uint32_t, uint16_t*) {
    return VEK_FLASH_READ_FAILED;
  };
  EXPECT_EQ(VekGetFirmwareVersion(handle, text), VEK_FLASH_READ_FAILED);
  ASSERT_EQ(Close(), VEK_SUCCESS);

  OpenBoard(kGa20Flashless);
  ASSERT_EQ(VekGetFlashProgrammingMode(handle), 2u);
  EXPECT_EQ(VekGetFirmwareVersion(handle, text), VEK_FLASH_DOES_NOT_EXIST);
}

TEST_F(PacketBufferTest, Ga18FirmwareVersionFromItsRecord) {
  OpenBoard(kGa18);
  ASSERT_EQ(handle->MacType, 65u);
  device->nvm.Write(0x51, 0x60);
  device->nvm.Write(0x61, 0x70);
  device->nvm.Write(0x75, 0x140C);  // 20-12
  device->nvm.Write(0x76, 0x001F);  // 31
  device->nvm.Write(0x77, 0x0309);  // 3.9
  char text[64] = {};
  ASSERT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "DATE:20-12-31 REV:3.9");
}

TEST_F(PacketBufferTest, FirmwareLoadMapsTheHardwareCodesResult) {
  alignas(4) uint8_t image[12] = {};
  OpenBoard(kGa17);  // loads no firmware: the hardware code refuses it
  EXPECT_EQ(_VekGa21LoadFirmware(handle, image, sizeof image), VEK_FEATURE_NOT_ENABLED_IN_HW);
  ASSERT_EQ(Close(), VEK_SUCCESS);
  OpenBoard(kGa21);
  size_t blocks = Blocks::Live().size();
  // A length that is no whole number of words, also from an unaligned
  // start; a good length with the host interface off.
  EXPECT_EQ(_VekLoadFirmware(handle, image, 6), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekLoadFirmware(handle, image + 1, 6), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekLoadFirmware(handle, image, 8), VEK_FEATURE_NOT_ENABLED_IN_HW);
  EXPECT_EQ(_VekLoadFirmware(handle, image + 1, 8), VEK_FEATURE_NOT_ENABLED_IN_HW);
  EXPECT_EQ(Blocks::Live().size(), blocks);  // the aligned copy is given back
}

TEST_F(PacketBufferTest, PartNumberText) {
  OpenBoard(kGa21);
  char text[16] = {};
  uint32_t size = sizeof text;
  ASSERT_EQ(VekReadPartNumberString(handle, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "N/A");
  ASSERT_EQ(Close(), VEK_SUCCESS);

  OpenBoard(kGa09);
  device->nvm.Write(8, 0x1234);
  device->nvm.Write(9, 0x5678);
  size = sizeof text;
  ASSERT_EQ(VekReadPartNumberString(handle, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "123456-078");
  size = 10;
  EXPECT_EQ(VekReadPartNumberString(handle, text, &size), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(_VekGeldaReadPartNumberString(handle, text, nullptr), VEK_INVALID_PARAMETER);

  // The string form tells the size it needs: 2 x 8 - 1.
  device->nvm.Write(8, 0xFAFA);
  device->nvm.Write(9, 0x50);
  device->nvm.Write(0x50, 8);
  for (uint32_t i = 1; i < 8; ++i) device->nvm.Write(0x50 + i, 0x4142);
  size = 12;
  EXPECT_EQ(VekReadPartNumberString(handle, text, &size), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, 15u);
  size = 15;
  ASSERT_EQ(VekReadPartNumberString(handle, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "ABABABABABABAB");
}

}  // namespace
}  // namespace geldatest
