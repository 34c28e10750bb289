// The guest side of the real-kernel suite: a small program over the
// installed library's public interface, run inside a machine emulator's
// guest. Each command prints what the library sees, in the form the shell
// script compares with lspci, dmidecode, biosdecode and /sys/firmware; the
// adapter commands print one line with the status and the MAC address.
//
//   vek_guest [--sysfs-only] scan | config | caps | resources | subsystems
//   vek_guest [--sysfs-only] smbios FILE | smbios-fields | mcfg | pir
//   vek_guest [--sysfs-only] open BB:DD.F SUBSTITUTE-ID FLAGS
//   vek_guest [--sysfs-only] hold BB:DD.F SUBSTITUTE-ID FLAGS SECONDS
//   vek_guest ids | eeprom BB:DD.F SUBSTITUTE-ID FLAGS | vf-open VF-BB:DD.F PF-BB:DD.F PF-ID
//   vek_guest gone eeprom|mac-link BB:DD.F SUBSTITUTE-ID FLAGS SECONDS
//
// hold opens the adapter, prints "open STATUS" at once, keeps it open for
// the seconds given and then prints "release STATUS": a holder that another
// process races or kills. open of a function the scan does not list (one
// that was removed) opens its location all the same, and prints the status.
// gone loops over the adapter while the script removes its device: see
// Gone.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vek.h"

namespace {

std::string Name(const DeviceLocation& at) {
  char text[32];
  snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", at.Segment, at.Bus, VEK_LOCATION_DEVICE(at),
           VEK_LOCATION_FUNCTION(at));
  return text;
}

std::vector<DeviceLocation> Functions() {
  uint32_t count = 0;
  std::vector<DeviceLocation> list;
  if (VekScanForDevices(nullptr, &count) != VEK_SUCCESS || count == 0) return list;
  list.assign(count, DeviceLocation{});
  if (VekScanForDevices(list.data(), &count) != VEK_SUCCESS) list.clear();
  // In lspci's order: segment, bus, device, function.
  std::sort(list.begin(), list.end(),
            [](const DeviceLocation& a, const DeviceLocation& b) { return Name(a) < Name(b); });
  return list;
}

// The whole configuration space: 4096 bytes of a PCI Express function
// whose extended space reads, else 256.
bool Image(const DeviceLocation& at, std::vector<uint32_t>* image) {
  image->assign(1024, 0);
  if (VekIsPciExAdapter(&at) == VEK_SUCCESS &&
      VekGetPciExDeviceInformation(at, image->data(), 1024) == VEK_SUCCESS) {
    return true;
  }
  image->assign(VEK_PCI_CONFIG_DWORDS, 0);
  VekStatus status = VekGetPciDeviceInformation(at, image->data(), VEK_PCI_CONFIG_DWORDS);
  if (status != VEK_SUCCESS) fprintf(stderr, "%s: 0x%08X\n", Name(at).c_str(), status);
  return status == VEK_SUCCESS;
}

int Scan() {
  for (const DeviceLocation& at : Functions()) {
    uint32_t ids = 0;
    if (VekReadPciConfig32(at, 0, &ids) != VEK_SUCCESS) return 1;
    printf("%s %04x:%04x\n", Name(at).c_str(), ids & 0xFFFF, ids >> 16);
  }
  return 0;
}

// As lspci -xxxx shows them: 16 bytes a line, a 2-digit offset below 0x100.
int Config() {
  for (const DeviceLocation& at : Functions()) {
    std::vector<uint32_t> image;
    if (!Image(at, &image)) return 1;
    printf("== %s\n", Name(at).c_str());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
    for (size_t line = 0; line < image.size() * 4; line += 16) {
      printf(line < 0x100 ? "%02zx:" : "%03zx:", line);
      for (size_t i = 0; i < 16; ++i) printf(" %02x", bytes[line + i]);
      printf("\n");
    }
  }
  return 0;
}

// Every capability in the library's image of the function, one per line
// with its offset, as lspci lists them; the library's finder must find the
// first of each id where the walk does.
int Caps() {
  int result = 0;
  for (const DeviceLocation& at : Functions()) {
    std::vector<uint32_t> image;
    if (!Image(at, &image)) return 1;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
    uint8_t conventional[256];
    memcpy(conventional, bytes, sizeof(conventional));
    bool seen[256] = {};
    uint32_t pointer = (bytes[6] & 0x10) != 0 ? bytes[0x34] : 0;
    for (int steps = 0; pointer >= 0x40 && pointer < 0xFF && steps < 48; ++steps) {
      uint8_t id = bytes[pointer];
      printf("%s %x\n", Name(at).c_str(), pointer);
      uint32_t offset = 0;
      if (!seen[id] &&
          (VekFindPciCapability(conventional, id, &offset) == nullptr || offset != pointer)) {
        printf("%s finder-missed %x\n", Name(at).c_str(), id);
        result = 1;
      }
      seen[id] = true;
      pointer = bytes[pointer + 1] & 0xFC;
    }
    if (image.size() != 1024) continue;
    pointer = 0x100;
    for (int steps = 0; pointer >= 0x100 && pointer < 0x1000 && steps < 512; ++steps) {
      uint32_t header = image[pointer / 4];
      if (header == 0 || header == 0xFFFFFFFF) break;
      printf("%s %x\n", Name(at).c_str(), pointer);
      pointer = header >> 20 & 0xFFC;
    }
  }
  return result;
}

int Resources() {
  for (const DeviceLocation& at : Functions()) {
    VEK_DEVICE device;
    if (VekGetDeviceInformation(at, &device) != VEK_SUCCESS) return 1;
    // An IDE function in compatibility mode has fixed ports, not BARs.
    if (device.BaseClass == 1 && device.SubClass == 1) continue;
    uint32_t count = device.ResourceCount;
    for (uint32_t i = 0; i < count && i < VEK_MAX_DEVICE_RESOURCES; ++i) {
      uint64_t base = device.Resources[i].Base;
      if (base == 0) continue;  // an unset BAR 0, which lspci does not list
      bool io = device.Resources[i].Kind == VEK_RESOURCE_IO;
      printf(io ? "%s io %04llx\n" : "%s mem %08llx\n", Name(at).c_str(),
             static_cast<unsigned long long>(base));
    }
  }
  return 0;
}

int Subsystems() {
  for (const DeviceLocation& at : Functions()) {
    VEK_DEVICE device;
    if (VekGetDeviceInformation(at, &device) != VEK_SUCCESS) return 1;
    uint16_t vendor = device.SubsystemVendorId;
    uint16_t id = device.SubsystemId;
    printf("%s %04x:%04x\n", Name(at).c_str(), vendor, id);
  }
  return 0;
}

bool SmbiosTable(std::vector<uint8_t>* entry, std::vector<uint8_t>* table) {
  entry->assign(32, 0);
  uint32_t length = 0;
  VekStatus status = VekGetSmbiosTables(entry->data(), nullptr, &length);
  if (status != VEK_NOT_ENOUGH_SPACE) {
    fprintf(stderr, "VekGetSmbiosTables: 0x%08X\n", status);
    return false;
  }
  table->assign(length, 0);
  status = VekGetSmbiosTables(entry->data(), table->data(), &length);
  if (status != VEK_SUCCESS) {
    fprintf(stderr, "VekGetSmbiosTables: 0x%08X\n", status);
    return false;
  }
  table->resize(length);
  return true;
}

// The entry point as biosdecode tells it, and the table into a file.
int Smbios(const char* file) {
  std::vector<uint8_t> entry, table;
  if (!SmbiosTable(&entry, &table)) return 1;
  if (memcmp(entry.data(), "_SM3_", 5) == 0) {
    printf("SMBIOS %u.%u.%u present.\n", entry[7], entry[8], entry[9]);
    uint32_t maximum =
        entry[12] | entry[13] << 8 | entry[14] << 16 | static_cast<uint32_t>(entry[15]) << 24;
    uint64_t address = 0;
    for (int i = 7; i >= 0; --i) address = address << 8 | entry[16 + i];
    printf("\tStructure Table Maximum Length: %u bytes\n", maximum);
    printf("\tStructure Table 64-bit Address: 0x%016llX\n",
           static_cast<unsigned long long>(address));
  } else {
    printf("SMBIOS %u.%u present.\n", entry[6], entry[7]);
    printf("\tStructure Table Length: %u bytes\n", entry[22] | entry[23] << 8);
    printf("\tStructure Table Address: 0x%08X\n",
           entry[24] | entry[25] << 8 | entry[26] << 16 | static_cast<uint32_t>(entry[27]) << 24);
    printf("\tNumber Of Structures: %u\n", entry[28] | entry[29] << 8);
    printf("\tMaximum Structure Size: %u bytes\n", entry[8] | entry[9] << 8);
  }
  FILE* out = fopen(file, "wb");
  if (out == nullptr || fwrite(table.data(), 1, table.size(), out) != table.size()) return 1;
  return fclose(out) == 0 ? 0 : 1;
}

// String fields by their dmidecode keyword: type and offset of the string
// number.
struct Field {
  const char* keyword;
  uint8_t type;
  uint8_t offset;
};
const Field kFields[] = {
    {"bios-vendor", 0, 4},
    {"bios-version", 0, 5},
    {"bios-release-date", 0, 8},
    {"system-manufacturer", 1, 4},
    {"system-product-name", 1, 5},
    {"system-version", 1, 6},
    {"system-serial-number", 1, 7},
    {"system-sku-number", 1, 0x19},
    {"system-family", 1, 0x1A},
    {"baseboard-manufacturer", 2, 4},
    {"baseboard-product-name", 2, 5},
    {"baseboard-version", 2, 6},
    {"baseboard-serial-number", 2, 7},
    {"baseboard-asset-tag", 2, 8},
    {"chassis-manufacturer", 3, 4},
    {"chassis-version", 3, 6},
    {"chassis-serial-number", 3, 7},
    {"chassis-asset-tag", 3, 8},
    {"processor-manufacturer", 4, 7},
    {"processor-version", 4, 0x10},
};

std::string FieldText(const std::vector<uint8_t>& table, const Field& field) {
  size_t at = 0;
  while (at + 4 <= table.size()) {
    uint8_t type = table[at];
    size_t formatted = table[at + 1];
    size_t strings = at + formatted;
    size_t end = strings;
    while (end + 1 < table.size() && !(table[end] == 0 && table[end + 1] == 0)) ++end;
    if (type == field.type && formatted > field.offset) {
      unsigned number = table[at + field.offset];
      size_t s = strings;
      for (unsigned n = 1; number != 0 && s < end; ++n) {
        std::string text(reinterpret_cast<const char*>(&table[s]));
        if (n == number) return text;
        s += text.size() + 1;
      }
      return "";
    }
    if (type == 127) break;
    at = end + 2;
  }
  return "";
}

int SmbiosFields() {
  std::vector<uint8_t> entry, table;
  if (!SmbiosTable(&entry, &table)) return 1;
  for (const Field& field : kFields)
    printf("%s=%s\n", field.keyword, FieldText(table, field).c_str());
  return 0;
}

int Mcfg() {
  uint32_t base = 0;
  VekStatus status = VekGetPciExpressBaseAddress(&base);
  if (status != VEK_SUCCESS) {
    fprintf(stderr, "VekGetPciExpressBaseAddress: 0x%08X\n", status);
    return 1;
  }
  printf("%08x\n", base);
  return 0;
}

// The routing table as biosdecode tells it.
int Pir() {
  uint32_t size = 0;
  VekStatus status = VekGetPciIrqRoutingTable(nullptr, &size);
  if (status != VEK_NOT_ENOUGH_SPACE) {
    fprintf(stderr, "VekGetPciIrqRoutingTable: 0x%08X\n", status);
    return 1;
  }
  std::vector<uint8_t> table(size);
  status = VekGetPciIrqRoutingTable(table.data(), &size);
  if (status != VEK_SUCCESS) {
    fprintf(stderr, "VekGetPciIrqRoutingTable: 0x%08X\n", status);
    return 1;
  }
  printf("PCI Interrupt Routing %u.%u present.\n", table[5], table[4]);
  printf("\tRouter Device: %02x:%02x.%u\n", table[8], table[9] >> 3, table[9] & 7);
  for (uint32_t at = 32; at + 16 <= size; at += 16) {
    if (table[at + 14] == 0) {
      printf("\tDevice: %02x:%02x, on-board\n", table[at], table[at + 1] >> 3);
    } else {
      printf("\tDevice: %02x:%02x, slot %u\n", table[at], table[at + 1] >> 3, table[at + 14]);
    }
  }
  return 0;
}

bool Substitute(DeviceLocation* located, const char* substitute);
bool FindFunction(const char* where, DeviceLocation* found);

// The listed function at BB:DD.F with the family's device id put in.
bool Locate(const char* where, const char* substitute, DeviceLocation* located) {
  unsigned bus = 0, device = 0, function = 0;
  if (sscanf(where, "%x:%x.%x", &bus, &device, &function) != 3) return false;
  bool found = false;
  for (const DeviceLocation& candidate : Functions()) {
    if (candidate.Bus == bus && VEK_LOCATION_DEVICE(candidate) == device &&
        VEK_LOCATION_FUNCTION(candidate) == function) {
      *located = candidate;
      found = true;
    }
  }
  if (!found) return false;
  return Substitute(located, substitute);
}

// The location of a function that need not be there any more.
bool LocateRemoved(const char* where, const char* substitute, DeviceLocation* located) {
  unsigned bus = 0, device = 0, function = 0;
  if (sscanf(where, "%x:%x.%x", &bus, &device, &function) != 3 || bus > 0xFF || device > 0x1F ||
      function > 7) {
    return false;
  }
  *located = DeviceLocation{};
  located->Bus = static_cast<uint8_t>(bus);
  located->DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return Substitute(located, substitute);
}

bool Substitute(DeviceLocation* located, const char* substitute) {
  uint16_t id = static_cast<uint16_t>(strtoul(substitute, nullptr, 16));
  VekStatus status = VekSubstituteDeviceId(located, id, nullptr);
  if (status != VEK_SUCCESS) printf("substitute 0x%08X\n", status);
  return status == VEK_SUCCESS;
}

int Hold(const char* where, const char* substitute, const char* flagText, const char* seconds) {
  DeviceLocation at = {};
  if (!Locate(where, substitute, &at)) return 2;
  uint32_t flags = static_cast<uint32_t>(strtoul(flagText, nullptr, 16));
  VekAdapterHandle adapter = nullptr;
  VekStatus status = VekInitializeAdapter(at, nullptr, &adapter, flags);
  printf("open 0x%08X\n", status);
  fflush(stdout);
  if (status == VEK_SUCCESS) sleep(static_cast<unsigned>(strtoul(seconds, nullptr, 10)));
  VekStatus released = adapter != nullptr ? VekReleaseAdapter(adapter) : VEK_SUCCESS;
  printf("release 0x%08X\n", released);
  return 0;
}

int Open(const char* where, const char* substitute, const char* flagText) {
  DeviceLocation at = {};
  bool listed = FindFunction(where, &at);
  if (!(listed ? Substitute(&at, substitute) : LocateRemoved(where, substitute, &at))) return 2;
  uint32_t flags = static_cast<uint32_t>(strtoul(flagText, nullptr, 16));
  VekAdapterHandle adapter = nullptr;
  VekStatus status = VekInitializeAdapter(at, nullptr, &adapter, flags);
  uint8_t mac[6] = {};
  VekStatus read = status;
  if (status == VEK_SUCCESS) read = VekReadAdapterMacAddress(adapter, mac);
  VekStatus released = adapter != nullptr ? VekReleaseAdapter(adapter) : VEK_SUCCESS;
  printf("open 0x%08X mac 0x%08X %02x:%02x:%02x:%02x:%02x:%02x release 0x%08X\n", status, read,
         mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], released);
  return 0;
}

// --- the device removed under the library -------------------------------------

uint64_t Milliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

std::string MacText(const uint8_t* mac) {
  char text[24];
  snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
           mac[4], mac[5]);
  return text;
}

// What one round of the loop reads: the EEPROM's words 0 to 0x3F, or the
// MAC address and the link; `good` counts the calls that succeeded.
struct Round {
  uint32_t good = 0;
  uint16_t words[0x40] = {};
  uint8_t mac[6] = {};
  uint8_t link = 0;
  uint32_t speed = 0;
};

// One round over the adapter. Returns the first failing call's status (0
// when every call succeeded) and names that call in `call`.
VekStatus ReadRound(VekAdapterHandle adapter, bool eeprom, Round* round, std::string* call) {
  if (eeprom) {
    for (uint32_t word = 0; word < 0x40; ++word) {
      VekStatus status = VekReadEeprom16(adapter, word, &round->words[word]);
      if (status != VEK_SUCCESS) {
        char text[32];
        snprintf(text, sizeof(text), "eeprom-word-%02x", word);
        *call = text;
        return status;
      }
      round->good = word + 1;
    }
    return VEK_SUCCESS;
  }
  VekStatus status = VekReadAdapterMacAddress(adapter, round->mac);
  if (status != VEK_SUCCESS) {
    *call = "mac";
    return status;
  }
  round->good = 1;
  LinkState state = {};
  state.Size = VEK_LINK_STATE_SIZE;
  status = VekGetLinkState(adapter, &state);
  if (status != VEK_SUCCESS) {
    *call = "link";
    return status;
  }
  round->link = state.LinkEstablished;
  round->speed = state.LinkSpeedDuplex;
  round->good = 2;
  return VEK_SUCCESS;
}

// What the successful calls of a round read that the first round did not:
// data of a device that went, answered as success. Empty when all agree.
std::string Differs(bool eeprom, const Round& first, const Round& now) {
  char text[64] = "";
  if (eeprom) {
    for (uint32_t word = 0; word < now.good; ++word) {
      if (now.words[word] != first.words[word]) {
        snprintf(text, sizeof(text), "word-%02x=%04x(was-%04x)", word, now.words[word],
                 first.words[word]);
        break;
      }
    }
  } else if (now.good >= 1 && memcmp(now.mac, first.mac, sizeof(now.mac)) != 0) {
    snprintf(text, sizeof(text), "mac=%s(was-%s)", MacText(now.mac).c_str(),
             MacText(first.mac).c_str());
  } else if (now.good >= 2 && (now.link != first.link || now.speed != first.speed)) {
    snprintf(text, sizeof(text), "link=%u/%x(was-%u/%x)", now.link, now.speed, first.link,
             first.speed);
  }
  return text;
}

// Opens the adapter and reads one round; prints "ready" and then loops
// over rounds until a call fails (the script removes the device once it
// sees "ready") or the seconds run out. Then every later call must fail
// too, and so must a second open of the location. One line:
//   ready ROUNDS
//   lost CALL STATUS round N wrong DIFF|- later EEPROM MAC LINK REGISTER reopen STATUS
//     release STATUS MS
// ("never lost" when the device stayed to the end).
int Gone(const char* loop, const char* where, const char* substitute, const char* flagText,
         const char* seconds) {
  bool eeprom = strcmp(loop, "eeprom") == 0;
  if (!eeprom && strcmp(loop, "mac-link") != 0) return 2;
  DeviceLocation at = {};
  if (!Locate(where, substitute, &at)) return 2;
  uint32_t flags = static_cast<uint32_t>(strtoul(flagText, nullptr, 16));
  VekAdapterHandle adapter = nullptr;
  VekStatus status = VekInitializeAdapter(at, nullptr, &adapter, flags);
  Round first;
  std::string call;
  if (status == VEK_SUCCESS) status = ReadRound(adapter, eeprom, &first, &call);
  if (status != VEK_SUCCESS) {
    printf("open 0x%08X %s\n", status, call.c_str());
    if (adapter != nullptr) (void)VekReleaseAdapter(adapter);  // the check has failed already
    return 1;
  }
  printf("ready %s\n", eeprom ? "eeprom" : MacText(first.mac).c_str());
  fflush(stdout);
  uint64_t end = Milliseconds() + 1000 * strtoull(seconds, nullptr, 10);
  std::string wrong;
  uint32_t rounds = 0;
  status = VEK_SUCCESS;
  while (status == VEK_SUCCESS && Milliseconds() < end) {
    Round now;
    status = ReadRound(adapter, eeprom, &now, &call);
    ++rounds;
    if (wrong.empty()) wrong = Differs(eeprom, first, now);
  }
  if (status == VEK_SUCCESS) {
    printf("never lost in %u rounds wrong %s\n", rounds, wrong.empty() ? "-" : wrong.c_str());
    (void)VekReleaseAdapter(adapter);  // the check has failed already
    return 1;
  }
  // Every call after the loss: the EEPROM, the MAC address, the link and
  // a register (the status register at 8).
  uint16_t word = 0;
  uint8_t mac[6] = {};
  LinkState state = {};
  state.Size = VEK_LINK_STATE_SIZE;
  uint32_t value = 0;
  VekStatus later[4] = {VekReadEeprom16(adapter, 0, &word), VekReadAdapterMacAddress(adapter, mac),
                        VekGetLinkState(adapter, &state), VekReadMacRegister32(adapter, 8, &value)};
  VekAdapterHandle second = nullptr;
  VekStatus reopened = VekInitializeAdapter(at, nullptr, &second, flags);
  if (second != nullptr) (void)VekReleaseAdapter(second);  // the reopen is what is judged
  uint64_t started = Milliseconds();
  VekStatus released = VekReleaseAdapter(adapter);
  uint64_t took = Milliseconds() - started;
  printf(
      "lost %s 0x%08X round %u wrong %s later 0x%08X 0x%08X 0x%08X 0x%08X reopen 0x%08X "
      "release 0x%08X %llu\n",
      call.c_str(), status, rounds, wrong.empty() ? "-" : wrong.c_str(), later[0], later[1],
      later[2], later[3], reopened, released, static_cast<unsigned long long>(took));
  return 0;
}

// --- the SR-IOV guest ---------------------------------------------------------

// Every function's ids as its record gives them (a VF's from its PF).
int Ids() {
  for (const DeviceLocation& at : Functions()) {
    VEK_DEVICE device;
    if (VekGetDeviceInformation(at, &device) != VEK_SUCCESS) return 1;
    uint16_t vendor = device.VendorId;
    uint16_t id = device.DeviceId;
    printf("%s %04x:%04x\n", Name(at).c_str(), vendor, id);
  }
  return 0;
}

bool FindFunction(const char* where, DeviceLocation* found) {
  unsigned bus = 0, device = 0, function = 0;
  if (sscanf(where, "%x:%x.%x", &bus, &device, &function) != 3) return false;
  for (const DeviceLocation& candidate : Functions()) {
    if (candidate.Bus == bus && VEK_LOCATION_DEVICE(candidate) == device &&
        VEK_LOCATION_FUNCTION(candidate) == function) {
      *found = candidate;
      return true;
    }
  }
  return false;
}

// The EEPROM's words 0 to 0x3F and their sum, as a driver's dump shows them.
int Eeprom(const char* where, const char* substitute, const char* flagText) {
  DeviceLocation at = {};
  if (!FindFunction(where, &at)) return 2;
  uint16_t id = static_cast<uint16_t>(strtoul(substitute, nullptr, 16));
  if (VekSubstituteDeviceId(&at, id, nullptr) != VEK_SUCCESS) return 1;
  VekAdapterHandle adapter = nullptr;
  VekStatus status = VekInitializeAdapter(at, nullptr, &adapter,
                                          static_cast<uint32_t>(strtoul(flagText, nullptr, 16)));
  uint16_t sum = 0;
  for (uint32_t word = 0; word < 0x40 && status == VEK_SUCCESS; ++word) {
    uint16_t value = 0;
    status = VekReadEeprom16(adapter, word, &value);
    sum = static_cast<uint16_t>(sum + value);
    printf("%04x%c", value, word % 8 == 7 ? '\n' : ' ');
  }
  printf("sum %04x status 0x%08X\n", sum, status);
  if (adapter != nullptr) (void)VekReleaseAdapter(adapter);  // the process ends here
  return status == VEK_SUCCESS ? 0 : 1;
}

// A VF by its bus location, with its PF's id substituted: the open, its
// status register, the start (the reset that asks the PF driver for its
// address) and its MAC address.
int VfOpen(const char* where, const char* parentWhere, const char* substitute) {
  DeviceLocation at = {}, parent = {};
  if (!FindFunction(where, &at) || !FindFunction(parentWhere, &parent)) return 2;
  uint16_t id = static_cast<uint16_t>(strtoul(substitute, nullptr, 16));
  if (VekSubstituteDeviceId(&parent, id, nullptr) != VEK_SUCCESS) return 1;
  VekAdapterHandle adapter = nullptr;
  VekStatus status = VekInitializeAdapter(at, nullptr, &adapter, VEK_ADAPTER_INIT_NVM);
  uint32_t value = 0;
  VekStatus read = status == VEK_SUCCESS ? VekReadMacRegister32(adapter, 0x8, &value) : status;
  VekStatus started = status == VEK_SUCCESS ? VekStartAdapter(adapter) : status;
  uint8_t mac[6] = {};
  VekStatus macRead = started == VEK_SUCCESS ? VekReadAdapterMacAddress(adapter, mac) : started;
  VekStatus released = adapter != nullptr ? VekReleaseAdapter(adapter) : VEK_SUCCESS;
  printf(
      "open 0x%08X status 0x%08X %08x start 0x%08X mac 0x%08X %02x:%02x:%02x:%02x:%02x:%02x "
      "release 0x%08X\n",
      status, read, value, started, macRead, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5],
      released);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  uint32_t flags = 0x101;
  if (argc > 1 && strcmp(argv[1], "--sysfs-only") == 0) {
    flags = VEK_OS_INIT_SYSFS_ONLY;
    ++first;
  }
  if (argc <= first) return 2;
  VekStatus status = VekInitializeOsEx(flags);
  if (status != VEK_SUCCESS) {
    printf("start 0x%08X\n", status);
    return 3;
  }
  std::string command = argv[first];
  int result = 2;
  if (command == "scan")
    result = Scan();
  else if (command == "config")
    result = Config();
  else if (command == "caps")
    result = Caps();
  else if (command == "resources")
    result = Resources();
  else if (command == "subsystems")
    result = Subsystems();
  else if (command == "smbios" && argc > first + 1)
    result = Smbios(argv[first + 1]);
  else if (command == "smbios-fields")
    result = SmbiosFields();
  else if (command == "mcfg")
    result = Mcfg();
  else if (command == "pir")
    result = Pir();
  else if (command == "open" && argc > first + 3)
    result = Open(argv[first + 1], argv[first + 2], argv[first + 3]);
  else if (command == "hold" && argc > first + 4)
    result = Hold(argv[first + 1], argv[first + 2], argv[first + 3], argv[first + 4]);
  else if (command == "ids")
    result = Ids();
  else if (command == "eeprom" && argc > first + 3)
    result = Eeprom(argv[first + 1], argv[first + 2], argv[first + 3]);
  else if (command == "gone" && argc > first + 5)
    result =
        Gone(argv[first + 1], argv[first + 2], argv[first + 3], argv[first + 4], argv[first + 5]);
  else if (command == "vf-open" && argc > first + 3)
    result = VfOpen(argv[first + 1], argv[first + 2], argv[first + 3]);
  (void)VekExitOs();  // the process ends here; nothing is left to release
  return result;
}
