// The remote-device bridge: PCI functions whose configuration space, BARs
// (memory and I/O) and DMA memory are another process's device model,
// reached over a RemoteLink. The "bridge.*" settings select it:
// - bridge.socket: the Unix-domain stream socket of the peer;
// - bridge.devices: LOCAL=REMOTE locations (BB:DD.F) that the library sees
//   at LOCAL and the peer has at REMOTE; configuration cycles go through the
//   peer's configuration mechanism (its 0xCF8 address and 0xCFC data ports,
//   so only the first 256 bytes; extended space reads all ones);
// - bridge.memory_base and bridge.io_base: where the bridge places the
//   remote BARs (each at the next multiple of its size from there), with
//   memory, I/O and bus mastering enabled; the same ranges are mapped into
//   the emulated address and port maps, so that the library's accesses
//   become the peer's readX/writeX and inX/outX;
// - bridge.dma_base and bridge.dma_size: the peer's memory that backs the
//   helper driver's DMA pool (0: the pool stays local; the size defaults to
//   the helper driver's pool, room for the families' default rings and
//   buffers). The library's mappings of the pool reach the peer's memory one
//   access a request, the driver's requests (helper-driver mode with
//   user-space mapping off) one block read or write a request, so the device
//   and the library see the same bytes either way;
// - bridge.vendor, bridge.device, bridge.subsystem_vendor, bridge.subsystem:
//   identity words the library sees in place of the peer's;
// - bridge.clock: "step" moves the peer's clock with the virtual one before
//   each request, "none" leaves it (as it is left, after one notice, for a
//   peer that answers the clock step with "FAIL Unknown command");
// - bridge.timeout_ms: real time a reply may take; bridge.trace: every
//   request and reply in the trace (kind "bridge").
// A peer that cannot be reached, or a remote location without a function,
// shows no function; errors go to the trace ("bridge.error") and the
// emulator's standard error.
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>

#include "emulator/bridge/remote_link.h"
#include "emulator/platform/pci_model.h"

namespace emu {

class ScenarioSettings;

// Identity words that replace the peer's (unset: the peer's own).
struct RemoteIdentity {
  std::optional<uint16_t> vendor;
  std::optional<uint16_t> device;
  std::optional<uint16_t> subsystemVendor;
  std::optional<uint16_t> subsystem;
};

class RemoteFunction : public PciFunction {
 public:
  static constexpr uint32_t kConfigAddressPort = 0xCF8;
  static constexpr uint32_t kConfigDataPort = 0xCFC;

  RemoteFunction(EmulatedPlatform& platform, const PciAddress& local, const PciAddress& remote,
                 std::shared_ptr<RemoteLink> link, const RemoteIdentity& identity);
  ~RemoteFunction() override;

  uint32_t ConfigRead(uint32_t offset, unsigned width) override;
  void ConfigWrite(uint32_t offset, uint32_t value, unsigned width) override;

  // A configuration cycle of the peer, without the identity words replaced.
  uint32_t RemoteConfigRead(uint32_t offset, unsigned width);
  void RemoteConfigWrite(uint32_t offset, uint32_t value, unsigned width);

  // Sizes the peer's BARs, places them from the bases on (moving the bases
  // past them), enables decoding and bus mastering, copies the header for
  // the sysfs attributes and maps the ranges. False when the link failed.
  bool Place(uint64_t* memoryBase, uint32_t* ioBase);

  struct Bar {
    bool present = false;
    bool io = false;
    bool wide = false;  // 64-bit memory BAR (the next BAR holds the high half)
    uint64_t size = 0;
    uint64_t base = 0;  // where it is mapped, 0 for nowhere
  };
  Bar bars[6];
  PciAddress remote;
  std::shared_ptr<RemoteLink> link;

 private:
  void SelectConfigDword(uint32_t offset);
  uint32_t WithIdentity(uint32_t offset, unsigned width, uint32_t value) const;
  // Follows a BAR the library moved: the ranges go where the peer decodes.
  void Follow(unsigned index);
  void Map(unsigned index, uint64_t base);
  void Unmap(unsigned index);

  EmulatedPlatform& platform_;
  RemoteIdentity identity_;
};

// Builds the remote functions and the DMA backing from the "bridge.*"
// settings (nothing when bridge.socket is empty).
void BuildRemoteDevices(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
