// Module 7's adapter layer: its module block (AdapterInterface) with the
// hardware structure at its start, and the operations it installs in an
// adapter's slots. Private to the module's folder.
#pragma once

#include <stdint.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

/* ------------------------------------------------------------------------ */
/* The module block                                                         */
/* ------------------------------------------------------------------------ */

#define BRISA_ADAPTER_INTERFACE_SIZE 5000
#define BRISA_STAT_COUNTERS 85
#define BRISA_STATS_SIZE (BRISA_STAT_COUNTERS * 8)
#define BRISA_STATS_MIN_BUFFER 776
#define BRISA_QUEUE_NUMBERS 7
// A test-traffic ring slot that holds no buffer.
#define BRISA_NO_BUFFER 0xFFFFFFFFu
#define BRISA_FLASH_BAR_OFFSET 0x1000000ull
#define BRISA_FLASH_BAR_SIZE 0x1000000u
#define BRISA_REGISTER_WINDOW_SIZE 0x800000u
#define BRISA_FLASH_ID_SPI 0xFAFA
#define BRISA_MAX_FRAME_SIZE 9728u
#define BRISA_CQ_RING_LENGTH 32u
#define BRISA_CQ_ENTRY_SIZE 64u

struct BrisaAdapterInterface {
  BrisaHw hw;
  uint32_t first_tx_queue;
  uint32_t first_rx_queue;
  uint32_t tx_queue_count;
  uint32_t rx_queue_count;
  // Test traffic.
  uint8_t traffic_flag;
  uint64_t traffic_packets;
  uint64_t traffic_bytes;
  uint32_t current_tx_queue;
  uint32_t current_rx_queue;
  BrisaQueueControl* tx_control;
  BrisaQueueControl* rx_control;
  uint8_t started;
  uint8_t hardware_up;  // brisa_init_hw succeeded
  // Running flags by adapter control-queue number: 1 and 3, 2, 4 to 8.
  uint8_t queue_running[BRISA_QUEUE_NUMBERS];
  uint8_t spi_flash_access;  // bit 0 of 0x75750 at initialisation
  uint8_t fpga_marker;
  // Flash.
  uint8_t flash_ownership_taken;
  uint8_t flash_size_rediscovered;
  uint8_t nvm_present;
  uint32_t sr_size_bytes;
  uint8_t bank1_valid;
  uint8_t alt_structure;
  uint8_t sr_ready;
  uint8_t blank_flash;
  // Port statistics and their bases.
  uint64_t stats[BRISA_STAT_COUNTERS];
  uint64_t stats_base[BRISA_STAT_COUNTERS];
  // The completion queue.
  uint8_t cq_initialized;
  BrisaDmaMem cq_ring;
  uint32_t cq_length;
  uint32_t cq_id;
  uint8_t cq_generation;  // remembered at the last send
};
static_assert(sizeof(BrisaAdapterInterface) <= BRISA_ADAPTER_INTERFACE_SIZE,
              "the module block fits its 5,000 bytes");

inline BrisaAdapterInterface* BrisaInterface(AdapterStructure* adapter) {
  return static_cast<BrisaAdapterInterface*>(adapter->ModuleBlock);
}
inline BrisaHw* BrisaHwOf(AdapterStructure* adapter) { return &BrisaInterface(adapter)->hw; }

// Queue numbers of the adapter functions and what they address.
uint32_t _VekBrisaQueueTypeOfNumber(uint32_t number);  // 0: none
uint8_t* _VekBrisaQueueRunningFlag(AdapterStructure* adapter, uint32_t number);

/* ------------------------------------------------------------------------ */
/* Frame                                                                    */
/* ------------------------------------------------------------------------ */

uint64_t _VekBrisaGetMacTypeFromPci(const uint8_t* header);
bool _VekBrisaSetMacTypeFromPci(AdapterStructure* adapter);
bool _VekIsProBrisaDevice(const uint8_t* header);
VekStatus _VekBrisaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekBrisaReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekBrisaStartAdapter(VekAdapterHandle handle);
VekStatus _VekBrisaStopAdapter(VekAdapterHandle handle);
VekStatus _VekBrisaResetAdapter(VekAdapterHandle handle);
VekStatus _VekBrisaInitAdapterFunctions(VekAdapterHandle handle);
uint32_t _VekBrisaGetAdapterFamily(VekAdapterHandle handle);
VekStatus _VekBrisaGlobalReset(AdapterStructure* adapter);
VekStatus _VekBrisaInitializeAdapterTxRx(AdapterStructure* adapter);
void _VekBrisaGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* virt,
                               uint64_t* phys);
const char* _VekBrisaGetStatusString(BrisaStatus status);
const char* _VekBrisaGetAdminQueueErrorString(uint32_t code);
const char* _VekBrisaGetLastAdminQueueErrorString(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Control queues, registers, PHY, interrupts, link                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaInitializeAdminQ(VekAdapterHandle handle, uint32_t entries);
VekStatus _VekBrisaShutdownAdminQ(VekAdapterHandle handle);
VekStatus _VekBrisaSendAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* desc,
                                 uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                 uint8_t flag);
VekStatus _VekBrisaClearSendAdminQ(VekAdapterHandle handle);
VekStatus _VekBrisaReceiveAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* desc,
                                    uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                    uint32_t* pending);
VekStatus _VekBrisaInitializeControlQ(VekAdapterHandle handle, uint32_t number, uint32_t entries);
VekStatus _VekBrisaShutdownControlQ(VekAdapterHandle handle, uint32_t number);
VekStatus _VekBrisaSendControlQCmd(VekAdapterHandle handle, uint32_t number, AdminQDescriptor* desc,
                                   uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                   uint8_t flag);
VekStatus _VekBrisaClearSendControlQ(VekAdapterHandle handle, uint32_t number);
VekStatus _VekBrisaReceiveControlQCmd(VekAdapterHandle handle, uint32_t number,
                                      AdminQDescriptor* desc, uint32_t desc_size, void* buffer,
                                      uint32_t buffer_size, uint32_t* pending);
uint8_t _VekBrisaIsControlQSupported(VekAdapterHandle handle, uint32_t number);
bool _VekBrisaIsControlQueueEnabled(VekAdapterHandle handle, uint32_t number);
// False when the controller has left the bus: its function register reads
// all ones.
bool _VekBrisaControllerAnswers(VekAdapterHandle handle);
BrisaCtlQInfo* _VekBrisaGetControlQueueInfoPtr(VekAdapterHandle handle, uint32_t number);
VekStatus _VekBrisaAquireToolsAq(VekAdapterHandle handle);
VekStatus _VekBrisaReleaseToolsAq(VekAdapterHandle handle);

uint64_t _VekBrisaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical);
VekStatus _VekBrisaReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekBrisaWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekBrisaReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekBrisaReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                       uint16_t* value);
VekStatus _VekBrisaWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekBrisaWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                        uint16_t value);
VekStatus _VekBrisaSetInterrupts(VekAdapterHandle handle, uint8_t enable);

uint8_t _VekBrisaGetLinkStatus(VekAdapterHandle handle);
VekStatus _VekBrisaSetLinkStatus(VekAdapterHandle handle, uint8_t up);
VekStatus _VekBrisaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekBrisaGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekBrisaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
uint32_t _VekBrisaGetMediaType(VekAdapterHandle handle);
uint32_t _VekBrisaGetLinkMode(VekAdapterHandle handle);
VekStatus _VekBrisaSetMacLoopback(VekAdapterHandle handle, uint8_t enable);
uint32_t _VekBrisaLinkSpeedToDuplex(uint16_t link_speed);

uint32_t _VekBrisaGetPhysicalFunctionIndex(VekAdapterHandle handle);
uint32_t _VekBrisaGetLanPort(VekAdapterHandle handle);
VekStatus _VekBrisaReadPfPortNum(VekAdapterHandle handle, uint32_t pf, uint32_t* port);
VekStatus _VekBrisaDiscoverCapabilities(VekAdapterHandle handle);

// The library's switch-rule record.
struct BrisaSwitchRule {
  uint32_t rule_type;  // 0 MAC, 1 MAC and VLAN, 2 VLAN, 3 EtherType and MAC
  uint8_t lookup[8];   // MAC [+ u16 VLAN], or u16 VLAN, or u16 EtherType + MAC
  uint32_t source;     // low 16 bits used
  uint32_t action;     // 0 to 4
  uint32_t value;      // within 16 bits
  uint32_t forward_id;
  uint16_t rule_id;  // out
  uint32_t status;   // in and out
};
VekStatus _VekBrisaApplySwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules, uint32_t count,
                                    bool add);
VekStatus _VekBrisaAddSwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules, uint32_t count);
VekStatus _VekBrisaAddSwitchRule(VekAdapterHandle handle, BrisaSwitchRule* rule);
VekStatus _VekBrisaRemoveSwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules,
                                     uint32_t count);
VekStatus _VekBrisaRemoveSwitchRule(VekAdapterHandle handle, BrisaSwitchRule* rule);
uint32_t _VekBrisaFillFilterInfo(const BrisaSwitchRule* rule, BrisaFilterInfo* info);

/* ------------------------------------------------------------------------ */
/* EEPROM                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaGetShadowRamSize(VekAdapterHandle handle, uint32_t* words);
VekStatus _VekBrisaReadShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
VekStatus _VekBrisaReadShadowRamBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                         uint16_t* buffer);
VekStatus _VekBrisaWriteShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t value);
VekStatus _VekBrisaUpdateShadowRamSwChecksum(VekAdapterHandle handle);
VekStatus _VekBrisaVerifyShadowRamSwChecksum(VekAdapterHandle handle);
VekStatus _VekBrisaCalculateShadowRamSwChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekBrisaWriteShadowRamImage(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t flag, uint16_t* previous);
VekStatus _VekBrisaWriteSharedShadowRamImage(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t words, uint8_t keep, uint8_t reserved,
                                             uint16_t* previous);
VekStatus _VekBrisaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size);
VekStatus _VekBrisaReadETrackId(VekAdapterHandle handle, uint32_t* id);
VekStatus _VekBrisaWriteETrackId(VekAdapterHandle handle, uint32_t id);
VekStatus _VekBrisaReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t type,
                                            uint8_t* address);
VekStatus _VekBrisaWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t type,
                                           uint8_t* address);
VekStatus _VekBrisaReadMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                         uint32_t index);
VekStatus _VekBrisaWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                          uint32_t index);
VekStatus _VekBrisaGetEepromVersion(VekAdapterHandle handle, char* text);
uint8_t _VekBrisaIsShadowRamWordAPointer(VekAdapterHandle handle, uint32_t word);

VekStatus _VekBrisaReadWord(VekAdapterHandle handle, uint32_t word, uint16_t* value,
                            const uint16_t* image, uint32_t image_words);
uint32_t _VekBrisaGetMacAddressImmediateFiledId(uint32_t type);
VekStatus _VekBrisaGetMacAddressOffset(VekAdapterHandle handle, uint32_t type, uint32_t index,
                                       uint32_t* offset, uint32_t* second, const uint16_t* image,
                                       uint32_t image_words);
VekStatus _VekBrisaWriteImmediateField(VekAdapterHandle handle, uint16_t field_id, uint16_t value,
                                       uint16_t* image, uint32_t image_words);
VekStatus _VekBrisaWriteMacAddressToImmediateField(VekAdapterHandle handle, uint32_t type,
                                                   const uint8_t* address, uint16_t* image,
                                                   uint32_t image_words);
VekStatus _VekBrisaWriteMacAddressToImageByIndex(VekAdapterHandle handle, uint32_t type,
                                                 uint32_t index, uint16_t* image,
                                                 uint32_t image_words);
VekStatus _VekBrisaWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t image_words);
VekStatus _VekBrisaReadMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                           uint32_t index);
VekStatus _VekBrisaWriteMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type,
                                            const uint8_t* address, uint32_t index);

// The three words of a type-3 or type-5 address are the immediate fields
// base, base + 1 and base + 2, on the admin queue and in an image alike.
#define BRISA_MAC_FIELD_STEP 1u

/* ------------------------------------------------------------------------ */
/* Flash over the admin queue                                               */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetFlashProgrammingMode(VekAdapterHandle handle);
VekStatus _VekBrisaAcquireFlashOwnership(VekAdapterHandle handle, uint8_t kind);
VekStatus _VekBrisaReleaseFlashOwnership(VekAdapterHandle handle);
VekStatus _VekBrisaReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                  VekProgressCallback progress);
VekStatus _VekBrisaReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekBrisaReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekBrisaReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
uint8_t _VekBrisaIsFlashModuleSupported(VekAdapterHandle handle, uint32_t id);
VekStatus _VekBrisaGetFlashModuleSize(VekAdapterHandle handle, uint32_t id, uint32_t* size);
VekStatus _VekBrisaGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t id,
                                                uint8_t* image, uint32_t image_size,
                                                uint32_t* size);
VekStatus _VekBrisaGetModuleFromComboImage(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                           uint32_t image_size, uint8_t** module,
                                           uint32_t* module_size);
VekStatus _VekBrisaGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t id,
                                               uint32_t* pointer);
VekStatus _VekBrisaGetFlashModuleOffset(VekAdapterHandle handle, uint32_t id, uint32_t* offset);
VekStatus _VekBrisaReadFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                   uint8_t* buffer, uint32_t length);
VekStatus _VekBrisaUpdateFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                     uint8_t* buffer, uint32_t length);
VekStatus _VekBrisaWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                           uint32_t image_size, uint32_t flags,
                                           VekProgressCallback progress);
VekStatus _VekBrisaVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t image_size,
                             uint32_t* failing, uint32_t* mismatch, VekProgressCallback progress);
VekStatus _VekBrisaWaitForNvmUpdateCompletion(VekAdapterHandle handle, uint8_t module_typeid,
                                              uint32_t offset, uint16_t length);
VekStatus _VekBrisaWriteFlashModule(VekAdapterHandle handle, uint32_t id, uint8_t* buffer,
                                    uint32_t* length);
VekStatus _VekBrisaEraseFlashModuleFpa(VekAdapterHandle handle, uint32_t id);
VekStatus _VekBrisaGetShadowRamValidBankOffset(VekAdapterHandle handle, uint32_t* offset);
VekStatus _VekBrisaReadDebugFlashInfo(VekAdapterHandle handle);
VekStatus _VekBrisaGetFlashAddress(VekAdapterHandle handle, uint64_t* window, uint64_t* physical);

// The status of a failed module update.
#define BRISA_MODULE_UPDATE_FAILED 0xC86A2F00u
#define BRISA_FLASH_MODE_NORMAL 0u
#define BRISA_FLASH_MODE_SPI 1u
#define BRISA_FLASH_MODE_BLANK 4u

/* ------------------------------------------------------------------------ */
/* The SPI engine                                                           */
/* ------------------------------------------------------------------------ */

bool _VekBrisaSpiIsFlashBusy(VekAdapterHandle handle, uint32_t limit_ms, uint32_t interval_ms);
VekStatus _VekBrisaSpiReadFlash(VekAdapterHandle handle, uint32_t offset, uint8_t* buffer,
                                uint32_t count);
VekStatus _VekBrisaSpiWriteFlash(VekAdapterHandle handle, uint32_t offset, const uint8_t* data,
                                 uint32_t count);
VekStatus _VekBrisaSpiEraseFlashSector(VekAdapterHandle handle, uint32_t sector);
VekStatus _VekBrisaSpiReadFlashSector(VekAdapterHandle handle, uint32_t sector, uint8_t* buffer,
                                      uint32_t* size);
VekStatus _VekBrisaSpiWriteFlashSector(VekAdapterHandle handle, uint32_t sector,
                                       const uint8_t* buffer, uint32_t size);
VekStatus _VekBrisaSpiDiscoverFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekBrisaSpiGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekBrisaSpiReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekBrisaSpiReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekBrisaSpiReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekBrisaSpiWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t data);
VekStatus _VekBrisaSpiEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekBrisaSpiWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                      VekProgressCallback progress);
VekStatus _VekBrisaSpiWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                        uint32_t flags, VekProgressCallback progress);
VekStatus _VekBrisaSpiCalculateChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekBrisaSpiUpdateChecksum(VekAdapterHandle handle);
VekStatus _VekBrisaSpiWriteImmediateField(VekAdapterHandle handle, uint16_t field_id,
                                          uint16_t value);
VekStatus _VekBrisaSpiWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type,
                                             uint8_t* address, uint32_t index);
void _VekBrisaStoreFlashAddress(VekAdapterHandle handle);
VekStatus _VekBrisaMapAndIdFlash(VekAdapterHandle handle);

#define BRISA_SPI_FLAG_NO_ERASE 0x1u
#define BRISA_SPI_FLAG_KEEP_IMAGE 0x2u

/* ------------------------------------------------------------------------ */
/* Test traffic                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t second);
VekStatus _VekBrisaAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t second);
VekStatus _VekBrisaAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue);
VekStatus _VekBrisaAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue);
VekStatus _VekBrisaFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekBrisaFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekBrisaFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekBrisaFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekBrisaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekBrisaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
uint32_t _VekBrisaGetCurrentTxQueue(VekAdapterHandle handle);
uint32_t _VekBrisaGetCurrentRxQueue(VekAdapterHandle handle);
VekStatus _VekBrisaSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekBrisaSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
uint32_t _VekBrisaGetTxQueueCount(VekAdapterHandle handle);
uint32_t _VekBrisaGetRxQueueCount(VekAdapterHandle handle);
VekStatus _VekBrisaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekBrisaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekBrisaGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekBrisaGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekBrisaGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekBrisaGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekBrisaSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
uint32_t _VekBrisaGetRxDescriptorType(VekAdapterHandle handle);
VekStatus _VekBrisaDisableRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekBrisaEnableRxQueue(AdapterStructure* adapter, uint32_t queue, bool enable);
uint8_t _VekBrisaIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekBrisaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekBrisaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t data_size, uint32_t packet_size, uint32_t* count);
VekStatus _VekBrisaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t data_size, uint32_t packet_size, uint32_t* count);
VekStatus _VekBrisaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* flags);
VekStatus _VekBrisaTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus _VekBrisaTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* flags,
                                                    VEK_DESCRIPTOR* descriptor);
VekStatus _VekBrisaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t tries,
                                                 void* flags);
VekStatus _VekBrisaTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t length, uint32_t tries,
                                                        VEK_DESCRIPTOR* descriptor);
VekStatus _VekBrisaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* status);
VekStatus _VekBrisaReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length, uint32_t* status,
                                                   VEK_DESCRIPTOR* descriptor);
VekStatus _VekBrisaConfirmTransmit(AdapterStructure* adapter, BrisaQueueControl* control,
                                   uint32_t tries, uint32_t queue);
VekStatus _VekBrisaGiveRxDescToHardware(AdapterStructure* adapter, BrisaQueueControl* control,
                                        uint32_t queue, uint32_t slot);
VekStatus _VekBrisaSetupTxRxResources(AdapterStructure* adapter);
VekStatus _VekBrisaSetupTransmitStructures(AdapterStructure* adapter);
VekStatus _VekBrisaSetupReceiveStructures(AdapterStructure* adapter);
VekStatus _VekBrisaSetupTransmitStructuresPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekBrisaSetupReceiveStructuresPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekBrisaSetTransmitEnable(AdapterStructure* adapter, bool enable);

// Transmit descriptors.
#define BRISA_TX_DESC_DTYPE_DATA 0x0ull
#define BRISA_TX_DESC_DTYPE_CTX 0x1ull
#define BRISA_TX_DESC_DTYPE_DONE 0xFull
#define BRISA_TX_DESC_CMD_EOP 0x10ull
#define BRISA_TX_DESC_CMD_RS 0x20ull
#define BRISA_TX_DESC_BUF_SZ_SHIFT 34
// Receive descriptors, as written back.
#define BRISA_RX_DESC_DD 0x1ull
#define BRISA_RX_DESC_EOP 0x2ull
#define BRISA_RX_DESC_L2TAG1P 0x4ull
#define BRISA_RX_DESC_LEN_SHIFT 38

/* ------------------------------------------------------------------------ */
/* Resource methods, completion queue, statistics and the rest              */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmit);
VekStatus _VekBrisaSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmit);
VekStatus _VekBrisaGetTransmitDescriptorCountOnQueueWb(VekAdapterHandle handle, uint32_t queue,
                                                       uint32_t* count);
VekStatus _VekBrisaGetTransmitDescriptorCountOnQueueCq(VekAdapterHandle handle, uint32_t queue,
                                                       uint32_t* count);
VekStatus _VekBrisaReadCompletionTypeFromCompletionQueue(VekAdapterHandle handle, uint32_t cq_id,
                                                         uint32_t queue, uint8_t generation,
                                                         uint32_t* index, uint32_t* type);
uint8_t _VekBrisaGetCompletionQueueGeneration(VekAdapterHandle handle, uint32_t cq_id);
VekStatus _VekBrisaInitializeCompletionQueue(VekAdapterHandle handle);
VekStatus _VekBrisaReleaseCompletionQueue(VekAdapterHandle handle);
VekStatus _VekBrisaGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekBrisaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
VekStatus _VekBrisaClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekBrisaCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekBrisaSetPxeMode(VekAdapterHandle handle, uint8_t on);
VekStatus _VekBrisaSetPromiscuousMode(VekAdapterHandle handle, uint32_t flags);
VekStatus _VekBrisaGetPromiscuousMode(VekAdapterHandle handle, uint32_t* flags);
VekStatus _VekBrisaSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address);
VekStatus _VekBrisaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekBrisaSetDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings);

#define BRISA_RESOURCE_METHOD_DEFAULT 0u
#define BRISA_RESOURCE_METHOD_DESC_WB 1u
#define BRISA_RESOURCE_METHOD_HEAD_WB 4u
#define BRISA_RESOURCE_METHOD_CQ 8u
