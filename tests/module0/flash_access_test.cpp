// The flash access register's road: the bit-bang hooks' request and grant
// (a grant that never comes stops the engine before a command goes out),
// the serial identification through them, and the whole-flash erase with
// its busy bit, on a serial part behind FLA.

#include "emulator/nic/gelda/gelda_fla_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class FlashAccessTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga06-copper@02:04.0"}; }
  void SetUp() override {
    GeldaTest::SetUp();
    auto device = Device(2, 4, 0);
    emu::SpiNorPart conf = emu::SpiNorPreset("202014");
    part = std::make_shared<emu::SpiNorFlash>(device->registers().clock(), conf);
    fla = std::make_shared<emu::GeldaFlaModel>(*device, part);
    device->behaviours.insert(device->behaviours.begin(), fla);
    ASSERT_EQ(Open(0x70000000, Location(2, 4, 0)), VEK_SUCCESS);
  }
  uint32_t Fla() { return Device(2, 4, 0)->CommonRead(0x1C); }
  std::shared_ptr<emu::SpiNorFlash> part;
  std::shared_ptr<emu::GeldaFlaModel> fla;
};

TEST_F(FlashAccessTest, TheSerialPartIsIdentifiedThroughTheGrantedLines) {
  EXPECT_EQ(Adapter()->Flash.BeginHook, _VekGeldaSerialFlashEnableBitInterface);
  EXPECT_EQ(_VekSerialGetFlashInformation(Adapter()), VEK_SUCCESS);
  EXPECT_NE(Adapter()->Flash.Populated, 0);
  EXPECT_GT(part->Count(0x9F), 0u);
  uint32_t value = 0;
  ASSERT_EQ(VekReadMacRegister32(handle, 0x1C, &value), VEK_SUCCESS);
  EXPECT_EQ(value & (1u << 4), 0u);  // the request is back at rest
}

TEST_F(FlashAccessTest, AGrantThatNeverComesStopsTheEngine) {
  fla->neverGranted = true;
  uint64_t before = NowMs();
  EXPECT_EQ(_VekGeldaSerialFlashEnableBitInterface(handle), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowMs() - before, 1000u);  // 10,000 polls, 100 us apart
  uint32_t value = 0;
  ASSERT_EQ(VekReadMacRegister32(handle, 0x1C, &value), VEK_SUCCESS);
  EXPECT_EQ(value & (1u << 4), 0u);  // request withdrawn
  size_t commands = part->log.size();
  EXPECT_NE(_VekSerialGetFlashInformation(Adapter()), VEK_SUCCESS);
  EXPECT_EQ(part->log.size(), commands);  // nothing clocked into lines it does not own
}

TEST_F(FlashAccessTest, TheWholeFlashEraseWaitsForTheBusyBit) {
  part->array.Load(0x100, {0x12, 0x34});
  uint32_t eecd = 0;
  ASSERT_EQ(VekReadMacRegister32(handle, 0x10, &eecd), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaRegisterSetEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_EQ(part->array.Read(0x100), 0xFF);
  EXPECT_EQ(fla->wholeErases, 1u);

  fla->busyForever = true;
  uint64_t before = NowMs();
  EXPECT_EQ(_VekGeldaRegisterSetEraseFlashImage(handle), VEK_FLASH_WRITE_FAILED);
  EXPECT_GE(NowMs() - before, 100000u);
  uint32_t after = 0;
  ASSERT_EQ(VekReadMacRegister32(handle, 0x10, &after), VEK_SUCCESS);
  EXPECT_EQ(after & 0x30, eecd & 0x30);  // the write-enable field as it was
}

TEST_F(FlashAccessTest, TheWriteEnableField) {
  uint32_t eecd = 0;
  EXPECT_EQ(_VekGeldaEnableFlashWrites(handle), VEK_SUCCESS);
  ASSERT_EQ(VekReadMacRegister32(handle, 0x10, &eecd), VEK_SUCCESS);
  EXPECT_EQ(eecd & 0x30, 0x20u);
  EXPECT_EQ(_VekGeldaDisableFlashWrites(handle), VEK_SUCCESS);
  ASSERT_EQ(VekReadMacRegister32(handle, 0x10, &eecd), VEK_SUCCESS);
  EXPECT_EQ(eecd & 0x30, 0x10u);
}

}  // namespace
}  // namespace geldatest
