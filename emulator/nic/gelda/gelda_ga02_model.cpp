#include "emulator/nic/gelda/gelda_ga02_model.h"

#include <memory>

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlExt = 0x0018;
constexpr uint32_t kMdioData = 1u << 20;
constexpr uint32_t kMdioClock = 1u << 21;
constexpr uint32_t kMdioDataOut = 1u << 24;
constexpr uint32_t kMdioClockOut = 1u << 25;
constexpr uint32_t kSignalDetect = 1u << 19;
constexpr uint32_t kPhyResetLevel = 1u << 4;
constexpr uint32_t kPhyResetOut = 1u << 8;

}  // namespace

bool GeldaGa02Model::Read(uint32_t offset, uint32_t* value) {
  if (offset != kCtrl) return false;
  uint32_t ctrl = device_.CommonRead(kCtrl);
  if ((ctrl & kMdioDataOut) == 0) {
    ctrl = decoder.Data() ? ctrl | kMdioData : ctrl & ~kMdioData;
  }
  if (device_.board.media == GeldaMedia::kFiber) ctrl ^= kSignalDetect;
  *value = ctrl;
  return true;
}

bool GeldaGa02Model::Write(uint32_t offset, uint32_t value) {
  if (offset == kCtrl) {
    bool clock = (value & kMdioClockOut) == 0 || (value & kMdioClock) != 0;
    decoder.SetLines(clock, (value & kMdioDataOut) != 0, (value & kMdioData) != 0);
    return false;  // the common register keeps the rest
  }
  if (offset == kCtrlExt && (value & kPhyResetOut) != 0) {
    uint32_t before = device_.Peek(kCtrlExt);
    bool wasLow = (before & kPhyResetOut) != 0 && (before & kPhyResetLevel) == 0;
    if (wasLow && (value & kPhyResetLevel) != 0) {
      ++phyResetPulses;
      ++device_.phyResets;
      if (device_.phy != nullptr) device_.phy->HardReset();
    }
  }
  return false;
}

void AttachGa02Model(GeldaDevice& device) {
  device.behaviours.push_back(std::make_shared<GeldaGa02Model>(device));
}

}  // namespace emu
