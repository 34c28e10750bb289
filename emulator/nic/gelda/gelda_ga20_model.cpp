#include "emulator/nic/gelda/gelda_ga20_model.h"

#include <memory>

#include "emulator/nic/gelda/gelda_sync_models.h"

namespace emu {

namespace {

constexpr uint32_t kEecd = 0x0010;
constexpr uint32_t kEecdFlashPresent = 1u << 19;
constexpr uint32_t kEecdFlashUpdate = 1u << 23;
constexpr uint32_t kEecdFlashUpdateDone = 1u << 26;
constexpr uint32_t kEecdActiveBank1 = 1u << 25;
constexpr uint32_t kSrwr = 0x12018;
constexpr uint32_t kPllControl = 0x12024;
constexpr uint32_t kInvm = 0x12120;

}  // namespace

bool GeldaGa20Model::Read(uint32_t offset, uint32_t* value) {
  uint64_t now = device_.registers().clock().NowNs();
  switch (offset) {
    case kEecd: {
      uint32_t v = device_.CommonRead(kEecd);
      if (device_.board.generation.flash) v |= kEecdFlashPresent;
      if (activeBank1) v |= kEecdActiveBank1;
      if (commitRunning_ && !commitNever && now >= commitDoneNs_) commitRunning_ = false;
      if (!commitRunning_) v |= kEecdFlashUpdateDone;
      *value = v;
      return true;
    }
    case kSrwr: {
      uint32_t v = device_.Peek(kSrwr) & ~0x3u;
      if (!srwrNeverDone && now >= srwrDoneNs_) v |= 0x2;
      *value = v;
      return true;
    }
    default:
      return false;
  }
}

bool GeldaGa20Model::Write(uint32_t offset, uint32_t value) {
  uint64_t now = device_.registers().clock().NowNs();
  switch (offset) {
    case kEecd:
      if ((value & kEecdFlashUpdate) != 0) {
        ++commits;
        commitRunning_ = true;
        commitDoneNs_ = now + commitUs * 1000;
      }
      device_.CommonWrite(kEecd, value & ~(kEecdFlashUpdate | kEecdFlashUpdateDone));
      return true;
    case kSrwr:
      device_.Poke(kSrwr, value & ~0x3u);
      if ((value & 1u) != 0) {
        ++srwrWrites;
        srwrDoneNs_ = now + srwrUs * 1000;
        if (!srwrNeverDone) {
          device_.nvm.Write((value >> 2) & 0x3FFF, static_cast<uint16_t>(value >> 16));
        }
      }
      return true;
    case kPllControl:
      ++pllWrites;
      return false;
    default:
      return false;
  }
}

void GeldaGa20Model::PowerOn() {
  const std::vector<uint32_t>& invm = device_.board.generation.invm;
  for (size_t n = 0; n < invm.size() && n < 64; ++n) {
    device_.Poke(kInvm + 4 * static_cast<uint32_t>(n), invm[n]);
  }
}

void AttachGa20Model(GeldaDevice& device) {
  device.behaviours.push_back(std::make_shared<GeldaSwFwSync>(device));
  device.behaviours.push_back(std::make_shared<GeldaConfigDone>(device));
  auto model = std::make_shared<GeldaGa20Model>(device);
  device.behaviours.push_back(model);
  model->PowerOn();
  if (device.phy == nullptr) return;
  GeldaGa20Model* m = model.get();
  auto commonRead = device.phy->readHook;
  auto commonWrite = device.phy->writeHook;
  device.phy->readHook = [m, commonRead](Clause22Phy& p, unsigned page, unsigned reg,
                                         uint16_t* value) {
    if (m->phyPage == 0xFC && reg == 14) {
      *value = m->pllWrites / 2 < m->pllUnconfiguredPasses ? 0x12FF : 0x0000;
      return true;
    }
    return commonRead && commonRead(p, page, reg, value);
  };
  device.phy->writeHook = [m, commonWrite](Clause22Phy& p, unsigned page, unsigned reg,
                                           uint16_t value) {
    if (reg == 22) m->phyPage = value;
    return commonWrite && commonWrite(p, page, reg, value);
  };
}

}  // namespace emu
