// The shared models reached through a register file, as a family model
// places them in its BAR.
#include "emulator/nic/common/model_registers.h"

#include <gtest/gtest.h>

#include <memory>

#include "emulator/nic/common/flash_window.h"

namespace emu {
namespace {

// Wires a flash sequencer, a semaphore, an EEPROM word reader and a flash window into one register
// file and drives them by offset. The sequencer and the window share one array, so a dword
// programmed through the first can be read through the second. The semaphore is taken before the
// sequencer is used, and the shared virtual clock is advanced after the command and after the
// data.
TEST(ModelRegistersTest, ModelsAnswerThroughTheirRegisters) {
  VirtualClock clock;
  NorFlashArray array(0x40000);
  auto flsw = std::make_shared<FlswSequencer>(clock, array);
  auto semaphore = std::make_shared<FlashSemaphore>();
  // The sequencer learns of ownership only through this callback. The lambda holds its own shared
  // pointer, so the semaphore lives as long as the callback.
  flsw->hostOwnsFlash = [semaphore] { return semaphore->Held(); };
  EepromWords eeprom(64);
  auto eerd = std::make_shared<EepromWordAccess>(clock, eeprom, false);
  eeprom.words[3] = 0x1234;

  RegisterFile file(clock, 0x40000);
  ASSERT_TRUE(file.Add(0x0000, 0x100,
                       std::make_shared<RegisterBank>(
                           0x100, std::vector<RegisterDef>{FlswCommandRegister(0x10, flsw),
                                                           FlswDataRegister(0x14, flsw),
                                                           FlswBurstRegister(0x18, flsw),
                                                           FlashSemaphoreRegister(0x20, semaphore),
                                                           EepromWordAccessRegister(0x24, eerd)}),
                       "models"));
  ASSERT_TRUE(file.Add(0x20000, 0x20000,
                       std::make_shared<MmioBlock>(std::make_shared<FlashWindow>(array, 0x20000)),
                       "window"));

  file.Write(0x20, 1, 4);
  EXPECT_EQ(file.Read(0x20, 4), 1u);
  file.Write(0x18, 4, 4);
  // The low bits carry flash address 0x100, which the window maps at 0x20000 + 0x100 = 0x20100.
  file.Write(0x10, 1u << 24 | 0x100, 4);
  clock.Advance(flsw->timing.commandNs);
  file.Write(0x14, 0xA1B2C3D4, 4);
  clock.Advance(flsw->timing.writeDwordNs);
  EXPECT_EQ(file.Read(0x10, 4) & kFlswDone, kFlswDone);
  file.Write(0x20, 0, 4);
  EXPECT_EQ(semaphore->acquisitions, semaphore->releases);
  // The window sees what the sequencer programmed.
  EXPECT_EQ(file.Read(0x20100, 4), 0xA1B2C3D4u);

  // Word index 3 sits above bit 1; the word comes back in the upper sixteen bits.
  file.Write(0x24, 3u << 2 | 1, 4);
  EXPECT_EQ(file.Read(0x24, 4) >> 16, 0x1234u);
}

}  // namespace
}  // namespace emu
