// The flash descriptor: the first 4 KB of the flash, read by Sorvent's
// preparation (the descriptor scan, installed parts, regions, masters, VSCC
// table) and by the rows that show flash rights, locks and parts, one row a
// run, or by the whole display. Input: a byte choosing the row, then the
// descriptor's bytes (erased bytes after them).
#include <algorithm>

#include "emulator/platform/spi_controller.h"
#include "fuzz/fuzz_run.h"
#include "infotool/sorvent.h"

namespace {

constexpr size_t kDescriptorSize = 4096;

// The rows that read the descriptor; past them, the whole display.
const char* const kRows[] = {
    "GbE Version",
    "Descriptor Version",
    "BIOS Config Lock",
    "GbE Config Lock",
    "Host Read Access to ORAK",
    "Host Write Access to ORAK",
    "Host Read Access to EC",
    "Host Write Access to EC",
    "SPI Flash ID 1",
    "SPI Flash ID 2",
};
constexpr uint32_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint32_t row = stream.Below(kRowCount + 1);
  const fuzz::Bytes descriptor = stream.Take(kDescriptorSize);
  // The flash and the controller's registers go back with the engine side.
  fuzz::Run run({}, fuzz::PlatformKind::kKept);
  auto spi = emu::SpiController(run.platform());
  std::vector<emu::SpiFlashPart> parts = spi->parts;
  parts[0].content.Fill(0, kDescriptorSize, 0xFF);
  parts[0].content.Write(0, descriptor.data(), descriptor.size());
  // The controller takes its regions and the host's rights from the
  // descriptor at reset.
  spi->LoadFlash(std::move(parts));
  run.Allow("FpfState_*");
  if (row < kRowCount) {
    run.Tool(SorventMain, {"-FEAT", kRows[row]});
  } else {
    run.Tool(SorventMain, {});
  }
  return 0;
}
