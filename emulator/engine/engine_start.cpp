/*
 * Has each engine-side model remember its state on construction and rewind on Restore, while the
 * clock and the SMBIOS tables are copied into this object.
 */
#include "emulator/engine/engine_start.h"

#include "emulator/engine/engine_device.h"
#include "emulator/engine/engine_pci.h"
#include "emulator/engine/update_client.h"
#include "emulator/platform/spi_controller.h"

namespace emu {

EngineSideStart::EngineSideStart(EmulatedPlatform& platform)
    : platform_(platform), clock_(platform.clock) {
  EngineDevice::Of(platform)->KeepStart();
  if (auto update = FirmwareUpdate(platform)) update->KeepStart();
  FwStatus(platform)->KeepStart();
  if (auto spi = SpiController(platform)) spi->KeepStart();
  if (auto smbios = Smbios(platform)) smbios_ = *smbios;
}

void EngineSideStart::Restore() {
  EmulatedPlatform& p = platform_;
  // The clock with the actions it held then, and none given since.
  p.clock = clock_;
  EngineDevice::Of(p)->Reset();
  if (auto update = FirmwareUpdate(p)) update->Reset();
  FwStatus(p)->Reset();
  if (auto spi = SpiController(p)) spi->Reset();
  // Assigns into the existing model, so pointers to it stay valid; nothing happens if the model or
  // the copy is absent.
  if (auto smbios = Smbios(p); smbios && smbios_) *smbios = *smbios_;
}

}  // namespace emu
