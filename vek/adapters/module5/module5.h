// Module 5's adapter layer: the private block of a family Quarn adapter,
// its test-traffic queue records and the operations the adapter layer's
// files share. Private to module 5.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module5/quarn_hw.h"
#include "vek/adapters/module5/quarn_lan_hmc.h"
#include "vek/src/linux/library/os_services.h"

#define QUARN_TXRX_SOURCE "../adapters/module5/quarn_txrx"

/* ------------------------------------------------------------------------ */
/* Test-traffic queue records                                               */
/* ------------------------------------------------------------------------ */

// One transmit queue (72 bytes; copied out whole by GetTxControlStructure).
struct TxControlStructure {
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
struct RxControlStructure {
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

static_assert(sizeof(TxControlStructure) == 72, "a transmit queue record is 72 bytes");
static_assert(sizeof(RxControlStructure) == 72, "a receive queue record is 72 bytes");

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

// Module 5's AdapterInterface. The fields the hardware layer shares (queue
// pair counts, AQ-initialised flag, element ids, the direct-register-access
// flag, which is the debug-firmware flag) live in Hw.shared.
struct AdapterInterface {
  QuarnHw Hw;
  QuarnRdmaControl* Rdma;
  uint32_t CurrentTxQueue;
  uint32_t CurrentRxQueue;
  uint32_t BaseQueue;  // the PF's first absolute queue (0x1C0400 bits 10:0)
  QuarnStatistics Statistics;
  TxControlStructure* TxControl;
  RxControlStructure* RxControl;
  uint8_t Qa05FlashSized;  // the qa05 flash size was discovered (debug firmware)
  uint8_t AqUp;            // this module holds the AQ initialised
  uint8_t LoopbackActive;  // the switch loopback is on
  uint8_t HighSpeedLink;   // bit 9 of the advertised speeds at Tx/Rx set-up
  uint32_t ToolsAqUseCount;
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
  QuarnLanHmcInfo LanHmc;
};

static inline AdapterInterface* QuarnInterfaceOf(AdapterStructure* adapter) {
  return adapter != nullptr ? static_cast<AdapterInterface*>(adapter->ModuleBlock) : nullptr;
}

/* ------------------------------------------------------------------------ */
/* Shared helpers of the adapter layer                                      */
/* ------------------------------------------------------------------------ */

// Admin-queue registers of the PF set; the tools set is 0x40 higher.
namespace quarn_reg {
constexpr uint32_t kAtqBal = 0x80000;
constexpr uint32_t kAtqBah = 0x80100;
constexpr uint32_t kAtqLen = 0x80200;
constexpr uint32_t kAtqH = 0x80300;
constexpr uint32_t kAtqT = 0x80400;
constexpr uint32_t kArqBal = 0x80080;
constexpr uint32_t kArqBah = 0x80180;
constexpr uint32_t kArqLen = 0x80280;
constexpr uint32_t kArqH = 0x80380;
constexpr uint32_t kArqT = 0x80480;
constexpr uint32_t kToolsOffset = 0x40;
constexpr uint32_t kLenEnable = 0x80000000u;
constexpr uint32_t kLenCriticalError = 0x40000000u;
}  // namespace quarn_reg

// MacTypes of module 5.
#define QUARN_MACTYPE_FIRST 0x50001ull
#define QUARN_MACTYPE_VF 0x50064ull
#define QUARN_MACTYPE_SECOND 0x50003ull

// Firmware 6 or later (firmware version from the flash, major in the upper
// half).
#define QUARN_FW_6 0x5FFFFu

#define QUARN_ALLOCATE(size) _VekAllocateMemory((size), QUARN_TXRX_SOURCE, __LINE__)
#define QUARN_FREE(block) _VekFreeMemory((block), QUARN_TXRX_SOURCE, __LINE__)

bool QuarnDebugFirmware(AdapterStructure* adapter);
bool QuarnDriverConnected(AdapterStructure* adapter);
// The hardware-code status of a send mapped to the library's.
VekStatus QuarnAqStatus(QuarnStatus status);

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
