// Placeholders of the module-0 functions that later parts of the module
// have not built yet. Each answers as the empty operation slot would (the
// empty-slot answer of its public function, or the hardware-code API's
// empty result), so that the whole operation-table filler and the whole
// hardware-code dispatch link and run from now on. Whoever builds one of
// these functions deletes its placeholder here.

#include "vek/adapters/module0/gelda_module.h"

/* Module 0. */

VekStatus _VekGeldaSetPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetSerdesLoopback(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetExternalLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa55Loopback(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetNonIntegratedPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetIntegratedM88PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa37PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa51PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa52PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetGa53PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetAthPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetLsiPhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetMarvellLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20SetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
  return VEK_NOT_IMPLEMENTED;
}

void _VekGeldaEnableGa62ExternalLoopback1000(VekAdapterHandle handle) { (void)handle; }

void _VekGeldaEnableGa63ExternalLoopback1000(VekAdapterHandle handle) { (void)handle; }

void _VekGeldaDisableM88PhyReceiver(VekAdapterHandle handle) { (void)handle; }

void _VekGeldaEnableM88PhyReceiver(VekAdapterHandle handle) { (void)handle; }

void _VekGeldaResetGa54ClkAndCrs(VekAdapterHandle handle) { (void)handle; }

VekStatus _VekGeldaSetupTimesyncDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTimesyncOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                        uint8_t enable) {
  (void)handle;
  (void)useDefaults;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncSetSystemTime(VekAdapterHandle handle, uint64_t time) {
  (void)handle;
  (void)time;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncSetupTargetTimeClock(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckValidTimeStamp(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time) {
  (void)handle;
  (void)time;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  (void)handle;
  (void)time;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time) {
  (void)handle;
  (void)time;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncClearTxPacketTimestamp(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncClearRxPacketTimestamp(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncGetRxSequenceId(VekAdapterHandle handle, uint32_t* sequenceId) {
  (void)handle;
  (void)sequenceId;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error) {
  (void)handle;
  (void)interval;
  (void)error;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekIGa17TimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error) {
  (void)handle;
  (void)interval;
  (void)error;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaUpdateTargetTimeClock(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent) {
  (void)handle;
  (void)periodCount;
  (void)periodExponent;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekIGa17TimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent) {
  (void)handle;
  (void)periodCount;
  (void)periodExponent;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20TimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  (void)handle;
  (void)adjustment;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment) {
  (void)handle;
  (void)adjustment;
  return VEK_NOT_IMPLEMENTED;
}
