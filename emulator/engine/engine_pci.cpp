/*
 * Replaces the plain 00:16.0 in the PCI topology with a function whose configuration reads take
 * six status registers from a shared object, and keeps the LPC bridge's device id in step with a
 * shared identity. BuildEnginePci loads both from the scenario, adds the sibling functions and
 * then swaps in or removes function 0. Both objects are platform components made on first use, so
 * a register changed later shows in the next configuration read.
 */
#include "emulator/engine/engine_pci.h"

#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "emulator/core/scenarios.h"

namespace emu {

// Index 0 belongs to register 1. The offsets have gaps, such as 0x4C to 0x5F, so ConfigRead tests
// each entry instead of computing an index.
const uint32_t kFwStatusOffsets[6] = {0x40, 0x48, 0x60, 0x64, 0x68, 0x6C};

namespace {

const PciAddress kHostInterface = {0, 0, 0x16, 0};
const PciAddress kLpcBridge = {0, 0, 0x1F, 0};
const uint32_t kDeviceIdOffset = 0x02;
const uint32_t kHeaderType = 0x0E;

// Guards each use of number - 1 as an index below; for an unsigned 0 that subtraction would wrap.
bool ValidNumber(unsigned number) { return number >= 1 && number <= 6; }

}  // namespace

// A number outside 1 to 6 yields 0 and is not counted. The count rises before the live function
// runs, so that function already sees the current read in it.
uint32_t FwStatusRegisters::Read(unsigned number) {
  if (!ValidNumber(number)) return 0;
  ++reads[number - 1];
  return live_[number - 1] ? live_[number - 1]() : values_[number - 1];
}

// While a live function is installed the value set here is hidden from Read, but it is kept and
// shows again once the function is removed.
void FwStatusRegisters::Set(unsigned number, uint32_t value) {
  if (ValidNumber(number)) values_[number - 1] = value;
}

void FwStatusRegisters::SetLive(unsigned number, std::function<uint32_t()> live) {
  if (ValidNumber(number)) live_[number - 1] = std::move(live);
}

void FwStatusRegisters::KeepStart() { memcpy(startValues_, values_, sizeof(values_)); }

// Live functions stay installed. KeepStart has to come first, because startValues_ begins as zeros
// and those would be copied back.
void FwStatusRegisters::Reset() {
  memcpy(values_, startValues_, sizeof(values_));
  memset(reads, 0, sizeof(reads));
}

uint32_t FwStatusRegisters::Value(unsigned number) const {
  return ValidNumber(number) ? values_[number - 1] : 0;
}

HostInterfaceFunction::HostInterfaceFunction(const PciAddress& at, size_t size,
                                             std::shared_ptr<FwStatusRegisters> regs)
    : PciFunction(at, size), registers(std::move(regs)) {}

uint32_t HostInterfaceFunction::ConfigRead(uint32_t offset, unsigned width) {
  uint32_t value = PciFunction::ConfigRead(offset, width);
  // Each register touched by the access is read once, then its bytes are
  // put in place of the stored ones.
  for (unsigned r = 0; r < 6; ++r) {
    uint32_t base = kFwStatusOffsets[r];
    // Skips registers the access does not overlap. A 4-byte read at 0x42 covers 0x42 to 0x45, so
    // it meets register 1 (0x40 to 0x43) but not register 2 at 0x48.
    if (offset >= base + 4 || offset + width <= base) continue;
    uint32_t reg = registers->Read(r + 1);
    for (unsigned i = 0; i < width; ++i) {
      uint32_t at = offset + i;
      if (at < base || at >= base + 4) continue;
      // Takes the byte at - base of the register and puts it at byte i of the result. In the read
      // at 0x42, i = 0 moves bits 16 to 23 of register 1 to bits 0 to 7, while i = 2 and 3 keep
      // the stored bytes.
      uint32_t byte = (reg >> (8 * (at - base))) & 0xFF;
      value = (value & ~(0xFFu << (8 * i))) | (byte << (8 * i));
    }
  }
  return value;
}

void HostInterfaceFunction::ConfigWrite(uint32_t offset, uint32_t value, unsigned width) {
  // The registers are read-only: none of their bytes is writable, so the
  // ordinary function keeps them and records the attempt.
  PciFunction::ConfigWrite(offset, value, width);
}

std::shared_ptr<FwStatusRegisters> FwStatus(EmulatedPlatform& platform) {
  auto registers = platform.Component<FwStatusRegisters>("fwsts");
  if (!registers) {
    registers = std::make_shared<FwStatusRegisters>();
    platform.SetComponent("fwsts", registers);
  }
  return registers;
}

std::shared_ptr<ChipsetIdentity> Chipset(EmulatedPlatform& platform) {
  auto identity = platform.Component<ChipsetIdentity>("chipset");
  if (!identity) {
    identity = std::make_shared<ChipsetIdentity>();
    platform.SetComponent("chipset", identity);
  }
  return identity;
}

uint16_t LpcDeviceIdForType(int platformType) {
  // Lowest id of the first row of each platform type.
  static const uint16_t kFirstIds[9] = {0x9D00, 0xA180, 0x9D80, 0x3480, 0x9880,
                                        0xA080, 0x4B00, 0x0280, 0xA280};
  // Type 3 gives 0x3480 + 4 = 0x3484. The 0 for other types makes BuildEnginePci keep the id it
  // already has.
  if (platformType < 0 || platformType > 8) return 0;
  return static_cast<uint16_t>(kFirstIds[platformType] + 4);
}

void SetLpcDeviceId(EmulatedPlatform& platform, uint16_t deviceId) {
  std::shared_ptr<ChipsetIdentity> identity = Chipset(platform);
  // Compared before lpcDeviceId changes: equal ids mean the engine follows the bridge, different
  // ones that it reports its own id, which stays. With the two assignments swapped, the test would
  // see the new id.
  if (identity->engineLpcDeviceId == identity->lpcDeviceId) identity->engineLpcDeviceId = deviceId;
  identity->lpcDeviceId = deviceId;
  if (std::shared_ptr<PciFunction> lpc = Pci(platform)->Find(kLpcBridge)) {
    lpc->Set16(kDeviceIdOffset, deviceId);
  }
}

void BuildEnginePci(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<FwStatusRegisters> registers = FwStatus(platform);
  for (unsigned n = 1; n <= 6; ++n) {
    registers->Set(n, static_cast<uint32_t>(settings.Int("fwsts.reg" + std::to_string(n))));
  }

  std::shared_ptr<PciTopology> pci = Pci(platform);
  std::shared_ptr<PciFunction> plain = pci->Find(kHostInterface);
  // Without a host interface no function is added or replaced, but the registers above and the
  // identity below are still set.
  if (plain) {
    // Which host-interface functions the chipset shows.
    bool present[8] = {};
    std::stringstream list(settings.Get("pci.hostif_functions"));
    std::string item;
    while (std::getline(list, item, ',')) {
      long function = strtol(item.c_str(), nullptr, 0);
      if (!item.empty() && function >= 0 && function < 8) present[function] = true;
    }
    uint16_t deviceId = plain->Get16(kDeviceIdOffset);
    // The siblings copy their identity from the plain function, so they are made before it is
    // replaced. With a device id of 0xA13A, function 3 gets 0xA13D.
    for (uint8_t function = 1; function < 8; ++function) {
      if (!present[function]) continue;
      PciFunctionIdentity desc;
      desc.address = kHostInterface;
      desc.address.function = function;
      desc.vendor = plain->Get16(0x00);
      desc.device = static_cast<uint16_t>(deviceId + function);
      // The dword at 0x08 has the revision in its low byte; the shift drops it and leaves the
      // 24-bit class code.
      desc.classCode = plain->Get32(0x08) >> 8;
      desc.subsystemVendor = plain->Get16(0x2C);
      desc.subsystem = plain->Get16(0x2E);
      desc.configSize = plain->configSize;
      std::shared_ptr<PciFunction> added = pci->AddFunction(desc);
      // Function 1 gets 0xFE0A5004 and function 2 0xFE0A6004, so the 0x1000-byte windows do not
      // overlap.
      added->SetBar(0, 0xFE0A4004u + 0x1000u * function, 0x1000);
      // The configuration faults BuildPci gave 00:16.0 hold for its siblings.
      std::vector<FaultRule> rules = platform.faults.Rules();
      for (const FaultRule& rule : rules) {
        if (rule.path == plain->sysfsDir + "/config") {
          FaultRule copy = rule;
          // The sibling's rule counts its own accesses from zero instead of continuing the counts
          // of 00:16.0.
          copy.hits = copy.seen = 0;
          FailConfigAccess(platform, *added, copy);
        }
      }
    }
    if (!present[0]) {
      pci->Remove(kHostInterface);
    } else {
      auto fn =
          std::make_shared<HostInterfaceFunction>(plain->address, plain->configSize, registers);
      fn->config = plain->config;
      fn->writable = plain->writable;
      fn->clearOnWrite = plain->clearOnWrite;
      for (unsigned i = 0; i < 6; ++i) fn->barSize[i] = plain->barSize[i];
      fn->enabled = plain->enabled;
      fn->driver = plain->driver;
      bool multiFunction = false;
      for (uint8_t function = 1; function < 8; ++function) multiFunction |= present[function];
      // Bit 7 of the header type marks a multi-function device; without it a bus scan may stop at
      // function 0.
      if (multiFunction) fn->Set8(kHeaderType, static_cast<uint8_t>(fn->Get8(kHeaderType) | 0x80));
      pci->Add(fn);
    }
  }

  // The chipset's identity: a platform type picks an id of that type's row.
  std::shared_ptr<ChipsetIdentity> identity = Chipset(platform);
  uint16_t lpcId = static_cast<uint16_t>(settings.Int("pci.lpc_device_id"));
  std::string type = settings.Get("chipset.platform_type");
  if (!type.empty()) {
    uint16_t typed = LpcDeviceIdForType(static_cast<int>(strtol(type.c_str(), nullptr, 0)));
    if (typed != 0) lpcId = typed;
  }
  // Both ids are made equal first, so SetLpcDeviceId finds no separate engine id and carries the
  // engine's along.
  identity->lpcDeviceId = lpcId;
  identity->engineLpcDeviceId = lpcId;
  SetLpcDeviceId(platform, lpcId);
  std::string engineId = settings.Get("chipset.engine_lpc_device_id");
  // Applied last, since the assignments above would overwrite it. If it differs from the bridge's
  // id, later SetLpcDeviceId calls leave it alone.
  if (!engineId.empty()) {
    identity->engineLpcDeviceId = static_cast<uint16_t>(strtol(engineId.c_str(), nullptr, 0));
  }
}

}  // namespace emu
