// The controller's firmware as the host interface reaches it, and the
// side-band fabric.
//
// Host interface: shared RAM 0x15800-0x15EFF; control register 0x15F00 with
// bit 0 interface enabled, bit 1 command pending (set by the driver, cleared
// by the firmware when it has answered, a set virtual time later), bit 2
// status valid; firmware status register 0x15F0C (bit 9 written by the
// driver). A request is checked against its checksum (byte 3; 0xFF asks for
// no check) and answered in place: byte 0 the command, byte 1 the length of
// what follows the header, byte 2 the status (1 success). Commands: 0xDD the
// driver version, 0x0B a side-band read or write, 0x05 the firmware PHY's
// activities, 0x0A the PHY token, 0xDE receive disable, 0x31 / 0x33 / 0x36
// the NVM (read words into 0x1580C on, write one word, commit); 0x30 / 0x32
// / 0x35 / 0x37 the NIC flash (read at most 1,024 bytes into the data
// window, write them from it, erase 4 KB sectors, size and JEDEC id); 0x34
// the authentication of the module in the FPA (refused for the ids a fault
// names), 0x38 the activation of a firmware update (answered at once; the
// counter 0x15F40 moves a set virtual time later, or never), 0x39 the
// update behaviour in byte 4.
//
// Side band: control 0x11144 takes a register in bits 27:0 and the
// destination in bits 31:28 and shows busy in bit 31 for a number of polls,
// then the error bits 18/19 with the code in bits 20-27 when a fault asks;
// data 0x11148 holds the value read, or takes the value to write. The store
// keeps a value per destination and register (port 1 at register + 0x4000);
// command 0x0B reaches destination 0 of it.

#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kRam = 0x15800;
constexpr uint32_t kRamBytes = 0x700;
constexpr uint32_t kHicr = 0x15F00;
constexpr uint32_t kEnabled = 0x1, kPending = 0x2, kStatusValid = 0x4;
constexpr uint32_t kSbControl = 0x11144, kSbData = 0x11148;

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

std::vector<uint8_t> ReadRam(const TervoAdapter& a) {
  std::vector<uint8_t> bytes(kRamBytes);
  for (uint32_t i = 0; i < kRamBytes; i += 4) {
    uint32_t v = a.Get(kRam + i);
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return bytes;
}

void WriteRam(TervoAdapter& a, const std::vector<uint8_t>& bytes) {
  for (uint32_t i = 0; i + 3 < bytes.size() && i < kRamBytes; i += 4) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                 static_cast<uint32_t>(bytes[i + 3]) << 24;
    a.Set(kRam + i, v);
  }
}

// A reply of `data` bytes after the header.
std::vector<uint8_t> Reply(const TervoAdapter& a, uint8_t command, uint8_t status,
                           const std::vector<uint8_t>& data = {}) {
  std::vector<uint8_t> reply(4 + data.size());
  reply[0] = command;
  reply[1] = static_cast<uint8_t>(data.size() + a.board.faults.hostInterfaceReplyExtra);
  reply[2] = status;
  reply[3] = 0;
  for (size_t i = 0; i < data.size(); ++i) reply[4 + i] = data[i];
  return reply;
}

}  // namespace

std::vector<uint8_t> TervoFirmwareReply(TervoAdapter& a, const std::vector<uint8_t>& b) {
  const TervoFaults& f = a.board.faults;
  uint8_t command = b[0];
  size_t length = 4u + b[1];
  if (b[3] != 0xFF) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length && i < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
    if (sum != 0) return Reply(a, command, 0);
  }
  uint8_t ok = f.hostInterfaceStatus;
  switch (command) {
    case 0xDD: {
      size_t text = b[1] > 5 ? b[1] - 5u : 0;
      a.driverVersion.assign(reinterpret_cast<const char*>(&b[9]), text);
      return Reply(a, command, ok);
    }
    case 0x31: {
      // Words from the byte address on, two per dword from 0x1580C on.
      uint32_t first = Be32(b, 4) / 2;
      uint32_t words = (static_cast<uint32_t>(b[8]) << 8 | b[9]) / 2;
      for (uint32_t refused : f.eepromReadRefused)
        if (refused >= first && refused < first + words) return Reply(a, command, 0);
      std::vector<uint8_t> reply = Reply(a, command, ok);
      reply.resize(12 + 2 * words + 4, 0);
      for (uint32_t i = 0; i < words; ++i) {
        uint16_t w = a.eeprom->Read(first + i);
        reply[12 + 2 * i] = static_cast<uint8_t>(w);
        reply[13 + 2 * i] = static_cast<uint8_t>(w >> 8);
      }
      return reply;
    }
    case 0x33:
      for (uint32_t refused : f.eepromWriteRefused)
        if (refused == Be32(b, 4) / 2) return Reply(a, command, 0);
      a.eeprom->Write(Be32(b, 4) / 2, static_cast<uint16_t>(b[12] | b[13] << 8));
      return Reply(a, command, ok);
    case 0x36:
      if (f.eepromCommitRefused) return Reply(a, command, 0);
      a.flashCopy = a.eeprom->words;
      ++a.flashUpdates;
      return Reply(a, command, ok);
    case 0x0A:
      if (b[5] == 1) {
        a.phyTokenHeld = false;
        return Reply(a, command, 1);
      }
      if (f.tokenInvalid) return Reply(a, command, 0x02);
      if (a.tokenRetriesLeft != 0) {
        if (a.tokenRetriesLeft > 0) --a.tokenRetriesLeft;
        return Reply(a, command, 0x80);
      }
      a.phyTokenHeld = true;
      return Reply(a, command, 1);
    case 0x05: {
      uint16_t activity = static_cast<uint16_t>(b[6] | b[7] << 8);
      a.firmwarePhy.activities.push_back(activity);
      std::vector<uint8_t> data(16, 0);
      if (a.firmwarePhy.notDoneLeft != 0) {
        --a.firmwarePhy.notDoneLeft;
        return Reply(a, command, 0, data);
      }
      if (activity == 7) {
        PutBe32(data, 0, (a.firmwarePhy.id & 0xFFFF0000) | (a.firmwarePhy.speeds & 0xFFF));
        PutBe32(data, 4, a.firmwarePhy.id & 0xFFFF);
      } else if (activity == 3) {
        PutBe32(data, 0, a.firmwarePhy.linkInfo);
        PutBe32(data, 4, a.firmwarePhy.linkInfo1);
      }
      return Reply(a, command, 1, data);
    }
    case 0x0B: {
      uint32_t reg = (static_cast<uint32_t>(b[6]) << 8 | b[7]) + (b[4] != 0 ? 0x4000u : 0u);
      std::vector<uint8_t> data(4, 0);
      if (b[5] == 1) {
        a.SetSideBand(0, reg, Be32(b, 10));
        a.sideBandLog.push_back({reg, Be32(b, 10)});
      } else {
        PutBe32(data, 0, a.SideBand(0, reg));
      }
      return Reply(a, command, ok, data);
    }
    case 0xDE:
      return Reply(a, command, ok);
    case 0x34: {  // authenticate the module now in the FPA
      uint8_t id = b[4];
      for (uint8_t refused : f.refusedModuleIds)
        if (refused == id) return Reply(a, command, 0);
      a.authenticatedModules.push_back(id);
      return Reply(a, command, ok);
    }
    case 0x38: {  // apply the firmware update; the counter moves when done
      ++a.activations;
      if (f.activationCounterAllOnes) {
        a.Set(0x15F40, 0xFFFFFFFF);
      } else if (f.activationAppliesAfterMs >= 0) {
        TervoAdapter* self = &a;
        a.registers().After(static_cast<uint64_t>(f.activationAppliesAfterMs) * 1000,
                            [self]() { self->Set(0x15F40, self->Get(0x15F40) + 1); });
      }
      return Reply(a, command, ok);
    }
    case 0x39: {  // the update behaviour
      std::vector<uint8_t> data(4, 0);
      data[0] = a.board.updateBehavior;
      return Reply(a, command, ok, data);
    }
    case 0x30:    // flash read into the data window
    case 0x32:    // flash write from the data window, low byte first
    case 0x35:    // flash erase of 4 KB sectors
    case 0x37: {  // flash size and JEDEC id
      if (!a.flash) return Reply(a, command, 0);
      TervoAdapter::FlashMessage m;
      m.command = command;
      m.address = Be32(b, 4);
      m.length = command == 0x35 ? b[8] : static_cast<uint32_t>(b[8]) << 8 | b[9];
      NorFlashArray& cells = a.flash->array;
      if (command == 0x37) {
        a.flashMessages.push_back(m);
        if (f.flashInfoRefused) return Reply(a, command, 0);
        std::vector<uint8_t> data(8, 0);
        PutBe32(data, 0, cells.Size());
        if (!f.flashInfoNoId) {
          data[4] = 0x80;
          data[5] = a.flash->conf().jedec[0];
          data[6] = a.flash->conf().jedec[1];
        }
        return Reply(a, command, ok, data);
      }
      if (command != 0x35 && m.length > 1024) return Reply(a, command, 0);
      if (command == 0x30 && f.flashReadRefused) return Reply(a, command, 0);
      if (command == 0x32) {
        m.data.assign(b.begin() + 12, b.begin() + 12 + m.length);
        for (uint32_t i = 0; i < m.length; ++i) cells.Program(m.address + i, m.data[i]);
      } else if (command == 0x35) {
        cells.Erase(m.address, m.length * 4096);
      }
      a.flashMessages.push_back(m);
      std::vector<uint8_t> reply = Reply(a, command, ok);
      if (command == 0x30) {
        reply.resize(12 + m.length, 0);
        for (uint32_t i = 0; i < m.length; ++i) reply[12 + i] = cells.Read(m.address + i);
      }
      return reply;
    }
    default:
      return Reply(a, command, 0);
  }
}

void InstallHostInterface(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  a.tokenRetriesLeft = a.board.faults.tokenRetries;
  a.firmwarePhy.notDoneLeft = a.board.faults.phyActivityNotDone;
  auto state = std::make_shared<uint32_t>(0);  // pending and status-valid bits
  r.OnRead(kHicr, [self, state]() {
    bool enabled = self->board.hostInterfaceEnabled && !self->board.faults.hostInterfaceDisabled;
    return (enabled ? kEnabled : 0u) | *state;
  });
  r.OnWrite(kHicr, [self, state](uint32_t v) {
    bool enabled = self->board.hostInterfaceEnabled && !self->board.faults.hostInterfaceDisabled;
    if ((v & kPending) == 0 || !enabled || (*state & kPending)) return;
    *state = kPending;
    std::vector<uint8_t> request = ReadRam(*self);
    size_t recorded = 4u + request[1];
    if (recorded < 16) recorded = 16;
    self->hostCommands.push_back(std::vector<uint8_t>(request.begin(), request.begin() + recorded));
    ++self->hostPending;
    if (self->board.faults.hostInterfaceSilent) return;
    // An activation request is taken at once: the driver does not wait.
    if (request[0] == 0x38) {
      WriteRam(*self, TervoFirmwareReply(*self, request));
      --self->hostPending;
      *state = self->board.faults.hostInterfaceNoStatus ? 0u : kStatusValid;
      return;
    }
    self->registers().After(self->board.faults.hostInterfaceUs, [self, state, request]() {
      WriteRam(*self, TervoFirmwareReply(*self, request));
      --self->hostPending;
      *state = self->board.faults.hostInterfaceNoStatus ? 0u : kStatusValid;
    });
  });
}

void InstallSideBand(TervoAdapter& a) {
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  struct Access {
    uint32_t reg = 0, destination = 0, pollsLeft = 0;
    bool done = true;
  };
  auto access = std::make_shared<Access>();
  r.OnWrite(kSbControl, [self, access](uint32_t v) {
    access->reg = v & 0x0FFFFFFF;
    access->destination = v >> 28;
    access->pollsLeft = self->board.faults.sideBandBusyPolls;
    access->done = false;
    self->sideBandWrites.push_back(v);
    self->Set(kSbData, self->SideBand(access->destination, access->reg));
  });
  r.OnRead(kSbControl, [self, access]() {
    uint32_t v = access->reg | access->destination << 28;
    if (!access->done) {
      if (access->pollsLeft != 0) {
        --access->pollsLeft;
        return v | 0x80000000u;
      }
      access->done = true;
    }
    return v | self->board.faults.sideBandError;
  });
  r.OnWrite(kSbData, [self, access](uint32_t v) {
    self->SetSideBand(access->destination, access->reg, v);
    self->sideBandLog.push_back({access->reg, v});
    self->Set(kSbData, v);
  });
}

}  // namespace emu
