// Module 6, the switch host-interface adapter module: the adapter layer over
// the Sulto hardware code. Private to this folder.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module6/sulto_hw.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

#define SULTO_SOURCE "module6"

// The module's MacType values.
#define VEK_MAC_TYPE_SULTO_PF 0x60001u
#define VEK_MAC_TYPE_SULTO_VF 0x60002u
#define VEK_SULTO_ADAPTER_FAMILY 6u

// The register windows.
#define SULTO_BAR0_SIZE 0x400000u
#define SULTO_MSIX_SIZE 8192u
#define SULTO_BAR4_SIZE 0x4000000u
#define SULTO_BAR4_REGISTER 0x80000000u

// The flash as the module uses it, whatever the chip.
#define SULTO_FLASH_SIZE 0x100000u
#define SULTO_MAX_BUFFER_SIZE 15360u  // 0x3C00: receive buffers and packets
#define SULTO_PEP_UNKNOWN 0xFFu

// The module-private block of an adapter; a pointer to it is a pointer to
// its SultoHw.
struct SultoAdapterInterface {
  SultoHw hw;
  // While the module owns the flash: second-window registers 0x442 (low
  // half) and 0x443 (high half) as they were.
  uint64_t saved_flash_registers;
  uint32_t tx_queue_count;  // 128 with transmit and receive set up, else 0
  uint32_t rx_queue_count;
  uint32_t current_tx_queue;
  uint32_t current_rx_queue;
  SultoTxQueue* tx_queues;  // 128 records, or NULL
  SultoRxQueue* rx_queues;
  SultoHwStats stats;
  uint8_t bar4_enabled;  // the second window may be used and is mapped
  uint8_t pep_number;    // from the VPD at initialisation; 0xFF unknown
};

static_assert(offsetof(SultoAdapterInterface, hw) == 0, "the block starts with SultoHw");

// Host blocks of the module, counted so that tests can see none is left.
extern int32_t Global_SultoBlocksHeld;
void* _VekSultoAllocate(uint32_t size, int line);
void _VekSultoFree(void* block, int line);
#define SULTO_ALLOCATE(size) _VekSultoAllocate((size), __LINE__)
#define SULTO_FREE(block) _VekSultoFree((block), __LINE__)

static inline SultoAdapterInterface* _VekSultoInterface(VekAdapterHandle handle) {
  return handle != nullptr ? static_cast<SultoAdapterInterface*>(handle->ModuleBlock) : nullptr;
}

// The module's debug masks.
#define SULTO_DEBUG_INIT (VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP)
#define SULTO_DEBUG_FLASH VEK_DEBUG_FLASH
#define SULTO_DEBUG_LINK VEK_DEBUG_LINK_SETTINGS
#define SULTO_TRACE(handle_mask) VekMaskedDebugPrint((handle_mask), "Entering %s\n", __func__)

extern const AdapterLookupEntry Global_Module6AdapterLookupTable[];

/* ------------------------------------------------------------------------ */
/* Frame                                                                    */
/* ------------------------------------------------------------------------ */

uint64_t _VekSultoGetMacTypeFromPci(const uint32_t* header);
bool _VekIsProSultoDevice(const uint32_t* header);
uint64_t _VekSultoGetMacTypeFromSharedCode(SultoHw* hw);
bool _VekSultoSetMacTypeFromPci(AdapterStructure* adapter);

VekStatus _VekSultoReadMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t* value);
VekStatus _VekSultoWriteMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t value);
// False once the endpoint's first register reads all ones: it has left the
// bus (the queue stop takes such a register so too).
bool _VekSultoEndpointAnswers(VekAdapterHandle handle);
uint64_t _VekSultoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical);
VekStatus _VekSultoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekSultoReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekSultoStartAdapter(VekAdapterHandle handle);
VekStatus _VekSultoStopAdapter(VekAdapterHandle handle);
VekStatus _VekSultoResetAdapter(VekAdapterHandle handle);
VekStatus _VekSultoInitAdapterFunctions(VekAdapterHandle handle);
VekStatus _VekSultoGetOriginalETrackIdOffset(uint32_t* offset);

/* ------------------------------------------------------------------------ */
/* SPI flash                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoGetFlashInformation(AdapterStructure* adapter);
VekStatus _VekSultoEnableSpiController(VekAdapterHandle handle);
VekStatus _VekSultoDisableSpiController(VekAdapterHandle handle);
VekStatus _VekSultoSetSpiControlRegister(VekAdapterHandle handle, uint32_t control);
bool _VekSultoIsFlashBusy(VekAdapterHandle handle);
VekStatus _VekSultoAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting);
VekStatus _VekSultoReleaseFlashOwnership(VekAdapterHandle handle);
VekStatus _VekSultoFlashWriteEnable(VekAdapterHandle handle);
VekStatus _VekSultoFlashWriteDisable(VekAdapterHandle handle);
VekStatus _VekSultoWriteStatusRegister(VekAdapterHandle handle, uint8_t unprotect);
VekStatus _VekSultoGetFlashChipId(VekAdapterHandle handle, uint16_t* id);
VekStatus _VekSultoGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekSultoGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info);
VekStatus _VekSultoReadFlash(VekAdapterHandle handle, uint32_t address, uint32_t* value,
                             uint32_t width);
VekStatus _VekSultoWriteFlash(VekAdapterHandle handle, uint32_t address, uint32_t value,
                              uint32_t width);
VekStatus _VekSultoReadFlash8(VekAdapterHandle handle, uint32_t address, uint8_t* value);
VekStatus _VekSultoReadFlash16(VekAdapterHandle handle, uint32_t address, uint16_t* value);
VekStatus _VekSultoReadFlash32(VekAdapterHandle handle, uint32_t address, uint32_t* value);
VekStatus _VekSultoWriteFlash8(VekAdapterHandle handle, uint32_t address, uint8_t value);
VekStatus _VekSultoWriteFlash16(VekAdapterHandle handle, uint32_t address, uint16_t value);
VekStatus _VekSultoWriteFlash32(VekAdapterHandle handle, uint32_t address, uint32_t value);
VekStatus _VekSultoReadFlashData(VekAdapterHandle handle, uint32_t offset, uint8_t* buffer,
                                 uint32_t* length, VekProgressCallback progress);
VekStatus _VekSultoReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* length,
                                  VekProgressCallback progress);
VekStatus _VekSultoWriteWholeFlash(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                   uint32_t offset, VekProgressCallback progress);
VekStatus _VekSultoWriteFlashAtmel(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                   uint32_t offset, VekProgressCallback progress);
VekStatus _VekSultoEraseFlash(VekAdapterHandle handle);
VekStatus _VekSultoEraseFlashAtmel(VekAdapterHandle handle);
VekStatus _VekSultoEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekSultoEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekSultoWriteFlashRegion(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                    uint32_t offset, VekProgressCallback progress);
VekStatus _VekSultoWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                      uint32_t offset, uint32_t flags,
                                      VekProgressCallback progress);

/* ------------------------------------------------------------------------ */
/* NVM modules                                                              */
/* ------------------------------------------------------------------------ */

#define SULTO_MODULE_BASE_CONFIG 21u
#define SULTO_MODULE_MAC 22u
#define SULTO_MODULE_EXTRA 23u
#define SULTO_MODULE_BANK_B 24u
#define SULTO_MODULE_BANK_A 25u
#define SULTO_MODULE_ACTIVE_BANK 27u
#define SULTO_BASE_CONFIG_SIZE 4096u
#define SULTO_ETRACK_ID_OFFSET 84u
#define SULTO_CHECKSUM_BIAS 0x4546u

uint8_t _VekSultoIsFlashModuleSupported(VekAdapterHandle handle, uint32_t module);
VekStatus _VekSultoGetFlashModulePointer(VekAdapterHandle handle, uint32_t module,
                                         uint32_t* position);
VekStatus _VekSultoGetFlashModuleOffset(VekAdapterHandle handle, uint32_t module, uint32_t* offset);
VekStatus _VekSultoGetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size);
VekStatus _VekSultoGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                                uint8_t* image, uint32_t imageSize, uint32_t* size);
VekStatus _VekSultoGetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                           uint32_t imageSize, uint8_t** data, uint32_t* size);
VekStatus _VekSultoReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                   uint8_t* buffer, uint32_t length);
VekStatus _VekSultoWriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* data,
                                    uint32_t length);
VekStatus _VekSultoUpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                     uint8_t* data, uint32_t length);
VekStatus _VekSultoUpdateModuleChecksum(VekAdapterHandle handle, uint32_t module);
VekStatus _VekSultoUpdateNvmChecksums(VekAdapterHandle handle);
VekStatus _VekSultoValidateNvmChecksums(VekAdapterHandle handle);
VekStatus _VekSultoGetModuleChecksum(VekAdapterHandle handle, uint32_t module, uint16_t* checksum);
VekStatus _VekSultoCalculateModuleChecksumFromBuffer(VekAdapterHandle handle, uint32_t module,
                                                     const uint8_t* bytes, uint32_t length,
                                                     uint16_t* checksum);
uint32_t _VekSultoGetModuleChecksumOffset(uint32_t module);
VekStatus _VekSultoGetModuleChecksumAreaSize(VekAdapterHandle handle, uint32_t module,
                                             uint32_t* size);
VekStatus _VekSultoGetModuleSizeOffsetInBaseConf(uint32_t module, uint32_t* position);
VekStatus _VekSultoIsBankAActive(VekAdapterHandle handle, bool* active);
VekStatus _VekSultoSwitchActiveModules(VekAdapterHandle handle, uint32_t target);
VekStatus _VekSultoPreserveModulePointers(VekAdapterHandle handle, uint8_t* image);
VekStatus _VekSultoPreserveMacAddresses(VekAdapterHandle handle, uint8_t* image,
                                        uint32_t imageSize);
VekStatus _VekSultoVerifyNvmFileImage(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize);
VekStatus _VekSultoValidateImageForUpdate(VekAdapterHandle handle, uint32_t kind, uint8_t* image,
                                          uint32_t imageSize);
VekStatus _VekSultoVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                   uint32_t module, uint32_t* mismatch,
                                   VekProgressCallback progress);
VekStatus _VekSultoVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                             uint32_t* failingModule, uint32_t* mismatch,
                             VekProgressCallback progress);
VekStatus _VekSultoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress);
VekStatus _VekSultoWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                     uint32_t flags, VekProgressCallback progress);
VekStatus _VekSultoWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                           uint32_t flags, VekProgressCallback progress);
VekStatus _VekSultoReadETrackId(VekAdapterHandle handle, uint32_t* id);
VekStatus _VekSultoWriteETrackId(VekAdapterHandle handle, uint32_t id);
VekStatus _VekSultoGetEepromVersion(VekAdapterHandle handle, char* version);

/* ------------------------------------------------------------------------ */
/* Host-interface operations                                                */
/* ------------------------------------------------------------------------ */

#define SULTO_OFFLOAD_CAPABILITIES 0x010020DDu
#define SULTO_OFFLOAD_RSS 0x01000000u
#define SULTO_OFFLOAD_TSO 0x00002000u
#define SULTO_OFFLOAD_OTHERS 0x000020DDu
#define SULTO_LOOPBACK_NONE 0u
#define SULTO_LOOPBACK_SWITCH 6u

VekStatus _VekSultoResetPhy(VekAdapterHandle handle);
VekStatus _VekSultoGetPhyId(VekAdapterHandle handle, uint32_t* id);
VekStatus _VekSultoSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSultoSetupChecksumOffloadInDesc(VekAdapterHandle handle);
VekStatus _VekSultoSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode);
uint32_t _VekSultoGetMsixMemorySize(VekAdapterHandle handle);
uint32_t _VekSultoGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
uint32_t _VekSultoGetAdapterFamily(VekAdapterHandle handle);
VekStatus _VekSultoGetPepNumber(VekAdapterHandle handle, uint32_t* pep);
VekStatus _VekSultoReadPepNumber(VekAdapterHandle handle, uint32_t* pep);
VekStatus _VekSultoGetPepNumberFromVpdCapability(DeviceLocation* location, uint32_t capability,
                                                 uint8_t* pep);
VekStatus _VekSultoReadVpdCapabilityData(DeviceLocation* location, uint32_t capability,
                                         uint16_t address, uint32_t count, uint8_t* bytes);
VekStatus _VekSultoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* speeds);
uint32_t _VekSultoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekSultoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekSultoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekSultoGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekSultoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode);
VekStatus _VekSultoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings);
uint8_t _VekSultoHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekSultoGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* modes, uint32_t* count);
VekStatus _VekSultoSetLinkMode(VekAdapterHandle handle, uint32_t mode);
uint32_t _VekSultoGetLinkMode(VekAdapterHandle handle);
VekStatus _VekSultoInitOffloadCapabilities(VekAdapterHandle handle);
VekStatus _VekSultoInitOffloadDefaults(VekAdapterHandle handle);
VekStatus _VekSultoSetOffloadMode(VekAdapterHandle handle, uint32_t mode);
uint8_t _VekSultoIsRscCapable(VekAdapterHandle handle);
VekStatus _VekSultoSetupHwOffloadInDesc(VekAdapterHandle handle, void* unused,
                                        VEK_DESCRIPTOR* descriptor);
VekStatus _VekSultoUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context);
VekStatus _VekSultoSetupRss(VekAdapterHandle handle, bool on);
VekStatus _VekSultoGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second);
uint32_t _VekSultoGetQueueFromRDTable(VekAdapterHandle handle, uint32_t entry);
VekStatus _VekSultoSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable);
uint8_t _VekSultoIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlan);
VekStatus _VekSultoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekSultoClearAdapterStatistics(VekAdapterHandle handle);
uint32_t _VekSultoGetMediaType(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Test transmit and receive                                                */
/* ------------------------------------------------------------------------ */

// The transmit options of the TransmitData functions: NULL, or a u32 of
// packet flags (bit 0 dword-3 bit 30, bit 2 the VLAN tag in the high half,
// bit 4 no dword-3 bit 26).
VekStatus _VekSultoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused);
VekStatus _VekSultoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue);
VekStatus _VekSultoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused);
VekStatus _VekSultoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue);
VekStatus _VekSultoFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekSultoFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekSultoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoSetupTxRxResources(VekAdapterHandle handle);
VekStatus _VekSultoSetupTransmitStructures(VekAdapterHandle handle);
VekStatus _VekSultoSetupTransmitStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoSetupReceiveStructures(VekAdapterHandle handle);
VekStatus _VekSultoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoGiveRxDescToHardware(VekAdapterHandle handle, uint32_t queue, uint32_t index);
VekStatus _VekSultoPushDescriptor(VekAdapterHandle handle, uint32_t queue, uint32_t index,
                                  const VEK_DESCRIPTOR* descriptor);
VekStatus _VekSultoConfirmTransmit(VekAdapterHandle handle, SultoTxQueue* queue, uint32_t tries,
                                   uint32_t queueNumber);
VekStatus _VekSultoDisableQueue(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
uint32_t _VekSultoGetQueueTxMode(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoSetQueueTxMode(VekAdapterHandle handle, uint32_t queue, uint32_t mode);
VekStatus _VekSultoSetTxModeInAllQueues(VekAdapterHandle handle, uint32_t mode);
uint32_t _VekSultoCheckRssInRxDesc(VekAdapterHandle handle, const uint8_t* descriptor);
VekStatus _VekSultoReadMacAddressFromFlash(VekAdapterHandle handle, uint8_t* address);

VekStatus _VekSultoDisableRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSultoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSultoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options);
VekStatus _VekSultoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t tries,
                                                 void* options);
VekStatus _VekSultoTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t tries,
                                                        VEK_DESCRIPTOR* descriptor);
VekStatus _VekSultoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus _VekSultoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* flags);
VekStatus _VekSultoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size, uint32_t* flags,
                                                   VEK_DESCRIPTOR* descriptor);
VekStatus _VekSultoGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count);
VekStatus _VekSultoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekSultoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor);
uint32_t _VekSultoGetTxMode(VekAdapterHandle handle);
VekStatus _VekSultoSetTxMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekSultoSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
uint32_t _VekSultoGetRxDescriptorType(VekAdapterHandle handle);
VekStatus _VekSultoSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit);
uint32_t _VekSultoGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit);
VekStatus _VekSultoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekSultoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
uint32_t _VekSultoGetHwStatFailures(VekAdapterHandle handle);
VekStatus _VekSultoGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekSultoGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekSultoGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekSultoGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekSultoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekSultoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
uint32_t _VekSultoGetCurrentTxQueue(VekAdapterHandle handle);
uint32_t _VekSultoGetCurrentRxQueue(VekAdapterHandle handle);
uint32_t _VekSultoGetTxQueueCount(VekAdapterHandle handle);
uint32_t _VekSultoGetRxQueueCount(VekAdapterHandle handle);
uint8_t _VekSultoIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekSultoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekSultoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekSultoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t total, uint32_t size, uint32_t* count);
VekStatus _VekSultoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t total, uint32_t size, uint32_t* count);
VekStatus _VekSultoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSultoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count);
VekStatus _VekSultoSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address);
VekStatus _VekSultoReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address);
VekStatus _VekSultoCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
uint32_t _VekSultoBufferSize(void);
// The receive buffer-size register's value for an allocation limit.
uint32_t _VekSultoRxBufferSizeValue(uint32_t limit);
