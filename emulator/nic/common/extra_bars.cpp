/*
 * Gives an emulated PCI function further memory or I/O BARs and takes their address ranges away
 * again. Adding one rounds its size, aligns its base, sets up the function's configuration
 * registers and places the model behind a gate in the address map. The gate checks the function's
 * state at each access before the model is called. The returned record holds the rounded base that
 * removal needs.
 */
#include "emulator/nic/common/extra_bars.h"

#include "emulator/platform/io_ports.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// A BAR of the function's own: answered while the function decodes it and
// is on the bus (an access of one that fell off reads all ones and drops
// writes, as its other BARs do), with the function as the actor of what the
// model does.
class DecodeGate : public MmioModel {
 public:
  DecodeGate(std::weak_ptr<NicFunction> function, std::shared_ptr<MmioModel> model, bool io)
      : function_(std::move(function)), model_(std::move(model)), io_(io) {}
  uint64_t Read(uint64_t offset, unsigned width) override {
    std::shared_ptr<NicFunction> fn = Decoding();
    if (!fn) return ~0ull;
    // The scope object must be a named local so that it lasts through the model call.
    ActingScope acting = fn->Acting();
    return model_->Read(offset, width);
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    std::shared_ptr<NicFunction> fn = Decoding();
    if (!fn) return;
    ActingScope acting = fn->Acting();
    model_->Write(offset, value, width);
  }

 private:
  // Returns an owning pointer, so the function cannot be destroyed in the middle of an access.
  std::shared_ptr<NicFunction> Decoding() const {
    std::shared_ptr<NicFunction> fn = function_.lock();
    if (!fn || fn->OffBus()) return nullptr;
    return (io_ ? fn->IoDecoding() : fn->MemoryDecoding()) ? fn : nullptr;
  }
  std::weak_ptr<NicFunction> function_;
  std::shared_ptr<MmioModel> model_;
  bool io_;
};

}  // namespace

ExtraMemoryBar AddExtraMemoryBar(EmulatedPlatform& platform,
                                 const std::shared_ptr<NicFunction>& function, unsigned index,
                                 uint32_t base, uint32_t size, std::shared_ptr<MmioModel> model,
                                 const std::string& name) {
  ExtraMemoryBar bar;
  bar.index = index;
  // Sizes become powers of two, as PCI BARs require: 0x1800 becomes 0x2000. The upper limit keeps
  // the shift from running to 0 and looping forever.
  bar.size = 16;
  while (bar.size < size && bar.size < 0x80000000u) bar.size <<= 1;
  bar.base = base & ~(bar.size - 1);
  function->SetBar(index, bar.base, bar.size);
  // Only address bits above the size can be written, which is how a sizing probe of all ones finds
  // it: size 0x2000 gives the mask 0xFFFFE000.
  function->SetWritable(0x10 + 4 * index, 4, ~(bar.size - 1) & ~0xFu);
  PhysMem(platform)->AddDevice(
      bar.base, bar.size, std::make_shared<DecodeGate>(function, std::move(model), false), name);
  return bar;
}

ExtraMemoryBar AddExtraIoBar(EmulatedPlatform& platform,
                             const std::shared_ptr<NicFunction>& function, unsigned index,
                             uint16_t base, uint16_t size, std::shared_ptr<MmioModel> model,
                             const std::string& name) {
  ExtraMemoryBar bar;
  bar.index = index;
  bar.io = true;
  bar.size = 4;
  while (bar.size < size && bar.size < 0x8000u) bar.size <<= 1;
  bar.base = base & ~(bar.size - 1);
  // Bit 0 set marks an I/O BAR. It goes to the function only; bar.base stays the plain port number
  // that removal uses.
  function->SetBar(index, bar.base | 1, bar.size);
  function->SetWritable(0x10 + 4 * index, 4, 0xFFFFu & ~(bar.size - 1) & ~0x3u);
  // Turns on I/O decoding in the PCI command register, since the gate ignores accesses without it.
  // The memory variant leaves that register alone.
  function->Set16(0x04, static_cast<uint16_t>(function->Get16(0x04) | 0x1));
  IoPorts(platform)->Add(bar.base, bar.size,
                         std::make_shared<DecodeGate>(function, std::move(model), true), name);
  return bar;
}

void RemoveExtraMemoryBar(EmulatedPlatform& platform, const ExtraMemoryBar& bar) {
  // A base of 0 counts as nothing added, so a default record is accepted.
  if (bar.base == 0) return;
  if (bar.io) {
    IoPorts(platform)->Remove(bar.base);
  } else {
    PhysMem(platform)->RemoveRange(bar.base);
  }
}

uint32_t ExtraMemoryBarBase(const PciAddress& address) {
  uint32_t index = static_cast<uint32_t>(address.bus) << 8 |
                   static_cast<uint32_t>(address.device & 0x1F) << 3 | (address.function & 7);
  // Functions get windows 1 MiB apart: bus 1, device 2, function 0 has index 0x110 and base
  // 0xB1000000. Nine index bits are kept, so bases repeat every two buses.
  return 0xA0000000u + ((index & 0x1FF) << 20);
}

}  // namespace emu
