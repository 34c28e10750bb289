// Memory-mapped device registers. A mapping of a device range is a reserved,
// inaccessible address range, so that only the port's register calls can
// reach it; each access is answered by the range's model.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

namespace emu {

class MmioModel {
 public:
  virtual ~MmioModel() = default;
  // width is 1, 2, 4 or 8 bytes; offset is from the start of the model.
  virtual uint64_t Read(uint64_t offset, unsigned width) = 0;
  virtual void Write(uint64_t offset, uint64_t value, unsigned width) = 0;
  // A whole range at once, for models that keep plain bytes (memory); false
  // when the model has no such path or the range is not all its own, and
  // the caller then goes byte by byte.
  virtual bool ReadBytes(uint64_t offset, void* out, size_t length);
  virtual bool WriteBytes(uint64_t offset, const void* in, size_t length);
};

// A model that behaves as plain memory (firmware tables, RAM ranges).
class RamModel : public MmioModel {
 public:
  explicit RamModel(size_t size, uint8_t fill = 0) : bytes(size, fill) {}
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  bool ReadBytes(uint64_t offset, void* out, size_t length) override;
  bool WriteBytes(uint64_t offset, const void* in, size_t length) override;
  std::vector<uint8_t> bytes;
};

struct MmioMapping {
  uintptr_t addr = 0;   // start of the reserved range
  size_t length = 0;    // bytes the caller asked for
  size_t reserved = 0;  // bytes reserved (whole pages)
  std::shared_ptr<MmioModel> model;
  uint64_t modelOffset = 0;  // model offset at addr
  uint64_t physical = 0;     // physical address, for the trace
};

class MmioMap {
 public:
  ~MmioMap();
  // Reserves an inaccessible range of length bytes bound to model at
  // modelOffset; nullptr when the address space is exhausted.
  void* Map(std::shared_ptr<MmioModel> model, uint64_t modelOffset, size_t length,
            uint64_t physical = 0);
  // 0, or -1 when addr does not start a mapping.
  int Unmap(void* addr);
  // The mapping whose reserved range holds addr, or nullptr. The mappings
  // are kept sorted by address, and the last one found is tried first (a
  // copy or a poll stays in one mapping).
  const MmioMapping* Find(const volatile void* addr) const;
  size_t Count() const { return mappings_.size(); }
  const std::vector<MmioMapping>& Mappings() const { return mappings_; }

  // What the port's calls cost the emulator: mapping look-ups, copies
  // answered as whole ranges, and bytes that went one access at a time.
  mutable uint64_t lookups = 0;
  uint64_t rangeCopies = 0;
  uint64_t byteCopies = 0;

 private:
  std::vector<MmioMapping> mappings_;  // by address
  mutable size_t last_ = 0;
  // Reserved ranges given back, by size, for the next mappings of that size
  // (a scan maps and unmaps one window after another); as inaccessible as
  // when they were mapped, and never in mappings_.
  std::multimap<size_t, uintptr_t> spare_;
};

}  // namespace emu
