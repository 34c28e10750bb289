#include "fuzz/seed_inputs.h"

#include "emulator/nic/quarn/quarn_profile_package.h"

#include <string.h>

#include <map>

#include "emulator/core/scenarios.h"
#include "emulator/engine/mca_client.h"
#include "emulator/engine/update_images.h"
#include "emulator/nic/brisa/brisa_package_image.h"
#include "emulator/platform/smbios_model.h"
#include "emulator/platform/spi_controller.h"
#include "vek/adapters/module6/sulto_hw.h"

namespace fuzz {

namespace {

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes LittleWords(const std::vector<uint32_t>& words) {
  Bytes out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

// The Sulto TLV parser's and PF-VF mailbox's first inputs: messages of
// every table, and PF-side headers (connect, error, a stray data header).
SeedSet SultoMailboxSeeds() {
  SeedSet set{"sulto_mailbox", {}};
  std::vector<uint32_t> test(64, 0);
  sulto_tlv_msg_test_create(test.data(), 0xFFE | 0x6000);
  test.resize(SULTO_TLV_DWORD_LEN(test[0]));
  set.inputs.emplace_back("parse-self-test", Join({{0, 1}, LittleWords(test)}));
  set.inputs.emplace_back("parse-lport-map",
                          Join({{0, 0}, LittleWords({0x00810100, 0x00400001, 0xFF007000})}));
  std::vector<uint32_t> macVlan(8, 0);
  const uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
  sulto_tlv_msg_init(macVlan.data(), SULTO_VF_MSG_MAC_VLAN);
  sulto_tlv_attr_put_mac_vlan(macVlan.data(), 3, mac, 0x8010);
  macVlan.resize(SULTO_TLV_DWORD_LEN(macVlan[0]));
  set.inputs.emplace_back("parse-mac-vlan", Join({{0, 2}, LittleWords(macVlan)}));
  set.inputs.emplace_back("parse-no-body", Join({{0, 1}, LittleWords({0x00010000})}));
  const uint32_t connect = 0xC | 1u << 8 | 127u << 16;
  set.inputs.emplace_back(
      "mailbox-connect",
      Join({{1}, LittleWords({connect, 0, 0, 0, 0, 0, 0, 0}), {1}, LittleWords({connect}), {0}}));
  set.inputs.emplace_back("mailbox-error",
                          Join({{1},
                                LittleWords({connect, 0, 0, 0, 0, 0, 0, 0}),
                                {1},
                                LittleWords({0xE | 1u << 8 | 0xFE0Fu << 16, 0, 0, 0, 0, 0, 0, 0}),
                                {0}}));
  set.inputs.emplace_back(
      "mailbox-data",
      Join({{1},
            LittleWords({connect, 0, 0, 0, 0, 0, 0, 0}),
            {1},
            LittleWords({0x8 | 3u << 4 | 1u << 8 | 0x1234u << 16, 0x00010001, 0, 0, 0, 0, 0, 0}),
            {0}}));
  return set;
}

Bytes Words(const std::vector<std::string>& words) {
  Bytes out;
  for (const std::string& w : words) {
    out.insert(out.end(), w.begin(), w.end());
    out.push_back('\n');
  }
  return out;
}

emu::PartitionContents Part(const char* id, uint32_t instance, uint32_t length) {
  emu::PartitionContents p;
  p.id = id;
  p.instanceId = instance;
  p.length = length;
  p.major = 16;
  p.minor = 1;
  p.build = 1700;
  return p;
}

// Small images of every kind: short inputs leave the fuzzer room to work.
std::vector<Bytes> Images() {
  emu::FullImageContents full;
  full.table = {Part("FTPR", 0, 0x180), Part("NFTP", 0, 0x140), Part("RBEP", 0, 0x140),
                Part("WCOD", 1, 0x140), Part("LOCL", 1, 0x140), Part("PMCP", 0, 0x140)};
  full.emptyEntries = {"ISIC"};
  full.chain = {Part("WCOD", 2, 0x140), Part("LOCL", 3, 0x140)};
  return {
      emu::BuildFullImage(full),
      emu::BuildChain(
          {Part("LOCL", 1, 0x140), Part("LOCL", 2, 0x140), Part("WCOD", 0x5A43, 0x140)}),
      emu::BuildRestoreImage(Part("FTPR", 0, 0x180), {Part("NFTP", 0, 0x140)}),
      emu::BuildPartition(Part("PMCP", 0, 0x140)),
  };
}

// A platform built as the targets build theirs.
struct Platform {
  explicit Platform(const std::vector<std::string>& settings) {
    emu::BuildScenario(platform, "reference", PlatformSettings(settings), nullptr);
  }
  emu::EmulatedPlatform platform;
};

Bytes KnownVsccTable() {
  Bytes table(74, 0);
  const char kTime[] = "2026-01-01 10:00:00";
  memcpy(table.data(), kTime, sizeof(kTime));
  table[64] = 0xEF;
  table[65] = 0xBE;
  table[66] = 0xAD;
  table[67] = 0xDE;
  table[68] = 2;
  table[72] = 3;
  const uint8_t records[][7] = {{0xEF, 0x40, 0x18, 0x05, 0x20, 0, 0},
                                {0xC2, 0x20, 0x17, 0x05, 0x20, 0, 0},
                                {0x1F, 0, 0, 0x05, 0x20, 0, 0}};
  for (const auto& r : records) table.insert(table.end(), r, r + 7);
  return table;
}

}  // namespace

const Bytes& SampleImage(const std::string& kind) {
  // Built once: the targets put them beside every input.
  static std::map<std::string, Bytes> images;
  auto it = images.find(kind);
  if (it == images.end()) {
    Bytes image;
    emu::BuildSampleImage(kind, 0, &image, nullptr);
    it = images.emplace(kind, std::move(image)).first;
  }
  return it->second;
}

std::vector<SeedSet> AllSeeds() {
  std::vector<SeedSet> sets;
  const std::vector<Bytes> images = Images();

  SeedSet update{"update_images", {}};
  for (size_t i = 0; i < images.size(); ++i) {
    for (uint8_t mode : {0x01, 0x00, 0x02, 0x04}) {
      update.inputs.emplace_back("image" + std::to_string(i) + "-mode" + std::to_string(mode),
                                 Join({{mode}, images[i]}));
    }
  }
  sets.push_back(update);

  SeedSet travlen{"travlen_image_file", {}};
  for (uint8_t command = 0; command < 8; ++command) {
    travlen.inputs.emplace_back("command" + std::to_string(command),
                                Join({{command}, images[command % images.size()]}));
  }
  sets.push_back(travlen);

  sets.push_back({"parts_lists",
                  {{"text", Join({{0},
                                  Text("; parts\nW25Q128,EF4018,134217728,4096,0x20,64,1\n"
                                       "MX25L64,C22017,0x4000000,4096,0x20,1,0\n")})},
                   {"table-file", Join({{1}, KnownVsccTable()})},
                   {"table-buffer", Join({{2}, KnownVsccTable()})}}});

  {
    Platform p({"fwsts.reg1=0xFFFFFFFF"});
    std::string table = emu::Smbios(p.platform)->Table();
    sets.push_back({"smbios_table",
                    {{"reference", Join({{0, 0, 0}, Text(table)})},
                     {"announced-short", Join({{1, 0x20, 0}, Text(table)})}}});
  }

  {
    Platform p({});
    const Bytes flash = emu::SpiController(p.platform)->parts[0].content.Slice(0, 4096);
    SeedSet descriptor{"flash_descriptor", {}};
    for (uint8_t row = 0; row <= 10; ++row) {
      descriptor.inputs.emplace_back("row" + std::to_string(row), Join({{row}, flash}));
    }
    sets.push_back(descriptor);
  }

  SeedSet replies{"engine_replies", {}};
  for (uint8_t command = 0; command < 14; ++command) {
    // Untouched replies, and the first reply cut, flipped and grown.
    replies.inputs.emplace_back("command" + std::to_string(command) + "-kept", Bytes{command});
    replies.inputs.emplace_back("command" + std::to_string(command) + "-damaged",
                                Bytes{command, 1, 8, 0, 2, 1, 0, 3, 5, 4, 4, 3, 3, 3});
  }
  sets.push_back(replies);

  {
    Platform p({});
    auto mca = emu::Mca(p.platform);
    SeedSet files{"engine_files", {{"unchanged", {}}}};
    // Each source's first files, given back their own content.
    for (uint8_t source = 0; source < 3; ++source) {
      uint8_t which = 0;
      for (const auto& [path, content] : mca->files[source]) {
        if (which == 3) break;
        Bytes record = {source, which, static_cast<uint8_t>((content.size() + 4) / 5)};
        record.insert(record.end(), content.begin(), content.end());
        record.resize(3 + record[2] * 5, 0);
        files.inputs.emplace_back(
            "source" + std::to_string(source) + "-file" + std::to_string(which), record);
        ++which;
      }
    }
    files.inputs.emplace_back("unwritten-fuse", Bytes{3, 0});
    files.inputs.emplace_back("policy", Bytes{4, 7, 1, 0, 0, 0});
    sets.push_back(files);
  }

  sets.push_back(
      {"command_line",
       {{"sorvent", Join({{1}, Words({})})},
        {"sorvent-feat", Join({{1}, Words({"-feat", "FW Version", "-verbose", "v.log"})})},
        {"sorvent-value", Join({{1}, Words({"-FEAT", "FW Version", "-VALUE", "16.0.15.1620"})})},
        {"sorvent-help", Join({{1}, Words({"-?"})})},
        {"sorvent-exp", Join({{1}, Words({"-exp", "feat"})})},
        {"travlen-full", Join({{0}, Words({"-f", "upd.bin", "-y", "-verbose", "v.log"})})},
        {"travlen-partial", Join({{0}, Words({"-f", "part.bin", "-partid", "locl"})})},
        {"travlen-instance",
         Join({{0}, Words({"-f", "part.bin", "-partid", "LOCL", "-instid", "0x2"})})},
        {"travlen-save", Join({{0}, Words({"-save", "rp.bin"})})},
        {"travlen-fwver", Join({{0}, Words({"-fwver", "upd.bin"})})},
        {"travlen-partvendor", Join({{0}, Words({"-partvendor", "FTPR"})})},
        {"travlen-oemid",
         Join({{0}, Words({"-f", "upd.bin", "-oemid", "8d3f2a10-6b7c-4e21-9a55-0c1d2e3f4a5b"})})},
        {"travlen-help", Join({{0}, Words({"-h"})})}}});
  {
    // Configuration packages: an original and a roll-back profile.
    emu::ProfileBuilder original;
    original.devices = {{VEK_MAKER_PCI_VENDOR_ID, 0x1572}};
    original.sections = {emu::AqSection(0x0A09, {1}, {}),
                         emu::DataSection(QUARN_SECTION_TYPE_MMIO, emu::CountingBytes(40, 1))};
    emu::ProfileBuilder rollback;
    rollback.sections = {emu::DataSection(QUARN_SECTION_TYPE_RB_MMIO, emu::CountingBytes(8, 1))};
    sets.push_back({"quarn_profiles",
                    {{"original", Join({{0}, original.Package()})},
                     {"rollback", Join({{1}, rollback.Package()})}}});
  }
  sets.push_back(SultoMailboxSeeds());
  {
    // Configuration packages: tunnel labels with their boost entries, and
    // labels spread over several buffers.
    std::vector<emu::BrisaPackageBuffer> tunnels(2);
    tunnels[0].sections = {emu::BrisaLabelSection({{0x10, "TNL_VXLAN_PORT"}, {0x11, "TNL_GENVE"}})};
    tunnels[1].sections = {emu::BrisaBoostSection({0x10, 0x11})};
    std::vector<emu::BrisaPackageBuffer> spread(3);
    for (size_t b = 0; b < spread.size(); ++b) {
      spread[b].sections = {
          emu::BrisaLabelSection({{static_cast<uint16_t>(b), "L" + std::to_string(b)}}),
          emu::BrisaBoostSection({static_cast<uint16_t>(b)})};
    }
    sets.push_back({"brisa_package",
                    {{"tunnels", emu::BuildBrisaPackage(tunnels)},
                     {"spread", emu::BuildBrisaPackage(spread)}}});
  }
  return sets;
}

}  // namespace fuzz
