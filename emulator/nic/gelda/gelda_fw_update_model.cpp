#include "emulator/nic/gelda/gelda_fw_update_model.h"

#include <memory>

namespace emu {
namespace {

constexpr uint32_t kFwUpdate = 0x12108;
constexpr uint32_t kStart = 1u << 31;
constexpr uint32_t kFailed = 1u << 30;
constexpr uint32_t kDone = 1u << 29;

}  // namespace

bool GeldaFwUpdateModel::Read(uint32_t offset, uint32_t* value) {
  if (offset != kFwUpdate) return false;
  if (running_ && !authNever && device_.registers().clock().NowNs() >= doneNs_) {
    running_ = false;
    rejected_ = rejectImage;
  }
  uint32_t v = device_.Peek(kFwUpdate) & ~(kStart | kFailed | kDone);
  if (!running_ && !previousFailed) v |= kDone;
  if (!running_ && rejected_) v |= kFailed;
  *value = v;
  return true;
}

bool GeldaFwUpdateModel::Write(uint32_t offset, uint32_t value) {
  if (offset != kFwUpdate) return false;
  device_.Poke(kFwUpdate, value & ~(kStart | kFailed | kDone));
  if ((value & kStart) != 0) {
    ++starts;
    running_ = true;
    rejected_ = false;
    previousFailed = false;
    doneNs_ = device_.registers().clock().NowNs() + authUs * 1000;
  }
  return true;
}

void GeldaFwUpdateModel::PowerOn() { running_ = false; }

GeldaFwUpdateModel* AttachGa20FwUpdateModel(GeldaDevice& device) {
  auto model = std::make_shared<GeldaFwUpdateModel>(device);
  device.behaviours.insert(device.behaviours.begin(), model);
  return model.get();
}

}  // namespace emu
