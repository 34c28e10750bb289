/*
 * Builds register definitions whose handlers call a shared device model. Each public function
 * supplies an offset, a name and a pair of lambdas that read and write its model, and Forward
 * wraps the pair in the signatures a RegisterBank expects.
 */
#include "emulator/nic/common/model_registers.h"

namespace emu {

namespace {

// The definition takes over both callables. The callers' lambdas capture their shared_ptr by
// value, so a model lives at least as long as a definition that forwards to it. The model receives
// the write's after value.
RegisterDef Forward(uint32_t offset, const char* name, std::function<uint32_t()> read,
                    std::function<void(uint32_t)> write) {
  RegisterDef def;
  def.offset = offset;
  def.name = name;
  def.onRead = [read = std::move(read)](RegisterBank&, uint32_t) { return read(); };
  def.onWrite = [write = std::move(write)](RegisterBank&, const RegisterWrite& w) {
    write(w.after);
  };
  return def;
}

}  // namespace

RegisterDef FlswCommandRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw) {
  return Forward(
      offset, "FLSWCTL", [flsw] { return flsw->ReadCommand(); },
      [flsw](uint32_t v) { flsw->WriteCommand(v); });
}

RegisterDef FlswDataRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw) {
  return Forward(
      offset, "FLSWDATA", [flsw] { return flsw->ReadData(); },
      [flsw](uint32_t v) { flsw->WriteData(v); });
}

RegisterDef FlswBurstRegister(uint32_t offset, std::shared_ptr<FlswSequencer> flsw) {
  return Forward(
      offset, "FLSWCNT", [flsw] { return flsw->ReadBurst(); },
      [flsw](uint32_t v) { flsw->WriteBurst(v); });
}

RegisterDef FlashSemaphoreRegister(uint32_t offset, std::shared_ptr<FlashSemaphore> semaphore) {
  return Forward(
      offset, "FLSEM", [semaphore] { return semaphore->ReadRegister(); },
      [semaphore](uint32_t v) { semaphore->WriteRegister(v); });
}

RegisterDef EepromWordAccessRegister(uint32_t offset, std::shared_ptr<EepromWordAccess> access) {
  return Forward(
      offset, "EEWORD", [access] { return access->ReadRegister(); },
      [access](uint32_t v) { access->WriteRegister(v); });
}

}  // namespace emu
