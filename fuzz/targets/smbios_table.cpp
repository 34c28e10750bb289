// The SMBIOS structure table: the BIOS strings, the engine extension's
// version and the copy of the firmware status registers, read directly and
// through Sorvent's register dump, whose register 1 cannot be read from the
// PCI function so that the SMBIOS copy stands in. Input: a byte (bit 0: the
// entry point announces the next two bytes as the table's length), then
// the table.
#include "emulator/platform/smbios_model.h"
#include "engine/fw_status.h"
#include "engine/smbios.h"
#include "fuzz/fuzz_run.h"
#include "infotool/sorvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint8_t mode = stream.Byte();
  const uint16_t announced = stream.U16();
  const fuzz::Bytes table = stream.Rest();
  // The SMBIOS tables go back with the engine side.
  fuzz::Run run({"fwsts.reg1=0xFFFFFFFF"}, fuzz::PlatformKind::kKept);
  auto smbios = emu::Smbios(run.platform());
  smbios->tableOverride = std::string(table.begin(), table.end());
  if ((mode & 1) != 0) smbios->announcedLength = announced;
  run.Code([] {
    char text[256];
    for (u32 selector : {kSmBiosBiosVendor, kSmBiosBiosVersion, kSmBiosReleaseDate}) {
      GetSmBiosData(0, selector, text, sizeof(text));
    }
    GetSmBiosData(131, 0, text, sizeof(text));
    GetSmBiosData(131, 0, text, 4);
    u32 registers[6] = {};
    GetFwStsFromSmBios(registers, 6);
  });
  run.Tool(SorventMain, {"-FWSTS"});
  return 0;
}
