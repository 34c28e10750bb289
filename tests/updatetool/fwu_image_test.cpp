// Image checks without the engine: kinds, the partition table, directories,
// manifests and extensions, chains, the choice of the partitions an update
// sends and the versions an image carries.

#include "updatetool/fwu_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/engine/update_images.h"
#include "framework/string_helpers.h"

namespace {

using emu::BuildChain;
using emu::BuildFullImage;
using emu::BuildPartition;
using emu::FullImageContents;
using emu::FullImageEntryField;
using emu::FullImageLayout;
using emu::Get32;
using emu::PartitionContents;
using emu::Put32;
using Bytes = std::vector<uint8_t>;

PartitionContents Part(const char* id, uint32_t instance = 0, uint32_t length = 0x400) {
  PartitionContents p;
  p.id = id;
  p.instanceId = instance;
  p.length = length;
  p.major = 3;
  p.minor = 1;
  p.hotfix = 4;
  p.build = 1592;
  return p;
}

// The input in a heap block of exactly its size, so that the sanitizer sees
// any read past its end.
struct Exact {
  explicit Exact(const Bytes& b) : data(new uint8_t[b.empty() ? 1 : b.size()]), size(b.size()) {
    std::copy(b.begin(), b.end(), data);
  }
  ~Exact() { delete[] data; }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  uint8_t* data;
  u32 size;
};

FullImageContents Reference() {
  FullImageContents desc;
  desc.table = {Part("FTPR"),    Part("NFTP"),    Part("RBEP"),
                Part("WCOD", 1), Part("LOCL", 1), Part("PMCP")};
  desc.emptyEntries = {"ISIC"};
  desc.chain = {Part("WCOD", 2), Part("LOCL", 2), Part("LOCL", 3)};
  return desc;
}

Bytes Slice(const Bytes& b, uint32_t offset, uint32_t length) {
  return Bytes(b.begin() + offset, b.begin() + offset + length);
}

// ---------------------------------------------------------------- kinds

TEST(FwuImageKind, FromMarkersAndDirectoryId) {
  struct Case {
    const char* name;
    Bytes image;
    u32 status;
    u32 kind;
  } cases[] = {
      {"full", BuildFullImage(Reference()), 0, FWU_IMAGE_FULL},
      {"partial LOCL", BuildPartition(Part("LOCL")), 0, FWU_IMAGE_PARTIAL},
      {"partial PMCP", BuildPartition(Part("PMCP")), 0, FWU_IMAGE_PARTIAL},
      {"restore", BuildPartition(Part("FTPR")), 0, FWU_IMAGE_RESTORE},
      {"other", BuildPartition(Part("RBEP")), 0, FWU_IMAGE_OTHER},
      {"47 bytes", Bytes(47, 0), kErrFwuImageLength, 0},
      {"no marker", Bytes(64, 0), kErrFwuImageCorrupted, 0},
  };
  for (const Case& c : cases) {
    Exact in(c.image);
    u32 kind = 99;
    EXPECT_EQ(FwuDetermineImageType(in.data, in.size, &kind), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
  }
}

TEST(FwuImageKind, A47ByteImageIsTooShortEverywhere) {
  Bytes b = Slice(BuildFullImage(Reference()), 0, 47);
  Exact in(b);
  u32 kind, count, end;
  u16 v[4];
  FwuPartitionSlot slot;
  FwuPartitionSlot slots[kFwuMaxSlots];
  u32 used;
  EXPECT_EQ(FwuDetermineImageType(in.data, in.size, &kind), kErrFwuImageLength);
  EXPECT_EQ(FwuCheckPartitionTable(in.data, in.size, &count, &end), kErrFwuImageLength);
  EXPECT_EQ(FwuPartitionVersionFromBuffer(in.data, in.size, kFwuIdFtpr, &v[0], &v[1], &v[2], &v[3]),
            kErrFwuImageLength);
  EXPECT_EQ(FwuSelectFullUpdateSlots(in.data, in.size, nullptr, 0, slots, &used),
            kErrFwuImageLength);
  EXPECT_EQ(FwuSelectPartialUpdateSlot(in.data, in.size, FWU_IMAGE_FULL, kFwuIdLocl, 0, &slot),
            kErrFwuImageLength);
}

// ---------------------------------------------------------------- table

TEST(FwuPartitionTable, ErrorTable) {
  const Bytes good = BuildFullImage(Reference());
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    u32 status;
  } cases[] = {
      {"no $FPT", [](Bytes& b) { b[16] = 'X'; }, kErrFwuFptNotFound},
      {"0 entries", [](Bytes& b) { Put32(b, 20, 0); }, kErrFwuImageCorrupted},
      {"57 entries", [](Bytes& b) { Put32(b, 20, 57); }, kErrFwuImageCorrupted},
      {"56 entries, too short",
       [](Bytes& b) {
         Put32(b, 20, 56);
         b.resize(57 * 32 - 1);
       },
       kErrFwuImageLength},
      {"unneeded entry past the end",
       [](Bytes& b) { Put32(b, FullImageEntryField(5, 12), static_cast<uint32_t>(b.size())); },
       kErrFwuImageCorrupted},
      {"offset plus length wraps",
       [](Bytes& b) {
         Put32(b, FullImageEntryField(6, 8), 0xFFFFFF00u);
         Put32(b, FullImageEntryField(6, 12), 0x200);
       },
       kErrFwuImageCorrupted},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    Exact in(b);
    u32 count = 0, end = 0;
    EXPECT_EQ(FwuCheckPartitionTable(in.data, in.size, &count, &end), c.status) << c.name;
    FwuPartitionSlot slots[kFwuMaxSlots];
    u32 used = 0;
    EXPECT_EQ(FwuSelectFullUpdateSlots(in.data, in.size, nullptr, 0, slots, &used), c.status)
        << c.name;
  }
}

TEST(FwuPartitionTable, EndOfPartitionsAndLookup) {
  FullImageLayout layout;
  Bytes b = BuildFullImage(Reference(), &layout);
  // Only bytes 0-15 of the last entry are read: a table ending there is
  // complete.
  Bytes shortTable = Slice(b, 0, 8 * 32);
  Put32(shortTable, 20, 7);
  for (int i = 0; i < 7; ++i) {
    Put32(shortTable, FullImageEntryField(i, 8), 0);
    Put32(shortTable, FullImageEntryField(i, 12), 0);
  }
  Exact tight(shortTable);
  u32 count = 0, end = 0;
  EXPECT_EQ(FwuCheckPartitionTable(tight.data, tight.size, &count, &end), 0u);

  Exact in(b);
  ASSERT_EQ(FwuCheckPartitionTable(in.data, in.size, &count, &end), 0u);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(end, layout.partitionsEnd);
  FwuPartitionSlot slot;
  i32 found = 0;
  FwuFindTablePartition(in.data, count, FwuFourCc("ISIC"), &slot, &found);
  EXPECT_EQ(found, 0) << "a length-0 entry is absent";
  FwuFindTablePartition(in.data, count, kFwuIdLocl, &slot, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(slot.offset, layout.tableOffsets[4]);
}

// ---------------------------------------------------------------- manifests

TEST(FwuManifest, InstanceIdErrorTable) {
  const uint32_t man = emu::kPartitionManifestOffset;
  const uint32_t info = emu::kPartitionInfoOffset;
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    u32 status;
  } cases[] = {
      {"15 bytes", [](Bytes& b) { b.resize(15); }, kErrFwuImageLength},
      {"no $CPD", [](Bytes& b) { b[0] = 'x'; }, kErrFwuImageCorrupted},
      {"another partition's directory", [](Bytes& b) { b[12] = 'X'; }, kErrFwuImageCorrupted},
      {"0 directory entries", [](Bytes& b) { Put32(b, 4, 0); }, kErrFwuImageLength},
      {"257 directory entries", [](Bytes& b) { Put32(b, 4, 257); }, kErrFwuImageLength},
      {"directory past the end", [](Bytes& b) { Put32(b, 4, 200); }, kErrFwuImageLength},
      {"no .man entry", [](Bytes& b) { b[16 + 5] = 'x'; }, kErrFwuManifestMissing},
      {"manifest starts too late",
       [](Bytes& b) { Put32(b, 16 + 12, static_cast<uint32_t>(b.size()) - 127); },
       kErrFwuImageLength},
      {"no $MN2", [](Bytes& b) { b[man + 28] = 0; }, kErrFwuImageCorrupted},
      {"2049 words", [](Bytes& b) { Put32(b, man + 24, 2049); }, kErrFwuImageLength},
      {"more words than remain",
       [](Bytes& b) { Put32(b, man + 24, (static_cast<uint32_t>(b.size()) - man) / 4 + 1); },
       kErrFwuImageLength},
      {"32 words", [](Bytes& b) { Put32(b, man + 24, 32); }, kErrFwuImageCorrupted},
      {"header as long as the manifest", [](Bytes& b) { Put32(b, man + 4, Get32(b, man + 24)); },
       kErrFwuImageCorrupted},
      {"no partition information", [](Bytes& b) { Put32(b, emu::kPartitionInfoOffset, 5); },
       kErrFwuExtensionMissing},
      {"4 bytes of an extension header left",
       [](Bytes& b) { Put32(b, man + 24, (128 + 24 + 4) / 4); }, kErrFwuExtensionMissing},
      {"partition information cut by the manifest's end",
       [](Bytes& b) { Put32(b, man + 24, (128 + 24 + 40) / 4); }, kErrFwuImageCorrupted},
      {"extension shorter than 8", [](Bytes& b) { Put32(b, man + 128 + 4, 4); },
       kErrFwuImageCorrupted},
      {"extension past the manifest", [](Bytes& b) { Put32(b, info + 4, 92); },
       kErrFwuImageCorrupted},
      {"partition information of 84 bytes", [](Bytes& b) { Put32(b, info + 4, 84); },
       kErrFwuImageCorrupted},
  };
  const Bytes good = BuildPartition(Part("LOCL", 7, 0x400));
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    Exact in(b);
    u32 instance = 0;
    EXPECT_EQ(getPartitionInstanceId(in.data, in.size, kFwuIdLocl, &instance), c.status) << c.name;
  }
  Exact in(good);
  u32 instance = 0;
  EXPECT_EQ(getPartitionInstanceId(in.data, in.size, kFwuIdLocl, &instance), 0u);
  EXPECT_EQ(instance, 7u);
}

TEST(FwuManifest, DirectoryOffsetBitsAbove24AreIgnored) {
  Bytes b = BuildPartition(Part("WCOD", 5, 0x400));
  Put32(b, 16 + 12, Get32(b, 16 + 12) | 0xFE000000u);
  Exact in(b);
  u32 instance = 0;
  EXPECT_EQ(getPartitionInstanceId(in.data, in.size, kFwuIdWcod, &instance), 0u);
  EXPECT_EQ(instance, 5u);
  u16 v[4];
  EXPECT_EQ(FwuPartitionVersionFromBuffer(in.data, in.size, kFwuIdWcod, &v[0], &v[1], &v[2], &v[3]),
            0u);
  EXPECT_EQ(v[3], 1592);
}

// ---------------------------------------------------------------- chains

TEST(FwuChain, FindsTheWantedInstance) {
  Bytes chain =
      BuildChain({Part("LOCL", 1, 0x300), Part("WCOD", 4, 0x500), Part("LOCL", 2, 0x400)});
  Exact in(chain);
  struct Case {
    u32 id;
    u32 wanted;
    i32 found;
    u32 offset;
    u32 length;
  } cases[] = {
      {kFwuIdLocl, 0, 1, 0, 0x300},     {kFwuIdLocl, 1, 1, 0, 0x300},
      {kFwuIdLocl, 2, 1, 0x800, 0x400}, {kFwuIdWcod, 4, 1, 0x300, 0x500},
      {kFwuIdLocl, 9, 0, 0, 0},         {kFwuIdFtpr, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    u32 offset = 0, length = 0;
    i32 found = -1;
    EXPECT_EQ(findPartitionInChain(in.data, in.size, c.id, c.wanted, &offset, &length, &found), 0u);
    EXPECT_EQ(found, c.found) << c.wanted;
    if (c.found) {
      EXPECT_EQ(offset, c.offset);
      EXPECT_EQ(length, c.length);
    }
  }
}

TEST(FwuChain, ErrorTable) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    u32 status;
  } cases[] = {
      {"15 bytes", [](Bytes& b) { b.resize(15); }, kErrFwuImageLength},
      {"no $CPD", [](Bytes& b) { b[1] = 0; }, kErrFwuImageCorrupted},
      {"garbage after the first", [](Bytes& b) { b[0x300] = 0; }, kErrFwuImageCorrupted},
      {"12 bytes after the first", [](Bytes& b) { b.resize(0x300 + 12); }, kErrFwuImageLength},
      {"second directory past the end", [](Bytes& b) { b.resize(0x300 + 40); }, kErrFwuImageLength},
      {"partition length 0", [](Bytes& b) { Put32(b, emu::kPartitionInfoOffset + 12, 0); },
       kErrFwuImageCorrupted},
      {"wanted one runs past the end", [](Bytes& b) { b.resize(0x300 + 0x3FF); },
       kErrFwuImageCorrupted},
      {"second has no manifest entry", [](Bytes& b) { b[0x300 + 16 + 4] = 0; },
       kErrFwuManifestMissing},
  };
  const Bytes good = BuildChain({Part("LOCL", 1, 0x300), Part("LOCL", 2, 0x400)});
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    Exact in(b);
    u32 offset = 0, length = 0;
    i32 found = -1;
    EXPECT_EQ(findPartitionInChain(in.data, in.size, kFwuIdLocl, 2, &offset, &length, &found),
              c.status)
        << c.name;
    EXPECT_EQ(found, 0) << c.name;
  }
}

// ---------------------------------------------------------------- full update

struct Listed {
  const char* id;
  u32 expected;
};

u32 Id(const char* text) {
  return static_cast<u32>(static_cast<u8>(text[0])) |
         static_cast<u32>(static_cast<u8>(text[1])) << 8 |
         static_cast<u32>(static_cast<u8>(text[2])) << 16 |
         static_cast<u32>(static_cast<u8>(text[3])) << 24;
}

std::vector<FwuEnginePartition> Engine(std::initializer_list<Listed> list) {
  std::vector<FwuEnginePartition> out;
  for (const Listed& l : list) out.push_back({Id(l.id), 0, l.expected});
  return out;
}

Bytes Assemble(const Bytes& image, const std::vector<FwuEnginePartition>& engine, u32* status) {
  Exact in(image);
  FwuPartitionSlot slots[kFwuMaxSlots];
  u32 used = 0;
  *status = FwuSelectFullUpdateSlots(in.data, in.size, engine.data(),
                                     static_cast<u32>(engine.size()), slots, &used);
  if (*status != 0) return {};
  u8* out = nullptr;
  u32 length = 0;
  *status = FwuAssembleSlots(in.data, in.size, slots, used, &out, &length);
  if (*status != 0) return {};
  Bytes result(out, out + length);
  ZelFreeMemory(out);
  return result;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(FwuFullAssembly, MandatoryThenEngineOrderWithExpectedInstances) {
  const Bytes image = BuildFullImage(Reference());
  struct Case {
    const char* name;
    std::vector<FwuEnginePartition> engine;
    Bytes expected;
  } cases[] = {
      {"engine order, expected instances from the chain",
       Engine({{"PMCP", 0}, {"LOCL", 3}, {"WCOD", 2}}),
       Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
               BuildPartition(Part("RBEP")), BuildPartition(Part("PMCP")),
               BuildPartition(Part("LOCL", 3)), BuildPartition(Part("WCOD", 2))})},
      {"table copies already expected, a listed partition the image lacks",
       Engine({{"WCOD", 1}, {"IUNP", 0}, {"LOCL", 1}}),
       Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
               BuildPartition(Part("RBEP")), BuildPartition(Part("WCOD", 1)),
               BuildPartition(Part("LOCL", 1))})},
      {"an instance nowhere in the chain keeps the table's copy", Engine({{"LOCL", 8}}),
       Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
               BuildPartition(Part("RBEP")), BuildPartition(Part("LOCL", 1))})},
      {"mandatory ones and repeats listed by the engine are sent once",
       Engine({{"NFTP", 0}, {"PMCP", 0}, {"FTPR", 0}, {"PMCP", 0}, {"RBEP", 0}}),
       Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
               BuildPartition(Part("RBEP")), BuildPartition(Part("PMCP"))})},
      {"an absent (length 0) entry is skipped", Engine({{"ISIC", 0}}),
       Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
               BuildPartition(Part("RBEP"))})},
  };
  for (const Case& c : cases) {
    u32 status = 99;
    Bytes out = Assemble(image, c.engine, &status);
    EXPECT_EQ(status, 0u) << c.name;
    EXPECT_TRUE(out == c.expected)
        << c.name << ": " << out.size() << " bytes, expected " << c.expected.size();
  }
}

TEST(FwuFullAssembly, ExpectedInstanceInTheTableIsNotSearchedFor) {
  // A damaged chain after the table is only read when the table's copy is
  // not the expected instance.
  FullImageLayout layout;
  Bytes image = BuildFullImage(Reference(), &layout);
  image[layout.partitionsEnd] = 0;
  u32 status = 99;
  Bytes out = Assemble(image, Engine({{"WCOD", 1}}), &status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(out.size(), 4u * 0x400);
  Assemble(image, Engine({{"WCOD", 2}}), &status);
  EXPECT_EQ(status, kErrFwuImageCorrupted);
}

TEST(FwuFullAssembly, ImageWithoutChainSendsTheTableCopy) {
  FullImageContents desc = Reference();
  desc.chain.clear();
  Bytes image = BuildFullImage(desc);
  u32 status = 99;
  Bytes out = Assemble(image, Engine({{"WCOD", 2}}), &status);
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(out == Concat({BuildPartition(Part("FTPR")), BuildPartition(Part("NFTP")),
                             BuildPartition(Part("RBEP")), BuildPartition(Part("WCOD", 1))}));
}

TEST(FwuFullAssembly, Refusals) {
  FullImageContents desc = Reference();
  struct Case {
    const char* name;
    Bytes image;
    std::vector<FwuEnginePartition> engine;
    u32 status;
  } cases[] = {
      {"FTPR of length 0",
       [] {
         FullImageContents s = Reference();
         s.table.erase(s.table.begin());
         s.emptyEntries.push_back("FTPR");
         return BuildFullImage(s);
       }(),
       {},
       kErrFwuMandatoryMissing},
      {"no RBEP",
       [] {
         FullImageContents s = Reference();
         s.table.erase(s.table.begin() + 2);
         return BuildFullImage(s);
       }(),
       {},
       kErrFwuMandatoryMissing},
      {"21 engine partitions", BuildFullImage(desc),
       std::vector<FwuEnginePartition>(21, FwuEnginePartition{kFwuIdLocl, 0, 1}),
       kErrFwuTooManyIpus},
      {"WCOD copy with a broken manifest",
       [] {
         FullImageLayout l;
         Bytes b = BuildFullImage(Reference(), &l);
         b[l.tableOffsets[3] + emu::kPartitionManifestOffset + 28] = 0;
         return b;
       }(),
       Engine({{"WCOD", 1}}), kErrFwuImageCorrupted},
  };
  for (const Case& c : cases) {
    u32 status = 99;
    Assemble(c.image, c.engine, &status);
    EXPECT_EQ(status, c.status) << c.name;
  }
}

TEST(FwuFullAssembly, SlotChecks) {
  Bytes image(64, 0);
  Exact in(image);
  u8* out = reinterpret_cast<u8*>(1);
  u32 length = 1;
  FwuPartitionSlot outside[] = {{0, 32}, {40, 25}};
  EXPECT_EQ(FwuAssembleSlots(in.data, in.size, outside, 2, &out, &length), kErrFwuImageLength);
  EXPECT_EQ(out, nullptr);
  FwuPartitionSlot wrap[] = {{0, 0xFFFFFFF0u}, {0, 0x20}};
  EXPECT_EQ(FwuAssembleSlots(in.data, in.size, wrap, 2, &out, &length), kErrFwuImageCorrupted);
  FwuPartitionSlot empty[] = {{0, 0}};
  EXPECT_EQ(FwuAssembleSlots(in.data, in.size, empty, 1, &out, &length), kToolInternalError);
  EXPECT_EQ(FwuAssembleSlots(in.data, in.size, empty, 0, &out, &length), kToolInternalError);
}

TEST(FwuFullAssembly, EngineReplyRecords) {
  Bytes reply(kFwuIpuReplySize, 0);
  Put32(reply, 20, 2);
  Put32(reply, 24, kFwuIdWcod);
  Put32(reply, 24 + 16, 1);
  Put32(reply, 24 + 24, 2);
  Put32(reply, 24 + 48, kFwuIdLocl);
  Put32(reply, 24 + 48 + 24, 3);
  FwuEnginePartition parts[kFwuMaxIpuPartitions];
  u32 count = 0;
  ASSERT_EQ(FwuParseIpuReply(reply.data(), kFwuIpuReplySize, parts, &count), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(parts[0].partitionId, kFwuIdWcod);
  EXPECT_EQ(parts[0].flashInstance, 1u);
  EXPECT_EQ(parts[0].expectedInstance, 2u);
  EXPECT_EQ(parts[1].partitionId, kFwuIdLocl);
  EXPECT_EQ(parts[1].expectedInstance, 3u);
  Put32(reply, 20, 21);
  EXPECT_EQ(FwuParseIpuReply(reply.data(), kFwuIpuReplySize, parts, &count), kErrFwuTooManyIpus);
}

// ---------------------------------------------------------------- partial update

TEST(FwuPartialSelection, PicksTheCopyToSend) {
  FullImageLayout layout;
  const Bytes full = BuildFullImage(Reference(), &layout);
  const Bytes chain = BuildChain({Part("LOCL", 1, 0x300), Part("LOCL", 2, 0x500), Part("PMCP")});
  struct Case {
    const char* name;
    const Bytes* image;
    u32 kind;
    u32 id;
    u32 wanted;
    u32 status;
    u32 offset;
    u32 length;
  } cases[] = {
      {"chain, second LOCL", &chain, FWU_IMAGE_PARTIAL, kFwuIdLocl, 2, 0, 0x300, 0x500},
      {"chain, first LOCL", &chain, FWU_IMAGE_PARTIAL, kFwuIdLocl, 1, 0, 0, 0x300},
      {"chain, instance ignored for PMCP", &chain, FWU_IMAGE_PARTIAL, FwuFourCc("PMCP"), 9, 0,
       0x800, 0x400},
      {"chain, LOCL instance absent", &chain, FWU_IMAGE_PARTIAL, kFwuIdLocl, 5,
       kErrFwuPartitionNotInImage, 0, 0},
      {"chain, no WCOD", &chain, FWU_IMAGE_PARTIAL, kFwuIdWcod, 0, kErrFwuPartitionNotInImage, 0,
       0},
      {"full, table copy", &full, FWU_IMAGE_FULL, kFwuIdLocl, 1, 0, layout.tableOffsets[4], 0x400},
      {"full, chained copy", &full, FWU_IMAGE_FULL, kFwuIdLocl, 3, 0, layout.chainOffsets[2],
       0x400},
      {"full, instance nowhere", &full, FWU_IMAGE_FULL, kFwuIdWcod, 7, 0, layout.tableOffsets[3],
       0x400},
      {"full, absent entry", &full, FWU_IMAGE_FULL, FwuFourCc("ISIC"), 0,
       kErrFwuPartitionNotInImage, 0, 0},
      {"restore", &chain, FWU_IMAGE_RESTORE, kFwuIdLocl, 0, kErrFwuWrongPartialStructure, 0, 0},
  };
  for (const Case& c : cases) {
    Exact in(*c.image);
    FwuPartitionSlot slot = {0, 0};
    EXPECT_EQ(FwuSelectPartialUpdateSlot(in.data, in.size, c.kind, c.id, c.wanted, &slot), c.status)
        << c.name;
    if (c.status == 0) {
      EXPECT_EQ(slot.offset, c.offset) << c.name;
      EXPECT_EQ(slot.length, c.length) << c.name;
    }
  }
}

// ---------------------------------------------------------------- versions

TEST(FwuVersion, FromEachKind) {
  PartitionContents ftpr = Part("FTPR");
  ftpr.major = 16;
  ftpr.minor = 1;
  ftpr.hotfix = 25;
  ftpr.build = 2049;
  FullImageContents desc = Reference();
  desc.table[0] = ftpr;
  struct Case {
    const char* name;
    Bytes image;
    u32 id;
    u32 status;
  } cases[] = {
      {"full", BuildFullImage(desc), kFwuIdFtpr, 0},
      {"restore", emu::BuildRestoreImage(ftpr, {Part("NFTP")}), kFwuIdFtpr, 0},
      {"partial chain", BuildChain({Part("LOCL"), ftpr}), kFwuIdFtpr, 0},
      {"other", BuildPartition(Part("RBEP")), kFwuIdRbep, kErrFwuImageCorrupted},
      {"full, not there", BuildFullImage(Reference()), FwuFourCc("IUNP"),
       kErrFwuPartitionNotInImage},
      {"full, partition without manifest marker",
       [&] {
         FullImageLayout l;
         Bytes b = BuildFullImage(desc, &l);
         b[l.tableOffsets[0] + emu::kPartitionManifestOffset + 29] = 0;
         return b;
       }(),
       kFwuIdFtpr, kErrFwuImageCorrupted},
      {"full, entry names another directory",
       [&] {
         Bytes b = BuildFullImage(desc);
         Put32(b, FullImageEntryField(0, 0), kFwuIdLocl);
         return b;
       }(),
       kFwuIdLocl, kErrFwuImageCorrupted},
  };
  for (const Case& c : cases) {
    Exact in(c.image);
    u16 v[4] = {};
    EXPECT_EQ(FwuPartitionVersionFromBuffer(in.data, in.size, c.id, &v[0], &v[1], &v[2], &v[3]),
              c.status)
        << c.name;
    if (c.status == 0) {
      EXPECT_EQ(v[0], 16) << c.name;
      EXPECT_EQ(v[1], 1) << c.name;
      EXPECT_EQ(v[2], 25) << c.name;
      EXPECT_EQ(v[3], 2049) << c.name;
    }
  }
}

}  // namespace
