// NVM access through the OS network driver: the access word's code chosen by
// the transaction state, and the EEPROM requests as they reach the driver.

#include <gtest/gtest.h>

#include "vek/src/linux/library/net_driver.h"

namespace {

TEST(NvmAccessCodes, EachTypeInEachState) {
  const uint32_t kRefused = VEK_NVM_ACCESS_REFUSED;
  struct Case {
    uint32_t type;
    uint8_t state;
    uint32_t code;
    uint8_t after;
  };
  const Case cases[] = {
      {0, 0, 0x100, 1},    {0, 1, 0x000, 1},    {1, 0, 0x100, 1},
      {1, 1, 0x000, 1},    {2, 0, 0x300, 0},    {2, 1, 0x200, 0},
      {3, 0, 0x300, 0},    {3, 1, kRefused, 1}, {4, 0, 0xA00, 0},
      {4, 1, 0xA00, 0},    {5, 0, 0x400, 0},    {5, 1, kRefused, 1},
      {6, 0, 0xF00, 0},    {6, 1, 0xF00, 1},    {7, 0, kRefused, 0},
      {7, 1, kRefused, 1}, {8, 0, kRefused, 0}, {0xFFFFFFFF, 1, kRefused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << int(c.state));
    uint8_t state = c.state;
    EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(c.type, &state), c.code);
    EXPECT_EQ(state, c.after);
  }
  EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(3, nullptr), kRefused);
}

TEST(NvmAccessCodes, AWriteTransactionAsASequence) {
  uint8_t state = 0;
  const uint32_t expected[][2] = {{0, 0x100}, {1, 0x000}, {1, 0x000}, {5, VEK_NVM_ACCESS_REFUSED},
                                  {2, 0x200}, {2, 0x300}, {5, 0x400}, {1, 0x100},
                                  {4, 0xA00}, {3, 0x300}};
  for (const auto& step : expected) {
    SCOPED_TRACE(step[0]);
    EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(step[0], &state), step[1]);
  }
  EXPECT_EQ(state, 0);
}

}  // namespace
