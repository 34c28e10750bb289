// Module 0, the adapter module of family Gelda: its block of each adapter
// (GeldaAdapterInterface, with the hardware code's GeldaHw first), the
// member classes its operations test, and every module-0 function that the
// operation-table filler or another module function names.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Member classes                                                           */
/* ------------------------------------------------------------------------ */

// Module 0's MacType member (1-70), mapped from the hardware code's MAC
// type; operations compare it as ranges.
#define GELDA_MEMBER_NONE 0u
#define GELDA_MEMBER_LAST 70u

// The chipset family (hardware-code types 19-26): software-flag PHY
// arbitration, chipset flash.
static inline bool _VekGeldaIsChipsetMember(uint64_t member) {
  return member >= 50 && member <= 58;
}
// The ga15 family and its successors (hardware-code types 27-36).
static inline bool _VekGeldaIsGa15OrLaterMember(uint64_t member) { return member > 59; }
// The generation whose virtual functions module 0 drives (ga16).
static inline bool _VekGeldaIsVfParentMember(uint64_t member) { return member == 62; }
// RSS, wake-up filters, per-port NVM MAC words, the newer FIFO layout.
static inline bool _VekGeldaIsGa17OrLaterMember(uint64_t member) { return member > 63; }
// The system-on-chip generation with an MPHY.
static inline bool _VekGeldaIsSocMember(uint64_t member) { return member == 67; }
// ga20, ga21 and ga22: firmware load, OTP, flash-less parts.
static inline bool _VekGeldaIsGa20Member(uint64_t member) { return member > 67; }

/* ------------------------------------------------------------------------ */
/* The adapter block                                                        */
/* ------------------------------------------------------------------------ */

// One transmit queue's ring (72 bytes as the control-structure operations
// copy it out).
struct GeldaTxControlStructure {
  uint64_t RingPhysicalAddress;
  void* Ring;                // DMA memory, 16 bytes per descriptor
  uint32_t DescriptorCount;  // a multiple of 8
  uint32_t Spare;
  uint32_t NextAvailable;  // the software tail
  uint32_t FreeDescriptors;
  uint32_t HeadRegister;
  uint32_t TailRegister;
  uint64_t HeadWriteBackPhysicalAddress;
  void* HeadWriteBack;      // 4 bytes of DMA memory (members 60 and up)
  uint32_t DescriptorType;  // 0 legacy, 1 extended or advanced
  uint32_t* BufferNumbers;  // pool buffer per descriptor, 0xFFFFFFFF none
};

// One receive queue's ring (72 bytes).
struct GeldaRxControlStructure {
  uint64_t RingPhysicalAddress;
  void* Ring;
  void* Shadow;  // a copy of each descriptor as completed (ordinary memory)
  uint32_t DescriptorCount;
  uint32_t NextToExamine;
  uint32_t LastResourceCount;
  uint64_t* BufferPhysicalAddresses;
  void** Buffers;
  uint32_t BufferCount;
  uint32_t HeadRegister;
  uint32_t TailRegister;
  uint32_t DescriptorType;
};

static_assert(sizeof(GeldaTxControlStructure) == 72, "a transmit control record is 72 bytes");
static_assert(sizeof(GeldaRxControlStructure) == 72, "a receive control record is 72 bytes");

#define GELDA_STATISTICS_COUNTERS 84
#define GELDA_STATISTICS_BYTES (GELDA_STATISTICS_COUNTERS * 8)

// Module 0's AdapterInterface: allocated zero-filled by the adapter
// initialisation into the record's module block, freed by the release.
struct GeldaAdapterInterface {
  GeldaHw Hw;  // first: the hardware code receives the block's address
  uint32_t TxQueueCount;
  uint32_t RxQueueCount;
  uint32_t CurrentTxQueue;
  uint32_t CurrentRxQueue;
  GeldaTxControlStructure* TxControl;  // one per transmit queue
  GeldaRxControlStructure* RxControl;  // one per receive queue
  uint32_t LoopbackMode;               // 0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external, 5 MPHY
  uint64_t Statistics[GELDA_STATISTICS_COUNTERS];  // running totals
  // A virtual function whose parent could not be opened because the PF's OS
  // driver holds it: that driver's name (else empty).
  char ParentDriver[32];
};

static inline GeldaAdapterInterface* _VekGeldaInterface(AdapterStructure* adapter) {
  return static_cast<GeldaAdapterInterface*>(adapter->ModuleBlock);
}
static inline GeldaHw* _VekGeldaHw(AdapterStructure* adapter) {
  return &_VekGeldaInterface(adapter)->Hw;
}

// Module 0's entry traces (the module's category masks).
#define GELDA_TRACE_INIT 0x200u
#define GELDA_TRACE_RELEASE 0x400u
#define GELDA_TRACE_RESET 0x800u
#define GELDA_TRACE_LINK 0x1000u
#define GELDA_TRACE_LINK_STATE 0x2000u
#define GELDA_TRACE_DESCRIPTORS 0x20u
#define GELDA_TRACE_EEPROM 0x40000u
#define GELDA_TRACE_FLASH 0x80000u
#define GELDA_TRACE_FEATURES 0x100000u
#define GELDA_TRACE_ALLOCATION 0x200000u
#define GELDA_TRACE_ENTRY 0x10000u

/* ------------------------------------------------------------------------ */
/* Statuses                                                                 */
/* ------------------------------------------------------------------------ */

// A step whose failure ends the operation with that failure.
#define GELDA_RETURN_ON_FAILURE(call)        \
  do {                                       \
    VekStatus gelda_step_status_ = (call);   \
    if (gelda_step_status_ != VEK_SUCCESS) { \
      return gelda_step_status_;             \
    }                                        \
  } while (0)

/* ------------------------------------------------------------------------ */
/* Allocation                                                               */
/* ------------------------------------------------------------------------ */

// Every block module 0 allocates comes zero-filled from the allocator here
// and goes back through the releaser (the library's own by default); a test
// may put others in their place to make a chosen allocation fail or to count
// the blocks held. Freeing NULL does nothing.
typedef void* (*GeldaAllocator)(uint32_t size, const char* file, int line);
typedef void (*GeldaReleaser)(void* block, const char* file, int line);
extern GeldaAllocator Global_GeldaAllocator;
extern GeldaReleaser Global_GeldaReleaser;
void* _VekGeldaAllocateMemoryAt(uint32_t size, const char* file, int line);
void _VekGeldaFreeMemoryAt(void* block, const char* file, int line);
#define _VekGeldaAllocateMemory(size) _VekGeldaAllocateMemoryAt((size), __FILE__, __LINE__)
#define _VekGeldaFreeMemory(block) _VekGeldaFreeMemoryAt((block), __FILE__, __LINE__)

/* ------------------------------------------------------------------------ */
/* Recognition and set-up                                                   */
/* ------------------------------------------------------------------------ */

// The branding table and its row count (the table's own).
extern const uint32_t Global_Module0AdapterLookupRows;

// The module member of a device-identity image (256 bytes; vendor at 0,
// device at 2, revision at 8, subsystem vendor at 0x2C, subsystem at 0x2E);
// with a GeldaHw the identity (device id rewritten) stays in it.
uint64_t _VekGeldaGetMacIdFromPci(const uint8_t* image, GeldaHw* hw);

// Stores the adapter's MacType; true when it is module 0's.
bool _VekGeldaSetMacIdFromPci(AdapterStructure* adapter);
// The four virtual-function device ids.
uint8_t _VekGeldaIsVirtualFunction(uint16_t deviceId);
// The hardware member a module member is mapped from, and the map itself.
uint64_t _VekGeldaMemberFromMacType(uint32_t macType);

VekStatus _VekGeldaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekGeldaInitializeSharedCode(AdapterStructure* adapter, uint32_t flags);
// Frees what the initialisation took (mappings, the CSR lock, the queue
// arrays, the saved register block, the module block); the release and a
// failed initialisation end with it.
VekStatus _VekGeldaReleaseModuleResources(AdapterStructure* adapter);
// The length of the adapter's mapped flash window.
uint32_t _VekGeldaFlashWindowBytes(AdapterStructure* adapter);
// Fills the operation table; flags are the init flags, or only the I/O-mode
// bits when SetIoMode runs it again.
void _VekGeldaInitAdapterFunctions(AdapterStructure* adapter, uint32_t flags);
VekStatus _VekGeldaInitOffloadDefaults(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Lifecycle                                                                */
/* ------------------------------------------------------------------------ */

uint8_t _VekGeldaInitHardware(AdapterStructure* adapter);  // always 1
VekStatus _VekGeldaPerformHardwareReset(AdapterStructure* adapter, uint8_t forceReload);
VekStatus _VekGeldaInitPhyWithoutReset(AdapterStructure* adapter);

/* ------------------------------------------------------------------------ */
/* Registers, PHY and I2C                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaTestRegisterAccess(AdapterStructure* adapter);
// VEK_CANNOT_ACCESS_REGISTERS once the device is gone (its registers read all ones).
VekStatus _VekGeldaCheckRegistersAnswer(VekAdapterHandle handle);
VekStatus _VekGeldaGetMemoryAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint64_t* mapped,
                                    uint64_t* physical);
uint64_t _VekGeldaGetMsixAddress(AdapterStructure* adapter, VEK_DEVICE* device);
// The PHY type when the PHY is known, else gelda_init_phy_params' result.
int _VekGeldaDetectPhy(VekAdapterHandle handle);
VekStatus _VekGeldaAccessPhyWakeupRegMemory(VekAdapterHandle handle, uint32_t address,
                                            uint16_t* value, uint8_t read, uint8_t hostWake);
VekStatus _VekGeldaPhyInitScripts(VekAdapterHandle handle);
// The page decoder with the whole register value (in/out): 1 when the
// register selects a page.
uint8_t _VekGeldaExtractPhyPageValue(VekAdapterHandle handle, uint32_t reg, uint16_t* value);

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetDefaultLinkSettings(AdapterStructure* adapter, LinkSettings* settings);
void _VekGeldaMapSharedToLinkSettings(GeldaHw* hw, LinkSettings* settings);
void _VekGeldaMapLinkSettingsToShared(LinkSettings* settings, GeldaHw* hw);
uint16_t _VekGeldaGetForcedSpeedDuplexSettings(GeldaHw* hw);
void _VekGeldaSetForcedSpeedDuplexSettings(GeldaHw* hw, uint32_t forced);
VekStatus _VekGeldaSetCurrentMediaType(VekAdapterHandle handle, uint16_t mode);
uint8_t _VekGeldaIsSfpModulePlugged(VekAdapterHandle handle);
VekStatus _VekGeldaGetLoopbackMode(AdapterStructure* adapter, uint32_t* mode, uint32_t media);
VekStatus _VekGeldaSetLoopbackMode(VekAdapterHandle handle, uint32_t mode);

/* ------------------------------------------------------------------------ */
/* MAC address, LEDs, packet buffer, host interface, statistics             */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaPartitionFifo(VekAdapterHandle handle, uint32_t kind);  // always 0
VekStatus _VekGeldaHostInterfaceCommand(AdapterStructure* adapter, uint8_t command);
void _VekGeldaHostInterfaceClockOff(AdapterStructure* adapter);

/* ------------------------------------------------------------------------ */
/* Housekeeping                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetDriverLoadedBit(VekAdapterHandle handle, uint8_t loaded);
uint32_t _VekIGa01TranslateMacRegister(uint32_t offset);
VekStatus _VekWriteCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekReadCircuitBreakerReg32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaConfigurePciCsr(VekAdapterHandle handle);
void _VekGeldaPerformHa08SwWorkaround(VekAdapterHandle handle);
uint8_t _VekGeldaUpdateHostInterfaceChecksum(uint8_t* buffer, uint32_t length);
VekStatus _VekGeldaGetBusInfo(VekAdapterHandle handle, uint8_t afterReset);
VekStatus _VekGeldaResetFirmware(VekAdapterHandle handle);
VekStatus _VekGeldaInitializeChickenBits(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* EEPROM                                                                   */
/* ------------------------------------------------------------------------ */

void _VekGeldaInitNvmParams(AdapterStructure* adapter);
VekStatus _VekGeldaReloadEeprom(VekAdapterHandle handle);  // 0
void _VekGeldaDetectAndIdEeprom(AdapterStructure* adapter, uint8_t force);
void _VekGeldaDetermineEepromType(AdapterStructure* adapter);
bool _VekGeldaAreStoredSettingsWorkable(AdapterStructure* adapter);
bool _VekGeldaDoesEepromAccessWork(AdapterStructure* adapter);
void _VekGeldaSetEepromMode(AdapterStructure* adapter, uint32_t mode, uint32_t addressBits);
VekStatus _VekGeldaUpdateEepromRegister(AdapterStructure* adapter);
void _VekGeldaCopySharedCodeEepromSettings(AdapterStructure* adapter);
void _VekGeldaDetectEepromSize(AdapterStructure* adapter);
bool _VekGeldaVerifyEepromChecksum(VekAdapterHandle handle);
VekStatus _VekGeldaCalculateEepromSizeWordEx(VekAdapterHandle handle, uint16_t* sizeWord,
                                             uint16_t* image, uint32_t imageWords);
VekStatus _VekIGa09WriteWord12h(VekAdapterHandle handle, uint16_t value, uint32_t eepromWords);
bool _VekGeldaWaitEerdDone(VekAdapterHandle handle);
uint16_t _VekGeldaPerformEerdRead16(VekAdapterHandle handle, uint32_t word, uint8_t* done);
VekStatus _VekGeldaEerdReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
// Manageability CRCs and image helpers.
VekStatus _VekIGa07EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update);
VekStatus _VekIGa09EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update);
VekStatus _VekIGa11EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update);
VekStatus _VekIGa15EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update);
VekStatus _VekIGa17EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                        uint8_t update);
VekStatus _VekGa18EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t update);
VekStatus _VekHa05EvaluateEepromAsfCrc(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t update);
// Exported, installed nowhere: the alternate-address area set blank.
VekStatus _VekClearAlternateMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t words);
VekStatus _VekClearAlternateMacAddressToEeprom(VekAdapterHandle handle);
VekStatus _VekGeldaWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image, uint32_t words);
VekStatus _VekGeldaFitProtectedBlocksToImage(AdapterStructure* adapter, GeldaProtectedBlock* blocks,
                                             uint16_t* count, uint16_t* image, uint32_t words);

/* ------------------------------------------------------------------------ */
/* Flash                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaDetectFlash(AdapterStructure* adapter, VEK_DEVICE* device);
void _VekGeldaFlswFlashDetectRegisters(AdapterStructure* adapter);
void _VekGeldaSerialFlashDetectRegisters(AdapterStructure* adapter);
VekStatus _VekGeldaMapAndIdFlash(AdapterStructure* adapter);
VekStatus _VekGeldaSerialFlashEnableBitInterface(VekAdapterHandle handle);
VekStatus _VekGeldaSerialFlashDisableBitInterface(VekAdapterHandle handle);
bool _VekGeldaIsEepromValid(AdapterStructure* adapter);
bool _VekGeldaIsGa44OnboardNvmFlash(AdapterStructure* adapter);
VekStatus _VekGeldaSetFlashOpcodesInRegisterSet(AdapterStructure* adapter);
VekStatus _VekGeldaSetSerialCommandsFromRegisterSet(AdapterStructure* adapter);
VekStatus _VekGeldaGetConfiguredGa44FlashIdAndSize(AdapterStructure* adapter, uint32_t* size,
                                                   uint16_t* id);
VekStatus _VekGeldaGetGa44FlashIdAndSize(AdapterStructure* adapter, uint32_t* size, uint16_t* id);
VekStatus _VekGeldaFillAndCommitShadowRam(AdapterStructure* adapter, uint8_t chipEraseOpcode,
                                          uint8_t sectorEraseOpcode, uint32_t sectorSize,
                                          uint8_t flag);
VekStatus _VekGa20GetSecuredFlashId(AdapterStructure* adapter);  // 0
// The chipset flash controller's software sequencing: the exported entry
// points, the operations it installs, and its register and cycle helpers.
VekStatus _VekTeskFlashControlInitSwSeq(VekAdapterHandle handle);
VekStatus _VekTeskDetectFlashComponents(VekAdapterHandle handle);
VekStatus _VekTeskSetSoftwareSequencing(VekAdapterHandle handle);
VekStatus _VekTeskFlashControlSSWriteData(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekTeskFlashControlSSReadData(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekTeskFlashControlSSEraseFlash(VekAdapterHandle handle);
VekStatus _VekTeskFlashControlSSEraseRegion(VekAdapterHandle handle, uint32_t offset,
                                            uint32_t length);
VekStatus _VekTeskFlashControlWriteEnable(VekAdapterHandle handle);
VekStatus _VekTeskFlashControlWriteDisable(VekAdapterHandle handle);
VekStatus _VekTeskFlashControlSSWriteOpcodeTypes(VekAdapterHandle handle, uint16_t types);
VekStatus _VekTeskFlashControlSSWriteOpcodeMenu(VekAdapterHandle handle, const uint8_t* menu);
VekStatus _VekTeskFlashControlSSWriteCtrl(VekAdapterHandle handle, uint32_t control);
VekStatus _VekTeskFlashControlSSReadCtrl(VekAdapterHandle handle, uint32_t* control);
VekStatus _VekTeskFlashControlSSWriteStatus(VekAdapterHandle handle, uint8_t status);
VekStatus _VekTeskFlashControlSSReadStatus(VekAdapterHandle handle, uint8_t* status);
VekStatus _VekTeskFlashControlSSInitCycle(VekAdapterHandle handle);
VekStatus _VekTeskFlashControlSSCycle(VekAdapterHandle handle, uint32_t polls);
VekStatus _VekTeskFlashControlGetFlashId(VekAdapterHandle handle, uint16_t* id);
VekStatus _VekTeskFlashSSTWriteEnable(VekAdapterHandle handle);
void _VekGa20InitFlashFunctions(AdapterStructure* adapter);
VekStatus _VekGa20GetFlashModuleOffsetFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                                 uint8_t* image, uint32_t imageBytes,
                                                 uint32_t* offset);
bool _VekGa20IsFlashRegionProtected(VekAdapterHandle handle, uint32_t offset, uint32_t bytes);
VekStatus _VekGa20WriteFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t flashOffset,
                                   uint8_t* data, uint32_t* bytes);
VekStatus _VekGa20WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                             uint32_t bytes, uint32_t flags,
                                             VekProgressCallback progress);
VekStatus _VekGa20ProtectMacAddress(VekAdapterHandle handle, uint8_t* address, uint8_t copy);
VekStatus _VekGa20PoolOnOtpWriteState(VekAdapterHandle handle, uint32_t mask, uint32_t expected,
                                      uint32_t timeoutUs, uint32_t stepUs);
VekStatus _VekGa20WriteShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t value);

/* ------------------------------------------------------------------------ */
/* FIFO helpers                                                             */
/* ------------------------------------------------------------------------ */

uint32_t _VekGa17GetRxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa17GetTxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa17DecodeRxFifoSizeFromEeprom(VekAdapterHandle handle, uint32_t port);
uint32_t _VekGa17GetCombinedRxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa20GetRxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa20GetMngRxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa20GetTxFifoSize(VekAdapterHandle handle);
uint32_t _VekGa20GetMngTxFifoSize(VekAdapterHandle handle);
VekStatus _VekGa20FifoAccess32(VekAdapterHandle handle, uint8_t write, uint32_t index,
                               uint32_t* value);

/* ------------------------------------------------------------------------ */
/* Queues, rings and test traffic                                           */
/* ------------------------------------------------------------------------ */

// A queue's ring register: queues 0-3 in the first bank (0x100 apart),
// 4 and up in the second (0x40 apart); `which` is the offset in the bank.
#define GELDA_RING_BASE_LOW 0x00u
#define GELDA_RING_BASE_HIGH 0x04u
#define GELDA_RING_LENGTH 0x08u
#define GELDA_RX_SRRCTL 0x0Cu
#define GELDA_RING_HEAD 0x10u
#define GELDA_RING_TAIL 0x18u
#define GELDA_RING_CONTROL 0x28u
#define GELDA_TX_WRITE_BACK_LOW 0x38u
#define GELDA_TX_WRITE_BACK_HIGH 0x3Cu
uint32_t _VekGeldaTxQueueRegister(uint32_t queue, uint32_t which);
uint32_t _VekGeldaRxQueueRegister(uint32_t queue, uint32_t which);
void _VekGeldaDetermineQueueCounts(AdapterStructure* adapter, uint32_t flags);
VekStatus _VekGeldaSetupTxRxResources(AdapterStructure* adapter);
VekStatus _VekGeldaSetupReceiveStructures(AdapterStructure* adapter);
VekStatus _VekGeldaSetupTransmitStructures(AdapterStructure* adapter);
VekStatus _VekGeldaSetupReceiveStructuresPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekGeldaSetupTransmitStructuresPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekGeldaSetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekIGa09SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekIGa15SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekIGa17SetupReceiveRegistersPerQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekGeldaSetupRxDefaults(AdapterStructure* adapter);
VekStatus _VekGeldaSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekGeldaSetupTxDefaults(AdapterStructure* adapter);
VekStatus _VekGeldaAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t second, uint32_t queue);
VekStatus _VekGeldaAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t second, uint32_t queue);
VekStatus _VekGeldaFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaResetAllTransmitBuffers(AdapterStructure* adapter);
VekStatus _VekGeldaConfirmTransmit(VekAdapterHandle handle, GeldaTxControlStructure* control,
                                   uint32_t polls, uint32_t queue);
VekStatus _VekGeldaGiveRxDescToHardware(AdapterStructure* adapter, uint32_t queue,
                                        uint32_t descriptor);
VekStatus _VekGeldaGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekGeldaGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekGeldaGetTxControlPointer(VekAdapterHandle handle, GeldaTxControlStructure** control);

/* ------------------------------------------------------------------------ */
/* Loopback                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetMacLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetPhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetSerdesLoopback(VekAdapterHandle handle);
// forced: the link settings' forced speed and duplex.
VekStatus _VekGeldaSetExternalLoopback(VekAdapterHandle handle, uint32_t forced);
VekStatus _VekGeldaSetGa55Loopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetNonIntegratedPhyLoopback(VekAdapterHandle handle);
VekStatus _VekGeldaSetIntegratedM88PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetGa37PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetGa51PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetGa52PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetGa53PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetAthPhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetLsiPhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaSetMarvellLineLoopback(VekAdapterHandle handle, uint8_t enable, uint32_t page,
                                          uint32_t reg);
VekStatus _VekGa20SetGa35PhyLoopback(VekAdapterHandle handle, uint32_t speed);
VekStatus _VekGeldaEnableGa62ExternalLoopback1000(VekAdapterHandle handle);
VekStatus _VekGeldaEnableGa63ExternalLoopback1000(VekAdapterHandle handle);
VekStatus _VekGeldaDisableM88PhyReceiver(VekAdapterHandle handle);
VekStatus _VekGeldaEnableM88PhyReceiver(VekAdapterHandle handle);
VekStatus _VekGeldaResetGa54ClkAndCrs(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Offloads, filters, RSS and time sync                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaSetupMacSecDefaults(VekAdapterHandle handle);
VekStatus _VekGeldaSetupTupleDefaults(VekAdapterHandle handle);
VekStatus _VekGeldaSetupTimesyncDefaults(VekAdapterHandle handle);
VekStatus _VekGeldaSetupIpSecOffload(VekAdapterHandle handle, uint8_t useDefaults, uint8_t enable);
VekStatus _VekGeldaSetupMacSecOffload(VekAdapterHandle handle, uint8_t useDefaults, uint8_t enable);
VekStatus _VekGeldaSetupTimesyncOffload(VekAdapterHandle handle, uint8_t useDefaults,
                                        uint8_t enable);
VekStatus _VekGeldaSetupCmTagOffload(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetupRss(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetupTupleFilters(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetupRssRedirectionTable(VekAdapterHandle handle);
VekStatus _VekGeldaIpSecSetEnableBit(VekAdapterHandle handle, uint8_t transmit, uint8_t receive);
VekStatus _VekGeldaDisableTupleFilter(VekAdapterHandle handle, uint32_t filter);
VekStatus _VekGeldaEnableTsoOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaEnableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaDisableIpVer4RxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaEnableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaDisableIpVer6RxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaEnableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaDisableTcpUdpRxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaEnableSctpRxChecksumOffloadMode(VekAdapterHandle handle);
VekStatus _VekGeldaDisableSctpRxChecksumOffloadMode(VekAdapterHandle handle);
// Offload fields of test descriptors: d is the data descriptor, c the
// context descriptor (either may be NULL where noted); the fillers say
// whether the context descriptor has to go out before the data one.
VekStatus _VekGeldaSetupHwOffloadInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d,
                                        VEK_DESCRIPTOR* c, bool* contextNeeded);
VekStatus _VekGeldaSetupTxOffloadInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d,
                                        VEK_DESCRIPTOR* c, bool* contextNeeded);
VekStatus _VekGeldaSetupExtDescTxOffload(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d,
                                         VEK_DESCRIPTOR* c);
VekStatus _VekGeldaSetupAdvDescTxOffload(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d,
                                         VEK_DESCRIPTOR* c, bool* contextNeeded);
VekStatus _VekGeldaSetupIpSecInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d,
                                    VEK_DESCRIPTOR* c);
VekStatus _VekGeldaSetupMacSecInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d);
VekStatus _VekGeldaSetupTimeSyncInDesc(VekAdapterHandle handle, uint32_t queue, VEK_DESCRIPTOR* d);
VekStatus _VekGeldaSetupCmTagOffloadInDesc(VekAdapterHandle handle, uint32_t queue,
                                           VEK_DESCRIPTOR* d, VEK_DESCRIPTOR* c);
VekStatus _VekGeldaCheckRssInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                    VEK_DESCRIPTOR* descriptor, uint32_t* flags);
VekStatus _VekGeldaCheckIpSecInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                      VEK_DESCRIPTOR* descriptor, uint32_t* flags);
VekStatus _VekGeldaCheckTevracInRxDesc(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor, uint32_t* flags);
VekStatus _VekGeldaTimesyncSetSystemTime(VekAdapterHandle handle, uint64_t time);
VekStatus _VekGeldaTimesyncSetupTargetTimeClock(VekAdapterHandle handle, uint8_t enable);

/* ------------------------------------------------------------------------ */
/* Virtual functions                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaVirtInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                         VekAdapterHandle* handle, uint32_t initFlags);
bool _VekGeldaVirtIsVirtualDevice(DeviceLocation* location);
VekStatus _VekGeldaGetVirtualDeviceInformation(DeviceLocation location, VEK_DEVICE* device);
// Whether the record names a generation with virtual functions (ga16 on).
bool _VekGeldaVirtIsSupportedVendorDevice(const VEK_DEVICE* device);
int32_t _VekGeldaGetVfNumber(uint64_t firstHalf, uint64_t secondHalf);
void _VekGeldaVirtInitAdapterFunctions(AdapterStructure* adapter);
VekStatus _VekGeldaVirtInitializeSharedCode(AdapterStructure* adapter);
void _VekGeldaVirtDetermineQueueCounts(AdapterStructure* adapter);
uint8_t _VekGeldaVirtInitHardware(AdapterStructure* adapter);
bool _VekGeldaVirtDoesRegisterExist(VekAdapterHandle handle, uint32_t offset);
VekStatus _VekGeldaVirtSetupRxDefaultsOnQueue(AdapterStructure* adapter, uint32_t queue);
void _VekGeldaVirtUpdateStat(uint64_t* counter, uint32_t value, uint32_t* wrapCount);
VekStatus _VekGeldaVirtReadPciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                       uint32_t* value);
VekStatus _VekGeldaVirtWritePciConfig32(VekAdapterHandle handle, uint32_t dwordIndex,
                                        uint32_t value);

/* ------------------------------------------------------------------------ */
/* Operations installed in AdapterFunctions, with their slots' signatures   */
/* ------------------------------------------------------------------------ */

// ExtractPhyPage: the slot's form of the page decoder; *page carries the low
// byte of the register value.
VekStatus _VekGeldaExtractPhyPage(VekAdapterHandle handle, uint32_t reg, uint8_t* page);
// GetOriginalETrackIdOffset of AdapterPrivateFunctions: 0 in every case.
VekStatus _VekGeldaGetOriginalETrackIdOffset(uint32_t* offset);

VekStatus _VekGeldaReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaStartAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaStopAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaResetAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaVfResetAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaResetPhy(VekAdapterHandle handle);
VekStatus _VekGeldaSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode);
VekStatus _VekGeldaToggleAdapterLed(VekAdapterHandle handle, uint8_t on);
uint64_t _VekGeldaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress);
VekStatus _VekGeldaReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGeldaWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
uint16_t _VekGeldaGetRegisterSetIoAddress(VekAdapterHandle handle);
uint32_t _VekGeldaGetMsixMemorySize(VekAdapterHandle handle);
uint32_t _VekGeldaGetPhyAddress(VekAdapterHandle handle);
VekStatus _VekGeldaGetPhyId(VekAdapterHandle handle, uint32_t* phyId);
VekStatus _VekGeldaReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekGeldaReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                       uint16_t* value);
VekStatus _VekGeldaWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekGeldaWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                        uint16_t value);
VekStatus _VekGeldaReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                       uint8_t laneFlag);
VekStatus _VekGeldaReadI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t* value);
VekStatus _VekGeldaWriteI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t value);
VekStatus _VekGeldaSetMphyGbeMode(VekAdapterHandle handle);
VekStatus _VekGeldaSetMphyGa64Mode(VekAdapterHandle handle);
VekStatus _VekGeldaSetMphyLoopbackInGa64Mode(VekAdapterHandle handle);
VekStatus _VekGeldaAllocateTransmitResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                             uint32_t second);
VekStatus _VekGeldaAllocateReceiveResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                            uint32_t second);
VekStatus _VekGeldaFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekGeldaFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekGeldaFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaDisableRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t size, void* options);
VekStatus _VekGeldaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t size, uint32_t timeout,
                                                 void* options);
VekStatus _VekGeldaTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                        void* data, uint32_t size, uint32_t timeout,
                                                        VEK_DESCRIPTOR* descriptor);
VekStatus _VekGeldaTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus _VekGeldaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                      uint32_t* size, uint32_t* receiveStatus);
VekStatus _VekGeldaReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* data, uint32_t* size,
                                                   uint32_t* receiveStatus,
                                                   VEK_DESCRIPTOR* descriptor);
VekStatus _VekGeldaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekGeldaTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t size, void* options,
                                                    VEK_DESCRIPTOR* descriptor);
VekStatus _VekGeldaSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
VekStatus _VekGeldaSetTxDescriptorType(VekAdapterHandle handle, uint32_t type);
uint32_t _VekGeldaGetRxDescriptorType(VekAdapterHandle handle);
uint32_t _VekGeldaGetTxDescriptorType(VekAdapterHandle handle);
VekStatus _VekGeldaSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                                uint8_t transmitSide);
uint32_t _VekGeldaGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmitSide);
VekStatus _VekGeldaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekGeldaGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekGeldaGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekGeldaGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime);
VekStatus _VekGeldaSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime);
VekStatus _VekGeldaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
uint8_t _VekGeldaHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekGeldaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekGeldaGetEepromSize(VekAdapterHandle handle, uint32_t* sizeInWords);
VekStatus _VekGeldaCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord);
VekStatus _VekGeldaGenericCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord);
VekStatus _VekGeldaGenericUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                               uint32_t wordCount, uint8_t* changed);
VekStatus _VekGeldaUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount, uint8_t* changed);
VekStatus _VekGeldaGenericVerifyEepromSizeWord(VekAdapterHandle handle);
VekStatus _VekGeldaVerifyEepromSizeWord(VekAdapterHandle handle);
uint8_t _VekGeldaIsEepromSizeWordReadOnly(VekAdapterHandle handle);
VekStatus _VekGeldaReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value);
VekStatus _VekGeldaReadEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset,
                                      uint32_t wordCount, uint16_t* words);
VekStatus _VekGeldaWriteEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t value);
VekStatus _VekGeldaUpdateEepromChecksum(VekAdapterHandle handle);
VekStatus _VekGeldaValidateEepromChecksum(VekAdapterHandle handle);
VekStatus _VekGeldaCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekGeldaEvaluateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t size, uint8_t update);
uint32_t _VekGeldaGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size);
VekStatus _VekGa66WriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                   uint8_t keepImageMacAddress, uint16_t* currentImage);
VekStatus _VekGeldaWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t keepImageMacAddress, uint16_t* currentImage);
VekStatus _VekGeldaWriteEepromImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t wordCount, uint8_t flag, void* first,
                                              uint32_t value, void* second, uint16_t word);
VekStatus _VekGeldaWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t wordCount, uint8_t copyAll, uint16_t* buffer,
                                            uint32_t bufferWordCount);
VekStatus _VekGeldaManuallyDetectEeprom(VekAdapterHandle handle);
VekStatus _VekIGa09EraseEepromImage(VekAdapterHandle handle);
VekStatus _VekGeldaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size);
VekStatus _VekGeldaReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId);
VekStatus _VekGeldaWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId);
VekStatus _VekGeldaGetFlashAddress(VekAdapterHandle handle, uint64_t* mappedAddress,
                                   uint64_t* physicalAddress);
VekStatus _VekGeldaGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekGeldaGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId);
VekStatus _VekGeldaGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info);
uint32_t _VekGa20GetFlashProgrammingMode(VekAdapterHandle handle);
uint8_t _VekGa20IsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId);
VekStatus _VekGeldaUpdateChecksumInImage(uint8_t* image);
VekStatus _VekGa20GetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size);
VekStatus _VekGa20GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size);
VekStatus _VekGa20GetModuleFromComboImage(VekAdapterHandle handle, uint32_t moduleId,
                                          uint8_t* image, uint32_t imageSize, uint8_t** module,
                                          uint32_t* moduleSize);
VekStatus _VekGa20GetFlashModulePointer(VekAdapterHandle handle, uint32_t moduleId,
                                        uint32_t* offset);
VekStatus _VekGa20GetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId,
                                       uint32_t* offset);
VekStatus _VekGeldaReadFlashIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekTesk8ReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaReadFlashIo16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekTesk8ReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekGeldaReadFlashIo8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekTesk8ReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekGa20ReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
                                  uint8_t* buffer, uint32_t size);
VekStatus _VekGeldaEnableFlashWrites(VekAdapterHandle handle);
VekStatus _VekGeldaDisableFlashWrites(VekAdapterHandle handle);
VekStatus _VekGeldaWriteFlashIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekTesk8WriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGeldaWriteFlashIo16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekTesk8WriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekGeldaWriteFlashIo8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekTesk8WriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekGa20EraseFlashImage(VekAdapterHandle handle);
VekStatus _VekGeldaGa44EraseFlashImage(VekAdapterHandle handle);
VekStatus _VekGeldaGa45EraseFlashImage(VekAdapterHandle handle);
VekStatus _VekGeldaRegisterSetEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekTesk8EraseFlashImage(VekAdapterHandle handle);
VekStatus _VekTesk8EraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekGa20UpdateFlashModule(VekAdapterHandle handle, uint32_t moduleId,
                                    uint32_t moduleOffset, uint8_t* buffer, uint32_t size);
VekStatus _VekGa20WriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                  VekProgressCallback progress);
VekStatus _VekGeldaGa45WriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       VekProgressCallback progress);
VekStatus _VekGa20WriteFlashRegionWithProtectionCheck(VekAdapterHandle handle, uint8_t* buffer,
                                                      uint32_t size, uint32_t offset,
                                                      VekProgressCallback progress);
VekStatus _VekGa20WriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                    uint32_t flags, VekProgressCallback progress);
VekStatus _VekGa20WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress);
VekStatus _VekGa20AcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting);
VekStatus _VekGa20ReleaseFlashOwnership(VekAdapterHandle handle);
VekStatus _VekVerifyFlashGa20(VekAdapterHandle handle, uint32_t skip, uint8_t* image, uint32_t size,
                              uint32_t* mismatchOffset, VekProgressCallback progress);
// The flash size the NVM configures; *status the first failed NVM read.
uint32_t _VekGeldaEepromFlashSize(VekAdapterHandle handle, VekStatus* status);
// The same as the operation-table slot gives it (bytes): 0 when the NVM
// cannot be read.
VekStatus _VekGeldaGetEepromFlashSize(VekAdapterHandle handle);
VekStatus _VekGeldaGetFlashVerifyStartOffset(VekAdapterHandle handle, uint32_t* offset);
VekStatus _VekVerifyNvmGa20(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                            uint32_t* failingModule, uint32_t* mismatchOffset,
                            VekProgressCallback progress);
VekStatus _VekGeldaGetAdapterStatistics(VekAdapterHandle handle, void* statistics, uint32_t size);
VekStatus _VekGeldaClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekGeldaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
uint32_t _VekGeldaGetHwStatFailures(VekAdapterHandle handle);
uint32_t _VekGeldaGetLanPort(VekAdapterHandle handle);
uint32_t _VekGeldaGetMediaType(VekAdapterHandle handle);
uint32_t _VekGeldaGetSfpType(VekAdapterHandle handle);
VekStatus _VekGeldaGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekGeldaGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
VekStatus _VekGeldaGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekGeldaGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue,
                                                 void* control);
void* _VekGeldaGetCurrentTxHwBuffer(VekAdapterHandle handle, uint32_t queue);
void* _VekGeldaGetCurrentRxHwBuffer(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaGiveCurrentRxResourceBackToHw(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekGeldaSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
uint32_t _VekGeldaGetCurrentTxQueue(VekAdapterHandle handle);
uint32_t _VekGeldaGetCurrentRxQueue(VekAdapterHandle handle);
uint32_t _VekGeldaGetTxQueueCount(VekAdapterHandle handle);
uint32_t _VekGeldaGetRxQueueCount(VekAdapterHandle handle);
uint32_t _VekGeldaGetFilterCount(VekAdapterHandle handle, uint32_t filterKind);
uint8_t _VekGeldaIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekGeldaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekGeldaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekGeldaBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
VekStatus _VekGa18BlinkAdapterLeds(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
VekStatus _VekGeldaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t totalSize, uint32_t packetSize, uint32_t* count);
VekStatus _VekGeldaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t first, uint32_t second, uint32_t* count);
VekStatus _VekGeldaSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index);
VekStatus _VekGeldaGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address,
                               uint64_t* pool, uint8_t* valid);
VekStatus _VekGeldaSetPhyAddress(VekAdapterHandle handle, uint32_t mdioAddress);
uint32_t _VekGa17GetFifoSize(VekAdapterHandle handle);
uint32_t _VekGa20GetFifoSize(VekAdapterHandle handle);
uint32_t _VekGa46GetFifoSize(VekAdapterHandle handle);
uint32_t _VekGeldaGetFifoSize(VekAdapterHandle handle);
VekStatus _VekGeldaCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekGa17ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGa20ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGa46ReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGa17WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGa20WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGa46WriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGeldaWriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGa17ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t offset,
                                     uint32_t* value);
VekStatus _VekGa20ReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t offset,
                                     uint32_t* value);
VekStatus _VekGa17GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size);
VekStatus _VekGa20GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size);
VekStatus _VekGa46GetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                               uint32_t* size);
VekStatus _VekGeldaGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                                uint32_t* size);
VekStatus _VekGeldaGetUltData(VekAdapterHandle handle, void* record);
VekStatus _VekGeldaInitializeOffloadCapabilities(VekAdapterHandle handle);
VekStatus _VekGeldaSetOffloadMode(VekAdapterHandle handle, uint32_t mode);
uint8_t _VekGeldaIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId);
VekStatus _VekGeldaSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                void* configuration);
uint32_t _VekGeldaGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
uint32_t _VekGeldaGetNumberOfRarEntries(VekAdapterHandle handle);
uint8_t _VekGeldaIsTevracCapable(VekAdapterHandle handle);
uint32_t _VekGeldaGetIpSecMaxSaCount(VekAdapterHandle handle);
uint32_t _VekGeldaGetUsedSaCount(VekAdapterHandle handle);
VekStatus _VekGeldaEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable);
VekStatus _VekGeldaScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                                uint32_t* count);
VekStatus _VekGeldaSendPhysicalFunctionMail(VekAdapterHandle handle, void* message);
VekStatus _VekGeldaRcvPhysicalFunctionMail(VekAdapterHandle handle, void* message);
uint32_t _VekGeldaGetAdapterFamily(VekAdapterHandle handle);
VekStatus _VekGeldaSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaGetVfDeviceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekGeldaSetLineLoopback(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable);
VekStatus _VekGeldaUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context);
uint32_t _VekGeldaGetDescriptorCacheSize(VekAdapterHandle handle);
VekStatus _VekGeldaGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                           uint32_t* size);
VekStatus _VekGeldaReadDescriptorCache32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count);
VekStatus _VekGeldaGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                              uint32_t* second, uint8_t* flag);
VekStatus _VekGeldaCheckValidTimeStamp(VekAdapterHandle handle);
VekStatus _VekGeldaSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode);
VekStatus _VekGeldaSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address);
uint32_t _VekGeldaGetNumOfSupportedVfs(VekAdapterHandle handle);
VekStatus _VekGeldaGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second);
uint32_t _VekGeldaGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex);
uint8_t _VekGeldaCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue);
uint32_t _VekGeldaGetLinkMode(VekAdapterHandle handle);
VekStatus _VekGeldaSetLinkMode(VekAdapterHandle handle, uint32_t code);
VekStatus _VekGeldaGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* codes, uint32_t* count);
VekStatus _VekGeldaReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address);
VekStatus _VekIGa17ReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address);
VekStatus _VekGeldaWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address);
VekStatus _VekIGa17WriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address);
VekStatus _VekGeldaGetEepromVersion(VekAdapterHandle handle, char* version);
VekStatus _VekGeldaGetOtpVersion(VekAdapterHandle handle, char* version);
VekStatus _VekGeldaTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekGeldaTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekGeldaTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
VekStatus _VekGeldaTimesyncClearTxPacketTimestamp(VekAdapterHandle handle);
VekStatus _VekGeldaTimesyncClearRxPacketTimestamp(VekAdapterHandle handle);
VekStatus _VekGeldaTimesyncGetRxSequenceId(VekAdapterHandle handle, uint32_t* sequenceId);
VekStatus _VekGeldaTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error);
VekStatus _VekIGa17TimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                                   int64_t error);
VekStatus _VekGeldaUpdateTargetTimeClock(VekAdapterHandle handle);
VekStatus _VekGeldaTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent);
VekStatus _VekIGa17TimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                            int32_t periodExponent);
VekStatus _VekGa20TimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment);
VekStatus _VekGeldaTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment);
VekStatus _VekGeldaSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters);
VekStatus _VekGeldaClearWakeUpStatus(VekAdapterHandle handle);
VekStatus _VekGeldaGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status);
uint8_t _VekGeldaIsPciCsrSupported(VekAdapterHandle handle);
VekStatus _VekGeldaSetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t value);
VekStatus _VekGeldaGetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t* value);
VekStatus _VekGeldaGetEeeStatus(VekAdapterHandle handle, uint8_t* active);
VekStatus _VekGeldaSetEeeParametersDefaults(VekAdapterHandle handle);
VekStatus _VekGeldaSetEeeSupport(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaConfigureK1(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekVrkConfigureEcc(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekVrk2ConfigureJumboFrames(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGa18CheckOverheating(VekAdapterHandle handle, uint8_t* overheated);
VekStatus _VekGa18GetOverheatingMitigation(VekAdapterHandle handle, uint32_t* mitigation);
VekStatus _VekGa21LoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size);
VekStatus _VekGa18GetFirmwareVersion(VekAdapterHandle handle, char* version);
VekStatus _VekGa20GetFirmwareVersion(VekAdapterHandle handle, char* version);
VekStatus _VekGa20GetFirmwareStatus(VekAdapterHandle handle, uint32_t* status);
uint8_t _VekGeldaCheckIfPhyResetIsBlocked(VekAdapterHandle handle);
VekStatus _VekGa20InitializeOtp(VekAdapterHandle handle);
VekStatus _VekGa20IsOtpAvailable(VekAdapterHandle handle, uint8_t* available);
VekStatus _VekGa20WriteOtpToShadowRam(VekAdapterHandle handle, uint8_t* data, uint32_t dataLength);
VekStatus _VekGa20ReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGa20WriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekGa20GetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t* lockBit);
VekStatus _VekGa20SetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t value);
VekStatus _VekGa20GetOtpProtectionStatus(VekAdapterHandle handle, uint32_t* status);
VekStatus _VekGa18ReadThermalData(VekAdapterHandle handle, void* thermalData);

VekStatus _VekGeldaVirtReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaVirtStartAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaVirtStopAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaVirtResetAdapter(VekAdapterHandle handle);
VekStatus _VekGeldaVirtReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekGeldaVirtWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
uint32_t _VekGeldaVirtGetMsixMemorySize(VekAdapterHandle handle);
VekStatus _VekGeldaVirtSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaVirtSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaVirtSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGeldaVirtSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
VekStatus _VekGeldaVirtSetTxDescriptorType(VekAdapterHandle handle, uint32_t type);
VekStatus _VekGeldaVirtResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekGeldaVirtGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekGeldaVirtGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
uint8_t _VekGeldaVirtHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekGeldaVirtReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
// VEK_SUCCESS when the VF has its parent open, or has none for another
// reason than its OS driver (the parent's operations then fail through the
// public layer's handle check); otherwise traces that the operation needs
// the PF's registers and names the PF's OS driver that holds them:
// VEK_OS_DRIVER_MUST_BE_UNLOADED.
VekStatus _VekGeldaVirtParentOrRefuse(VekAdapterHandle handle, const char* operation);
VekStatus _VekGeldaVirtGetAdapterStatistics(VekAdapterHandle handle, void* statistics,
                                            uint32_t size);
VekStatus _VekGeldaVirtUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
uint32_t _VekGeldaVirtGetMediaType(VekAdapterHandle handle);
uint8_t _VekGeldaVirtIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
VekStatus _VekGeldaVirtCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekGeldaVirtInitializeOffloadCapabilities(VekAdapterHandle handle);
uint32_t _VekGeldaVirtGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
VekStatus _VekGeldaSendVirtualFunctionMail(VekAdapterHandle handle, void* message);
VekStatus _VekGeldaRcvVirtualFunctionMail(VekAdapterHandle handle, void* message);
uint32_t _VekGeldaVirtGetAdapterFamily(VekAdapterHandle handle);
