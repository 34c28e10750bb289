// The configuration EEPROM of an external PHY, over the shared model of such
// a PHY on the test adapter's two-wire bus or management bus: finding the
// PHY, bytes, images with their ownership breaks, erase, reload and the
// version texts; and the qa07 PHY's version.

#include "tests/adapter/nvm_fixture.h"

namespace vektest {
namespace {

using emu::PhyEepromCommand;

std::vector<uint8_t> gProgress;
void Progress(uint8_t percent) { gProgress.push_back(percent); }

class PhyEepromTest : public NvmAdapterTest {
 public:
  void SetUp() override {
    NvmAdapterTest::SetUp();
    gProgress.clear();
  }
};

TEST_F(PhyEepromTest, ThePhyIsFoundOnTheTwoWireBus) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  PhyEepromInfo info = {};
  EXPECT_EQ(VekGetPhyEepromInfo(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(block->i2cFrames, 1u) << "the usual address first";
  EXPECT_EQ(info.Size, 0xFFFFu);
  EXPECT_EQ(info.Present, 1);
  EXPECT_EQ(handle->Phy.NvmDeviceAddress, 0xBEu);
  EXPECT_EQ(VekGetPhyAddress(handle), 0xBEu);
  (void)model;
}

TEST_F(PhyEepromTest, ThePhyAtAnotherAddressIsFoundByTheScan) {
  AddEepromPhyOnI2c(0x20);
  EXPECT_EQ(_VekCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_EQ(block->i2cFrames, 1u + 17u) << "0xBE, then 0, 2, ..., 0x20";
  EXPECT_EQ(handle->Phy.NvmDeviceAddress, 0x20u);
  // The register operations now reach it.
  uint16_t id = 0;
  EXPECT_EQ(VekReadPhyRegister16(handle, 0, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x03E5);
}

TEST_F(PhyEepromTest, NoPhyOnTheManagementBus) {
  AddEepromPhyOnMdio(40, 3);  // nowhere on the bus
  unsigned before = phy->mdioAccesses;
  EXPECT_EQ(_VekCortinaDetectMdioPhyEeprom(handle), VEK_INVALID_PARAMETER);
  EXPECT_EQ((phy->mdioAccesses - before) / 2, 33u) << "the current address, then 0 to 31";
  EXPECT_EQ(VekGetPhyAddress(handle), 31u);
  EXPECT_EQ(handle->Phy.Eeprom.Present, 0);
}

TEST_F(PhyEepromTest, ThePhyOnTheManagementBusAndItsRegisters) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnMdio(5, 0);
  EXPECT_EQ(_VekCortinaDetectMdioPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.NvmDeviceAddress, 5u);
  VekSetPhyAddress(handle, 9);
  model->eeprom[0x33] = 0x77;
  uint8_t byte = 0;
  EXPECT_EQ(VekReadPhyEeprom8(handle, 0x33, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x77) << "the routers go to the recorded address";
  EXPECT_EQ(VekWritePhyEeprom8(handle, 0x34, 0x88), VEK_SUCCESS);
  EXPECT_EQ(model->eeprom[0x34], 0x88);
}

TEST_F(PhyEepromTest, BytesAndTheDoneBitThatNeverComes) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  model->eeprom[0x1234] = 0x42;
  uint8_t byte = 0;
  EXPECT_EQ(VekReadPhyEeprom8(handle, 0x1234, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x42);
  EXPECT_EQ(VekWritePhyEeprom8(handle, 0x10, 0x99), VEK_SUCCESS);
  EXPECT_EQ(model->eeprom[0x10], 0x99);
  EXPECT_EQ(phy->flashAcquisitions, 2u);
  EXPECT_EQ(phy->flashReleases, 2u);
  model->doneNever = true;
  uint64_t start = NowMs();
  EXPECT_EQ(VekReadPhyEeprom8(handle, 0, &byte), VEK_EEPROM_READ_FAILED);
  EXPECT_EQ(NowMs() - start, 500u) << "501 reads, 1 ms apart";
  EXPECT_EQ(VekWritePhyEeprom8(handle, 0, 1), VEK_EEPROM_WRITE_FAILURE);
  EXPECT_EQ(phy->flashAcquisitions, phy->flashReleases);
  // An erase writes 0 to byte 0 and nothing else.
  model->doneNever = false;
  model->log.clear();
  EXPECT_EQ(VekErasePhyEeprom(handle), VEK_SUCCESS);
  ASSERT_EQ(model->log.size(), 1u);
  EXPECT_TRUE(model->log[0].write);
  EXPECT_EQ(model->log[0].address, 0);
  EXPECT_EQ(model->log[0].data, 0);
}

TEST_F(PhyEepromTest, AnImageWriteMarksByteZeroInvalidUntilTheEnd) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  std::vector<uint8_t> image(1000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(VekWritePhyEepromImage(handle, image.data(), 1000, 0, Progress), VEK_SUCCESS);
  std::vector<PhyEepromCommand> writes, reads;
  for (const PhyEepromCommand& c : model->log) (c.write ? writes : reads).push_back(c);
  ASSERT_EQ(writes.size(), 1001u);
  EXPECT_EQ(writes.front().address, 0);
  EXPECT_EQ(writes.front().data, 0) << "byte 0 zeroed first";
  for (uint16_t i = 1; i < 1000; ++i) EXPECT_EQ(writes[i].address, i);
  EXPECT_EQ(writes.back().address, 0);
  EXPECT_EQ(writes.back().data, 1) << "and written last";
  // Every byte read back: bytes 1 on before byte 0 is written, byte 0 after.
  ASSERT_EQ(reads.size(), 1000u);
  EXPECT_EQ(reads.front().address, 1);
  EXPECT_EQ(reads.back().address, 0);
  EXPECT_EQ(model->log[model->log.size() - 2].address, 0);
  EXPECT_TRUE(model->log[model->log.size() - 2].write);
  EXPECT_EQ(std::vector<uint8_t>(model->eeprom.begin(), model->eeprom.begin() + 1000), image);
  EXPECT_EQ(gProgress, (std::vector<uint8_t>{25, 51, 76, 100}));
  EXPECT_EQ(phy->flashAcquisitions, 3u)
      << "given back after byte 512 of the write and of the read-back";
  EXPECT_EQ(phy->flashReleases, 3u);
  EXPECT_EQ(model->regs[0x0011], 0);
  EXPECT_EQ(model->regs[0x0014], 0xD232);
  EXPECT_EQ(model->reloads, 1u);
}

TEST_F(PhyEepromTest, AFailedImageWriteStillCleansUp) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  model->eeprom[0] = 0x5A;
  std::vector<uint8_t> image(1000, 0x11);
  ASSERT_EQ(_VekCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  // The re-acquisition after byte 512 is refused.
  phy->failAcquisition = 2;
  EXPECT_EQ(_VekCortinaWritePhyEepromImage(handle, image.data(), 1000, 0, Progress),
            VEK_RESOURCE_BUSY);
  EXPECT_EQ(model->eeprom[0], 0) << "the image stays marked invalid";
  EXPECT_EQ(model->eeprom[513], 0xFF);
  EXPECT_EQ(model->regs[0x0011], 0);
  EXPECT_EQ(model->regs[0x0014], 0xD232);
  EXPECT_EQ(model->reloads, 0u);
  EXPECT_EQ(gProgress.back(), 100);
  // Nothing to write: refused before anything is touched.
  model->log.clear();
  EXPECT_EQ(_VekCortinaWritePhyEepromImage(handle, image.data(), 0, 0, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_TRUE(model->log.empty());
}

// A write command that ends without storing its byte: the image fails with
// the write's failure and is not reloaded, whether the byte is one of the
// body (byte 0 then stays blank, the image invalid) or byte 0 itself.
TEST_F(PhyEepromTest, AnImageWithAByteThatDidNotTakeFails) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  std::vector<uint8_t> image(1000, 0x11);
  model->eeprom[0] = 0x5A;
  model->unwritable = {700};
  EXPECT_EQ(VekWritePhyEepromImage(handle, image.data(), 1000, 0, nullptr),
            VEK_EEPROM_WRITE_FAILURE);
  EXPECT_EQ(model->eeprom[0], 0) << "the image stays marked invalid";
  EXPECT_EQ(model->regs[0x0011], 0);
  EXPECT_EQ(model->regs[0x0014], 0xD232);
  EXPECT_EQ(phy->flashAcquisitions, phy->flashReleases);

  model->unwritable = {0};
  EXPECT_EQ(VekWritePhyEepromImage(handle, image.data(), 1000, 0, nullptr),
            VEK_EEPROM_WRITE_FAILURE);
  EXPECT_EQ(model->eeprom[700], 0x11);
  EXPECT_EQ(model->reloads, 0u);
  EXPECT_EQ(phy->flashAcquisitions, phy->flashReleases);
}

TEST_F(PhyEepromTest, AnImageReadGivesOwnershipBackEvery512Bytes) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  for (size_t i = 0; i < 1000; ++i) model->eeprom[i] = static_cast<uint8_t>(i * 3);
  std::vector<uint8_t> buffer(1000);
  ASSERT_EQ(_VekCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekCortinaReadPhyEepromImage(handle, buffer.data(), 1000, Progress), VEK_SUCCESS);
  EXPECT_EQ(buffer, std::vector<uint8_t>(model->eeprom.begin(), model->eeprom.begin() + 1000));
  EXPECT_EQ(phy->flashAcquisitions, 3u) << "given back after bytes 0 and 512";
  EXPECT_EQ(phy->flashReleases, 3u);
  EXPECT_EQ(gProgress, (std::vector<uint8_t>{0, 25, 51, 76}));
}

TEST_F(PhyEepromTest, VersionTexts) {
  std::shared_ptr<emu::EepromPhy> model = AddEepromPhyOnI2c(0xBE);
  model->version = 0x1234;
  char text[16] = "untouched";
  EXPECT_EQ(VekGetPhyFirmwareVersionExString(handle, 0, text, sizeof text), VEK_SUCCESS);
  EXPECT_STREQ(text, "1.2.34");
  PhyFirmwareVersionRecord version = {};
  version.Field[3] = 0x80000007;
  EXPECT_EQ(VekGetPhyFirmwareVersionEx(handle, 0, &version), VEK_SUCCESS);
  EXPECT_EQ(version.Field[0], 0x80000001u);
  EXPECT_EQ(version.Field[2], 0x80000034u);
  EXPECT_EQ(version.Field[3], 7u);
  EXPECT_EQ(VekGetPhyFirmwareVersionEx(handle, 1, &version), VEK_INVALID_PARAMETER);
  char small[4] = {};
  EXPECT_EQ(VekGetPhyFirmwareVersionExString(handle, 0, small, sizeof small), VEK_NOT_ENOUGH_SPACE);
  EXPECT_STREQ(small, "1.2");
  // A version that cannot be read is no text, and says so.
  model->failAfterAccesses = 0;
  strcpy(text, "untouched");
  EXPECT_EQ(VekGetPhyFirmwareVersionExString(handle, 0, text, sizeof text), VEK_HARDWARE_FAILURE);
  EXPECT_STREQ(text, "untouched");

  // The qa07 PHY: three vendor registers.
  auto qa07 = std::make_shared<emu::Clause45Phy>();
  emu::AddVersionRegisters(*qa07, 0x0102, 0x0031, 0x0007);
  block->mdio.Attach(2, qa07);
  phy.reset();
  phy = std::make_unique<test_support::PhyProfile>(handle, block, test_support::PhyKind::kQa07, 2);
  EXPECT_EQ(VekGetPhyFirmwareVersionExString(handle, 0, text, sizeof text), VEK_SUCCESS);
  EXPECT_STREQ(text, "1.2.3.1.7");
  EXPECT_EQ(VekGetPhyFirmwareVersionExString(handle, 2, text, sizeof text), VEK_INVALID_PARAMETER);
  block->mdioEngine.faults.absentIsError = true;
  qa07->failAfterAccesses = 0;
  EXPECT_NE(VekGetPhyFirmwareVersionEx(handle, 0, &version), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
