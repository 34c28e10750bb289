#include "emulator/core/setting_forms.h"

#include <arpa/inet.h>
#include <ctype.h>

#include <vector>

#include "emulator/core/setting_bounds.h"
#include "emulator/engine/engine_device.h"
#include "emulator/nic/common/nic_placement.h"
#include "emulator/nic/vardo/vardo_card.h"

namespace emu {
namespace forms {

namespace {

// The pieces of text between the separators, empty ones included.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    pieces.push_back(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// The items of a ';' list; an empty list has none, and empty items (a
// trailing ';') are skipped as the models skip them.
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  for (const std::string& item : Split(text, ';')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

bool Why(const std::string& text, std::string* why) {
  if (why != nullptr) *why = text;
  return false;
}

bool BadItem(const std::string& item, std::string* why) {
  return Why("\"" + item + "\" is not one", why);
}

bool Printable(const std::string& text, bool blanks) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || (!blanks && u == ' ')) return false;
  }
  return true;
}

bool Word(const std::string& text, size_t most) {
  return !text.empty() && text.size() <= most && Printable(text, false);
}

bool Number(const std::string& text, uint64_t most) {
  return SettingWholeNumber(text, most, nullptr);
}

bool Hex(const std::string& text, size_t mostBytes) {
  if (text.size() % 2 != 0 || text.size() / 2 > mostBytes) return false;
  for (char c : text) {
    if (isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// "NAME=VALUE": the two halves at the first '='.
bool Pair(const std::string& item, std::string* name, std::string* value) {
  const size_t eq = item.find('=');
  if (eq == std::string::npos) return false;
  *name = item.substr(0, eq);
  *value = item.substr(eq + 1);
  return true;
}

// Numbers of at most `most` separated by ','; `least` to `count` of them.
bool NumberList(const std::string& text, uint64_t most, size_t least, size_t count) {
  if (text.empty()) return least == 0;
  const std::vector<std::string> numbers = Split(text, ',');
  if (numbers.size() < least || numbers.size() > count) return false;
  for (const std::string& n : numbers) {
    if (!Number(n, most)) return false;
  }
  return true;
}

// A partition id: four ASCII characters without blanks.
bool PartitionId(const std::string& text) { return text.size() == 4 && Printable(text, false); }

bool Path(const std::string& text) {
  return text.size() > 1 && text[0] == '/' && Printable(text, false);
}

}  // namespace

bool UnameField(const std::string& value, std::string*) {
  return value.size() <= 64 && Printable(value, true);
}

bool KernelLog(const std::string& value, std::string*) {
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\n' && u != '\t') || u >= 0x7F) return false;
  }
  return true;
}

bool Line(const std::string& value, std::string*) { return Printable(value, true); }

bool TableString(const std::string& value, std::string*) {
  return value.find_first_of(std::string("\0\n\r", 3)) == std::string::npos;
}

bool Environment(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string name, text;
    bool ok = Pair(item, &name, &text) && !name.empty() &&
              isdigit(static_cast<unsigned char>(name[0])) == 0 && Printable(text, true);
    for (char c : name) ok = ok && (isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool DriverVersion(const std::string& value, std::string*) { return Word(value, 64); }

bool HelperVersion(const std::string& value, std::string*) { return Word(value, 31); }

bool HelperFileVersion(const std::string& value, std::string*) {
  return value.empty() || Word(value, 31);
}

bool FullLocations(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    PciAddress at;
    if (!ParseNicFullLocation(item, &at)) return BadItem(item, why);
  }
  return true;
}

bool NetInterfaces(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string name, rest;
    bool ok = Pair(item, &name, &rest) && !name.empty() && name.size() <= 15 &&
              Printable(name, false) && name.find('/') == std::string::npos;
    const std::vector<std::string> parts = Split(rest, '/');
    PciAddress at;
    ok = ok && parts.size() >= 2 && ParseNicFullLocation(parts[0], &at) && Word(parts[1], 64);
    for (size_t i = 2; ok && i < parts.size(); ++i) {
      ok = parts[i] == "down" || parts[i] == "no-net-dir";
    }
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool EthtoolFaults(const std::string& value, std::string* why) {
  if (value == "none") return true;
  static const char* const kErrors[] = {"EOPNOTSUPP", "EIO",    "EBUSY",  "EINVAL", "EPERM",
                                        "EACCES",     "ENODEV", "EAGAIN", "EFAULT"};
  for (const std::string& item : Split(value, ',')) {
    const size_t eq = item.find('=');
    const std::string command = item.substr(0, eq);
    bool ok = command == "drvinfo" || command == "eeprom-get" || command == "eeprom-set" ||
              command == "all";
    if (ok && eq != std::string::npos) {
      const std::string error = item.substr(eq + 1);
      uint64_t number = 0;
      ok = SettingWholeNumber(error, 4095, &number) && number != 0;
      for (const char* name : kErrors) ok = ok || error == name;
    }
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool RsdtTables(const std::string& value, std::string* why) {
  if (value.empty()) return true;
  for (const std::string& name : Split(value, ',')) {
    if (name != "FACP" && name != "MCFG" && name != "ASF!") return BadItem(name, why);
  }
  return true;
}

bool IbftOemId(const std::string& value, std::string*) {
  return value.size() <= 6 && Printable(value, true);
}

bool IbftNics(const std::string& value, std::string* why) {
  const std::vector<std::string> nics = Split(value, ',');
  if (nics.size() > 2) return Why("two at most", why);
  for (const std::string& nic : nics) {
    PciAddress at;
    if (!ParseNicLocation(nic, &at)) return BadItem(nic, why);
  }
  return true;
}

bool Sideband(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string where, number;
    const size_t colon = item.find(':');
    uint64_t offset = 0;
    const bool ok = Pair(item, &where, &number) && colon != std::string::npos &&
                    colon < where.size() && Number(where.substr(0, colon), 0xFF) &&
                    SettingWholeNumber(where.substr(colon + 1), 0xFFFC, &offset) &&
                    offset % 4 == 0 && Number(number, 0xFFFFFFFFu);
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool ProtectedRanges(const std::string& value, std::string*) {
  return NumberList(value, 0xFFFFFFFFu, 0, 5);
}

bool Functions(const std::string& value, std::string*) { return NumberList(value, 7, 0, 8); }

bool OrakbxVersion(const std::string& value, std::string*) {
  return value.empty() || NumberList(value, 0xFFFF, 4, 4);
}

bool SmbiosFwsts(const std::string& value, std::string*) {
  return value == "pci" || value == "none" || NumberList(value, 0xFFFFFFFFu, 6, 6);
}

bool EngineVersion(const std::string& value, std::string*) {
  const std::vector<std::string> parts = Split(value, '.');
  if (parts.size() != 4) return false;
  for (const std::string& part : parts) {
    if (!Number(part, 0xFFFF)) return false;
  }
  return true;
}

bool NumberPairs(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string id, number;
    if (!Pair(item, &id, &number) || !Number(id, 0xFFFFFFFFu) || !Number(number, 0xFFFFFFFFu)) {
      return BadItem(item, why);
    }
  }
  return true;
}

bool EngineModules(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string id, rest;
    bool ok = Pair(item, &id, &rest) && PartitionId(id);
    const std::vector<std::string> fields = Split(rest, '/');
    ok = ok && fields.size() <= 3 && EngineVersion(fields[0], nullptr);
    for (size_t i = 1; ok && i < fields.size(); ++i) ok = Number(fields[i], 0xFFFFFFFFu);
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool EngineIpu(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string id, rest;
    bool ok = Pair(item, &id, &rest) && PartitionId(id);
    const std::vector<std::string> instances = Split(rest, '/');
    ok = ok && instances.size() <= 2;
    for (size_t i = 0; ok && i < instances.size(); ++i) ok = Number(instances[i], 0xFFFFFFFFu);
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool Mac(const std::string& value, std::string*) {
  if (value.size() != 17) return false;
  const char separator = value[2];
  if (separator != ':' && separator != '-') return false;
  for (size_t i = 0; i < value.size(); ++i) {
    const bool ok =
        i % 3 == 2 ? value[i] == separator : isxdigit(static_cast<unsigned char>(value[i])) != 0;
    if (!ok) return false;
  }
  return true;
}

bool Ipv4(const std::string& value, std::string*) {
  const std::vector<std::string> parts = Split(value, '.');
  if (parts.size() != 4) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 3 || !Number(part, 255)) return false;
  }
  return true;
}

bool Ipv6List(const std::string& value, std::string* why) {
  if (value.empty() || value == "disabled") return true;
  for (const std::string& address : Split(value, ',')) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return BadItem(address, why);
  }
  return true;
}

bool Uuid(const std::string& value, std::string*) {
  EngineGuid guid;
  return EngineGuid::Parse(value, &guid);
}

bool OptionalUuid(const std::string& value, std::string* why) {
  return value.empty() || Uuid(value, why);
}

bool EngineFiles(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string path, content;
    bool ok = Pair(item, &path, &content) && Path(path);
    if (ok && content != "missing") {
      ok = content.compare(0, 5, "text:") == 0 ? Printable(content.substr(5), true)
                                               : Hex(content, 1u << 20);
    }
    if (!ok) return BadItem(item, why);
  }
  return true;
}

bool PolicyRecords(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string record, number;
    if (!Pair(item, &record, &number) || !Number(record, 54) || !Number(number, 0xFFFFFFFFu)) {
      return BadItem(item, why);
    }
  }
  return true;
}

bool EnginePaths(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    if (!Path(item)) return BadItem(item, why);
  }
  return true;
}

bool ArbSvn(const std::string& value, std::string* why) {
  if (value == "default") return true;
  for (const std::string& item : Items(value)) {
    std::string usage, svn;
    if (!Pair(item, &usage, &svn) || !Number(usage, 0xFF) || !NumberList(svn, 0xFF, 1, 2)) {
      return BadItem(item, why);
    }
  }
  return true;
}

bool FuseDump(const std::string& value, std::string*) {
  return value == "clean" || Hex(value, 256);
}

bool EngineSlots(const std::string& value, std::string*) {
  return NumberList(value, 0xFFFFFFFFu, 1, 3);
}

bool DriverName(const std::string& value, std::string*) {
  return value.empty() || (Word(value, 64) && value.find('/') == std::string::npos);
}

bool OpticsVendor(const std::string& value, std::string*) {
  return value.size() <= 5 && Printable(value, true);
}

bool VardoPhy(const std::string& value, std::string*) {
  uint8_t types[2];
  return ParseVardoPhyTypes(value, types);
}

bool SocketPath(const std::string& value, std::string*) {
  return value.size() <= 107 && Printable(value, true);
}

bool BridgeDevices(const std::string& value, std::string* why) {
  for (const std::string& item : Items(value)) {
    std::string local, remote;
    PciAddress at;
    if (!Pair(item, &local, &remote) || !ParseNicLocation(local, &at) ||
        !ParseNicLocation(remote, &at)) {
      return BadItem(item, why);
    }
  }
  return true;
}

}  // namespace forms
}  // namespace emu
