// Module 1, family Selka: the 10/100 controllers, discrete and integrated in
// the chipset generations. The controller is driven through its 32-byte CSR
// block and command blocks in host memory; there is no hardware layer.
// Private to this folder.
#pragma once

#include <stdint.h>

#include "vek.h"
#include "vek/adapters/module1/selka_device_ids.h"
#include "vek/src/adapter/adapter_interface.h"

#define SELKA_SOURCE "selka"
#define SELKA_FAMILY 1u

// Debug masks of this module.
#define SELKA_TRACE_ENTRY 0x00010000u
#define SELKA_TRACE_INIT 0x00000200u
#define SELKA_TRACE_RELEASE 0x00000400u
#define SELKA_TRACE_START 0x00000800u
#define SELKA_TRACE_LINK 0x00001000u
#define SELKA_TRACE_LINK_STATE 0x00002000u
#define SELKA_TRACE_EEPROM 0x00040000u
#define SELKA_TRACE_FLASH 0x00080000u
#define SELKA_TRACE_ERROR 0x00800000u
#define SELKA_TRACE_PACKET 0x00000020u
#define SELKA_TRACE_QUEUE 0x00200000u
#define SELKA_TRACE_PHY_WRITE 0x00000100u

/* ------------------------------------------------------------------------ */
/* MAC types and the device table                                           */
/* ------------------------------------------------------------------------ */

#define SELKA_MAC_TYPE_SK 0x10000u  // a discrete controller, or'ed with its revision
#define SELKA_MAC_TYPE_SI 0x10011u  // every integrated generation, si2 to si7
#define SELKA_MAC_TYPE_LA12_A 0x1000Eu
#define SELKA_MAC_TYPE_LA12_B 0x1000Fu
#define SELKA_MAC_TYPE_LA12_C 0x10010u
#define SELKA_MAC_TYPE_LONG_CONFIGURE 0x10008u  // from here on a 24-byte configure

// The generations, by label; the value is the device table's kind.
enum class SelkaGeneration : uint32_t {
  sk = 0,  // a discrete controller
  si2 = 2,
  si3 = 3,
  si4 = 4,
  si5 = 5,
  si6 = 6,
  si7 = 7,
};

// Quirk flags of a device row (selka_devices.def).
#define SELKA_QUIRK_LA03_LA11 0x1u  // the la03/la11 controller test holds for the id

struct SelkaDeviceEntry {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint32_t Kind;  // the SelkaGeneration
};

// One row of the device list (selka_devices.def); a field a row leaves out
// keeps its default.
struct SelkaDevice {
  uint16_t DeviceId = 0;
  SelkaGeneration Generation = SelkaGeneration::sk;
  const char* Brand = "";
  uint32_t Quirks = 0;  // SELKA_QUIRK_*
};
inline constexpr SelkaDevice Global_SelkaDevices[] = {
#define SELKA_DEVICE(name, id, ...) SelkaDevice{.DeviceId = (id), __VA_ARGS__},
#include "vek/adapters/module1/selka_devices.def"
};
// The rows of the device list, counted from the list itself.
constexpr uint32_t SELKA_DEVICE_ROWS = sizeof(Global_SelkaDevices) / sizeof(Global_SelkaDevices[0]);

// The label of a generation, the branding rows' family text.
constexpr const char* SelkaGenerationLabel(SelkaGeneration generation) {
  switch (generation) {
    case SelkaGeneration::sk:
      return "sk";
    case SelkaGeneration::si2:
      return "si2";
    case SelkaGeneration::si3:
      return "si3";
    case SelkaGeneration::si4:
      return "si4";
    case SelkaGeneration::si5:
      return "si5";
    case SelkaGeneration::si6:
      return "si6";
    case SelkaGeneration::si7:
      return "si7";
  }
  return "";
}
extern const SelkaDeviceEntry Global_SelkaTeskLookupTable[SELKA_DEVICE_ROWS];
constexpr uint32_t SELKA_LOOKUP_ROWS = SELKA_DEVICE_ROWS + 1;  // and the fallback

inline SelkaGeneration SelkaGenerationOf(const SelkaDeviceEntry& row) {
  return static_cast<SelkaGeneration>(row.Kind);
}
// A function integrated in a chipset (every generation but the discrete one).
inline bool SelkaIsIntegrated(const SelkaDeviceEntry& row) {
  return SelkaGenerationOf(row) != SelkaGeneration::sk;
}
// The generations from si5 on keep a manageability (ASF) section in the EEPROM.
inline bool SelkaHasAsfEeprom(const SelkaDeviceEntry& row) {
  return row.Kind >= static_cast<uint32_t>(SelkaGeneration::si5);
}
// The quirk flags of a device id; 0 for an id not in the list.
uint32_t _VekSelkaDeviceQuirks(uint16_t deviceId);

#include "vek/adapters/module1/selka_regs.h"

// Command blocks (2,048 bytes of DMA memory each).
#define SELKA_CB_BYTES 2048u
#define SELKA_CB_STATUS_COMPLETE 0x8000u
#define SELKA_CB_NOP 0u
#define SELKA_CB_ADDRESS 1u
#define SELKA_CB_CONFIGURE 2u
#define SELKA_CB_TRANSMIT 4u
#define SELKA_CB_BIT3 0x0008u
#define SELKA_CB_SUSPEND 0x4000u
#define SELKA_CB_END_OF_LIST 0x8000u
#define SELKA_MAX_FRAME 1518u
#define SELKA_CUT_FRAME_THRESHOLD 189u

// Receive frame descriptors (2,064 bytes each, 2,048 data bytes).
#define SELKA_RFD_BYTES 2064u
#define SELKA_RFD_DATA_BYTES 2048u
#define SELKA_RFD_DATA_OFFSET 16u
#define SELKA_RFD_COUNT_MASK 0x3FFFu
#define SELKA_RFD_END_OF_FRAME 0x8000u
#define SELKA_RFD_FILLED 0x4000u

#define SELKA_DEFAULT_TX_DESCRIPTORS 64u
#define SELKA_DEFAULT_RX_DESCRIPTORS 256u
#define SELKA_DMA_ALIGNMENT 4096u

// Statistics dump area.
#define SELKA_STATS_AREA_BYTES 184u
#define SELKA_STATS_DUMP_BYTES 84u
#define SELKA_STATS_COUNTERS 16u
#define SELKA_STATS_COMPLETE 0xA007u
#define SELKA_STATS_COMPLETE_OFFSET 64u
#define SELKA_STATS_TOTALS_BYTES 184u

#define SELKA_CONFIG_BYTES 32u
#define SELKA_FIBRE_SUBSYSTEM 0xB0E10E11u

/* ------------------------------------------------------------------------ */
/* Host records and the module-private block                                */
/* ------------------------------------------------------------------------ */

struct SelkaCbDescriptor {
  uint64_t PhysicalAddress;
  uint8_t* Block;  // DMA
  uint32_t ByteCount;
  uint8_t* PacketBuffer;  // host, test packets
  uint32_t PacketLength;
  SelkaCbDescriptor* Next;
  SelkaCbDescriptor* Previous;
};
static_assert(sizeof(SelkaCbDescriptor) == 56, "a command-block descriptor is 56 bytes");

struct SelkaRxDescriptor {
  uint64_t PhysicalAddress;
  uint8_t* Block;  // DMA
  SelkaRxDescriptor* Next;
  SelkaRxDescriptor* Previous;
};
static_assert(sizeof(SelkaRxDescriptor) == 32, "a receive descriptor record is 32 bytes");

#define SELKA_STATS_TOTALS 23u
#define SELKA_TOTAL_TX_BYTES 21u
#define SELKA_TOTAL_RX_BYTES 22u

struct SelkaAdapterInterface {
  uint64_t Totals[SELKA_STATS_TOTALS];
  uint8_t* StatisticsArea;  // DMA
  SelkaRxDescriptor* RxRing;
  SelkaRxDescriptor* RxToProcess;
  SelkaCbDescriptor* TxRing;
  SelkaCbDescriptor* CbToCleanUp;
  SelkaCbDescriptor* CbToSend;
  uint16_t PauseTime;  // configuration byte 16 as last sent
  uint8_t SetPauseTime[2];
  uint8_t AdapterStarted;
  uint8_t ReceiveUnitEnabled;
  uint8_t CommandUnitRunning;
  uint16_t EepromSize;
  uint8_t HardwareResetDone;
  uint8_t ConfigMap[SELKA_CONFIG_BYTES];
  uint8_t EepromAddressBits;  // found from the part on first access, 0 until then
  uint32_t LoopbackMode;      // 0 none, 1 MAC, 2 PHY, 4 external, 0xFFFF none requested
};
static_assert(sizeof(SelkaAdapterInterface) == 280, "the private block is 280 bytes");

// The module's blocks are counted, so that a test sees none is left.
extern int32_t Global_SelkaBlocksHeld;
void* _VekSelkaAllocate(uint32_t size, int line);
void _VekSelkaFree(void* block, int line);

SelkaAdapterInterface* _VekSelkaInterface(VekAdapterHandle handle);

// A command-block filler: fills the staging copy of the block.
typedef VekStatus (*SelkaCbFiller)(VekAdapterHandle handle, uint8_t* block, const void* data,
                                   uint32_t length);

/* ------------------------------------------------------------------------ */
/* Frame, CSR block and command-block engine (selka_i.cpp)                 */
/* ------------------------------------------------------------------------ */

bool VekIsSelkaDevice(const PCI_DEVICE* header);
const SelkaDeviceEntry* _VekSelkaLookupDeviceIdInfo(uint16_t deviceId);
VekStatus _VekSelkaSetMacIdFromPci(AdapterStructure* adapter);
VekStatus _VekSelkaInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekSelkaReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekSelkaStartAdapter(VekAdapterHandle handle);
VekStatus _VekSelkaStopAdapter(VekAdapterHandle handle);
VekStatus _VekSelkaResetAdapter(VekAdapterHandle handle);
VekStatus _VekSelkaHardwareReset(VekAdapterHandle handle);
VekStatus _VekSelkaInitAdapterFunctions(VekAdapterHandle handle);
VekStatus _VekSelkaFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags);
VekStatus _VekSelkaSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode);
uint32_t _VekSelkaGetAdapterFamily(VekAdapterHandle handle);
VekStatus _VekSelkaSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSelkaDetectFlash(AdapterStructure* adapter, VEK_DEVICE* device);
VekStatus _VekSelkaMapAndIdFlash(AdapterStructure* adapter);
bool _VekSelkaIsMiniPciComboDevice(uint16_t subsystemId);

uint64_t _VekSelkaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress);
uint16_t _VekSelkaGetRegisterSetIoAddress(VekAdapterHandle handle);
VekStatus _VekSelkaReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekSelkaReadMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekSelkaReadMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekSelkaWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekSelkaWriteMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekSelkaWriteMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekSelkaReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekSelkaReadMacRegisterIo16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekSelkaReadMacRegisterIo8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekSelkaWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekSelkaWriteMacRegisterIo16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekSelkaWriteMacRegisterIo8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekSelkaEnableFlashWrite(VekAdapterHandle handle);
VekStatus _VekSelkaDisableFlashWrite(VekAdapterHandle handle);
VekStatus _VekSelkaEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekSelkaWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                   VekProgressCallback progress);
// False when the CSR block's first dword reads all ones: a controller that
// fell off the bus (its status byte never reads 0xFF on a working one).
bool _VekSelkaControllerAnswers(VekAdapterHandle handle);

VekStatus _VekSelkaCsrIssueCommand(VekAdapterHandle handle, uint8_t command, uint32_t pointer);
VekStatus _VekSelkaExecuteCb(VekAdapterHandle handle, const void* data, uint32_t length,
                             SelkaCbFiller filler);
VekStatus _VekSelkaIssueFirstCb(VekAdapterHandle handle);
VekStatus _VekSelkaSetupConfigureCb(VekAdapterHandle handle, uint8_t* block, const void* data,
                                    uint32_t length);
VekStatus _VekSelkaSetupMacAddress(VekAdapterHandle handle, uint8_t* block, const void* data,
                                   uint32_t length);
VekStatus _VekSelkaDisableCommandUnit(VekAdapterHandle handle, uint8_t* block, const void* data,
                                      uint32_t length);
void _VekSelkaSetConfigDefaults(AdapterStructure* adapter);
void _VekSelkaDebugPrintConfigByteMap(AdapterStructure* adapter);
VekStatus _VekSelkaGetConfigurationByteMap(VekAdapterHandle handle, void* buffer, void* size);
VekStatus _VekSelkaSetConfigurationByteMap(VekAdapterHandle handle, void* buffer, void* size);

// CSR helpers no operation calls.
bool _VekSelkaHasInterruptOccurred(VekAdapterHandle handle);
bool _VekSelkaWaitForLa10Idle(VekAdapterHandle handle);
VekStatus _VekSelkaEnableLa10(VekAdapterHandle handle);
VekStatus _VekSelkaDisableLa10(VekAdapterHandle handle);
void _VekSelkaCpuToLittleEndianCommandBlockHeader(uint8_t* block);
void _VekSelkaCpuToLittleEndianRfd(uint8_t* block);
void _VekSelkaCpuToLittleEndianTcb(uint8_t* block);

/* ------------------------------------------------------------------------ */
/* Serial EEPROM (selka_eeprom.cpp)                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaGetEepromSize(VekAdapterHandle handle, uint32_t* words);
VekStatus _VekSelkaReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
VekStatus _VekSelkaWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value);
VekStatus _VekSelkaCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekSelkaUpdateEepromChecksum(VekAdapterHandle handle);
VekStatus _VekSelkaWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t writeAddressWords, uint16_t* reference);
VekStatus _VekSelkaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
uint32_t _VekSelkaGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size);
VekStatus _VekSelkaEvaluateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t wordCount, uint8_t update);
VekStatus _VekSelkaGetEepromVersion(VekAdapterHandle handle, char* version);
bool _VekSelkaGetAsfEepromEnabled(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Transmit, receive and statistics (selka_txrx.cpp)                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused);
VekStatus _VekSelkaAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused);
VekStatus _VekSelkaFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekSelkaFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekSelkaSetupTransmitStructures(VekAdapterHandle handle);
VekStatus _VekSelkaSetupReceiveStructures(VekAdapterHandle handle);
VekStatus _VekSelkaSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSelkaSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekSelkaTransmitFrame(VekAdapterHandle handle, uint8_t* block, const void* data,
                                 uint32_t length);
VekStatus _VekSelkaTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options);
VekStatus _VekSelkaTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t polls,
                                                 void* options);
VekStatus _VekSelkaTransmitData(VekAdapterHandle handle, void* data, uint32_t length);
VekStatus _VekSelkaTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t length,
                                          uint32_t polls);
VekStatus _VekSelkaReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* endOfFrame);
VekStatus _VekSelkaReceiveData(VekAdapterHandle handle, void* buffer, uint32_t* length,
                               uint32_t* endOfFrame);
VekStatus _VekSelkaGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count);
VekStatus _VekSelkaGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekSelkaGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekSelkaGetReceivePacketsPending(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekSelkaGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekSelkaGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekSelkaGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekSelkaGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekSelkaLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t bufferSize, uint32_t packetLength, uint32_t* count);
VekStatus _VekSelkaTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t bufferSize, uint32_t packetLength, uint32_t* count);
VekStatus _VekSelkaAllocateStatisticsArea(VekAdapterHandle handle);
VekStatus _VekSelkaFreeStatisticsArea(VekAdapterHandle handle);
VekStatus _VekSelkaGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekSelkaClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekSelkaUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
uint32_t _VekSelkaGetHwStatFailures(VekAdapterHandle handle);
uint32_t _VekSelkaGetReceiveUnitStatus(VekAdapterHandle handle);
void _VekSelkaCheckReceiveNoResources(VekAdapterHandle handle);
void _VekSelkaDebugPrintTransmitRing(VekAdapterHandle handle);
void _VekSelkaDebugPrintReceiveRing(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* PHY and link (selka_link.cpp)                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekSelkaReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekSelkaWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekSelkaGetPhyId(VekAdapterHandle handle, uint32_t* phyId);
uint32_t _VekSelkaGetPhyAddress(VekAdapterHandle handle);
uint32_t _VekSelkaGetMediaType(VekAdapterHandle handle);
bool _VekSelkaIsFibreBoard(AdapterStructure* adapter);
VekStatus _VekSelkaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
VekStatus _VekSelkaGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekSelkaGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime);
VekStatus _VekSelkaSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime);
uint8_t _VekSelkaHasLinkChanged(VekAdapterHandle handle);
void _VekSelkaInitializeLinkState(LinkState* state);
VekStatus _VekSelkaGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekSelkaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekSelkaToggleAdapterLed(VekAdapterHandle handle, uint8_t on);
bool _VekSelkaIsLa12(VekAdapterHandle handle, uint64_t* macType);
bool _VekSelkaIsLa03La11(AdapterStructure* adapter);
void _VekSelkaSetDefaultLinkSettings(AdapterStructure* adapter);
void _VekSelkaInitializeLinkSettings(AdapterStructure* adapter);
VekStatus _VekSelkaSetupLink(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekSelkaSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekSelkaForceSpeedDuplex(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekILa05InitMdiX(VekAdapterHandle handle);
