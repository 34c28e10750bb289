/*
 * Answers mappings of "/dev/mem" from a list of physical ranges, each backed by a model. PhysMem
 * creates the one shared instance and its node, and callers add their ranges to it. Mmap runs its
 * checks in a fixed order (arguments, counted refusals, driver claims, range lookup), and the
 * first that fails decides the error. BuildPhysicalMemory adds low memory and turns the settings
 * into refusals or fault rules.
 */
#include "emulator/platform/physical_memory.h"

#include <errno.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"

namespace emu {

std::shared_ptr<RamModel> PhysicalMemory::AddRam(uint64_t base, size_t size,
                                                 const std::string& name, uint8_t fill) {
  auto ram = std::make_shared<RamModel>(size, fill);
  AddDevice(base, size, ram, name);
  return ram;
}

void PhysicalMemory::AddDevice(uint64_t base, uint64_t size, std::shared_ptr<MmioModel> model,
                               const std::string& name) {
  // Only a range with exactly this base is replaced. One that overlaps from another base stays,
  // and Find returns whichever was added first.
  RemoveRange(base);
  ranges_.push_back({base, size, std::move(model), name});
}

void PhysicalMemory::RemoveRange(uint64_t base) {
  ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                               [base](const Range& r) { return r.base == base; }),
                ranges_.end());
}

const PhysicalMemory::Range* PhysicalMemory::Find(uint64_t address, uint64_t length) const {
  for (const Range& r : ranges_) {
    // Written with subtractions so that address + length cannot overflow. For low memory, 0xF0000
    // lies 0x50000 into the range and leaves 0x10000 bytes: that length fits, one byte more does
    // not.
    if (address >= r.base && address - r.base < r.size && length <= r.size - (address - r.base)) {
      return &r;
    }
  }
  return nullptr;
}

namespace {

// True (traced) when [base, base + length) overlaps a memory BAR of a
// function whose OS driver is bound.
bool ClaimedByDriver(EmulatedPlatform& p, uint64_t base, uint64_t length) {
  std::shared_ptr<PciTopology> pci = p.Component<PciTopology>("pci");
  if (!pci) return false;
  for (const std::shared_ptr<PciFunction>& fn : pci->Functions()) {
    if (fn->driver.empty()) continue;
    for (unsigned bar = 0; bar < 6; ++bar) {
      uint32_t value = fn->Get32(0x10 + 4 * bar);
      if ((value & 1u) != 0) continue;  // I/O
      uint64_t start = value & ~0xFull;
      // Type 2 in bits 1-2 marks a 64-bit BAR whose upper half is in the next register: 0xF6000004
      // is wide and starts at 0xF6000000. The loop then steps over that next register so it is not
      // read as a BAR itself.
      bool wide = ((value >> 1) & 3u) == 2;
      if (wide && bar < 5) start |= static_cast<uint64_t>(fn->Get32(0x14 + 4 * bar)) << 32;
      // A BAR with no recorded size is taken as one 4 KiB page.
      uint64_t size = fn->barSize[bar] != 0 ? fn->barSize[bar] : 0x1000;
      // A start of zero counts as unassigned. Both ranges are half open, so a mapping that ends
      // where the BAR starts does not overlap it.
      if (start != 0 && base < start + size && start < base + length) {
        p.trace.Addf("physmem", "mapping at 0x%llx refused: BAR %u of %s is claimed by %s",
                     static_cast<unsigned long long>(base), bar, fn->address.Name().c_str(),
                     fn->driver.c_str());
        return true;
      }
      if (wide) ++bar;
    }
  }
  return false;
}

}  // namespace

void* PhysicalMemory::Mmap(EmulatedPlatform& p, OpenFile&, size_t length, int, off_t offset,
                           int* error) {
  // The kernel maps whole pages from a page-aligned file offset.
  if (offset < 0 || offset % p.facts.pageSize != 0 || length == 0) {
    *error = EINVAL;
    return nullptr;
  }
  // Only a mapping that starts exactly at the base uses up a refusal, whatever its length. With a
  // count of 2, the first two attempts fail and the third goes on to the checks below.
  for (Refusal& refusal : refusals_) {
    if (refusal.base == static_cast<uint64_t>(offset) && refusal.remaining > 0) {
      --refusal.remaining;
      p.trace.Addf("physmem", "mapping at 0x%llx length 0x%zx refused",
                   static_cast<unsigned long long>(offset), length);
      *error = EINVAL;
      return nullptr;
    }
  }
  // Comes before the range lookup, so a claimed address gives EPERM even if no range backs it.
  if (strictDevmem && ClaimedByDriver(p, static_cast<uint64_t>(offset), length)) {
    *error = EPERM;
    return nullptr;
  }
  const Range* range = Find(static_cast<uint64_t>(offset), length);
  if (range == nullptr) {
    p.trace.Addf("physmem", "no range for 0x%llx length 0x%zx",
                 static_cast<unsigned long long>(offset), length);
    *error = EINVAL;
    return nullptr;
  }
  // The model is addressed from the start of its range: physical 0xF0000 in low memory becomes
  // offset 0x50000.
  void* mapped = p.mmio.Map(range->model, static_cast<uint64_t>(offset) - range->base, length,
                            static_cast<uint64_t>(offset));
  if (mapped == nullptr) {
    *error = ENOMEM;
    return nullptr;
  }
  ++mappingsMade;
  if (logMappings) mappingLog.push_back({static_cast<uint64_t>(offset), length});
  return mapped;
}

void PhysicalMemory::RefuseMappingsAt(uint64_t base, int count) {
  // Repeated calls for one base add up, as Mmap drains one entry before it uses the next.
  refusals_.push_back({base, count});
}

off_t PhysicalMemory::Size(EmulatedPlatform&, OpenFile*) { return 0; }

std::shared_ptr<PhysicalMemory> PhysMem(EmulatedPlatform& platform) {
  std::shared_ptr<PhysicalMemory> mem = platform.Component<PhysicalMemory>("physmem");
  if (!mem) {
    mem = std::make_shared<PhysicalMemory>();
    platform.SetComponent("physmem", mem);
    platform.files.AddDevice("/dev/mem", mem, makedev(1, 1), 0640);
  }
  return mem;
}

void BuildPhysicalMemory(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::string devmem = settings.Get("mem.devmem");
  // Returns before PhysMem, which would create the node.
  if (devmem == "absent") return;
  std::shared_ptr<PhysicalMemory> mem = PhysMem(platform);
  // Low memory with the BIOS area where firmware tables are found.
  mem->AddRam(kLowMemoryBase, kLowMemorySize, "low-memory");
  mem->strictDevmem = settings.Bool("mem.strict_devmem");
  int refusals = static_cast<int>(settings.Int("mem.low_map_refusals"));
  if (refusals > 0) mem->RefuseMappingsAt(kLowMemoryBase, refusals);
  FaultRule rule;
  rule.path = "/dev/mem";
  rule.error = EPERM;
  // Both cases give EPERM but at different calls: "refused" fails the open, "mmap-refused" lets
  // the open through and fails the mapping. Other values add no rule.
  if (devmem == "refused") {
    rule.call = "open";
    platform.faults.Add(rule);
  } else if (devmem == "mmap-refused") {
    rule.call = "mmap";
    platform.faults.Add(rule);
  }
}

}  // namespace emu
