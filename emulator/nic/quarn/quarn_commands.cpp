// The firmware's answers to the admin commands that are not about the NVM:
// versions, capabilities, the switch and its VSI, filters, PHY and MAC
// configuration, link information, registers through the firmware, the
// alternate RAM, UDP tunnels and RSS.

#include <string.h>

#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

namespace {

// The one VSI has two names: requests address it by element id 512, and GetVsi reports its number
// 7. kNoMemory has the same value the queue code returns for an opcode without a handler, so the
// return value alone does not tell the two apart.
constexpr uint16_t kPfSeid = 16;
constexpr uint16_t kMacSeid = 2;
constexpr uint16_t kVsiSeid = 512;
constexpr uint16_t kVsiNumber = 7;
constexpr uint16_t kNewVebSeid = 768;
constexpr uint16_t kNoSuchElement = 2;
constexpr uint16_t kNoMemory = 9;

// A value that would cross the end of the buffer is dropped whole, not cut.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (at + 2 <= b.size()) memcpy(&b[at], &v, 2);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (at + 4 <= b.size()) memcpy(&b[at], &v, 4);
}

// One capability element (32 bytes).
void Capability(std::vector<uint8_t>& list, uint16_t id, uint8_t major, uint32_t number,
                uint32_t logical, uint32_t physical) {
  // The resize zeroes the new element, so byte 3 and bytes 16-31 stay 0.
  size_t at = list.size();
  list.resize(at + 32, 0);
  Put16(list, at, id);
  list[at + 2] = major;
  Put32(list, at + 4, number);
  Put32(list, at + 8, logical);
  Put32(list, at + 12, physical);
}

// The device flag changes only the valid-functions element. The list length varies with the
// configuration: two LED pins and no partition record give 8 + 2 + 1 = 11 elements, or 352 bytes.
std::vector<uint8_t> Capabilities(QuarnController& c, bool device) {
  const QuarnControllerConfig& s = c.config;
  std::vector<uint8_t> list;
  Capability(list, 1, 1, 1, 0, 0);                     // switch mode
  Capability(list, 3, 1, s.npar ? 1 : 0, 0, 0);        // NPAR
  Capability(list, 5, 1, device ? 0x0F : 0x01, 0, 0);  // valid functions
  Capability(list, 23, 1, 384, 0, 0);                  // VSIs
  Capability(list, 64, 1, s.rssTableSize, 7, 0);       // RSS
  Capability(list, 65, 1, s.rxQueuePairs, 0, s.queueFirst);
  Capability(list, 66, 1, s.txQueuePairs, 0, s.queueFirst);
  Capability(list, 67, 1, 129, 0, 0);
  for (uint32_t pin : s.ledPins) Capability(list, 97, 1, 1, 0, pin);
  Capability(list, 99, 1, 1, 1, s.port);  // MDIO port
  if (s.partitionRecord) {
    Capability(list, 241, 1, 1, 1, c.config.altRamOpen ? 1 : 0);
  }
  return list;
}

void GetVersion(QuarnController& c, QuarnCommand& cmd) {
  cmd.Put32(4, c.fwBuild);
  cmd.Put16(8, c.fwMajor);
  cmd.Put16(10, c.fwMinor);
  cmd.Put16(12, c.apiMajor);
  cmd.Put16(14, c.apiMinor);
}

void ListCapabilities(QuarnController& c, QuarnCommand& cmd) {
  std::vector<uint8_t> list = Capabilities(c, cmd.desc.Opcode == 0x000B);
  // A short buffer gets no partial list. With 352 bytes to return and 256 offered, DataLength
  // comes back as 352, so the driver can retry with enough room.
  if (list.size() > cmd.buffer.size()) {
    cmd.desc.DataLength = static_cast<uint16_t>(list.size());
    cmd.retval = kNoMemory;
    return;
  }
  memcpy(cmd.buffer.data(), list.data(), list.size());
  cmd.Put32(4, static_cast<uint32_t>(list.size() / 32));
  cmd.desc.DataLength = static_cast<uint16_t>(list.size());
}

void SwitchConfig(QuarnController& c, QuarnCommand& cmd) {
  struct Element {
    uint8_t type;
    uint16_t id;
    uint16_t related;
  };
  std::vector<Element> elements = {
      {1, kMacSeid, 0}, {2, kPfSeid, kVsiSeid}, {19, kVsiSeid, kPfSeid}};
  if (c.vebSeid != 0) elements.push_back({17, c.vebSeid, kPfSeid});
  if (cmd.buffer.size() < 16) {
    cmd.retval = kNoMemory;
    return;
  }
  std::fill(cmd.buffer.begin(), cmd.buffer.end(), 0);
  // The first 16 bytes are the header and each element takes 16 more. A 64-byte buffer fits 3, so
  // with a VEB present the header says 3 returned of 4 in total.
  size_t fit = (cmd.buffer.size() - 16) / 16;
  size_t n = elements.size() < fit ? elements.size() : fit;
  Put16(cmd.buffer, 0, static_cast<uint16_t>(n));
  Put16(cmd.buffer, 2, static_cast<uint16_t>(elements.size()));
  for (size_t i = 0; i < n; ++i) {
    size_t at = 16 + 16 * i;
    cmd.buffer[at] = elements[i].type;
    Put16(cmd.buffer, at + 2, elements[i].id);
    Put16(cmd.buffer, at + 4, elements[i].related);
  }
  cmd.Put16(0, 0);
}

void GetVsi(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.P16(0) != kVsiSeid) {
    cmd.retval = kNoSuchElement;
    return;
  }
  // Copies the smaller of the two sizes; buffer bytes past the stored record go back as the driver
  // sent them.
  size_t n = cmd.buffer.size() < sizeof(c.vsiInfo) ? cmd.buffer.size() : sizeof(c.vsiInfo);
  memcpy(cmd.buffer.data(), c.vsiInfo, n);
  cmd.Put16(2, kVsiNumber);
  cmd.Put16(4, 1);
  cmd.Put16(6, 383);
}

void UpdateVsi(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.P16(0) != kVsiSeid) {
    cmd.retval = kNoSuchElement;
    return;
  }
  uint16_t valid = 0;
  if (cmd.buffer.size() >= 2) memcpy(&valid, cmd.buffer.data(), 2);
  // A buffer shorter than the stored record replaces only its leading bytes, and GetVsi returns
  // the mix.
  size_t n = cmd.buffer.size() < sizeof(c.vsiInfo) ? cmd.buffer.size() : sizeof(c.vsiInfo);
  memcpy(c.vsiInfo, cmd.buffer.data(), n);
  cmd.Put16(4, 1);
  cmd.Put16(6, 383);
}

// The count comes from the driver, so the loop also stops at the last whole element: a count of 3
// with a 40-byte buffer handles 2. Removing an entry that is not held leaves the return value
// alone.
void MacVlan(QuarnController& c, QuarnCommand& cmd) {
  uint16_t count = cmd.P16(0);
  for (uint16_t i = 0; i < count && 16u * (i + 1) <= cmd.buffer.size(); ++i) {
    std::vector<uint8_t> element(cmd.buffer.begin() + 16 * i, cmd.buffer.begin() + 16 * (i + 1));
    if (cmd.desc.Opcode == 0x0250) {
      c.macVlans.push_back(element);
    } else {
      for (auto it = c.macVlans.begin(); it != c.macVlans.end(); ++it) {
        // Only the first eight bytes identify an entry; the rest may differ. One match is erased
        // per request, so an element added twice needs two removals. The break is required because
        // erase invalidates the iterator.
        if (memcmp(it->data(), element.data(), 8) == 0) {
          c.macVlans.erase(it);
          break;
        }
      }
    }
  }
}

// Only bits set in the valid mask change: held 0x03, flags 0x04 and mask 0x06 give 0x05.
void Promiscuous(QuarnController& c, QuarnCommand& cmd) {
  uint16_t flags = cmd.P16(0);
  uint16_t valid = cmd.P16(2);
  c.promiscuousFlags = (c.promiscuousFlags & ~valid) | (flags & valid);
}

// There is room for one VEB, so a second add returns the same id again.
void AddVeb(QuarnController& c, QuarnCommand& cmd) {
  c.vebSeid = kNewVebSeid;
  cmd.Put16(8, c.vebSeid);
}

void GetVeb(QuarnController& c, QuarnCommand& cmd) {
  // Zero is refused on its own because a vebSeid of 0 means no VEB; otherwise a request for id 0
  // would match.
  if (cmd.P16(0) == 0 || cmd.P16(0) != c.vebSeid) cmd.retval = kNoSuchElement;
}

// The VEB is the only element that can be deleted; the MAC, PF and VSI ids are refused.
void DeleteElement(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.P16(0) == c.vebSeid && c.vebSeid != 0) {
    c.vebSeid = 0;
  } else {
    cmd.retval = kNoSuchElement;
  }
}

// Byte 14 mixes two sources: bits 0-1 come from the configuration, bits 2-4 from the last 0x0601
// command. With abilitiesFec 0x03 and a stored byte of 0x14 it reads 0x17.
void PhyAbilities(QuarnController& c, QuarnCommand& cmd) {
  std::vector<uint8_t>& b = cmd.buffer;
  if (b.size() < 16) {
    cmd.retval = kNoMemory;
    return;
  }
  std::fill(b.begin(), b.end(), 0);
  Put32(b, 0, c.config.abilitiesPhyTypes);
  b[4] = c.config.abilitiesSpeeds;
  b[5] = c.config.abilitiesByte;
  b[13] = c.config.abilitiesExt;
  // Requested FEC kinds and the automatic bit follow the configuration.
  b[14] = static_cast<uint8_t>((c.config.abilitiesFec & 0x03) | (c.phyConfig[14] & 0x1C));
}

void LinkInfo(QuarnController& c, QuarnCommand& cmd) {
  c.linkEvents = (cmd.P16(0) & 1) != 0;
  cmd.Put8(2, static_cast<uint8_t>(c.config.phyType));
  cmd.Put8(3, c.config.linkSpeed);
  cmd.Put8(4, static_cast<uint8_t>((c.config.linkUp ? 1 : 0) | 0x40));
  cmd.Put8(5, c.config.anInfo);
  cmd.Put8(6, 0);
  // Stored mode 1 is reported as 1 and mode 8 as 4; other modes report 0, as does mode 16, which
  // SetLoopback stores as 0.
  uint8_t loop = c.loopbackMode == 1 ? 1 : c.loopbackMode == 8 ? 4 : 0;
  cmd.Put8(7, loop);
  cmd.Put16(8, c.maxFrameSize);
  cmd.Put8(10, static_cast<uint8_t>(c.crcEnable ? 0x04 : 0));
}

void SetLoopback(QuarnController& c, QuarnCommand& cmd) {
  uint8_t mode = cmd.P8(0);
  c.loopbackMode = mode == 16 ? 0 : mode;
}

// The map key puts parameter byte 1 above the 16-bit register number: 1 and 0x8000 give 0x18000.
// Registers never written read 0, and written values are cut to 16 bits.
void PhyRegister(QuarnController& c, QuarnCommand& cmd) {
  uint32_t key = static_cast<uint32_t>(cmd.P8(1)) << 16 | (cmd.P32(4) & 0xFFFF);
  if (cmd.desc.Opcode == 0x0629) {
    auto it = c.phyRegisters.find(key);
    cmd.Put32(8, it == c.phyRegisters.end() ? 0 : it->second);
  } else {
    c.phyRegisters[key] = static_cast<uint16_t>(cmd.P32(8));
  }
}

void DebugRegister(QuarnController& c, QuarnCommand& cmd) {
  uint32_t reg = cmd.P32(4);
  if (cmd.desc.Opcode == 0xFF03) {
    cmd.Put32(8, 0);
    cmd.Put32(12, c.RegisterRead(reg));
  } else {
    c.RegisterWrite(reg, cmd.P32(12));
  }
}

// The direct forms carry two address and value pairs in the parameters; the buffer forms move
// consecutive words and stop at the last whole one, so a count of 4 with 10 bytes moves 2.
void AlternateRam(QuarnController& c, QuarnCommand& cmd) {
  switch (cmd.desc.Opcode) {
    case 0x0900:
      c.altRam[cmd.P32(0)] = cmd.P32(4);
      // An all-ones second address means the command writes one word only.
      if (cmd.P32(8) != 0xFFFFFFFFu) c.altRam[cmd.P32(8)] = cmd.P32(12);
      break;
    case 0x0901:
      for (uint32_t i = 0; i < cmd.P32(4) && 4u * (i + 1) <= cmd.buffer.size(); ++i) {
        uint32_t v;
        memcpy(&v, &cmd.buffer[4 * i], 4);
        c.altRam[cmd.P32(0) + i] = v;
      }
      break;
    case 0x0902:
      // Testing with count first keeps a read of an unwritten address from adding an entry to the
      // map.
      cmd.Put32(4, c.altRam.count(cmd.P32(0)) ? c.altRam[cmd.P32(0)] : 0);
      cmd.Put32(12, c.altRam.count(cmd.P32(8)) ? c.altRam[cmd.P32(8)] : 0);
      break;
    case 0x0903:
      for (uint32_t i = 0; i < cmd.P32(4) && 4u * (i + 1) <= cmd.buffer.size(); ++i) {
        uint32_t a = cmd.P32(0) + i;
        uint32_t v = c.altRam.count(a) ? c.altRam[a] : 0;
        memcpy(&cmd.buffer[4 * i], &v, 4);
      }
      break;
    case 0x0904:
      // The partition record in the capability list shows this flag, so later listings report 0
      // there.
      c.config.altRamOpen = false;
      cmd.Put8(0, c.altRamDoneResetNeeded ? 0x02 : 0);
      break;
    case 0x0906:
      c.altRam.clear();
      break;
  }
}

// An add takes the lowest free slot: with 0, 1 and 2 in use, deleting 1 makes the next add return
// 1. The same port added twice takes two slots, and with all 16 used the add fails.
void UdpTunnel(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.desc.Opcode == 0x0B00) {
    uint8_t index = 0;
    while (c.udpTunnels.count(index)) ++index;
    if (index >= 16) {
      cmd.retval = 16;  // no space
      return;
    }
    c.udpTunnels[index] = cmd.P16(0);
    cmd.Put8(2, index);
  } else if (c.udpTunnels.erase(cmd.P8(2)) == 0) {
    cmd.retval = kNoSuchElement;
  }
}

// The key is capped at 52 bytes, and a shorter write keeps the old tail. The table instead takes
// the length of the written buffer; a longer read leaves its remaining bytes as the driver sent
// them.
void Rss(QuarnController& c, QuarnCommand& cmd) {
  switch (cmd.desc.Opcode) {
    case 0x0B02:
      memcpy(c.rssKey, cmd.buffer.data(), cmd.buffer.size() < 52 ? cmd.buffer.size() : 52);
      break;
    case 0x0B03:
      c.rssLut = cmd.buffer;
      break;
    case 0x0B04:
      memcpy(cmd.buffer.data(), c.rssKey, cmd.buffer.size() < 52 ? cmd.buffer.size() : 52);
      break;
    case 0x0B05:
      for (size_t i = 0; i < cmd.buffer.size() && i < c.rssLut.size(); ++i)
        cmd.buffer[i] = c.rssLut[i];
      break;
  }
}

void MacRead(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.buffer.size() < 24) {
    cmd.retval = kNoMemory;
    return;
  }
  memcpy(&cmd.buffer[0], c.macAddress, 6);
  memcpy(&cmd.buffer[12], c.macAddress, 6);
  cmd.Put16(0, 0x50);
}

void RxControl(QuarnController& c, QuarnCommand& cmd) {
  if (cmd.desc.Opcode == 0x0206) {
    cmd.Put32(12, c.RegisterRead(cmd.P32(4)));
  } else {
    c.RegisterWrite(cmd.P32(4), cmd.P32(12));
  }
}

// Reports success without any effect. The opcode still needs its table entry, since the queue code
// fails a command it finds no handler for.
void Acknowledge(QuarnController&, QuarnCommand&) {}

}  // namespace

// Fills the table that the admin queue searches by opcode. Handlers shared by several opcodes tell
// them apart through the descriptor, so a new opcode for such a handler also needs a look at its
// branches.
void QuarnInstallCommands(QuarnController& c) {
  auto& h = c.handlers;
  h[0x0001] = GetVersion;
  h[0x0002] = Acknowledge;  // driver version
  h[0x0003] = Acknowledge;  // queue shutdown
  h[0x0004] = Acknowledge;  // PF context
  h[0x000A] = ListCapabilities;
  h[0x000B] = ListCapabilities;
  h[0x0107] = MacRead;
  h[0x0110] = [](QuarnController&, QuarnCommand&) {};  // PXE mode cleared
  h[0x0200] = SwitchConfig;
  h[0x0205] = Acknowledge;
  h[0x0206] = RxControl;
  h[0x0207] = RxControl;
  h[0x0211] = UpdateVsi;
  h[0x0212] = GetVsi;
  h[0x0230] = AddVeb;
  h[0x0232] = GetVeb;
  h[0x0243] = DeleteElement;
  h[0x0250] = MacVlan;
  h[0x0251] = MacVlan;
  h[0x0254] = Promiscuous;
  h[0x0600] = PhyAbilities;
  h[0x0601] = [](QuarnController& c, QuarnCommand& cmd) { memcpy(c.phyConfig, cmd.Params(), 16); };
  // LinkInfo reports both values back.
  h[0x0603] = [](QuarnController& c, QuarnCommand& cmd) {
    c.maxFrameSize = cmd.P16(0);
    c.crcEnable = (cmd.P8(2) & 4) != 0;
  };
  h[0x0605] = Acknowledge;
  h[0x0607] = LinkInfo;
  h[0x0613] = [](QuarnController& c, QuarnCommand& cmd) { c.phyIntMask = cmd.P16(8); };
  h[0x0618] = SetLoopback;
  h[0x0622] = Acknowledge;  // PHY debug mode
  h[0x0628] = PhyRegister;
  h[0x0629] = PhyRegister;
  h[0x0720] = [](QuarnController& c, QuarnCommand& cmd) { cmd.retval = c.oemPostUpdateRetval; };
  // The range includes 0x0905, which AlternateRam has no case for, so that command succeeds and
  // changes nothing.
  for (uint16_t op = 0x0900; op <= 0x0906; ++op) h[op] = AlternateRam;
  h[0x0A05] = [](QuarnController& c, QuarnCommand&) { c.lldpStopped = true; };
  h[0x0B00] = UdpTunnel;
  h[0x0B01] = UdpTunnel;
  for (uint16_t op = 0x0B02; op <= 0x0B05; ++op) h[op] = Rss;
  h[0xFF03] = DebugRegister;
  h[0xFF04] = DebugRegister;
}

}  // namespace emu
