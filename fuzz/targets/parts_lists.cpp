// The flash parts lists: a text list and the known-VSCC table read from
// their files, and a known-VSCC table handed over in a buffer; then the
// lookups that use what was loaded. Input: a byte choosing the form, then
// the content.
#include <stdlib.h>
#include <string.h>

#include "engine/flash_descriptor.h"
#include "engine/flash_parts_file.h"
#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint32_t form = stream.Below(3);
  const fuzz::Bytes content = stream.Rest();
  // The lists are read from files and buffers: no device model sees them.
  fuzz::Run run({}, fuzz::PlatformKind::kKept);
  const char* name = form == 0 ? "parts.txt" : "vsccommn.bin";
  if (form != 2) run.Input(name, content);
  run.Code([&] {
    if (form == 2) {
      // A buffer of exactly the content's size.
      u8* buffer = static_cast<u8*>(malloc(content.empty() ? 1 : content.size()));
      if (!content.empty()) memcpy(buffer, content.data(), content.size());
      CreateKnownVsccCheckTable(buffer, content.size());
      free(buffer);
    } else {
      SpiLoadDevicesFile(fuzz::Run::Path(name).c_str());
    }
    char time[kKnownVsccTimeSize];
    GetKnownVsccTableCreateTime(time, sizeof(time));
    u32 found = 0;
    CheckDeviceVsccValById(0xEF4018, 0x2005, &found);
    u32 values[4] = {};
    LookupVsccValTableById(0xEF, 0x40, 0x18, values, 4, &found);
  });
  return 0;
}
