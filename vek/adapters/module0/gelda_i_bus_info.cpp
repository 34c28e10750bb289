// Bus information of a physical function: the hardware code's reading of the
// bus, with the LAN function taken from the PCI function number on the
// generations up to member 59.

#include "vek/adapters/module0/gelda_module.h"

VekStatus _VekGeldaGetBusInfo(VekAdapterHandle handle, uint8_t) {
  GeldaHw* hw = _VekGeldaHw(handle);
  (void)gelda_get_bus_info(hw);  // the open goes on with what the bus reading found
  if (handle->MacType <= 59) hw->lan_function = VEK_LOCATION_FUNCTION(handle->Location);
  return VEK_SUCCESS;
}
