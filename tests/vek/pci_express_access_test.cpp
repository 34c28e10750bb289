// Extended configuration access: dwords, byte ranges with their bytes
// around whole dwords, 8- and 16-bit and masked writes, whole images, the
// 16-bit word the adapter modules read, and the PCI Express test.

#include <string.h>

#include <memory>
#include <vector>

#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/pci_express.h"

namespace vektest {
namespace {

const DeviceLocation kLpc = Location(0, 0x1F, 0);  // 256-byte configuration space
const DeviceLocation kNic = Location(1, 0, 0);     // 4096 bytes
const DeviceLocation kMissing = Location(5, 3, 0);

// Bytes 0x40 to 0xFFF of the function get the pattern (offset * 7 + 3).
void FillPattern(emu::PciFunction& function) {
  for (uint32_t at = 0x40; at < function.configSize; ++at) {
    function.Set8(at, static_cast<uint8_t>(at * 7 + 3));
  }
}

class PciExpressAccessTest : public EmulatedLayer {};

TEST_F(PciExpressAccessTest, ByteRangesReadTheirDwordsAndTheBytesAround) {
  emu::PciFunction& nic = Function(1, 0, 0);
  FillPattern(nic);
  struct Case {
    uint32_t offset;
    uint32_t count;
    VekStatus status;
    unsigned accesses;  // reads that reach the function
  };
  const Case cases[] = {
      {0x60, 28, VEK_SUCCESS, 7},  // dwords 24 to 30
      {0x40, 6, VEK_SUCCESS, 2},   // dword 16, then bytes 4-5 from dword 17
      {0x41, 6, VEK_SUCCESS, 2},   // not on a dword: bytes 0x41-0x46 all the same
      {0x62, 2, VEK_SUCCESS, 1},
      {0xFFC, 4, VEK_SUCCESS, 1},
      {0xFFA, 6, VEK_SUCCESS, 2},
      {0x100, 0, VEK_SUCCESS, 0},
      {0xFFB, 6, VEK_INVALID_PARAMETER, 0},
      {0, 4097, VEK_INVALID_PARAMETER, 0},
      {0xFFFFFFFF, 2, VEK_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "offset 0x" << std::hex << c.offset << " count " << std::dec << c.count);
    std::vector<uint8_t> buffer(c.count + 4, 0xEE);
    unsigned before = nic.reads;
    EXPECT_EQ(VekReadPciExConfigspace(kNic, c.offset, c.count, buffer.data()), c.status);
    EXPECT_EQ(nic.reads - before, c.accesses);
    if (c.status != VEK_SUCCESS) continue;
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(buffer[i], nic.Get8(c.offset + i)) << i;
    EXPECT_EQ(buffer[c.count], 0xEE);
  }
  EXPECT_EQ(VekReadPciExConfigspace(kNic, 0, 4, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(PciExpressAccessTest, ARangePastTheFileReportsItsFirstFailure) {
  // A conventional function's file ends at 256 bytes: what it holds is read,
  // the rest reads 0, and the range is not a success.
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  FillPattern(lpc);
  std::vector<uint8_t> buffer(0x108, 0xEE);
  EXPECT_EQ(VekReadPciExConfigspace(kLpc, 0, 0x106, buffer.data()), VEK_INVALID_PCI_SLOT);
  for (uint32_t i = 0; i < 0x100; ++i) EXPECT_EQ(buffer[i], lpc.Get8(i)) << i;
  for (uint32_t i = 0x100; i < 0x106; ++i) EXPECT_EQ(buffer[i], 0) << i;
  uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(VekWritePciExConfigSpace(kLpc, 0x100, 4, bytes), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(VekWritePciExConfig16(kMissing, 0x40, 1), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

TEST_F(PciExpressAccessTest, SmallWritesTouchExactlyTheirBytes) {
  emu::PciFunction& nic = Function(1, 0, 0);
  // The last dword: a status byte whose bits clear on a written 1 beside
  // two bytes that take writes.
  nic.Set32(0xFFC, 0x0000FF00);
  nic.SetWriteOneToClear(0xFFC, 2, 0xFF00);
  nic.SetWritable(0xFFE, 2, 0xFFFF);

  EXPECT_EQ(VekWritePciExConfig16(kNic, 4095, 0x1234), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciExConfig8(kNic, 4096, 0x12), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(nic.writes.empty());

  EXPECT_EQ(VekWritePciExConfig16(kNic, 4094, 0xBEEF), VEK_SUCCESS);
  ASSERT_EQ(nic.writes.size(), 1u);
  EXPECT_EQ(nic.writes[0].offset, 4094u);
  EXPECT_EQ(nic.writes[0].width, 2u);
  EXPECT_EQ(nic.Get32(0xFFC), 0xBEEFFF00u);  // the status bits still set

  nic.writes.clear();
  EXPECT_EQ(VekWritePciExConfig8(kNic, 4095, 0x12), VEK_SUCCESS);
  ASSERT_EQ(nic.writes.size(), 1u);
  EXPECT_EQ(nic.writes[0].offset, 4095u);
  EXPECT_EQ(nic.Get32(0xFFC), 0x12EFFF00u);

  // A range with bytes before and after its whole dword.
  nic.SetWritable(0x200, 4, 0xFFFFFFFF);
  nic.SetWritable(0x204, 4, 0xFFFFFFFF);
  nic.SetWritable(0x208, 4, 0xFFFFFFFF);
  const uint8_t bytes[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  EXPECT_EQ(VekWritePciExConfigSpace(kNic, 0x202, sizeof(bytes), bytes), VEK_SUCCESS);
  EXPECT_EQ(nic.Get32(0x200), 0x22110000u);
  EXPECT_EQ(nic.Get32(0x204), 0x66554433u);
  EXPECT_EQ(nic.Get32(0x208), 0x00998877u);
}

TEST_F(PciExpressAccessTest, MaskedWritesTakeTheSelectedBytes) {
  emu::PciFunction& nic = Function(1, 0, 0);
  struct Case {
    uint8_t byteEnables;
    std::vector<emu::PciConfigAccess> expected;
  };
  const uint32_t value = 0x44332211;
  const Case cases[] = {
      {0xF, {{0x300, 0x44332211, 4}}},
      {0x3, {{0x300, 0x2211, 2}}},
      {0xC, {{0x302, 0x4433, 2}}},
      {0x1, {{0x300, 0x11, 1}}},
      {0x5, {{0x300, 0x11, 1}, {0x302, 0x33, 1}}},
      {0xE, {{0x301, 0x22, 1}, {0x302, 0x33, 1}, {0x303, 0x44, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byteEnables));
    nic.writes.clear();
    EXPECT_EQ(VekWritePciExConfigVariable(kNic, 0xC0, c.byteEnables, value), VEK_SUCCESS);
    ASSERT_EQ(nic.writes.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(nic.writes[i].offset, c.expected[i].offset);
      EXPECT_EQ(nic.writes[i].value, c.expected[i].value);
      EXPECT_EQ(nic.writes[i].width, c.expected[i].width);
    }
  }
  nic.writes.clear();
  EXPECT_EQ(VekWritePciExConfigVariable(kNic, 0xC0, 0, value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciExConfigVariable(kNic, 1024, 0xF, value), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(nic.writes.empty());

  nic.Set32(0x300, 0xA1B2C3D4);
  uint32_t read = 0;
  EXPECT_EQ(VekReadPciExConfigVariable(kNic, 0xC0, 0x6, &read), VEK_SUCCESS);
  EXPECT_EQ(read, 0x00B2C300u);
  EXPECT_EQ(VekReadPciExConfig32(kNic, 1024, &read), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadPciExConfig32(kNic, 1023, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciExConfig32(kNic, 1024, 0), VEK_INVALID_PARAMETER);
}

TEST_F(PciExpressAccessTest, WholeImagesStopAtTheFirstFailure) {
  std::vector<uint32_t> image(1025, 0xAB);
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, nullptr, 16), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, image.data(), 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, image.data(), 1025), VEK_INVALID_PARAMETER);

  emu::PciFunction& nic = Function(1, 0, 0);
  FillPattern(nic);
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, image.data(), 1024), VEK_SUCCESS);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(image[i], nic.Get32(4 * i)) << i;

  // The eleventh read fails: ten dwords are taken, the rest is zero, and
  // nothing more is read.
  emu::FaultRule rule;
  rule.call = "pread";
  rule.skip = 10;
  emu::FailConfigAccess(platform, nic, rule);
  unsigned before = nic.reads;
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, image.data(), 1024), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(nic.reads - before, 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(image[i], nic.Get32(4 * i)) << i;
  for (uint32_t i = 10; i < 1024; ++i) ASSERT_EQ(image[i], 0u) << i;
  EXPECT_EQ(image[1024], 0xABu);
  platform.faults.Clear();

  // A substitution shows in dword 0.
  ASSERT_EQ(VekSubstituteDeviceId(&kNic, 0x10D3, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekGetPciExDeviceInformation(kNic, image.data(), 4), VEK_SUCCESS);
  EXPECT_EQ(image[0], 0x10D3u << 16 | VEK_MAKER_PCI_VENDOR_ID);
}

TEST_F(PciExpressAccessTest, TheModulesWordIsReadWithoutTheHelperDriver) {
  emu::PciFunction& nic = Function(1, 0, 0);
  FillPattern(nic);
  for (uint32_t offset : {0x62u, 0x72u, 0xAAu, 0xB2u, 0xC8u, 0x63u, 0x190u}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(_VekReadPciExWordAt(kNic, offset), nic.Get16(offset));
  }
  EXPECT_EQ(_VekReadPciExWordAt(kMissing, 0x62), 0u);
  EXPECT_EQ(_VekReadPciExWordAt(kNic, 4095), 0u);

  nic.SetWritable(0xC8, 2, 0xFFFF);
  EXPECT_EQ(_VekWritePciExWordAt(kNic, 0xC8, 0x0A0B), VEK_SUCCESS);
  EXPECT_EQ(nic.Get16(0xC8), 0x0A0B);

  // The same through an adapter's handle.
  auto adapter = std::make_unique<AdapterStructure>();
  adapter->Location = kNic;
  EXPECT_EQ(_VekReadPciExWord(adapter.get(), 0xB2), nic.Get16(0xB2));
  EXPECT_EQ(_VekWritePciExWord(adapter.get(), 0xC8, 0x0C0D), VEK_SUCCESS);
  EXPECT_EQ(nic.Get16(0xC8), 0x0C0D);
  EXPECT_EQ(_VekReadPciExWord(nullptr, 0xB2), 0u);
  EXPECT_EQ(_VekWritePciExWord(nullptr, 0xC8, 1), VEK_INVALID_PARAMETER);
}

TEST_F(PciExpressAccessTest, PciExpressFunctionsAreTheOnesWithTheCapability) {
  EXPECT_EQ(VekIsPciExAdapter(&kNic), VEK_SUCCESS);
  EXPECT_EQ(VekIsPciExAdapter(&kLpc), VEK_PCI_CAPABILITY_NOT_FOUND);
  EXPECT_EQ(VekIsPciExAdapter(&kMissing), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(VekIsPciExAdapter(nullptr), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(_VekIsMultiFunctionDevice(kNic));
  EXPECT_FALSE(_VekIsMultiFunctionDevice(Location(1, 0, 1)));
  EXPECT_FALSE(_VekIsMultiFunctionDevice(kMissing));
}

class HelperDriverPciExpressTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "helper-driver", {}, &error)) << error;
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    ASSERT_EQ(Global_OsVariables.DriverMode, 1);
    driver = emu::HelperDriverModel::Of(platform);
  }
  std::shared_ptr<emu::HelperDriverModel> driver;
};

TEST_F(HelperDriverPciExpressTest, BytesAroundWholeDwordsGoThroughTheByteRequests) {
  emu::PciFunction& nic = Function(1, 0, 0);
  FillPattern(nic);
  size_t dwordReads = driver->CountOf(0x802, 4);
  uint8_t buffer[6] = {};
  EXPECT_EQ(VekReadPciExConfigspace(kNic, 0x40, sizeof(buffer), buffer), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x802, 4), dwordReads + 1);
  EXPECT_EQ(driver->CountOf(0x804, 12), 2u);
  for (uint32_t i = 0; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], nic.Get8(0x40 + i)) << i;

  nic.SetWritable(0xFFE, 2, 0xFFFF);
  EXPECT_EQ(VekWritePciExConfig16(kNic, 4094, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x804, 13), 2u);
  EXPECT_EQ(nic.Get16(0xFFE), 0xBEEF);
  EXPECT_EQ(_VekReadPciExWordAt(kNic, 0xFFE), 0xBEEF);
}

}  // namespace
}  // namespace vektest
