// The configuration package: the walk's limits over buffers, sections and
// entries, the package identity, download and update under their firmware
// locks, the tunnel table built from labels and boost entries, and tunnels
// created and destroyed.

#include <string.h>

#include "emulator/nic/brisa/brisa_package_image.h"
#include "tests/module7/brisa_fixture.h"

namespace brisatest {
namespace {

using emu::BrisaBoostSection;
using emu::BrisaLabelSection;
using emu::BrisaPackageBuffer;

struct Segment {
  const uint8_t* at = nullptr;
  uint32_t size = 0;
};

Segment ConfigSegment(const std::vector<uint8_t>& package) {
  Segment seg;
  seg.at = brisa_find_segment_in_package(nullptr, 0x10, package.data(),
                                         static_cast<uint32_t>(package.size()), &seg.size);
  return seg;
}

std::vector<std::pair<uint16_t, std::string>> Labels(size_t n, const char* prefix) {
  std::vector<std::pair<uint16_t, std::string>> labels;
  for (size_t i = 0; i < n; ++i) {
    std::string name(prefix);
    name += std::to_string(i);
    labels.push_back({static_cast<uint16_t>(0x100 + i), name});
  }
  return labels;
}

size_t CountLabels(const Segment& seg) {
  BrisaPkgEnum state = {};
  size_t n = 0;
  uint16_t value = 0;
  for (const char* label = brisa_enum_labels(seg.at, seg.size, 0x80000018, &state, &value);
       label != nullptr; label = brisa_enum_labels(nullptr, 0, 0x80000018, &state, &value)) {
    ++n;
  }
  return n;
}

TEST(PackageWalkTest, BuffersSectionsAndEntriesAreBounded) {
  // Labels over two buffers, and a third buffer that another test spoils.
  std::vector<BrisaPackageBuffer> buffers(3);
  buffers[0].sections = {BrisaLabelSection(Labels(3, "A_")), BrisaBoostSection({7})};
  buffers[1].sections = {BrisaLabelSection(Labels(2, "B_"))};
  buffers[2].sections = {BrisaLabelSection(Labels(1, "C_"))};
  std::vector<uint8_t> package = emu::BuildBrisaPackage(buffers);
  Segment seg = ConfigSegment(package);
  ASSERT_NE(seg.at, nullptr);
  EXPECT_EQ(CountLabels(seg), 6u);
  uint16_t value = 0;
  EXPECT_EQ(brisa_find_label_value(seg.at, seg.size, "B_1", 0x80000018, &value), BRISA_SUCCESS);
  EXPECT_EQ(value, 0x101);
  EXPECT_EQ(brisa_find_label_value(seg.at, seg.size, "B_", 0x80000018, &value), BRISA_ERR_CFG);
  const uint8_t* boost = nullptr;
  EXPECT_EQ(brisa_find_boost_entry(seg.at, seg.size, 7, &boost), BRISA_SUCCESS);
  // Two section entries, the labels, then the boost count and reserved word.
  EXPECT_EQ(boost, package.data() + emu::kBrisaPackageFirstBuffer + 4 + 16 + (2 + 34 * 3) + 4);

  // An invalid buffer ends the walk: 512 sections, or a data end of 11.
  struct Spoil {
    const char* what;
    size_t buffer, at;
    uint16_t value;
    size_t labels;
  } spoils[] = {
      {"512 sections", 2, 0, 512, 5},
      {"data end 11", 2, 2, 11, 5},
      {"section offset 11", 2, 8, 11, 5},
      {"section past the buffer", 2, 10, 4090, 5},
      {"first buffer without sections", 0, 0, 0, 0},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(s.what);
    std::vector<uint8_t> copy = package;
    size_t at = emu::kBrisaPackageFirstBuffer + s.buffer * 4096 + s.at;
    copy[at] = static_cast<uint8_t>(s.value);
    copy[at + 1] = static_cast<uint8_t>(s.value >> 8);
    EXPECT_EQ(CountLabels(ConfigSegment(copy)), s.labels);
  }

  // A segment that claims more buffers than the package holds.
  std::vector<uint8_t> copy = package;
  copy[emu::kBrisaPackageConfigSegment + 52] = 200;
  EXPECT_EQ(CountLabels(ConfigSegment(copy)), 6u);
  // Segment offsets beyond the package.
  copy = package;
  copy[12] = 0xF0;
  copy[13] = 0xFF;
  EXPECT_EQ(ConfigSegment(copy).at, nullptr);
}

TEST(PackageWalkTest, LabelAndBoostCountsAreHeldToTheirSections) {
  // A full section of 120 labels whose count says 200: the 121st would lie
  // past the buffer.
  emu::BrisaPackageSection labels = BrisaLabelSection(Labels(120, "L"));
  labels.data[0] = 200;
  emu::BrisaPackageSection boosts = BrisaBoostSection({1, 2, 3});
  boosts.data[0] = 100;
  std::vector<BrisaPackageBuffer> buffers(2);
  buffers[0].sections = {labels};
  buffers[1].sections = {boosts};
  std::vector<uint8_t> package = emu::BuildBrisaPackage(buffers);
  Segment seg = ConfigSegment(package);
  EXPECT_EQ(CountLabels(seg), 120u);
  const uint8_t* boost = nullptr;
  EXPECT_EQ(brisa_find_boost_entry(seg.at, seg.size, 3, &boost), BRISA_SUCCESS);
  EXPECT_EQ(brisa_find_boost_entry(seg.at, seg.size, 4, &boost), BRISA_ERR_CFG);

  // Entry limits of the handlers: 121 labels and 47 boost entries at most.
  std::vector<uint8_t> section(4 + 88 * 60, 0);
  section[0] = 60;
  EXPECT_NE(brisa_boost_entry_at(0x38, section.data(), section.size(), 46), nullptr);
  EXPECT_EQ(brisa_boost_entry_at(0x38, section.data(), section.size(), 47), nullptr);
  EXPECT_EQ(brisa_boost_entry_at(0x39, section.data(), section.size(), 0), nullptr);
  std::vector<uint8_t> big(2 + 34 * 130, 0);
  big[0] = 130;
  EXPECT_NE(brisa_label_entry_at(0x80000018, big.data(), big.size(), 120), nullptr);
  EXPECT_EQ(brisa_label_entry_at(0x80000018, big.data(), big.size(), 121), nullptr);
  EXPECT_EQ(brisa_label_entry_at(0x80000018, big.data(), 2 + 34 * 10, 10), nullptr);
}

TEST(PackageWalkTest, KeyAndMaskCode) {
  struct Case {
    uint32_t value, code;
  } cases[] = {{0x0000, 0x55555555},
               {0x0001, 0x55555556},
               {0xFFFF, 0xAAAAAAAA},
               {0x12B5, 0x56599A66},
               {0x10000, 0x55555555}};
  for (const Case& c : cases) {
    EXPECT_EQ(brisa_calc_key_mask_pair(c.value), c.code) << std::hex << c.value;
  }
}

class PackageTest : public BrisaTest {};

TEST_F(PackageTest, IdentityDownloadAndUpdateUnderTheirLocks) {
  StartOpen(kNoTxRx);
  std::vector<BrisaPackageBuffer> buffers(3);
  for (auto& b : buffers) b.sections = {BrisaBoostSection({1})};
  std::vector<uint8_t> package = emu::BuildBrisaPackage(buffers);
  ASSERT_EQ(brisa_init_package_info(Hw(), package.data(), static_cast<uint32_t>(package.size())),
            BRISA_SUCCESS);
  EXPECT_STREQ(Hw()->pkg_name, "Brisa Test Package");
  EXPECT_STREQ(Hw()->seg_name, "Brisa Config");
  EXPECT_STREQ(Hw()->active_pkg_name, "Brisa Default Package");
  EXPECT_EQ(brisa_init_package_info(Hw(), package.data(), 40), BRISA_ERR_CFG);

  Segment seg = ConfigSegment(package);
  size_t downloads = device->packageBuffers.size();
  ASSERT_EQ(brisa_download_package(Hw(), seg.at, seg.size), BRISA_SUCCESS);
  EXPECT_EQ(device->packageBuffers.size(), downloads + 3);
  EXPECT_EQ(device->CountOpcode(0x0C40), 3u);
  EXPECT_EQ(device->commands.back().opcode, 0x0009);  // the lock goes back last
  EXPECT_EQ(device->resourceRequests[3], 1u);
  EXPECT_EQ(device->resourceReleases[3], 1u);
  EXPECT_FALSE(device->resourceHeld[3]);
  // Refused lock: nothing is sent.
  device->config.resource[3] = emu::BrisaResourceAnswer::kRefuse;
  EXPECT_NE(brisa_download_package(Hw(), seg.at, seg.size), BRISA_SUCCESS);
  EXPECT_EQ(device->CountOpcode(0x0C40), 3u);
}

TEST_F(PackageTest, TunnelsFromLabelsAndBoostEntries) {
  StartOpen(kNoTxRx);
  // Seventeen tunnel labels (the 17th is ignored), one label that matches
  // the first prefix although a later one fits it better, and a label
  // that no prefix starts.
  std::vector<std::pair<uint16_t, std::string>> labels = {
      {0x10, "TNL_VXLAN_GPE_PORT"},
      {0x11, "OTHER_LABEL"},
  };
  std::vector<uint16_t> boosts = {0x10};
  for (uint16_t i = 0; i < 16; ++i) {
    labels.push_back({static_cast<uint16_t>(0x20 + i), "TNL_GENVE_" + std::to_string(i)});
    boosts.push_back(static_cast<uint16_t>(0x20 + i));
  }
  std::vector<BrisaPackageBuffer> buffers(2);
  buffers[0].sections = {BrisaLabelSection(labels)};
  buffers[1].sections = {BrisaBoostSection(boosts)};
  std::vector<uint8_t> package = emu::BuildBrisaPackage(buffers);
  Segment seg = ConfigSegment(package);
  ASSERT_EQ(brisa_init_package_hints(Hw(), seg.at, seg.size), 16u);
  EXPECT_EQ(Hw()->tnl.tbl[0].type, 1u);  // "TNL_VXLAN"
  EXPECT_EQ(Hw()->tnl.tbl[1].type, 7u);
  EXPECT_EQ(Hw()->tnl.tbl[15].boost_addr, 0x2E);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Hw()->tnl.tbl[i].valid, 1) << i;

  // Create: the boost entry with the port's key and mask code, under the
  // change lock.
  ASSERT_EQ(brisa_create_tunnel(Hw(), 1, 4789), BRISA_SUCCESS);
  ASSERT_EQ(device->packageBuffers.size(), 1u);
  const std::vector<uint8_t>& update = device->packageBuffers.back();
  EXPECT_EQ(update[0] | update[1] << 8, 1);  // one section
  const uint8_t* entry = update.data() + 12 + 4;
  EXPECT_EQ(entry[0] | entry[1] << 8, 0x10);
  uint32_t code = brisa_calc_key_mask_pair(4789);
  EXPECT_EQ(entry[8], code >> 24);
  EXPECT_EQ(entry[11], code & 0xFF);
  EXPECT_EQ(device->resourceRequests[4], 1u);
  EXPECT_FALSE(device->resourceHeld[4]);
  EXPECT_EQ(brisa_create_tunnel(Hw(), 7, 4789), BRISA_ERR_ALREADY_EXISTS);
  EXPECT_EQ(brisa_create_tunnel(Hw(), 1, 4790), BRISA_ERR_OUT_OF_RANGE);  // no free VXLAN entry
  for (uint16_t port = 100; port < 105; ++port) {
    ASSERT_EQ(brisa_create_tunnel(Hw(), 7, port), BRISA_SUCCESS);
  }

  // Destroy two entries (table slots 3 and 5): they go one after another.
  uint16_t index = 0;
  ASSERT_TRUE(brisa_tunnel_port_in_use(Hw(), 102, &index));
  EXPECT_EQ(index, 3u);
  Hw()->tnl.tbl[3].port = 200;
  Hw()->tnl.tbl[5].port = 200;
  ASSERT_EQ(brisa_destroy_tunnel(Hw(), 200, false), BRISA_SUCCESS);
  const std::vector<uint8_t>& destroy = device->packageBuffers.back();
  uint16_t sectionSize = static_cast<uint16_t>(destroy[10] | destroy[11] << 8);
  EXPECT_EQ(sectionSize, 1500);
  const uint8_t* section = destroy.data() + 12;
  EXPECT_EQ(section[0] | section[1] << 8, 2);
  EXPECT_EQ(section[4] | section[5] << 8, Hw()->tnl.tbl[3].boost_addr);
  EXPECT_EQ(section[4 + 88] | section[5 + 88] << 8, Hw()->tnl.tbl[5].boost_addr);
  EXPECT_EQ(Hw()->tnl.tbl[3].in_use, 0);
  EXPECT_EQ(Hw()->tnl.tbl[5].in_use, 0);
  EXPECT_EQ(Hw()->tnl.tbl[4].in_use, 1);
  EXPECT_EQ(brisa_destroy_tunnel(Hw(), 200, false), BRISA_ERR_DOES_NOT_EXIST);
  ASSERT_EQ(brisa_destroy_tunnel(Hw(), 0, true), BRISA_SUCCESS);
  EXPECT_FALSE(brisa_tunnel_port_in_use(Hw(), 4789, nullptr));
}

}  // namespace
}  // namespace brisatest
