// Travlen's commands on an image file. Input: a byte choosing the command,
// then the file's bytes.
#include "fuzz/fuzz_run.h"
#include "updatetool/travlen.h"

namespace {

const std::vector<std::string> kCommands[] = {
    {"-f", "upd.bin", "-y", "-allowsv"},
    {"-f", "upd.bin", "-y"},
    {"-f", "upd.bin", "-partid", "LOCL", "-y"},
    {"-f", "upd.bin", "-partid", "WCOD", "-allowsv"},
    {"-f", "upd.bin", "-partid", "LOCL", "-instid", "2"},
    {"-fwver", "upd.bin", "-verbose", "v.log"},
    {"-partver", "FTPR", "-f", "upd.bin"},
    {"-partver", "LOCL", "-f", "upd.bin"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const std::vector<std::string>& words =
      kCommands[stream.Below(sizeof(kCommands) / sizeof(kCommands[0]))];
  // The update's progress goes back with the engine side.
  fuzz::Run run({"fwu.update_ms=500"}, fuzz::PlatformKind::kKept);
  run.Input("upd.bin", stream.Rest());
  run.Allow("v.log");
  run.Tool(TravlenMain, words);
  return 0;
}
