// The chipset's SPI flash controller behind the SPI BAR of 0:31.5, as a
// register model: hardware-sequencing cycles started by FGO (read, write,
// 4 KB and 64 KB erase, read id), the write-1-to-clear status bits, SCIP,
// FADDR, the 64-byte data window, FRACC, the region and protected-range
// registers and the VSCC registers, with one or two flash parts behind it.
// The controller enforces what the hardware does: a read never crosses a
// 4 KB boundary, a program wraps inside its 256-byte page, protected ranges
// end a cycle with FCERR and the descriptor's host rights with AEL.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/platform/flash_image.h"

namespace emu {

class ScenarioSettings;

enum class SpiCycleKind { kRead, kWrite, kErase4K, kErase64K, kReadId, kUnknown };

const char* SpiCycleKindName(SpiCycleKind kind);

// One cycle as the controller ran it.
struct SpiCycleRecord {
  SpiCycleKind kind;
  uint32_t address;  // FADDR
  uint32_t length;   // FDBC + 1, or the erase block size
  uint32_t status;   // FDONE, FCERR and AEL as the cycle ended
};

struct SpiControllerFaults {
  bool fcerr = false;        // every cycle ends with FCERR
  bool ael = false;          // every cycle ends with AEL
  bool readIdFails = false;  // read-id cycles end with FCERR
  // HSFSTS reads that still show SCIP before it clears; -1 keeps it set.
  long scipStuckReads = 0;
  // A started cycle never completes: SCIP stays set, FDONE never comes.
  bool cycleHangs = false;
};

class SpiControllerModel : public MmioModel {
 public:
  static constexpr uint32_t kWindowSize = 0x2000;

  explicit SpiControllerModel(EmulatedPlatform& platform);

  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint64_t value, unsigned width) override;

  // Puts the parts behind the controller and loads what the controller
  // takes from the descriptor at reset: FREG0..11 from the region section
  // (the FREGs past the protected ranges absent) and FRACC from the host's
  // master entry.
  void LoadFlash(std::vector<SpiFlashPart> parts);
  uint32_t FlashSize() const;
  // A byte of the flash as the parts hold it (0xFF beyond the end).
  uint8_t FlashByte(uint32_t address) const;
  void SetFlashByte(uint32_t address, uint8_t value);

  // Register set-up without side effects.
  void SetRegister32(uint32_t offset, uint32_t value);
  uint32_t Register32(uint32_t offset) const;

  // HSFSTS facts the platform sets.
  bool descriptorValid = true;  // FDV
  bool safMode = false;
  bool overrideStrap = false;  // the override strap is asserted (bit 13 reads 0)
  bool lockedDown = true;      // FLOCKDN
  bool erase64K = false;       // FCYCLE 3 reads back as 4: 64 KB erase blocks

  SpiControllerFaults faults;
  // Virtual time of one HSFSTS read, and of one while the controller is
  // stuck (so that a 20 s time-out takes 20,000 polls, not millions).
  uint64_t pollNs = 1000;
  uint64_t stuckPollNs = 1000000;

  std::vector<SpiFlashPart> parts;
  std::vector<SpiCycleRecord> cycles;
  // Adds one "spi.cycle" trace event per cycle.
  bool traceCycles = true;
  uint64_t hsfstsReads = 0;

  // For a platform kept from one run to the next: KeepStart remembers the
  // registers, the flash and the facts above as they stand, Reset puts
  // them back and empties the cycle record.
  void KeepStart();
  void Reset();

 private:
  uint32_t Hsfsts() const;
  void WriteHsfstsByte(unsigned index, uint8_t value, bool* go);
  void RunCycle();
  bool Denied(uint32_t address, uint32_t length, bool write, uint32_t* status) const;
  int PartAt(uint32_t address, uint32_t* offset) const;

  EmulatedPlatform& platform_;
  uint8_t regs_[kWindowSize] = {};
  uint32_t status_ = 0;   // FDONE, FCERR, AEL
  uint32_t control_ = 0;  // HSFSTS bits 31:16
  bool hung_ = false;     // a cycle hangs, for as long as the fault stays set
  struct Start {
    std::vector<uint8_t> regs;
    uint32_t status = 0;
    uint32_t control = 0;
    bool hung = false;
    std::vector<SpiFlashPart> parts;
    bool descriptorValid = true;
    bool safMode = false;
    bool overrideStrap = false;
    bool lockedDown = true;
    bool erase64K = false;
    SpiControllerFaults faults;
  };
  std::shared_ptr<const Start> start_;
};

// The controller of the platform ("spi" component), or nullptr.
std::shared_ptr<SpiControllerModel> SpiController(EmulatedPlatform& platform);

// The flash controller, its parts and the "spi.*" settings; needs the PCI
// tree and the physical memory map.
void BuildSpiFlash(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
