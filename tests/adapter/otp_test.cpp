// OTP: the public functions' checks against the geometry and the bits
// already programmed, and the generic operations, over the test adapter's
// OTP block (256 bytes of 4-byte units, a lock bit per 8 bytes).

#include <string.h>

#include <functional>
#include <sstream>

#include "tests/adapter/generic_fixture.h"

namespace vektest {
namespace {

class OtpTest : public GenericAdapterTest {
 public:
  void Program(uint32_t unit, uint32_t value) { otp->units[unit] = value; }
  void Lock(uint32_t block) { otp->locked[block] = true; }
  size_t OtpAccesses() const {
    size_t n = 0;
    for (const emu::RegisterAccess& a : adapter->registers().log) {
      n += a.offset >= emu::kTestAdapterOtp && a.offset < emu::kTestAdapterOtp + 0x10 ? 1 : 0;
    }
    return n;
  }
};

TEST_F(OtpTest, TheChecksComeBeforeTheModuleIsAsked) {
  struct Case {
    const char* what;
    std::function<VekStatus(VekAdapterHandle)> call;
    VekStatus status;
    bool reachesOtp;  // whether any OTP register is accessed
  };
  const Case cases[] = {
      {"read at offset 2",
       [](VekAdapterHandle h) {
         uint32_t v;
         return VekReadOtp32(h, 2, &v);
       },
       1, false},
      {"write at offset 2", [](VekAdapterHandle h) { return VekWriteOtp32(h, 2, 1); }, 1, false},
      {"read past the end",
       [](VekAdapterHandle h) {
         uint32_t v;
         return VekReadOtp32(h, 256, &v);
       },
       1, true},
      {"lock bit past the end",
       [](VekAdapterHandle h) {
         uint8_t v;
         return VekGetOtpLockBit(h, 256, &v);
       },
       1, true},
      {"lock bits without their length",
       [](VekAdapterHandle h) {
         uint8_t data[256], locks[32];
         uint32_t length = 256;
         return VekReadOtp(h, data, &length, locks, nullptr);
       },
       1, false},
      {"a read without room for the whole OTP",
       [](VekAdapterHandle h) {
         uint8_t data[256];
         uint32_t length = 255;
         return VekReadOtp(h, data, &length, nullptr, nullptr);
       },
       VEK_NOT_ENOUGH_SPACE, true},
      {"too few lock bits",
       [](VekAdapterHandle h) {
         uint8_t data[256], locks[32];
         uint32_t length = 256, lockLength = 31;
         return VekReadOtp(h, data, &length, locks, &lockLength);
       },
       VEK_NOT_ENOUGH_SPACE, true},
      {"a write of the whole OTP",
       [](VekAdapterHandle h) {
         uint8_t data[256] = {};
         uint32_t length = 256;
         return VekWriteOtp(h, data, &length, nullptr, nullptr);
       },
       VEK_NOT_ENOUGH_SPACE, true},
      {"a write of all but the last 8 bytes",
       [](VekAdapterHandle h) {
         uint8_t data[248] = {};
         uint32_t length = 248;
         return VekWriteOtp(h, data, &length, nullptr, nullptr);
       },
       VEK_SUCCESS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = OtpAccesses();
    EXPECT_EQ(c.call(handle), c.status);
    EXPECT_EQ(OtpAccesses() > before, c.reachesOtp);
  }
}

TEST_F(OtpTest, AProgrammedBitOrALockIsNeverUndone) {
  Program(1, 0xFF);
  struct Case {
    uint32_t current;
    uint32_t value;
    VekStatus status;
    bool written;
  };
  for (const Case& c :
       {Case{0xFF, 0xFF, VEK_SUCCESS, false}, Case{0xFF, 0x0F, VEK_OTP_CANNOT_UPDATE, false},
        Case{0x0F, 0xFF, VEK_SUCCESS, true}}) {
    SCOPED_TRACE(c.value);
    otp->units[1] = c.current;
    unsigned writes = otp->unitWrites;
    EXPECT_EQ(VekWriteOtp32(handle, 4, c.value), c.status);
    EXPECT_EQ(otp->unitWrites - writes, c.written ? 1u : 0u);
    EXPECT_EQ(otp->units[1], c.written ? c.value : c.current);
  }

  Lock(3);
  struct LockCase {
    uint32_t offset;  // a byte of the block
    uint8_t value;
    VekStatus status;
    bool lockedAfter;
  };
  for (const LockCase& c :
       {LockCase{24, 1, VEK_SUCCESS, true}, LockCase{31, 0, VEK_OTP_CANNOT_UPDATE, true},
        LockCase{40, 2, VEK_SUCCESS, false}, LockCase{40, 0, VEK_SUCCESS, false},
        LockCase{41, 1, VEK_SUCCESS, true}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(VekSetOtpLockBit(handle, c.offset, c.value), c.status);
    EXPECT_EQ(otp->locked[c.offset / 8], c.lockedAfter);
  }
  uint8_t lock = 0;
  EXPECT_EQ(VekGetOtpLockBit(handle, 42, &lock), VEK_SUCCESS);
  EXPECT_EQ(lock, 1u);
}

TEST_F(OtpTest, DataAndLockBitsGoOutAndComeBackLittleEndian) {
  uint8_t data[248];
  for (uint32_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<uint8_t>(i + 1);
  uint8_t locks[32] = {};
  locks[1] = 1;  // the block of bytes 8-15
  uint32_t length = sizeof(data), lockLength = 32;
  ASSERT_EQ(VekWriteOtp(handle, data, &length, locks, &lockLength), VEK_SUCCESS);
  EXPECT_EQ(length, 248u);
  EXPECT_EQ(lockLength, 31u);  // the last block lies in the 8 bytes kept back
  EXPECT_EQ(otp->units[0], 0x04030201u);
  EXPECT_EQ(otp->units[61], 0xF8F7F6F5u);
  EXPECT_EQ(otp->units[62], 0u);
  EXPECT_FALSE(otp->locked[0]);
  EXPECT_TRUE(otp->locked[1]);

  uint8_t back[256] = {};
  uint8_t backLocks[32] = {};
  length = sizeof(back);
  lockLength = 32;
  ASSERT_EQ(VekReadOtp(handle, back, &length, backLocks, &lockLength), VEK_SUCCESS);
  EXPECT_EQ(length, 256u);
  EXPECT_EQ(lockLength, 32u);
  EXPECT_EQ(memcmp(back, data, sizeof(data)), 0);
  EXPECT_EQ(backLocks[1], 1u);
  EXPECT_EQ(backLocks[2], 0u);

  // The locked block refuses the next write; the walk stops there.
  length = 16;
  data[8] = 0xFF;
  EXPECT_EQ(VekWriteOtp(handle, data, &length, nullptr, nullptr), VEK_OTP_ACCESS_FAILED);
  EXPECT_EQ(length, 8u);
}

TEST_F(OtpTest, AvailableSpaceIsTheFirstBlankRunOutsideLockedBlocks) {
  struct Case {
    const char* what;
    std::function<void(OtpTest&)> prepare;
    uint32_t size;
  };
  const Case cases[] = {
      {"blank", [](OtpTest&) {}, 240},
      {"first unit programmed", [](OtpTest& t) { t.Program(0, 1); }, 236},
      {"first block locked", [](OtpTest& t) { t.Lock(0); }, 232},
      {"a locked block ends the run", [](OtpTest& t) { t.Lock(5); }, 40},
      {"a programmed unit ends the run", [](OtpTest& t) { t.Program(3, 0x80); }, 12},
      {"all programmed", [](OtpTest& t) { std::fill(t.otp->units.begin(), t.otp->units.end(), 1); },
       0},
      {"only the last 16 bytes blank",
       [](OtpTest& t) { std::fill(t.otp->units.begin(), t.otp->units.end() - 4, 1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(otp->units.begin(), otp->units.end(), 0);
    std::fill(otp->locked.begin(), otp->locked.end(), false);
    c.prepare(*this);
    uint32_t size = 99;
    EXPECT_EQ(VekGetAvailableOtpSize(handle, &size), VEK_SUCCESS);
    EXPECT_EQ(size, c.size);
  }
}

TEST_F(OtpTest, WithoutOtpTheInformationIsLeftAlone) {
  otp->spec.available = false;
  OtpInfo info = {9, 9, 9, 9};
  EXPECT_EQ(VekGetOtpInfoStructure(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.AccessUnitSizeInBytes, 9);
  uint32_t value = 0;
  EXPECT_EQ(VekReadOtp32(handle, 0, &value), VEK_FEATURE_NOT_ENABLED_IN_HW);
  EXPECT_EQ(VekGetAvailableOtpSize(handle, &value), VEK_FEATURE_NOT_ENABLED_IN_HW);
  EXPECT_EQ(VekGetOtpSize(handle, &value), VEK_FEATURE_NOT_ENABLED_IN_HW);
  otp->spec.available = true;
  EXPECT_EQ(VekGetOtpInfoStructure(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.SizeInAccessUnits, 64);
  EXPECT_EQ(info.AccessUnitsPerLockBit, 2);
}

// Other geometries, each on an OTP block of its own size.
struct Geometry {
  uint16_t units;
  uint8_t unitsPerLock;
};

// Test names carry the geometry: "units2_perLock2".
void PrintTo(const Geometry& g, std::ostream* out) {
  *out << "units" << g.units << "_perLock" << static_cast<unsigned>(g.unitsPerLock);
}

class OtpGeometryTest : public OtpTest, public ::testing::WithParamInterface<Geometry> {
 public:
  emu::TestAdapterOtpConfig OtpConfig() const override {
    emu::TestAdapterOtpConfig spec;
    spec.sizeInUnits = GetParam().units;
    spec.unitsPerLockBit = GetParam().unitsPerLock;
    return spec;
  }
  void SetUp() override {
    OtpTest::SetUp();
    if (HasFatalFailure()) return;
    profile->otpGeometry = {4, GetParam().units, GetParam().unitsPerLock, 10};
    profile->Install();
  }
};

TEST_P(OtpGeometryTest, SmallOtpAndWideLockBlocks) {
  const Geometry g = GetParam();
  uint32_t size = 99;
  EXPECT_EQ(VekGetOtpSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 4u * g.units);
  uint32_t available = 99;
  EXPECT_EQ(VekGetAvailableOtpSize(handle, &available), VEK_SUCCESS);
  EXPECT_EQ(available, size > 16 ? size - 16 : 0);
  // A write never reaches beyond all but the last 8 bytes.
  uint8_t data[16] = {0xAA, 0xAA, 0xAA, 0xAA};
  uint32_t length = size > 8 ? 4 : size;
  EXPECT_EQ(VekWriteOtp(handle, data, &length, nullptr, nullptr),
            size > 8 ? VEK_SUCCESS : VEK_NOT_ENOUGH_SPACE);
  if (g.units >= 64 && g.unitsPerLock == 64) {
    Lock(0);  // bytes 0-255: the run is 256-495
    EXPECT_EQ(VekGetAvailableOtpSize(handle, &available), VEK_SUCCESS);
    EXPECT_EQ(available, 240u);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, OtpGeometryTest,
                         ::testing::Values(Geometry{2, 2}, Geometry{4, 2}, Geometry{128, 64}),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

TEST_F(OtpTest, AGeometryWithoutLockBlocksIsRefused) {
  profile->otpGeometry = {4, 64, 0, 10};
  profile->Install();
  uint8_t data[256], locks[32];
  uint32_t length = 256, lockLength = 32;
  EXPECT_EQ(VekReadOtp(handle, data, &length, locks, &lockLength), 1u);
  EXPECT_EQ(VekWriteOtp(handle, data, &length, locks, &lockLength), 1u);
  uint32_t size = 99;
  EXPECT_EQ(VekGetAvailableOtpSize(handle, &size), 1u);
  EXPECT_EQ(size, 0u);
  // Without lock bits asked for, the data still reads.
  EXPECT_EQ(VekReadOtp(handle, data, &length, nullptr, nullptr), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
