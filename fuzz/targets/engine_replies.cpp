// Every engine reply of both tools' commands, damaged as it is read from the
// engine's device node. Input: a byte choosing the command, then a stream of
// operations, one taken for each reply in turn (keep it, cut it, flip a
// bit, set a byte or a 32-bit field, grow it, empty it, or let several pass
// untouched); once the stream is used up the replies pass unchanged.
#include "emulator/engine/engine_device.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/seed_inputs.h"
#include "infotool/sorvent.h"
#include "updatetool/travlen.h"

namespace {

const fuzz::ToolCommand kCommands[] = {
    {SorventMain, {}},
    {SorventMain, {"-FEAT", "FW Version"}},
    {SorventMain, {"-FEAT", "FW Version", "-VALUE", "16.0.15.1620"}},
    {SorventMain, {"-BRIKVER"}},
    {SorventMain, {"-INTVER"}},
    {TravlenMain, {"-fwver"}},
    {TravlenMain, {"-partver", "LOCL"}},
    {TravlenMain, {"-partvendor", "FTPR"}},
    {TravlenMain, {"-save", "rp.bin"}},
    {TravlenMain, {"-f", "upd.bin", "-y"}},
    {TravlenMain, {"-f", "part.bin", "-partid", "LOCL", "-y"}},
    {TravlenMain, {"-f", "part.bin", "-partid", "WCOD"}},
    {TravlenMain, {"-f", "part.bin", "-partid", "LOCL", "-instid", "2"}},
    {TravlenMain, {"-f", "restore.bin", "-allowsv", "-forcereset"}},
};

void Damage(fuzz::Stream& ops, unsigned& untouched, fuzz::Bytes& reply) {
  if (ops.AtEnd()) return;
  if (untouched > 0) {
    --untouched;
    return;
  }
  const uint32_t size = static_cast<uint32_t>(reply.size());
  switch (ops.Below(8)) {
    case 0:
      break;
    case 1:
      reply.resize(ops.U16() % (size + 1));
      break;
    case 2:
      if (size != 0) reply[ops.U16() % size] ^= static_cast<uint8_t>(1u << ops.Below(8));
      break;
    case 3:
      if (size != 0) reply[ops.U16() % size] = ops.Byte();
      break;
    case 4:
      if (size >= 4) {
        const uint32_t at = (ops.U16() % (size / 4)) * 4;
        const uint32_t values[] = {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, size, ops.U32()};
        const uint32_t v = values[ops.Below(8)];
        for (int i = 0; i < 4; ++i) reply[at + i] = static_cast<uint8_t>(v >> (8 * i));
      }
      break;
    case 5: {
      fuzz::Bytes more = ops.Take(ops.Below(64));
      reply.insert(reply.end(), more.begin(), more.end());
      break;
    }
    case 6:
      reply.clear();
      break;
    default:
      untouched = ops.Below(16);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream ops(data, size);
  const fuzz::ToolCommand& command = kCommands[ops.Below(sizeof(kCommands) / sizeof(kCommands[0]))];
  // The reply filter and what the commands changed go with the engine side.
  fuzz::Run run({"fwu.update_ms=500", "fwu.rp_size=20000"}, fuzz::PlatformKind::kKept);
  run.Input("upd.bin", fuzz::SampleImage("full"));
  run.Input("part.bin", fuzz::SampleImage("partial"));
  run.Input("restore.bin", fuzz::SampleImage("restore"));
  run.Allow("rp.bin");
  for (const std::string& w : command.words) {
    if (w == "-forcereset") run.AllowRestart();
  }
  unsigned untouched = 0;
  emu::EngineDevice::Of(run.platform())->replyFilter =
      [&](const emu::EngineClient&, fuzz::Bytes& reply) { Damage(ops, untouched, reply); };
  run.Tool(command.main, command.words);
  return 0;
}
