// Module 2, family Pondo: the first ten-gigabit controllers. The adapter
// layer (pondo_i*) fills the operation table and keeps the rings and
// statistics; the hardware code (pondo_*) knows the MAC, the optics, the
// 64-word Microwire EEPROM and the clause-45 MDIO. Private to this folder.
#pragma once

#include <stdint.h>

#include "vek.h"
#include "vek/adapters/module2/pondo_device_ids.h"
#include "vek/src/adapter/adapter_interface.h"

#define PONDO_SOURCE "pondo"

/* ------------------------------------------------------------------------ */
/* The device list (pondo_devices.def)                                      */
/* ------------------------------------------------------------------------ */

// What the hardware code identifies as the optics of a device.
#define PONDO_OPTICS_NONE 0u            // none it knows: "Unknown physical layer module"
#define PONDO_OPTICS_TA17 1u            // ta17 optics
#define PONDO_OPTICS_PA02 2u            // pa02 optics
#define PONDO_OPTICS_BY_VENDOR_NAME 3u  // ta16 optics under the maker's name, else pa03

// One row of the device list (pondo_devices.def) and one of a board named
// apart; a field a row leaves out keeps its default.
struct PondoDevice {
  uint16_t DeviceId = 0;
  const char* Label = "";
  const char* Brand = "";
  uint32_t Optics = PONDO_OPTICS_NONE;
};
struct PondoBoard {
  uint16_t Subsystem = 0;
  const char* Brand = "";
};

inline constexpr PondoDevice Global_PondoDevices[] = {
#define PONDO_DEVICE(name, id, ...) PondoDevice{.DeviceId = (id), __VA_ARGS__},
#include "vek/adapters/module2/pondo_devices.def"
};
constexpr uint32_t PONDO_DEVICE_ROWS = sizeof(Global_PondoDevices) / sizeof(Global_PondoDevices[0]);
// The rows of the branding table the list makes: a row per board, one per
// device for any subsystem, and the fallback.
constexpr uint32_t PONDO_LOOKUP_ROWS = PONDO_DEVICE_ROWS + 1
#define PONDO_BOARD(name, ...) +1
#include "vek/adapters/module2/pondo_devices.def"
    ;

extern const AdapterLookupEntry Global_Module2AdapterLookupTable[PONDO_LOOKUP_ROWS];
// The list's row of a device id of the maker; NULL for any other.
constexpr const PondoDevice* pondo_find_device(uint16_t deviceId) {
  for (const PondoDevice& row : Global_PondoDevices) {
    if (row.DeviceId == deviceId) return &row;
  }
  return nullptr;
}

#define PONDO_MAC_TYPE 0x20001u
#define PONDO_FAMILY 2u

// Debug masks of this module.
#define PONDO_TRACE_ENTRY 0x00010000u
#define PONDO_TRACE_HW 0x00000040u
#define PONDO_TRACE_INIT 0x00000200u
#define PONDO_TRACE_RELEASE 0x00000400u
#define PONDO_TRACE_START 0x00000800u
#define PONDO_TRACE_LINK 0x00001000u
#define PONDO_TRACE_LINK_STATE 0x00002000u
#define PONDO_TRACE_EEPROM 0x00040000u
#define PONDO_TRACE_FLASH 0x00080000u
#define PONDO_TRACE_ERROR 0x00800000u
#define PONDO_TRACE_PACKET 0x00000020u
#define PONDO_TRACE_QUEUE 0x00200000u

/* ------------------------------------------------------------------------ */
/* Registers (byte offsets in the 128 KB window)                            */
/* ------------------------------------------------------------------------ */

#define PONDO_WINDOW_SIZE 0x20000u
#define PONDO_CTRL 0x0000u
#define PONDO_EEPROM_RELOAD 0x0008u
#define PONDO_STATUS 0x0010u
#define PONDO_EECD 0x0018u
#define PONDO_START_DEFAULTS 0x0020u
#define PONDO_ICR 0x0080u
#define PONDO_IMS 0x0090u
#define PONDO_IMC 0x0098u
#define PONDO_RCTL 0x0100u
#define PONDO_FCRTL 0x0108u
#define PONDO_FCRTH 0x0110u
#define PONDO_RDBAL 0x0118u
#define PONDO_RDBAH 0x011Cu
#define PONDO_RDLEN 0x0120u
#define PONDO_RDH 0x0128u
#define PONDO_RDT 0x0130u
#define PONDO_RAL(n) (0x0180u + 8u * (n))
#define PONDO_RAH(n) (0x0184u + 8u * (n))
#define PONDO_MTA 0x0200u
#define PONDO_VFTA 0x0400u
#define PONDO_TABLE_REGISTERS 128u
#define PONDO_TCTL 0x0600u
#define PONDO_TDBAL 0x0608u
#define PONDO_TDBAH 0x060Cu
#define PONDO_TDLEN 0x0610u
#define PONDO_TDH 0x0618u
#define PONDO_TDT 0x0620u
#define PONDO_PAUSE_TIME 0x0640u
#define PONDO_XPCSS 0x0720u
#define PONDO_MDIO_COMMAND 0x0758u
#define PONDO_MDIO_DATA 0x0760u
#define PONDO_MAC_LOOPBACK 0x4050u
#define PONDO_RX_FIFO_PAGE 0x4058u
#define PONDO_TX_FIFO_PAGE 0x4060u
#define PONDO_RX_FIFO_WINDOW 0x5000u
#define PONDO_TX_FIFO_WINDOW 0x6000u

// PCI configuration dword 0x39 and the bits set in it
#define PONDO_PCI_DWORD39 0x39u
#define PONDO_PCI_DWORD39_BITS 0x2E0000u

// Statistics registers the traffic code accumulates itself
#define PONDO_STAT_RECEIVED_OCTETS 0x2000u
#define PONDO_STAT_TRANSMITTED_OCTETS 0x2100u
#define PONDO_STAT_FAILURES 0x2068u

// Bit of the MAC loopback register
#define PONDO_MAC_LOOPBACK_ENABLE 0x400u  // register 0x4050

// The optics module's vendor name at MMD 1 registers 0x803A-0x803E.
#define PONDO_OPTICS_VENDOR_NAME 0x803A

#define PONDO_CTRL_LINK_RESET 0x00000008u
#define PONDO_CTRL_MAC_LOOPBACK 0x00000020u
#define PONDO_CTRL_FC_NONE 0x00000080u
#define PONDO_CTRL_LED_OFF 0x00040000u
#define PONDO_CTRL_RFCE 0x08000000u
#define PONDO_CTRL_TFCE 0x10000000u
#define PONDO_CTRL_GLOBAL_RESET 0x07F40000u
#define PONDO_STATUS_LINK_UP 0x00000002u
#define PONDO_STATUS_PCIX 0x00002000u
#define PONDO_XPCSS_ALIGNED 0x00001000u
#define PONDO_ICR_LINK_CHANGE 0x00000004u
#define PONDO_UNIT_ENABLE 0x00000002u
#define PONDO_RCTL_STORE_BAD 0x00000004u

// EEPROM control pins (register 0x0018) and the flash write gate.
#define PONDO_EECD_SK 0x1u
#define PONDO_EECD_CS 0x2u
#define PONDO_EECD_DI 0x4u
#define PONDO_EECD_DO 0x8u
#define PONDO_FLASH_WRITE_ENABLE 0x20u
#define PONDO_FLASH_WRITE_DISABLE 0x10u

// MDIO command word.
#define PONDO_MDIO_BUSY 0x40000000u
#define PONDO_MDIO_WRITE_CYCLE 0x44000000u
#define PONDO_MDIO_READ_CYCLE 0x48000000u

// Statistics: 60 counter registers, 42 counters (pairs combined).
#define PONDO_STAT_REGISTERS 60u
#define PONDO_STAT_COUNTERS 42u
#define PONDO_STATS_A_BYTES (PONDO_STAT_REGISTERS * 8u)
#define PONDO_STATS_B_BYTES (PONDO_STAT_COUNTERS * 8u)

#define PONDO_EEPROM_WORDS 64u
#define PONDO_EEPROM_CHECKSUM_WORD 63u
#define PONDO_EEPROM_SIGNATURE_WORD 10u
#define PONDO_EEPROM_SUM 0xBABAu

// Optics (PHY types).
#define PONDO_PHY_NONE 0u
#define PONDO_PHY_PA03 1u
#define PONDO_PHY_PA02 2u
#define PONDO_PHY_TA16 3u
#define PONDO_PHY_TA17 4u

// Receive and transmit descriptors (16 bytes).
#define PONDO_DESCRIPTOR_BYTES 16u
#define PONDO_DEFAULT_DESCRIPTORS 64u
#define PONDO_BUFFER_BYTES 0x4000u
#define PONDO_TX_TYPE_MASK 0x00F00000u
#define PONDO_TX_LENGTH_MASK 0x000FFFFFu
#define PONDO_TX_COMMAND 0x09100000u
#define PONDO_TX_COMMAND_NO_REPORT 0x08100000u
#define PONDO_STATUS_DONE 0x01u
#define PONDO_STATUS_END_OF_PACKET 0x02u

#define PONDO_FIFO_SIZE 0x48000u
#define PONDO_FIFO_SPLIT 0x40000u
#define PONDO_LINK_CAPABILITIES 0x80u
#define PONDO_SPEED_10G 0x80u
#define PONDO_MEDIA_FIBRE 1u

/* ------------------------------------------------------------------------ */
/* The hardware structure and the module-private block                      */
/* ------------------------------------------------------------------------ */

struct PondoHw {
  uint64_t RegisterWindow;
  VekAdapterHandle Adapter;  // every register access goes through it
  uint32_t FcHighWater;
  uint32_t FcLowWater;
  uint16_t FcPauseTime;
  uint8_t FcSendXon;
  uint32_t FcType;  // 0 none, 1 receive, 2 transmit, 3 both
  uint32_t BusSpeed;
  uint32_t BusWidth;
  uint32_t BusType;
  uint32_t PhyId;       // never set
  uint32_t MdioDevice;  // 1, 3 or 4
  uint32_t MacType;
  uint32_t PhyType;  // PONDO_PHY_...
  uint32_t McFilterType;
  uint32_t McAddressCount;
  uint8_t MacAddress[6];
  uint8_t LinkUp;
  uint8_t AdapterStopped;
  uint16_t DeviceId;  // from the EEPROM
  uint16_t EepromShadow[PONDO_EEPROM_WORDS];
  uint32_t LastCounter2190;
  uint32_t LastCounter2188;
};

struct PondoTxControl {
  uint64_t RingPhysical;
  uint8_t* Ring;  // DMA
  uint32_t DescriptorCount;
  uint32_t Cleared;
  uint32_t NextToUse;
  uint32_t FreeCount;
  uint64_t* BufferPhysical;
  uint8_t** Buffers;  // DMA
  uint32_t BufferCount;
};

struct PondoRxControl {
  uint64_t RingPhysical;
  uint8_t* Ring;
  uint32_t DescriptorCount;
  uint32_t NextToCheck;
  uint32_t ReadyCount;
  uint32_t Untouched;
  uint64_t* BufferPhysical;
  uint8_t** Buffers;
  uint32_t BufferCount;
};

struct PondoAdapterInterface {
  PondoHw Hw;
  PondoTxControl Tx;
  PondoRxControl Rx;
  uint64_t StatsA[PONDO_STAT_REGISTERS];  // one total per 32-bit register
  uint64_t StatsB[PONDO_STAT_COUNTERS];   // one total per counter
};

#define PONDO_PRIVATE_BLOCK_BYTES 1200u
static_assert(sizeof(PondoAdapterInterface) <= PONDO_PRIVATE_BLOCK_BYTES,
              "the private block is 1,200 bytes");
static_assert(sizeof(PondoTxControl) == 56 && sizeof(PondoRxControl) == 56,
              "the control structures are copied out as 56 bytes");

// The module's blocks live as long as their adapter; the count lets a test
// see that none is left.
extern int32_t Global_PondoBlocksHeld;
void* _VekPondoAllocate(uint32_t size, int line);
void _VekPondoFree(void* block, int line);

PondoAdapterInterface* _VekPondoInterface(VekAdapterHandle handle);
PondoHw* _VekPondoHw(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* The adapter layer                                                        */
/* ------------------------------------------------------------------------ */

bool VekIsPondoDevice(const PCI_DEVICE* header);
VekStatus _VekPondoSetMacIdFromPci(AdapterStructure* adapter);
VekStatus _VekPondoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekPondoReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekPondoStartAdapter(VekAdapterHandle handle);
VekStatus _VekPondoStopAdapter(VekAdapterHandle handle);
VekStatus _VekPondoResetAdapter(VekAdapterHandle handle);
VekStatus _VekPondoInitAdapterFunctions(VekAdapterHandle handle);
VekStatus _VekPondoFillAdapterFunctions(AdapterStructure* adapter, uint32_t initFlags);
VekStatus _VekPondoSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode);
uint32_t _VekPondoGetAdapterFamily(VekAdapterHandle handle);
VekStatus _VekPondoMapAndIdFlash(AdapterStructure* adapter);
uint8_t _VekPondoInitHardware(AdapterStructure* adapter);
void _VekPondoSetDefaultLinkSettings(AdapterStructure* adapter);

uint64_t _VekPondoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress);
uint16_t _VekPondoGetRegisterSetIoAddress(VekAdapterHandle handle);
VekStatus _VekPondoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekPondoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekPondoReadMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekPondoWriteMacRegisterIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);

VekStatus _VekPondoToggleAdapterLed(VekAdapterHandle handle, uint8_t on);
VekStatus _VekPondoSetInterrupts(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekPondoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekPondoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekPondoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekPondoEnableFlashWrites(VekAdapterHandle handle);
VekStatus _VekPondoEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekPondoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                   VekProgressCallback progress);
// False when the device status reads all ones: a controller that fell off
// the bus (its reserved status bits read 0 on a working one).
bool _VekPondoControllerAnswers(VekAdapterHandle handle);
// A register value of all ones: what a controller gone from the bus
// answers; the registers the module decides on never read so on a working
// one.
inline bool PondoGone(uint32_t value) { return value == 0xFFFFFFFFu; }
VekStatus _VekPondoDisableFlashWrites(VekAdapterHandle handle);
VekStatus _VekPondoGetFlashAddress(VekAdapterHandle handle, uint64_t* mapped, uint64_t* physical);
VekStatus _VekPondoGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime);
VekStatus _VekPondoSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime);
VekStatus _VekPondoSetPhyDevice(VekAdapterHandle handle, uint32_t device);
uint32_t _VekPondoGetPhyAddress(VekAdapterHandle handle);
VekStatus _VekPondoGetPhyId(VekAdapterHandle handle, uint32_t* phyId);
VekStatus _VekPondoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekPondoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
uint8_t _VekPondoHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekPondoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
uint32_t _VekPondoGetMediaType(VekAdapterHandle handle);
uint32_t _VekPondoGetFifoSize(VekAdapterHandle handle);
VekStatus _VekPondoGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start,
                                uint32_t* end);
VekStatus _VekPondoReadFifo32(VekAdapterHandle handle, uint32_t index, uint32_t* value);

VekStatus _VekPondoGetLinkState(VekAdapterHandle handle, LinkState* state);
VekStatus _VekPondoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekPondoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);

VekStatus _VekPondoGetEepromSize(VekAdapterHandle handle, uint32_t* words);
VekStatus _VekPondoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
VekStatus _VekPondoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value);
VekStatus _VekPondoCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekPondoUpdateEepromChecksum(VekAdapterHandle handle);
VekStatus _VekPondoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t writeAddressWords, uint16_t* reference);
VekStatus _VekPondoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);

// Rings, test traffic and statistics (pondo_i_traffic.cpp).
VekStatus _VekPondoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused);
VekStatus _VekPondoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused);
VekStatus _VekPondoFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekPondoFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekPondoSetupTransmitRing(AdapterStructure* adapter);
VekStatus _VekPondoSetupReceiveRing(AdapterStructure* adapter);
VekStatus _VekPondoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options);
VekStatus _VekPondoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t polls,
                                                 void* options);
VekStatus _VekPondoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* options,
                                                    VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* endOfPacket);
VekStatus _VekPondoReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   void* buffer, uint32_t* length,
                                                   uint32_t* endOfPacket,
                                                   VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                   uint32_t* count);
VekStatus _VekPondoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekPondoGetTxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekPondoGetRxControlStructure(VekAdapterHandle handle, void* control);
VekStatus _VekPondoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekPondoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekPondoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                               uint32_t bufferSize, uint32_t packetLength, uint32_t* count);
VekStatus _VekPondoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets,
                                   uint32_t bufferSize, uint32_t packetLength, uint32_t* count);
VekStatus _VekPondoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekPondoClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekPondoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmitted,
                                        uint8_t received);
uint32_t _VekPondoGetHwStatFailures(VekAdapterHandle handle);

// The queue-less forms and the control pointers, in no slot.
VekStatus _VekPondoAcquireTxControlPointer(VekAdapterHandle handle, PondoTxControl** control);
VekStatus _VekPondoAcquireRxControlPointer(VekAdapterHandle handle, PondoRxControl** control);
VekStatus _VekPondoReleaseTxControlPointer(VekAdapterHandle handle);
VekStatus _VekPondoReleaseRxControlPointer(VekAdapterHandle handle);
VekStatus _VekPondoTransmitData(VekAdapterHandle handle, void* data, uint32_t length,
                                void* options);
VekStatus _VekPondoTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t length,
                                          uint32_t polls, void* options);
VekStatus _VekPondoTransmitDescriptor(VekAdapterHandle handle, VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoTransmitDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t length,
                                             void* options, VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoReceiveData(VekAdapterHandle handle, void* buffer, uint32_t* length,
                               uint32_t* endOfPacket);
VekStatus _VekPondoReceiveDataAndDescriptor(VekAdapterHandle handle, void* buffer, uint32_t* length,
                                            uint32_t* endOfPacket, VEK_DESCRIPTOR* descriptor);
VekStatus _VekPondoGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus _VekPondoGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count);

/* ------------------------------------------------------------------------ */
/* The hardware code: 1 success, 0 failure unless said otherwise           */
/* ------------------------------------------------------------------------ */

// The hardware code's status (1 success, 0 failure): a call must look at it.
typedef int PondoStatus VEK_MUST_CHECK_TYPE;

PondoStatus pondo_init_hw(PondoHw* hw);
PondoStatus pondo_mac_reset(PondoHw* hw);
void pondo_adapter_stop(PondoHw* hw);

// EEPROM. A word write whose cycle never signals ready answers 0.
uint16_t pondo_read_eeprom(PondoHw* hw, uint32_t offset);
PondoStatus pondo_write_eeprom(PondoHw* hw, uint32_t offset, uint16_t value);
PondoStatus pondo_update_eeprom_checksum(PondoHw* hw);
int pondo_validate_eeprom_checksum(PondoHw* hw);
PondoStatus pondo_get_eeprom_data(PondoHw* hw);
int pondo_eeprom_data_ready(PondoHw* hw);
PondoStatus pondo_get_ee_mac_addr(PondoHw* hw, uint8_t* address);
uint16_t pondo_get_ee_compatibility(PondoHw* hw);
uint32_t pondo_get_ee_pba_number(PondoHw* hw);
uint16_t pondo_get_ee_init_ctrl_reg_1(PondoHw* hw);
uint16_t pondo_get_ee_subsystem_id(PondoHw* hw);
uint16_t pondo_get_ee_subvendor_id(PondoHw* hw);
uint16_t pondo_get_ee_device_id(PondoHw* hw);
uint16_t pondo_get_ee_vendor_id(PondoHw* hw);
uint16_t pondo_get_ee_init_ctrl_reg_2(PondoHw* hw);
uint16_t pondo_get_ee_swdpins_reg(PondoHw* hw);
uint8_t pondo_get_ee_d3_power(PondoHw* hw);
uint8_t pondo_get_ee_d0_power(PondoHw* hw);
uint16_t pondo_get_eeprom_word(PondoHw* hw, uint32_t index);

// MAC, filters, flow control, link, LED, loopback.
int mac_addr_valid(PondoHw* hw, const uint8_t* address);
void pondo_init_rx_addrs(PondoHw* hw);
void pondo_rar_set(PondoHw* hw, const uint8_t* address, uint32_t index);
void pondo_mc_addr_list_update(PondoHw* hw, const uint8_t* list, uint32_t count, uint32_t gap);
void pondo_clear_vfta(PondoHw* hw);
void pondo_write_vfta(PondoHw* hw, uint32_t index, uint32_t value);
void pondo_clear_hw_cntrs(PondoHw* hw);
PondoStatus pondo_setup_fc(PondoHw* hw);
int pondo_check_for_link(PondoHw* hw);
int pondo_check_for_bad_link(PondoHw* hw);
void pondo_led_on(PondoHw* hw);
void pondo_led_off(PondoHw* hw);
PondoStatus pondo_set_loopback_mode(PondoHw* hw, uint32_t mode);

// Clause-45 MDIO. A busy bit that never clears answers 0 (the read leaves
// *value as the data register held).
PondoStatus pondo_read_phy_reg(PondoHw* hw, uint32_t reg, uint32_t phyAddress, uint32_t device,
                               uint16_t* value);
PondoStatus pondo_write_phy_reg(PondoHw* hw, uint32_t reg, uint32_t phyAddress, uint32_t device,
                                uint16_t value);
