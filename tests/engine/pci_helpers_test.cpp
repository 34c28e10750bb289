// The PCI and mapped-memory helpers over the emulated platform layer.
#include "engine/pci_helpers.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"
#include "vek.h"

namespace {

emu::PciAddress Address(uint8_t bus, uint8_t device, uint8_t function) {
  emu::PciAddress address;
  address.bus = bus;
  address.device = device;
  address.function = function;
  return address;
}

// A register block that records every access with its width.
class RecordingRegisters : public emu::MmioModel {
 public:
  struct Access {
    bool write;
    uint64_t offset;
    unsigned width;
    uint64_t value;
  };
  uint64_t Read(uint64_t offset, unsigned width) override {
    uint64_t value = 0;
    memcpy(&value, &bytes[offset], width);
    accesses.push_back({false, offset, width, value});
    return value;
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    memcpy(&bytes[offset], &value, width);
    accesses.push_back({true, offset, width, value});
  }
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x4000, 0);
  std::vector<Access> accesses;
};

constexpr uint64_t kRegisterBase = 0xFED40000;

class PciHelpersTest : public ::testing::Test {
 protected:
  virtual std::vector<std::string> Settings() const { return {}; }
  // The test's register block needs "/dev/mem" (and makes it).
  virtual bool WithRegisters() const { return true; }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", Settings(), &error)) << error;
    registers = std::make_shared<RecordingRegisters>();
    if (WithRegisters())
      emu::PhysMem(platform)->AddDevice(kRegisterBase, registers->bytes.size(), registers,
                                        "test-registers");
    session = std::make_unique<emu::EmulatorSession>(platform);
  }
  void TearDown() override {
    PciUtilsCleanUp();
    session.reset();
  }

  emu::PciFunction& Function(uint8_t bus, uint8_t device, uint8_t function) {
    std::shared_ptr<emu::PciFunction> fn = emu::Pci(platform)->Find(Address(bus, device, function));
    if (fn == nullptr) {
      emu::PciFunctionIdentity desc;
      desc.address = Address(bus, device, function);
      desc.vendor = 0x7A1E;
      desc.device = 0x1234;
      fn = emu::Pci(platform)->AddFunction(desc);
    }
    return *fn;
  }

  emu::EmulatedPlatform platform;
  std::shared_ptr<RecordingRegisters> registers;
  std::unique_ptr<emu::EmulatorSession> session;
};

TEST_F(PciHelpersTest, PackedAddressesReachTheirFunctionAndDword) {
  emu::PciFunction& sata = Function(0, 31, 2);
  sata.Set32(0x60, 0x12345678);
  sata.SetWritable(0x64, 4, 0xFFFFFFFF);
  ASSERT_EQ(PciUtilsInit(), 0u);
  EXPECT_EQ(PciUtilsIsStarted(), 1);

  // Bus 0, device 31, function 2, offset 0x60; the low two offset bits are
  // ignored.
  u32 packed = (0u << 16) | (31u << 11) | (2u << 8) | 0x60;
  u32 value = 0;
  EXPECT_EQ(ReadPCI(packed, &value), 0u);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(ReadPCI(packed | 0x3, &value), 0u);
  EXPECT_EQ(value, 0x12345678u);

  EXPECT_EQ(WritePCI(packed + 4, 0xCAFEF00D), 0u);
  EXPECT_EQ(sata.Get32(0x64), 0xCAFEF00Du);
  EXPECT_EQ(ReadPciDword(0, 31, 2, 0x64, &value), 0u);
  EXPECT_EQ(value, 0xCAFEF00Du);

  u32 space[64] = {};
  EXPECT_EQ(ReadPciSpace(0, 31, 2, space), 0u);
  EXPECT_EQ(space[0], 0x12347A1Eu);
  EXPECT_EQ(space[24], 0x12345678u);
  EXPECT_EQ(space[25], 0xCAFEF00Du);

  // A function that is not there: the library's error comes back as it is.
  EXPECT_GE(ReadPciDword(0, 30, 7, 0, &value), 0xC86A0000u);
}

TEST_F(PciHelpersTest, ReadsRefuseToRunBeforeTheLayerStarts) {
  emu::PciFunction& host = Function(0, 0, 0);
  host.SetWritable(0x64, 4, 0xFFFFFFFF);
  unsigned readsBefore = host.reads;
  u32 value = 0xAAAA5555;
  u32 space[64] = {};
  EXPECT_EQ(ReadPciDword(0, 0, 0, 0, &value), 3u);
  EXPECT_EQ(ReadPCI(0, &value), 3u);
  EXPECT_EQ(WritePCI(0x64, 1), 3u);
  EXPECT_EQ(ReadPciSpace(0, 0, 0, space), 3u);
  EXPECT_EQ(GetPciLength(), 0u);
  EXPECT_EQ(host.reads, readsBefore);
  EXPECT_EQ(value, 0xAAAA5555u);
  EXPECT_TRUE(host.writes.empty());

  // The dword write goes to the library without looking at the flag.
  EXPECT_EQ(WritePciDword(0, 0, 0, 0x64, 0x11223344), 0u);
  EXPECT_EQ(host.Get32(0x64), 0x11223344u);
}

TEST_F(PciHelpersTest, ReadPciSpaceStopsAtTheFirstFailingRead) {
  emu::PciFunction& fn = Function(0, 31, 2);
  ASSERT_EQ(PciUtilsInit(), 0u);
  emu::FaultRule rule;
  rule.call = "pread";
  rule.skip = 5;
  emu::FailConfigAccess(platform, fn, rule);
  u32 space[64];
  memset(space, 0xEE, sizeof(space));
  u32 status = ReadPciSpace(0, 31, 2, space);
  EXPECT_NE(status, 0u);
  EXPECT_EQ(space[0], 0x12347A1Eu);
  // Nothing after the failing dword was read.
  EXPECT_EQ(space[6], 0xEEEEEEEEu);
  EXPECT_EQ(space[63], 0xEEEEEEEEu);
}

TEST_F(PciHelpersTest, PciLengthFromTheHostBridge) {
  struct Case {
    u32 dword24;
    u32 length;
  };
  const Case cases[] = {{0, 256}, {4, 64}, {1, 64}, {5, 64}, {2, 256}, {0xFFFFFFFA, 256}};
  ASSERT_EQ(PciUtilsInit(), 0u);
  for (const Case& c : cases) {
    Function(0, 0, 0).Set32(0x60, c.dword24);
    EXPECT_EQ(GetPciLength(), c.length) << std::hex << c.dword24;
  }
}

TEST_F(PciHelpersTest, CleanUpStopsTheLayerOnce) {
  PciUtilsCleanUp();  // never started: nothing happens
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  ASSERT_EQ(PciUtilsInit(), 0u);
  EXPECT_EQ(platform.OpenVirtualCount("/dev/mem"), 1u);
  PciUtilsCleanUp();
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(platform.OpenVirtualCount("/dev/mem"), 0u);
  size_t events = platform.trace.Events().size();
  PciUtilsCleanUp();
  EXPECT_EQ(platform.trace.Events().size(), events);
  // And it starts again in the same process.
  ASSERT_EQ(PciUtilsInit(), 0u);
  EXPECT_EQ(PciUtilsIsStarted(), 1);
}

class PciHelpersWithoutMemTest : public PciHelpersTest {
 protected:
  std::vector<std::string> Settings() const override { return {"mem.devmem=absent"}; }
  bool WithRegisters() const override { return false; }
};

TEST_F(PciHelpersWithoutMemTest, AFailedStartLeavesTheLayerStopped) {
  u32 status = PciUtilsInit();
  EXPECT_GE(status, 0xC86A0000u);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  u32 value = 0;
  EXPECT_EQ(ReadPciDword(0, 0, 0, 0, &value), 3u);
}

TEST_F(PciHelpersTest, EveryUnitIsOneAccessOfItsWidth) {
  ASSERT_EQ(PciUtilsInit(), 0u);
  for (u32 i = 0; i < 16; ++i) registers->bytes[0x100 + i] = static_cast<uint8_t>(0x10 + i);
  void* window = MemIoMap(kRegisterBase);
  ASSERT_NE(window, nullptr);
  u8* base = static_cast<u8*>(window) + 0x100;

  u16 halves[3] = {};
  EXPECT_EQ(MemIoRead16(base, 3, halves), 0u);
  EXPECT_EQ(halves[0], 0x1110);
  EXPECT_EQ(halves[2], 0x1514);
  u32 words[2] = {};
  EXPECT_EQ(MemIoRead32(base + 8, 2, words), 0u);
  EXPECT_EQ(words[0], 0x1B1A1918u);
  EXPECT_EQ(words[1], 0x1F1E1D1Cu);
  u8 bytes[2] = {};
  EXPECT_EQ(MemIoRead8(base + 1, 2, bytes), 0u);
  EXPECT_EQ(bytes[1], 0x12);

  const u32 out32[2] = {0xA1A2A3A4, 0xB1B2B3B4};
  const u16 out16[1] = {0xC1C2};
  const u8 out8[1] = {0xD1};
  EXPECT_EQ(MemIoWrite32(base + 0x20, 2, out32), 0u);
  EXPECT_EQ(MemIoWrite16(base + 0x30, 1, out16), 0u);
  EXPECT_EQ(MemIoWrite8(base + 0x40, 1, out8), 0u);

  struct Expected {
    bool write;
    uint64_t offset;
    unsigned width;
  };
  const Expected expected[] = {
      {false, 0x100, 2}, {false, 0x102, 2}, {false, 0x104, 2}, {false, 0x108, 4},
      {false, 0x10C, 4}, {false, 0x101, 1}, {false, 0x102, 1}, {true, 0x120, 4},
      {true, 0x124, 4},  {true, 0x130, 2},  {true, 0x140, 1},
  };
  ASSERT_EQ(registers->accesses.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(registers->accesses[i].write, expected[i].write) << i;
    EXPECT_EQ(registers->accesses[i].offset, expected[i].offset) << i;
    EXPECT_EQ(registers->accesses[i].width, expected[i].width) << i;
  }
  EXPECT_EQ(registers->bytes[0x124], 0xB4);
  EXPECT_EQ(registers->bytes[0x131], 0xC1);

  // Null pointers are refused without an access.
  size_t accesses = registers->accesses.size();
  EXPECT_EQ(MemIoRead32(nullptr, 1, words), 3u);
  EXPECT_EQ(MemIoRead32(base, 1, nullptr), 3u);
  EXPECT_EQ(MemIoWrite16(nullptr, 1, out16), 3u);
  EXPECT_EQ(MemIoWrite8(base, 1, nullptr), 3u);
  EXPECT_EQ(registers->accesses.size(), accesses);

  EXPECT_EQ(MemIoUnMap(window, kRegisterBase), 0u);
  EXPECT_EQ(platform.mmio.Count(), 0u);
}

TEST_F(PciHelpersTest, OneShotCopiesMapCopyAndUnmap) {
  ASSERT_EQ(PciUtilsInit(), 0u);
  std::shared_ptr<emu::PhysicalMemory> mem = emu::PhysMem(platform);
  registers->bytes[0x10] = 0x5A;
  unsigned made = mem->mappingsMade;

  u32 word = 0;
  // Count 0 maps and unmaps and copies nothing.
  EXPECT_EQ(CommonMemIoRead32(kRegisterBase, 0, &word), 0u);
  EXPECT_EQ(mem->mappingsMade, made + 1);
  EXPECT_TRUE(registers->accesses.empty());
  EXPECT_EQ(platform.mmio.Count(), 0u);

  EXPECT_EQ(CommonMemIoRead32(kRegisterBase + 0x10, 1, &word), 0u);
  EXPECT_EQ(word, 0x5Au);
  const u16 half = 0xBEEF;
  EXPECT_EQ(CommonMemIoWrite16(kRegisterBase + 0x20, 1, &half), 0u);
  EXPECT_EQ(registers->bytes[0x21], 0xBE);
  u8 byte = 0;
  EXPECT_EQ(CommonMemIoRead8(kRegisterBase + 0x21, 1, &byte), 0u);
  EXPECT_EQ(byte, 0xBE);
  EXPECT_EQ(platform.mmio.Count(), 0u);

  // A missing buffer still gives the window back.
  made = mem->mappingsMade;
  EXPECT_EQ(CommonMemIoRead32(kRegisterBase, 1, nullptr), 3u);
  EXPECT_EQ(CommonMemIoWrite8(kRegisterBase, 1, nullptr), 3u);
  EXPECT_EQ(mem->mappingsMade, made + 2);
  EXPECT_EQ(platform.mmio.Count(), 0u);

  // No memory at the address: the mapping fails.
  EXPECT_EQ(MemIoMap(0x10), nullptr);
  EXPECT_EQ(CommonMemIoRead32(0x10, 1, &word), 3u);

  // A copy that would run past the 8 KB window is refused before mapping.
  std::vector<u32> big(kMemIoWindowSize / 4 + 1);
  made = mem->mappingsMade;
  EXPECT_EQ(CommonMemIoRead32(kRegisterBase, static_cast<u32>(big.size()), big.data()), 3u);
  EXPECT_EQ(CommonMemIoWrite32(kRegisterBase, static_cast<u32>(big.size()), big.data()), 3u);
  EXPECT_EQ(mem->mappingsMade, made);
  // The whole window is fine.
  EXPECT_EQ(CommonMemIoRead32(kRegisterBase, kMemIoWindowSize / 4, big.data()), 0u);
}

TEST_F(PciHelpersTest, StatusTextsAndPorts) {
  char text[64];
  EXPECT_EQ(PciMemIoGetErrMsg(VEK_SUCCESS, nullptr, 64), 0u);
  memset(text, 'x', sizeof(text));
  EXPECT_EQ(PciMemIoGetErrMsg(VEK_SUCCESS, text, 0), 0u);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(PciMemIoGetErrMsg(VEK_SUCCESS, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "Success");
  EXPECT_EQ(PciMemIoGetErrMsg(VEK_INVALID_PARAMETER, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, VekGetStatusCodeDescription(VEK_INVALID_PARAMETER));
  // A code nobody registered has no text.
  EXPECT_EQ(PciMemIoGetErrMsg(0xC86AFFFE, text, sizeof(text)), 3u);

  // Driverless mode has no port access.
  ASSERT_EQ(PciUtilsInit(), 0u);
  EXPECT_EQ(Port8Write(0x80, 0x12), 3u);
}

}  // namespace
