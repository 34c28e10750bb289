// Module 3: the adapter code of family Tervo. Its adapter block
// (TervoAdapterInterface, the module block of every module-3 adapter record) with
// the statistics block and the per-queue records of the test traffic, the
// rows from which the operation table is filled, and the module's functions
// that one file calls in another.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module3/shared/tervo_hw.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/operation_rows.h"
#include "vek/src/linux/library/os_services.h"

/* ------------------------------------------------------------------------ */
/* The adapter block                                                        */
/* ------------------------------------------------------------------------ */

// One transmit queue of the test traffic (72 bytes, copied out whole).
struct TervoTxControlStructure {
  uint64_t RingPhysicalAddress;
  void* Ring;                // NULL while the queue has no ring
  uint32_t DescriptorCount;  // a multiple of 8
  uint32_t Spare;
  uint32_t NextToUse;  // the software copy of the tail
  uint32_t FreeResources;
  uint32_t HeadRegister;
  uint32_t TailRegister;
  uint64_t HeadWritebackPhysicalAddress;
  volatile uint32_t* HeadWriteback;  // 4 bytes of DMA memory, 16-byte aligned
  uint32_t DescriptorType;           // 0 legacy, 1 advanced
  uint32_t* BufferMap;               // a pool buffer index per descriptor, 0xFFFFFFFF for none
};
static_assert(sizeof(TervoTxControlStructure) == 72, "a transmit queue record is 72 bytes");

// One receive queue of the test traffic (72 bytes, copied out whole).
struct TervoRxControlStructure {
  uint64_t RingPhysicalAddress;
  void* Ring;
  void* SaveArea;  // 16 bytes per descriptor
  uint32_t DescriptorCount;
  uint32_t NextToClean;
  uint32_t FoundResources;
  uint64_t* BufferPhysicalAddresses;
  void** Buffers;
  uint32_t BufferCount;
  uint32_t HeadRegister;
  uint32_t TailRegister;
  uint32_t DescriptorType;  // 0 legacy, 1 advanced one-buffer
};
static_assert(sizeof(TervoRxControlStructure) == 72, "a receive queue record is 72 bytes");

#define TERVO_STATISTICS_COUNTERS 200
#define TERVO_STATISTICS_BYTES (TERVO_STATISTICS_COUNTERS * 8)

// Module 3's private block of an adapter.
struct TervoAdapterInterface {
  TervoHw Hw;
  uint32_t TxQueueCount;
  uint32_t RxQueueCount;
  uint32_t CurrentTxQueue;
  uint32_t CurrentRxQueue;
  uint32_t TxPacketBufferCount;  // 0: the buffer is not divided
  uint32_t RxPacketBufferCount;
  uint32_t TxPacketBufferSize;  // bytes
  uint32_t RxPacketBufferSize;  // bytes, the receive FIFO
  uint32_t TxDescriptorCacheSize;
  uint32_t RxDescriptorCacheSize;
  TervoTxControlStructure* TxQueues;
  TervoRxControlStructure* RxQueues;
  uint32_t LoopbackMode;  // 0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external
  uint32_t VfCount;       // a PF: the VFs its last enable programmed
  // Counter 0 counts statistics failures.
  uint64_t Statistics[TERVO_STATISTICS_COUNTERS];
};

// The module block of a module-3 adapter, and its hardware structure.
TervoAdapterInterface* _VekTervoInterface(VekAdapterHandle handle);
TervoHw* _VekTervoHw(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Rows of the operation table                                              */
/* ------------------------------------------------------------------------ */

// The rows of _VekTervoInitAdapterFunctions in the order they are applied.
extern const VekOperationRow Global_TervoAdapterRows[];
extern const size_t Global_TervoAdapterRowCount;

// Conditions of the rows.
bool _VekTervoWhenTa01(const VekFillContext* c);
bool _VekTervoWhenTa02(const VekFillContext* c);
bool _VekTervoWhenTa04(const VekFillContext* c);
bool _VekTervoWhenTa01OrTa02(const VekFillContext* c);
bool _VekTervoWhenTa02OrLater(const VekFillContext* c);
bool _VekTervoWhenTa04OrLater(const VekFillContext* c);
bool _VekTervoWhenTa05OrLater(const VekFillContext* c);
bool _VekTervoWhenTa05(const VekFillContext* c);
bool _VekTervoWhenTa04OrTa05(const VekFillContext* c);
bool _VekTervoWhenTa06OrTa07(const VekFillContext* c);
bool _VekTervoWhenTa01Revision0(const VekFillContext* c);

/* ------------------------------------------------------------------------ */
/* Entry points and MAC type                                                */
/* ------------------------------------------------------------------------ */

uint64_t _VekTervoGetMacTypeFromPci(const uint8_t* header);
bool _VekIsProTervoDevice(const uint8_t* header);
bool _VekTervoSetMacTypeFromPci(AdapterStructure* adapter);
uint64_t _VekTervoGetMacTypeFromSharedCode(TervoHw* hw);
// Virtual functions: the PF side and the VF adapter.
bool _VekTervoVirtIsVirtualDevice(DeviceLocation* location);
uint32_t _VekTervoGetVfNumber(uint64_t first);
VekStatus _VekTervoEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable);
VekStatus _VekTervoScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                                uint32_t* count);
VekStatus _VekTervoVirtReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekTervoVirtWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekTervoVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dword, uint32_t* value);
VekStatus _VekTervoVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dword, uint32_t value);
VekStatus _VektervoVirtCheckForReset(AdapterStructure* vf);
VekStatus _VekTervoVirtResetHardware(AdapterStructure* vf);
VekStatus _VekTervoVirtInitHardware(AdapterStructure* vf);
VekStatus _VekTervoVirtSetupTxRxResources(AdapterStructure* vf);
VekStatus _VekTervoVirtStartAdapter(VekAdapterHandle handle);
VekStatus _VekTervoVirtStopAdapter(VekAdapterHandle handle);
VekStatus _VekTervoVirtResetAdapter(VekAdapterHandle handle);
VekStatus _VekTervoVirtReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekTervoVirtInitAdapterFunctions(VekAdapterHandle handle);
uint8_t _VekTervoVirtIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekTervoVirtSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoVirtSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoVirtSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VektervoVirtCheckMacLink(AdapterStructure* vf, uint32_t* speed, bool* up);
VekStatus _VekTervoVirtGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekTervoVirtResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekTervoVirtGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
uint32_t _VekTervoVirtGetMediaType(VekAdapterHandle handle);
uint8_t _VekTervoVirtHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekTervoVirtReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekTervoVirtInitializeOffloadCapabilities(VekAdapterHandle handle);
uint32_t _VekTervoVirtGetAdapterFamily(VekAdapterHandle handle);
uint32_t _VekTervoVirtGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
void _VekTervoVirtUpdateStat(uint64_t* counter, uint32_t value, uint32_t* wraps);
VekStatus _VekTervoVirtUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit,
                                            uint8_t receive);
VekStatus _VekTervoVirtGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekTervoSendVirtualFunctionMail(VekAdapterHandle handle, void* message);
VekStatus _VekTervoRcvVirtualFunctionMail(VekAdapterHandle handle, void* message);
extern const VekOperationRow* const Global_TervoVirtRows;
extern const size_t Global_TervoVirtRowCount;
VekStatus _VekTervoVirtInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                         VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekTervoGetVirtualDeviceInformation(DeviceLocation location, VEK_DEVICE* device);

/* ------------------------------------------------------------------------ */
/* Initialise, operation table, start, stop, reset, release                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
// Fills the operation table from the record's InitFlags.
VekStatus _VekTervoInitAdapterFunctions(VekAdapterHandle handle);
VekStatus _VekTervoStartAdapter(VekAdapterHandle handle);
VekStatus _VekTervoStopAdapter(VekAdapterHandle handle);
VekStatus _VekTervoResetAdapter(VekAdapterHandle handle);
// Whether a result of the hardware code's MAC reset says the reset failed
// (rather than that the PHY or the module behind it is not there).
bool _VekTervoResetFailed(int32_t reset);
// The status of an operation whose steps all went through, unless the
// controller went away meanwhile (its status register reads all ones now):
// then what it answered is no answer and what it was given not taken.
VekStatus _VekTervoAnswered(VekAdapterHandle handle, VekStatus status);
VekStatus _VekTervoReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekTervoVfResetAdapter(VekAdapterHandle handle);
bool _VekTervoIsVirtualFunction(uint16_t deviceId);
VekStatus _VekTervoSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode);
uint64_t _VekTervoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress);
uint16_t _VekTervoGetRegisterSetIoAddress(VekAdapterHandle handle);
void _VekTervoGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* mapped,
                               uint64_t* physical);
VekStatus _VekTervoTestRegisterAccess(AdapterStructure* adapter);
void _VekTervoGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device);
VekStatus _VekTervoStoreFlashAddress(AdapterStructure* adapter, VEK_DEVICE* device);
// The register window's size: 0x20000 on ta04 and older, 0x40000 later.
uint32_t _VekTervoRegisterWindowSize(uint64_t macType);

/* ------------------------------------------------------------------------ */
/* Adapter operations                                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekTervoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekTervoReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekTervoWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);

TervoStatus _VekTervoDetectPhy(VekAdapterHandle handle);
VekStatus _VekTervoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
void _VekTervoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekTervoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekTervoGetLinkState(VekAdapterHandle handle, LinkState* state);
uint8_t _VekTervoHasLinkChanged(VekAdapterHandle handle);
uint32_t _VekTervoGetMediaType(VekAdapterHandle handle);
VekStatus _VekTervoGetSupportedPhysicalLayerType(VekAdapterHandle handle, uint32_t* layers);
VekStatus _VekTervoGetPhyId(VekAdapterHandle handle, uint32_t* phyId);
VekStatus _VekTervoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekTervoGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime);
VekStatus _VekTervoSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime);

VekStatus _VekTervoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t length);
VekStatus _VekTervoTa01GetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t length);
VekStatus _VekTervoClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekTervoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit, uint8_t receive);
uint32_t _VekTervoGetHwStatFailures(VekAdapterHandle handle);

VekStatus _VekTervoCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekTervoGetFifoRange(VekAdapterHandle handle, uint32_t which, uint32_t* start,
                                uint32_t* size);
VekStatus _VekTervoReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t receiveWidth,
                              uint32_t transmitWidth, uint32_t* value);
VekStatus _VekTervoWriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t receiveWidth,
                               uint32_t transmitWidth, uint32_t value);
VekStatus _VekTervoTa01ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
VekStatus _VekTervoTa01WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value);
VekStatus _VekTervoTa02ReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
VekStatus _VekTervoTa02WriteFifo32(VekAdapterHandle handle, uint32_t index, uint32_t value);
VekStatus _VekTa01ReadDescriptorCache32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
VekStatus _VekTa02ReadDescriptorCache32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
uint32_t _VekTa02GetReceiveDmaMemorySize(uint32_t type);
uint32_t _VekTa02ReadReceiveDmaMemory(VekAdapterHandle handle, uint32_t index, uint32_t type);

// The traceability record that GetUltData fills (natural alignment).
struct TervoUltData {
  uint8_t Valid;
  uint64_t Raw;
  uint8_t A;
  uint8_t B;
  uint8_t C;
  uint16_t D;
  uint32_t E;
  uint8_t F;
  uint8_t G;
  uint8_t GFlag;
  uint8_t H;
  uint8_t HFlag;
  uint8_t I;
};
VekStatus _VekTervoGetUltData(VekAdapterHandle handle, void* record);
VekStatus _VekTervoTa02GetUltData(VekAdapterHandle handle, void* record);

VekStatus _VekTervoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
uint32_t _VekTervoGetNumberOfRarEntries(VekAdapterHandle handle);
VekStatus _VekTervoSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index);
VekStatus _VekTervoGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address,
                               uint64_t* pool, uint8_t* valid);
VekStatus _VekTervoReadPartNumber(VekAdapterHandle handle, uint32_t* partNumber);
VekStatus _VekTervoReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* length);

VekStatus _VekTervoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekTervoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekTervoReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                       uint16_t* value);
VekStatus _VekTervoWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                        uint16_t value);
VekStatus _VekTervoGetPhyFwVersion(VekAdapterHandle handle, uint16_t* version);

VekStatus _VekTervoReadI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t* value);
VekStatus _VekTervoWriteI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t value);
VekStatus _VekTervoReadI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t offset,
                               uint8_t* value);
VekStatus _VekTervoWriteI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t offset,
                                uint8_t value);
VekStatus _VekTervoReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                   uint8_t deviceAddress);
VekStatus _VekTervoWriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                    uint8_t deviceAddress);
VekStatus _VekTervoReadAnalogReg8(VekAdapterHandle handle, uint32_t reg, uint8_t* value);
VekStatus _VekTervoWriteAnalogReg8(VekAdapterHandle handle, uint32_t reg, uint8_t value);
VekStatus _VekTervoReadAnalogReg8Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                    uint8_t* value);
VekStatus _VekTervoWriteAnalogReg8Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                     uint8_t value);

VekStatus _VekTervoToggleAdapterLed(VekAdapterHandle handle, uint8_t on);
VekStatus _VekTervoBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
VekStatus _VekTervoResetPhy(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Firmware, PHY ownership, getters, CSR window                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoConfigurePciCsr(VekAdapterHandle handle);
uint8_t _VekTervoIsPciCsrSupported(VekAdapterHandle handle);
uint8_t _VekTervoCheckIfPhyResetIsBlocked(VekAdapterHandle handle);
VekStatus _VekTervoReadSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value);
VekStatus _VekTervoWriteSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value);
VekStatus _VekTervoGetRssHwSpecs(VekAdapterHandle handle, uint32_t* queues, uint32_t* tableSize);
VekStatus _VekTa05GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status);
VekStatus _VekTervoCheckOverheating(VekAdapterHandle handle, uint8_t* overheated);
VekStatus _VekTa06TCheckOverheating(VekAdapterHandle handle, uint8_t* overheated);
VekStatus _VekTervoReadThermalData(VekAdapterHandle handle, void* thermalData);
VekStatus _VekTervoAcquirePhyInterfaceOwnership(VekAdapterHandle handle);
VekStatus _VekTervoReleasePhyInterfaceOwnership(VekAdapterHandle handle);

uint32_t _VekTervoGetPhyAddress(VekAdapterHandle handle);
VekStatus _VekTervoSetPhyAddress(VekAdapterHandle handle, uint32_t address);
uint32_t _VekTervoGetSfpType(VekAdapterHandle handle);
uint32_t _VekTervoGetFifoSize(VekAdapterHandle handle);
uint32_t _VekTervoGetDescriptorCacheSize(VekAdapterHandle handle);
uint32_t _VekTervoGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
uint32_t _VekTervoGetAdapterFamily(VekAdapterHandle handle);
uint32_t _VekTervoGetMsixMemorySize(VekAdapterHandle handle);
uint8_t _VekTervoIsRscCapable(VekAdapterHandle handle);
uint32_t _VekTervoGetFilterCount(VekAdapterHandle handle, uint32_t kind);
uint32_t _VekTervoGetIpSecMaxSaCount(VekAdapterHandle handle);

VekStatus _VekTervoSetDriverLoadedBit(VekAdapterHandle handle, uint8_t on);
VekStatus _VekTervoResetAllTransmitBuffers(VekAdapterHandle handle);
VekStatus _VekTervoInitializeOffloadCapabilities(VekAdapterHandle handle);
void _VekTervoIcspDetectRegister(AdapterStructure* adapter);

// The bypass controller of the bypass adapters (function 0 of 0x155C and
// 0x155D): mode per event 0-5, watchdog, event log.
VekStatus _VekTervoGetBypassMode(VekAdapterHandle handle, uint32_t event, uint32_t* mode);
VekStatus _VekTervoSetBypassMode(VekAdapterHandle handle, uint32_t event, uint32_t mode);
VekStatus _VekTervoGetBypassWatchdogSettings(VekAdapterHandle handle, uint8_t* enabled,
                                             uint32_t* timeoutIndex);
VekStatus _VekTervoEnableBypassWatchdogTimer(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetBypassWatchdogTimer(VekAdapterHandle handle, uint32_t timeoutIndex);
VekStatus _VekTervoClearBypassLog(VekAdapterHandle handle);

// Steps of the module's flash, loopback, offload and test-traffic code that
// set-up, start, reset and release run.
VekStatus _VekTervoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekTervoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode);
void _VekTervoSetFlashDetectRegisters(AdapterStructure* adapter);
VekStatus _VekTervoMapAndIdFlash(AdapterStructure* adapter);
VekStatus _VekTervoInitOffloadDefaults(VekAdapterHandle handle);
VekStatus _VekTervoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t second);
VekStatus _VekTervoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second);
VekStatus _VekTervoFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekTervoFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekTervoSetupTxRxResources(VekAdapterHandle handle);
VekStatus _VekTervoSetNumberOfTxPB(VekAdapterHandle handle, uint32_t count);
VekStatus _VekTervoSetNumberOfRxPB(VekAdapterHandle handle, uint32_t count);
VekStatus _VekTervoSetupTxDefaults(VekAdapterHandle handle);
VekStatus _VekTervoSetupRxDefaults(VekAdapterHandle handle);
// What release frees besides the rings: the 5-tuple and flow-director
// filter blocks, and then, once the windows are unmapped, the IPsec SA block.
void _VekTervoReleaseTestResources(VekAdapterHandle handle);
void _VekTervoReleaseIpSecAssociations(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Test transmit and receive                                                */
/* ------------------------------------------------------------------------ */

// Queue resources and set-up.
VekStatus _VekTervoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t amount,
                                                     TervoTxControlStructure* record);
VekStatus _VekTervoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t second, uint32_t queue);
VekStatus _VekTervoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
// The first argument is the queue that takes the ring over.
VekStatus _VekTervoMoveAndSetupRxResourcesToQueue(VekAdapterHandle handle, uint32_t destination,
                                                  uint32_t source);
VekStatus _VekTervoSetupTransmitStructuresPerQueue(VekAdapterHandle handle,
                                                   TervoTxControlStructure* record, uint32_t queue);
VekStatus _VekTervoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoSetupReceiveStructuresPerQueueEx(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoSetupRxDefaultsOnQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoDisableRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
uint32_t _VekTervoGetCurrentTxQueue(VekAdapterHandle handle);
uint32_t _VekTervoGetCurrentRxQueue(VekAdapterHandle handle);
uint32_t _VekTervoGetTxQueueCount(VekAdapterHandle handle);
uint32_t _VekTervoGetRxQueueCount(VekAdapterHandle handle);
uint8_t _VekTervoIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekTervoSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
VekStatus _VekTervoSetTxDescriptorType(VekAdapterHandle handle, uint32_t type);
uint32_t _VekTervoGetRxDescriptorType(VekAdapterHandle handle);
uint32_t _VekTervoGetTxDescriptorType(VekAdapterHandle handle);
VekStatus _VekTervoSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit);
uint32_t _VekTervoGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit);
VekStatus _VekTervoGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekTervoGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekTervoGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekTervoGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekTervoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekTervoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekTervoGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                              uint32_t* second, uint8_t* flag);
VekStatus _VekTervoGetNumberOfTxPB(VekAdapterHandle handle, uint32_t* mode);
VekStatus _VekTervoGetNumberOfRxPB(VekAdapterHandle handle, uint32_t* mode);
VekStatus _VekTervoGetTxControlPointer(VekAdapterHandle handle, TervoTxControlStructure** record);

// Packet paths.
VekStatus _VekTervoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count);
VekStatus _VekTervoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* flags,
                                                    VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* flags);
VekStatus _VekTervoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoConfirmTransmit(AdapterStructure* adapter, TervoTxControlStructure* record,
                                   uint32_t waitCount, uint32_t queue);
VekStatus _VekTervoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t waitCount,
                                                 void* flags);
VekStatus _VekTervoTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t length,
                                                        uint32_t waitCount,
                                                        VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t totalLength, uint32_t packetSize, uint32_t* count);
VekStatus _VekTervoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t totalLength, uint32_t packetSize, uint32_t* count);
// The blast's slot size must fit a buffer: 0xC86A0002 otherwise.
VekStatus _VekTervoAllocateTxBlastResources(VekAdapterHandle handle, uint32_t packetSize,
                                            void* descriptorCount);
VekStatus _VekTervoLoadBlastPacket(VekAdapterHandle handle, void* data, uint32_t length);
VekStatus _VekTervoBlastTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* count);
VekStatus _VekTervoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length, uint32_t* status,
                                                   VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* status);
VekStatus _VekTervoGiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue, uint32_t index);
VekStatus _VekTervoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);

// The first silicon revision of ta01: descriptors stored inverted.
VekStatus _VekTervoTa01Rev0SetHwMacAddressPacketClassification(VekAdapterHandle handle,
                                                               uint8_t enable);
VekStatus _VekTervoTa01Rev0GetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                          uint32_t* count);
VekStatus _VekTervoTa01Rev0GetTransmitDescriptorCountOnQueue(VekAdapterHandle handle,
                                                             uint32_t queue, uint32_t* count);
VekStatus _VekTervoTa01Rev0TransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                            void* data, uint32_t length,
                                                            void* flags,
                                                            VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoTa01Rev0ConfirmTransmit(AdapterStructure* adapter,
                                           TervoTxControlStructure* record, uint32_t waitCount,
                                           uint32_t queue);
VekStatus _VekTervoTa01Rev0TransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                         void* data, uint32_t length,
                                                         uint32_t waitCount, void* flags);
VekStatus _VekTervoTa01Rev0TransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                           uint32_t totalLength, uint32_t packetSize,
                                           uint32_t* count);
VekStatus _VekTervoTa01Rev0LoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t totalLength, uint32_t packetSize, uint32_t* count);
VekStatus _VekTervoTa01Rev0GiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue,
                                                uint32_t index);
VekStatus _VekTervoTa01Rev0ReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                           void* buffer, uint32_t* length,
                                                           uint32_t* status,
                                                           VEK_DESCRIPTOR* descriptor);
VekStatus _VekTervoTa01Rev0SetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);

// A VF's own queue registers, for the test engine.
void _VekTervoVirtWriteTransmitRegisterDefaults(AdapterStructure* vf,
                                                TervoTxControlStructure* record, uint32_t queue);
VekStatus _VekTervoVirtSetupReceiveStructuresPerQueue(AdapterStructure* vf, uint32_t queue);
VekStatus _VekTervoVirtSetupRxDefaultsOnQueue(AdapterStructure* vf, uint32_t queue);
VekStatus _VekTervoVirtGiveRxDescToHardware(AdapterStructure* vf, uint32_t queue, uint32_t index);
VekStatus _VekTervoVirtSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoVirtSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekTervoVirtSetTxDescriptorType(VekAdapterHandle handle, uint32_t type);
VekStatus _VekTervoVirtSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);

/* ------------------------------------------------------------------------ */
/* Loopback                                                                 */
/* ------------------------------------------------------------------------ */

// Modes: 0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external.
VekStatus _VekTervoApplyLoopbackMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekTervoRevertLoopbackMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekTervoApplyMacLoopbackMode(VekAdapterHandle handle);
void _VekTervoRevertMacLoopbackMode(AdapterStructure* adapter);
VekStatus _VekTervoApplyPhyLoopbackMode(AdapterStructure* adapter);
VekStatus _VekTervoRevertPhyLoopbackMode(AdapterStructure* adapter);
VekStatus _VekTervoApplyTranscieverLoopbackMode(VekAdapterHandle handle);
VekStatus _VekTervoRevertTranscieverLoopbackMode(VekAdapterHandle handle);
VekStatus _VekTervoApplyExternalLoopbackMode(VekAdapterHandle handle);
VekStatus _VekTervoRevertExternalLoopbackMode(VekAdapterHandle handle);
VekStatus _VekTervoSetLineLoopback(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTa01DisableTxTa14(VekAdapterHandle handle);
VekStatus _VekTa01EnableTxTa14(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* NIC flash                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetFlashAddress(VekAdapterHandle handle, uint64_t* mappedAddress,
                                   uint64_t* physicalAddress);
VekStatus _VekTervoGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekTervoGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId);
VekStatus _VekTervoGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info);
VekStatus _VekTervoEnableFlashWrites(VekAdapterHandle handle);
VekStatus _VekTervoDisableFlashWrites(VekAdapterHandle handle);
// The flash size in bytes the NVM configures (a size, not a status).
VekStatus _VekTervoGetEepromFlashSize(VekAdapterHandle handle);
VekStatus _VekTervoRegisterSetEraseFlash(VekAdapterHandle handle, uint32_t sector);
VekStatus _VekTervoRegisterSetEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekTervoRegisterSetEraseFlashRegion(VekAdapterHandle handle, uint32_t offset,
                                               uint32_t size);
VekStatus _VekTa04AcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting);
VekStatus _VekTa04ReleaseFlashOwnership(VekAdapterHandle handle);
uint32_t _VekTa05GetFlashProgrammingMode(VekAdapterHandle handle);
VekStatus _VekTa05GetSecuredFlashId(AdapterStructure* adapter);
VekStatus _VekTervoSetFlashOpcodesInRegisterSet(AdapterStructure* adapter);
VekStatus _VekTervoSerialFlashEnableBitInterface(VekAdapterHandle handle);
VekStatus _VekTervoSerialFlashDisableBitInterface(VekAdapterHandle handle);
VekStatus _VekTervoHostIfReadFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t size,
                                       uint32_t* buffer, VekProgressCallback progress);
VekStatus _VekTervoHostIfWriteFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t size,
                                        uint32_t* buffer, VekProgressCallback progress);
VekStatus _VekTervoHostIfEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekTervoHostIfReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekTervoHostIfReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekTervoHostIfReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekTervoHostIfWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekTervoHostIfWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekTervoHostIfWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekTervoHostIfReadFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t* size,
                                        VekProgressCallback progress);
VekStatus _VekTervoHostIfWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                          uint32_t offset, VekProgressCallback progress);
// The external PHY's flash and the retimer's EEPROM ownership.
VekStatus _VekTervoReadAquantiaPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer,
                                             uint32_t size, VekProgressCallback progress);
VekStatus _VekTervoWriteAquantiaPhyFlashPage(VekAdapterHandle handle, uint8_t* image,
                                             uint32_t imageSize, uint32_t start);
VekStatus _VekTervoAcquirePhyFlashOwnership(VekAdapterHandle handle);
VekStatus _VekTervoReleasePhyFlashOwnership(VekAdapterHandle handle);
// ta04: "DATE:d-m-y REV:major.minor" from the firmware module in the flash.
VekStatus _VekTervoGetFirmwareVersion(VekAdapterHandle handle, char* version);
// The flash access slots of ta05 and later, by programming mode.
void _VekTa05InitFlashFunctions(AdapterStructure* adapter);

/* ------------------------------------------------------------------------ */
/* Flash NVM modules (ta04 and later)                                       */
/* ------------------------------------------------------------------------ */

uint8_t _VekTa04IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module);
uint8_t _VekTa05IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module);
uint8_t _VekTa08IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module);
uint8_t _VekTervoIsFlashModuleSigned(VekAdapterHandle handle, uint32_t module);
// The shadow-RAM word that points at the module.
VekStatus _VekTa04GetFlashModulePointer(VekAdapterHandle handle, uint32_t module, uint32_t* word);
VekStatus _VekTa05GetFlashModulePointer(VekAdapterHandle handle, uint32_t module, uint32_t* word);
VekStatus _VekTa04GetFlashModuleOffset(VekAdapterHandle handle, uint32_t module, uint32_t* offset);
VekStatus _VekTa05GetFlashModuleOffset(VekAdapterHandle handle, uint32_t module, uint32_t* offset);
VekStatus _VekTa04GetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size);
VekStatus _VekTa05GetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size);
VekStatus _VekTa04GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size);
VekStatus _VekTa05GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size);
VekStatus _VekTa04GetFlashVerifyStartOffset(VekAdapterHandle handle, uint32_t* offset);
VekStatus _VekTa04GetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                          uint32_t imageSize, uint8_t** address,
                                          uint32_t* moduleSize);
VekStatus _VekTa05GetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                          uint32_t imageSize, uint8_t** address,
                                          uint32_t* moduleSize);
uint8_t _VekTa05GetModuleId(uint32_t module);
uint8_t _VekTa05GetNvmUpdateBehavior(VekAdapterHandle handle);
VekStatus _VekTervoHostIfFlashModuleUpdate(VekAdapterHandle handle, uint32_t module);
VekStatus _VekTa05ValidateImageForUpdate(VekAdapterHandle handle, uint32_t checks, uint8_t* image,
                                         uint32_t imageSize);
VekStatus _VekTa04ReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t size);
VekStatus _VekTa05ReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t size);
VekStatus _VekTa04WriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                   uint32_t* size);
VekStatus _VekTa05WriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                   uint32_t* size);
VekStatus _VekTa04UpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                    uint8_t* data, uint32_t size);
VekStatus _VekTa05UpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                    uint8_t* data, uint32_t size);
VekStatus _VekTa04WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress);
VekStatus _VekTa05WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress);
VekStatus _VekTa05WriteProtectedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                           VekProgressCallback progress);
VekStatus _VekTa04WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress);
VekStatus _VekTa05WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress);
// Carries the device's MAC addresses into the image's shadow RAM (changed in
// place, checksum included).
VekStatus _VekTa05PreserveMacAddressInFlashImage(VekAdapterHandle handle, uint8_t* image,
                                                 uint32_t size);
VekStatus _VekTa05DebugWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       VekProgressCallback progress);
VekStatus _VekTa05DebugVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image,
                                   uint32_t size, uint32_t* mismatchOffset,
                                   VekProgressCallback progress);
// "REV:major.minor" from the firmware module in the flash.
VekStatus _VekTa05GetFirmwareVersion(VekAdapterHandle handle, char* version);
VekStatus _VekTa04ReloadPhyImage(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* EEPROM operations                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetEepromSize(VekAdapterHandle handle, uint32_t* size);
// First-use detection of the EEPROM: the hardware code's settings when they
// hold a valid checksum (in either addressing width), else the SPI addressing
// that a write and read-back of the last word proves, and the size probe.
VekStatus _VekTervoDetectEeprom(VekAdapterHandle handle);
VekStatus _VekTervoManuallyDetectEeprom(VekAdapterHandle handle);
void _VekTervoDetermineEepromType(VekAdapterHandle handle);
bool _VekTervoAreStoredSettingsWorkable(VekAdapterHandle handle);
bool _VekTervoDoesEepromAccessWork(VekAdapterHandle handle);
void _VekTervoSetEepromMode(VekAdapterHandle handle, uint16_t addressBits);
VekStatus _VekTervoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
VekStatus _VekTervoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value);
VekStatus _VekTervoReadEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                      uint16_t* buffer);
VekStatus _VekTervoWriteEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                       uint16_t* buffer);
VekStatus _VekTervoCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord);
VekStatus _VekTervoCalculateEepromSizeWordEx(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t imageWords, uint16_t* sizeWord);
VekStatus _VekTervoUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t imageWords, uint8_t* changed);
VekStatus _VekTervoVerifyEepromSizeWord(VekAdapterHandle handle);
VekStatus _VekTervoValidateEepromChecksum(VekAdapterHandle handle);
VekStatus _VekTervoCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekTervoUpdateEepromChecksum(VekAdapterHandle handle);
bool _VekTervoVerifyEepromChecksum(VekAdapterHandle handle);
VekStatus _VekTervoEvaluateEepromManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                                   uint32_t imageWords, uint8_t update);
VekStatus _VekTa04CalculateSmbusAsf2Crc(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t imageWords, uint16_t* section,
                                        uint32_t pointerOffset, uint8_t* crc,
                                        uint16_t* sectionStart);
VekStatus _VekTa04EvaluateSmbusAsf2Crc(VekAdapterHandle handle, uint16_t* image,
                                       uint32_t imageWords, uint16_t* section,
                                       uint32_t pointerOffset, uint8_t update);
uint32_t _VekTervoGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size);
VekStatus _VekTervoGetEepromVersion(VekAdapterHandle handle, char* text);
VekStatus _VekTervoReadETrackId(VekAdapterHandle handle, uint32_t* id);
VekStatus _VekTervoWriteETrackId(VekAdapterHandle handle, uint32_t id);
uint8_t _VekTervoIsEepromWordPointer(VekAdapterHandle handle, uint32_t word);
uint32_t _VekTervoGetLanPort(VekAdapterHandle handle);
bool _VekTervoGetLanFuncSelect(VekAdapterHandle handle);
void _VekTervoFillEepromInfo(VekAdapterHandle handle);
VekStatus _VekTervoReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t kind,
                                            uint8_t* address);
VekStatus _VekTervoWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t kind,
                                           uint8_t* address);
VekStatus _VekTervoReadMacAddressByIndex(VekAdapterHandle handle, uint32_t kind, uint8_t* address,
                                         uint32_t index);
VekStatus _VekTervoGetSerialMacAddressLocation(VekAdapterHandle handle, uint16_t* image,
                                               uint32_t imageWords, uint32_t* location,
                                               bool* found);
VekStatus _VekTervoReadSerialMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekTervoWriteSerialMacAddress(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t imageWords, uint8_t* address);
VekStatus _VekTervoWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t imageWords);
VekStatus _VekTervoWriteFirmwarePointersToImage(VekAdapterHandle handle, uint16_t* image,
                                                uint32_t imageWords);
VekStatus _VekTervoFitProtectedBlocksToImage(VekAdapterHandle handle, TervoProtectedBlock* current,
                                             uint16_t* rowCount, uint16_t* image,
                                             uint32_t imageWords);
VekStatus _VekTervoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t imageWords,
                                    uint8_t keepImageMacAddresses, uint16_t* current);
VekStatus _VekTervoWriteSharedEepromImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t imageWords, uint8_t keepImageMacAddresses,
                                          uint8_t skipFirmwarePointers, uint16_t* current);
// The slot's generic parameters: first the current contents, value the mode
// mask, second a protected-block list the operation takes over, word its
// row count.
VekStatus _VekTervoWriteEepromImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t imageWords, uint8_t write, void* current,
                                              uint32_t modeMask, void* list, uint16_t rowCount);
VekStatus _VekTervoWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t imageWords, uint8_t keepImageMacAddresses,
                                            uint16_t* target, uint32_t targetWords);
VekStatus _VekTervoGetOriginalETrackIdOffset(uint32_t* offset);

// MAC address kinds of the EEPROM MAC-address operations.
#define TERVO_MAC_KIND_LAN 0u
#define TERVO_MAC_KIND_SAN 1u
#define TERVO_MAC_KIND_SERIAL 5u
#define TERVO_MAC_KIND_ALTERNATE 6u

// The source name module 3 gives its allocations. Every block the module
// allocates goes through these two, which keep count of the blocks held.
#define TERVO_SOURCE "../adapters/module3/tervo_i"
#define TERVO_ALLOCATE(size) _VekTervoAllocate((size), __LINE__)
#define TERVO_FREE(block) _VekTervoFree((block), __LINE__)
void* _VekTervoAllocate(uint32_t size, int line);
void _VekTervoFree(void* block, int line);
// Blocks module 3 allocated and has not freed.
extern int32_t Global_TervoBlocksHeld;

/* ------------------------------------------------------------------------ */
/* Time sync, IPsec, MACsec, test headers and the offload defaults          */
/* ------------------------------------------------------------------------ */

// One IPsec security association as module 3 lays out the framework's
// 56-byte record.
struct TervoIpSecSa {
  uint32_t Key[4];
  uint32_t Salt;
  uint32_t Address[4];  // network byte order
  uint32_t Spi;
  uint32_t Mode;  // 0 none; 1 and 2 set the key entry's mode bits
  uint8_t Reserved44[8];
  uint8_t Delete;  // 1: remove this association
  uint8_t Ipv6;
  uint8_t Reserved54[2];
};
static_assert(sizeof(TervoIpSecSa) == 56, "an IPsec association is 56 bytes");

// Module 3's MACsec parameters in the framework's block.
struct TervoMacSecParams {
  uint32_t RxSciLow;
  uint32_t RxSciHigh;  // bits 15:0
  uint32_t TxKey[4];
  uint32_t RxKey[4];
  uint32_t Reserved40[4];
  uint32_t TxPacketNumber;
  uint32_t TxPacketNumberNext;
  uint32_t TxSaSelect;  // 2 selects the second Tx association
  uint32_t RxSaValid;
  uint32_t RxAssociationNumber;  // bits 1:0
  uint32_t Reserved76[3];
  uint32_t TxControlUpper;  // 24 bits, the Tx control register's bits 31:8
  uint32_t RxSciPort;
  uint32_t RxValidationMode;  // bits 1:0
  uint32_t TxMode;            // bits 1:0
  uint8_t TxFlag;
  uint8_t RxFlag6;
  uint8_t RxFlag7;
  uint8_t LeaveUnconfigured;
};
static_assert(sizeof(TervoMacSecParams) <= sizeof(MacSecParams), "fits the framework's block");

// The key pattern the MACsec defaults put in every key word; a setting of
// the library that a program may change before opening adapters. It is
// never printed.
extern uint32_t Global_TervoMacSecTestKeyPattern;

VekStatus _VekTervoTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekTervoTimesyncSetSystemTime(VekAdapterHandle handle, uint64_t time);
VekStatus _VekTervoTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekTervoTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekTervoTimesyncClearTxPacketTimestamp(VekAdapterHandle handle);
VekStatus _VekTervoTimesyncClearRxPacketTimestamp(VekAdapterHandle handle);
VekStatus _VekTervoTimesyncGetRxTimestampSequenceId(VekAdapterHandle handle, uint32_t* sequenceId);
VekStatus _VekTervoTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t period,
                                                   int64_t error);
VekStatus _VekTervoTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment);
VekStatus _VekTervoTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t period,
                                            int32_t exponent);
VekStatus _VekTervoCheckValidTimeStamp(VekAdapterHandle handle);
VekStatus _VekTervoSetupTimeSyncDefaults(VekAdapterHandle handle);
VekStatus _VekTervoSetupTimeSyncOffload(VekAdapterHandle handle, uint8_t loadDefaults,
                                        uint8_t enable);
VekStatus _VekTervoSetupMacSecDefaults(VekAdapterHandle handle);
VekStatus _VekTervoSetupMacSecOffload(VekAdapterHandle handle, uint8_t loadDefaults,
                                      uint8_t enable);
VekStatus _VekTervoEnableCtsSiaHeader(VekAdapterHandle handle, uint32_t selector, uint8_t enable);
VekStatus _VekTervoGetCtsSiaHeaderInfo(VekAdapterHandle handle, uint32_t selector, uint32_t* first,
                                       uint32_t* second, uint32_t* a, uint32_t* b, uint32_t* c);
VekStatus _VekTervoUpdateSiaHeaderInfo(VekAdapterHandle handle, uint32_t first, uint32_t second);
VekStatus _VekTervoSetupCmTagOffload(VekAdapterHandle handle, uint8_t enable);

// The table commands and the updates built on them: VEK_TIMEOUT_ERROR for a
// command that never completed.
VekStatus _VekTervoIpSecLoadTxSaTableEntry(VekAdapterHandle handle, uint32_t index);
VekStatus _VekTervoIpSecStoreTxSaTableEntry(VekAdapterHandle handle, uint32_t index);
// Table select 2 (IP), 4 (SPI) or 6 (key), as bits 2:1 of the index register.
VekStatus _VekTervoIpSecLoadRxSaTableEntry(VekAdapterHandle handle, uint32_t index, uint32_t table);
VekStatus _VekTervoIpSecStoreRxSaTableEntry(VekAdapterHandle handle, uint32_t index,
                                            uint32_t table);
VekStatus _VekTervoIpSecUpdateTxSaTable(VekAdapterHandle handle, uint32_t index);
VekStatus _VekTervoIpSecUpdateHwRxSpiTable(VekAdapterHandle handle, const TervoIpSecSa* sa,
                                           uint32_t index);
VekStatus _VekTervoIpSecUpdateHwRxKeyTable(VekAdapterHandle handle, const TervoIpSecSa* sa,
                                           uint32_t index, uint8_t remove);
uint32_t _VekTervoIpSecGetAvailableSpiTableEntry(VekAdapterHandle handle);
VekStatus _VekTervoIpSecAddRxSaTableEntry(VekAdapterHandle handle, uint32_t* ipCount,
                                          TervoIpSecSa* sa);
VekStatus _VekTervoIpSecDeleteRxSaTableEntry(VekAdapterHandle handle, uint32_t* ipCount,
                                             TervoIpSecSa* sa);
void _VekTervoIpSecSetEnableBit(VekAdapterHandle handle, uint8_t transmit, uint8_t receive);
VekStatus _VekTervoIpSecDeleteAllSaInHw(VekAdapterHandle handle);
uint32_t _VekTervoGetUsedSaCount(VekAdapterHandle handle);
VekStatus _VekTervoSetupIpSecOffload(VekAdapterHandle handle, uint8_t loadDefaults, uint8_t enable);

/* ------------------------------------------------------------------------ */
/* Filters, RSS, DCB, link modes, PF mail                                   */
/* ------------------------------------------------------------------------ */

// One 5-tuple filter of the caller's array (20 bytes).
struct TervoTupleFilter {
  uint32_t SourceAddress;  // network order
  uint32_t DestinationAddress;
  uint16_t SourcePort;
  uint16_t DestinationPort;
  uint8_t Protocol;  // bits 1:0
  uint8_t Queue;     // bits 6:0
  uint8_t Mask;      // bits 4:0
  uint8_t Priority;  // bits 2:0
  uint8_t PoolMask;  // 1 sets the control register's bit 31
  uint8_t Action;    // 0 program, 1 disable, other values leave the filter
  uint8_t Reserved18[2];
};
static_assert(sizeof(TervoTupleFilter) == sizeof(TupleFilter), "a 5-tuple filter is 20 bytes");

#define TERVO_TUPLE_FILTERS 128u
// Byte 10 of the 5-tuple block: disable every filter first.
#define TERVO_TUPLE_DISABLE_ALL(params) ((params).Bytes8[2])

VekStatus _VekTervoSetupTupleFilters(VekAdapterHandle handle, uint8_t mode);
VekStatus _VekTervoSetupTupleDefaults(VekAdapterHandle handle);
void _VekTervoDisable5TupleFilter(VekAdapterHandle handle, uint32_t index);
// The flow-director filters of the offload mode (the flow director's code).
VekStatus _VekTervoSetupFDFilters(VekAdapterHandle handle, uint8_t mode);
// Removes the filter of a flow record (perfect: its bucket hash and index).
VekStatus _VekTervoDisableFDFilter(VekAdapterHandle handle, TervoAtrInput* input, uint32_t index,
                                   uint8_t perfect);
VekStatus _VekTervoEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable);
VekStatus _VekTervoEnableRxFcoeFiltering(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetLegacyRxFcoeFiltering(VekAdapterHandle handle, uint8_t legacy);
VekStatus _VekTervoEnableDoubleVlanTag(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters);
VekStatus _VekTervoClearWakeUpStatus(VekAdapterHandle handle);
VekStatus _VekTervoGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status);
VekStatus _VekTervoSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoStartInterruptThrottleTimer(VekAdapterHandle handle, uint32_t vector,
                                               uint32_t interval);
void _VekTervoSetupRssRedirectionTable(VekAdapterHandle handle);
VekStatus _VekTervoSetupRss(VekAdapterHandle handle, uint8_t enable);
uint32_t _VekTervoGetQueueFromRDTable(VekAdapterHandle handle, uint32_t entry);
uint8_t _VekTervoCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue);
// The configuration is a u32 that receives the traffic-class count (8).
VekStatus _VekTervoTa01SetHwDcbArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                    void* configuration);
VekStatus _VekTervoTa02SetHwDcbArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                    void* configuration);
uint32_t _VekTervoGetLinkMode(VekAdapterHandle handle);
VekStatus _VekTervoSetLinkMode(VekAdapterHandle handle, uint32_t code);
VekStatus _VekTervoGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* codes, uint32_t* count);
// A mailbox message: {u16 VF number; u16 size in 32-bit words; the words}.
VekStatus _VekTervoSendPhysicalFunctionMail(VekAdapterHandle handle, void* message);
VekStatus _VekTervoRcvPhysicalFunctionMail(VekAdapterHandle handle, void* message);
uint32_t _VekTervoGetNumOfSupportedVfs(VekAdapterHandle handle);
VekStatus _VekTervoSetMacAddress(VekAdapterHandle handle, uint32_t entry, uint8_t* address);
// side 1: the transmit cache (after the receive one); 0: the receive cache.
VekStatus _VekTervoGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                           uint32_t* end);
VekStatus _VekTervoUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context);
VekStatus _VekTa05ConfigureVxlanUdpPort(VekAdapterHandle handle, uint16_t port);

/* ------------------------------------------------------------------------ */
/* Test offloads, receive filters                                           */
/* ------------------------------------------------------------------------ */

// Fills the offload fields of a transmit data descriptor and its context
// descriptor (four dwords each; either may be NULL) for the current offload
// mode and packet context; *needsContext says whether the context
// descriptor goes on the ring.
VekStatus _VekTervoSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue, uint32_t* data,
                                        uint32_t* context, uint8_t* needsContext);
VekStatus _VekTervoSetupSctpCrcOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                             uint32_t* context);
VekStatus _VekTervoSetupIpSecInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context);
VekStatus _VekTervoSetupMacSecInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context);
VekStatus _VekTervoSetupTimeSyncInDesc(VekAdapterHandle handle, uint32_t* data, uint32_t* context);
VekStatus _VekTervoSetupCmTagOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                           uint32_t* context);
VekStatus _VekTervoSetupFcoeCrcOffloadInDesc(VekAdapterHandle handle, uint32_t* data,
                                             uint32_t* context);
// Checks of an advanced received descriptor (four dwords): each adds its
// result to *status, or answers 0xC86A0005 when it does not apply.
VekStatus _VekTervoCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      const uint32_t* descriptor, uint32_t* status);
VekStatus _VekTervoCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       const uint32_t* descriptor, uint32_t* status);
VekStatus _VekTervoCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    const uint32_t* descriptor, uint32_t* status);
VekStatus _VekTervoEnableTsoOffloadMode(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoEnableTxChecksumOffloadMode(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoEnableRscOffloadMode(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetupFcoeCrcOffload(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetOffloadMode(VekAdapterHandle handle, uint32_t mode);
uint8_t _VekTervoIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId);
VekStatus _VekTervoSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekTervoSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekTervoTa01EnableRoundRobinTxQueue(VekAdapterHandle handle);
VekStatus _VekTervoTa02EnableRoundRobinTxQueue(VekAdapterHandle handle);
