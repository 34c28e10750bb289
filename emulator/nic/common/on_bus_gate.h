// A range a device places beside its function's own BARs (a flash window,
// an MSI-X table, a switch's global registers): like the BARs, it answers
// all ones and drops writes once the function has fallen off the bus, and
// what the range does is the function's own acting.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "emulator/core/mmio.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {

class OnBusGate : public MmioModel {
 public:
  OnBusGate(const std::shared_ptr<NicFunction>& function, std::shared_ptr<MmioModel> model)
      : function_(function), raw_(function.get()), model_(std::move(model)) {}
  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;
  bool ReadBytes(uint64_t offset, void* out, size_t length) override;
  bool WriteBytes(uint64_t offset, const void* in, size_t length) override;

 private:
  bool Answers() const { return !function_.expired() && !raw_->OffBus(); }
  std::weak_ptr<NicFunction> function_;
  NicFunction* raw_;
  std::shared_ptr<MmioModel> model_;
};

}  // namespace emu
