#include "emulator/nic/gelda/gelda_generation.h"

#include <memory>

#include "emulator/nic/gelda/gelda_chipset_mac_model.h"
#include "emulator/nic/gelda/gelda_chipset_phy_model.h"
#include "emulator/nic/gelda/gelda_device.h"
#include "emulator/nic/gelda/gelda_ga02_model.h"
#include "emulator/nic/gelda/gelda_ga07_model.h"
#include "emulator/nic/gelda/gelda_ga09_model.h"
#include "emulator/nic/gelda/gelda_ga14lan_model.h"
#include "emulator/nic/gelda/gelda_ga15_model.h"
#include "emulator/nic/gelda/gelda_ga20_model.h"
#include "emulator/nic/gelda/gelda_host_interface.h"
#include "emulator/nic/gelda/gelda_packet_buffer_model.h"

namespace emu {

void AttachGeldaGeneration(GeldaDevice& device) {
  const GeldaGeneration& generation = device.board.generation;
  if (generation.ctrlExt != 0) device.SetDefault(0x0018, generation.ctrlExt);
  if (generation.mdicnfg != 0) device.SetDefault(0x0E04, generation.mdicnfg);
  switch (generation.family) {
    case GeldaFamily::kGa04:
    case GeldaFamily::kGa01:
      break;
    case GeldaFamily::kGa02:
      AttachGa02Model(device);
      break;
    case GeldaFamily::kGa07:
      AttachGa07Model(device);
      break;
    case GeldaFamily::kGa09:
      AttachGa09Model(device);
      break;
    case GeldaFamily::kGa14lan:
      AttachGa14lanModel(device);
      break;
    case GeldaFamily::kGa15:
      AttachGa15Model(device);
      break;
    case GeldaFamily::kGa20:
      AttachGa20Model(device);
      break;
    default:
      break;
  }
  if (device.board.chipset) {
    AttachGeldaChipsetMac(device);
    AttachGeldaChipsetPhy(device);
  }
  if (generation.firmware)
    device.behaviours.push_back(std::make_shared<GeldaHostInterface>(device));
  AttachGeldaPacketBuffer(device);
}

}  // namespace emu
