// The engine's side of a platform as it was built, remembered so that a
// platform kept from one run to the next (the fuzz targets over the tools)
// goes back to it after each run rather than being built again: the engine
// device with every client, the firmware update's progress, the firmware
// status registers, the SMBIOS tables, the flash controller with its parts
// and the virtual clock.
//
// Only what those models hold comes back: a run that changes other parts
// of the platform (a NIC's registers, the file tree) needs those put back
// by whoever changed them.
#pragma once

#include <memory>
#include <optional>

#include "emulator/core/clock.h"
#include "emulator/core/platform.h"
#include "emulator/platform/smbios_model.h"

namespace emu {

class EngineSideStart {
 public:
  // Remembers the platform's engine side as it stands now.
  explicit EngineSideStart(EmulatedPlatform& platform);
  EngineSideStart(const EngineSideStart&) = delete;
  EngineSideStart& operator=(const EngineSideStart&) = delete;

  // Puts it back; no descriptor may be open on the platform.
  void Restore();

 private:
  EmulatedPlatform& platform_;
  VirtualClock clock_;
  std::optional<SmbiosModel> smbios_;
};

}  // namespace emu
