// The qa08 external PHY of family Quarn adapters 0x158A and 0x158B, as its
// clause-45 registers show it (MMD 0x1F unless named):
//
//   qa09 RAM window   0xF840 address, 0xF841 write data, 0xF842 read data,
//                     0xF843 command (1 read, 2 write; bit 1 reads 1 for
//                     ramBusyReads reads after a command, or for ever),
//                     0xF844 auto-increment after reads (bit 0) and writes
//                     (bit 1), 0xF847 read after an upload; 0x0000 the qa09
//                     microcode version
//   reset and control 0xF404 (every write logged)
//   SBus window       0xF441 command (0x21 write, 0x22 read), 0xF442 address
//                     (receiver << 8 | register), 0xF443 execute (write 1;
//                     bits 0-1 busy for sbusBusyReads reads), 0xF444/0xF445
//                     write data, 0xF448/0xF449 read data. Receivers: 0xFD the
//                     SBus controller (request register 2 = code | data << 16,
//                     register 7 = 1 raises it, answer register 8 = value <<
//                     16 | busy bit 15), 0x01 + lane the SerDes of a lane
//                     (request register 3 = code | data raises it, answer
//                     register 4 = busy bit 16 | value), 0xFF all SerDes.
//                     Burst writes to 0xFD14 and 0xFF0A load microcode.
//   EEPROM engine     0xF849 address, 0xF84B write data, 0xF848 command (bit 8
//                     set: read, clear: write), 0xF84A state (bits 8-10: 2
//                     busy for eepromBusyReads reads, then doneState or the
//                     failed state) and the byte (bits 0-7); 64 KiB
//   fuse control 0xF418, EEPROM presence 0xF428 (bit 1), access parameters
//   0xF860-0xF866, temperature 0xF705-0xF707, and the standard MMDs (FEC,
//   loopbacks, forced link, faults, 48-bit counters whose reset bit 6 clears
//   after counterResetReads reads or never): storage.
//
// Interrupt answers: SBus controller code 0 revision, 1 build, 2 CRC check;
// SerDes code 0 revision, 0x3F0000 build, 0x3C0000 CRC check, 0x3D0000 KR
// training value (krAnswer of the request's data).
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "emulator/nic/common/phy_clause45.h"

namespace emu {

class Qa08Phy : public MdioDevice {
 public:
  Qa08Phy();

  bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) override;
  bool Write45(unsigned mmd, uint16_t reg, uint16_t value) override;

  Clause45Phy regs;  // plain storage behind the registers above
  std::vector<uint16_t> qa09Ram;
  std::vector<uint8_t> eeprom;
  std::vector<uint16_t> resetWrites;                      // values written to 0xF404
  std::vector<uint16_t> fuseWrites;                       // values written to 0xF418
  std::vector<uint32_t> sbusMicrocode;                    // burst words to 0xFD14
  std::vector<uint32_t> serdesMicrocode;                  // burst words to 0xFF0A
  std::vector<std::pair<uint16_t, uint32_t>> sbusWrites;  // (receiver << 8 | register, value)
  // Accesses that fail (the device does not answer): MMD << 16 | register.
  std::set<uint32_t> failingReads;
  std::set<uint32_t> failingWrites;

  uint32_t ramBusyReads = 0;
  bool ramBusyForever = false;
  uint32_t sbusBusyReads = 0;
  bool sbusBusyForever = false;
  uint32_t interruptBusyReads = 0;
  bool interruptBusyForever = false;
  uint32_t eepromBusyReads = 1;
  bool eepromBusyForever = false;
  uint16_t doneState = 1;    // 0 or 1
  uint16_t failedState = 0;  // 3-7: the operation fails
  uint8_t readBackXor = 0;   // a written byte reads back with these bits changed
  uint32_t counterResetReads = 1;
  bool counterResetNever = false;

  uint16_t sbusRevision = 0x001A;
  uint16_t sbusBuild = 0x0002;
  uint16_t sbusCrcAnswer = 1;
  uint16_t serdesRevision = 0x0010;
  uint16_t serdesBuild = 0x0003;
  uint16_t serdesCrcAnswer = 0x0000;
  std::function<uint16_t(uint16_t data)> krAnswer;

  static uint32_t Key(unsigned mmd, uint16_t reg) { return (mmd & 31) << 16 | reg; }

 private:
  void RunRam(uint16_t command);
  void RunSbus();
  uint32_t SbusRead(uint8_t receiver, uint8_t reg);
  void SbusWrite(uint8_t receiver, uint8_t reg, uint32_t value);
  void RunEeprom(uint16_t command);

  uint32_t ramBusyLeft_ = 0;
  uint32_t sbusBusyLeft_ = 0;
  uint32_t eepromBusyLeft_ = 0;
  uint16_t eepromResult_ = 0;
  std::map<uint32_t, uint32_t> counterResetLeft_;  // register -> reads left
  // Receiver registers: receiver << 8 | register.
  std::map<uint16_t, uint32_t> receiver_;
  uint32_t interruptLeft_[256] = {};
  uint16_t interruptAnswer_[256] = {};
};

}  // namespace emu
