// The link modes of the server generations (copper, SGMII, SerDes,
// backplane), Energy-Efficient Ethernet, the wake-up filters and the thermal
// sensor and overheating operations of ga18 and its successors.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

// The link-mode codes the library knows these modes by.
constexpr uint32_t kModeUnknown = 0;
constexpr uint32_t kModeCopper = 2;
constexpr uint32_t kModeSgmii = 3;
constexpr uint32_t kModeSerdes = 4;
constexpr uint32_t kMode1000BaseKx = 5;
constexpr uint32_t kMode2500BaseKx = 26;

uint32_t Reg(VekAdapterHandle handle, uint32_t offset) { return _VekReadMacReg(handle, offset); }

uint32_t Registered(uint32_t code) {
  switch (code) {
    case kModeCopper:
      return _VekMakeLinkMode(code, "Copper");
    case kModeSgmii:
      return _VekMakeLinkMode(code, "SGMII");
    case kModeSerdes:
      return _VekMakeLinkMode(code, "SerDes");
    case kMode1000BaseKx:
      return _VekMakeLinkMode(code, "1000BASE-KX");
    case kMode2500BaseKx:
      return _VekMakeLinkMode(code, "2500BASE-KX");
    default:
      return _VekMakeLinkMode(kModeUnknown, "Unknown");
  }
}

// The 2.5 Gb/s backplane part reports the speed in status bits 13-12.
bool At2500(VekAdapterHandle handle) {
  return handle->MacType == 67 &&
         gelda_device_has_quirk(handle->DeviceId, GELDA_QUIRK_BACKPLANE_2500) &&
         ((Reg(handle, kGeldaStatus) >> 12) & 3) == 1;
}

// An EEE parameter: its register, the field's position and width, and
// whether it may be set.
struct EeeField {
  uint32_t reg;
  uint8_t shift;
  uint8_t bits;
  bool settable;
};

const EeeField kEeeFields[16] = {
    {0, 0, 0, false},                  // 0: none
    {kGeldaEeeControl, 16, 1, true},   // 1
    {kGeldaEeeControl, 17, 1, true},   // 2
    {kGeldaEeeControl, 18, 1, true},   // 3
    {kGeldaEeeControl, 19, 1, true},   // 4
    {kGeldaEeeControl, 28, 1, true},   // 5
    {kGeldaEeeControl, 29, 1, false},  // 6: status
    {kGeldaEeeControl, 31, 1, false},  // 7: status
    {kGeldaEeeControl, 30, 1, false},  // 8: status
    {kGeldaEeeStatus, 8, 8, true},     // 9
    {kGeldaEeeStatus, 0, 8, true},     // 10
    {kGeldaEeeStatus, 16, 6, true},    // 11
    {kGeldaEeeStatus, 22, 1, true},    // 12
    {kGeldaEeeStatus, 23, 1, true},    // 13
    {kGeldaEeeStatus, 24, 2, true},    // 14
    {kGeldaEeeStatus, 26, 6, true},    // 15
};

uint32_t FieldMask(const EeeField& f) { return ((1u << f.bits) - 1) << f.shift; }

// The hardware semaphore guards the thermal registers the firmware shares.
bool TakeSemaphore(VekAdapterHandle handle) {
  if (_VekGeldaInterface(handle) == nullptr) return false;
  return gelda_get_hw_semaphore_generic(_VekGeldaHw(handle)) == GELDA_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Link modes (members 60 and above)                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* codes, uint32_t* count) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->MacType < 60) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t modes[] = {kModeCopper, kModeSgmii, kModeSerdes, kMode1000BaseKx};
  uint32_t n = handle->MacType >= 64 ? 4 : 3;
  for (uint32_t i = 0; i < n; ++i) {
    Registered(modes[i]);
    if (codes != nullptr) codes[i] = modes[i];
  }
  *count = n;
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetLinkMode(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle) || handle->MacType < 60) return Registered(kModeUnknown);
  uint32_t code;
  switch ((Reg(handle, kGeldaCtrlExt) & kGeldaCtrlExtLinkMode) >> kGeldaCtrlExtLinkModeShift) {
    case 0:
      code = kModeCopper;
      break;
    case 2:
      code = kModeSgmii;
      break;
    case 3:
      code = kModeSerdes;
      break;
    default:
      code = At2500(handle) ? kMode2500BaseKx : kMode1000BaseKx;
      break;
  }
  return Registered(code);
}

// A code the adapter does not know is refused with nothing written (it
// would otherwise fall back to copper).
VekStatus _VekGeldaSetLinkMode(VekAdapterHandle handle, uint32_t code) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t member = handle->MacType;
  if (member < 60) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (code != kModeCopper && code != kModeSgmii && code != kModeSerdes && code != kMode1000BaseKx) {
    return VEK_INVALID_PARAMETER;
  }
  if (code == kMode1000BaseKx && member < 64) return VEK_INVALID_PARAMETER;
  uint32_t ext = Reg(handle, kGeldaCtrlExt);
  uint32_t interconnect = Reg(handle, kGeldaInterconnect);
  uint32_t pcs = Reg(handle, kGeldaPcsLctl);
  uint32_t ctrl = Reg(handle, kGeldaCtrl);
  ext &= ~kGeldaCtrlExtLinkMode;
  bool older = member <= 62;
  bool eecd8Clear = older && (Reg(handle, kGeldaEecd) & (1u << 8)) == 0;
  switch (code) {
    case kModeCopper:
      if (eecd8Clear) ext &= ~(1u << 10);
      break;
    case kModeSgmii:
      ext |= 2u << kGeldaCtrlExtLinkModeShift;
      if (eecd8Clear) {
        GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaCtrlExt, ext | 0x400));
        ext &= ~(1u << 6);
      }
      if (member >= 64) {
        GELDA_RETURN_ON_FAILURE(
            _VekModuleWriteMacRegister32(handle, kGeldaInterconnect, interconnect & ~4u));
        GELDA_RETURN_ON_FAILURE(
            _VekModuleWriteMacRegister32(handle, kGeldaPcsLctl, (pcs | (1u << 16)) & ~(1u << 18)));
      }
      break;
    case kModeSerdes:
      // Every member that offers SerDes selects it here; only the later
      // ones have the PCS and interconnect set-up besides.
      ext |= 3u << kGeldaCtrlExtLinkModeShift;
      if (member >= 64) {
        GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaCtrl, ctrl | 0x80));
        GELDA_RETURN_ON_FAILURE(
            _VekModuleWriteMacRegister32(handle, kGeldaInterconnect, interconnect | 4));
        GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaPcsLctl, pcs | 0x50000));
      }
      break;
    case kMode1000BaseKx:
      ext |= 1u << kGeldaCtrlExtLinkModeShift;
      GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaCtrl, ctrl | 0xA40));
      GELDA_RETURN_ON_FAILURE(
          _VekModuleWriteMacRegister32(handle, kGeldaInterconnect, interconnect & ~4u));
      GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaPcsLctl, pcs & ~0x50000u));
      break;
  }
  return _VekModuleWriteMacRegister32(handle, kGeldaCtrlExt, ext);
}

/* ------------------------------------------------------------------------ */
/* Energy-Efficient Ethernet                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaGetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t* value) {
  if (parameter == 0 || parameter > 15 || value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t a = Reg(handle, kGeldaEeeControl);
  uint32_t b = Reg(handle, kGeldaEeeStatus);
  const EeeField& f = kEeeFields[parameter];
  *value = ((f.reg == kGeldaEeeControl ? a : b) & FieldMask(f)) >> f.shift;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t value) {
  if (parameter == 0 || parameter > 15 || !kEeeFields[parameter].settable) {
    return VEK_INVALID_PARAMETER;
  }
  uint32_t a = Reg(handle, kGeldaEeeControl);
  uint32_t b = Reg(handle, kGeldaEeeStatus);
  const EeeField& f = kEeeFields[parameter];
  uint32_t& word = f.reg == kGeldaEeeControl ? a : b;
  word = (word & ~FieldMask(f)) | ((value << f.shift) & FieldMask(f));
  GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, kGeldaEeeStatus, b));
  return _VekModuleWriteMacRegister32(handle, kGeldaEeeControl, a);
}

VekStatus _VekGeldaSetEeeParametersDefaults(VekAdapterHandle handle) {
  static const uint32_t kDefaults[][2] = {{10, 33}, {10, 60}, {11, 0}, {12, 1},
                                          {13, 1},  {14, 3},  {15, 2}};
  for (const auto& d : kDefaults) {
    VekStatus status = _VekGeldaSetEeeParameter(handle, d[0], d[1]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetEeeSupport(VekAdapterHandle handle, uint8_t enable) {
  GeldaHw* hw = _VekGeldaHw(handle);
  hw->dev_spec.ga15.eee_disable = enable == 0;
  // The Marvell PHYs of ga19 take the switch over MDIO and MMD accesses; one
  // that fails leaves EEE as it was, and says so.
  int result = _VekGeldaIsSocMember(handle->MacType) ? gelda_set_eee_ga19(hw, true, true)
                                                     : gelda_set_eee_ga18(hw, true, true);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
}

// The PHY's EEE status register (MMD 7, register 0x3C): bits 1 and 2.
VekStatus _VekGeldaGetEeeStatus(VekAdapterHandle handle, uint8_t* active) {
  if (active == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t value = 0;
  if (gelda_read_xmdio_reg(_VekGeldaHw(handle), 0x3C, 7, &value) != GELDA_SUCCESS) {
    return VEK_INVALID_PARAMETER;
  }
  *active = (value & 0x6) != 0 ? 1 : 0;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Wake-up                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters) {
  return _VekModuleWriteMacRegister32(handle, kGeldaWakeUpControl, filters);
}

VekStatus _VekGeldaClearWakeUpStatus(VekAdapterHandle handle) {
  return _VekModuleWriteMacRegister32(handle, kGeldaWakeUpStatus, 0xFFFFFFFF);
}

VekStatus _VekGeldaGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status) {
  if (status == nullptr) return VEK_INVALID_PARAMETER;
  return _VekModuleReadMacRegister32(handle, kGeldaWakeUpStatus, status);
}

/* ------------------------------------------------------------------------ */
/* Thermal sensor (members 65 to 67)                                        */
/* ------------------------------------------------------------------------ */

// Any of the three sensors' alarms.
VekStatus _VekGa18CheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  if (overheated == nullptr) return VEK_INVALID_PARAMETER;
  if (!TakeSemaphore(handle)) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t status = Reg(handle, kGeldaThermalStatus);
  *overheated = (status & ((1u << 13) | (1u << 21) | (1u << 29))) != 0 ? 1 : 0;
  gelda_put_hw_semaphore_generic(_VekGeldaHw(handle));
  return VEK_SUCCESS;
}

// 4 fibre (not watched), 2 and 1 from the status bits 0 and 1, 3 an alarm
// of an enabled sensor, else 0.
VekStatus _VekGa18GetOverheatingMitigation(VekAdapterHandle handle, uint32_t* mitigation) {
  if (mitigation == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekGeldaHw(handle)->media_type != GELDA_MEDIA_COPPER) {
    *mitigation = 4;
    return VEK_SUCCESS;
  }
  if (!TakeSemaphore(handle)) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t status = Reg(handle, kGeldaThermalStatus);
  if ((status & 1) != 0) {
    *mitigation = 2;
  } else if ((status & 2) != 0) {
    *mitigation = 1;
  } else if (((Reg(handle, kGeldaThermalHigh) & kGeldaThermalEnable) != 0 &&
              (status & (1u << 13)) != 0) ||
             ((Reg(handle, kGeldaThermalMid) & kGeldaThermalEnable) != 0 &&
              (status & (1u << 21)) != 0) ||
             ((Reg(handle, kGeldaThermalLow) & kGeldaThermalEnable) != 0 &&
              (status & (1u << 29)) != 0)) {
    *mitigation = 3;
  } else {
    *mitigation = 0;
  }
  gelda_put_hw_semaphore_generic(_VekGeldaHw(handle));
  return VEK_SUCCESS;
}

VekStatus _VekGa18ReadThermalData(VekAdapterHandle handle, void* thermalData) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY, "Entering _VekGa18ReadThermalData");
  if (thermalData == nullptr) return VEK_NOT_IMPLEMENTED;
  GeldaHw* hw = _VekGeldaHw(handle);
  if (gelda_get_thermal_sensor_data(hw) != GELDA_SUCCESS) return VEK_NOT_IMPLEMENTED;
  memcpy(thermalData, hw->thermal_sensor_data, sizeof(hw->thermal_sensor_data));
  return VEK_SUCCESS;
}
