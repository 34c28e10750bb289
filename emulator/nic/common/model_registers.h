// Thin adapters that put the shared device models into a register file:
// MmioBlock places a memory-like model (a flash window, a parallel flash
// part) in a range of the BAR, and the register definitions forward one
// register of a RegisterBank to a model (the bank then keeps nothing of its
// own for it): the flash sequencer's three registers, the flash semaphore's
// register and an EEPROM word-access register. The adapters hold the models
// they forward to.
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/core/mmio.h"
#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/flash_semaphore.h"
#include "emulator/nic/common/flsw_sequencer.h"
#include "emulator/nic/common/register_file.h"

namespace emu {

class MmioBlock : public RegisterBlock {
 public:
  explicit MmioBlock(std::shared_ptr<MmioModel> model) : model_(std::move(model)) {}
  uint32_t Read(uint64_t offset, unsigned width) override {
    return static_cast<uint32_t>(model_->Read(offset, width));
  }
  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    model_->Write(offset, value, width);
  }

 private:
  std::shared_ptr<MmioModel> model_;
};

RegisterDef FlswCommandRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw);
RegisterDef FlswDataRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw);
RegisterDef FlswBurstRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw);
RegisterDef FlashSemaphoreRegister(uint32_t offset, std::shared_ptr<FlashSemaphore> semaphore);
RegisterDef EepromWordAccessRegister(uint32_t offset, std::shared_ptr<EepromWordAccess> access);

}  // namespace emu
