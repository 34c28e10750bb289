/*
 * Passes an access to the wrapped model once Answers() agrees, with the function's ActingScope
 * held until the model returns. Answers() tests the weak pointer first, so raw_ is not followed
 * after the function is gone.
 */
#include "emulator/nic/common/on_bus_gate.h"

#include <string.h>

namespace emu {

uint64_t OnBusGate::Read(uint64_t offset, unsigned width) {
  if (!Answers()) return ~0ull;
  ActingScope acting = raw_->Acting();
  return model_->Read(offset, width);
}

void OnBusGate::Write(uint64_t offset, uint64_t value, unsigned width) {
  if (!Answers()) return;
  ActingScope acting = raw_->Acting();
  model_->Write(offset, value, width);
}

bool OnBusGate::ReadBytes(uint64_t offset, void* out, size_t length) {
  if (!Answers()) {
    memset(out, 0xFF, length);
    // Success, so the caller takes the 0xFF bytes as data.
    return true;
  }
  ActingScope acting = raw_->Acting();
  return model_->ReadBytes(offset, out, length);
}

bool OnBusGate::WriteBytes(uint64_t offset, const void* in, size_t length) {
  if (!Answers()) return true;
  ActingScope acting = raw_->Acting();
  return model_->WriteBytes(offset, in, length);
}

}  // namespace emu
