// Builder of firmware update images for tests, benchmarks and the emulate
// harness: single partitions ("$CPD" directory with a "$MN2" manifest),
// chains of them, full images ("$FPT" table, its partitions and an optional
// chain of further instances after them) and restore images.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

// One partition. The builder lays it out as
//   0    "$CPD" directory: 16-byte header, entries "<ID>.man" and "<ID>.dat"
//   64   "$MN2" manifest: 128-byte header, a filler extension (type 3,
//        24 bytes), the partition-information extension (type 22, 88 bytes)
//   304  payload to the partition's length, a pattern of its id, instance
//        and position
struct PartitionContents {
  std::string id = "FTPR";  // four characters
  uint16_t major = 1;
  uint16_t minor = 0;
  uint16_t hotfix = 0;
  uint16_t build = 0;
  uint32_t instanceId = 0;
  // Whole partition in bytes; below the minimum it is raised to it.
  uint32_t length = 0;
};

constexpr uint32_t kPartitionManifestOffset = 64;
constexpr uint32_t kPartitionManifestHeaderSize = 128;
// Offset of the partition-information extension within the partition.
constexpr uint32_t kPartitionInfoOffset = kPartitionManifestOffset + 128 + 24;
constexpr uint32_t kPartitionMinLength = kPartitionInfoOffset + 88;

std::vector<uint8_t> BuildPartition(const PartitionContents& desc);
// Partitions one after the other, each as long as its information says.
std::vector<uint8_t> BuildChain(const std::vector<PartitionContents>& parts);

struct FullImageContents {
  // Partitions with table entries, placed after the table in this order.
  std::vector<PartitionContents> table;
  // Ids given entries of length 0 (absent partitions), after the others.
  std::vector<std::string> emptyEntries;
  // Further instances placed after the table's partitions.
  std::vector<PartitionContents> chain;
};

// Where the builder put things in a full image.
struct FullImageLayout {
  std::vector<uint32_t> tableOffsets;  // of each table partition, in the order given
  std::vector<uint32_t> chainOffsets;  // of each chained partition
  uint32_t partitionsEnd = 0;          // end of the table's partitions
};

std::vector<uint8_t> BuildFullImage(const FullImageContents& desc,
                                    FullImageLayout* layout = nullptr);
// The byte of the table entry i's field at offset (0 id, 8 offset, 12 length).
constexpr uint32_t FullImageEntryField(uint32_t entry, uint32_t field) {
  return 48 + entry * 32 + field;
}

// A restore point as the engine sends it: FTPR's partition first, then the
// rest as a chain.
std::vector<uint8_t> BuildRestoreImage(const PartitionContents& ftpr,
                                       const std::vector<PartitionContents>& rest = {});

// An image's u32 fields, as byte_fields.h writes and reads them.
void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t value);
uint32_t Get32(const std::vector<uint8_t>& image, size_t offset);

// The sample images of the harness: "full" (a full image that the reference
// platform takes as an upgrade, with a second WCOD and LOCL instance chained),
// "partial" (a chain of two LOCL instances and a WCOD), "restore". A size of
// 588 KiB or more makes the full image that long (its FTPR takes the rest); 0
// keeps the small default.
bool BuildSampleImage(const std::string& kind, uint32_t size, std::vector<uint8_t>* image,
                      std::string* error);
// Names of the sample kinds, for usage texts.
const char* SampleImageKinds();

}  // namespace emu
