#include "emulator/platform/io_ports.h"

#include <algorithm>

namespace emu {

void IoPortSpace::Add(uint32_t base, uint32_t size, std::shared_ptr<MmioModel> model,
                      const std::string& name) {
  Remove(base);
  ranges_.push_back({base, size, std::move(model), name});
}

void IoPortSpace::Remove(uint32_t base) {
  ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                               [base](const Range& r) { return r.base == base; }),
                ranges_.end());
}

const IoPortSpace::Range* IoPortSpace::Find(uint32_t port, unsigned width) const {
  for (const Range& r : ranges_) {
    if (port >= r.base && port - r.base < r.size && width <= r.size - (port - r.base)) return &r;
  }
  return nullptr;
}

uint64_t IoPortSpace::Read(uint64_t port, unsigned width) {
  if (const Range* r = Find(static_cast<uint32_t>(port), width)) {
    return r->model->Read(port - r->base, width);
  }
  return fallback ? fallback->Read(port, width) : ~0ull;
}

void IoPortSpace::Write(uint64_t port, uint64_t value, unsigned width) {
  if (const Range* r = Find(static_cast<uint32_t>(port), width)) {
    r->model->Write(port - r->base, value, width);
  } else if (fallback) {
    fallback->Write(port, value, width);
  }
}

std::shared_ptr<IoPortSpace> IoPorts(EmulatedPlatform& platform) {
  std::shared_ptr<IoPortSpace> space = platform.Component<IoPortSpace>("ioports");
  if (!space) {
    space = std::make_shared<IoPortSpace>();
    space->fallback = platform.ioPorts;
    platform.SetComponent("ioports", space);
    platform.ioPorts = space;
  }
  return space;
}

}  // namespace emu
