// The NVM behind the firmware: the image builder, the shadow RAM served out
// of the active bank, the NVM resource, the NVM read, erase and update
// commands with their completion events, the rearrangement between the
// structured and the flat layout, the NVM configuration store, and the
// shadow-RAM control registers.

#include <string.h>

#include <deque>
#include <memory>
#include <mutex>

#include "emulator/nic/quarn/quarn_boards.h"
#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

using namespace quarn_model;

namespace {

constexpr uint32_t kBank = 0x10000;
constexpr uint32_t kSrWords = 0x8000;  // a 64 KB bank
constexpr uint16_t kEperm = 1;
constexpr uint16_t kEbusy = 12;
constexpr uint16_t kNoSuchCommand = 9;
constexpr uint32_t kTransitionMarker = 0x21574654;  // "TFW!" at byte 960 of module 19

bool IsQa04(uint16_t deviceId) { return QuarnGenerationOf(deviceId) == QuarnGeneration::kQa04; }

class ImageWriter {
 public:
  ImageWriter(std::vector<uint8_t>& image, uint32_t bank) : image_(image), bank_(bank) {}
  void Word(uint32_t word, uint16_t value) {
    image_[bank_ + 2 * word] = value & 0xFF;
    image_[bank_ + 2 * word + 1] = value >> 8;
  }
  uint16_t Get(uint32_t word) const {
    return static_cast<uint16_t>(image_[bank_ + 2 * word] | image_[bank_ + 2 * word + 1] << 8);
  }

 private:
  std::vector<uint8_t>& image_;
  uint32_t bank_;
};

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A module's bytes: a pattern of its own, the signed header 660 bytes before
// its end (at its start for module 19).
void FillModule(std::vector<uint8_t>& image, uint32_t offset, uint32_t size, uint32_t id,
                const QuarnImageConfig& config) {
  if (offset + size > image.size()) return;
  for (uint32_t i = 0; i < size; ++i) {
    image[offset + i] = static_cast<uint8_t>((i * 7 + id * 13 + config.fill) & 0xFF);
  }
  uint32_t header = id == 19 ? offset : offset + size - 660;
  Put32(image, header + 24, size);
  Put32(image, header + 40, 1);   // security revision
  Put32(image, header + 60, id);  // LAD module id
  for (uint32_t i = 0; i < 260; ++i) image[header + 128 + i] = static_cast<uint8_t>(i ^ id);
  image[header + 644] = config.deviceId & 0xFF;
  image[header + 645] = config.deviceId >> 8;
  if (id == 19) {
    // The firmware version, the 16-bit halves swapped.
    uint32_t v = (config.fwVersion >> 16) | (config.fwVersion << 16);
    Put32(image, offset + 968, v);
    Put32(image, offset + 960, config.transitionFirmware ? kTransitionMarker : 0);
  }
}

}  // namespace

uint16_t QuarnImageChecksum(const std::vector<uint8_t>& image, uint32_t bank, uint32_t words) {
  auto word = [&](uint32_t w) {
    return static_cast<uint16_t>(image[bank + 2 * w] | image[bank + 2 * w + 1] << 8);
  };
  uint32_t vpd = word(0x2F), alt = word(0x3E);
  uint16_t sum = 0;
  for (uint32_t w = 0; w < words; ++w) {
    if (w == 0x3F || (w >= vpd && w < vpd + 512) || (w >= alt && w < alt + 512)) continue;
    sum = static_cast<uint16_t>(sum + word(w));
  }
  return static_cast<uint16_t>(0xBABA - sum);
}

std::vector<uint8_t> BuildQuarnImage(const QuarnImageConfig& config) {
  std::vector<uint8_t> image(config.size, 0xFF);
  std::vector<uint8_t> sr(2 * kSrWords, 0);
  ImageWriter w(sr, 0);
  const bool second = IsQa04(config.deviceId);
  const uint32_t big = second ? 0x138000 : 0x122000;

  // Modules, 4 KB aligned, behind the two banks.
  uint32_t next = 2 * kBank;
  auto place = [&](uint32_t pointerWord, uint32_t size, uint32_t id) {
    uint32_t at = next;
    next += (size + 0xFFF) & ~0xFFFu;
    w.Word(pointerWord, static_cast<uint16_t>(0x8000 | (at >> 12)));
    FillModule(image, at, size, id, config);
    return at;
  };
  auto region = [&](uint32_t pointerWord, uint32_t sectors) {
    uint32_t at = next;
    next += sectors * 0x1000;
    w.Word(pointerWord, static_cast<uint16_t>(0x8000 | (at >> 12)));
    w.Word(pointerWord + 1, static_cast<uint16_t>(sectors));
    return at;
  };
  for (uint32_t p : {0x03u, 0x04u, 0x05u, 0x09u, 0x0Bu, 0x0Cu, 0x0Eu, 0x0Fu, 0x3Du, 0x40u, 0x42u,
                     0x44u, 0x46u, 0x4Du, 0x4Fu, 0x53u, 0x54u, 0x56u, 0x57u}) {
    w.Word(p, 0x7FFF);
  }

  place(0x0B, big, 19);
  if (config.flat) {
    uint32_t m7 = region(0x44, big / 0x1000);
    FillModule(image, m7, big, 7, config);
    uint32_t m13 = region(0x42, 4);
    FillModule(image, m13, 0x4000, 13, config);
    // The transition firmware lies right behind module 13.
    QuarnImageConfig tfw = config;
    tfw.transitionFirmware = true;
    FillModule(image, next, big, 19, tfw);
    next += big;
    w.Word(0x40, 0x6800);  // the PFA, inside the shadow RAM
    w.Word(0x41, 0);
  } else {
    place(0x05, big, 7);
    region(0x40, big / 0x1000);
    if (second) place(0x0C, big, 8);
    uint32_t m13 = region(0x42, 4);
    FillModule(image, m13, 0x4000, 13, config);
    region(0x46, 2);
    region(0x44, 0x20);
    if (!second) {
      place(0x03, 0x2000, 1);
      place(0x04, 0x2000, 2);
    }
    place(0x09, 0x2000, 3);
    place(0x0E, 0x2000, 5);
    place(0x0F, 0x2000, 6);
    place(0x53, 0x2000, 10);
    place(0x3D, 0x2000, 11);
    if (second) {
      place(0x04, 0x2000, 15);
      place(0x54, 0x2000, 16);
      place(0x56, 0x2000, 17);
      place(0x57, 0x2000, 18);
    }
    if (config.anvm) place(0x4D, 0x20000, 12);
    if (QuarnBoardPhyOf(config.deviceId) == QuarnBoardPhy::kQa08) place(0x4F, 0x20000, 9);
  }

  // Shadow-RAM words.
  w.Word(0x07, 0x0100);
  w.Word(0x10, 0);
  w.Word(0x15, 0xFAFA);
  w.Word(0x16, 0x0C00);
  w.Word(0x17, 0x0400);
  w.Word(0x18, config.eepromVersion);
  w.Word(0x28, 0x0600);
  w.Word(0x29, config.mapVersion);
  w.Word(0x2B, config.secondMapVersion);
  w.Word(0x2D, config.etrack & 0xFFFF);
  w.Word(0x2E, config.etrack >> 16);
  w.Word(0x2F, 0x0800);
  w.Word(0x30, 0x0410);
  w.Word(0x31, 0x0420);
  w.Word(0x32, 0x1234);  // PXE version
  w.Word(0x33, 0x0003);  // IBA capabilities
  w.Word(0x34, config.etrack & 0xFFFF);
  w.Word(0x37, 0x0430);
  w.Word(0x3B, 0x0300);
  w.Word(0x3E, 0x0A00);
  w.Word(0x48, 0x0200);
  w.Word(0x49, config.anvm ? 0x0D00 : 0x7FFF);
  if (!config.anvm) w.Word(0x4D, 0x7FFF);
  w.Word(0x4E, config.anvm ? 0x0E00 : 0x7FFF);

  // MAC addresses: word i holds bytes 2i (low) and 2i + 1.
  auto mac = [&](uint32_t at, uint32_t index) {
    uint8_t a[6];
    memcpy(a, config.macBase, 6);
    a[5] = static_cast<uint8_t>(a[5] + index);
    for (uint32_t i = 0; i < 3; ++i)
      w.Word(at + i, static_cast<uint16_t>(a[2 * i] | a[2 * i + 1] << 8));
  };
  // Auto-generated pointers (table at 0x100, entries k and k + 1 add up).
  const uint32_t P = 0x100;
  w.Word(P + 0x07, 0x0700);  // PCIe serial address
  mac(0x0700, 0x40);
  w.Word(P + 0x0B, 0x0710);  // port addresses, words 0 and 1
  w.Word(P + 0x0D, 0x0720);  // port addresses, word 2
  w.Word(0x070F, 4 << 5);
  for (uint32_t port = 0; port < 4; ++port) {
    uint8_t a[6];
    memcpy(a, config.macBase, 6);
    a[5] = static_cast<uint8_t>(a[5] + 0x20 + port);
    w.Word(0x0710 + 2 * port, static_cast<uint16_t>(a[0] | a[1] << 8));
    w.Word(0x0711 + 2 * port, static_cast<uint16_t>(a[2] | a[3] << 8));
    w.Word(0x0720 + 2 * port, static_cast<uint16_t>(a[4] | a[5] << 8));
  }
  w.Word(P + 0x15, 0x0730);  // PF port numbers
  for (uint32_t pf = 0; pf < 16; ++pf) w.Word(0x0730 + 2 * pf, pf < 4 ? pf : 0xFFFF);
  for (uint32_t k : {0x2Fu, 0x31u, 0x33u, 0x35u}) {
    uint32_t block = 0x0760 + (k - 0x2F) * 8;
    w.Word(P + k, static_cast<uint16_t>(block));
    w.Word(0x0300 + k, static_cast<uint16_t>(block));  // the same table behind word 0x3B
    w.Word(block - 1, 2 << 5);
    for (uint32_t i = 0; i < 4; ++i) w.Word(block + i, static_cast<uint16_t>(0x4000 + k * 16 + i));
  }
  // The MFP section and the LAN and manageability tables behind it.
  const uint32_t M = 0x0200;
  w.Word(M + 4, 0x0001);  // OEM technology
  w.Word(M + 5, 2);       // L1
  w.Word(M + 7, 8);       // PF allocation words
  for (uint32_t i = 0; i < 8; ++i) w.Word(M + 8 + i, static_cast<uint16_t>(0x0100 + i));
  w.Word(M + 0x17, 0x20);  // manageability table behind M + 0x38
  w.Word(M + 0x37, 48);
  for (uint32_t i = 0; i < 16; ++i) mac(M + 0x38 + 3 * i, 0x60 + i);
  w.Word(M + 0x18, 0x60);  // LAN table behind M + 0x79
  w.Word(M + 0x78, 64);
  for (uint32_t i = 0; i < 16; ++i) mac(M + 0x79 + 4 * i, i);
  // SAN table.
  w.Word(0x0600, 48);
  for (uint32_t i = 0; i < 16; ++i) mac(0x0601 + 3 * i, 0x80 + i);
  // The port tables of the old map versions: words 0 and 1 of port i at
  // 0x43 + 2i (0x58 + 2i), word 2 at 0x4E + 2i (0x63 + 2i) behind word 0x3B.
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t a[6];
    memcpy(a, config.macBase, 6);
    a[5] = static_cast<uint8_t>(a[5] + 0x20 + i);
    for (uint32_t first : {0x43u, 0x58u}) {
      w.Word(0x0300 + first + 2 * i, static_cast<uint16_t>(a[0] | a[1] << 8));
      w.Word(0x0300 + first + 2 * i + 1, static_cast<uint16_t>(a[2] | a[3] << 8));
      w.Word(0x0300 + first + 0x0B + 2 * i, static_cast<uint16_t>(a[4] | a[5] << 8));
    }
  }
  // Protected blocks.
  w.Word(0x0401, 0x0010);  // kind 0x80: 8 words
  for (uint32_t i = 2; i < 8; ++i) w.Word(0x0400 + i, static_cast<uint16_t>(0x0A00 + i));
  w.Word(0x0410, 3);
  w.Word(0x0420, 2);
  w.Word(0x0430, 4);
  for (uint32_t i = 1; i < 5; ++i) {
    w.Word(0x0410 + i, static_cast<uint16_t>(0x0B00 + i));
    w.Word(0x0420 + i, static_cast<uint16_t>(0x0C00 + i));
    w.Word(0x0430 + i, static_cast<uint16_t>(0x0D00 + i));
  }
  // Part number block: the length counts itself.
  w.Word(0x0C00, 6);
  const char* pba = "QN1234-000";
  for (uint32_t i = 0; i < 5; ++i) {
    w.Word(0x0C01 + i, static_cast<uint16_t>(pba[2 * i] << 8 | pba[2 * i + 1]));
  }
  if (config.anvm) {
    // NVM configuration block: twice the entry count, then (id, value).
    w.Word(0x0D00, 2 * 3);
    for (uint32_t i = 0; i < 3; ++i) {
      w.Word(0x0D01 + 2 * i, static_cast<uint16_t>(0x0010 + i));
      w.Word(0x0D02 + 2 * i, static_cast<uint16_t>(0x1000 + i));
    }
    // Immediate fields: the area's length, then (id, value).
    const uint16_t ids[] = {0x3C, 0x4C, 0x5C, 0x46, 0x56, 0x66};
    w.Word(0x0E00, 12);
    for (uint32_t i = 0; i < 6; ++i) {
      w.Word(0x0E01 + 2 * i, ids[i]);
      w.Word(0x0E02 + 2 * i, 0);
    }
  }
  if (config.flat) {
    // The PFA: its length, then submodules {type, length, data}.
    const uint32_t A = 0x6800;
    uint32_t at = A + 1;
    auto sub = [&](uint16_t type, uint16_t length) {
      w.Word(at, type);
      w.Word(at + 1, length);
      uint32_t data = at + 2;
      at += 2 + length;
      return data;
    };
    uint32_t features = sub(0, 4 + 2 * 2);
    for (uint32_t i = 0; i < 2; ++i) {
      w.Word(features + 2 * i, static_cast<uint16_t>(0x0010 + i));
      w.Word(features + 2 * i + 1, 0x2000);
    }
    uint32_t fields = sub(1, 1 + 2 * 36);
    w.Word(fields, 2 * 36);
    // Port and serial address fields: ((index x 10 + i) << 8) | id.
    uint32_t pair = fields + 1;
    for (uint32_t index = 0; index < 4; ++index) {
      for (uint32_t i = 0; i < 3; ++i) {
        w.Word(pair, static_cast<uint16_t>((index * 10 + i) << 8 | 0x3C));
        w.Word(pair + 1, 0);
        pair += 2;
      }
    }
    for (uint32_t i = 0; i < 3; ++i) {
      w.Word(pair, static_cast<uint16_t>(i << 8 | 0x46));
      pair += 2;
    }
    for (uint16_t id :
         {0x0A29, 0x1E29, 0x1429, 0x1E2A, 0x322A, 0x142A, 0x0A2A, 0x002A, 0x282A, 0x3C2A, 0x462A}) {
      w.Word(pair, id);
      w.Word(pair + 1, 0);
      pair += 2;
    }
    for (; pair < fields + 1 + 2 * 36; pair += 2) w.Word(pair, 0xFFFF);
    sub(15, 64);
    sub(16, 48);
    sub(17, 48);
    w.Word(at, 0xFFFF);
    w.Word(A, static_cast<uint16_t>(at + 1 - A));
  }

  uint16_t control = static_cast<uint16_t>(0x0040 | (config.flat ? 0x1000 : 0));
  for (uint32_t bank = 0; bank < 2; ++bank) {
    bool valid = config.activeBank == 3 || config.activeBank == bank + 1;
    w.Word(0, valid ? control : 0x0000);
    w.Word(0x3F, 0);
    memcpy(&image[bank * kBank], sr.data(), kBank);
    uint16_t sum = QuarnImageChecksum(image, bank * kBank, kSrWords);
    image[bank * kBank + 0x7E] = sum & 0xFF;
    image[bank * kBank + 0x7F] = sum >> 8;
  }
  return image;
}

std::shared_ptr<const std::vector<uint8_t>> BuiltQuarnImage(const QuarnImageConfig& config) {
  struct Built {
    QuarnImageConfig config;
    std::shared_ptr<const std::vector<uint8_t>> image;
  };
  // The last few built, the latest first: an image is 2 to 16 MiB.
  constexpr size_t kKept = 4;
  static std::mutex lock;
  static std::deque<Built> built;
  std::lock_guard<std::mutex> hold(lock);
  for (auto it = built.begin(); it != built.end(); ++it) {
    if (!(it->config == config)) continue;
    if (it != built.begin()) {
      Built found = *it;
      built.erase(it);
      built.push_front(found);
    }
    return built.front().image;
  }
  built.push_front({config, std::make_shared<const std::vector<uint8_t>>(BuildQuarnImage(config))});
  if (built.size() > kKept) built.pop_back();
  return built.front().image;
}

/* ------------------------------------------------------------------------ */
/* The shadow RAM of the firmware                                           */
/* ------------------------------------------------------------------------ */

uint32_t QuarnController::ActiveBank() const {
  const std::vector<uint8_t>& f = flash->array.bytes;
  for (uint32_t bank : {0u, kBank}) {
    if (bank + 2 > f.size()) continue;
    if ((f[bank] & 0xC0) == 0x40) return bank;
  }
  return 0xFFFFFFFFu;
}

uint16_t QuarnController::SrWord(uint32_t word) const {
  uint32_t bank = ActiveBank();
  if (bank == 0xFFFFFFFFu) bank = 0;
  uint32_t at = bank + 2 * word;
  const std::vector<uint8_t>& f = flash->array.bytes;
  if (at + 1 >= f.size()) return 0xFFFF;
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

void QuarnController::SetSrWord(uint32_t word, uint16_t value) {
  uint32_t bank = ActiveBank();
  if (bank == 0xFFFFFFFFu) bank = 0;
  uint32_t at = bank + 2 * word;
  std::vector<uint8_t>& f = flash->array.bytes;
  if (at + 1 >= f.size()) return;
  f[at] = value & 0xFF;
  f[at + 1] = value >> 8;
}

uint32_t QuarnController::ModuleOffset(uint32_t pointerWord) const {
  uint16_t p = SrWord(pointerWord);
  if (p == 0xFFFF || p == 0x7FFF) return 0xFFFFFFFFu;
  if (p & 0x8000) return static_cast<uint32_t>(p & 0x7FFF) * 0x1000;
  uint32_t bank = ActiveBank();
  return (bank == 0xFFFFFFFFu ? 0 : bank) + 2u * p;
}

namespace {

// The FPA pointer word that the completion events of a module's update
// carry.
uint8_t FpaPointer(QuarnController& c, uint8_t pointer) {
  bool flat = (c.SrWord(0) & 0x1000) != 0;
  if (pointer == 0) return 0;
  if (flat) return pointer;
  switch (pointer) {
    case 0x05:
    case 0x0B:
    case 0x0C:
      return 0x40;
    case 0x4D:
    case 0x4F:
      return 0x44;
    case 0x42:
      return 0x42;
    case 0x01:
    default:
      return 0x46;
  }
}

bool Owned(QuarnController& c) {
  uint64_t nowUs = c.platform.clock.NowNs() / 1000;
  if (c.nvm.owned && nowUs > c.nvm.ownedUntilUs) c.nvm.owned = false;  // expired
  return c.nvm.owned;
}

void RequestResource(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.P16(0) != 1) return;  // only the NVM is arbitrated here
  QuarnNvmState& n = c.nvm;
  uint64_t nowUs = c.platform.clock.NowNs() / 1000;
  if (n.refuseOwnership) {
    cmd.retval = kEperm;
    return;
  }
  if (n.otherOwnerMs > 0) {
    // Another agent holds it: busy with its time left, counted down in
    // virtual time from the first request.
    static thread_local uint64_t since = 0;
    if (since == 0 || since > nowUs) since = nowUs;
    uint64_t held = (nowUs - since) / 1000;
    if (held < n.otherOwnerMs) {
      cmd.retval = kEbusy;
      cmd.Put32(4, static_cast<uint32_t>(n.otherOwnerMs - held));
      return;
    }
    n.otherOwnerMs = 0;
    since = 0;
  }
  n.owned = true;
  n.ownerTools = cmd.tools;
  n.ownerAccess = cmd.P16(2);
  n.ownedUntilUs = nowUs + static_cast<uint64_t>(n.grantTimeoutMs) * 1000;
  cmd.Put32(4, n.grantTimeoutMs);
}

void ReleaseResource(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.P16(0) != 1) return;
  c.nvm.owned = false;
  if (c.nvm.lastUpdates & 0x80000000u) {
    // An EMP firmware update is done: the firmware restarts once the NVM is
    // given back.
    c.nvm.lastUpdates &= ~0x80000000u;
    c.resetPending = true;
  }
}

// Where a command's byte is: module pointer 0 is the flash itself, its
// first 64 KB the active bank (the shadow RAM); another pointer names a
// module through its pointer word. -1: nowhere.
int64_t NvmAddress(QuarnController& c, uint8_t pointer, uint32_t offset) {
  if (pointer == 0) {
    if (offset < kBank) {
      uint32_t bank = c.ActiveBank();
      return (bank == 0xFFFFFFFFu ? 0 : bank) + offset;
    }
    return offset;
  }
  uint32_t at = c.ModuleOffset(pointer);
  return at == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(at) + offset;
}

void ReadNvm(QuarnController& c, QuarnCommand& cmd) {
  ++c.nvm.reads;
  if (!Owned(c)) {
    cmd.retval = kEperm;
    return;
  }
  uint32_t offset = cmd.P32(4) & 0xFFFFFF;
  uint16_t length = cmd.P16(2);
  std::vector<uint8_t>& f = c.Flash();
  for (uint32_t i = 0; i < length && i < cmd.buffer.size(); ++i) {
    int64_t at = NvmAddress(c, cmd.P8(1), offset + i);
    cmd.buffer[i] = at < 0 || static_cast<uint64_t>(at) >= f.size() ? 0xFF : f[at];
  }
}

AdminQDescriptor Completion(QuarnCommand& cmd, uint8_t pointer) {
  AdminQDescriptor event = {};
  event.Opcode = cmd.desc.Opcode;
  event.Flags = 0x0003;
  uint8_t* p = reinterpret_cast<uint8_t*>(&event.Param0);
  p[0] = cmd.P8(0);
  p[1] = pointer;
  uint16_t length = cmd.P16(2);
  uint32_t offset = cmd.P32(4);
  memcpy(p + 2, &length, 2);
  memcpy(p + 4, &offset, 4);
  return event;
}

void Flood(QuarnController& c) {
  for (uint32_t i = 0; i < c.nvm.floodEvents; ++i) {
    AdminQDescriptor other = {};
    other.Opcode = 0x0801;  // a message for someone else
    other.Flags = 0x0003;
    c.PostEventToActive(other);
  }
}

void EraseNvm(QuarnController& c, QuarnCommand& cmd) {
  ++c.nvm.erases;
  if (!Owned(c)) {
    cmd.retval = kEperm;
    return;
  }
  uint8_t pointer = cmd.P8(1);
  uint32_t at = c.ModuleOffset(pointer);
  uint32_t sectors = c.SrWord(pointer + 1u);
  if (at != 0xFFFFFFFFu) {
    uint32_t size = sectors * 0x1000u;
    std::vector<uint8_t>& f = c.Flash();
    for (uint32_t i = 0; i < size && at + i < f.size(); ++i) f[at + i] = 0xFF;
  }
  c.nvm.lastUpdates = 0;
  if (c.nvm.eraseEvents == 0) return;
  AdminQDescriptor event = Completion(cmd, pointer);
  event.ReturnValue = c.nvm.eraseEventRetval;
  if (event.ReturnValue != 0) event.Flags |= 0x0004;
  Flood(c);
  c.PostEventToActive(event);
}

void Rearrange(QuarnController& c, QuarnCommand& cmd, uint8_t flags) {
  if (!c.nvm.transitionFirmware) {
    cmd.retval = kNoSuchCommand;
    return;
  }
  AdminQDescriptor event = Completion(cmd, 0);
  if (c.nvm.rearrangeAttemptsToFail > 0) {
    --c.nvm.rearrangeAttemptsToFail;
    event.ReturnValue = 5;
    event.Flags |= 0x0004;
    c.PostEventToActive(event);
    return;
  }
  // Both banks take the other layout.
  std::vector<uint8_t>& f = c.Flash();
  for (uint32_t bank : {0u, kBank}) {
    uint16_t control = static_cast<uint16_t>(f[bank] | f[bank + 1] << 8);
    control = flags & 0x20 ? control | 0x1000 : control & ~0x1000;
    f[bank] = control & 0xFF;
    f[bank + 1] = control >> 8;
  }
  if (flags & 0x20) c.SetSrWord(0x40, 0x6800);
  c.nvm.rearrangeProgress = 100;
  c.PostEventToActive(event);
}

void UpdateNvm(QuarnController& c, QuarnCommand& cmd) {
  uint8_t flags = cmd.P8(0);
  if (cmd.buffer.empty() && (flags & 0x60) != 0) {
    Rearrange(c, cmd, flags);
    return;
  }
  ++c.nvm.updates;
  if (!Owned(c)) {
    cmd.retval = kEperm;
    return;
  }
  uint8_t pointer = cmd.P8(1);
  uint32_t offset = cmd.P32(4) & 0xFFFFFF;
  uint16_t length = cmd.P16(2);
  if (c.nvm.readOnlyModules.count(pointer)) {
    cmd.retval = kEperm;
    return;
  }
  if (pointer == 0) {
    for (uint32_t i = 0; i < length; i += 2) {
      if (c.nvm.readOnlyWords.count((offset + i) / 2)) {
        cmd.retval = kEperm;
        return;
      }
    }
  }
  std::vector<uint8_t>& f = c.Flash();
  for (uint32_t i = 0; i < length && i < cmd.buffer.size(); ++i) {
    int64_t at = NvmAddress(c, pointer, offset + i);
    if (at >= 0 && static_cast<uint64_t>(at) < f.size()) f[at] = cmd.buffer[i];
  }
  int64_t base = NvmAddress(c, pointer, 0);
  c.nvm.lastUpdates = (c.nvm.lastUpdates & 0x80000000u) | ((c.nvm.lastUpdates & 0x7FFFFFFF) + 1);
  const bool last = (flags & 1) != 0;
  if (!c.nvm.dropCompletions) {
    AdminQDescriptor event = Completion(cmd, FpaPointer(c, pointer));
    if (c.nvm.mismatchCompletions) {
      uint32_t wrong = offset + 2;
      memcpy(reinterpret_cast<uint8_t*>(&event.Param0) + 4, &wrong, 4);
    }
    Flood(c);
    c.PostEventToActive(event);
  }
  if (last && pointer == 0x42) {
    AdminQDescriptor bank = Completion(cmd, 0x42);
    reinterpret_cast<uint8_t*>(&bank.Param0)[0] = c.nvm.bankIndicationFlags;
    c.PostEventToActive(bank);
  }
  if (last && pointer == 0x0B && base >= 0 && static_cast<uint64_t>(base) + 972 <= f.size()) {
    uint32_t v = 0, marker = 0;
    memcpy(&v, &f[base + 968], 4);
    memcpy(&marker, &f[base + 960], 4);
    c.fwMajor = static_cast<uint16_t>(v & 0xFFFF);
    c.fwMinor = static_cast<uint16_t>(v >> 16);
    c.nvm.transitionFirmware = marker == kTransitionMarker;
    c.nvm.lastUpdates |= 0x80000000u;  // restart at the release
  }
}

void Progress(QuarnController& c, QuarnCommand& cmd) {
  if (!c.nvm.transitionFirmware) {
    cmd.retval = kNoSuchCommand;
    return;
  }
  cmd.Put8(0, c.nvm.rearrangeProgress);
}

// NVM configuration elements: {u16 id, u16 flags, u16 value}.
void ReadNvmConfig(QuarnController& c, QuarnCommand& cmd) {
  uint8_t flags = cmd.P8(0);
  uint32_t id = cmd.P16(4) | (flags & 2 ? static_cast<uint32_t>(cmd.P16(6)) << 16 : 0);
  auto put = [&](size_t at, uint16_t key, uint16_t value) {
    if (at + 6 > cmd.buffer.size()) return false;
    memcpy(&cmd.buffer[at], &key, 2);
    uint16_t zero = 0;
    memcpy(&cmd.buffer[at + 2], &zero, 2);
    memcpy(&cmd.buffer[at + 4], &value, 2);
    return true;
  };
  if (flags & 1) {
    size_t at = 0;
    uint16_t count = 0;
    for (const auto& [key, value] : c.immediateFields) {
      if (!put(at, static_cast<uint16_t>(key), static_cast<uint16_t>(value))) break;
      at += 6;
      ++count;
    }
    cmd.Put16(2, count);
    return;
  }
  auto it = c.immediateFields.find(id & 0xFFFF);
  if (it == c.immediateFields.end()) {
    cmd.retval = 2;  // no such element
    return;
  }
  put(0, static_cast<uint16_t>(id), static_cast<uint16_t>(it->second));
  cmd.Put16(2, 1);
}

void WriteNvmConfig(QuarnController& c, QuarnCommand& cmd) {
  uint16_t count = cmd.P16(2);
  for (uint16_t i = 0; i < count && 6u * (i + 1) <= cmd.buffer.size(); ++i) {
    uint16_t key, value;
    memcpy(&key, &cmd.buffer[6 * i], 2);
    memcpy(&value, &cmd.buffer[6 * i + 4], 2);
    if (c.nvm.readOnlyWords.count(0x10000u | key)) {
      cmd.retval = kEperm;
      return;
    }
    c.immediateFields[key] = value;
  }
}

}  // namespace

void QuarnInstallNvm(QuarnController& c) {
  auto& h = c.handlers;
  h[0x0008] = RequestResource;
  h[0x0009] = ReleaseResource;
  h[0x0701] = ReadNvm;
  h[0x0702] = EraseNvm;
  h[0x0703] = UpdateNvm;
  h[0x0706] = Progress;
  h[0x0704] = ReadNvmConfig;
  h[0x0705] = WriteNvmConfig;

  // The port addresses as immediate fields ((index x 10 + 2 - i) << 8 | 0x3C).
  for (uint32_t index = 0; index < 4; ++index) {
    for (uint32_t i = 0; i < 3; ++i) {
      uint16_t word = static_cast<uint16_t>(0xA000 + index * 16 + i);
      c.immediateFields[((index * 10 + 2 - i) << 8) | 0x3C] = word;
    }
  }
  for (uint32_t i = 0; i < 3; ++i) c.immediateFields[((2 - i) << 8) | 0x46] = 0xB000 + i;

  // The shadow-RAM control registers: start (bit 30) with the word address
  // in bits 28:14 reads the word into 0xB6114 bits 31:16, with bit 29 it
  // writes 0xB6114 bits 15:0; done is bit 31.
  c.OnWrite(kSrControl, [&c](uint32_t, uint32_t written) {
    if ((written & 0x40000000u) == 0) return;
    uint32_t word = (written >> 14) & 0x7FFF;
    if (written & 0x20000000u) {
      if (word < c.SrSizeWords()) c.SetSrWord(word, static_cast<uint16_t>(c.Reg(kSrData)));
    } else {
      uint16_t value = word < c.SrSizeWords() ? c.SrWord(word) : 0xFFFF;
      c.SetReg(kSrData, static_cast<uint32_t>(value) << 16);
    }
    c.SetReg(kSrControl, (written & 0x3FFFFFFFu & ~0x20000000u) | 0x80000000u);
  });
}

}  // namespace emu
