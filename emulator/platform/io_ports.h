// The I/O port space: ranges of ports (the I/O BARs of PCI functions, the
// legacy chipset ports) each answered by an MmioModel with an offset from
// the range's base. Installed as the platform's ioPorts, so the port's
// portIn/portOut calls and the helper driver's port requests reach it.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class IoPortSpace : public MmioModel {
 public:
  struct Range {
    uint32_t base;
    uint32_t size;
    std::shared_ptr<MmioModel> model;
    std::string name;
  };

  // A later range at the same base replaces the earlier one.
  void Add(uint32_t base, uint32_t size, std::shared_ptr<MmioModel> model, const std::string& name);
  void Remove(uint32_t base);
  // The range holding [port, port + width), or nullptr.
  const Range* Find(uint32_t port, unsigned width = 1) const;
  const std::vector<Range>& Ranges() const { return ranges_; }

  // Ports no range decodes float high, or go to the model that was the
  // platform's port space before this one was installed.
  uint64_t Read(uint64_t port, unsigned width) override;
  void Write(uint64_t port, uint64_t value, unsigned width) override;
  std::shared_ptr<MmioModel> fallback;

 private:
  std::vector<Range> ranges_;
};

// The platform's port space, made and installed on first use.
std::shared_ptr<IoPortSpace> IoPorts(EmulatedPlatform& platform);

}  // namespace emu
