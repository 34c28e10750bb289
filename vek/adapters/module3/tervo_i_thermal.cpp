// The adapter's temperature: the overheating checks (the firmware's
// indication, the firmware-managed PHY's, the Aquantia PHY's alarm) and the
// thermal sensor data.

#include <string.h>

#include "vek/adapters/module3/module3.h"

VekStatus _VekTervoCheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  if (overheated == nullptr) return VEK_INVALID_PARAMETER;
  *overheated = 0;
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.type == TERVO_PHY_FW) {
    if (hw->phy.ops.check_overtemp != nullptr && hw->phy.ops.check_overtemp(hw) != TERVO_SUCCESS)
      *overheated = 1;
  } else if (_VekReadMacReg(handle, TERVO_MVALS(hw, TERVO_FWSM)) & 0x1) {
    if (_VekReadMacReg(handle, TERVO_STATUS) & 0x100000) *overheated = 1;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTa06TCheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  if (overheated == nullptr) return VEK_INVALID_PARAMETER;
  *overheated = 0;
  uint16_t value = 0;
  VekStatus status = _VekModuleReadPhyRegister16Ex(handle, 0x1E, 0xCC00, &value);
  if (value & 0x4000) *overheated = 1;
  return status;
}

VekStatus _VekTervoReadThermalData(VekAdapterHandle handle, void* thermalData) {
  TervoHw* hw = _VekTervoHw(handle);
  if (thermalData == nullptr || tervo_get_thermal_sensor_data(hw) != TERVO_SUCCESS)
    return VEK_NOT_IMPLEMENTED;
  memcpy(thermalData, &hw->mac.thermal_sensor_data, sizeof(hw->mac.thermal_sensor_data));
  return VEK_SUCCESS;
}
