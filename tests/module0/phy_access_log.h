// A log of the register and PHY writes an adapter's code makes through the
// library's public access functions: the adapter's own write operations are
// wrapped, and only the outermost access of a nested one is kept (a paged
// PHY write is one entry, not its page-select writes; a PHY read's MDIO
// engine writes are not the caller's).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace geldatest {

struct Access {
  enum Kind { kMac, kPhy, kPagedPhy } kind;
  uint32_t page;  // paged PHY writes only
  uint32_t reg;
  uint32_t value;
};

inline std::string Describe(const Access& a) {
  char text[64];
  if (a.kind == Access::kMac) {
    snprintf(text, sizeof text, "mac 0x%04X = 0x%08X", a.reg, a.value);
  } else if (a.kind == Access::kPhy) {
    snprintf(text, sizeof text, "phy 0x%X = 0x%04X", a.reg, a.value);
  } else {
    snprintf(text, sizeof text, "phy page %u reg 0x%X = 0x%04X", a.page, a.reg, a.value);
  }
  return text;
}

class AccessLog {
 public:
  // Wraps the adapter's write operations until Stop (or destruction).
  void Start(AdapterStructure* adapter) {
    Instance() = this;
    adapter_ = adapter;
    original_ = adapter->Functions;
    adapter->Functions.WriteMacRegister32 = MacWrite;
    adapter->Functions.WritePhyRegister16 = PhyWrite;
    adapter->Functions.WritePhyRegister16Ex = PagedPhyWrite;
    adapter->Functions.ReadPhyRegister16 = PhyRead;
    adapter->Functions.ReadPhyRegister16Ex = PagedPhyRead;
    entries.clear();
  }
  void Stop() {
    if (adapter_ == nullptr) return;
    adapter_->Functions.WriteMacRegister32 = original_.WriteMacRegister32;
    adapter_->Functions.WritePhyRegister16 = original_.WritePhyRegister16;
    adapter_->Functions.WritePhyRegister16Ex = original_.WritePhyRegister16Ex;
    adapter_->Functions.ReadPhyRegister16 = original_.ReadPhyRegister16;
    adapter_->Functions.ReadPhyRegister16Ex = original_.ReadPhyRegister16Ex;
    adapter_ = nullptr;
    Instance() = nullptr;
  }
  ~AccessLog() { Stop(); }

  // The writes of one kind and register (paged: page too).
  std::vector<uint32_t> Values(Access::Kind kind, uint32_t reg, uint32_t page = 0) const {
    std::vector<uint32_t> values;
    for (const Access& a : entries) {
      if (a.kind == kind && a.reg == reg && (kind != Access::kPagedPhy || a.page == page)) {
        values.push_back(a.value);
      }
    }
    return values;
  }
  std::vector<Access> Only(Access::Kind kind) const {
    std::vector<Access> some;
    for (const Access& a : entries) {
      if (a.kind == kind) some.push_back(a);
    }
    return some;
  }

  std::vector<Access> entries;

 private:
  static AccessLog*& Instance() {
    static AccessLog* instance = nullptr;
    return instance;
  }
  struct Depth {
    explicit Depth(AccessLog* log) : log_(log) { ++log_->depth_; }
    ~Depth() { --log_->depth_; }
    bool Outermost() const { return log_->depth_ == 1; }
    AccessLog* log_;
  };
  static VekStatus MacWrite(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
    AccessLog* log = Instance();
    Depth depth(log);
    if (depth.Outermost()) log->entries.push_back({Access::kMac, 0, offset, value});
    return log->original_.WriteMacRegister32(handle, offset, value);
  }
  static VekStatus PhyWrite(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
    AccessLog* log = Instance();
    Depth depth(log);
    if (depth.Outermost()) log->entries.push_back({Access::kPhy, 0, reg, value});
    return log->original_.WritePhyRegister16(handle, reg, value);
  }
  static VekStatus PagedPhyWrite(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t value) {
    AccessLog* log = Instance();
    Depth depth(log);
    if (depth.Outermost()) log->entries.push_back({Access::kPagedPhy, page, reg, value});
    return log->original_.WritePhyRegister16Ex(handle, page, reg, value);
  }

  // Reads are not logged, but what they write on the way (the MDIO engine)
  // is theirs.
  static VekStatus PhyRead(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
    AccessLog* log = Instance();
    Depth depth(log);
    return log->original_.ReadPhyRegister16(handle, reg, value);
  }
  static VekStatus PagedPhyRead(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                uint16_t* value) {
    AccessLog* log = Instance();
    Depth depth(log);
    return log->original_.ReadPhyRegister16Ex(handle, page, reg, value);
  }

  AdapterStructure* adapter_ = nullptr;
  AdapterFunctions original_ = {};
  int depth_ = 0;
};

}  // namespace geldatest
