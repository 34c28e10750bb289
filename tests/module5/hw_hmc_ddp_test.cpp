// HMC backing pages and configuration profiles.

#include <string.h>

#include "emulator/nic/quarn/quarn_profile_package.h"
#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

using emu::AqSection;
using emu::DataSection;
using emu::kDeviceCountAt;
using emu::ProfileBuilder;
std::vector<uint8_t> Bytes(size_t n, uint8_t first) { return emu::CountingBytes(n, first); }

class HmcTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA01_1572));
    info.sd_table.sd_cnt = 4;
    info.sd_table.sd_entry = entries;
  }
  void TearDown() override {
    // Whatever a case left is given back before the adapter goes.
    for (QuarnHmcSdEntry& e : entries) {
      if (e.entry_type == QUARN_SD_TYPE_PAGED) {
        quarn_free_dma_mem(hw, &e.u.pd_table.pd_page_addr);
        quarn_free_virt_mem(hw, &e.u.pd_table.pd_entry_virt_mem);
      }
    }
    QuarnHwTest::TearDown();
  }
  uint64_t PdSlot(uint32_t sd, uint32_t slot) {
    uint64_t value = 0;
    emu::QuarnDmaRead(Platform(), entries[sd].u.pd_table.pd_page_addr.pa + 8 * slot, &value, 8);
    return value;
  }
  size_t Blocks() { return emu::HelperDriverModel::Of(Platform())->pool->HeldBlocks(); }

  QuarnHmcSdEntry entries[4] = {};
  QuarnHmcInfo info = {};
};

TEST_F(HmcTest, PageDescriptorOfIndex0x205) {
  ASSERT_EQ(quarn_add_sd_table_entry(hw, &info, 1, QUARN_SD_TYPE_PAGED, 0), QUARN_SUCCESS);
  entries[1].valid = 1;
  EXPECT_EQ(info.sd_table.ref_cnt, 1u);
  size_t blocks = Blocks();
  ASSERT_EQ(quarn_add_pd_table_entry(hw, &info, 0x205, nullptr), QUARN_SUCCESS);
  ASSERT_EQ(quarn_add_pd_table_entry(hw, &info, 0x205, nullptr), QUARN_SUCCESS);
  EXPECT_EQ(Blocks(), blocks + 1);  // one page, two references
  QuarnHmcPdEntry& pd = entries[1].u.pd_table.pd_entry[5];
  EXPECT_EQ(pd.ref_cnt, 2u);
  EXPECT_EQ(PdSlot(1, 5), pd.bp.pa | 1);

  quarn->registerWrites.clear();
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 0x205), QUARN_SUCCESS);
  EXPECT_EQ(RegisterWrites(0xC0300), 0u);  // the first removal drops a reference only
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 0x205), QUARN_SUCCESS);
  ASSERT_EQ(RegisterWrites(0xC0300), 1u);
  EXPECT_EQ(quarn->Reg(0xC0300), 0x02050001u);
  EXPECT_EQ(PdSlot(1, 5), 0u);
  EXPECT_EQ(Blocks(), blocks);

  // The segment keeps its PD array: a later add on it works.
  ASSERT_EQ(quarn_add_pd_table_entry(hw, &info, 0x206, nullptr), QUARN_SUCCESS);
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 0x206), QUARN_SUCCESS);

  // The page goes in two steps.
  EXPECT_EQ(quarn_prep_remove_pd_page(&info, 1), QUARN_SUCCESS);
  quarn->registerWrites.clear();
  EXPECT_EQ(quarn_remove_pd_page_new(hw, &info, 1, false), QUARN_ERR_DEVICE_NOT_ALLOWED);
  EXPECT_EQ(quarn_remove_pd_page_new(hw, &info, 1, true), QUARN_SUCCESS);
  EXPECT_EQ(quarn->registerWrites, (std::vector<std::pair<uint32_t, uint32_t>>{
                                       {0xC0200, 0}, {0xC0100, 0x800}, {0xC0000, 0x80000001u}}));
  EXPECT_EQ(entries[1].u.pd_table.pd_entry, nullptr);
  entries[1] = {};
  ExpectNothingHeld();
}

TEST_F(HmcTest, CallersPageIsNotFreed) {
  ASSERT_EQ(quarn_add_sd_table_entry(hw, &info, 0, QUARN_SD_TYPE_PAGED, 0), QUARN_SUCCESS);
  QuarnDmaMem page = {};
  ASSERT_EQ(quarn_allocate_dma_mem(hw, &page, 0, 4096, 4096), QUARN_SUCCESS);
  ASSERT_EQ(quarn_add_pd_table_entry(hw, &info, 3, &page), QUARN_SUCCESS);
  size_t blocks = Blocks();
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 3), QUARN_SUCCESS);
  EXPECT_EQ(Blocks(), blocks);
  quarn_free_dma_mem(hw, &page);
}

TEST_F(HmcTest, DirectSegmentCountsItsUsers) {
  size_t blocks = Blocks();
  ASSERT_EQ(quarn_add_sd_table_entry(hw, &info, 2, QUARN_SD_TYPE_DIRECT, 8192), QUARN_SUCCESS);
  ASSERT_EQ(quarn_add_sd_table_entry(hw, &info, 2, QUARN_SD_TYPE_DIRECT, 8192), QUARN_SUCCESS);
  EXPECT_EQ(Blocks(), blocks + 1);
  EXPECT_EQ(entries[2].u.bp.ref_cnt, 2u);
  EXPECT_EQ(quarn_prep_remove_sd_bp(&info, 2), QUARN_ERR_NOT_READY);
  EXPECT_EQ(quarn_prep_remove_sd_bp(&info, 2), QUARN_SUCCESS);
  quarn->registerWrites.clear();
  EXPECT_EQ(quarn_remove_sd_bp_new(hw, &info, 2, true), QUARN_SUCCESS);
  EXPECT_EQ(quarn->Reg(0xC0100), 0x802u);
  EXPECT_EQ(quarn->Reg(0xC0000), 0x80000002u);
  EXPECT_EQ(Blocks(), blocks);
  entries[2] = {};
}

TEST_F(HmcTest, BadIndexesAndTypes) {
  EXPECT_EQ(quarn_add_sd_table_entry(hw, &info, 4, QUARN_SD_TYPE_PAGED, 0),
            QUARN_ERR_INVALID_SD_INDEX);
  EXPECT_EQ(quarn_add_pd_table_entry(hw, &info, 4 * 512, nullptr), QUARN_ERR_INVALID_PD_INDEX);
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 4 * 512), QUARN_ERR_INVALID_PD_INDEX);
  ASSERT_EQ(quarn_add_sd_table_entry(hw, &info, 3, QUARN_SD_TYPE_DIRECT, 4096), QUARN_SUCCESS);
  EXPECT_EQ(quarn_add_pd_table_entry(hw, &info, 3 * 512, nullptr), QUARN_SUCCESS);  // nothing done
  EXPECT_EQ(quarn_remove_pd_bp(hw, &info, 3 * 512), QUARN_ERR_INVALID_SD_TYPE);
  quarn_prep_remove_sd_bp(&info, 3);
  quarn_remove_sd_bp_new(hw, &info, 3, true);
  entries[3] = {};
  QuarnHmcInfo none = {};
  EXPECT_EQ(quarn_add_sd_table_entry(hw, &none, 0, QUARN_SD_TYPE_PAGED, 0), QUARN_ERR_BAD_PTR);
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* Profiles                                                                 */
/* ------------------------------------------------------------------------ */

class ProfileTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA01_1572));
    BringUp();
    layer->recorded.clear();
  }
};

TEST_F(ProfileTest, ValidatedWrittenAndRolledBack) {
  ProfileBuilder builder;
  builder.devices = {{VEK_MAKER_PCI_VENDOR_ID, QUARN_DEV_QA01_1572}};
  builder.sections = {
      AqSection(0x0A09, {1, 0, 0, 0}, {}),
      DataSection(QUARN_SECTION_TYPE_MMIO, Bytes(40, 0x30)),
      DataSection(QUARN_SECTION_TYPE_NOTE, Bytes(8, 0x50)),
      DataSection(QUARN_SECTION_TYPE_MMIO, Bytes(24, 0x70)),
  };
  std::vector<uint8_t> package = builder.Package();
  uint32_t size = 0;
  uint8_t* profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, package.data(),
                                                   static_cast<uint32_t>(package.size()), &size);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(quarn_validate_profile(hw, profile, size, 7, false), QUARN_SUCCESS);
  ASSERT_EQ(quarn_write_profile(hw, profile, size, 7), QUARN_SUCCESS);
  ASSERT_EQ(Sent(0x0A09).size(), 1u);
  EXPECT_EQ(ParamsOf(Sent(0x0A09)[0].desc)[0], 1);
  ASSERT_EQ(layer->profileWrites.size(), 2u);
  EXPECT_EQ(layer->profileWrites[0].size(), 16u + 40);
  EXPECT_EQ(layer->profileWrites[1].size(), 16u + 24);
  // The executed command is marked so in the caller's profile.
  uint8_t* section = quarn_find_section_in_profile(QUARN_SECTION_TYPE_RB_AQ, profile, size);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(quarn_validate_profile(hw, profile, size, 7, false), QUARN_ERR_DEVICE_NOT_ALLOWED);

  ProfileBuilder rollback;
  rollback.sections = {DataSection(QUARN_SECTION_TYPE_RB_MMIO, Bytes(8, 1)),
                       DataSection(QUARN_SECTION_TYPE_RB_MMIO, Bytes(12, 2))};
  std::vector<uint8_t> back = rollback.Package();
  profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, back.data(),
                                          static_cast<uint32_t>(back.size()), &size);
  ASSERT_NE(profile, nullptr);
  layer->profileWrites.clear();
  EXPECT_EQ(quarn_validate_profile(hw, profile, size, 7, false), QUARN_ERR_DEVICE_NOT_ALLOWED);
  ASSERT_EQ(quarn_rollback_profile(hw, profile, size, 7), QUARN_SUCCESS);
  ASSERT_EQ(layer->profileWrites.size(), 2u);
  EXPECT_EQ(layer->profileWrites[0].size(), 16u + 12);  // the last section first
  EXPECT_EQ(layer->profileWrites[1].size(), 16u + 8);
  ExpectNothingHeld();
}

TEST_F(ProfileTest, ValidationRefusals) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> devices;
    uint32_t sectionType;
    uint32_t track;
    bool rollback;
    QuarnStatus status;
  };
  const Case cases[] = {
      {"empty device table", {}, QUARN_SECTION_TYPE_MMIO, 1, false, QUARN_SUCCESS},
      {"another device",
       {{VEK_MAKER_PCI_VENDOR_ID, QUARN_DEV_QA01_1589}},
       QUARN_SECTION_TYPE_MMIO,
       1,
       false,
       QUARN_ERR_DEVICE_NOT_SUPPORTED},
      {"another vendor",
       {{0x1234, QUARN_DEV_QA01_1572}},
       QUARN_SECTION_TYPE_MMIO,
       1,
       false,
       QUARN_ERR_DEVICE_NOT_SUPPORTED},
      {"invalid track id",
       {},
       QUARN_SECTION_TYPE_MMIO,
       0xFFFFFFFF,
       false,
       QUARN_ERR_DEVICE_NOT_ALLOWED},
      {"original as roll-back", {}, QUARN_SECTION_TYPE_MMIO, 1, true, QUARN_ERR_DEVICE_NOT_ALLOWED},
      {"roll-back as original",
       {},
       QUARN_SECTION_TYPE_RB_MMIO,
       1,
       false,
       QUARN_ERR_DEVICE_NOT_ALLOWED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileBuilder builder;
    builder.devices = c.devices;
    builder.sections = {DataSection(c.sectionType, Bytes(8, 1))};
    std::vector<uint8_t> package = builder.Package();
    uint32_t size = 0;
    uint8_t* profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, package.data(),
                                                     static_cast<uint32_t>(package.size()), &size);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(quarn_validate_profile(hw, profile, size, c.track, c.rollback), c.status);
    layer->profileWrites.clear();
    if (c.status != QUARN_SUCCESS && !c.rollback) {
      EXPECT_EQ(quarn_write_profile(hw, profile, size, c.track), c.status);
      EXPECT_TRUE(layer->profileWrites.empty());
    }
  }
}

TEST_F(ProfileTest, TruncatedAndOversizedPackagesAreRefusedWithoutReadingOutside) {
  ProfileBuilder builder;
  builder.sections = {DataSection(QUARN_SECTION_TYPE_MMIO, Bytes(40, 1))};
  std::vector<uint8_t> full = builder.Package();
  // Every cut of the package: walked within its bytes only (the sanitizers
  // watch the heap copy), and never written.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + cut);
    uint32_t size = 0;
    uint8_t* profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, part.data(),
                                                     static_cast<uint32_t>(part.size()), &size);
    if (profile == nullptr) continue;
    layer->profileWrites.clear();
    EXPECT_NE(quarn_write_profile(hw, profile, size, 1), QUARN_SUCCESS) << cut;
    EXPECT_TRUE(layer->profileWrites.empty());
  }
  struct Patch {
    const char* name;
    size_t at;  // byte offset in the profile
    uint32_t value;
  };
  for (const Patch& p :
       {Patch{"device count", kDeviceCountAt, 0x10000000},
        Patch{"section count", builder.SectionCountAt(), 0x40000000},
        Patch{"section offset", builder.SectionCountAt() + 4, 0xFFFFFFF0},
        Patch{"section size", builder.FirstSectionAt() + 12, 0x7FFFFFFF},
        Patch{"section size beyond 16 bits", builder.FirstSectionAt() + 12, 0xFFF8}}) {
    SCOPED_TRACE(p.name);
    std::vector<uint8_t> bad = full;
    memcpy(&bad[builder.ProfileAt() + p.at], &p.value, 4);
    uint32_t size = 0;
    uint8_t* profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, bad.data(),
                                                     static_cast<uint32_t>(bad.size()), &size);
    ASSERT_NE(profile, nullptr);
    layer->profileWrites.clear();
    EXPECT_EQ(quarn_write_profile(hw, profile, size, 1), QUARN_ERR_PARAM);
    EXPECT_TRUE(layer->profileWrites.empty());
    EXPECT_EQ(quarn_find_section_in_profile(QUARN_SECTION_TYPE_MMIO, profile, size), nullptr);
  }
  // A segment offset beyond the package.
  std::vector<uint8_t> bad = full;
  uint32_t far = 0x7FFFFFFF;
  memcpy(&bad[8], &far, 4);
  EXPECT_EQ(quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, bad.data(),
                                          static_cast<uint32_t>(bad.size()), nullptr),
            nullptr);
}

TEST_F(ProfileTest, AdminSectionWithALargeBufferAndTheProfileInformation) {
  ProfileBuilder builder;
  builder.sections = {AqSection(0x0A08, {}, Bytes(600, 3))};
  std::vector<uint8_t> package = builder.Package();
  uint32_t size = 0;
  uint8_t* profile = quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, package.data(),
                                                   static_cast<uint32_t>(package.size()), &size);
  ASSERT_NE(profile, nullptr);
  ASSERT_EQ(quarn_write_profile(hw, profile, size, 1), QUARN_SUCCESS);
  ASSERT_EQ(Sent(0x0A08).size(), 1u);
  EXPECT_EQ(Sent(0x0A08)[0].desc.Flags, 0x2000 | 0x1600);
  EXPECT_EQ(Sent(0x0A08)[0].buffer, Bytes(600, 3));

  uint8_t info[64];
  ASSERT_EQ(quarn_add_pinfo_to_list(hw, profile, size, info, 0x1234), QUARN_SUCCESS);
  ASSERT_EQ(layer->profileWrites.size(), 1u);
  const std::vector<uint8_t>& sent = layer->profileWrites[0];
  ASSERT_EQ(sent.size(), 64u);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(sent[2], 64);
  EXPECT_EQ(sent[4], 0x10);
  EXPECT_EQ(sent[8], 16);
  EXPECT_EQ(sent[12], 48);
  EXPECT_EQ(sent[16], 0x34);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 20, sent.begin() + 24),
            std::vector<uint8_t>(profile + 44, profile + 48));
  EXPECT_EQ(sent[24], 1);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 28, sent.begin() + 60),
            std::vector<uint8_t>(profile + 48, profile + 80));
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
