// What the NIC flash engines share among themselves: the bracket of a
// bit-banged transaction, the serial byte and address steps, range sums that
// cannot wrap, and the time bound of the long waits.
#pragma once

#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

// Debug masks of the flash traces.
#define VEK_FLASH_TRACE VEK_DEBUG_FLASH
#define VEK_FLASH_ENTRY_TRACE VEK_DEBUG_ENTRY
#define VEK_FLASH_ERROR_TRACE (VEK_DEBUG_ERROR | VEK_DEBUG_FLASH)
#define VEK_FLASH_ID_TRACE (VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP)

// Serial flash commands.
#define VEK_SPI_WRITE_STATUS 0x01u
#define VEK_SPI_PAGE_PROGRAM 0x02u
#define VEK_SPI_READ 0x03u
#define VEK_SPI_WRITE_DISABLE 0x04u
#define VEK_SPI_READ_STATUS 0x05u
#define VEK_SPI_WRITE_ENABLE 0x06u
#define VEK_SPI_ENABLE_WRITE_STATUS 0x50u
#define VEK_SPI_READ_JEDEC_ID 0x9Fu
#define VEK_SPI_READ_ID_90 0x90u
#define VEK_SPI_READ_ID_AB 0xABu
#define VEK_SPI_READ_ID_15 0x15u
#define VEK_SPI_BYTE_PROGRAM_AAI 0xAFu  // one byte per auto-increment step
#define VEK_SPI_STATUS_BUSY 0x01u
#define VEK_SPI_PAGE_SIZE 256u

// Runs the begin hook of a bit-banged transaction; its failure means the
// module did not get the lines, and nothing may touch them.
VekStatus _VekFlashBegin(AdapterStructure* adapter);
void _VekFlashEnd(AdapterStructure* adapter);

// One byte from the part: the first byte after a command takes its top bit
// from data-out as it stands, every other bit after a clock pulse.
uint8_t _VekSerialFlashReadByte(AdapterStructure* adapter, bool first);
void _VekSerialFlashSendAddress(AdapterStructure* adapter, uint32_t address);

// Polls the part's status until bit 0 clears: up to count reads, each after
// a wait of waitUs. True when the part became idle; the last status read
// goes to *last when given.
bool _VekSerialFlashWaitIdle(AdapterStructure* adapter, uint32_t count, uint32_t waitUs,
                             uint8_t* last = nullptr);

// The flash write-protect latch: an adapter without one (its slot empty or
// not implemented) has nothing to set, which is no failure.
inline VekStatus _VekFlashLatchWriteEnable(VekAdapterHandle handle) {
  VekStatus status = VekFlashWriteEnable(handle);
  return status == VEK_NOT_IMPLEMENTED ? VEK_SUCCESS : status;
}
inline VekStatus _VekFlashLatchWriteDisable(VekAdapterHandle handle) {
  VekStatus status = VekFlashWriteDisable(handle);
  return status == VEK_NOT_IMPLEMENTED ? VEK_SUCCESS : status;
}

// The flash size the adapter exposes, for the engines that only need the
// size. VekGetFlashSize also speaks of the chip id: "no flash" and "unknown
// id" come with the size of the window all the same (identification reads
// through it before the part is known), so only other failures fail here.
inline VekStatus _VekFlashWindowSize(VekAdapterHandle handle, uint32_t* size) {
  VekStatus status = VekGetFlashSize(handle, size);
  if (status == VEK_FLASH_DOES_NOT_EXIST || status == VEK_FLASH_ID_UNKNOWN) return VEK_SUCCESS;
  return status;
}

// offset + length <= limit, in 64 bits.
inline bool _VekRangeFits(uint64_t offset, uint64_t length, uint64_t limit) {
  return offset + length <= limit;
}

// A deadline on the monotonic clock, for the waits that are bounded by a
// number of polls: the bound is whichever ends first, so that a poll whose
// register reads take time of their own does not stretch it.
struct VekFlashDeadline {
  uint64_t endNs;
  explicit VekFlashDeadline(uint64_t budgetUs) : endNs(VekGetTimeStamp() + budgetUs * 1000u) {}
  bool Passed() const { return VekGetTimeStamp() >= endNs; }
};

// The largest power of two not above the unit: the aligned block an erase
// command with that unit clears on the part (the table's 0x1000A units of
// the auto-address-increment parts erase 64 KB blocks).
uint32_t _VekFlashEraseAlignment(uint32_t unit);

// The end of the region an erase of [offset, offset + size) with that unit
// clears, in 64 bits: the last byte's aligned block end.
uint64_t _VekFlashEraseEnd(uint64_t offset, uint64_t size, uint32_t unit);

// The parallel part groups, by flash id.
bool _VekIsTwoCommandFlash(uint16_t id);
bool _VekIsPollingFlash(uint16_t id);
bool _VekIsPageFlash(uint16_t id);

// Percentages from 64-bit products.
inline uint8_t _VekPercent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0 : static_cast<uint8_t>(part * 100u / whole);
}
