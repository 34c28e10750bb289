#include "emulator/engine/update_images.h"

#include "emulator/core/byte_fields.h"

#include <string.h>

namespace emu {

namespace {

void PutId(std::vector<uint8_t>& image, size_t offset, const std::string& id) {
  for (size_t i = 0; i < 4; ++i) image[offset + i] = i < id.size() ? id[i] : ' ';
}

// A directory entry: 12-byte name, offset from the directory, length.
void PutEntry(std::vector<uint8_t>& image, size_t entry, const std::string& id, const char* suffix,
              uint32_t offset, uint32_t length) {
  PutId(image, entry, id);
  memcpy(&image[entry + 4], suffix, strlen(suffix));
  Put32(image, entry + 12, offset);
  Put32(image, entry + 16, length);
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  PutU32(image, offset, value);
}

uint32_t Get32(const std::vector<uint8_t>& image, size_t offset) { return GetU32(image, offset); }

std::vector<uint8_t> BuildPartition(const PartitionContents& desc) {
  uint32_t length = desc.length < kPartitionMinLength ? kPartitionMinLength : desc.length;
  std::vector<uint8_t> part(length, 0);

  // Directory header: marker, two entries, header version 2, entry version 1,
  // header length 16, partition id.
  memcpy(&part[0], "$CPD", 4);
  Put32(part, 4, 2);
  part[8] = 2;
  part[9] = 1;
  part[10] = 16;
  PutId(part, 12, desc.id);
  const uint32_t manifestEnd = kPartitionMinLength;
  PutEntry(part, 16, desc.id, ".man", kPartitionManifestOffset,
           manifestEnd - kPartitionManifestOffset);
  PutEntry(part, 40, desc.id, ".dat", manifestEnd, length - manifestEnd);

  // Manifest header: type 4, header length and size in words, marker,
  // version.
  const size_t man = kPartitionManifestOffset;
  Put32(part, man + 0, 4);
  Put32(part, man + 4, kPartitionManifestHeaderSize / 4);
  Put32(part, man + 24, (manifestEnd - kPartitionManifestOffset) / 4);
  memcpy(&part[man + 28], "$MN2", 4);
  PutU16(part, man + 36, desc.major);
  PutU16(part, man + 38, desc.minor);
  PutU16(part, man + 40, desc.hotfix);
  PutU16(part, man + 42, desc.build);

  // A filler extension the walk steps over, then partition information:
  // partition name, its length and its instance.
  const size_t filler = man + kPartitionManifestHeaderSize;
  Put32(part, filler, 3);
  Put32(part, filler + 4, 24);
  const size_t info = kPartitionInfoOffset;
  Put32(part, info, 22);
  Put32(part, info + 4, 88);
  PutId(part, info + 8, desc.id);
  Put32(part, info + 12, length);
  Put32(part, info + 24, desc.instanceId);

  // Payload: a pattern that tells the copies apart.
  uint32_t seed = desc.instanceId * 131u + static_cast<uint8_t>(desc.id[0]) * 7u +
                  (desc.id.size() > 3 ? static_cast<uint8_t>(desc.id[3]) : 0u);
  for (uint32_t i = manifestEnd; i < length; ++i) {
    part[i] = static_cast<uint8_t>(seed + i * 13u + (i >> 8));
  }
  return part;
}

std::vector<uint8_t> BuildChain(const std::vector<PartitionContents>& parts) {
  std::vector<uint8_t> chain;
  for (const PartitionContents& desc : parts) Append(chain, BuildPartition(desc));
  return chain;
}

std::vector<uint8_t> BuildFullImage(const FullImageContents& desc, FullImageLayout* layout) {
  const uint32_t entries = static_cast<uint32_t>(desc.table.size() + desc.emptyEntries.size());
  // Header and entries, rounded up to 4 KiB where the first partition starts.
  uint32_t tableEnd = 48 + entries * 32;
  uint32_t first = (tableEnd + 0xFFF) & ~0xFFFu;
  std::vector<uint8_t> image(first, 0xFF);
  memset(&image[0], 0, tableEnd);
  memcpy(&image[16], "$FPT", 4);
  Put32(image, 20, entries);
  image[24] = 0x20;  // header version
  image[25] = 0x10;  // entry version
  image[26] = 0x30;  // header length

  FullImageLayout local;
  uint32_t entry = 0;
  for (const PartitionContents& part : desc.table) {
    std::vector<uint8_t> bytes = BuildPartition(part);
    uint32_t offset = static_cast<uint32_t>(image.size());
    size_t e = FullImageEntryField(entry++, 0);
    PutId(image, e, part.id);
    Put32(image, e + 8, offset);
    Put32(image, e + 12, static_cast<uint32_t>(bytes.size()));
    local.tableOffsets.push_back(offset);
    Append(image, bytes);
  }
  for (const std::string& id : desc.emptyEntries) {
    size_t e = FullImageEntryField(entry++, 0);
    PutId(image, e, id);
    Put32(image, e + 8, 0);
    Put32(image, e + 12, 0);
  }
  local.partitionsEnd = static_cast<uint32_t>(image.size());
  for (const PartitionContents& part : desc.chain) {
    local.chainOffsets.push_back(static_cast<uint32_t>(image.size()));
    Append(image, BuildPartition(part));
  }
  if (layout != nullptr) *layout = local;
  return image;
}

std::vector<uint8_t> BuildRestoreImage(const PartitionContents& ftpr,
                                       const std::vector<PartitionContents>& rest) {
  PartitionContents first = ftpr;
  first.id = "FTPR";
  std::vector<uint8_t> image = BuildPartition(first);
  Append(image, BuildChain(rest));
  return image;
}

const char* SampleImageKinds() { return "full, partial, restore"; }

bool BuildSampleImage(const std::string& kind, uint32_t size, std::vector<uint8_t>* image,
                      std::string* error) {
  // Newer than the firmware of the reference platform (16.0.15.1620), with
  // the instances its engine expects (LOCL 1, WCOD 0x5A43).
  auto part = [](const char* id, uint32_t instance, uint32_t length) {
    PartitionContents p;
    p.id = id;
    p.major = 16;
    p.minor = 1;
    p.hotfix = 0;
    p.build = 1700;
    p.instanceId = instance;
    p.length = length;
    return p;
  };
  if (kind == "full") {
    // The table's WCOD is another card's; the one the engine expects follows
    // the table's partitions.
    FullImageContents desc;
    // Everything but FTPR: the table's 4 KiB, RBEP and seven 64 KiB
    // partitions; FTPR takes the rest of the size asked for.
    const uint32_t rest = 0x1000 + 0x2000 + 7 * 0x10000;
    uint32_t ftpr = 0x20000;
    if (size >= rest + ftpr) ftpr = size - rest;
    desc.table = {part("FTPR", 0, ftpr),    part("NFTP", 0, 0x10000),      part("RBEP", 0, 0x2000),
                  part("LOCL", 1, 0x10000), part("WCOD", 0x5A41, 0x10000), part("PMCP", 0, 0x10000),
                  part("IOMP", 0, 0x10000)};
    desc.emptyEntries = {"ISIC"};
    desc.chain = {part("WCOD", 0x5A43, 0x10000), part("LOCL", 2, 0x10000)};
    *image = BuildFullImage(desc);
    return true;
  }
  if (kind == "partial") {
    *image = BuildChain(
        {part("LOCL", 1, 0x8000), part("LOCL", 2, 0x8000), part("WCOD", 0x5A43, 0x8000)});
    return true;
  }
  if (kind == "restore") {
    *image = BuildRestoreImage(part("FTPR", 0, 0x20000), {part("NFTP", 0, 0x10000)});
    return true;
  }
  if (error != nullptr) {
    error->assign("unknown image kind \"");
    error->append(kind);
    error->append("\" (");
    error->append(SampleImageKinds());
    error->push_back(')');
  }
  return false;
}

}  // namespace emu
