// Module 4: the two-port cluster adapters of family Vardo, driven through
// queues in host memory. Private to this folder.
//
// The adapter has a 4 KB register window per port (PCI function). Most of
// the controller sits behind banked indexed registers (an address port and
// a data port per bank); the data path is a control queue, two completion
// queues, an event queue and one queue pair per port, all in DMA memory.
// DMA memory is only ever reached through the staging copies.
#pragma once

#include <stdint.h>

#include "vek/adapters/module4/vardo_device_ids.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

/* ------------------------------------------------------------------------ */
/* Identity                                                                 */
/* ------------------------------------------------------------------------ */

#define VARDO_MAC_TYPE 0x40001u
#define VARDO_FAMILY 4u

// One row of the device list (vardo_devices.def) and one of a board named
// apart; a field a row leaves out keeps its default.
struct VardoDevice {
  uint16_t DeviceId = 0;
  const char* Label = "";
  const char* Brand = "";
};
struct VardoBoard {
  uint16_t Subsystem = 0;
  const char* Brand = "";
};

inline constexpr VardoDevice Global_VardoDevices[] = {
#define VARDO_DEVICE(name, id, ...) VardoDevice{.DeviceId = (id), __VA_ARGS__},
#include "vek/adapters/module4/vardo_devices.def"
};
constexpr uint32_t VARDO_DEVICE_ROWS = sizeof(Global_VardoDevices) / sizeof(Global_VardoDevices[0]);
// The rows of the branding table the list makes: a row per board, one per
// device for any subsystem, and the fallback.
constexpr uint32_t VARDO_LOOKUP_ROWS = VARDO_DEVICE_ROWS + 1
#define VARDO_BOARD(name, ...) +1
#include "vek/adapters/module4/vardo_devices.def"
    ;

// The list's row of a device id (under module 4's vendor id); NULL for any
// other.
constexpr const VardoDevice* vardo_find_device(uint16_t deviceId) {
  for (const VardoDevice& row : Global_VardoDevices) {
    if (row.DeviceId == deviceId) return &row;
  }
  return nullptr;
}

// The names the allocations and handle checks carry.
#define VARDO_MODULE_FILE "../adapters/module4/module4"
#define VARDO_I_FILE "../adapters/module4/vardo_i"
#define VARDO_PHY_FILE "../adapters/module4/vardo_phy"
#define VARDO_FLASH_FILE "../adapters/module4/vardo_flash"
#define VARDO_TXRX_FILE "../adapters/module4/vardo_txrx"
#define VARDO_DEVICE_FILE "./src/device_i"

#define VARDO_ALLOCATE(size, file) _VekAllocateMemory((size), (file), __LINE__)
#define VARDO_FREE(block, file) _VekFreeMemory((block), (file), __LINE__)

/* ------------------------------------------------------------------------ */
/* Registers of the 4 KB window and the indexed registers                   */
/* ------------------------------------------------------------------------ */

#define VARDO_WINDOW_SIZE 0x1000u
#define VARDO_EEPROM_COMMAND 0x20u
#define VARDO_EEPROM_DATA 0x24u
#define VARDO_FLASH_COMMAND 0x28u
#define VARDO_FLASH_DATA 0x2Cu
#define VARDO_RESET_CONTROL 0x30u
#define VARDO_WORK_DOORBELL 0x40u
#define VARDO_CQ_DOORBELL 0x44u
#define VARDO_INDEX_ADDRESS 0x50u  // + 8 x bank
#define VARDO_INDEX_DATA 0x54u     // + 8 x bank

// Indexed registers; P = port x 0x200 where the port term is named.
#define VARDO_PORT_BLOCK(port) ((uint32_t)(port)*0x200u)
#define VARDO_TX_UNIT 0x2000u  // + P
#define VARDO_MAC_CONTROL 0x2004u
#define VARDO_RX_UNIT 0x200Cu  // + P
#define VARDO_LINK_CONTROL 0x2010u
#define VARDO_MDIO_FRAME 0x2084u   // always through bank 0
#define VARDO_MDIO_STATUS 0x21F0u  // bit 0 frame done, write 1 to clear
#define VARDO_SERDES_RESET 0x2808u
#define VARDO_SERDES0_LATCHED 0x2800u
#define VARDO_SERDES0_STATUS 0x280Cu
#define VARDO_SERDES1_LATCHED 0x2A00u
#define VARDO_SERDES1_STATUS 0x2A0Cu
#define VARDO_INIT_STATE 0xA0u
// The control queue's context address (8 x port, high half at + 4) and the
// queue engine's ready bits (8 x port + 0x40).
#define VARDO_CQ_CONTEXT_LOW(port) (8u * (uint32_t)(port))
#define VARDO_CQ_CONTEXT_HIGH(port) (8u * (uint32_t)(port) + 4u)
#define VARDO_QUEUE_STATUS(port) (8u * (uint32_t)(port) + 0x40u)
#define VARDO_READY_CONTROL_QUEUE 0x100u
#define VARDO_READY_CONTROL_CQ 0x200u
#define VARDO_READY_EVENT_QUEUE 0x800u

// Bits of the EEPROM command register
#define VARDO_EEPROM_COMMAND_READ 0x10000u
#define VARDO_EEPROM_COMMAND_WRITE 0x20000u

// The flash engine's status bits and the part's write-in-progress bit
#define VARDO_FLASH_ENGINE_BUSY 0x1u
#define VARDO_FLASH_FIFO_MASK 0x6u
#define VARDO_FLASH_FIFO_READY 0x2u
#define VARDO_FLASH_PART_WIP 0x1u

// The reset and control register's value on a SerDes port (PHY type 1).
#define VARDO_RESET_CONTROL_SERDES 0xB0EE2840u

// The completion-queue doorbell's re-arm bits
#define VARDO_CQ_DOORBELL_REARM 0x20010000u

// Frames of the indexed frame register: start, operation, PHY address in
// bits 27-23, register or MMD in bits 22-18, turnaround 10b, data.
#define VARDO_MDIO_C22_WRITE 0x50020000u
#define VARDO_MDIO_C22_READ 0x60020000u
#define VARDO_MDIO_C45_ADDRESS 0x00020000u
#define VARDO_MDIO_C45_WRITE 0x10020000u
#define VARDO_MDIO_C45_READ 0x30020000u

// Ten-gigabit PHY registers (device 3, 4 and 7 of the port's PHY).
#define VARDO_PHY_FIRMWARE_STATUS 0xD7FDu
#define VARDO_PHY_HEARTBEAT 0xD7EEu
#define VARDO_PHY_FIRMWARE_LINK_UP 0x70
#define VARDO_PHY_PCS_STATUS 0x21u
#define VARDO_PHY_LOOPBACK_CONTROL 0xC000u
#define VARDO_PHY_LOOPBACK_ENABLE 0x4000
#define VARDO_PHY_SPEED 0x30u

/* ------------------------------------------------------------------------ */
/* Host-memory queues                                                       */
/* ------------------------------------------------------------------------ */

#define VARDO_CONTROL_ENTRIES 32u
#define VARDO_CONTROL_REQUEST_SIZE 64u
#define VARDO_EVENT_ENTRIES 32u
#define VARDO_EVENT_ENTRY_SIZE 8u
#define VARDO_CONTROL_CQ_ENTRIES 32u
#define VARDO_CONTROL_CQE_SIZE 32u
#define VARDO_NIC_CQ_ENTRIES 66u
#define VARDO_NIC_CQE_SIZE 16u
#define VARDO_WORK_ENTRIES 32u
#define VARDO_WORK_REQUEST_SIZE 64u
#define VARDO_RING_ALIGNMENT 4096u
#define VARDO_BUFFER_SIZE 4096u
#define VARDO_MAX_PACKET_SIZE 2048u
#define VARDO_RECEIVE_COPY_LIMIT 2048u
#define VARDO_BASE_QUEUE_ID(port) ((port) == 0 ? 16u : 18u)

#define VARDO_OP_CREATE_QP 0x00u
#define VARDO_OP_DESTROY_QP 0x02u
#define VARDO_OP_CREATE_CQ 0x03u
#define VARDO_OP_DESTROY_CQ 0x05u
#define VARDO_OP_CREATE_EQ 0x16u
#define VARDO_OP_DESTROY_EQ 0x18u

#define VARDO_ENTRY_VALID 0x80000000u
#define VARDO_EVENT_VALID 0x8000000000000000ull
#define VARDO_CQE_CONTROL 0x100u
#define VARDO_CQE_TRANSMIT 0x01000000u
#define VARDO_CQE_ERROR_MASK 0x00FF0000u

// The event queue: one per adapter.
struct VardoEventQueue {
  void* Ring;  // 32 entries of 8 bytes
  uint64_t RingPhysical;
  uint32_t Entries;
  uint32_t Consumer;
  void* Shadow;  // 16 bytes; NULL while the queue does not exist in the controller
  uint64_t ShadowPhysical;
};

// A completion queue: entry 0 of the table the control one, entry 1 the NIC one.
struct VardoCompletionQueue {
  VardoEventQueue* EventQueue;
  void* Ring;
  uint64_t RingPhysical;
  uint32_t Entries;
  uint32_t Consumer;
  uint32_t Id;
  // 32 bytes; NULL while the queue does not exist in the controller. Its
  // virtual address is the queue's tag, which the controller echoes shifted
  // right by one in the event-queue entries.
  void* Tag;
  uint64_t TagPhysical;
};

// The NIC queue pair: one per adapter.
struct VardoQueuePair {
  uint32_t Outstanding;  // transmits posted and not yet confirmed
  uint32_t TransmitConsumer;
  void* SendRing;
  uint64_t SendRingPhysical;
  uint32_t SendEntries;
  uint32_t SendProducer;
  VardoCompletionQueue* SendCompletionQueue;
  uint32_t* BufferIndex;  // pool buffer per send slot
  uint32_t BufferIndexEntries;
  void* ReceiveRing;
  uint64_t ReceiveRingPhysical;
  uint32_t ReceiveEntries;
  uint32_t ReceiveProducer;
  uint32_t ReceiveConsumer;
  VardoCompletionQueue* ReceiveCompletionQueue;
  uint64_t* ReceiveBufferPhysical;
  void** ReceiveBufferVirtual;
  uint32_t ReceiveBufferCount;
  uint32_t Id;
  uint32_t PciFunction;
  uint8_t ReceiveArmed;
  void* Context;  // 24 bytes
  uint64_t ContextPhysical;
};

/* ------------------------------------------------------------------------ */
/* The module-private block                                                 */
/* ------------------------------------------------------------------------ */

struct VardoEepromInfo {
  uint32_t Initialized;
  uint16_t Size;  // words
  uint16_t SectionStart[5];
};

#define VARDO_STATISTICS_COUNTERS 19u
#define VARDO_STATISTICS_SIZE (VARDO_STATISTICS_COUNTERS * 8u)

struct VardoInterface {
  uint64_t Window;  // the 4 KB register window (copy of the adapter's)
  AdapterStructure* Adapter;
  uint32_t PhyType;  // 0 until identified; above 10 stored as 10
  uint32_t PhyAddress;
  uint32_t PhyId;
  uint32_t PhyRevision;
  uint8_t PhyResetPending;
  uint8_t Clause22Phy;
  uint32_t PhyLoopbackLatch;
  uint8_t TenGigabitPhy;
  VardoEepromInfo Eeprom;
  uint16_t DeviceId;
  uint16_t VendorId;
  uint16_t SubsystemId;
  uint16_t SubsystemVendorId;
  uint8_t Port;  // PCI function: register bank, queue ids, counters
  uint8_t Revision;
  uint32_t TxQueueCount;
  uint32_t RxQueueCount;
  uint32_t CurrentTxQueue;
  uint32_t CurrentRxQueue;
  uint32_t LoopbackMode;  // 0, 2 or 4
  uint8_t LastLinkUp;     // what HasLinkChanged saw last on this port
  VardoQueuePair* QueuePairs;
  VardoCompletionQueue* CompletionQueues;
  VardoEventQueue* EventQueues;
  void* ControlContext;  // 16 bytes
  uint64_t ControlContextPhysical;
  void* ControlRing;  // 32 requests of 64 bytes
  uint64_t ControlRingPhysical;
  uint32_t ControlProducer;
  uint64_t Statistics[VARDO_STATISTICS_COUNTERS];
};

static_assert(sizeof(((VardoInterface*)nullptr)->Statistics) == VARDO_STATISTICS_SIZE,
              "19 counters of 8 bytes");

// The module's block of an adapter, NULL for a handle that has none.
inline VardoInterface* VardoBlock(VekAdapterHandle handle) {
  return handle != nullptr ? static_cast<VardoInterface*>(handle->ModuleBlock) : nullptr;
}

// A poll's budget in virtual or real time, besides its count of tries.
struct VardoDeadline {
  uint64_t EndNs;
  explicit VardoDeadline(uint64_t budgetUs) : EndNs(VekGetTimeStamp() + budgetUs * 1000u) {}
  bool Passed() const { return VekGetTimeStamp() >= EndNs; }
};

/* ------------------------------------------------------------------------ */
/* Frame (module4.cpp, vardo_i.cpp)                                         */
/* ------------------------------------------------------------------------ */

extern const AdapterLookupEntry Global_Module4AdapterLookupTable[VARDO_LOOKUP_ROWS];

bool _VekIsProVardoDevice(const uint32_t* header);
uint64_t _VekVardoGetMacTypeFromVendorInfo(const VendorInformation* identity);
bool _VekVardoSetMacTypeFromPci(AdapterStructure* adapter);
uint32_t _VekVardoGetAdapterFamily(VekAdapterHandle handle);

VekStatus _VekVardoInitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags);
VekStatus _VekVardoReleaseAdapter(VekAdapterHandle handle);
VekStatus _VekVardoStopAdapter(VekAdapterHandle handle);
VekStatus _VekVardoResetAdapter(VekAdapterHandle handle);
VekStatus _VekVardoInitAdapterFunctions(VekAdapterHandle handle);
VekStatus _VekVardoResetHw(VekAdapterHandle handle);
void _VekVardoMacInitScriptPreQueueCreation(VekAdapterHandle handle);
VekStatus _VekVardoMacInitScript(VekAdapterHandle handle);

VekStatus _VekVardoReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekVardoWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
uint32_t _VekVardoGetRegIndex(VardoInterface* vardo, uint32_t reg);
VekStatus _VekVardoWriteIndexedMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t value);
VekStatus _VekVardoReadIndexedMacRegister32(VekAdapterHandle handle, uint32_t reg, uint32_t* value);
uint64_t _VekVardoGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical);
VekStatus _VekVardoGetMemoryAddress(VEK_DEVICE* device, uint64_t* virtualAddress,
                                    uint64_t* physical);
uint64_t _VekVardoGetMsixAddress(VekAdapterHandle handle);
uint32_t _VekVardoCalculateMaxPacketSize(VekAdapterHandle handle);
VekStatus _VekVardoConfirmTransmit(VekAdapterHandle handle);
VekStatus _VekVardoTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                    void* data, uint32_t length, void* options,
                                                    VEK_DESCRIPTOR* descriptor);
VekStatus _VekVardoTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             VEK_DESCRIPTOR* descriptor);

// The public indexed-register functions on a port-relative register.
uint32_t VardoReadIndexed(VekAdapterHandle handle, uint32_t reg);
void VardoWriteIndexed(VekAdapterHandle handle, uint32_t reg, uint32_t value);

// A register that reads all ones: the card fell off the bus (every register
// the module polls has bits that never read 1 on a working card).
inline bool VardoGone(uint32_t value) { return value == 0xFFFFFFFFu; }
// False when the card no longer answers: its EEPROM command register, whose
// bits 18-31 are never set, reads all ones.
bool VardoCardAnswers(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* EEPROM (vardo_eeprom.cpp) and PHY (vardo_phy.cpp)                        */
/* ------------------------------------------------------------------------ */

#define VARDO_EEPROM_WORDS 1024u
#define VARDO_SECTION2_SIGNATURE 0x5753u

VekStatus _VekVardoInitializeEepromInfo(VekAdapterHandle handle);
VekStatus _VekVardoGetEepromSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekVardoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value);
VekStatus _VekVardoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value);
uint16_t _VekVardoGetEepromSectionStartOffset(VekAdapterHandle handle, uint32_t section);
VekStatus _VekVardoVerifyEepromSignature(VekAdapterHandle handle, uint32_t section);
VekStatus _VekVardoUpdateEepromSwSignature(VekAdapterHandle handle);
VekStatus _VekVardoCalculateEepromSwChecksum(VekAdapterHandle handle, uint16_t* checksum);
VekStatus _VekVardoUpdateEepromSwChecksum(VekAdapterHandle handle);
VekStatus _VekVardoVerifyEepromSwChecksum(VekAdapterHandle handle);
VekStatus _VekVardoWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount);
VekStatus _VekVardoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t useImageMac, uint16_t* currentImage);
VekStatus _VekVardoWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t wordCount, uint8_t useImageMac,
                                            uint16_t* destination, uint32_t destinationWords);
VekStatus _VekVardoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
VekStatus _VekVardoWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address);

VekStatus _VekVardoIdentifyPhy(VekAdapterHandle handle);
VekStatus _VekVardoInitializePhy(VekAdapterHandle handle);
VekStatus _VekVardoResetPhy(VekAdapterHandle handle);
VekStatus _VekVardoInit10gbPhyFw(VekAdapterHandle handle);
VekStatus _VekVardoInit1gbPhyFw(VekAdapterHandle handle);
VekStatus _VekVardoReset1gbPhy(VekAdapterHandle handle);
VekStatus _VekVardoSet1gbPhyLoopback(VekAdapterHandle handle, uint8_t enable);
bool _VekVardoCheckPhyFwHeartbeat(VekAdapterHandle handle);
uint32_t _VekVardoGetPhyAddress(VekAdapterHandle handle);
VekStatus _VekVardoGetPhyId(VekAdapterHandle handle, uint32_t* id);
VekStatus _VekVardoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekVardoReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                       uint16_t* value);
VekStatus _VekVardoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekVardoWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                        uint16_t value);
VekStatus _VekVardoReadPhyRegisterClause22(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekVardoWritePhyRegisterClause22(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekVardoReadPhyRegisterClause45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                           uint16_t* value);
VekStatus _VekVardoWritePhyRegisterClause45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                            uint16_t value);
VekStatus _VekVardoCheckPhyInterruptStatus(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Flash (vardo_flash.cpp)                                                  */
/* ------------------------------------------------------------------------ */

#define VARDO_FLASH_SIZE 0x100000u
#define VARDO_FLASH_BLOCK 0x10000u
#define VARDO_FLASH_WRITE_STATUS 0x01u
#define VARDO_FLASH_PROGRAM 0x02u
#define VARDO_FLASH_READ_STATUS 0x05u
#define VARDO_FLASH_WRITE_ENABLE 0x06u
#define VARDO_FLASH_READ 0x0Bu
#define VARDO_FLASH_CHIP_ERASE 0xC7u
#define VARDO_FLASH_BLOCK_ERASE 0xD8u
// An opcode the engine does not take.
#define VARDO_FLASH_BAD_OPCODE 0xFFFFFFE8u

extern const FlashChipEntry Global_VardoFlashPart;

VekStatus _VekVardoMapAndIdFlash(AdapterStructure* adapter);
VekStatus _VekVardoGetFlashChipId(VekAdapterHandle handle, uint16_t* id);
VekStatus _VekVardoGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekVardoGetFlashChipIdString(VekAdapterHandle handle, char* text,
                                        uint32_t* capacityLength);
VekStatus _VekVardoReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekVardoReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekVardoReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekVardoReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                  VekProgressCallback progress);
VekStatus _VekVardoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress);
VekStatus _VekVardoEraseEntireFlashImage(VekAdapterHandle handle);
VekStatus _VekVardoWriteFlashCommand(VekAdapterHandle handle, uint32_t opcode, uint32_t address);
VekStatus _VekVardoPollFlashCmdNotBusy(VekAdapterHandle handle);
VekStatus _VekVardoPollFlashCmdWorkDone(VekAdapterHandle handle);
VekStatus _VekVardoPollFlashFifoStatus(VekAdapterHandle handle);
VekStatus _VekVardoWriteFlashData(VekAdapterHandle handle, const uint32_t* words,
                                  uint32_t flashOffset, uint32_t wordCount);
VekStatus _VekVardoReadFlashData(VekAdapterHandle handle, uint32_t flashOffset, uint32_t wordCount,
                                 uint32_t* words);
VekStatus _VekVardoEraseFlashSectors(VekAdapterHandle handle, uint32_t byteCount, uint32_t opcode,
                                     uint32_t unitSize);

/* ------------------------------------------------------------------------ */
/* Transmit and receive (vardo_txrx.cpp)                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoAllocateTransmitResources(VekAdapterHandle handle, uint32_t count,
                                             uint32_t unused);
VekStatus _VekVardoAllocateTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                     uint32_t queue);
VekStatus _VekVardoAllocateReceiveResources(VekAdapterHandle handle, uint32_t count,
                                            uint32_t unused);
VekStatus _VekVardoAllocateReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t count,
                                                    uint32_t queue);
VekStatus _VekVardoFreeTransmitResources(VekAdapterHandle handle);
VekStatus _VekVardoFreeTransmitResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekVardoFreeReceiveResources(VekAdapterHandle handle);
VekStatus _VekVardoFreeReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekVardoSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekVardoSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekVardoTransmitDataOnQueueBase(VekAdapterHandle handle, uint32_t queue,
                                           const void* data, uint32_t length, uint32_t flags);
VekStatus _VekVardoTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                       uint32_t length, void* options);
VekStatus _VekVardoTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                 void* data, uint32_t length, uint32_t timeout,
                                                 void* options);
VekStatus _VekVardoReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* buffer,
                                      uint32_t* length, uint32_t* receiveStatus);
VekStatus _VekVardoGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                  uint32_t* count);
VekStatus _VekVardoSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus _VekVardoSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
uint32_t _VekVardoGetCurrentTxQueue(VekAdapterHandle handle);
uint32_t _VekVardoGetCurrentRxQueue(VekAdapterHandle handle);
uint32_t _VekVardoGetTxQueueCount(VekAdapterHandle handle);
uint32_t _VekVardoGetRxQueueCount(VekAdapterHandle handle);
VekStatus _VekVardoGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekVardoGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
VekStatus _VekVardoLoadPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                               uint32_t dataLength, uint32_t packetSize, uint32_t* count);
VekStatus _VekVardoTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* data,
                                   uint32_t dataLength, uint32_t packetSize, uint32_t* count);
VekStatus _VekVardoGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                     uint32_t* count);
uint32_t _VekVardoGetRxDescriptorType(VekAdapterHandle handle);
uint32_t _VekVardoGetTxDescriptorType(VekAdapterHandle handle);
VekStatus _VekVardoSetupTxDefaults(VekAdapterHandle handle);
VekStatus _VekVardoSetupRxDefaults(VekAdapterHandle handle);
VekStatus _VekVardoSetPromiscuousMode(VekAdapterHandle handle, uint32_t flags);
VekStatus _VekVardoSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekVardoSetupTxRxResources(VekAdapterHandle handle);
VekStatus _VekVardoSetupReceiveStructures(VekAdapterHandle handle);
VekStatus _VekVardoSetupReceiveStructuresPerQueue(VekAdapterHandle handle, uint32_t queue);

/* ------------------------------------------------------------------------ */
/* Link, loopback and statistics (vardo_link.cpp)                           */
/* ------------------------------------------------------------------------ */

#define VARDO_SPEED_10G 0x80u
#define VARDO_SPEED_1G_FULL 0x20u
#define VARDO_LOOPBACK_NONE 0u
#define VARDO_LOOPBACK_PHY 2u
#define VARDO_LOOPBACK_TRANSCEIVER 3u
#define VARDO_LOOPBACK_SERDES 4u

// The one-byte mark that a type-9 PHY was reset into loopback: shared by
// every module-4 adapter.
extern uint8_t Global_VardoLoopbackReset;

// The link as the port reports it; a PHY read that failed is kept in
// *failed (when given) and shows no link.
bool VardoLinkUp(VekAdapterHandle handle, VekStatus* failed = nullptr);
VekStatus _VekVardoGetLinkState(VekAdapterHandle handle, LinkState* state);
uint8_t _VekVardoHasLinkChanged(VekAdapterHandle handle);
VekStatus _VekVardoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekVardoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
VekStatus _VekVardoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
VekStatus _VekVardoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekVardoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode);
uint32_t _VekVardoGetMediaType(VekAdapterHandle handle);
VekStatus _VekVardoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
VekStatus _VekVardoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size);
VekStatus _VekVardoClearAdapterStatistics(VekAdapterHandle handle);
VekStatus _VekVardoUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t transmit, uint8_t receive);

/* ------------------------------------------------------------------------ */
/* Queue engine (vardo_queues.cpp)                                          */
/* ------------------------------------------------------------------------ */

uint32_t _VekVardoGetIndexfromQueue(VekAdapterHandle handle, uint32_t id);
VekStatus _VekVardoStartAdapter(VekAdapterHandle handle);
VekStatus _VekVardoCreateSwQueueContextAndResource(VekAdapterHandle handle, uint32_t index);
VekStatus _VekVardoReinitializeSwQueueContext(VekAdapterHandle handle);
VekStatus _VekVardoDestroyAllSwContextAndResource(VekAdapterHandle handle);
VekStatus _VekVardoCreateControlQueue(VekAdapterHandle handle, uint32_t port);
VekStatus _VekVardoCreateCompletionQueue(VekAdapterHandle handle, uint32_t id, uint32_t eventId);
VekStatus _VekVardoCreateCEQueue(VekAdapterHandle handle, uint32_t eventId);
VekStatus _VekVardoCreateQueuePair(VekAdapterHandle handle, uint32_t id);
VekStatus _VekVardoDestroyQueuePair(VekAdapterHandle handle, uint32_t id);
VekStatus _VekVardoDestroyCompletionQueue(VekAdapterHandle handle, uint32_t id, uint32_t eventId);
VekStatus _VekVardoDestroyCEQueue(VekAdapterHandle handle, uint32_t eventId);
VekStatus _VekVardoDestroyAllQueueAndHWContext(VekAdapterHandle handle);
// True while any queue of the adapter lives in the controller (or its host
// memory is still held).
bool VardoHasHardwareQueues(VekAdapterHandle handle);
VekStatus _VekVardoCheckCompletionForControlWqe(VekAdapterHandle handle, uint32_t id,
                                                uint32_t operation, uint8_t skipEvent,
                                                uint64_t* context);
VekStatus _VekVardoCheckCompletionForNICWqe(VekAdapterHandle handle, uint32_t id,
                                            uint8_t checkEvent);
VekStatus _VekVardoCheckCompletionForReceiveWqe(VekAdapterHandle handle, uint32_t id,
                                                uint32_t* length);
VekStatus _VekVardoClearAllCeqe(VekAdapterHandle handle, uint32_t eventId);
VekStatus _VekVardoReturnAllCqeToHw(VekAdapterHandle handle, uint32_t id);
void _VekVardoPostCompletionEntriestoHw(VekAdapterHandle handle, uint32_t id, uint32_t count);
void _VekVardoPostTransmitWorktoHw(VekAdapterHandle handle, uint32_t id, uint32_t count);
void _VekVardoPostReceiveWorktoHw(VekAdapterHandle handle, uint32_t id, uint32_t count);

// Little-endian fields of a request or entry block.
inline void VardoPut32(uint8_t* block, uint32_t at, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void VardoPut64(uint8_t* block, uint32_t at, uint64_t value) {
  for (uint32_t i = 0; i < 8; ++i) block[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t VardoGet32(const uint8_t* block, uint32_t at) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(block[at + i]) << (8 * i);
  return value;
}
inline uint64_t VardoGet64(const uint8_t* block, uint32_t at) {
  return VardoGet32(block, at) | static_cast<uint64_t>(VardoGet32(block, at + 4)) << 32;
}
