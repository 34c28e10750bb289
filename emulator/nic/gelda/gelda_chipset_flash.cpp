/*
 * Models a flash-controller register window over one region of a flash image. Read assembles a
 * value byte by byte from the latched registers, while Write updates them and, when a start bit is
 * set, runs the whole cycle before it returns, so address, data and menu must be in place first.
 * There are two engines: RunCycle works inside the region through Byte and SetByte, and RunSsCycle
 * works on linear addresses through LinearByte and SetLinearByte. Both share address_, data_ and
 * the bytes underneath, but keep separate status bits.
 */
#include "emulator/nic/gelda/gelda_chipset_flash.h"

#include "emulator/platform/spi_controller.h"

namespace emu {

namespace {

constexpr uint32_t kRegion = 0x00;
constexpr uint32_t kStatus = 0x04;
constexpr uint32_t kControl = 0x06;
constexpr uint32_t kAddress = 0x08;
constexpr uint32_t kData = 0x10;

constexpr uint16_t kDone = 1u << 0;
constexpr uint16_t kError = 1u << 1;
constexpr uint16_t kError2 = 1u << 2;
constexpr uint16_t kInProgress = 1u << 5;
constexpr uint16_t kDescriptorValid = 1u << 14;
constexpr uint16_t kGo = 1u << 0;
constexpr uint32_t kSsStatus = 0x90;
constexpr uint32_t kPrefix = 0x94;
constexpr uint32_t kTypes = 0x96;
constexpr uint32_t kMenu = 0x98;
constexpr uint8_t kSsDone = 1u << 2;
constexpr uint8_t kSsError = 1u << 3;
// Bit number within ssControl_, which leaves out the status byte: bit 1 here is bit 9 of the dword
// at 0x90.
constexpr uint32_t kSsGo = 1u << 1;

uint64_t Field(uint64_t value, uint64_t offset, unsigned width) {
  // A width of 8 is handled apart because shifting a 64-bit value by 64 is undefined.
  // Field(0x1234, 1, 1) gives 0x12.
  uint64_t mask = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
  return (value >> (8 * offset)) & mask;
}

}  // namespace

GeldaChipsetFlash::GeldaChipsetFlash(EmulatedPlatform& platform, uint32_t base, uint32_t size,
                                     bool rel)
    : regionBase(base), regionSize(size), relative(rel), platform_(platform) {
  // Whether own_ is empty decides in each accessor where bytes live. It is sized only here, while
  // the range checks use regionSize, so regionSize must not grow past this size.
  if (SpiController(platform_) == nullptr) own_.assign(size, 0xFF);
}

uint8_t GeldaChipsetFlash::Byte(uint32_t offset) const {
  // Past the end the region reads like erased flash, and SetByte drops the write, so cycles can
  // run over the end without checks of their own.
  if (offset >= regionSize) return 0xFF;
  if (!own_.empty()) return own_[offset];
  auto spi = SpiController(platform_);
  return spi ? spi->FlashByte(regionBase + offset) : 0xFF;
}

void GeldaChipsetFlash::SetByte(uint32_t offset, uint8_t value) {
  if (offset >= regionSize) return;
  if (!own_.empty()) {
    own_[offset] = value;
    return;
  }
  if (auto spi = SpiController(platform_)) spi->SetFlashByte(regionBase + offset, value);
}

uint16_t GeldaChipsetFlash::BankWord(unsigned bank, uint32_t word) const {
  // Banks are half the region and words are two bytes, low byte first: with a region of 0x2000,
  // bank 1 word 3 is at 0x1000 + 6 = 0x1006.
  uint32_t at = bank * (regionSize / 2) + 2 * word;
  return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8);
}

void GeldaChipsetFlash::SetBankWord(unsigned bank, uint32_t word, uint16_t value) {
  uint32_t at = bank * (regionSize / 2) + 2 * word;
  SetByte(at, static_cast<uint8_t>(value));
  SetByte(at + 1, static_cast<uint8_t>(value >> 8));
}

uint16_t GeldaChipsetFlash::Status() const {
  // Only done and the error bits are latched; the rest is worked out on each read. With the
  // default knobs and nothing latched this gives 0x4008.
  uint16_t status = status_;
  status |= static_cast<uint16_t>((eraseBlockCode & 3) << 3);
  // Both must hold, so clearing the knob ends the in-progress bit at once, though the hung cycle
  // still never reports done.
  if (busy_ && cycleHangs) status |= kInProgress;
  if (descriptorValid) status |= kDescriptorValid;
  return status;
}

uint64_t GeldaChipsetFlash::Read(uint64_t offset, unsigned width) {
  uint64_t value = 0;
  // Going byte by byte lets one access span neighbouring registers; offsets that match no branch
  // read 0.
  for (unsigned i = 0; i < width; ++i) {
    uint64_t at = offset + i;
    uint64_t byte = 0;
    if (at < kRegion + 4) {
      uint32_t first = regionBase / 4096;
      // The limit is the last 4 KiB unit inside the region, not the one after it: base 0x1000 and
      // size 0x2000 give 0x00020001.
      uint32_t last = (regionBase + regionSize - 1) / 4096;
      byte = Field(static_cast<uint64_t>(last) << 16 | first, at - kRegion, 1);
    } else if (at < kControl) {
      byte = Field(Status(), at - kStatus, 1);
    } else if (at < kControl + 2) {
      byte = Field(control_, at - kControl, 1);
    } else if (at >= kAddress && at < kAddress + 4) {
      byte = Field(address_, at - kAddress, 1);
    } else if (at >= kData && at < kData + 4) {
      byte = Field(data_, at - kData, 1);
    } else if (at == kSsStatus) {
      byte = ssStatus_;
    } else if (at > kSsStatus && at < kPrefix) {
      byte = Field(ssControl_, at - kSsStatus - 1, 1);
    } else if (at >= kPrefix && at < kTypes) {
      byte = Field(prefix_, at - kPrefix, 1);
    } else if (at >= kTypes && at < kMenu) {
      byte = Field(types_, at - kTypes, 1);
    } else if (at >= kMenu && at < kMenu + 8) {
      byte = menu_[at - kMenu];
    }
    value |= byte << (8 * i);
  }
  return value;
}

void GeldaChipsetFlash::WriteStatus(uint16_t value) {
  // Bits written as 0 keep their state: 0x3 latched and 0x1 written leaves 0x2.
  status_ = static_cast<uint16_t>(status_ & ~(value & (kDone | kError | kError2)));
}

void GeldaChipsetFlash::WriteControl(uint16_t value) {
  // The start bit is never stored, so control reads back with it clear.
  control_ = static_cast<uint16_t>(value & ~kGo);
  if ((value & kGo) != 0) RunCycle();
}

void GeldaChipsetFlash::Write(uint64_t offset, uint64_t value, unsigned width) {
  // Status and control may come as one dword (the control half starts the
  // cycle after the status half has cleared its bits).
  if (offset == kStatus && width >= 4) {
    WriteStatus(static_cast<uint16_t>(value));
    WriteControl(static_cast<uint16_t>(value >> 16));
    return;
  }
  if (offset == kStatus) {
    WriteStatus(static_cast<uint16_t>(value));
    return;
  }
  if (offset == kControl) {
    WriteControl(static_cast<uint16_t>(value));
    return;
  }
  if (offset >= kAddress && offset < kAddress + 4) {
    uint64_t shift = 8 * (offset - kAddress);
    // Merges a partial write into the register. Two bytes of 0x0006 written at 0x0A shift by 16
    // and turn 0x00012345 into 0x00062345. A width of 4 or more takes the full mask.
    uint64_t mask = (width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1) << shift;
    address_ = static_cast<uint32_t>((address_ & ~mask) | ((value << shift) & mask));
    return;
  }
  if (offset >= kSsStatus && offset < kWindowBytes) {
    for (unsigned i = 0; i < width; ++i) {
      uint64_t at = offset + i;
      uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
      if (at == kSsStatus) {
        ssStatus_ = static_cast<uint8_t>(ssStatus_ & ~(byte & (kSsDone | kSsError)));
      } else if (at < kPrefix) {
        unsigned shift = 8 * static_cast<unsigned>(at - kSsStatus - 1);
        ssControl_ = (ssControl_ & ~(0xFFu << shift)) | static_cast<uint32_t>(byte) << shift;
      } else if (at < kTypes) {
        unsigned shift = 8 * static_cast<unsigned>(at - kPrefix);
        prefix_ = static_cast<uint16_t>((prefix_ & ~(0xFFu << shift)) | byte << shift);
      } else if (at < kMenu) {
        unsigned shift = 8 * static_cast<unsigned>(at - kTypes);
        types_ = static_cast<uint16_t>((types_ & ~(0xFFu << shift)) | byte << shift);
      } else if (at < kMenu + 8) {
        menu_[at - kMenu] = byte;
      }
    }
    // Tested after the loop so that the cycle sees every byte of this write, and only if byte
    // 0x91, which holds the start bit, was covered. A dword of 0x1200 at 0x90 sets ssControl_ to
    // 0x12: start, menu entry 1.
    if (offset <= kSsStatus + 1 && offset + width > kSsStatus + 1 && (ssControl_ & kSsGo) != 0) {
      ssControl_ &= ~kSsGo;
      RunSsCycle();
    }
    return;
  }
  if (offset >= kData && offset < kData + 4) {
    uint64_t shift = 8 * (offset - kData);
    uint64_t mask = (width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1) << shift;
    data_ = static_cast<uint32_t>((data_ & ~mask) | ((value << shift) & mask));
  }
}

uint32_t GeldaChipsetFlash::RegionOffset(uint32_t address, bool* inside) const {
  // For a linear address below the base this subtraction wraps, so the offset means something only
  // when *inside is true.
  uint32_t offset = relative ? address : address - regionBase;
  *inside =
      relative ? address < regionSize : address >= regionBase && address - regionBase < regionSize;
  return offset;
}

void GeldaChipsetFlash::RunCycle() {
  busy_ = cycleHangs;
  // A hung cycle leaves before the fault counter and the counts are touched.
  if (cycleHangs) return;
  // For example, control 0x0104 decodes to cycle 2 (write) with 2 bytes.
  unsigned cycle = (control_ >> 1) & 3;
  unsigned bytes = ((control_ >> 8) & 3) + 1;
  bool failed = fcerrCycles != 0 || (cycle == 3 && eraseFails);
  // Only a positive count runs down; a negative one stays and fails every cycle that gets this
  // far.
  if (fcerrCycles > 0) --fcerrCycles;
  bool inside = false;
  uint32_t offset = RegionOffset(address_, &inside);
  if (!inside) failed = true;
  if (failed) {
    ++counts.failed;
    // A failed cycle reports done as well as the error, and leaves data_ and the flash alone.
    status_ |= kDone | kError;
    return;
  }
  // Cycle code 1 matches no branch: it completes without being counted.
  if (cycle == 0) {
    ++counts.reads;
    data_ = 0;
    for (unsigned i = 0; i < bytes; ++i)
      data_ |= static_cast<uint32_t>(Byte(offset + i)) << (8 * i);
  } else if (cycle == 2) {
    ++counts.writes;
    for (unsigned i = 0; i < bytes; ++i) {
      // The AND can only clear bits: 0x3C written over 0xF0 leaves 0x30.
      SetByte(offset + i, static_cast<uint8_t>(Byte(offset + i) & (data_ >> (8 * i))));
    }
  } else if (cycle == 3) {
    ++counts.erases;
    static const uint32_t kBlock[4] = {256, 4096, 8192, 65536};
    uint32_t block = kBlock[eraseBlockCode & 3];
    // Block sizes are powers of two, so the mask aligns down: offset 0x1234 with 4 KiB blocks
    // starts at 0x1000. The alignment is relative to the region's base.
    uint32_t start = offset & ~(block - 1);
    for (uint32_t i = 0; i < block; ++i) SetByte(start + i, 0xFF);
  }
  status_ |= kDone;
}

uint8_t GeldaChipsetFlash::LinearByte(uint32_t address) const {
  // Own storage covers just the region, so other linear addresses read 0xFF; with the platform's
  // controller the address goes through without a region check.
  if (!own_.empty()) return Byte(address - regionBase);
  auto spi = SpiController(platform_);
  return spi ? spi->FlashByte(address) : 0xFF;
}

void GeldaChipsetFlash::SetLinearByte(uint32_t address, uint8_t value) {
  if (!own_.empty()) {
    SetByte(address - regionBase, value);
    return;
  }
  if (auto spi = SpiController(platform_)) spi->SetFlashByte(address, value);
}

void GeldaChipsetFlash::RunSsCycle() {
  uint8_t opcode = menu_[(ssControl_ >> 4) & 7];
  // Logged before the fault check, so failed cycles appear in the list too.
  ssOpcodes.push_back(opcode);
  if (ssErrorCycles != 0) {
    if (ssErrorCycles > 0) --ssErrorCycles;
    // Unlike RunCycle, a failure here sets the error bit without done.
    ssStatus_ |= kSsError;
    return;
  }
  uint32_t address = address_ & 0xFFFFFF;
  switch (opcode) {
    case 0x90:
    case 0xAB:
    case 0x15:
    case 0x9F: {
      // A readIds entry wins over the platform part's id.
      auto it = readIds.find(opcode);
      uint16_t id = 0xFFFF;
      if (it != readIds.end()) {
        id = it->second;
      } else if (opcode == 0x9F) {
        auto spi = SpiController(platform_);
        if (spi != nullptr && !spi->parts.empty()) {
          uint32_t jedec = spi->parts[0].jedecId;
          // Swaps the two upper id bytes so that the first one sits in bits 0-7: 0x123456 becomes
          // 0x3412.
          id = static_cast<uint16_t>(((jedec >> 16) & 0xFF) | ((jedec >> 8) & 0xFF) << 8);
        }
      }
      data_ = id;
      break;
    }
    case 0x03:
      // One byte is read whatever the byte count says, and the upper bits of data_ become 0.
      data_ = LinearByte(address);
      break;
    case 0x02:
      SetLinearByte(address, static_cast<uint8_t>(LinearByte(address) & data_));
      break;
    case 0x20:
    case 0xD7:
    case 0x81:
    case 0xD8:
    case 0x52:
    case 0xDB: {
      uint32_t block = (opcode == 0x20 || opcode == 0xD7 || opcode == 0x81) ? 0x1000 : 0x10000;
      uint32_t start = address & ~(block - 1);
      for (uint32_t i = 0; i < block; ++i) SetLinearByte(start + i, 0xFF);
      // Shared with RunCycle's erases; reads and programs of this engine are not counted.
      ++counts.erases;
      break;
    }
    default:
      break;
  }
  ssStatus_ |= kSsDone;
}

}  // namespace emu
