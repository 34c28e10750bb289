// Full, restore, partial and instance updates over the emulated engine: what
// the update client receives, and that refused images send nothing.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "emulator/engine/engine_clients.h"
#include "emulator/engine/update_images.h"
#include "framework/file_helpers.h"
#include "tests/updatetool/update_fixture.h"
#include "updatetool/fwu_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
using emu::PartitionContents;

PartitionContents Part(const char* id, uint32_t instance = 0, uint32_t length = 0x800) {
  PartitionContents p;
  p.id = id;
  p.instanceId = instance;
  p.length = length;
  p.major = 16;
  p.minor = 1;
  p.build = 1700;
  return p;
}

Bytes Concat(const std::vector<PartitionContents>& parts) { return emu::BuildChain(parts); }

// Bytes sent and totals reported by the sender's callback.
std::vector<std::pair<u32, u32>> gProgress;
void Record(u32 sent, u32 total) { gProgress.push_back({sent, total}); }

class FwuUpdateTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    gProgress.clear();
  }

  // Runs an update on a copy of the image in a block of its exact size.
  u32 Full(const Bytes& image, const u8* oemId = nullptr) {
    Bytes copy = image;
    return FwuFullUpdateFromBuffer(copy.data(), static_cast<u32>(copy.size()), oemId, Record);
  }
  u32 Partial(const Bytes& image, const char* id, u32 instance = 0) {
    Bytes copy = image;
    return FwuPartialUpdateWithInstanceIdFromBuffer(copy.data(), static_cast<u32>(copy.size()),
                                                    *id == '\0' ? 0 : emu::EnginePartitionId(id),
                                                    instance, Record);
  }
  // Ends the update the sender left running.
  void Finish() {
    u32 inProgress = 1, percentage = 0, last = 0, reset = 0;
    for (int i = 0; i < 200 && inProgress; ++i) {
      ASSERT_EQ(FwuCheckUpdateProgress(&inProgress, &percentage, &last, &reset), 0u);
      Os().usleep(250000);
    }
    EXPECT_EQ(inProgress, 0u);
  }
  size_t UpdateRequests() { return emu::FwUpdateClient(platform())->requests.size(); }
};

emu::FullImageContents ReferenceImage() {
  // The reference engine lists LOCL 1/1, WCOD 0x5A43/0x5A43, PMCP and IOMP.
  emu::FullImageContents desc;
  desc.table = {Part("FTPR"),         Part("NFTP"),    Part("RBEP"), Part("IOMP"),
                Part("WCOD", 0x5A41), Part("LOCL", 1), Part("PMCP")};
  desc.emptyEntries = {"ISIC"};
  desc.chain = {Part("LOCL", 2), Part("WCOD", 0x5A43)};
  return desc;
}

TEST_F(FwuUpdateTest, FullImageSendsMandatoryThenTheEnginesPartitions) {
  Boot();
  const u8 oem[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(Full(emu::BuildFullImage(ReferenceImage()), oem), 0u);
  Bytes expected = Concat({Part("FTPR"), Part("NFTP"), Part("RBEP"), Part("LOCL", 1),
                           Part("WCOD", 0x5A43), Part("PMCP"), Part("IOMP")});
  ASSERT_EQ(Model().starts.size(), 1u);
  EXPECT_EQ(Model().starts[0].length, expected.size());
  EXPECT_EQ(Model().starts[0].type, kFwuUpdateTypeFull);
  EXPECT_EQ(Model().starts[0].partition, 0u);
  EXPECT_EQ(0, memcmp(Model().starts[0].oemId, oem, 16));
  EXPECT_TRUE(Model().image == expected) << Model().image.size();
  ASSERT_FALSE(gProgress.empty());
  EXPECT_EQ(gProgress.back().first, expected.size());
  EXPECT_EQ(gProgress.back().second, expected.size());
  Finish();
}

TEST_F(FwuUpdateTest, RestorePointIsSentUnchanged) {
  Boot();
  Bytes image = emu::BuildRestoreImage(Part("FTPR"), {Part("NFTP"), Part("LOCL", 9)});
  ASSERT_EQ(Full(image), 0u);
  ASSERT_EQ(Model().starts.size(), 1u);
  EXPECT_EQ(Model().starts[0].type, kFwuUpdateTypeFull);
  EXPECT_TRUE(Model().image == image);
  Finish();
}

TEST_F(FwuUpdateTest, PartialUpdateSendsTheExpectedOrGivenInstance) {
  // The reference engine expects LOCL instance 1.
  const Bytes chain = Concat({Part("LOCL", 2), Part("LOCL", 1), Part("PMCP")});
  const Bytes full = emu::BuildFullImage(ReferenceImage());
  struct Case {
    const char* name;
    const Bytes* image;
    const char* id;
    u32 instance;
    PartitionContents sent;
  } cases[] = {
      {"chain, expected LOCL", &chain, "LOCL", 0, Part("LOCL", 1)},
      {"chain, given LOCL", &chain, "LOCL", 2, Part("LOCL", 2)},
      {"chain, PMCP ignores the instance", &chain, "PMCP", 7, Part("PMCP")},
      {"full image, WCOD from the chain", &full, "WCOD", 0, Part("WCOD", 0x5A43)},
      {"full image, given instance only in the table", &full, "WCOD", 0x5A41, Part("WCOD", 0x5A41)},
  };
  for (const Case& c : cases) {
    Boot();
    ASSERT_EQ(Partial(*c.image, c.id, c.instance), 0u) << c.name;
    ASSERT_EQ(Model().starts.size(), 1u) << c.name;
    EXPECT_EQ(Model().starts[0].type, kFwuUpdateTypePartial) << c.name;
    EXPECT_EQ(Model().starts[0].partition, emu::EnginePartitionId(c.id)) << c.name;
    EXPECT_TRUE(Model().image == emu::BuildPartition(c.sent)) << c.name;
    Finish();
  }
}

TEST_F(FwuUpdateTest, RefusedImagesSendNothing) {
  emu::FullImageContents noRbep = ReferenceImage();
  noRbep.table.erase(noRbep.table.begin() + 2);
  Bytes brokenChain = emu::BuildFullImage(ReferenceImage());
  brokenChain[brokenChain.size() - 0x800] = 0;  // the chained WCOD's directory
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool full;
    Bytes image;
    const char* id;
    u32 status;
    bool askedEngine;
  } cases[] = {
      {"47 bytes, full", {}, true, Bytes(47, 0), nullptr, kErrFwuImageLength, false},
      {"47 bytes, partial", {}, false, Bytes(47, 0), "LOCL", kErrFwuImageLength, false},
      {"no RBEP", {}, true, emu::BuildFullImage(noRbep), nullptr, kErrFwuMandatoryMissing, false},
      {"a partition image for a full update",
       {},
       true,
       Concat({Part("LOCL", 1)}),
       nullptr,
       kErrFwuWrongFullStructure,
       false},
      {"a restore point for a partial update",
       {},
       false,
       Concat({Part("FTPR")}),
       "FTPR",
       kErrFwuWrongPartialStructure,
       false},
      {"partition id 0",
       {},
       false,
       Concat({Part("LOCL", 1)}),
       "",
       kErrFwuInvalidPartitionId,
       false},
      {"a partition the engine does not update",
       {},
       false,
       Concat({Part("DPHY")}),
       "DPHY",
       kErrFwuPartitionNotSupported,
       true},
      {"a listed partition the image lacks",
       {},
       false,
       Concat({Part("LOCL", 1)}),
       "PMCP",
       kErrFwuPartitionNotInImage,
       true},
      {"an instance the chain lacks",
       {},
       false,
       Concat({Part("LOCL", 2)}),
       "LOCL",
       kErrFwuPartitionNotInImage,
       true},
      {"a broken chain where the expected WCOD is searched",
       {},
       true,
       brokenChain,
       nullptr,
       kErrFwuImageCorrupted,
       true},
      {"21 partitions listed",
       {"engine.ipu=A001=0/0;A002=0/0;A003=0/0;A004=0/0;A005=0/0;A006=0/0;A007=0/0;A008=0/0;"
        "A009=0/0;A010=0/0;A011=0/0;A012=0/0;A013=0/0;A014=0/0;A015=0/0;A016=0/0;A017=0/0;"
        "A018=0/0;A019=0/0;A020=0/0;A021=0/0"},
       true,
       emu::BuildFullImage(ReferenceImage()),
       nullptr,
       kErrFwuTooManyIpus,
       true},
  };
  for (const Case& c : cases) {
    Boot(c.settings);
    u32 status = c.full ? Full(c.image) : Partial(c.image, c.id);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_TRUE(Model().starts.empty()) << c.name;
    EXPECT_TRUE(gProgress.empty()) << c.name;
    // Images refused on their own bytes are refused before the engine is
    // asked anything.
    EXPECT_EQ(UpdateRequests() != 0, c.askedEngine) << c.name;
    EXPECT_EQ(emu::EngineDevice::Of(platform())->OpenConnections(), 0u) << c.name;
  }
}

TEST_F(FwuUpdateTest, AMandatoryPartitionTheEngineListsIsSentOnce) {
  Boot({"engine.ipu=FTPR=0/0;PMCP=0/0;RBEP=0/0;PMCP=0/0"});
  ASSERT_EQ(Full(emu::BuildFullImage(ReferenceImage())), 0u);
  EXPECT_TRUE(Model().image == Concat({Part("FTPR"), Part("NFTP"), Part("RBEP"), Part("PMCP")}));
  Finish();
}

TEST_F(FwuUpdateTest, FileForms) {
  Boot();
  WriteFile("full.bin", emu::BuildFullImage(ReferenceImage()));
  WriteFile("restore.bin", emu::BuildRestoreImage(Part("FTPR")));
  WriteFile("short.bin", Bytes(47, 0));
  WriteFile("chain.bin", Concat({Part("LOCL", 1), Part("LOCL", 2)}));

  i32 flag = -1;
  EXPECT_EQ(IsRestorePointImage(Path("restore.bin").c_str(), &flag), 0u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(IsRestorePointImage(Path("full.bin").c_str(), &flag), 0u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(IsRestorePointImage(Path("short.bin").c_str(), &flag), kErrFwuImageLength);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(IsRestorePointImage(Path("missing.bin").c_str(), &flag), kErrFileNotFound);

  u16 v[4] = {};
  EXPECT_EQ(
      FwuPartitionVersionFromFile(Path("full.bin").c_str(), kFwuIdFtpr, &v[0], &v[1], &v[2], &v[3]),
      0u);
  EXPECT_EQ(v[0], 16);
  EXPECT_EQ(v[3], 1700);
  EXPECT_EQ(FwuPartitionVersionFromFile(Path("short.bin").c_str(), kFwuIdFtpr, &v[0], &v[1], &v[2],
                                        &v[3]),
            kErrFwuImageLength);

  EXPECT_EQ(FwuFullUpdateFromFile(Path("missing.bin").c_str(), nullptr, Record), kErrFileNotFound);
  EXPECT_EQ(FwuPartialUpdateFromFile(Path("short.bin").c_str(), kFwuIdLocl, Record),
            kErrFwuImageLength);
  EXPECT_TRUE(Model().starts.empty());

  ASSERT_EQ(
      FwuPartialUpdateWithInstanceIdFromFile(Path("chain.bin").c_str(), kFwuIdLocl, 2, Record), 0u);
  EXPECT_TRUE(Model().image == emu::BuildPartition(Part("LOCL", 2)));
  Finish();
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
  // The engine takes one update per boot.
  Boot();
  ASSERT_EQ(FwuFullUpdateFromFile(Path("full.bin").c_str(), nullptr, Record), 0u);
  EXPECT_EQ(Model().starts.size(), 1u);
  Finish();
  // Every file opened was closed again.
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

}  // namespace
