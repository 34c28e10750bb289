// Placeholders of the module-0 functions that later parts of the module
// have not built yet. Each answers as the empty operation slot would (the
// empty-slot answer of its public function, or the hardware-code API's
// empty result), so that the whole operation-table filler and the whole
// hardware-code dispatch link and run from now on. Whoever builds one of
// these functions deletes its placeholder here.

#include "vek/adapters/module0/gelda_module.h"

/* The hardware code. */

// The chipset family's PHY side: the flag answers taken, the reset and its
// follow-up steps answer done, and the PHY initialisers leave the table as
// the generic one.
int gelda_acquire_swflag_tesk8lan(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

void gelda_release_swflag_tesk8lan(GeldaHw* hw) { (void)hw; }

int gelda_phy_hw_reset_tesk8lan(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

int gelda_post_phy_reset_tesk8lan(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

void gelda_gate_hw_phy_config_tesk8lan(GeldaHw* hw, bool gate) {
  (void)hw;
  (void)gate;
}

int gelda_init_phy_params_tesk8lan(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

int gelda_init_phy_params_vrklan(GeldaHw* hw) {
  (void)hw;
  return GELDA_SUCCESS;
}

/* Module 0. */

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

VekStatus _VekGeldaVirtSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue) {
  (void)adapter;
  (void)queue;
  return VEK_NOT_IMPLEMENTED;
}

uint32_t _VekGeldaGetFilterCount(VekAdapterHandle handle, uint32_t filterKind) {
  (void)handle;
  (void)filterKind;
  return 0;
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

VekStatus _VekGeldaSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  return 0;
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
