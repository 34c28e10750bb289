#include "emulator/nic/gelda/gelda_ga07_model.h"

#include <memory>

namespace emu {

namespace {

const uint32_t kAgcRegisters[] = {0x1172, 0x1272, 0x1472, 0x1872};

}  // namespace

void AttachGa07Model(GeldaDevice& device) {
  auto model = std::make_shared<GeldaGa07Model>();
  device.behaviours.push_back(model);
  if (device.phy == nullptr) return;
  device.phy->pageRegister = 31;
  auto commonRead = device.phy->readHook;
  auto commonWrite = device.phy->writeHook;
  GeldaGa07Model* m = model.get();
  auto inRead = std::make_shared<bool>(false);
  device.phy->readHook = [m, commonRead, inRead](Clause22Phy& p, unsigned page, unsigned reg,
                                                 uint16_t* value) {
    if (*inRead) return false;
    if (reg >= 16 && page != reg) {
      for (int i = 0; i < 4; ++i) {
        if (page == kAgcRegisters[i]) {
          *value = static_cast<uint16_t>(m->agcCodes[i] << 7);
          return true;
        }
      }
      auto it = m->paged.find(page);
      *value = it == m->paged.end() ? 0 : it->second;
      return true;
    }
    if (reg == 10) {
      *inRead = true;
      p.Read22(10, value);
      *inRead = false;
      uint8_t errors = m->idleReads < m->idleErrors.size() ? m->idleErrors[m->idleReads] : 0;
      ++m->idleReads;
      *value = static_cast<uint16_t>((*value & 0xFF00) | errors);
      return true;
    }
    return commonRead && commonRead(p, page, reg, value);
  };
  device.phy->writeHook = [m, commonWrite](Clause22Phy& p, unsigned page, unsigned reg,
                                           uint16_t value) {
    if (reg >= 16 && reg != 31 && page != reg) {
      m->paged[page] = value;
      return true;
    }
    return commonWrite && commonWrite(p, page, reg, value);
  };
}

}  // namespace emu
