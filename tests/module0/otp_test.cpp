// The ga20 generation's OTP on the emulated one-way cells: the information,
// the write that checks before each pulse and withdraws its key, the ready
// time-out, the lock-bit index and the shadow-RAM copy of an image.

#include "emulator/nic/gelda/gelda_otp_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

class OtpTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf = Preset("ga04-copper", 2, 0);
    conf.deviceId = GELDA_DEV_GA20_1533;  // the ga20 generation
    return {conf};
  }
  void SetUp() override {
    GeldaTest::SetUp();
    auto device = Device();
    otp = std::make_shared<emu::GeldaOtpModel>(*device);
    device->behaviours.insert(device->behaviours.begin(), otp);
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    ASSERT_EQ(Adapter()->MacType, 68u);
  }
  std::shared_ptr<emu::GeldaOtpModel> otp;
};

TEST_F(OtpTest, TheInformationAndTheReads) {
  const OtpInfo& info = Adapter()->Otp;
  EXPECT_EQ(info.AccessUnitSizeInBytes, 4);
  EXPECT_EQ(info.SizeInAccessUnits, 64);
  EXPECT_EQ(info.AccessUnitsPerLockBit, 2);
  EXPECT_EQ(info.OneBitWriteTimeoutUs, 10u);
  otp->dwords[5] = 0x12345678;
  uint32_t value = 0;
  EXPECT_EQ(_VekGa20ReadOtp32(handle, 22, &value), VEK_SUCCESS);  // rounded down to 20
  EXPECT_EQ(value, 0x12345678u);
  otp->locks[2] = true;
  uint8_t bit = 0;
  EXPECT_EQ(_VekGa20GetOtpLockBit(handle, 20, &bit), VEK_SUCCESS);  // lock index 2: 0x12228
  EXPECT_EQ(bit, 1);
  EXPECT_EQ(_VekGa20GetOtpLockBit(handle, 24, &bit), VEK_SUCCESS);
  EXPECT_EQ(bit, 0);
  otp->protection = true;
  uint32_t status = 0;
  EXPECT_EQ(_VekGa20GetOtpProtectionStatus(handle, &status), VEK_SUCCESS);
  EXPECT_EQ(status, 1u);
  uint8_t available = 0;
  EXPECT_EQ(_VekGa20IsOtpAvailable(handle, &available), VEK_SUCCESS);
  EXPECT_EQ(available, 1);
}

TEST_F(OtpTest, AWriteChecksFirstAndWithdrawsItsKey) {
  otp->dwords[3] = 0x0000FFFF;
  EXPECT_EQ(_VekGa20WriteOtp32(handle, 12, 0x0000FFFF), VEK_SUCCESS);
  EXPECT_EQ(otp->pulses, 0u);  // already there: no pulse
  EXPECT_EQ(Device()->Peek(0x12324), 0u);

  EXPECT_EQ(_VekGa20WriteOtp32(handle, 12, 0x00FFFFFF), VEK_SUCCESS);
  EXPECT_EQ(otp->dwords[3], 0x00FFFFFFu);
  EXPECT_EQ(otp->pulses, 1u);

  // A bit that can no longer go back to 0: ten pulses, then the failure.
  EXPECT_EQ(_VekGa20WriteOtp32(handle, 12, 0x00FF0000), VEK_OTP_ACCESS_FAILED);
  EXPECT_EQ(otp->pulses, 11u);
  uint32_t control = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, 0x12324, &control), VEK_SUCCESS);
  EXPECT_EQ(control & ~0x5u, 0u);  // the key withdrawn

  // A controller that never gets ready: no pulse at all.
  otp->neverReady = true;
  unsigned pulses = otp->pulses;
  EXPECT_EQ(_VekGa20WriteOtp32(handle, 40, 1), VEK_OTP_ACCESS_FAILED);
  EXPECT_EQ(otp->pulses, pulses);
  EXPECT_EQ(_VekGa20PoolOnOtpWriteState(handle, 5, 1, 0, 5), VEK_OTP_ACCESS_FAILED);
}

TEST_F(OtpTest, LockBitsArePermanentAndIndexedByEightBytes) {
  EXPECT_EQ(_VekGa20SetOtpLockBit(handle, 20, 1), VEK_SUCCESS);
  EXPECT_TRUE(otp->locks[2]);
  EXPECT_FALSE(otp->locks[1]);
  EXPECT_EQ(_VekGa20WriteOtp32(handle, 16, 0xFF), VEK_OTP_ACCESS_FAILED);  // dword 4, locked
  EXPECT_EQ(otp->dwords[4], 0u);
}

TEST_F(OtpTest, TheShadowRamTakesImagesUpTo2048Words) {
  std::vector<uint8_t> image(4098, 0x11);
  EXPECT_EQ(_VekGa20WriteOtpToShadowRam(handle, image.data(), 4098), VEK_INVALID_PARAMETER);
  EXPECT_EQ(otp->shadowWrites, 0u);
  image[0] = 0x34;
  image[1] = 0x12;
  EXPECT_EQ(_VekGa20WriteOtpToShadowRam(handle, image.data(), 4097), VEK_SUCCESS);
  EXPECT_EQ(otp->shadowRam[0], 0x1234);
  EXPECT_EQ(otp->shadowRam[0x7FF], 0x1111);
  EXPECT_EQ(otp->shadowWrites, 2u * 0x800);
  // A short image: the rest is cleared.
  EXPECT_EQ(_VekGa20WriteOtpToShadowRam(handle, image.data(), 4), VEK_SUCCESS);
  EXPECT_EQ(otp->shadowRam[2], 0);
  otp->srwrNeverDone = true;
  EXPECT_EQ(_VekGa20WriteShadowRam16(handle, 1, 2), VEK_INVALID_ADAPTER_HANDLE);
}

}  // namespace
}  // namespace geldatest
