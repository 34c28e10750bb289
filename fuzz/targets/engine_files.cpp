// The engine's configuration files and fuses as Sorvent reads them: the
// files of the reference engine with their contents replaced, fuses marked
// unwritten and policy records set, then the whole display. Input: records
// of a kind byte (source of a file 0-2, 3 an unwritten fuse, 4 a policy
// record), a byte choosing the file or record, and the content (a length
// byte, then that many bytes) or the record's value.
#include <iterator>

#include "emulator/engine/mca_client.h"
#include "fuzz/fuzz_run.h"
#include "infotool/sorvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  // The MCA client's files, fuses and records go back with the engine side.
  fuzz::Run run({}, fuzz::PlatformKind::kKept);
  auto mca = emu::Mca(run.platform());
  for (int record = 0; record < 16 && !stream.AtEnd(); ++record) {
    const uint32_t kind = stream.Below(5);
    const uint8_t which = stream.Byte();
    if (kind == 4) {
      mca->SetPolicyRecord(which % emu::McaClient::kPolicyRecords, stream.U32());
      continue;
    }
    const unsigned source = kind == 3 ? emu::McaClient::kSourceFuse : kind;
    auto& files = mca->files[source];
    if (files.empty()) continue;
    auto file = std::next(files.begin(), which % files.size());
    if (kind == 3) {
      mca->unwrittenFuses.insert(file->first);
      continue;
    }
    // Lengths up to 1,275 bytes: past what most files hold.
    const size_t length = static_cast<size_t>(stream.Byte()) * 5;
    file->second = stream.Take(length);
  }
  run.Allow("FpfState_*");
  run.Tool(SorventMain, {});
  return 0;
}
