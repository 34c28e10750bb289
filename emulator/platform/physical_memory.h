// "/dev/mem": the emulated platform's physical address map. RAM-like ranges
// (firmware tables) and device ranges (register blocks) are each answered by
// an MmioModel; a mapping of the node is an inaccessible range bound to the
// model, so that only the port's register calls reach it.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

class PhysicalMemory : public FileModel {
 public:
  struct Range {
    uint64_t base;
    uint64_t size;
    std::shared_ptr<MmioModel> model;
    std::string name;
  };

  // Plain memory of size bytes at base, initially filled with fill.
  std::shared_ptr<RamModel> AddRam(uint64_t base, size_t size, const std::string& name,
                                   uint8_t fill = 0);
  // A device's register block; a later range at the same base replaces it.
  void AddDevice(uint64_t base, uint64_t size, std::shared_ptr<MmioModel> model,
                 const std::string& name);
  void RemoveRange(uint64_t base);
  // The range holding [address, address + length), or nullptr.
  const Range* Find(uint64_t address, uint64_t length) const;
  const std::vector<Range>& Ranges() const { return ranges_; }

  // Mappings that straddle ranges or hit no range are refused (EINVAL); an
  // unbacked address is no memory at all on this platform.
  void* Mmap(EmulatedPlatform& p, OpenFile& f, size_t length, int prot, off_t offset,
             int* error) override;
  off_t Size(EmulatedPlatform& p, OpenFile* f) override;

  unsigned mappingsMade = 0;
  // Every mapping made (page-aligned physical offset and length), kept
  // while logMappings is set.
  struct MappingRecord {
    uint64_t physical;
    uint64_t length;
  };
  bool logMappings = false;
  std::vector<MappingRecord> mappingLog;

  // The next `count` mappings that start at physical address `base` are
  // refused (EINVAL), as a firmware that reserves part of a range would.
  void RefuseMappingsAt(uint64_t base, int count);

  // A kernel that keeps the ranges drivers have claimed from /dev/mem: a
  // mapping that overlaps a memory BAR of a PCI function with an OS driver
  // bound is refused (EPERM).
  bool strictDevmem = false;

 private:
  std::vector<Range> ranges_;
  struct Refusal {
    uint64_t base;
    int remaining;
  };
  std::vector<Refusal> refusals_;
};

// Low memory, 0xA0000 to 0xFFFFF, is one range: the legacy BIOS area with
// its firmware tables at 0xE0000 and the area below that the iSCSI boot
// table is searched in.
constexpr uint64_t kLowMemoryBase = 0xA0000;
constexpr uint64_t kLowMemorySize = 0x60000;

// The platform's physical memory and its "/dev/mem" node, made on first use.
std::shared_ptr<PhysicalMemory> PhysMem(EmulatedPlatform& platform);

// The reference address map and the "mem.*" settings.
void BuildPhysicalMemory(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
