// The roads to the flash besides the firmware: the bit-banged serial part
// and the erase engine on the flash access register 0xB6108, the EMP byte
// writer 0xB6120 / 0xB6124 and the SPI controller of the chipset-integrated
// variant at 0xB7020-0xB7300. All of them work on the NVM's byte store.

#include <string.h>

#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

using namespace quarn_model;

namespace {

// Flash access register bits.
constexpr uint32_t kSck = 0x1, kCs = 0x2, kSi = 0x4, kSo = 0x8, kRequest = 0x10, kGrant = 0x20;
constexpr uint32_t kSectorErase = 0x20000000u, kBusy = 0x40000000u, kWholeErase = 0x80000000u;

// SPI controller registers.
constexpr uint32_t kSpiControl = 0xB7020, kSpiStatus = 0xB7024, kSpiCommand = 0xB70F4,
                   kSpiAddress = 0xB70F8, kSpiCount = 0xB70FC, kSpiWrite = 0xB7100,
                   kSpiRead = 0xB7300;

struct RoadState {
  uint32_t eraseBusyReads = 0;
  uint32_t empBusyReads = 0;
  bool empError = false;  // the last EMP write failed
  std::deque<uint32_t> spiWriteFifo;
  std::deque<uint32_t> spiReadFifo;
};

}  // namespace

void QuarnInstallFlashRoads(QuarnController& c) {
  auto state = std::make_shared<RoadState>();

  // 0xB6108: the serial lines while access is granted, the erases.
  c.OnRead(kFlashAccess, [&c, state](uint32_t held) {
    uint32_t value = held & ~(kSo | kGrant | kBusy);
    const bool granted = (held & kRequest) != 0 && !c.nvm.serialAccessRefused;
    if (granted) value |= kGrant;
    if (granted && c.flash->DataOut()) value |= kSo;
    if (state->eraseBusyReads > 0) {
      --state->eraseBusyReads;
      value |= kBusy;
    }
    return value;
  });
  c.OnWrite(kFlashAccess, [&c, state](uint32_t, uint32_t written) {
    if (written & kWholeErase) {
      c.flash->array.Erase(0, c.flash->array.Size());
      state->eraseBusyReads = 3;
      c.SetReg(kFlashAccess, written & ~(kWholeErase | kSectorErase));
      return;
    }
    if (written & kSectorErase) {
      uint32_t sector = (written >> 18) & 0x7FF;
      c.flash->array.Erase(sector * 0x1000, 0x1000);
      state->eraseBusyReads = 2;
      c.SetReg(kFlashAccess, written & ~(kWholeErase | kSectorErase));
      return;
    }
    if (written & kRequest) {
      c.flash->SetLines((written & kCs) != 0, (written & kSck) != 0, (written & kSi) != 0);
    } else {
      c.flash->SetLines(true, false, false);
    }
  });

  // The EMP byte writer: ready (bit 31) unless a write is in flight; a
  // write that fails shows the error bit 27 with ready once.
  c.OnRead(kEmpControl, [state](uint32_t held) {
    if (state->empBusyReads > 0) {
      --state->empBusyReads;
      return (held & ~0x80000000u) | 0x40000000u;
    }
    uint32_t value = (held & ~0x48000000u) | 0x80000000u;
    if (state->empError) value |= 0x08000000u;  // shown once
    state->empError = false;
    return value;
  });
  c.OnWrite(kEmpControl, [&c, state](uint32_t, uint32_t written) {
    if ((written & 0xFF000000u) != 0x05000000u) return;
    uint32_t address = written & 0xFFFFFF;
    state->empError = c.nvm.empErrorWrites > 0;
    if (state->empError) {
      --c.nvm.empErrorWrites;
    } else if (address < c.flash->array.Size()) {
      c.flash->array.Program(address, static_cast<uint8_t>(c.Reg(kEmpData)));
    }
    state->empBusyReads = 1;
  });

  // The SPI controller: one transfer of at most 64 bytes per start.
  c.OnWrite(kSpiWrite,
            [state](uint32_t, uint32_t written) { state->spiWriteFifo.push_back(written); });
  c.OnRead(kSpiRead, [state](uint32_t) {
    if (state->spiReadFifo.empty()) return 0xFFFFFFFFu;
    uint32_t v = state->spiReadFifo.front();
    state->spiReadFifo.pop_front();
    return v;
  });
  c.OnRead(kSpiControl, [](uint32_t held) { return held & ~0x80000000u; });
  c.OnWrite(kSpiControl, [&c, state](uint32_t, uint32_t written) {
    if ((written & 0x80000000u) == 0) return;
    uint32_t command = c.Reg(kSpiCommand);
    uint32_t address = c.Reg(kSpiAddress);
    uint32_t count = c.Reg(kSpiCount);
    uint32_t dwords = (written >> 8) & 0xFF;
    uint32_t status = 0;
    std::vector<uint8_t>& f = c.Flash();
    if (command == 0x41000) {
      if (address >= f.size()) {
        status = 0x80000000u;
      } else {
        c.flash->array.Erase(address & ~0xFFFu, 0x1000);
      }
    } else if (count > 64 || (command == 0x11000 && dwords != (count + 3) / 4)) {
      status = 0x40000000u;  // the transfer does not match its length
    } else if (address + count > f.size()) {
      status = 0x80000000u;  // past the part
    } else if (command == 0x11000) {
      state->spiReadFifo.clear();
      for (uint32_t i = 0; i < count; i += 4) {
        uint32_t v = 0;
        for (uint32_t k = 0; k < 4 && i + k < count; ++k)
          v |= static_cast<uint32_t>(f[address + i + k]) << (8 * k);
        state->spiReadFifo.push_back(v);
      }
    } else if (command == 0x21000) {
      for (uint32_t i = 0; i < count; i += 4) {
        uint32_t v = state->spiWriteFifo.empty() ? 0xFFFFFFFFu : state->spiWriteFifo.front();
        if (!state->spiWriteFifo.empty()) state->spiWriteFifo.pop_front();
        for (uint32_t k = 0; k < 4 && i + k < count; ++k) {
          c.flash->array.Program(address + i + k, static_cast<uint8_t>(v >> (8 * k)));
        }
      }
    }
    state->spiWriteFifo.clear();
    c.SetReg(kSpiStatus, status);
    c.SetReg(kSpiControl, written & ~0x80000000u);
  });
}

}  // namespace emu
