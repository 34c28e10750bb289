// Module 5's adapter layer: the private block of a family Quarn adapter,
// its test-traffic queue records and the operations the adapter layer's
// files share. Private to module 5.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "vek/adapters/module5/shared/quarn_hw.h"
#include "vek/adapters/module5/shared/quarn_lan_hmc.h"
#include "vek/src/adapter/operation_rows.h"
#include "vek/src/linux/library/os_services.h"

#define QUARN_TXRX_SOURCE "../adapters/module5/quarn_txrx"

/* ------------------------------------------------------------------------ */
/* Test-traffic queue records                                               */
/* ------------------------------------------------------------------------ */

// One transmit queue (72 bytes; copied out whole by GetTxControlStructure).
struct QuarnTxControlStructure {
  uint64_t RingPhysical;
  void* Ring;      // DMA memory; NULL: no ring
  void* Prepared;  // 16 bytes per descriptor, filled by the packet loader
  uint32_t Count;  // a multiple of 8
  uint32_t Spare1;
  uint32_t NextToFill;
  uint32_t FreeResources;
  uint32_t Spare2;
  uint32_t Spare3;
  uint32_t* BufferMap;  // pool buffer index per descriptor, 0xFFFFFFFF none
  uint64_t HeadWritebackPhysical;
  void* HeadWriteback;  // 4 bytes of DMA memory, 16-byte aligned
};

// One receive queue (72 bytes). The count is in 16-byte units: a ring of
// 32-byte descriptors holds half as many descriptors, descriptor i using
// units 2i and 2i + 1 and buffer 2i.
struct QuarnRxControlStructure {
  uint64_t RingPhysical;
  void* Ring;
  void* SaveArea;  // a descriptor's last contents, 16 bytes per unit
  uint32_t Count;
  uint32_t NextToExamine;
  uint32_t FoundResources;
  uint64_t* BufferPhysical;
  void** Buffers;  // DMA memory
  uint32_t BufferCount;
  uint32_t LastTail;  // the last value written to the tail register
  uint32_t Unused;
  uint32_t DescriptorType;  // 0 16 bytes, 1 32 bytes
};

static_assert(sizeof(QuarnTxControlStructure) == 72, "a transmit queue record is 72 bytes");
static_assert(sizeof(QuarnRxControlStructure) == 72, "a receive queue record is 72 bytes");

/* ------------------------------------------------------------------------ */
/* The private block                                                        */
/* ------------------------------------------------------------------------ */

#define QUARN_STATISTICS_COUNTERS 102

struct QuarnStatistics {
  uint64_t Current[QUARN_STATISTICS_COUNTERS];
  uint64_t Baseline[QUARN_STATISTICS_COUNTERS];
};

// The RDMA blocks: only allocated and freed.
struct QuarnRdmaHardware {
  void* Reserved;
  AdapterStructure* Adapter;
  uint8_t Bytes[48];
};
struct QuarnRdmaControl {
  QuarnRdmaHardware* Hardware;
  uint8_t Bytes[56];
};

// Module 5's private block (the adapter's module block). The fields the
// hardware layer shares (queue pair counts, AQ-initialised flag, element
// ids, the direct-register-access flag, which is the debug-firmware flag)
// live in Hw.shared.
struct QuarnAdapterInterface {
  QuarnHw Hw;
  QuarnRdmaControl* Rdma;
  uint32_t CurrentTxQueue;
  uint32_t CurrentRxQueue;
  uint32_t BaseQueue;  // the PF's first absolute queue (0x1C0400 bits 10:0)
  QuarnStatistics Statistics;
  QuarnTxControlStructure* TxControl;
  QuarnRxControlStructure* RxControl;
  uint8_t Qa05FlashSized;  // the qa05 flash size was discovered (debug firmware)
  uint8_t AqUp;            // this module holds the AQ initialised
  uint8_t LoopbackActive;  // the switch loopback is on
  uint8_t HighSpeedLink;   // bit 9 of the advertised speeds at Tx/Rx set-up
  uint32_t ToolsAqUseCount;
  // Read holds of the NVM taken inside one another: only the outermost
  // takes the ownership and gives it back.
  uint32_t NvmReadHoldDepth;
  uint8_t* SwitchConfig;  // header + reported elements
  uint32_t SwitchConfigSize;
  QuarnFilterControlSettings FilterControl;
  QuarnVsiContext Vsi;  // the main VSI as read and updated over the AQ
  uint16_t MacSeid;
  uint16_t PfSeid;
  uint16_t LoopbackSeid;  // the loopback switch element (VEB)
  uint16_t LoopbackUplinkSeid;
  uint32_t VsiSeid;  // for filter commands
  uint32_t InterruptVector;
  uint8_t SwitchConfigKnown;
  uint8_t VlanFilterEnabled;
  uint8_t StructureTransition;  // a flat/structured transition is running
  uint32_t BankIndication;      // after a module 13 write: 1 power cycle, 2 reboot
  // The PHY-control value the MAC loopback replaced (per adapter).
  uint32_t SavedPhyControl;
  uint8_t PhyControlSaved;
  uint8_t NvmSlowCompletion;  // NVM completion waits take the long time-out
  QuarnLanHmcInfo LanHmc;
};

static inline QuarnAdapterInterface* QuarnInterfaceOf(AdapterStructure* adapter) {
  return adapter != nullptr ? static_cast<QuarnAdapterInterface*>(adapter->ModuleBlock) : nullptr;
}

/* ------------------------------------------------------------------------ */
/* Shared helpers of the adapter layer                                      */
/* ------------------------------------------------------------------------ */

// MacTypes of module 5.
#define QUARN_MACTYPE_QA01 0x50001ull
#define QUARN_MACTYPE_QA01_VF 0x50064ull
#define QUARN_MACTYPE_QA04 0x50003ull

// Firmware 6 or later (firmware version from the flash, major in the upper
// half).
#define QUARN_FW_6 0x5FFFFu

#define QUARN_ALLOCATE(size) _VekAllocateMemory((size), QUARN_TXRX_SOURCE, __LINE__)
#define QUARN_FREE(block) _VekFreeMemory((block), QUARN_TXRX_SOURCE, __LINE__)

bool QuarnDebugFirmware(AdapterStructure* adapter);
bool QuarnDriverConnected(AdapterStructure* adapter);
// The hardware-code status of a send mapped to the library's.
VekStatus QuarnAqStatus(QuarnStatus status);

// The tools queue held around firmware commands. Finish gives it back and
// returns the first failure of the call's result and the release; on an
// early return (a failure that is the call's result) the destructor gives
// it back.
class QuarnToolsQueue {
 public:
  explicit QuarnToolsQueue(VekAdapterHandle handle)
      : handle_(handle), status_(_VekQuarnAquireToolsAq(handle)) {}
  ~QuarnToolsQueue() {
    // Teardown of an early return: the call's own status is its result.
    if (status_ == VEK_SUCCESS && !finished_) (void)_VekQuarnEndToolsAqUse(handle_);
  }
  QuarnToolsQueue(const QuarnToolsQueue&) = delete;
  QuarnToolsQueue& operator=(const QuarnToolsQueue&) = delete;
  VekStatus status() const { return status_; }
  VekStatus Finish(VekStatus result) {
    if (status_ != VEK_SUCCESS || finished_) return result;
    finished_ = true;
    return _VekFirstFailure(result, _VekQuarnEndToolsAqUse(handle_));
  }

 private:
  VekAdapterHandle handle_;
  VekStatus status_;
  bool finished_ = false;
};

// The read ownership of the NVM held across several word reads: a hold
// taken inside another (a word read inside a multi-word read) neither takes
// nor gives back the ownership; the outermost one does both.
VekStatus _VekQuarnHoldNvmForReading(VekAdapterHandle handle);
VekStatus _VekQuarnEndNvmReadHold(VekAdapterHandle handle);

// module5.cpp (entry points, MAC type)
uint32_t _VekQuarnGetMacTypeFromPci(const uint8_t* header);
uint8_t _VekIsProQuarnDevice(const uint8_t* header);
uint8_t _VekQuarnSetMacTypeFromPci(AdapterStructure* adapter);

// quarn_i.cpp (set-up, start, stop, resets, release)
VekStatus _VekQuarnInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekQuarnReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekQuarnStartAdapter(VekAdapterHandle handle);
VekStatus _VekQuarnStopAdapter(VekAdapterHandle handle);
VekStatus _VekQuarnResetAdapter(VekAdapterHandle handle);
VekStatus _VekQuarnResetAdapterEx(VekAdapterHandle handle, uint32_t resetType);
VekStatus _VekQuarnResetAdapterHw(VekAdapterHandle handle, uint32_t resetType);
VekStatus _VekQuarnWaitForResetCompletion(VekAdapterHandle handle);

// quarn_osdep.cpp (admin queue)
VekStatus _VekQuarnBaseDriverExecuteAqCommand(VekAdapterHandle handle, AdminQDescriptor* desc,
                                              void* buffer, uint16_t* bufferSize,
                                              uint8_t waitAgain);
VekStatus _VekQuarnInitializeAdminQ(VekAdapterHandle handle, uint32_t entries);
VekStatus _VekQuarnShutdownAdminQ(VekAdapterHandle handle);
VekStatus _VekQuarnSendAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                                 uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                                 uint8_t async);
VekStatus _VekQuarnClearSendAdminQ(VekAdapterHandle handle);
VekStatus _VekQuarnReceiveAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                                    uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                                    uint32_t* pending);
VekStatus _VekQuarnResetAdminQ(VekAdapterHandle handle);
VekStatus _VekQuarnInitializeControlQ(VekAdapterHandle handle, uint32_t kind, uint32_t entries);
VekStatus _VekQuarnShutdownControlQ(VekAdapterHandle handle, uint32_t kind);
VekStatus _VekQuarnSendControlQCmd(VekAdapterHandle handle, uint32_t kind,
                                   AdminQDescriptor* descriptor, uint32_t descriptorSize,
                                   void* buffer, uint32_t bufferSize, uint8_t async);
VekStatus _VekQuarnClearSendControlQ(VekAdapterHandle handle, uint32_t kind);
VekStatus _VekQuarnReceiveControlQCmd(VekAdapterHandle handle, uint32_t kind,
                                      AdminQDescriptor* descriptor, uint32_t descriptorSize,
                                      void* buffer, uint32_t bufferSize, uint32_t* pending);
uint8_t _VekQuarnIsControlQSupported(VekAdapterHandle handle, uint32_t kind);

// quarn_eeprom.cpp (shadow RAM, checksums, NVM ownership, the OS driver)
uint32_t _VekQuarnGetFlashProgrammingMode(VekAdapterHandle handle);
VekStatus _VekQuarnBaseDriverGetDriverStatus(VekAdapterHandle handle);
VekStatus _VekQuarnBaseDriverWaitForDriverReadiness(VekAdapterHandle handle, uint32_t timeoutMs,
                                                    uint32_t stepUs);
VekStatus _VekQuarnBaseDriverStopTransaction(VekAdapterHandle handle, uint8_t moduleId);

// quarn_i.cpp
void _VekQuarnGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device,
                               uint64_t* virtualAddress, uint64_t* physicalAddress);
VekStatus _VekQuarnGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device);
VekStatus _VekQuarnInitializeAdapterAq(AdapterStructure* adapter);
VekStatus _VekQuarnInitializeAdapterTxRx(AdapterStructure* adapter);
VekStatus _VekQuarnInitializeVariablesForBaseDriverMode(AdapterStructure* adapter);

// module5_branding.cpp: the rows of Global_Module5AdapterLookupTable.
extern const uint32_t Global_Module5AdapterLookupRows;

// quarn_i_functions.cpp: the operation-table filler. The flags decide the
// register-access choice only; everything else comes from the record.
void _VekQuarnFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags);

// What the filler looks at, and the filling itself from given inputs (the
// tests compare its outcome for each combination of inputs).
struct QuarnFillInputs {
  uint32_t flagsArgument = 0;
  uint32_t storedFlags = 0;
  bool driverless = false;
  bool driverConnected = false;
  uint16_t deviceId = 0;
  uint64_t macType = 0;
  uint32_t flashMode = 0;
  bool debugFirmware = false;
};
void QuarnFillOperationTables(const QuarnFillInputs& inputs, AdapterStructure* adapter,
                              uint32_t* phyNvmType);
// The rows the filler applies in order (vek/src/adapter/operation_rows.h).
extern const VekOperationRow Global_QuarnOperationRows[];
extern const size_t Global_QuarnOperationRowCount;

// The module's operations, typed as their slots. The function types are
// spelt out from the slot list (not derived from the pointers through a
// template), so that a status result keeps its must-check type.
namespace quarn_slot {
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  typedef ret operation params;
#include "vek_adapter_slots.def"
#undef VEK_SLOT
typedef VekStatus EnableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);
typedef VekStatus DisableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);
typedef VekStatus GetOriginalETrackIdOffset(uint32_t* offset);
typedef VekStatus PreserveFeatureConfig(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount);
}  // namespace quarn_slot
#define QUARN_OPERATION(name, operation)                                                       \
  extern quarn_slot::operation name;                                                           \
  static_assert(std::is_same_v<quarn_slot::operation*, decltype(AdapterFunctions::operation)>, \
                "slot type");
#define QUARN_PRIVATE_OPERATION(name, operation)                                            \
  extern quarn_slot::operation name;                                                        \
  static_assert(                                                                            \
      std::is_same_v<quarn_slot::operation*, decltype(AdapterPrivateFunctions::operation)>, \
      "private slot type");
QUARN_OPERATION(_VekQuarnInitializeAdapter, InitializeAdapter)
QUARN_OPERATION(_VekQuarnReleaseAdapter, ReleaseAdapter)
QUARN_OPERATION(_VekQuarnStartAdapter, StartAdapter)
QUARN_OPERATION(_VekQuarnStopAdapter, StopAdapter)
QUARN_OPERATION(_VekQuarnResetAdapter, ResetAdapter)
QUARN_OPERATION(_VekQuarnResetAdapterEx, ResetAdapterEx)
QUARN_OPERATION(_VekQuarnToggleAdapterLed, ToggleAdapterLed)
QUARN_OPERATION(_VekQuarnBlinkAdapterLeds, BlinkAdapterLed)
QUARN_OPERATION(_VekQuarnGetAdapterFamily, GetAdapterFamily)
QUARN_OPERATION(_VekQuarnGetRegisterSetAddress, GetRegisterSetAddress)
QUARN_OPERATION(_VekQuarnReadMacRegister32, ReadMacRegister32)
QUARN_OPERATION(_VekQuarnWriteMacRegister32, WriteMacRegister32)
QUARN_OPERATION(_VekQuarnGetFirmwareStatus, GetFirmwareStatus)
QUARN_OPERATION(_VekQuarnGetFirmwareVersion, GetFirmwareVersion)
QUARN_OPERATION(_VekQuarnGetMsixMemorySize, GetMsixMemorySize)
QUARN_OPERATION(_VekQuarnGetQueueFromRDTable, GetQueueFromRDTable)
QUARN_OPERATION(_VekQuarnGetLanPort, GetLanPort)
QUARN_OPERATION(_VekQuarnValidateImageForUpdate, ValidateImageForUpdate)
QUARN_OPERATION(_VekQuarnIsPciCsrSupported, IsPciCsrSupported)
QUARN_OPERATION(_VekQuarnInitializeAdminQ, InitializeAdminQ)
QUARN_OPERATION(_VekQuarnShutdownAdminQ, ShutdownAdminQ)
QUARN_OPERATION(_VekQuarnSendAdminQCmd, SendAdminQCmd)
QUARN_OPERATION(_VekQuarnClearSendAdminQ, ClearSendAdminQ)
QUARN_OPERATION(_VekQuarnReceiveAdminQCmd, ReceiveAdminQCmd)
QUARN_OPERATION(_VekQuarnAddUdpTunnel, AddUdpTunnel)
QUARN_OPERATION(_VekQuarnDelUdpTunnel, DelUdpTunnel)
QUARN_OPERATION(_VekQuarnRunOemPostUpdate, RunOemPostUpdate)
QUARN_OPERATION(_VekQuarnWriteNvmFeatureConfig, WriteNvmFeatureConfig)
QUARN_OPERATION(_VekQuarnReadNvmFeatureConfig, ReadNvmFeatureConfig)
QUARN_OPERATION(_VekQuarnWriteNvmImmediateFields, WriteNvmImmediateFields)
QUARN_OPERATION(_VekQuarnReadNvmImmediateFields, ReadNvmImmediateFields)
QUARN_OPERATION(_VekQuarnSendControlQCmd, SendControlQCmd)
QUARN_OPERATION(_VekQuarnInitializeControlQ, InitializeControlQ)
QUARN_OPERATION(_VekQuarnShutdownControlQ, ShutdownControlQ)
QUARN_OPERATION(_VekQuarnClearSendControlQ, ClearSendControlQ)
QUARN_OPERATION(_VekQuarnReceiveControlQCmd, ReceiveControlQCmd)
QUARN_OPERATION(_VekQuarnIsControlQSupported, IsControlQSupported)
QUARN_OPERATION(_VekQuarnBaseDriverWriteNvmFeatureConfig, WriteNvmFeatureConfig)
QUARN_OPERATION(_VekQuarnBaseDriverReadNvmFeatureConfig, ReadNvmFeatureConfig)
QUARN_OPERATION(_VekQuarnBaseDriverWriteNvmImmediateFields, WriteNvmImmediateFields)
QUARN_OPERATION(_VekQuarnBaseDriverReadNvmImmediateFields, ReadNvmImmediateFields)
QUARN_OPERATION(_VekQuarnReadPhyRegister16, ReadPhyRegister16)
QUARN_OPERATION(_VekQuarnWritePhyRegister16, WritePhyRegister16)
QUARN_OPERATION(_VekQuarnGetPhyId, GetPhyId)
QUARN_OPERATION(_VekQuarnGetPhyAddress, GetPhyAddress)
QUARN_OPERATION(_VekQuarnSetPhyAddress, SetPhyAddress)
QUARN_OPERATION(_VekQuarnFakeAcquirePhyFlashOwnership, AcquirePhyFlashOwnership)
QUARN_OPERATION(_VekQuarnFakeReleasePhyFlashOwnership, ReleasePhyFlashOwnership)
QUARN_OPERATION(_VekQuarnBlinkAdapterExternalPhyLed, BlinkAdapterLed)
QUARN_OPERATION(_VekQuarnCortinaReadPhyRegister16Ex, ReadPhyRegister16Ex)
QUARN_OPERATION(_VekQuarnCortinaWritePhyRegister16Ex, WritePhyRegister16Ex)
QUARN_OPERATION(_VekQuarnGetShadowRamSize, GetEepromSize)
QUARN_OPERATION(_VekQuarnGetEepromVersion, GetEepromVersion)
QUARN_OPERATION(_VekQuarnIsShadowRamWordAPointer, IsEepromWordPointer)
QUARN_OPERATION(_VekQuarnReadMacAddressFromEeprom, ReadMacAddressFromEeprom)
QUARN_OPERATION(_VekQuarnWriteMacAddressToEeprom, WriteMacAddressToEeprom)
QUARN_OPERATION(_VekQuarnWriteShadowRamImage, WriteEepromImage)
QUARN_OPERATION(_VekQuarnWriteShadowRamImageToBuffer, WriteEepromImageToBuffer)
QUARN_OPERATION(_VekQuarnWriteShadowRamImageKeepConfig, WriteEepromImageKeepConfig)
QUARN_OPERATION(_VekQuarnWriteSharedShadowRamImage, WriteSharedEepromImage)
QUARN_OPERATION(_VekQuarnReadETrackId, ReadETrackId)
QUARN_OPERATION(_VekQuarnWriteETrackId, WriteETrackId)
QUARN_OPERATION(_VekQuarnReadPartNumberString, ReadPartNumberString)
QUARN_OPERATION(_VekQuarnWriteShadowRam16, WriteEeprom16)
QUARN_OPERATION(_VekQuarnReadShadowRam16, ReadEeprom16)
QUARN_OPERATION(_VekQuarnReadShadowRamBuffer16, ReadEepromBuffer16)
QUARN_OPERATION(_VekQuarnVerifyShadowRamSwChecksum, ValidateEepromChecksum)
QUARN_OPERATION(_VekQuarnCalculateShadowRamSwChecksum, CalculateEepromChecksum)
QUARN_OPERATION(_VekQuarnReadMacAddressByIndex, ReadMacAddressFromEepromByIndex)
QUARN_OPERATION(_VekQuarnBlankFlashWriteMacAddressByIndex, WriteMacAddressToEepromByIndex)
QUARN_OPERATION(_VekQuarnBlankFlashUpdateChecksum, UpdateEepromChecksum)
QUARN_OPERATION(_VekQuarnWriteMacAddressByIndex, WriteMacAddressToEepromByIndex)
QUARN_OPERATION(_VekQuarnUpdateShadowRamSwChecksum, UpdateEepromChecksum)
QUARN_OPERATION(_VekQuarnBaseDriverWriteEeprom16, WriteEeprom16)
QUARN_OPERATION(_VekQuarnBaseDriverReadEeprom16, ReadEeprom16)
QUARN_OPERATION(_VekQuarnBaseDriverReadEepromBuffer16, ReadEepromBuffer16)
QUARN_OPERATION(_VekQuarnBaseDriverUpdateEepromChecksum, UpdateEepromChecksum)
QUARN_OPERATION(_VekQuarnBaseDriverWriteSharedEepromImage, WriteSharedEepromImage)
QUARN_OPERATION(_VekQuarnVerifyNvm, VerifyNvm)
QUARN_OPERATION(_VekQuarnBaseDriverVerifyShadowRamSwChecksum, ValidateEepromChecksum)
QUARN_OPERATION(_VekQuarnGetFlashProgrammingMode, GetFlashProgrammingMode)
QUARN_OPERATION(_VekQuarnReadFlash32, ReadFlash32)
QUARN_OPERATION(_VekQuarnReadFlash16, ReadFlash16)
QUARN_OPERATION(_VekQuarnReadFlash8, ReadFlash8)
QUARN_OPERATION(_VekQuarnReadFlashImage, ReadFlashImage)
QUARN_OPERATION(_VekQuarnGetFlashSize, GetFlashSize)
QUARN_OPERATION(_VekQuarnGetFlashChipId, GetFlashChipId)
QUARN_OPERATION(_VekQuarnGetFlashInfoStructure, GetFlashInfoStructure)
QUARN_OPERATION(_VekQuarnAcquireFlashOwnership, AcquireFlashOwnership)
QUARN_OPERATION(_VekQuarnReleaseFlashOwnership, ReleaseFlashOwnership)
QUARN_OPERATION(_VekQuarnIsAnvmSupported, IsAnvmSupported)
QUARN_OPERATION(_VekQa05GetFlashSize, GetFlashSize)
QUARN_OPERATION(_VekQa05EraseFlashImage, EraseFlashImage)
QUARN_OPERATION(_VekQa05WriteFlashImage, WriteFlashImage)
QUARN_OPERATION(_VekQa05WriteFlashImageEx, WriteFlashImageEx)
QUARN_OPERATION(_VekQuarnEraseFlashImage, EraseFlashImage)
QUARN_OPERATION(_VekQuarnWriteFlashImage, WriteFlashImage)
QUARN_OPERATION(_VekQuarnWriteFlashImageEx, WriteFlashImageEx)
QUARN_OPERATION(_VekQuarnWriteFlash32, WriteFlash32)
QUARN_OPERATION(_VekQuarnWriteFlash16, WriteFlash16)
QUARN_OPERATION(_VekQuarnWriteFlash8, WriteFlash8)
QUARN_OPERATION(_VekQuarnEraseFlashRegion, EraseFlashRegion)
QUARN_OPERATION(_VekQuarnWriteFlashRegion, WriteFlashRegion)
QUARN_OPERATION(_VekQuarnWriteFlashRegionEx, WriteFlashRegionEx)
QUARN_OPERATION(_VekQuarnIsFlashModuleSupported, IsFlashModuleSupported)
QUARN_OPERATION(_VekQuarnIsFlashModuleSigned, IsFlashModuleSigned)
QUARN_OPERATION(_VekQuarnGetFlashModuleSize, GetFlashModuleSize)
QUARN_OPERATION(_VekQuarnGetFlashModuleSizeFromBuffer, GetFlashModuleSizeFromBuffer)
QUARN_OPERATION(_VekQuarnGetModuleFromComboImage, GetModuleFromComboImage)
QUARN_OPERATION(_VekQuarnGetFlashModulePointerOffset, GetFlashModulePointerOffset)
QUARN_OPERATION(_VekQuarnGetFlashModuleOffset, GetFlashModuleOffset)
QUARN_OPERATION(_VekQuarnReadFlashModule, ReadFlashModule)
QUARN_OPERATION(_VekQuarnUpdateFlashModule, UpdateFlashModule)
QUARN_OPERATION(_VekQuarnWriteSharedFlashImageEx, WriteSharedFlashImageEx)
QUARN_OPERATION(_VekQuarnBaseDriverReadFlash32, ReadFlash32)
QUARN_OPERATION(_VekQuarnBaseDriverReadFlash16, ReadFlash16)
QUARN_OPERATION(_VekQuarnBaseDriverReadFlash8, ReadFlash8)
QUARN_OPERATION(_VekQuarnBaseDriverReadFlashImage, ReadFlashImage)
QUARN_OPERATION(_VekQuarnBaseDriverReadFlashModule, ReadFlashModule)
QUARN_OPERATION(_VekQuarnBaseDriverUpdateFlashModule, UpdateFlashModule)
QUARN_OPERATION(_VekQuarnBaseDriverAcquireFlashOwnership, AcquireFlashOwnership)
QUARN_OPERATION(_VekQuarnBaseDriverReleaseFlashOwnership, ReleaseFlashOwnership)
QUARN_OPERATION(_VekQa05BaseDriverDiscoverFlashSize, GetFlashSize)
QUARN_OPERATION(_VekQuarnBaseDriverGetFlashSize, GetFlashSize)
QUARN_OPERATION(_VekQuarnReadAltRam32, ReadAltRam32)
QUARN_OPERATION(_VekQuarnReadAltRam, ReadAltRam)
QUARN_OPERATION(_VekQuarnWriteAltRam32, WriteAltRam32)
QUARN_OPERATION(_VekQuarnWriteAltRam, WriteAltRam)
QUARN_OPERATION(_VekQuarnGetAltRamSize, GetAltRamSize)
QUARN_OPERATION(_VekQuarnGetLinkState, GetLinkState)
QUARN_OPERATION(_VekQuarnGetMediaType, GetMediaType)
QUARN_OPERATION(_VekQuarnGetLinkMode, GetLinkMode)
QUARN_OPERATION(_VekQuarnGetLinkCapabilities, GetLinkCapabilities)
QUARN_OPERATION(_VekQuarnResetLink, ResetLink)
QUARN_OPERATION(_VekQuarnSetLinkMode, SetLinkMode)
QUARN_OPERATION(_VekQuarnGetSupportedLinkMode, GetSupportedLinkModes)
QUARN_OPERATION(_VekQuarnGetLinkSettings, GetLinkSettings)
QUARN_OPERATION(_VekQuarnHasLinkChanged, HasLinkChanged)
QUARN_OPERATION(_VekQuarnSetPromiscuousMode, SetPromiscuousMode)
QUARN_OPERATION(_VekQuarnGetSupportedPhyLayerType, GetSupportedPhysicalLayerType)
QUARN_OPERATION(_VekQuarnSetLineLoopback, SetLineLoopback)
QUARN_OPERATION(_VekQuarnReadAdapterMacAddress, ReadAdapterMacAddress)
QUARN_OPERATION(_VekQuarnSetMacAddress, SetMacAddress)
QUARN_OPERATION(_VekQuarnSetStoreBadPacket, SetStoreBadPacket)
QUARN_OPERATION(_VekQuarnAllocateTransmitResources, AllocateTransmitResources)
QUARN_OPERATION(_VekQuarnAllocateReceiveResources, AllocateReceiveResources)
QUARN_OPERATION(_VekQuarnFreeTransmitResources, FreeTransmitResources)
QUARN_OPERATION(_VekQuarnFreeReceiveResources, FreeReceiveResources)
QUARN_OPERATION(_VekQuarnFreeReceiveResourcesPerQueue, ReleaseReceiveResourcesPerQueue)
QUARN_OPERATION(_VekQuarnMoveAndSetupRxResourcesToQueue, MoveAndSetupRxResourcesToQueue)
QUARN_OPERATION(_VekQuarnGetTxResourceAllocationAmount, GetTxResourceAllocationAmount)
QUARN_OPERATION(_VekQuarnGetRxResourceAllocationAmount, GetRxResourceAllocationAmount)
QUARN_OPERATION(_VekQuarnGetReceiveResourceCountOnQueue, GetReceiveResourceCountOnQueue)
QUARN_OPERATION(_VekQuarnGetTransmitDescriptorCountOnQueue, GetTransmitDescriptorCountOnQueue)
QUARN_OPERATION(_VekQuarnGetTxQueueCount, GetTxQueueCount)
QUARN_OPERATION(_VekQuarnGetRxQueueCount, GetRxQueueCount)
QUARN_OPERATION(_VekQuarnGetCurrentTxQueue, GetCurrentTxQueue)
QUARN_OPERATION(_VekQuarnGetCurrentRxQueue, GetCurrentRxQueue)
QUARN_OPERATION(_VekQuarnSetCurrentTxQueue, SetCurrentTxQueue)
QUARN_OPERATION(_VekQuarnSetCurrentRxQueue, SetCurrentRxQueue)
QUARN_OPERATION(_VekQuarnDisableRxQueue, DisableRxQueue)
QUARN_OPERATION(_VekQuarnIsQueueEnabled, IsQueueEnabled)
QUARN_OPERATION(_VekQuarnGetTxControlStructure, GetTxControlStructure)
QUARN_OPERATION(_VekQuarnGetRxControlStructure, GetRxControlStructure)
QUARN_OPERATION(_VekQuarnGetTxControlStructureForQueue, GetTxControlStructureForQueue)
QUARN_OPERATION(_VekQuarnGetRxControlStructureForQueue, GetRxControlStructureForQueue)
QUARN_OPERATION(_VekQuarnSetTransmitUnit, SetTransmitUnit)
QUARN_OPERATION(_VekQuarnSetReceiveUnit, SetReceiveUnit)
QUARN_OPERATION(_VekQuarnGetAdapterStatistics, GetAdapterStatistics)
QUARN_OPERATION(_VekQuarnUpdateTxRxStatistics, UpdateTxRxStatistics)
QUARN_OPERATION(_VekQuarnClearAdapterStatistics, ClearAdapterStatistics)
QUARN_OPERATION(_VekQuarnGetHwStatFailures, GetHwStatFailures)
QUARN_OPERATION(_VekQuarnUpdatePacketContextInfo, UpdatePacketContextInfo)
QUARN_OPERATION(_VekQuarnLoadPackets, LoadPackets)
QUARN_OPERATION(_VekQuarnTransmitPackets, TransmitPackets)
QUARN_OPERATION(_VekQuarnTransmitDataOnQueue, TransmitDataOnQueue)
QUARN_OPERATION(_VekQuarnTransmitDescriptorOnQueue, TransmitDescriptorOnQueue)
QUARN_OPERATION(_VekQuarnTransmitDataOnQueueAndConfirm, TransmitDataOnQueueAndConfirm)
QUARN_OPERATION(_VekQuarnTransmitDataAndDescriptorOnQueue, TransmitDataAndDescriptorOnQueue)
QUARN_OPERATION(_VekQuarnTransmitDataAndDescOnQueueAndConfirm, TransmitDataAndDescOnQueueAndConfirm)
QUARN_OPERATION(_VekQuarnReceiveDataOnQueue, ReceiveDataOnQueue)
QUARN_OPERATION(_VekQuarnReceiveDataAndDescriptorOnQueue, ReceiveDataAndDescriptorOnQueue)
QUARN_OPERATION(_VekQuarnCalculateMaxPacketSize, GetMaxPacketSize)
QUARN_OPERATION(_VekQuarnSetRxDescriptorType, SetRxDescriptorType)
QUARN_OPERATION(_VekQuarnGetRxDescriptorType, GetRxDescriptorType)
QUARN_OPERATION(_VekQuarnGetSupportedResourceMethods, GetSupportedResourceMethods)
QUARN_OPERATION(_VekQuarnSetResourceCalculationMethod, SetResourceCalculationMethod)
QUARN_OPERATION(_VekQuarnSetOffloadMode, SetOffloadMode)
QUARN_OPERATION(_VekQuarnInitOffloadCapabilities, InitializeOffloadCapabilities)
QUARN_OPERATION(_VekQuarnIsVlanIdEnabled, IsVlanIdEnabled)
QUARN_OPERATION(_VekQuarnSetupVlanFiltering, SetupVlanFiltering)
QUARN_OPERATION(_VekQuarnIsRscCapable, IsRscCapable)
QUARN_OPERATION(_VekQuarnGetFilterCount, GetFilterCount)
QUARN_OPERATION(_VekQuarnEnableEth2FilterRx, EnableEth2FilterRx)
QUARN_OPERATION(_VekQuarnGetRssHwSpecs, GetRssHwSpecs)
QUARN_OPERATION(_VekQuarnSetupRss, ConfigureRssForTest)
QUARN_OPERATION(_VekQuarnTimesyncGetSystemTime, TimesyncGetSystemTime)
QUARN_OPERATION(_VekQuarnTimesyncGetTxPacketTimestamp, TimesyncGetTxPacketTimestamp)
QUARN_OPERATION(_VekQuarnTimesyncGetRxPacketTimestamp, TimesyncGetRxPacketTimestamp)
QUARN_OPERATION(_VekQuarnTimesyncClearTxPacketTimestamp, TimesyncClearTxPacketTimestamp)
QUARN_OPERATION(_VekQuarnTimesyncClearRxPacketTimestamp, TimesyncClearRxPacketTimestamp)
QUARN_OPERATION(_VekQuarnTimesyncAdjustForClockRateError, TimesyncAdjustForClockRateError)
QUARN_OPERATION(_VekQuarnTimesyncSetupSystemTimer, TimesyncSetupSystemTimer)
QUARN_OPERATION(_VekQuarnTimesyncWriteTimeAdjustment, TimesyncWriteTimeAdjustment)
QUARN_OPERATION(_VekQuarnGetAdapterMsiXInterruptMask, GetAdapterMsiXInterruptMask)
QUARN_OPERATION(_VekQuarnEnableRxFcoeFiltering, EnableRxFcoeFiltering)
QUARN_OPERATION(_VekQuarnSetWakeUpFilters, SetWakeUpFilters)
QUARN_OPERATION(_VekQuarnClearWakeUpStatus, ClearWakeUpStatus)
QUARN_OPERATION(_VekQuarnGetWakeUpStatus, GetWakeUpStatus)
QUARN_OPERATION(_VekQuarnSetHwDcbArbiterConfiguration, SetHwDceArbiterConfiguration)
QUARN_OPERATION(_VekQuarnCheckOverheating, CheckOverheating)
QUARN_OPERATION(_VekQuarnGetFecMode, GetFecMode)
QUARN_OPERATION(_VekQuarnGetFecCapabilities, GetFecCapabilities)
QUARN_OPERATION(_VekQuarnSetFecMode, SetFecMode)
QUARN_PRIVATE_OPERATION(_VekQuarnEnableQueue, EnableQueue)
QUARN_PRIVATE_OPERATION(_VekQuarnDisableQueue, DisableQueue)
QUARN_PRIVATE_OPERATION(_VekQuarnPreserveFeatureConfig, PreserveFeatureConfig)
QUARN_PRIVATE_OPERATION(_VekQuarnGetOriginalETrackIdOffset, GetOriginalETrackIdOffset)

// Helpers that set-up, the operation-table filler and the other operations
// call.
VekStatus _VekQuarnDiscoverCapabilities(VekAdapterHandle handle, uint8_t device);
VekStatus _VekQuarnCloseAltRamConfiguration(VekAdapterHandle handle);
VekStatus _VekQuarnGetSwitchConfiguration(VekAdapterHandle handle);
VekStatus _VekQuarnInitOffloadDefaults(VekAdapterHandle handle);
VekStatus _VekQuarnSetDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
void _VekQuarnStoreFlashAddress(AdapterStructure* adapter);
void _VekQuarnSetFlashDetectRegisters(AdapterStructure* adapter);
VekStatus _VekQuarnMapAndIdFlash(AdapterStructure* adapter);
VekStatus _VekQuarnSetupTxRxResources(VekAdapterHandle handle);
uint8_t _VekQuarnSetLoopbackMode(VekAdapterHandle handle, uint32_t mode);

// quarn_i_registers.cpp
// Whether the function still answers its configuration space: a device gone
// from the bus reads all ones there, as in its registers, so a register that
// reads all ones can be told from one that holds them.
bool _VekQuarnDeviceAnswers(VekAdapterHandle handle);
VekStatus _VekQuarnReadPhyRegisterViaMacRegisters16Ex(VekAdapterHandle handle, uint32_t page,
                                                      uint32_t reg, uint16_t* value);
VekStatus _VekQuarnWritePhyRegisterViaMacRegisters16Ex(VekAdapterHandle handle, uint32_t page,
                                                       uint32_t reg, uint16_t value);
VekStatus _VekQuarnGetFirmwareVersionFromDevice(VekAdapterHandle handle, uint32_t* version);
VekStatus _VekQuarnGetFirmwareVersionFromImage(VekAdapterHandle handle, uint8_t* image,
                                               uint32_t size, uint32_t* version);
VekStatus _VekQuarnReadNvmConfiguration(VekAdapterHandle handle, uint32_t elementId, void* buffer,
                                        uint16_t elementCount, uint16_t* returned,
                                        uint8_t immediate);
VekStatus _VekQuarnWriteNvmConfiguration(VekAdapterHandle handle, void* buffer,
                                         uint16_t elementCount, uint16_t length, uint8_t immediate);
VekStatus _VekQuarnReadNvmConfig(VekAdapterHandle handle, uint8_t* items, uint32_t* count);
VekStatus _VekQuarnReadNvmConfigFromBuffer(VekAdapterHandle handle, const uint16_t* image,
                                           uint32_t lastIndex, uint8_t* items, uint32_t* count);
VekStatus _VekQuarnWriteNvmConfigToBuffer(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t lastIndex, const uint8_t* items, uint32_t count);
uint32_t _VekQuarnGetPhysicalFunctionIndex(VekAdapterHandle handle);
uint32_t _VekQuarnGetQueueGlobalIndex(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekQuarnSetInterrupts(VekAdapterHandle handle, uint32_t mask);
VekStatus _VekQuarnWriteNvmConfig(VekAdapterHandle handle);
VekStatus _VekQuarnTestRegisterAccess(VekAdapterHandle handle);

// quarn_eeprom.cpp
VekStatus _VekQuarnWaitForNvmUpdateCompletion(VekAdapterHandle handle, uint8_t modulePointer,
                                              uint32_t byteOffset, uint16_t byteLength);
// A word of an image when one is given, else of the device (of the flash
// in flash programming mode 1).
VekStatus _VekQuarnReadWord(VekAdapterHandle handle, uint32_t offset, uint16_t* value,
                            const uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnGetNvmMapVersion(VekAdapterHandle handle, uint16_t* mapVersion,
                                    uint16_t* secondMapVersion, const uint16_t* image,
                                    uint32_t imageWords);

// quarn_flash.cpp
VekStatus _VekQuarnSerialFlashEnableBitInterface(VekAdapterHandle handle);
VekStatus _VekQuarnSerialFlashDisableBitInterface(VekAdapterHandle handle);
VekStatus _VekQuarnRequestSerialFlashAccess(VekAdapterHandle handle);
VekStatus _VekQuarnReleaseSerialFlashAccess(VekAdapterHandle handle);
uint8_t _VekQuarnIsFlashBusy(VekAdapterHandle handle, uint32_t timeoutMs, uint32_t stepMs);
VekStatus _VekQuarnGetFlashAddress(VekAdapterHandle handle, uint64_t* mapped, uint64_t* physical);
VekStatus _VekQuarnReadFlash(VekAdapterHandle handle, uint32_t address, uint32_t* value,
                             uint32_t width);
VekStatus _VekQuarnWriteFlash(VekAdapterHandle handle, uint32_t address, uint32_t value,
                              uint32_t width);
VekStatus _VekQuarnEmpWriteFlash8(VekAdapterHandle handle, uint32_t address, uint8_t value);
VekStatus _VekQuarnUnprotectFlash(VekAdapterHandle handle);
VekStatus _VekQa05ReadFlash(VekAdapterHandle handle, uint32_t address, uint8_t* buffer,
                            uint32_t count);
VekStatus _VekQa05WriteFlash(VekAdapterHandle handle, uint32_t address, const uint8_t* data,
                             uint32_t count);
VekStatus _VekQa05ReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekQa05ReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekQa05ReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekQa05WriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekQa05EraseFlashSector(VekAdapterHandle handle, uint32_t sector);
VekStatus _VekQa05WriteFlashSector(VekAdapterHandle handle, uint32_t sector, const uint8_t* data,
                                   uint32_t length);
VekStatus _VekQa05DiscoverFlashSize(VekAdapterHandle handle, uint32_t* size);

// quarn_eeprom_mac.cpp
VekStatus _VekQuarnGetMacAddressImmediateFiledId(uint32_t type, uint16_t* id);
VekStatus _VekQuarnGetMacAddressOffset(VekAdapterHandle handle, uint32_t type, uint32_t index,
                                       uint32_t* offset, uint32_t* secondOffset,
                                       const uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnReadPfPortNum(VekAdapterHandle handle, uint32_t pf, uint32_t* port,
                                 const uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnWriteImmediateField(VekAdapterHandle handle, uint16_t fieldId, uint16_t value,
                                       uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnWriteMacAddressToImmediateField(VekAdapterHandle handle, uint32_t type,
                                                   const uint8_t* address, uint32_t index,
                                                   uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnBlankFlashWriteImmediateField(VekAdapterHandle handle, uint16_t fieldId,
                                                 uint16_t value);
VekStatus _VekQuarnReadMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                           uint32_t index);
VekStatus _VekQuarnWriteMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type,
                                            const uint8_t* address, uint32_t index);
VekStatus _VekQuarnWriteMacAddressForPort(VekAdapterHandle handle, const uint8_t* address,
                                          uint32_t port, uint16_t* image, uint32_t imageWords);
VekStatus _VekQuarnWriteMacAddressToImageByIndex(VekAdapterHandle handle, uint32_t type,
                                                 uint32_t index, uint16_t* image,
                                                 uint32_t imageWords);
VekStatus _VekQuarnGetPortMacAddressCount(VekAdapterHandle handle, uint32_t* count);

// quarn_eeprom_image.cpp
bool _VekQuarnIsFlashModulePointer(VekAdapterHandle handle, uint32_t firmwareVersion,
                                   uint32_t word);
VekStatus _VekQuarnWritePointersToImage(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount);
VekStatus _VekQuarnWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount);

// quarn_eeprom_preserve.cpp
VekStatus _VekQuarnFindPfaSubmoduleInBuffer(VekAdapterHandle handle, uint16_t type, uint16_t* pfa,
                                            uint32_t pfaLength, uint16_t** submodule,
                                            uint16_t* length);
VekStatus _VekQuarnWritePfaImmediateFieldValueInImage(VekAdapterHandle handle, uint16_t* pfa,
                                                      uint32_t pfaLength, uint16_t fieldId,
                                                      uint16_t value);
VekStatus _VekQuarnKeepConfigInTransitionToFlat(VekAdapterHandle handle, uint16_t* image,
                                                uint32_t wordCount, uint16_t* current,
                                                uint32_t kindMask);
VekStatus _VekQuarnCopyMacAddresFromDeviceToPfaBuffer(VekAdapterHandle handle, uint32_t type,
                                                      uint32_t index, uint16_t* pfa,
                                                      uint32_t pfaLength);
VekStatus _VekQuarnCopyMacAddresTableFromDeviceToPfaBuffer(VekAdapterHandle handle, uint32_t type,
                                                           uint16_t* pfa, uint32_t pfaLength);
VekStatus _VekQuarnCopyFeatureConfigFromDeviceToPfaBuffer(VekAdapterHandle handle, uint16_t* pfa,
                                                          uint32_t pfaLength);
VekStatus _VekQuarnCopyMfpConfigFromDeviceToPfaBuffer(VekAdapterHandle handle, uint16_t* pfa,
                                                      uint32_t pfaLength);
VekStatus _VekQuarnPreserveFieldsInTransitionToFlat(VekAdapterHandle handle, uint32_t flags,
                                                    uint16_t* image, uint32_t wordCount);
VekStatus _VekQuarnPreserveFieldsInTransitionToStructured(VekAdapterHandle handle, uint32_t flags,
                                                          uint16_t* image, uint32_t wordCount);
VekStatus _VekQuarnPreserveMfpConfig(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount);
VekStatus _VekQuarnPreserveAutogenPtrData(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount, uint32_t k, uint16_t* out,
                                          uint32_t capacity);
VekStatus _VekQuarnBlankFlashPreserveAutogenPtrData(VekAdapterHandle handle, uint16_t* image,
                                                    uint32_t wordCount, uint32_t k, uint16_t* out,
                                                    uint32_t capacity);
VekStatus _VekQuarnPreserve40gMacAddresses(VekAdapterHandle handle, uint16_t* image,
                                           uint32_t wordCount);

// quarn_flash_update.cpp
VekStatus _VekQuarnSwitchNvmBank(VekAdapterHandle handle);
VekStatus _VekQuarnRearrangeFlash(VekAdapterHandle handle, uint8_t mode);
VekStatus _VekQuarnPreUpdateEmpImage(VekAdapterHandle handle, uint8_t* image, uint32_t size);
VekStatus _VekQuarnWriteFlatFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       uint32_t flags, VekProgressCallback progress);
VekStatus _VekQuarnWriteStructuredFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress);
VekStatus _VekQuarnTransitionToFlatNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       uint32_t flags, VekProgressCallback progress);
VekStatus _VekQuarnTransitionToStructuredNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress);

// quarn_link.cpp (loopback modes: 0 none, 1 MAC, 2 PHY or PMA, 4 external,
// 6 switch, 7 PCS; the setters answer 1 on success)
VekStatus _VekQuarnGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode);
uint8_t _VekQuarnSetLoopbackModeMac(VekAdapterHandle handle, uint8_t on);
VekStatus _VekQuarnSetLoopbackOnSwitch(VekAdapterHandle handle, uint32_t mode, uint8_t on);
uint8_t _VekQuarnSetLoopbackModeFpga(VekAdapterHandle handle, uint32_t mode);
uint8_t _VekQuarnEnablePhyLoopbackQa07(VekAdapterHandle handle);
uint8_t _VekQuarnDisablePhyLoopbackQa07(VekAdapterHandle handle);
uint8_t _VekQuarnIsPhyLoopbackQa07Enabled(VekAdapterHandle handle);
uint8_t _VekQuarnEnableExternalLoopbackQa07(VekAdapterHandle handle);
uint8_t _VekQuarnDisableExternalLoopbackQa07(VekAdapterHandle handle);
uint8_t _VekQuarnIsExternalLoopbackQa07Enabled(VekAdapterHandle handle);

// quarn_txrx.cpp
VekStatus _VekQuarnAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t amount,
                                                     QuarnTxControlStructure* r);
VekStatus _VekQuarnAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue);
VekStatus _VekQuarnFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekQuarnSetupTransmitStructuresPerQueue(VekAdapterHandle handle,
                                                   QuarnTxControlStructure* r, uint32_t queue);
VekStatus _VekQuarnSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);

// quarn_txrx_packets.cpp
void _VekQuarnSetupChecksumOffloadInDesc(VekAdapterHandle handle, VEK_DESCRIPTOR* data);
void _VekQuarnSetupHwOffloadInDesc(VekAdapterHandle handle, VEK_DESCRIPTOR* data,
                                   VEK_DESCRIPTOR* context, uint8_t* needContext);
VekStatus _VekQuarnConfirmTransmit(VekAdapterHandle handle, QuarnTxControlStructure* r,
                                   uint32_t wait, uint32_t queue);
uint32_t _VekQuarnCheckRssInRxDesc(VekAdapterHandle handle, const VEK_DESCRIPTOR* descriptor);
VekStatus _VekQuarnGiveRxDescToHardware(VekAdapterHandle handle, QuarnRxControlStructure* r,
                                        uint32_t queue, uint32_t index);

// quarn_txrx_filters.cpp
void _VekQuarnComputeStat(VekAdapterHandle handle, uint32_t lowRegister, uint32_t highRegister,
                          uint64_t* destination, uint64_t baseline);
VekStatus _VekQuarnSetupVlanFilteringEx(VekAdapterHandle handle, uint8_t enable, uint8_t single,
                                        uint16_t firstVlan);
VekStatus _VekQuarnChangeVlanTag(VekAdapterHandle handle, uint16_t vlan);

// quarn_i_features.cpp
// An HMC backing page as _VekQuarnGetBackingPage reports it.
struct QuarnBackingPage {
  void* Buffer;
  uint32_t BufferLength;
  uint32_t SdIndex;
  uint32_t PdIndex;
  uint32_t SdCount;
  uint32_t Kind;  // 0 none, 1 direct segment, 2 page of a paged segment
  uint32_t Size;
  uint64_t Value;  // the page's physical address
  uint8_t Valid;
};
VekStatus _VekQuarnGetBackingPage(VekAdapterHandle handle, uint32_t sdIndex, uint32_t pdIndex,
                                  QuarnBackingPage* page);
VekStatus _VekQuarnGetAutoNegAdvertisedMode(VekAdapterHandle handle, uint32_t* mode);
VekStatus _VekQuarnSetAutoNegAdvertisedMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekQuarnSetupTimeSyncDefaults(VekAdapterHandle handle);
VekStatus _VekQuarnSetupTimesyncOffload(VekAdapterHandle handle, uint8_t setDefaults,
                                        uint8_t enable);
VekStatus _VekQuarnFillLookUpTableForRss(VekAdapterHandle handle);
VekStatus _VekQa05FillLookUpTableForRss(VekAdapterHandle handle);

// quarn_flash_blank.cpp
VekStatus _VekQuarnBlankFlashEraseSector(VekAdapterHandle handle, uint32_t sector);
VekStatus _VekQuarnBlankFlashWriteSector(VekAdapterHandle handle, uint32_t sector,
                                         const uint8_t* data, uint32_t length);
VekStatus _VekQuarnBlankFlashCalculateChecksum(VekAdapterHandle handle, uint16_t* checksum);

// quarn_flash_modules.cpp (the module map, the blank-flash helpers)
VekStatus _VekQuarnEraseFlashModuleFpa(VekAdapterHandle handle, uint32_t id);
VekStatus _VekQuarnWriteFlashModule(VekAdapterHandle handle, uint32_t id, uint8_t flags,
                                    uint8_t* data, uint32_t length);
VekStatus _VekQuarnUpdateFlashModuleEx(VekAdapterHandle handle, uint32_t id, uint8_t flags,
                                       uint32_t offset, uint8_t* data, uint32_t length);
VekStatus _VekQuarnBlankFlashGetShadowRamPointer(VekAdapterHandle handle, uint32_t* offset);
VekStatus _VekQuarnBlankFlashGetSectionPointer(VekAdapterHandle handle, uint32_t section,
                                               uint32_t* offset);
VekStatus _VekQuarnBlankFlashIsSectionInShadowRam(VekAdapterHandle handle, uint16_t pointer,
                                                  uint32_t* offset);
VekStatus _VekQuarnBlankFlashReadSector(VekAdapterHandle handle, uint32_t sector, uint8_t* buffer,
                                        uint32_t* length);
VekStatus _VekQuarnGetFlashModuleFpa(VekAdapterHandle handle, uint32_t moduleId, uint32_t* fpa);
VekStatus _VekQuarnIsFlatNvmImage(VekAdapterHandle handle, uint8_t* flat, const uint8_t* image,
                                  uint32_t imageBytes);
VekStatus _VekQuarnGetRequiredUpdateType(VekAdapterHandle handle, uint32_t* type, uint8_t* image,
                                         uint32_t imageBytes);
bool _VekQuarnIsTransitionFwRunning(VekAdapterHandle handle);
VekStatus _VekQuarnIsAdaptiveNvmEnabled(VekAdapterHandle handle, uint8_t* image,
                                        uint32_t imageBytes, uint8_t* imageEnabled,
                                        uint8_t* deviceEnabled);
VekStatus _VekQuarnGetFlashSectionPointerOffset(VekAdapterHandle handle, uint32_t section,
                                                uint8_t* word);
