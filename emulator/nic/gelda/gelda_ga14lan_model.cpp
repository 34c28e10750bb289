#include "emulator/nic/gelda/gelda_ga14lan_model.h"

#include <memory>

#include "emulator/nic/gelda/gelda_sync_models.h"

namespace emu {

namespace {

constexpr uint32_t kCableLength = 0xBA;

}  // namespace

void AttachGa14lanModel(GeldaDevice& device) {
  device.behaviours.push_back(std::make_shared<GeldaSwFwSync>(device));
  device.behaviours.push_back(std::make_shared<GeldaConfigDone>(device));
  auto pages = std::make_shared<GeldaGa33Pages>();
  device.behaviours.push_back(pages);
  if (device.phy == nullptr) return;
  GeldaGa33Pages* m = pages.get();
  auto commonRead = device.phy->readHook;
  auto commonWrite = device.phy->writeHook;
  device.phy->readHook = [m, commonRead](Clause22Phy& p, unsigned page, unsigned reg,
                                         uint16_t* value) {
    if (reg == 22 || reg == 29) {
      *value = static_cast<uint16_t>((reg == 22 ? m->page22 : m->page29) ^
                                     (m->readBackDisagrees ? 1 : 0));
      return true;
    }
    uint32_t selected = reg < 30 ? m->page22 : m->page29;
    if (selected != 0) {
      uint32_t offset = selected << 5 | reg;
      if (offset == kCableLength) {
        *value = m->cableCode;
        return true;
      }
      auto it = m->paged.find(offset);
      *value = it == m->paged.end() ? 0 : it->second;
      return true;
    }
    return commonRead && commonRead(p, page, reg, value);
  };
  device.phy->writeHook = [m, commonWrite](Clause22Phy& p, unsigned page, unsigned reg,
                                           uint16_t value) {
    if (reg == 22 || reg == 29) {
      (reg == 22 ? m->page22 : m->page29) = value;
      return true;
    }
    uint32_t selected = reg < 30 ? m->page22 : m->page29;
    if (selected != 0) {
      m->paged[selected << 5 | reg] = value;
      return true;
    }
    return commonWrite && commonWrite(p, page, reg, value);
  };
}

}  // namespace emu
