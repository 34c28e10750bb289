// The test adapter's NIC flash: register front ends in its BAR for the flash
// models of emulator/nic/common/, and a flash window of its own in the
// physical address map. A test picks what the adapter carries:
//
// - a serial part on bit-banged lines (FLCTL: clock bit 0, chip select bit 1
//   with 1 deselecting, flash request bit 4, grant bit 5; FLDATA: data-in
//   bit 2, data-out bit 3). With the handshake on, line writes reach the
//   part only while the grant is held;
// - a window onto the first bytes of that serial part, or a parallel part
//   sitting in the window;
// - a flash sequencer (FLSW command, data and burst registers) over a flash
//   array of its own;
// - the flash semaphore (FLSEM), which the sequencer's writes and erases
//   need;
// - FLWE bit 0, the adapter's flash write enable, which gates writes into
//   the window and the parallel part.
//
// The window lives at windowBase in the physical address map, apart from the
// 128 KiB register BAR (a parallel part of 16,384,000 bytes fits).
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>

#include "emulator/nic/common/flash_semaphore.h"
#include "emulator/nic/common/flash_window.h"
#include "emulator/nic/common/flsw_sequencer.h"
#include "emulator/nic/common/nor_flash_array.h"
#include "emulator/nic/common/parallel_flash.h"
#include "emulator/nic/common/request_grant.h"
#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/test_adapter/test_adapter.h"

namespace emu {

// Register offsets in the test adapter's BAR.
constexpr uint32_t kTestAdapterFlashBlock = 0x0C00;
constexpr uint32_t kTestAdapterFlashLines = 0x0C00;  // FLCTL
constexpr uint32_t kTestAdapterFlashData = 0x0C04;   // FLDATA
constexpr uint32_t kTestAdapterFlswCommand = 0x0C10;
constexpr uint32_t kTestAdapterFlswData = 0x0C14;
constexpr uint32_t kTestAdapterFlswBurst = 0x0C18;
constexpr uint32_t kTestAdapterFlashSemaphore = 0x0C20;
constexpr uint32_t kTestAdapterFlashWriteEnable = 0x0C24;

constexpr uint32_t kFlashLineClock = 1u << 0;
constexpr uint32_t kFlashLineSelect = 1u << 1;
constexpr uint32_t kFlashLineRequest = 1u << 4;
constexpr uint32_t kFlashLineGrant = 1u << 5;
constexpr uint32_t kFlashDataIn = 1u << 2;
constexpr uint32_t kFlashDataOut = 1u << 3;
constexpr uint8_t kFlashDataOutShift = 3;

struct TestAdapterFlashConfig {
  std::optional<SpiNorPart> serial;           // the part on the lines
  bool handshake = false;                     // lines only while granted
  uint32_t windowSize = 0;                    // window onto the serial part; 0 none
  std::optional<ParallelFlashPart> parallel;  // a parallel part in the window instead
  std::optional<uint32_t> flswSize;           // a sequencer over an array of this size
  bool semaphore = false;
};

class TestAdapterFlash {
 public:
  std::shared_ptr<SpiNorFlash> serial;
  std::shared_ptr<FlashWindow> window;
  std::shared_ptr<ParallelFlash> parallel;
  std::shared_ptr<NorFlashArray> flswArray;
  std::shared_ptr<FlswSequencer> flsw;
  std::shared_ptr<FlashSemaphore> semaphore;
  RequestGrant grant;
  bool handshake = false;

  uint64_t windowBase = 0;  // physical address; 0 when there is no window
  uint32_t windowSize = 0;

  // Writes that moved a line the part did not see (no grant).
  uint64_t ungrantedLineWrites = 0;
  // Set while the lines are driven: FLCTL and FLDATA as last written.
  uint32_t lines = kFlashLineSelect;
  uint32_t data = 0;
};

// Adds the blocks the spec asks for to the adapter's register file and its
// window to the physical address map.
std::shared_ptr<TestAdapterFlash> AddTestAdapterFlash(EmulatedPlatform& platform,
                                                      TestAdapter& adapter,
                                                      const TestAdapterFlashConfig& spec);

}  // namespace emu
