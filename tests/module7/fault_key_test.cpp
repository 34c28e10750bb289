// A controller started from settings as "emulate --set" takes them, with a
// fault of the family's key: the SPI flash engine that answers its first
// commands and stays busy for ever from then on.

#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

TEST_F(BrisaTest, TheSpiEngineStaysBusyAfterTheCommandsTheFaultKeyLetsThrough) {
  StartFrom({"nic.brisa=spi@02:00.0", "nic.brisa_fault=spi-stuck:after=2"});
  ASSERT_EQ(Open(kFullFlags), VEK_SUCCESS);
  const uint32_t before = device->spiCommandsStarted;
  ASSERT_LE(before, 2u) << "the open used up the commands the fault lets through";
  uint8_t buffer[4];
  for (uint32_t read = before; read < 2; ++read) {
    EXPECT_EQ(_VekBrisaSpiReadFlash(handle, 4 * read, buffer, sizeof buffer), VEK_SUCCESS);
  }
  // The third command never ends, and the engine stays busy for every
  // command after it.
  EXPECT_EQ(_VekBrisaSpiReadFlash(handle, 0, buffer, sizeof buffer), VEK_FLASH_READ_FAILED);
  for (int later = 0; later < 2; ++later) {
    EXPECT_EQ(_VekBrisaSpiReadFlash(handle, 0, buffer, sizeof buffer), VEK_RESOURCE_UNAVAILABLE);
  }
}

}  // namespace
}  // namespace brisatest
