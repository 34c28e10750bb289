// Placeholders of the module-0 functions that later parts of the module
// have not built yet. Each answers as the empty operation slot would (the
// empty-slot answer of its public function, or the hardware-code API's
// empty result), so that the whole operation-table filler and the whole
// hardware-code dispatch link and run from now on. Whoever builds one of
// these functions deletes its placeholder here.

#include "vek/adapters/module0/gelda_module.h"

/* Module 0. */

uint32_t _VekGa17GetRxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa17GetTxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa17DecodeRxFifoSizeFromEeprom(VekAdapterHandle handle, uint32_t port) {
  (void)handle;
  (void)port;
  return 0;
}

uint32_t _VekGa17GetCombinedRxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa20GetRxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa20GetMngRxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa20GetTxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa20GetMngTxFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGa20FifoAccess32(VekAdapterHandle handle, uint8_t write, uint32_t index,
                               uint32_t* value) {
  (void)handle;
  (void)write;
  (void)index;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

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

VekStatus _VekGeldaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size) {
  (void)handle;
  (void)text;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs) {
  (void)handle;
  (void)seconds;
  (void)intervalMs;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa18BlinkAdapterLeds(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs) {
  (void)handle;
  (void)seconds;
  (void)intervalMs;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGa17GetFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa20GetFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGa46GetFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetFifoSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGa17ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa46ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa17WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa46WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaWriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa17ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t offset,
                                     uint32_t* value) {
  (void)handle;
  (void)fifo;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t offset,
                                     uint32_t* value) {
  (void)handle;
  (void)fifo;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa17GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size) {
  (void)handle;
  (void)fifo;
  (void)start;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size) {
  (void)handle;
  (void)fifo;
  (void)start;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa46GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size) {
  (void)handle;
  (void)fifo;
  (void)start;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                                uint32_t* size) {
  (void)handle;
  (void)fifo;
  (void)start;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetDescriptorCacheSize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                           uint32_t* size) {
  (void)handle;
  (void)side;
  (void)start;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaReadDescriptorCache32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckValidTimeStamp(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetLinkMode(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaSetLinkMode(VekAdapterHandle handle, uint32_t code) {
  (void)handle;
  (void)code;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* codes, uint32_t* count) {
  (void)handle;
  (void)codes;
  (void)count;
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

VekStatus _VekGeldaSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters) {
  (void)handle;
  (void)filters;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaClearWakeUpStatus(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status) {
  (void)handle;
  (void)status;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t value) {
  (void)handle;
  (void)parameter;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t* value) {
  (void)handle;
  (void)parameter;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetEeeStatus(VekAdapterHandle handle, uint8_t* active) {
  (void)handle;
  (void)active;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetEeeParametersDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetEeeSupport(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa18CheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  (void)handle;
  (void)overheated;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa18GetOverheatingMitigation(VekAdapterHandle handle, uint32_t* mitigation) {
  (void)handle;
  (void)mitigation;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa21LoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size) {
  (void)handle;
  (void)image;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa18GetFirmwareVersion(VekAdapterHandle handle, char* version) {
  (void)handle;
  (void)version;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20GetFirmwareVersion(VekAdapterHandle handle, char* version) {
  (void)handle;
  (void)version;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa20GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  (void)handle;
  (void)status;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGa18ReadThermalData(VekAdapterHandle handle, void* thermalData) {
  (void)handle;
  (void)thermalData;
  return VEK_NOT_IMPLEMENTED;
}
