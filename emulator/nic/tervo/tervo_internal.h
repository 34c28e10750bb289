// The parts of the Tervo controller model that its files share: the register
// block with its per-register hooks, and the installers of each area.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <unordered_map>

#include "emulator/nic/tervo/tervo_adapter.h"

namespace emu {

// The whole BAR as sparse 32-bit registers. A register without hooks keeps
// what was written; a read hook gives the value a read returns, a write hook
// takes the value the access made (narrow writes merged into the held value).
class TervoRegisterBlock : public RegisterBlock {
 public:
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;

  uint32_t Get(uint32_t offset) const {
    auto it = values.find(offset);
    return it != values.end() ? it->second : 0;
  }
  void Set(uint32_t offset, uint32_t value) { values[offset] = value; }
  void OnRead(uint32_t offset, std::function<uint32_t()> hook) { reads[offset] = std::move(hook); }
  void OnWrite(uint32_t offset, std::function<void(uint32_t)> hook) {
    writes[offset] = std::move(hook);
  }

  std::unordered_map<uint32_t, uint32_t> values;
  // Clear-on-read counters: a register with a value here reads it once.
  std::map<uint32_t, uint32_t>* counters = nullptr;
  std::unordered_map<uint32_t, std::function<uint32_t()>> reads;
  std::unordered_map<uint32_t, std::function<void(uint32_t)>> writes;
};

// Each area puts its registers in place; the adapter outlives its hooks
// (they hold a plain pointer, the platform holds the adapter).
void InstallNvm(TervoAdapter& adapter);
void InstallSemaphores(TervoAdapter& adapter);
void InstallHostInterface(TervoAdapter& adapter);
void InstallSideBand(TervoAdapter& adapter);
void InstallMdio(TervoAdapter& adapter);
void InstallI2c(TervoAdapter& adapter);
void InstallFlash(EmulatedPlatform& platform, TervoAdapter& adapter);
void InstallMailbox(EmulatedPlatform& platform, TervoAdapter& adapter);
void InstallTa01(TervoAdapter& adapter);
void InstallFlowDirector(TervoAdapter& adapter);
void InstallOffloads(EmulatedPlatform& platform, TervoAdapter& adapter);

// The firmware's handling of one host-interface request (bytes as received);
// the reply replaces the request in the shared RAM.
std::vector<uint8_t> TervoFirmwareReply(TervoAdapter& adapter, const std::vector<uint8_t>& request);

}  // namespace emu
