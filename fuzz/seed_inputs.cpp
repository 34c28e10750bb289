#include "fuzz/seed_inputs.h"

#include "emulator/nic/quarn/quarn_profile_package.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "emulator/core/scenarios.h"
#include "emulator/engine/mca_client.h"
#include "emulator/engine/update_images.h"
#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/brisa/brisa_package_image.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/sulto/sulto_device.h"
#include "emulator/nic/tervo/tervo_adapter.h"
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
  // The longest message a header can announce (4,095 bytes): the self-test
  // message followed by attributes of 1 KiB of words each.
  std::vector<uint32_t> longest = test;
  while (longest.size() + 256 <= 1025) {
    longest.push_back(0x7FFu | 1020u << 20);
    for (int i = 0; i < 255; ++i) longest.push_back(0x01010101u * static_cast<uint32_t>(i));
  }
  longest.resize(1025, 0);
  longest[0] = (longest[0] & 0xFFFFFu) | 4095u << 20;
  set.inputs.emplace_back("parse-longest", Join({{0, 1}, LittleWords(longest), {0}}));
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

// A full image with partitions of tens of KiB, some 300 KiB in all: room
// for the fuzzer to work on long inputs.
Bytes LargeImage() {
  emu::FullImageContents full;
  full.table = {Part("FTPR", 0, 0x10000), Part("NFTP", 0, 0x10000), Part("RBEP", 0, 0x8000),
                Part("WCOD", 1, 0x10000), Part("LOCL", 1, 0x10000), Part("PMCP", 0, 0x8000)};
  full.chain = {Part("WCOD", 2, 0x8000), Part("LOCL", 3, 0x8000)};
  return emu::BuildFullImage(full);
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

// The families' NVM: each adapter's own image as the combined image a
// caller hands over, and words of its NVM as they are, to be damaged. The
// case bytes follow the order of the target's cases.
SeedSet NvmImageSeeds() {
  SeedSet set{"nvm_images", {}};
  const size_t kImageBytes = 0x100000;  // the first MiB of each flash
  auto cut = [&](const std::vector<uint8_t>& flash) {
    return Bytes(flash.begin(), flash.begin() + std::min(flash.size(), kImageBytes));
  };
  {
    Platform p({"nic.gelda=ga20-flash@02:00.0"});
    Bytes image;
    if (auto d = emu::FindGeldaDevice(p.platform, {0, 2, 0, 0})) {
      for (uint16_t w : d->nvm.words) image.insert(image.end(), {uint8_t(w), uint8_t(w >> 8)});
    }
    image.resize(0x2000, 0xFF);
    Bytes second = image;
    image.resize(0x1000);
    image.insert(image.end(), second.begin(), second.begin() + 0x1000);
    image.resize(0x20000, 0xFF);
    for (uint8_t id : {0, 7, 19, 28}) {
      set.inputs.emplace_back("ga20-module" + std::to_string(id), Join({{0, id}, image}));
    }
    // Its own words, a stretch of them changed.
    set.inputs.emplace_back("ga20-own-pba", Join({{7, 0x41, 0x15, 0}, {0xFF, 0xFA, 0x20, 0x00}}));
  }
  {
    Platform p({"nic.quarn=qa01@02:00.0"});
    if (auto c = p.platform.Component<emu::QuarnController>("quarn 0000:02:00.0")) {
      for (uint8_t id : {0, 1, 5, 13, 19}) {
        set.inputs.emplace_back("quarn-module" + std::to_string(id),
                                Join({{1, id}, cut(c->Flash())}));
      }
    }
    set.inputs.emplace_back("quarn-own-pba", Join({{9, 0x40, 0x15, 0}, {0xFF, 0xFA, 0x08, 0x00}}));
  }
  {
    Platform p({"nic.sulto=sulto-pf"});
    if (auto d = emu::FindSultoDevice(p.platform, {0, 0, 4, 0})) {
      for (uint8_t id : {21, 22, 23, 24, 25, 27}) {
        set.inputs.emplace_back("sulto-module" + std::to_string(id),
                                Join({{2, id}, d->FlashBytes(0, 0x40000)}));
      }
    }
  }
  {
    Platform p({"nic.brisa=production@02:00.0"});
    if (auto d = emu::FindBrisaDevice(p.platform, {0, 2, 0, 0})) {
      for (uint8_t id : {0, 1, 7, 13}) {
        set.inputs.emplace_back("brisa-module" + std::to_string(id),
                                Join({{3, id}, cut(d->flash())}));
      }
    }
    set.inputs.emplace_back("brisa-own-pba", Join({{10, 0x40, 0x15, 0}, {0xFF, 0xFA, 0x10, 0x00}}));
  }
  {
    Platform p({"nic.gelda=ga15-copper@02:00.0"});
    Bytes image;
    if (auto d = emu::FindGeldaDevice(p.platform, {0, 2, 0, 0})) {
      for (uint16_t w : d->nvm.words) image.insert(image.end(), {uint8_t(w), uint8_t(w >> 8)});
    }
    set.inputs.emplace_back("ga15-asf", Join({{4, 0}, image}));
    Bytes mode2 = image;
    if (mode2.size() > 0xA9) mode2[0xA9] = 0x02;  // word 0x54: mode 0x200
    set.inputs.emplace_back("ga15-asf-mode2", Join({{4, 0}, mode2}));
  }
  {
    Platform p({"nic.tervo=tervo-ta02-sfp@02:00.0"});
    Bytes image;
    for (const auto& [name, component] : p.platform.components) {
      if (name.compare(0, 6, "tervo ") != 0) continue;
      auto t = std::static_pointer_cast<emu::TervoAdapter>(component);
      if (!t->eeprom) continue;
      for (size_t i = 0; i < t->eeprom->words.size() && i < 0x800; ++i) {
        const uint16_t w = t->eeprom->words[i];
        image.insert(image.end(), {uint8_t(w), uint8_t(w >> 8)});
      }
    }
    set.inputs.emplace_back("tervo-pba-block", Join({{5, 0}, image}));
    set.inputs.emplace_back("tervo-own-pba", Join({{8, 0x40, 0x15, 0}, {0xFF, 0xFA, 0x40, 0x00}}));
    set.inputs.emplace_back("tervo-own-versions",
                            Join({{8, 0x40, 41, 0}, {0x34, 0x12, 0x78, 0x56}}));
  }
  set.inputs.emplace_back("ga04-own-pba", Join({{6, 0x41, 0x08, 0}, {0x12, 0x34, 0x56, 0x78}}));
  set.inputs.emplace_back("ga04-own-words", Join({{6, 0x41, 0x00, 0}, {0x00, 0xA0, 0x7A, 0x00}}));
  set.inputs.emplace_back("pondo-own-words", Join({{11, 0x41, 0x08, 0}, {0x11, 0x22, 0x33, 0x44}}));
  set.inputs.emplace_back("vardo-own-sections",
                          Join({{12, 0x40, 0x00, 0}, {0x40, 0x00, 0x80, 0x00}}));
  return set;
}

// An event as the queue targets take it: opcode, flags, return value,
// cookie (a byte for its high half, then the low half), two parameter words,
// the data's length and bytes, whether the descriptor tells the data's
// length (0: it does), then the buffer's size for its receive.
Bytes QueueEvent(uint16_t opcode, uint8_t cookie, const Bytes& data) {
  const Bytes header = {uint8_t(opcode),
                        uint8_t(opcode >> 8),
                        0x03,
                        0x00,
                        0,
                        0,
                        cookie,
                        1,
                        0,
                        0,
                        0,
                        0x10,
                        0,
                        0,
                        0,
                        0x20,
                        0,
                        0,
                        0,
                        uint8_t(data.size()),
                        uint8_t(data.size() >> 8)};
  const Bytes trailer = {0, 0x00, 0x02};
  // Sized once and filled by index: growing the header in place makes
  // GCC 12 at -O3 warn of a copy past its end (a false -Warray-bounds).
  Bytes e(header.size() + data.size() + trailer.size());
  size_t at = 0;
  for (uint8_t byte : header) e[at++] = byte;
  for (uint8_t byte : data) e[at++] = byte;
  for (uint8_t byte : trailer) e[at++] = byte;
  return e;
}

// The queue answers: each case kept, then its first answers damaged in
// turn; the event cases with a few events of their kinds.
SeedSet QueueReplySeeds() {
  SeedSet set{"queue_replies", {}};
  for (uint8_t which = 0; which < 6; ++which) {
    set.inputs.emplace_back("case" + std::to_string(which) + "-kept", Bytes{which});
    if (which == 1 || which == 3) continue;
    set.inputs.emplace_back("case" + std::to_string(which) + "-damaged",
                            Bytes{which, 1, 0x01, 0x00, 2, 5, 3, 0, 4, 4, 16, 0x7F, 5,    4,   7, 6,
                                  0x10,  0, 0xFF, 7,    4, 0, 6, 9, 3, 2, 3,  1,    0xFF, 0xFF});
    set.inputs.emplace_back("case" + std::to_string(which) + "-withheld", Bytes{which, 9, 2, 8});
  }
  const Bytes message = {0x01, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D};
  set.inputs.emplace_back("quarn-events", Join({{1},
                                                QueueEvent(0x0801, 1, message),
                                                QueueEvent(0x0703, 0, {}),
                                                QueueEvent(0x0802, 1, Bytes(600, 0x42))}));
  set.inputs.emplace_back("brisa-events", Join({{3},
                                                QueueEvent(0x0601, 0, message),
                                                QueueEvent(0x0703, 0, {}),
                                                QueueEvent(0x0704, 0, Bytes(600, 0x42))}));
  return set;
}

// Pluggable modules and capability data: each case as the model has it,
// then with its identification damaged.
SeedSet PluggableModuleSeeds() {
  SeedSet set{"pluggable_modules", {}};
  // Tervo: module bytes from offset 0 (the SFP identifier 3, the QSFP 0x0D),
  // then EEPROM words from word 43 (the init-sequence list's pointer).
  for (uint8_t which : {0, 1}) {
    const uint8_t identifier = which == 0 ? 0x03 : 0x0D;
    set.inputs.emplace_back("tervo" + std::to_string(which) + "-kept", Bytes{which});
    set.inputs.emplace_back(
        "tervo" + std::to_string(which) + "-module",
        Bytes{which, 0, 0, 10, 0, identifier, 0, 0, 0x10, 0, 0, 0x01, 0, 0x04, 0, 43, 0});
    set.inputs.emplace_back(
        "tervo" + std::to_string(which) + "-init-list",
        Bytes{which, 0, 0, 0, 0, 43, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0x70, 0, 0xFF, 0xFF});
  }
  // Sulto: the VPD's flag polls, then the VPD: an identifier string, a
  // read-only section with the PEP field, the end tag.
  Bytes vpd = {1,   0x82, 5, 0, 'S', 'U', 'L', 'T', 'O', 0x90, 9,   0,
               'R', 'V',  1, 0, 'P', 'N', 3,   '0', '0', '2',  0x78};
  set.inputs.emplace_back("sulto-vpd", Join({{2}, vpd}));
  set.inputs.emplace_back("sulto-vpd-slow", Join({{2, 11}, Bytes(vpd.begin() + 1, vpd.end())}));
  // Pondo: the vendor name, the maker's and another's.
  set.inputs.emplace_back("pondo-maker", Bytes{3, 'K', 0, 'E', 0, 'L', 0, 'V', 0, 'O', 0});
  set.inputs.emplace_back("pondo-other", Bytes{3, 'O', 0, 'T', 0, 'H', 0, 'E', 0, 'R', 0});
  // Selka: frames with their length, the buffer size, the status and count
  // words as the controller writes them, then overstated counts.
  set.inputs.emplace_back("selka-frames", Bytes{4, 50, 0, 0, 8, 0x00, 0xA0, 64, 0xC0, 200, 3, 0, 8,
                                                0x00, 0xA0, 0xDC, 0xC3});
  set.inputs.emplace_back("selka-overstated", Bytes{4, 50, 0, 64, 0, 0x00, 0xA0, 0xFF, 0xFF, 50, 0,
                                                    0, 8, 0x00, 0x80, 0x00, 0x00});
  return set;
}

// The mailboxes: a VF's message read each way, and VF messages on the
// admin receive queue.
SeedSet DeviceMailboxSeeds() {
  SeedSet set{"device_mailboxes", {}};
  Bytes tervo = {0};
  for (uint8_t how = 0; how < 3; ++how) {
    tervo.push_back(static_cast<uint8_t>(how + 5));  // the VF
    for (uint32_t i = 0; i < 16; ++i) {
      const uint32_t w = 0x01000000u * (i + 1) | how;
      tervo.insert(tervo.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
    }
    tervo.insert(tervo.end(), {3, how, 16});
  }
  set.inputs.emplace_back("tervo-messages", tervo);
  const Bytes message = {0x01, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D};
  set.inputs.emplace_back("quarn-vf-messages", Join({{1},
                                                     QueueEvent(0x0801, 1, message),
                                                     {0x00, 0x02},
                                                     QueueEvent(0x0801, 1, Bytes(600, 0x42)),
                                                     {0x10, 0x00}}));
  return set;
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
  const Bytes large = LargeImage();
  update.inputs.emplace_back("large-full", Join({{0x01}, large}));
  sets.push_back(update);

  SeedSet travlen{"travlen_image_file", {}};
  for (uint8_t command = 0; command < 8; ++command) {
    travlen.inputs.emplace_back("command" + std::to_string(command),
                                Join({{command}, images[command % images.size()]}));
  }
  travlen.inputs.emplace_back("large-full", Join({{1}, large}));
  sets.push_back(travlen);

  {
    // Lists of a few parts, and long ones: 400 text rows and a table of
    // 2,000 records.
    std::string rows = "; many parts\n";
    for (int i = 0; i < 400; ++i) {
      char row[80];
      snprintf(row, sizeof(row), "PART%03d,%06X,0x%X,4096,0x20,%d,%d\n", i, 0xEF4000 + i,
               0x100000 << (i % 6), 1 + i % 64, i % 2);
      rows += row;
    }
    Bytes table = KnownVsccTable();
    table[72] = 2000 & 0xFF;
    table[73] = 2000 >> 8;
    table.resize(74);
    for (int i = 0; i < 2000; ++i) {
      const uint8_t record[7] = {
          static_cast<uint8_t>(i),    static_cast<uint8_t>(i >> 8), 0x18, 0x05, 0x20, 0,
          static_cast<uint8_t>(i % 3)};
      table.insert(table.end(), record, record + 7);
    }
    sets.push_back({"parts_lists",
                    {{"text", Join({{0},
                                    Text("; parts\nW25Q128,EF4018,134217728,4096,0x20,64,1\n"
                                         "MX25L64,C22017,0x4000000,4096,0x20,1,0\n")})},
                     {"text-long", Join({{0}, Text(rows)})},
                     {"table-file", Join({{1}, KnownVsccTable()})},
                     {"table-file-long", Join({{1}, table})},
                     {"table-buffer", Join({{2}, KnownVsccTable()})}}});
  }

  {
    Platform p({"fwsts.reg1=0xFFFFFFFF"});
    std::string table = emu::Smbios(p.platform)->Table();
    // The reference table, and one of its structures repeated to some
    // 32 KiB before the end structure.
    std::string longTable;
    const size_t end = table.rfind(std::string("\x7F\x04", 2));
    while (end != std::string::npos && longTable.size() < 0x8000) longTable += table.substr(0, end);
    if (end != std::string::npos) longTable += table.substr(end);
    const uint16_t longLength = static_cast<uint16_t>(longTable.size());
    sets.push_back({"smbios_table",
                    {{"reference", Join({{0, 0, 0}, Text(table)})},
                     {"announced-short", Join({{1, 0x20, 0}, Text(table)})},
                     {"long", Join({{1, static_cast<uint8_t>(longLength),
                                     static_cast<uint8_t>(longLength >> 8)},
                                    Text(longTable)})}}});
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
    // Every reply damaged in turn, up to the 126 of the longest command: a
    // byte set, a field set, then 32 bytes more.
    Bytes each = {command};
    for (int reply = 0; reply < 126; ++reply) {
      const uint8_t op = static_cast<uint8_t>(reply % 3);
      if (op == 0) each.insert(each.end(), {3, static_cast<uint8_t>(reply), 0, 0xFF});
      if (op == 1) each.insert(each.end(), {4, 1, 0, 5});
      if (op == 2) {
        each.insert(each.end(), {5, 32});
        for (uint8_t i = 0; i < 32; ++i) each.push_back(static_cast<uint8_t>(0xA0 + i));
      }
    }
    replies.inputs.emplace_back("command" + std::to_string(command) + "-each", each);
  }
  // Past the first replies untouched, then the last ones cut.
  Bytes late = {0};
  for (int i = 0; i < 7; ++i) late.insert(late.end(), {7, 15});
  for (int i = 0; i < 14; ++i) late.insert(late.end(), {1, 4, 0});
  replies.inputs.emplace_back("command0-late", late);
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
    // 16 records, each a file of the longest content: a file's own bytes
    // repeated to 1,275.
    Bytes longest;
    for (uint8_t record = 0; record < 16; ++record) {
      const uint8_t source = record % 3;
      auto file = mca->files[source].begin();
      if (file == mca->files[source].end()) continue;
      longest.insert(longest.end(), {source, static_cast<uint8_t>(record / 3), 255});
      for (size_t i = 0; i < 1275; ++i) {
        longest.push_back(file->second.empty() ? static_cast<uint8_t>(i)
                                               : file->second[i % file->second.size()]);
      }
    }
    files.inputs.emplace_back("longest", longest);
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
        {"travlen-help", Join({{0}, Words({"-h"})})},
        {"travlen-long-words",
         Join({{0},
               Words({"-f", std::string(250, 'u') + ".bin", "-verbose", std::string(255, 'v'),
                      "-partid", "LOCL", "-instid", "0x00000000000000000002", "-oemid",
                      std::string(200, '8'), "-y"})})}}});
  {
    // Configuration packages: an original and a roll-back profile.
    emu::ProfileBuilder original;
    original.devices = {{VEK_MAKER_PCI_VENDOR_ID, 0x1572}};
    original.sections = {emu::AqSection(0x0A09, {1}, {}),
                         emu::DataSection(emu::kProfileSectionData, emu::CountingBytes(40, 1))};
    emu::ProfileBuilder rollback;
    rollback.sections = {emu::DataSection(emu::kProfileSectionRollBack, emu::CountingBytes(8, 1))};
    // And one of many sections, some 100 KiB.
    emu::ProfileBuilder many;
    many.devices = {{VEK_MAKER_PCI_VENDOR_ID, 0x1572}, {VEK_MAKER_PCI_VENDOR_ID, 0x1583}};
    for (uint8_t i = 0; i < 100; ++i) {
      many.sections.push_back(
          i % 2 == 0 ? emu::AqSection(0x0A09, {i}, {})
                     : emu::DataSection(emu::kProfileSectionData, emu::CountingBytes(1024, i)));
    }
    sets.push_back({"quarn_profiles",
                    {{"original", Join({{0}, original.Package()})},
                     {"rollback", Join({{1}, rollback.Package()})},
                     {"many-sections", Join({{0}, many.Package()})}}});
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
    // And labels over 64 buffers, some 256 KiB.
    std::vector<emu::BrisaPackageBuffer> wide(64);
    for (size_t b = 0; b < wide.size(); ++b) {
      std::vector<std::pair<uint16_t, std::string>> labels;
      for (uint16_t l = 0; l < 8; ++l) {
        labels.emplace_back(static_cast<uint16_t>(b * 8 + l), "TNL_L" + std::to_string(b * 8 + l));
      }
      wide[b].sections = {emu::BrisaLabelSection(labels),
                          emu::BrisaBoostSection({static_cast<uint16_t>(b * 8)})};
    }
    sets.push_back({"brisa_package",
                    {{"tunnels", emu::BuildBrisaPackage(tunnels)},
                     {"spread", emu::BuildBrisaPackage(spread)},
                     {"wide", emu::BuildBrisaPackage(wide)}}});
  }
  {
    // Each reader over the unchanged tables, then damaged ones.
    SeedSet tables{"firmware_tables", {}};
    for (uint8_t reader = 0; reader < 6; ++reader) {
      tables.inputs.emplace_back("reader" + std::to_string(reader), Bytes{reader, 0, 8, 0, 0});
    }
    tables.inputs.emplace_back("rsdt-length-zero", Bytes{0, 1, 2, 2, 4, 0, 0});
    tables.inputs.emplace_back("routing-size-32", Bytes{3, 1, 2, 5, 6, 0, 3, 8});
    tables.inputs.emplace_back("mcfg-length-short", Bytes{2, 1, 2, 3, 4, 0, 5, 0, 0});
    tables.inputs.emplace_back("ibft-other-maker", Join({{5, 1, 0, 7, 10, 0, 6}, Text("OTHRCO")}));
    tables.inputs.emplace_back("rsdt-entry-to-asf", Bytes{0, 1, 1, 2, 36, 0, 4, 0});
    tables.inputs.emplace_back(
        "efi-table-only", Join({{1, 2, 0, 0, 0, 0, 1, 0xFF, 3, 18}, Text("ACPI20=0xbff00000\n")}));
    sets.push_back(tables);
  }
  sets.push_back({"program_output",
                  {{"devices", Join({{0, 0},
                                     Text("Character devices:\n  1 mem\n  5 /dev/tty\n240 vek\n\n"
                                          "Block devices:\n  8 sd\n")})},
                   {"modinfo", Join({{1, 0x20},
                                     Text("filename:       /lib/modules/6.1.0/holm.ko\n"
                                          "version:        5.11.3-k\nlicense:        GPL\n")})},
                   {"modinfo-short-buffer", Join({{1, 0x03}, Text("version: 12.34.56\n")})},
                   {"dmesg", Join({{2, 0}, Text("[    0.000000] Kelvo(R) Vireto: enabled\n")})}}});
  sets.push_back(NvmImageSeeds());
  sets.push_back(QueueReplySeeds());
  sets.push_back(PluggableModuleSeeds());
  sets.push_back(DeviceMailboxSeeds());
  return sets;
}

}  // namespace fuzz
