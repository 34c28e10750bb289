// A serial part seen through a writable window smaller than the part, and
// through its lines beyond the window.
#include "emulator/nic/common/flash_window.h"

#include <gtest/gtest.h>

#include "emulator/nic/common/spi_nor_flash.h"
#include "tests/nic/line_masters.h"

namespace emu {
namespace {

TEST(FlashWindowTest, WindowAndLinesShareOnePart) {
  VirtualClock clock;
  SpiNorFlash part(clock, SpiNorPreset("202014"));  // 1 MB behind a 128 KB window
  FlashWindow window(part.array, 0x20000);
  SpiMaster<SpiNorFlash> spi(part, clock);

  window.Write(0x1FFFC, 0x44332211, 4);
  window.Write8(0x1FFFF, 0x00);  // only clears bits
  EXPECT_EQ(window.Read(0x1FFFC, 4), 0x00332211u);
  EXPECT_EQ(spi.Read(0x1FFFC, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00}));
  // Beyond the window: reads float, writes are dropped; the lines reach it.
  part.array.Load(0x20000, {0x5A});
  EXPECT_EQ(window.Read8(0x20000), 0xFF);
  EXPECT_EQ(window.Read(0x1FFFE, 4), 0xFFFF0033u);
  window.Write8(0x20001, 0x00);
  EXPECT_EQ(spi.Read(0x20000, 2), (std::vector<uint8_t>{0x5A, 0xFF}));
  EXPECT_EQ(window.droppedWrites, 1u);

  window.writeEnabled = false;
  window.Write8(0x100, 0x00);
  EXPECT_EQ(window.Read8(0x100), 0xFF);
  part.array.unprogrammable.insert(0x200);
  window.writeEnabled = true;
  window.Write8(0x200, 0x00);
  EXPECT_EQ(window.Read8(0x200), 0xFF);
}

}  // namespace
}  // namespace emu
