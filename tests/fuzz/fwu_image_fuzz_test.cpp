// Mutation fuzzing of the update-image parsers. Seed images from the image
// builder are damaged by a fixed-seed generator (bit flips, interesting
// values written into the fields next to the markers, truncation, growth,
// copied blocks) and every parser runs on each result, held in a heap block
// of exactly its size so that the sanitizers catch any read past its end.
// A second run sends mutated images through the full and partial updates to
// the emulated engine: an image the parsers refuse must reach the engine not
// at all, an accepted one exactly as the parsers put it together. The runs
// are deterministic and bounded; VEK_FUZZ_ITERATIONS runs them longer.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/update_client.h"
#include "emulator/engine/update_images.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"

namespace fwufuzz {

using Bytes = std::vector<uint8_t>;

u32 Iterations(u32 fallback) {
  const char* text = getenv("VEK_FUZZ_ITERATIONS");
  if (text == nullptr || *text == '\0') return fallback;
  return static_cast<u32>(strtoul(text, nullptr, 10));
}

emu::PartitionContents Part(const char* id, uint32_t instance, uint32_t length) {
  emu::PartitionContents p;
  p.id = id;
  p.instanceId = instance;
  p.length = length;
  p.major = 2;
  p.build = 7;
  return p;
}

std::vector<Bytes> Seeds() {
  emu::FullImageContents full;
  full.table = {Part("FTPR", 0, 0x180), Part("NFTP", 0, 0x140), Part("RBEP", 0, 0x140),
                Part("WCOD", 1, 0x140), Part("LOCL", 1, 0x140), Part("PMCP", 0, 0x140)};
  full.emptyEntries = {"ISIC"};
  full.chain = {Part("WCOD", 2, 0x140), Part("LOCL", 2, 0x140), Part("LOCL", 3, 0x140)};
  emu::FullImageContents bare = full;
  bare.chain.clear();
  return {
      emu::BuildFullImage(full),
      emu::BuildFullImage(bare),
      emu::BuildChain({Part("LOCL", 1, 0x140), Part("LOCL", 2, 0x140), Part("WCOD", 4, 0x140)}),
      emu::BuildRestoreImage(Part("FTPR", 0, 0x180), {Part("NFTP", 0, 0x140)}),
      emu::BuildPartition(Part("PMCP", 0, 0x140)),
  };
}

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }

  void Mutate(Bytes& b) {
    uint32_t rounds = 1 + Below(4);
    for (uint32_t r = 0; r < rounds; ++r) {
      switch (Below(8)) {
        case 0:
          if (!b.empty()) b[Below(static_cast<uint32_t>(b.size()))] ^= 1u << Below(8);
          break;
        case 1:
          if (!b.empty()) b[Below(static_cast<uint32_t>(b.size()))] = kBytes[Below(5)];
          break;
        case 2:
        case 3:
        case 4:
          WriteField(b);
          break;
        case 5:
          b.resize(Below(static_cast<uint32_t>(b.size()) + 1));
          break;
        case 6: {
          uint32_t n = 1 + Below(64);
          for (uint32_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(rng_()));
          break;
        }
        default:
          CopyBlock(b);
          break;
      }
    }
  }

 private:
  static constexpr uint8_t kBytes[5] = {0, 0xFF, 0x7F, 0x80, 0x01};

  // A u32 of interest at a field next to a marker (or anywhere).
  void WriteField(Bytes& b) {
    if (b.size() < 4) return;
    std::vector<uint32_t> marks;
    for (uint32_t i = 0; i + 4 <= b.size(); ++i) {
      if (b[i] == '$' && (memcmp(&b[i], "$CPD", 4) == 0 || memcmp(&b[i], "$MN2", 4) == 0 ||
                          memcmp(&b[i], "$FPT", 4) == 0)) {
        marks.push_back(i);
      }
    }
    uint32_t size = static_cast<uint32_t>(b.size());
    uint32_t pos;
    if (!marks.empty() && Below(4) != 0) {
      // Fields follow "$CPD" (count, header length, id, entries), precede
      // and follow "$MN2" (header length, size, version, extensions) and
      // follow "$FPT" (count, entries).
      int64_t p = static_cast<int64_t>(marks[Below(static_cast<uint32_t>(marks.size()))]) - 28 +
                  4 * static_cast<int64_t>(Below(72));
      if (p < 0) p = 0;
      pos = static_cast<uint32_t>(std::min<int64_t>(p, size - 4));
    } else {
      pos = Below(size - 3);
    }
    const uint32_t values[] = {0,
                               1,
                               7,
                               8,
                               15,
                               16,
                               24,
                               32,
                               33,
                               88,
                               256,
                               257,
                               2048,
                               2049,
                               0x01FFFFFF,
                               0x7FFFFFFF,
                               0xFFFFFFFF,
                               0xFFFFFFF8,
                               size,
                               size - 1,
                               size + 1,
                               size / 2,
                               static_cast<uint32_t>(rng_())};
    uint32_t v = values[Below(sizeof(values) / sizeof(values[0]))];
    if (Below(8) == 0) v = (v & 0xFF) | (b[pos] & ~0xFFu);  // the low byte only
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  void CopyBlock(Bytes& b) {
    if (b.size() < 16) return;
    uint32_t size = static_cast<uint32_t>(b.size());
    uint32_t from = Below(size);
    uint32_t to = Below(size);
    uint32_t n = std::min({1 + Below(512), size - from, size - to});
    memmove(&b[to], &b[from], n);
  }

  std::mt19937 rng_;
};

// The input in a heap block of exactly its size.
struct Exact {
  explicit Exact(const Bytes& b) : data(static_cast<uint8_t*>(malloc(b.empty() ? 1 : b.size()))) {
    if (!b.empty()) memcpy(data, b.data(), b.size());
    size = static_cast<u32>(b.size());
  }
  ~Exact() { free(data); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  uint8_t* data;
  u32 size;
};

const std::set<u32> kImageErrors = {0,
                                    kToolInternalError,
                                    kToolAllocationError,
                                    kErrFwuPartitionNotInImage,
                                    kErrFwuFptNotFound,
                                    kErrFwuImageLength,
                                    kErrFwuImageCorrupted,
                                    kErrFwuWrongFullStructure,
                                    kErrFwuWrongPartialStructure,
                                    kErrFwuMandatoryMissing,
                                    kErrFwuManifestMissing,
                                    kErrFwuExtensionMissing};

const u32 kIds[] = {kFwuIdFtpr, kFwuIdNftp, kFwuIdLocl, kFwuIdWcod, FwuFourCc("PMCP")};

const FwuEnginePartition kEngine[] = {
    {FwuFourCc("PMCP"), 0, 0}, {kFwuIdWcod, 1, 2}, {kFwuIdLocl, 1, 3},
    {kFwuIdFtpr, 0, 0},        {kFwuIdWcod, 1, 1}, {FwuFourCc("IUNP"), 0, 0},
};

bool Within(const FwuPartitionSlot& slot, u32 size) {
  return static_cast<u64>(slot.offset) + slot.length <= size;
}

// Runs every parser on one input; returns a description of the first broken
// promise, or an empty text.
struct Stats {
  u32 recognised = 0;
  u32 partialSelected = 0;
  u32 fullAssembled = 0;
};

std::string RunParsers(const Bytes& input, Stats* stats) {
  Exact in(input);
  const u8* image = in.data;
  const u32 size = in.size;
  u32 kind = 99;
  u32 status = FwuDetermineImageType(image, size, &kind);
  if (!kImageErrors.count(status)) return "kind status " + std::to_string(status);
  if (status == 0 && kind > FWU_IMAGE_OTHER) return "kind value";
  if (status == 0) ++stats->recognised;

  u32 entries = 0, end = 0;
  status = FwuCheckPartitionTable(image, size, &entries, &end);
  if (!kImageErrors.count(status)) return "table status";
  if (status == 0 && (entries < 1 || entries > kFwuFptMaxEntries || end > size)) return "table";

  for (u32 id : kIds) {
    u32 instance = 0;
    status = getPartitionInstanceId(image, size, id, &instance);
    if (!kImageErrors.count(status)) return "instance status";
    for (u32 wanted : {0u, 1u, 2u, 3u}) {
      u32 offset = 0, length = 0;
      i32 found = -1;
      status = findPartitionInChain(image, size, id, wanted, &offset, &length, &found);
      if (!kImageErrors.count(status)) return "chain status";
      if (found != 0 && (status != 0 || length == 0 || static_cast<u64>(offset) + length > size)) {
        return "chain result";
      }
    }
    u16 v[4];
    status = FwuPartitionVersionFromBuffer(image, size, id, &v[0], &v[1], &v[2], &v[3]);
    if (!kImageErrors.count(status)) return "version status";
    for (u32 asKind : {u32{FWU_IMAGE_FULL}, u32{FWU_IMAGE_PARTIAL}}) {
      FwuPartitionSlot slot = {};
      status = FwuSelectPartialUpdateSlot(image, size, asKind, id, 2, &slot);
      if (!kImageErrors.count(status)) return "partial status";
      if (status == 0 && (!Within(slot, size) || slot.length == 0)) return "partial slot";
      if (status == 0) ++stats->partialSelected;
    }
  }

  for (u32 listed = 0; listed <= sizeof(kEngine) / sizeof(kEngine[0]); listed += 3) {
    FwuPartitionSlot slots[kFwuMaxSlots];
    u32 used = 0;
    status = FwuSelectFullUpdateSlots(image, size, kEngine, listed, slots, &used);
    if (!kImageErrors.count(status)) return "full status";
    if (status != 0) continue;
    if (used < 3 || used > kFwuMaxSlots) return "slot count";
    u64 total = 0;
    for (u32 i = 0; i < used; ++i) {
      if (!Within(slots[i], size)) return "full slot";
      total += slots[i].length;
    }
    u8* out = nullptr;
    u32 length = 0;
    status = FwuAssembleSlots(image, size, slots, used, &out, &length);
    if (!kImageErrors.count(status)) return "assembly status";
    if (status == 0) {
      bool same = length == total;
      u64 pos = 0;
      for (u32 i = 0; i < used && same; ++i) {
        same = memcmp(out + pos, image + slots[i].offset, slots[i].length) == 0;
        pos += slots[i].length;
      }
      ZelFreeMemory(out);
      if (!same) return "assembled bytes";
      ++stats->fullAssembled;
    } else if (out != nullptr) {
      return "assembly left a buffer";
    }
  }
  return "";
}

TEST(FwuImageFuzz, ParsersHoldOnMutatedImages) {
  const std::vector<Bytes> seeds = Seeds();
  Stats stats;
  for (const Bytes& seed : seeds) ASSERT_EQ(RunParsers(seed, &stats), "");
  Mutator mutator(0x5EED1234u);
  const u32 iterations = Iterations(20000);
  stats = Stats();
  for (u32 i = 0; i < iterations; ++i) {
    Bytes input = seeds[i % seeds.size()];
    mutator.Mutate(input);
    std::string broken = RunParsers(input, &stats);
    ASSERT_EQ(broken, "") << "iteration " << i << ", " << input.size() << " bytes";
  }
  // The mutations must leave enough images whole to reach the deeper
  // parsers, or the run proves little.
  EXPECT_GT(stats.recognised, iterations / 4);
  EXPECT_GT(stats.partialSelected, iterations / 10);
  EXPECT_GT(stats.fullAssembled, iterations / 20);
}

// The engine of the update runs: the same list as kEngine's first three.
const char kEngineSetting[] = "engine.ipu=PMCP=0/0;WCOD=1/2;LOCL=1/3";

class Engine {
 public:
  Engine() { Boot(); }
  ~Engine() { Shut(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Boot() {
    Shut();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(*platform_, "reference", {kEngineSetting}, &error)) << error;
    platform_->streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
    FwuResetClientState();
  }
  void Shut() {
    if (!session_) return;
    ResetFrameworkState();
    session_.reset();
    platform_.reset();
  }
  emu::FirmwareUpdateModel& Model() { return *emu::FirmwareUpdate(*platform_); }
  size_t OpenConnections() { return emu::EngineDevice::Of(*platform_)->OpenConnections(); }
  // Runs the update the sender started to its end.
  void Finish() {
    u32 inProgress = 1, percentage = 0, last = 0, reset = 0;
    for (int i = 0; i < 200 && inProgress; ++i) {
      if (FwuCheckUpdateProgress(&inProgress, &percentage, &last, &reset) != 0) break;
      Os().usleep(250000);
    }
  }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

// What a full or partial update of the input should send, from the parsers
// alone: the status and the bytes.
u32 Expected(const Bytes& input, bool full, u32 partitionId, Bytes* bytes) {
  // No image at all is the caller's mistake before it is a short image.
  if (input.empty()) return kToolInternalError;
  Exact in(input);
  u32 kind = 0;
  u32 status = FwuDetermineImageType(in.data, in.size, &kind);
  if (status != 0) return status;
  FwuPartitionSlot slots[kFwuMaxSlots];
  u32 used = 0;
  if (full) {
    if (kind == FWU_IMAGE_RESTORE) {
      *bytes = input;
      return 0;
    }
    if (kind != FWU_IMAGE_FULL) return kErrFwuWrongFullStructure;
    status = FwuSelectFullUpdateSlots(in.data, in.size, kEngine, 3, slots, &used);
  } else {
    if (kind != FWU_IMAGE_FULL && kind != FWU_IMAGE_PARTIAL) return kErrFwuWrongPartialStructure;
    u32 wanted = 0;
    for (u32 i = 0; i < 3; ++i) {
      if (kEngine[i].partitionId == partitionId) wanted = kEngine[i].expectedInstance;
    }
    status = FwuSelectPartialUpdateSlot(in.data, in.size, kind, partitionId, wanted, &slots[0]);
    used = 1;
  }
  if (status != 0) return status;
  u8* out = nullptr;
  u32 length = 0;
  status = FwuAssembleSlots(in.data, in.size, slots, used, &out, &length);
  if (status != 0) return status;
  bytes->assign(out, out + length);
  ZelFreeMemory(out);
  return 0;
}

TEST(FwuImageFuzz, UpdatesOfMutatedImagesSendOnlyWhatTheParsersAccept) {
  const std::vector<Bytes> seeds = Seeds();
  Mutator mutator(0xF00D5EEDu);
  const u32 iterations = Iterations(20000) / 40;
  const u32 partialIds[] = {kFwuIdLocl, kFwuIdWcod, FwuFourCc("PMCP")};
  Engine engine;
  u32 sent = 0;
  u32 refused = 0;
  for (u32 i = 0; i < iterations; ++i) {
    Bytes input = seeds[i % seeds.size()];
    mutator.Mutate(input);
    bool full = (i / seeds.size()) % 2 == 0;
    u32 id = partialIds[i % 3];
    Bytes expected;
    u32 want = Expected(input, full, id, &expected);

    Exact in(input);
    u32 status = full ? FwuFullUpdateFromBuffer(in.data, in.size, nullptr, nullptr)
                      : FwuPartialUpdateFromBuffer(in.data, in.size, id, nullptr);
    ASSERT_EQ(status, want) << "iteration " << i;
    if (want != 0) {
      ++refused;
      ASSERT_TRUE(engine.Model().starts.empty()) << "iteration " << i << ": sent a refused image";
      ASSERT_EQ(engine.OpenConnections(), 0u) << "iteration " << i;
      continue;
    }
    ++sent;
    ASSERT_EQ(engine.Model().starts.size(), 1u) << "iteration " << i;
    ASSERT_TRUE(engine.Model().image == expected) << "iteration " << i;
    engine.Finish();
    engine.Boot();
  }
  EXPECT_GT(sent, iterations / 20);
  EXPECT_GT(refused, iterations / 4);
}

}  // namespace fwufuzz
