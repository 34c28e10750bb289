// Placeholders of the module-0 functions that later parts of the module
// have not built yet. Each answers as the empty operation slot would (the
// empty-slot answer of its public function, or the hardware-code API's
// empty result), so that the whole operation-table filler and the whole
// hardware-code dispatch link and run from now on. Whoever builds one of
// these functions deletes its placeholder here.

#include "vek/adapters/module0/gelda_module.h"

/* The hardware code. */

void gelda_init_function_pointers_vf(GeldaHw* hw) { (void)hw; }

int gelda_init_mbx_params_pf(GeldaHw* hw) {
  (void)hw;
  return GELDA_ERR_CONFIG;
}

int gelda_init_mbx_params_vf(GeldaHw* hw) {
  (void)hw;
  return GELDA_ERR_CONFIG;
}

int gelda_read_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  (void)hw;
  (void)message;
  (void)size;
  (void)mbx_id;
  return GELDA_ERR_CONFIG;
}

int gelda_write_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  (void)hw;
  (void)message;
  (void)size;
  (void)mbx_id;
  return GELDA_ERR_CONFIG;
}

/* Module 0. */

VekStatus _VekGeldaGetLoopbackMode(AdapterStructure* adapter, uint32_t* mode, uint32_t media) {
  (void)adapter;
  (void)mode;
  (void)media;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetLoopbackMode(VekAdapterHandle handle, uint32_t mode) {
  (void)handle;
  (void)mode;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaHostInterfaceCommand(AdapterStructure* adapter, uint8_t command) {
  (void)adapter;
  (void)command;
  return VEK_NOT_IMPLEMENTED;
}

void _VekGeldaHostInterfaceClockOff(AdapterStructure* adapter) { (void)adapter; }

VekStatus _VekGeldaGetGa44FlashIdAndSize(AdapterStructure* adapter, uint32_t* size, uint16_t* id) {
  (void)adapter;
  (void)size;
  (void)id;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaFillAndCommitShadowRam(AdapterStructure* adapter, uint8_t chipEraseOpcode,
                                          uint8_t sectorEraseOpcode, uint32_t sectorSize,
                                          uint8_t flag) {
  (void)adapter;
  (void)chipEraseOpcode;
  (void)sectorEraseOpcode;
  (void)sectorSize;
  (void)flag;
  return VEK_NOT_IMPLEMENTED;
}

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

void _VekGeldaDetermineQueueCounts(AdapterStructure* adapter, uint32_t flags) {
  (void)adapter;
  (void)flags;
}

VekStatus _VekGeldaSetupTxRxResources(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupReceiveStructures(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTransmitStructures(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupReceiveStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTransmitStructuresPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekIGa09SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekIGa15SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekIGa17SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupRxDefaults(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTxDefaults(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t second, uint32_t queue) {
  (void)handle;
  (void)count;
  (void)second;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t second, uint32_t queue) {
  (void)handle;
  (void)count;
  (void)second;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaResetAllTransmitBuffers(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaConfirmTransmit(VekAdapterHandle handle, GeldaTxControlStructure* control,
                                   uint32_t polls, uint32_t queue) {
  (void)handle;
  (void)control;
  (void)polls;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue,
                                        uint32_t descriptor) {
  (void)adapter;
  (void)queue;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count) {
  (void)handle;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count) {
  (void)handle;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetTxControlPointer(VekAdapterHandle handle, GeldaTxControlStructure** control) {
  (void)handle;
  (void)control;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetMacLoopback(VekAdapterHandle handle, uint32_t speed) {
  (void)handle;
  (void)speed;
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

VekStatus _VekGeldaSetupMacSecDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTupleDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTimesyncDefaults(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupIpSecOffload(VekAdapterHandle handle, uint8_t useDefaults, uint8_t enable) {
  (void)handle;
  (void)useDefaults;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupMacSecOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                      uint8_t enable) {
  (void)handle;
  (void)useDefaults;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTimesyncOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                        uint8_t enable) {
  (void)handle;
  (void)useDefaults;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupCmTagOffload(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupRss(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTupleFilters(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupRssRedirectionTable(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaIpSecSetEnableBit(VekAdapterHandle handle, uint8_t transmit, uint8_t receive) {
  (void)handle;
  (void)transmit;
  (void)receive;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableTupleFilter(VekAdapterHandle handle, uint32_t filter) {
  (void)handle;
  (void)filter;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableTsoOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableSctpRxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableSctpRxChecksumOffloadMode(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                        VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTxOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                        VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupExtDescTxOffload(VekAdapterHandle handle, uint32_t queue,
                                         VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupAdvDescTxOffload(VekAdapterHandle handle, uint32_t queue,
                                         VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupIpSecInDesc(VekAdapterHandle handle, uint32_t queue,
                                    VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupMacSecInDesc(VekAdapterHandle handle, uint32_t queue,
                                     VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupTimeSyncInDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetupCmTagOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                           VEK_DESCRIPTOR* descriptor, void* options) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)flags;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)flags;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor, uint32_t* flags) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  (void)flags;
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

VekStatus _VekGeldaVirtInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                         VekAdapterHandle* handle, uint32_t initFlags) {
  (void)location;
  (void)deviceInformation;
  (void)handle;
  (void)initFlags;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetVirtualDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
  (void)location;
  (void)device;
  return VEK_NOT_IMPLEMENTED;
}

bool _VekGeldaVirtIsSupportedVendorDevice(uint16_t vendorId, uint16_t deviceId) {
  (void)vendorId;
  (void)deviceId;
  return false;
}

int32_t _VekGeldaGetVfNumber(uint64_t firstHalf, uint64_t secondHalf) {
  (void)firstHalf;
  (void)secondHalf;
  return 0;
}

void _VekGeldaVirtInitAdapterFunctions(AdapterStructure* adapter) { (void)adapter; }

VekStatus _VekGeldaVirtInitializeSharedCode(AdapterStructure* adapter) {
  (void)adapter;
  return VEK_NOT_IMPLEMENTED;
}

void _VekGeldaVirtDetermineQueueCounts(AdapterStructure* adapter) { (void)adapter; }

uint8_t _VekGeldaVirtInitHardware(AdapterStructure* adapter) {
  (void)adapter;
  return 0;
}

bool _VekGeldaVirtDoesRegisterExist(VekAdapterHandle handle, uint32_t offset) {
  (void)handle;
  (void)offset;
  return false;
}

VekStatus _VekGeldaVirtSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

void _VekGeldaVirtUpdateStat(uint64_t* counter, uint32_t value, uint32_t* wrapCount) {
  (void)counter;
  (void)value;
  (void)wrapCount;
}

VekStatus _VekGeldaVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                       uint32_t* value) {
  (void)handle;
  (void)dwordIndex;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                        uint32_t value) {
  (void)handle;
  (void)dwordIndex;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaAllocateTransmitResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                             uint32_t second) {
  (void)handle;
  (void)descriptorCount;
  (void)second;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaAllocateReceiveResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                            uint32_t second) {
  (void)handle;
  (void)descriptorCount;
  (void)second;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaFreeTransmitResources(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaFreeReceiveResources(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaDisableRxQueue(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t timeout,
                                                 void* options) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)timeout;
  (void)options;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t timeout,
                                                        VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)timeout;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* receiveStatus) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)receiveStatus;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size,
                                                   uint32_t* receiveStatus,
                                                   VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)receiveStatus;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count) {
  (void)handle;
  (void)queue;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor) {
  (void)handle;
  (void)queue;
  (void)data;
  (void)size;
  (void)options;
  (void)descriptor;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  (void)handle;
  (void)type;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  (void)handle;
  (void)type;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetRxDescriptorType(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetTxDescriptorType(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmitSide) {
  (void)handle;
  (void)method;
  (void)transmitSide;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmitSide) {
  (void)handle;
  (void)transmitSide;
  return 0;
}

VekStatus _VekGeldaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size) {
  (void)handle;
  (void)text;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetAdapterStatistics(VekAdapterHandle handle, void* statistics, uint32_t size) {
  (void)handle;
  (void)statistics;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaClearAdapterStatistics(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second) {
  (void)handle;
  (void)first;
  (void)second;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetHwStatFailures(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaGetRxControlStructure(VekAdapterHandle handle, void* control) {
  (void)handle;
  (void)control;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  (void)handle;
  (void)queue;
  (void)control;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetTxControlStructure(VekAdapterHandle handle, void* control) {
  (void)handle;
  (void)control;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control) {
  (void)handle;
  (void)queue;
  (void)control;
  return VEK_NOT_IMPLEMENTED;
}

void* _VekGeldaGetCurrentTxHwBuffer(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return NULL;
}

void* _VekGeldaGetCurrentRxHwBuffer(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return NULL;
}

VekStatus _VekGeldaGiveCurrentRxResourceBackToHw(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue) {
  (void)handle;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetCurrentTxQueue(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetCurrentRxQueue(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetTxQueueCount(VekAdapterHandle handle) {
  (void)handle;
  return 1;
}

uint32_t _VekGeldaGetRxQueueCount(VekAdapterHandle handle) {
  (void)handle;
  return 1;
}

uint32_t _VekGeldaGetFilterCount(VekAdapterHandle handle, uint32_t filterKind) {
  (void)handle;
  (void)filterKind;
  return 0;
}

uint8_t _VekGeldaIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  (void)handle;
  (void)queue;
  (void)transmit;
  return 0;
}

VekStatus _VekGeldaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  (void)handle;
  (void)amount;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount) {
  (void)handle;
  (void)amount;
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

VekStatus _VekGeldaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t totalSize, uint32_t packetSize, uint32_t* count) {
  (void)handle;
  (void)queue;
  (void)packets;
  (void)totalSize;
  (void)packetSize;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t first, uint32_t second, uint32_t* count) {
  (void)handle;
  (void)queue;
  (void)packets;
  (void)first;
  (void)second;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index) {
  (void)handle;
  (void)address;
  (void)index;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address,
                               uint64_t* pool, uint8_t* valid) {
  (void)handle;
  (void)index;
  (void)address;
  (void)pool;
  (void)valid;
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

VekStatus _VekGeldaInitializeOffloadCapabilities(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  (void)handle;
  (void)mode;
  return VEK_NOT_IMPLEMENTED;
}

uint8_t _VekGeldaIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId) {
  (void)handle;
  (void)vlanId;
  return 0;
}

VekStatus _VekGeldaSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                void* configuration) {
  (void)handle;
  (void)enable;
  (void)configuration;
  return VEK_NOT_IMPLEMENTED;
}

uint8_t _VekGeldaIsTevracCapable(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetIpSecMaxSaCount(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekGeldaGetUsedSaCount(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable) {
  (void)handle;
  (void)count;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                                uint32_t* count) {
  (void)handle;
  (void)locations;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSendPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  (void)handle;
  (void)message;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaRcvPhysicalFunctionMail(VekAdapterHandle handle, void* message) {
  (void)handle;
  (void)message;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return 0;
}

VekStatus _VekGeldaGetVfDeviceCount(VekAdapterHandle handle, uint32_t* count) {
  (void)handle;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetLineLoopback(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable) {
  (void)handle;
  (void)queue;
  (void)filter;
  (void)etherType;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  (void)handle;
  (void)context;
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

VekStatus _VekGeldaGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count) {
  (void)handle;
  (void)queue;
  (void)count;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                              uint32_t* second, uint8_t* flag) {
  (void)handle;
  (void)poolCount;
  (void)second;
  (void)flag;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaCheckValidTimeStamp(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode) {
  (void)handle;
  (void)mode;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address) {
  (void)handle;
  (void)index;
  (void)address;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetNumOfSupportedVfs(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second) {
  (void)handle;
  (void)first;
  (void)second;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex) {
  (void)handle;
  (void)tableIndex;
  return 0;
}

uint8_t _VekGeldaCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue) {
  (void)handle;
  (void)address;
  (void)queue;
  return 0;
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

VekStatus _VekGeldaVirtReleaseAdapter(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtStartAdapter(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtStopAdapter(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtResetAdapter(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtReadMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtWriteMacRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t value) {
  (void)handle;
  (void)offset;
  (void)value;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaVirtGetMsixMemorySize(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

VekStatus _VekGeldaVirtSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtSetRxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  (void)handle;
  (void)type;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtSetTxDescriptorType(VekAdapterHandle handle, uint32_t type) {
  (void)handle;
  (void)type;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtResetLink(VekAdapterHandle handle, LinkSettings* settings,
                                 LinkState* state) {
  (void)handle;
  (void)settings;
  (void)state;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtGetLinkState(VekAdapterHandle handle, LinkState* state) {
  (void)handle;
  (void)state;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  (void)handle;
  (void)capabilities;
  return VEK_NOT_IMPLEMENTED;
}

uint8_t _VekGeldaVirtHasLinkChanged(VekAdapterHandle handle) {
  (void)handle;
  return 3;
}

VekStatus _VekGeldaVirtReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  (void)handle;
  (void)address;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtGetAdapterStatistics(VekAdapterHandle handle, void* statistics,
                                            uint32_t size) {
  (void)handle;
  (void)statistics;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first,
                                            uint8_t second) {
  (void)handle;
  (void)first;
  (void)second;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaVirtGetMediaType(VekAdapterHandle handle) {
  (void)handle;
  return 0xFFFFu;
}

uint8_t _VekGeldaVirtIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit) {
  (void)handle;
  (void)queue;
  (void)transmit;
  return 0;
}

VekStatus _VekGeldaVirtCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  (void)handle;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaVirtInitializeOffloadCapabilities(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaVirtGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaSendVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  (void)handle;
  (void)message;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekGeldaRcvVirtualFunctionMail(VekAdapterHandle handle, void* message) {
  (void)handle;
  (void)message;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaVirtGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return 0xFFFFFFFFu;
}
