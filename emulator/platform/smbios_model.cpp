#include "emulator/platform/smbios_model.h"

#include <string.h>

#include <errno.h>

#include <algorithm>
#include <sstream>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_pci.h"

namespace emu {

namespace {

const char kEntryPointPath[] = "/sys/firmware/dmi/tables/smbios_entry_point";
const char kTablePath[] = "/sys/firmware/dmi/tables/DMI";

const size_t kHeaderLength = 4;
const size_t kEntryPointLength = 0x1F;
const size_t kEntryPoint64Length = 0x18;
const uint32_t kTableAddress = 0x000E8000;

// The OEM type the reference BIOS keeps the status copy in.
const uint8_t kFwStatusType = 0xDB;

// A firmware table file as the kernel shows it: to root only, and with its
// real size (a binary attribute, unlike the page-sized text attributes).
class FirmwareTableFile : public FileModel {
 public:
  explicit FirmwareTableFile(std::function<std::string()> content) : content_(std::move(content)) {}
  int Open(EmulatedPlatform& p, OpenFile&) override { return p.facts.euid == 0 ? 0 : -EACCES; }
  ssize_t Pread(EmulatedPlatform&, OpenFile&, void* buf, size_t n, off_t off) override {
    std::string content = content_();
    if (off < 0) return -EINVAL;
    if (static_cast<size_t>(off) >= content.size()) return 0;
    size_t take = std::min(n, content.size() - static_cast<size_t>(off));
    memcpy(buf, content.data() + off, take);
    return static_cast<ssize_t>(take);
  }
  ssize_t Pwrite(EmulatedPlatform&, OpenFile&, const void*, size_t, off_t) override {
    return -EACCES;
  }
  off_t Size(EmulatedPlatform&, OpenFile*) override {
    return static_cast<off_t>(content_().size());
  }

 private:
  std::function<std::string()> content_;
};

uint8_t Checksum(const std::string& bytes, size_t from, size_t to) {
  uint8_t sum = 0;
  for (size_t i = from; i < to; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return static_cast<uint8_t>(0x100 - sum);
}

void PutLe(std::string& bytes, size_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// "a,b,c,d" as numbers (decimal or 0x).
std::vector<uint32_t> Numbers(const std::string& text) {
  std::vector<uint32_t> out;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    out.push_back(SettingNumber(item));
  }
  return out;
}

}  // namespace

void SmbiosStructure::Put8(size_t offset, uint8_t value) {
  if (offset < kHeaderLength) return;
  size_t at = offset - kHeaderLength;
  if (body.size() <= at) body.resize(at + 1, 0);
  body[at] = value;
}

void SmbiosStructure::Put16(size_t offset, uint16_t value) {
  Put8(offset, static_cast<uint8_t>(value));
  Put8(offset + 1, static_cast<uint8_t>(value >> 8));
}

void SmbiosStructure::Put32(size_t offset, uint32_t value) {
  Put16(offset, static_cast<uint16_t>(value));
  Put16(offset + 2, static_cast<uint16_t>(value >> 16));
}

void SmbiosStructure::PutText(size_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) Put8(offset + i, static_cast<uint8_t>(text[i]));
  Put8(offset + text.size(), 0);
}

std::string SmbiosStructure::Bytes() const {
  std::string bytes;
  bytes.push_back(static_cast<char>(type));
  bytes.push_back(
      static_cast<char>(lengthOverride ? *lengthOverride : kHeaderLength + body.size()));
  bytes.push_back(static_cast<char>(handle));
  bytes.push_back(static_cast<char>(handle >> 8));
  bytes.append(body.begin(), body.end());
  for (const std::string& s : strings) {
    bytes.append(s);
    bytes.push_back('\0');
  }
  // A structure without strings still ends in two NULs.
  if (strings.empty()) bytes.push_back('\0');
  bytes.push_back('\0');
  return bytes;
}

SmbiosStructure& SmbiosModel::Add(const SmbiosStructure& structure) {
  structures.push_back(structure);
  SmbiosStructure& added = structures.back();
  added.handle = nextHandle_++;
  return added;
}

SmbiosStructure& SmbiosModel::AddBiosInformation(const std::string& vendor,
                                                 const std::string& version,
                                                 const std::string& releaseDate) {
  SmbiosStructure s;
  s.type = 0;
  s.body.assign(0x1A - kHeaderLength, 0);
  uint8_t number = 0;
  const std::string* texts[3] = {&vendor, &version, &releaseDate};
  const size_t offsets[3] = {4, 5, 8};
  for (int i = 0; i < 3; ++i) {
    if (texts[i]->empty()) continue;
    s.strings.push_back(*texts[i]);
    s.Put8(offsets[i], ++number);
  }
  s.Put16(6, 0xE800);         // starting segment
  s.Put8(9, 0xFF);            // ROM size: see the extended size
  s.Put32(0x0A, 0x7BCB9880);  // characteristics
  s.Put16(0x12, 0x0D03);      // extension bytes
  s.Put8(0x14, 1);            // release 1.12
  s.Put8(0x15, 12);
  s.Put8(0x16, 0xFF);  // no embedded controller
  s.Put8(0x17, 0xFF);
  s.Put16(0x18, 0x0010);  // 16 MB
  return Add(s);
}

SmbiosStructure& SmbiosModel::AddEngineExtension(const std::string& marker,
                                                 const uint16_t version[4]) {
  SmbiosStructure s;
  s.type = 131;
  s.body.assign(0x40 - kHeaderLength, 0);
  for (int i = 0; i < 4; ++i) s.Put16(8 + 2 * i, version[i]);
  s.Put32(4, 0x00000001);
  s.PutText(0x38, marker);
  return Add(s);
}

SmbiosStructure& SmbiosModel::AddGroup(const std::string& name, uint8_t itemType) {
  SmbiosStructure s;
  s.type = 14;
  s.strings.push_back(name);
  s.Put8(4, 1);
  s.Put8(5, itemType);
  s.Put16(6, static_cast<uint16_t>(nextHandle_ + 1));
  return Add(s);
}

SmbiosStructure& SmbiosModel::AddFwStatus(uint8_t type,
                                          const std::vector<SmbiosFwStatusRecord>& records,
                                          uint8_t layoutVersion) {
  SmbiosStructure s;
  s.type = type;
  s.Put8(4, layoutVersion);
  s.Put8(5, static_cast<uint8_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    size_t at = 6 + 25 * i;
    uint8_t number = 0;
    if (!records[i].name.empty()) {
      s.strings.push_back(records[i].name);
      number = static_cast<uint8_t>(s.strings.size());
    }
    s.Put8(at, number);
    for (int r = 0; r < 6; ++r) s.Put32(at + 1 + 4 * r, records[i].registers[r]);
  }
  return Add(s);
}

std::string SmbiosModel::Table() const {
  if (tableOverride) return *tableOverride;
  std::string table;
  for (const SmbiosStructure& s : structures) table += s.Bytes();
  if (endOfTable) {
    SmbiosStructure end;
    end.type = 127;
    end.handle = static_cast<uint16_t>(structures.size());
    table += end.Bytes();
  }
  return table;
}

std::string SmbiosModel::EntryPoint() const {
  if (entryPointOverride) return *entryPointOverride;
  std::string table = Table();
  if (entryPoint64) {
    std::string ep(kEntryPoint64Length, '\0');
    ep.replace(0, 5, "_SM3_");
    ep[6] = static_cast<char>(kEntryPoint64Length);
    ep[7] = 3;  // version 3.2.0
    ep[8] = 2;
    ep[0x0A] = 1;  // entry point revision
    PutLe(ep, 0x0C, tableMaximum ? *tableMaximum : table.size(), 4);
    PutLe(ep, 0x10, kTableAddress, 8);
    ep[5] = static_cast<char>(Checksum(ep, 0, kEntryPoint64Length));
    return ep;
  }
  size_t largest = 0;
  for (const SmbiosStructure& s : structures) largest = std::max(largest, s.Bytes().size());
  std::string ep(kEntryPointLength, '\0');
  ep.replace(0, 4, "_SM_");
  ep[5] = static_cast<char>(kEntryPointLength);
  ep[6] = 3;  // version 3.2
  ep[7] = 2;
  PutLe(ep, 8, largest, 2);
  ep.replace(0x10, 5, "_DMI_");
  PutLe(ep, 0x16, announcedLength ? *announcedLength : table.size(), 2);
  PutLe(ep, 0x18, kTableAddress, 4);
  PutLe(ep, 0x1C, structures.size() + (endOfTable ? 1 : 0), 2);
  ep[0x1E] = 0x32;
  ep[0x15] = static_cast<char>(Checksum(ep, 0x10, kEntryPointLength));
  ep[4] = static_cast<char>(Checksum(ep, 0, kEntryPointLength));
  return ep;
}

std::shared_ptr<SmbiosModel> Smbios(EmulatedPlatform& platform) {
  auto model = platform.Component<SmbiosModel>("smbios");
  if (!model) {
    model = std::make_shared<SmbiosModel>();
    platform.SetComponent("smbios", model);
    std::weak_ptr<SmbiosModel> weak = model;
    platform.files.AddLive(kEntryPointPath, std::make_shared<FirmwareTableFile>([weak] {
                             auto m = weak.lock();
                             return m ? m->EntryPoint() : std::string();
                           }),
                           0400);
    platform.files.AddLive(kTablePath, std::make_shared<FirmwareTableFile>([weak] {
                             auto m = weak.lock();
                             return m ? m->Table() : std::string();
                           }),
                           0400);
  }
  return model;
}

void BuildSmbios(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  if (!settings.Bool("smbios.present")) return;
  std::shared_ptr<SmbiosModel> model = Smbios(platform);
  model->entryPoint64 = settings.Get("smbios.entry_point") == "64";
  model->AddBiosInformation(settings.Get("smbios.bios_vendor"), settings.Get("smbios.bios_version"),
                            settings.Get("smbios.bios_date"));

  std::vector<uint32_t> version = Numbers(settings.Get("smbios.orakbx_version"));
  if (version.size() == 4) {
    uint16_t numbers[4];
    for (int i = 0; i < 4; ++i) numbers[i] = static_cast<uint16_t>(version[i]);
    model->AddEngineExtension(settings.Get("smbios.orakbx_marker"), numbers);
  }

  // The copy of the status registers the BIOS took at boot.
  std::string copy = settings.Get("smbios.fwsts");
  if (copy != "none") {
    SmbiosFwStatusRecord record;
    record.name = "OXU1";
    std::vector<uint32_t> values = Numbers(copy);
    std::shared_ptr<FwStatusRegisters> registers = FwStatus(platform);
    for (unsigned r = 0; r < 6; ++r) {
      record.registers[r] =
          copy == "pci" ? registers->Value(r + 1) : (r < values.size() ? values[r] : 0);
    }
    model->AddGroup("$OXU", kFwStatusType);
    model->AddFwStatus(kFwStatusType, {record});
  }

  // Broken tables.
  std::string fault = settings.Get("smbios.fault");
  if (fault == "short-entry") {
    std::string ep = model->EntryPoint();
    model->entryPointOverride = ep.substr(0, ep.size() - 1);
  } else if (fault == "no-anchor") {
    std::string ep = model->EntryPoint();
    ep[0] = '-';
    model->entryPointOverride = ep;
  } else if (fault == "length-mismatch") {
    model->announcedLength = static_cast<uint16_t>(model->Table().size() + 1);
  } else if (fault == "zero-length") {
    model->structures.front().lengthOverride = 0;
  } else if (fault == "no-end") {
    model->endOfTable = false;
  } else if (fault == "absent") {
    platform.files.Remove(kEntryPointPath);
    platform.files.Remove(kTablePath);
  }
}

}  // namespace emu
