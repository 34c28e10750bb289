/*
 * Puts three windows of the chipset into physical memory, so that plain memory accesses reach PCI
 * configuration space and the sideband registers. BuildChipsetWindows writes the base registers of
 * the host bridge from the settings and maps the windows at the addresses they describe.
 * Afterwards each access to the ECAM window is decoded into a PCI function and a register, while
 * the sideband window answers from its own map of 32-bit words.
 */
#include "emulator/platform/chipset_windows.h"

#include <sstream>
#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// The function an offset of the window addresses (bus, device and function
// above the 4 KiB of configuration space) and the register within it.
std::shared_ptr<PciFunction> FunctionAt(EmulatedPlatform& platform, uint8_t segment,
                                        uint64_t offset, uint32_t* reg) {
  PciAddress address;
  address.segment = segment;
  // Offset 0x1F9004, for example, is bus 1, device 31, function 1, register 4.
  address.bus = static_cast<uint8_t>(offset >> 20);
  address.device = static_cast<uint8_t>((offset >> 15) & 0x1F);
  address.function = static_cast<uint8_t>((offset >> 12) & 0x7);
  *reg = static_cast<uint32_t>(offset & 0xFFF);
  return Pci(platform)->Find(address);
}

}  // namespace

uint64_t EcamWindow::Read(uint64_t offset, unsigned width) {
  // Configuration space is accessed in at most 4 bytes, so 8 are read as two halves, the low one
  // first. Each half is checked by itself: with no function there, both give 0xFFFFFFFF and the
  // result is all ones.
  if (width == 8) return Read(offset, 4) | Read(offset + 4, 4) << 32;
  uint32_t reg = 0;
  std::shared_ptr<PciFunction> fn = FunctionAt(platform_, segment_, offset, &reg);
  // No function, a register past its space or a function off the bus: the
  // bus floats high.
  if (fn == nullptr || reg + width > fn->configSize || fn->OffBus())
    return width == 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1;
  return fn->ConfigRead(reg, width);
}

void EcamWindow::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (width == 8) {
    Write(offset, value & 0xFFFFFFFF, 4);
    Write(offset + 4, value >> 32, 4);
    return;
  }
  uint32_t reg = 0;
  std::shared_ptr<PciFunction> fn = FunctionAt(platform_, segment_, offset, &reg);
  // Mirrors the checks of Read, but a write that nothing answers is dropped silently.
  if (fn != nullptr && reg + width <= fn->configSize && !fn->OffBus()) {
    fn->ConfigWrite(reg, static_cast<uint32_t>(value), width);
  }
}

uint64_t SidebandWindow::Read(uint64_t offset, unsigned width) {
  uint64_t value = 0;
  // Going byte by byte lets an access start anywhere and cross registers: 2 bytes at offset 3 take
  // the top byte of word 0 and the lowest byte of word 4.
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    // Looked up with find, so that reading an unset register does not add it to the map.
    auto it = registers.find(static_cast<uint32_t>(at & ~3ull));
    uint32_t word = it == registers.end() ? 0 : it->second;
    value |= static_cast<uint64_t>((word >> (8 * (at & 3))) & 0xFF) << (8 * i);
  }
  return value;
}

void SidebandWindow::Write(uint64_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    uint32_t& word = registers[static_cast<uint32_t>(at & ~3ull)];
    uint32_t shift = static_cast<uint32_t>(8 * (at & 3));
    // Only the addressed byte changes: writing 0xAB at offset 1 turns 0x11223344 into 0x1122AB44.
    // A register not yet in the map starts as 0.
    word = (word & ~(0xFFu << shift)) | static_cast<uint32_t>((value >> (8 * i)) & 0xFF) << shift;
  }
}

bool EcamBaseFromPciexBar(uint32_t low, uint32_t high, uint64_t* base) {
  static const uint32_t kMasks[] = {0xF0000000, 0xF8000000, 0xFC000000, 0xE0000000,
                                    0xC0000000, 0x80000000, 0x00000000};
  // The code in bits 1-3 selects how many address bits of the low half count. Low 0xE0000001 has
  // code 0 and gives base 0xE0000000. Code 7 must be turned away before the lookup, as the table
  // ends at 6.
  uint32_t code = (low >> 1) & 7;
  if (code >= 7) return false;
  *base = (static_cast<uint64_t>(high & 0x7F) << 32) + (low & kMasks[code]);
  return *base != 0;
}

void BuildChipsetWindows(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<PciFunction> host = Pci(platform)->Find(PciAddress{0, 0, 0, 0});
  if (host == nullptr) return;
  uint32_t low = static_cast<uint32_t>(settings.Int("chipset.pciexbar"));
  uint32_t high = static_cast<uint32_t>(settings.Int("chipset.pciexbar_high"));
  uint32_t mchBar = static_cast<uint32_t>(settings.Int("chipset.mchbar"));
  uint64_t sidebandBase = static_cast<uint64_t>(settings.Int("chipset.sideband_base"));
  // The registers are set before the memory map is looked up, so configuration reads show them
  // even on a platform without one.
  host->Set32(0x60, low);
  host->Set32(0x64, high);
  host->Set32(0x48, mchBar);
  host->Set32(0x4C, 0);

  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  if (mem == nullptr) return;
  uint64_t ecam = 0;
  if (EcamBaseFromPciexBar(low, high, &ecam)) {
    mem->AddDevice(ecam, kEcamWindowSize, std::make_shared<EcamWindow>(platform), "ecam");
  }
  // MCHBAR's low bits are flags (bit 0 enables the window).
  uint64_t mchBase = mchBar & ~0x7FFFull;
  // A base of 0 leaves this window out, without affecting the sideband window below.
  if (mchBase != 0) {
    std::shared_ptr<RamModel> mch = mem->AddRam(mchBase, kMchBarWindowSize, "mchbar");
    // The sideband window's address >> 8, with a flag in the low nibble.
    mch->Write(kMchBarSidebandRegister, ((sidebandBase >> 8) & 0xFFFFFFF0) | 0x1, 4);
  }
  if (sidebandBase != 0) {
    auto sideband = std::make_shared<SidebandWindow>();
    // "PORT:OFFSET=VALUE" items separated by ';'.
    std::stringstream items(settings.Get("chipset.sideband"));
    std::string item;
    while (std::getline(items, item, ';')) {
      size_t colon = item.find(':');
      size_t eq = item.find('=');
      // An item lacking either separator, or with them in the wrong order, is skipped and the rest
      // are still read.
      if (colon == std::string::npos || eq == std::string::npos || eq < colon) continue;
      uint32_t port = SettingNumber(item.substr(0, colon));
      uint32_t offset = SettingNumber(item.substr(colon + 1, eq - colon - 1));
      uint32_t value = SettingNumber(item.substr(eq + 1));
      // Port 0xC5 with offset 0x12 is stored under 0xC50010, since keys are word-aligned as Read
      // and Write expect; a later item for the same register replaces the earlier one.
      sideband->registers[(port & 0xFF) << 16 | (offset & ~3u)] = value;
    }
    mem->AddDevice(sidebandBase, kSidebandWindowSize, sideband, "sideband");
  }
}

}  // namespace emu
