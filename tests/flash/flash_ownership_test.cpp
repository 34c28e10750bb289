// Flash ownership as a pair of flags over the module's semaphore
// operations, and the module functions' id limits and checks.

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

class FlashOwnershipTest : public FlashTest {
 public:
  void SetUp() override {
    FlashTest::SetUp();
    emu::TestAdapterFlashConfig spec;
    spec.flswSize = 0x10000;
    spec.semaphore = true;
    OpenFlash(spec, FlashRoad::kFlsw);
  }
  emu::FlashSemaphore& Semaphore() { return *flash->semaphore; }
  uint8_t ReadHeld() { return handle->Flash.ReadOwnershipHeld; }
  uint8_t WriteHeld() { return handle->Flash.WriteOwnershipHeld; }
};

TEST_F(FlashOwnershipTest, AcquireAndReleaseAreIdempotent) {
  // For writing twice: the second does not reach the module.
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Semaphore().acquisitions, 1u);
  EXPECT_EQ(Semaphore().repeatedRequests, 0u);
  EXPECT_EQ(WriteHeld(), 1);
  EXPECT_EQ(ReadHeld(), 0);
  // For reading while writing is held: released, then taken for reading.
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Semaphore().releases, 1u);
  EXPECT_EQ(Semaphore().acquisitions, 2u);
  EXPECT_EQ(WriteHeld(), 0);
  EXPECT_EQ(ReadHeld(), 1);
  // Any kind other than 1 is reading.
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 7), VEK_SUCCESS);
  EXPECT_EQ(Semaphore().acquisitions, 2u);
  // One release frees it; a second does not reach the module.
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(Semaphore().releases, 2u);
  EXPECT_EQ(Semaphore().strayReleases, 0u);
  EXPECT_EQ(ReadHeld(), 0);
}

TEST_F(FlashOwnershipTest, FailuresLeaveTheFlagsAsTheyWere) {
  Semaphore().neverGrant = true;
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_FLASH_BUSY);
  EXPECT_EQ(WriteHeld(), 0);
  Semaphore().neverGrant = false;
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 0), VEK_SUCCESS);
  handle->Functions.ReleaseFlashOwnership = [](VekAdapterHandle) { return VEK_HARDWARE_FAILURE; };
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(ReadHeld(), 1);
  // Without the operations.
  handle->Functions.ReleaseFlashOwnership = nullptr;
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(ReadHeld(), 1);
  handle->Functions.AcquireFlashOwnership = nullptr;
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_NOT_IMPLEMENTED);
  profile->Install();
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(VekAcquireFlashOwnership(ForgedHandle(), 1), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekReleaseFlashOwnership(nullptr), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(FlashOwnershipTest, ModuleIdsAreZeroTo32And34) {
  profile->modules = {{0, {0, 0x10}}, {32, {0x100, 0x10}}, {34, {0x200, 0x10}}};
  uint32_t size = 0;
  struct {
    uint32_t id;
    VekStatus size;
    uint8_t supported;
  } cases[] = {
      {0, VEK_SUCCESS, 1},  {32, VEK_SUCCESS, 1},           {33, VEK_INVALID_PARAMETER, 0},
      {34, VEK_SUCCESS, 1}, {35, VEK_INVALID_PARAMETER, 0}, {0xFFFFFFFF, VEK_INVALID_PARAMETER, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    profile->moduleSizeQueries.clear();
    profile->supportQueries.clear();
    EXPECT_EQ(VekGetFlashModuleSize(handle, c.id, &size), c.size);
    EXPECT_EQ(VekIsFlashModuleSupported(handle, c.id), c.supported);
    // A refused id never reaches the module.
    bool accepted = c.size == VEK_SUCCESS;
    EXPECT_EQ(profile->moduleSizeQueries.size(), accepted ? 1u : 0u);
    EXPECT_EQ(profile->supportQueries.size(), accepted ? 1u : 0u);
    EXPECT_EQ(VekGetFlashModuleOffset(handle, c.id, &size),
              accepted ? VEK_NOT_IMPLEMENTED : VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekUpdateFlashModuleChecksum(handle, c.id),
              accepted ? VEK_NOT_IMPLEMENTED : VEK_INVALID_PARAMETER);
  }
  EXPECT_EQ(VekIsFlashModuleSigned(handle, 1), 1);
  EXPECT_EQ(VekIsFlashModuleSigned(handle, 33), 0);
}

TEST_F(FlashOwnershipTest, ReadFlashModuleAsksTheModuleFirst) {
  flash->flswArray->Load(0x200, {1, 2, 3, 4});
  profile->modules = {{34, {0x200, 0x10}}};
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(VekReadFlashModule(handle, 34, 0, buffer.data(), 4), VEK_SUCCESS);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(VekReadFlashModule(handle, 3, 0, buffer.data(), 4), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(VekReadFlashModule(handle, 33, 0, buffer.data(), 4),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(VekReadFlashModule(handle, 34, 0, nullptr, 4), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadFlashModule(handle, 34, 0, buffer.data(), 0), VEK_INVALID_PARAMETER);
  handle->Functions.ReadFlashModule = nullptr;
  EXPECT_EQ(VekReadFlashModule(handle, 34, 0, buffer.data(), 4), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekReadFlashModule(ForgedHandle(), 34, 0, buffer.data(), 4),
            VEK_INVALID_ADAPTER_HANDLE);
}

uint8_t* gChecksumImage = nullptr;

TEST_F(FlashOwnershipTest, ChecksumInImageGetsTheImageAlone) {
  handle->Functions.UpdateChecksumInImage = [](uint8_t* image) {
    gChecksumImage = image;
    return VEK_SUCCESS;
  };
  uint8_t image[16] = {};
  EXPECT_EQ(VekUpdateChecksumInImage(handle, image), VEK_SUCCESS);
  EXPECT_EQ(gChecksumImage, image);
  // A handle that is none is refused before its table is read.
  EXPECT_EQ(VekUpdateChecksumInImage(ForgedHandle(), image), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekUpdateChecksumInImage(handle, nullptr), VEK_INVALID_PARAMETER);
  handle->Functions.UpdateChecksumInImage = nullptr;
  EXPECT_EQ(VekUpdateChecksumInImage(handle, image), VEK_NOT_IMPLEMENTED);
}

TEST_F(FlashOwnershipTest, EepromFlashSizeReportsSuccessForAStaleHandle) {
  EXPECT_EQ(VekGetEepromFlashSize(ForgedHandle()), 0u);
  EXPECT_EQ(VekGetEepromFlashSize(handle), VEK_NOT_IMPLEMENTED);
  handle->Functions.GetEepromFlashSize = [](VekAdapterHandle) -> VekStatus { return 0x800; };
  EXPECT_EQ(VekGetEepromFlashSize(handle), 0x800u);
}

}  // namespace
}  // namespace vektest
