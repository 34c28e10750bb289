// The update-image parsers, then a full or partial update of the image to
// the emulated engine. Input: a mode byte (bit 0: full update, bits 1-2: the
// partition of a partial one), then the image.
#include <stdlib.h>
#include <string.h>

#include "emulator/engine/update_client.h"
#include "fuzz/fuzz_run.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"
#include "updatetool/fwu_queries.h"

namespace {

const u32 kIds[] = {kFwuIdFtpr, kFwuIdLocl, kFwuIdWcod, FwuFourCc("PMCP")};

// The image in a heap block of exactly its size, so that the sanitizers see
// any read past its end.
struct Exact {
  explicit Exact(const fuzz::Bytes& b) : data(static_cast<u8*>(malloc(b.empty() ? 1 : b.size()))) {
    if (!b.empty()) memcpy(data, b.data(), b.size());
    size = static_cast<u32>(b.size());
  }
  ~Exact() { free(data); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  u8* data;
  u32 size;
};

void Parse(const Exact& in) {
  u32 kind = 0;
  FwuDetermineImageType(in.data, in.size, &kind);
  u32 entries = 0, end = 0;
  FwuCheckPartitionTable(in.data, in.size, &entries, &end);
  for (u32 id : kIds) {
    u32 instance = 0;
    getPartitionInstanceId(in.data, in.size, id, &instance);
    for (u32 wanted : {0u, 1u, 2u}) {
      u32 offset = 0, length = 0;
      i32 found = 0;
      u32 status = findPartitionInChain(in.data, in.size, id, wanted, &offset, &length, &found);
      if (status == 0 && found != 0 && static_cast<u64>(offset) + length > in.size) {
        fuzz::Finding("a chain lookup reported a partition past the image");
      }
    }
    u16 v[4];
    FwuPartitionVersionFromBuffer(in.data, in.size, id, &v[0], &v[1], &v[2], &v[3]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const uint8_t mode = stream.Byte();
  const fuzz::Bytes image = stream.Rest();
  fuzz::Run run({"engine.ipu=PMCP=0/0;WCOD=1/2;LOCL=1/3", "fwu.update_ms=500"});
  run.Code([&] {
    Exact in(image);
    Parse(in);
    u32 status = (mode & 1) != 0
                     ? FwuFullUpdateFromBuffer(in.data, in.size, nullptr, nullptr)
                     : FwuPartialUpdateFromBuffer(in.data, in.size, kIds[(mode >> 1) & 3], nullptr);
    auto model = emu::FirmwareUpdate(run.platform());
    if (status != 0) {
      if (!model->starts.empty()) fuzz::Finding("a refused image reached the engine");
      return;
    }
    // The sender keeps the update client's connection until the progress
    // poll has read the final reply.
    u32 inProgress = 1, percentage = 0, last = 0, reset = 0;
    for (int i = 0; i < 100 && inProgress != 0; ++i) {
      if (FwuCheckUpdateProgress(&inProgress, &percentage, &last, &reset) != 0) break;
      Os().usleep(250000);
    }
  });
  return 0;
}
