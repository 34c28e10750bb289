#include "emulator/nic/gelda/gelda_ga09_model.h"

#include <memory>

#include "emulator/nic/gelda/gelda_sync_models.h"

namespace emu {

namespace {

constexpr uint32_t kEecd = 0x0010;
constexpr uint32_t kEecdFlashUpdate = 1u << 19;
constexpr uint32_t kRxcw = 0x0180;
constexpr uint32_t kExtConfig = 0x0F00;
constexpr uint32_t kOwnership = 1u << 5;
constexpr uint32_t kEewr = 0x102C;
constexpr uint64_t kForever = ~0ull;

}  // namespace

bool GeldaGa09Model::Read(uint32_t offset, uint32_t* value) {
  uint64_t now = device_.registers().clock().NowNs();
  switch (offset) {
    case kEecd:
      *value = device_.CommonRead(kEecd);
      if (commitUntilNs_ == kForever || now < commitUntilNs_) *value |= kEecdFlashUpdate;
      return true;
    case kRxcw:
      if (rxcw.empty()) return false;
      *value = rxcw[rxcwReads < rxcw.size() ? rxcwReads : rxcw.size() - 1];
      ++rxcwReads;
      return true;
    case kEewr:
      *value = device_.Peek(kEewr) & ~0x3u;
      if (now >= eewrUntilNs_) *value |= 0x2;
      return true;
    default:
      return false;
  }
}

bool GeldaGa09Model::Write(uint32_t offset, uint32_t value) {
  uint64_t now = device_.registers().clock().NowNs();
  switch (offset) {
    case kEecd:
      if ((value & kEecdFlashUpdate) != 0) {
        ++commits;
        commitUntilNs_ = commitStuck ? kForever : now + commitUs * 1000;
      }
      device_.CommonWrite(kEecd, value & ~kEecdFlashUpdate);
      return true;
    case kExtConfig:
      if (!ownershipRefused) return false;
      device_.CommonWrite(kExtConfig, value & ~kOwnership);
      return true;
    case kEewr:
      device_.Poke(kEewr, value & ~0x3u);
      if ((value & 1u) != 0) {
        device_.nvm.Write((value >> 2) & 0x3FFF, static_cast<uint16_t>(value >> 16));
        ++eewrWrites;
        eewrUntilNs_ = now + eewrUs * 1000;
      }
      return true;
    default:
      return false;
  }
}

void AttachGa09Model(GeldaDevice& device) {
  device.behaviours.push_back(std::make_shared<GeldaGa09Model>(device));
  device.behaviours.push_back(std::make_shared<GeldaConfigDone>(device));
}

}  // namespace emu
