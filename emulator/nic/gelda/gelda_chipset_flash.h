// The chipset family's view of the platform's SPI flash: the LAN
// controller's flash-controller window, 0xA0 bytes on the flash BAR (types
// 19-24) or inside the register space at 0xE000 (types 25-26, where the
// status and the control are one 32-bit register). One flash, two
// controllers' views: the bytes are the platform flash's, in its GbE region.
//
//   0x00 region register: base and limit of the GbE region in 4 KiB units
//        (read only).
//   0x04 HSFSTS (16 bits): 0 done, 1 FCERR and 2 a second error (all three
//        written 1 to clear), 3-4 erase block size code, 5 cycle in
//        progress, 14 descriptor valid.
//   0x06 control (16 bits): 0 start, 1-2 cycle (0 read, 2 write, 3 erase),
//        8-9 byte count - 1.
//   0x08 the flash address: linear on types 19-24, from the region's base on
//        types 25-26.
//   0x10 data, first byte in bits 0-7.
// Writes program like NOR flash (bits only go from 1 to 0); an erase sets the
// block of the coded size, aligned down, to 0xFF.
//
// Software sequencing on the same window, over the whole flash (linear
// addresses from 0x08):
//   0x90 status byte: 0 cycle in progress, 2 done, 3 error (2 and 3 written
//        1 to clear); bits 31:8 control: 1 start, 6:4 the menu entry, 9:8
//        byte count - 1, 14 data phase
//   0x94 prefix opcodes, 0x96 opcode types, 0x98/0x9C the eight-entry menu
// A cycle runs its entry's opcode: the read ids (answers per opcode in
// readIds; 0x9F defaults to the platform part's first two JEDEC bytes,
// others read 0xFF), 0x03 read, 0x02 program, 0x20/0xD7/0x81 4 KiB and
// 0xD8/0x52/0xDB 64 KiB erases; write enable, disable and status opcodes
// only complete.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

class SpiControllerModel;

struct GeldaFlashCycleCounts {
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t erases = 0;
  uint64_t failed = 0;
};

class GeldaChipsetFlash : public MmioModel {
 public:
  static constexpr uint32_t kWindowBytes = 0xA0;

  // regionBase and regionSize in bytes (4 KiB aligned); relative: the flash
  // address counts from the region's base (types 25-26). Without the
  // platform's flash controller the region has storage of its own.
  GeldaChipsetFlash(EmulatedPlatform& platform, uint32_t regionBase, uint32_t regionSize,
                    bool relative);

  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

  // A byte of the region (offset from its base), without a cycle.
  uint8_t Byte(uint32_t offset) const;
  void SetByte(uint32_t offset, uint8_t value);
  // Word n of bank b (banks of half the region).
  uint16_t BankWord(unsigned bank, uint32_t word) const;
  void SetBankWord(unsigned bank, uint32_t word, uint16_t value);

  uint32_t regionBase;
  uint32_t regionSize;
  bool relative;
  unsigned eraseBlockCode = 1;  // 0: 256 bytes, 1: 4 KiB, 2: 8 KiB, 3: 64 KiB
  bool descriptorValid = true;

  // Faults: the next n cycles end with FCERR (-1: all of them); erase cycles
  // always fail; a started cycle never completes (cycle in progress stays
  // set, done never comes) for as long as the knob is set.
  long fcerrCycles = 0;
  bool eraseFails = false;
  bool cycleHangs = false;

  GeldaFlashCycleCounts counts;

  // Software sequencing: read-id answers (first byte in bits 0-7), cycles
  // that end with the error bit, and the opcodes run.
  std::map<uint8_t, uint16_t> readIds;
  long ssErrorCycles = 0;
  std::vector<uint8_t> ssOpcodes;
  uint8_t Menu(unsigned entry) const { return menu_[entry & 7]; }
  uint16_t Prefix() const { return prefix_; }
  uint16_t Types() const { return types_; }
  // A byte of the whole flash.
  uint8_t LinearByte(uint32_t address) const;
  void SetLinearByte(uint32_t address, uint8_t value);

 private:
  uint16_t Status() const;
  void WriteStatus(uint16_t value);
  void WriteControl(uint16_t value);
  void RunCycle();
  uint32_t RegionOffset(uint32_t address, bool* inside) const;

  EmulatedPlatform& platform_;
  std::vector<uint8_t> own_;  // storage without the platform's controller
  uint16_t status_ = 0;       // done and the error bits
  uint16_t control_ = 0;
  uint32_t address_ = 0;
  uint32_t data_ = 0;
  bool busy_ = false;
  void RunSsCycle();
  uint8_t ssStatus_ = 0;
  uint32_t ssControl_ = 0;
  uint16_t prefix_ = 0;
  uint16_t types_ = 0;
  uint8_t menu_[8] = {};
};

}  // namespace emu
