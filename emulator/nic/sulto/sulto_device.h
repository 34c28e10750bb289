// An emulated endpoint of a Sulto switch: the host interface a PEP (or a
// virtual function) presents on PCI Express, with its three memory windows
// and the switch behind them.
//
// PCI: configuration space of 4096 bytes; BAR 0-1 the first register window
// (4 MiB), BAR 2-3 the MSI-X window (8 KiB), BAR 4-5 the switch's global
// registers (64 MiB; a virtual function has none). Capabilities: power
// management at 0x40, PCI Express at 0x70 (device capabilities 0x74, device
// control 0x78, link capabilities 0x7C, link status 0x82), MSI-X at 0xB0
// (message control 0xB2), VPD at 0xD0 when the config has VPD bytes (the
// address/flag dword: a write with the flag clear asks for the dword at the
// address, and the flag rises after vpdFlagReads reads of it, or never; the
// data dword 0xD4); the SR-IOV control word at 0x190.
//
// The first window, by word index (everything else is storage):
//   0           bit 2: the endpoint may use the second window (read only)
//   0x8-0x1F    fault blocks at 0x8, 0x10, 0x1C: status (+3) bit 15 clears
//               on a written 1
//   0x4000-0x7FFF, 0x8000-0xBFFF  receive and transmit queues, 64 words a
//               queue (queues from config.queues on read all ones): the enable
//               bit of the control word (transmit bit 14, receive bit 0)
//               keeps reading set for queueDisableReads reads after it was
//               cleared (-1: never clears); the tail words start the rings
//   0x20C3      DMA control: bits 0x88 read set for dmaBusyReads reads;
//               writing 0x20000000 resets the data path (0x13000 bit 8
//               falls, and rises after resetReads reads of 0x13000; -1 never)
//   0x20C4      bit 13: the switch is ready
//   0x18000-0x183FF  the VF mailboxes' memory (16 words a VF), shared with
//               the VF devices linked to them
//   0x18400-0x187FF  the switch-manager mailbox: its half, then the host's
//               (a write of the host's slot 0 is a header the switch
//               manager answers)
//   0x18800-0x1883F, 0x18842  mailbox control words (read 0)
//   0x1886A     the alternate-mode word
//   0x40000-0x5FFFF  the push windows (1024 words a queue, 4 a descriptor)
// A virtual function's window: 0 VF control (bit 3 resets: it reads set
// until VF control is written 0, or for ever when the reset sticks),
// its queues (config.vfDescCache gives the descriptor-cache location of each;
// the others read all ones), 0x10 its mailbox control and 0x20-0x2F its
// mailbox memory (the PF's words of that VF when linked).
//
// The second window: the SPI controller at words 0xC26-0xC29 with a flash
// part behind it, the flash lock at 0x800, 0x442/0x443, word 3; storage
// otherwise.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/register_file.h"
#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/common/spi_page_flash.h"
#include "emulator/platform/pci_model.h"

namespace emu {

constexpr uint16_t kSultoVendorId = 0x7A1E;
constexpr uint64_t kSultoBar0Bytes = 0x400000;
constexpr uint64_t kSultoMsixBytes = 0x2000;
constexpr uint64_t kSultoBar4Bytes = 0x4000000;
constexpr uint16_t kSultoVfDeviceId = 0x15A5;

enum class SultoFlashKind { kNor, kPage, kNone };
// What the switch manager does with the host's headers.
enum class SultoPeerMode { kAnswers, kSilent, kErrorHeaders, kErrorAnswers };

struct SultoDeviceConfig {
  std::string name;  // the preset's
  PciAddress address = {0, 4, 0, 0};
  uint16_t vendorId = kSultoVendorId;
  uint16_t deviceId = 0x15A4;
  uint16_t subsystemVendor = kSultoVendorId;
  uint16_t subsystem = 0x0001;
  uint8_t revision = 0;
  uint64_t memoryBase = 0;  // 0: 0x50_0000_0000 + (bus:device.function << 28)

  bool bar4Allowed = true;  // first-window word 0 bit 2
  uint32_t altMode = 0;     // word 0x1886A

  // PCI Express words.
  uint32_t deviceCapabilities = 0x00008001;  // 256-byte payloads
  uint16_t deviceControl = 0x2830;           // 256-byte payloads
  uint32_t linkCapabilities = 0x00000083;    // 8 GT/s, x8
  uint16_t linkStatus = 0x1083;
  uint16_t msixControl = 0x00FF;
  uint16_t sriovControl = 0x0010;  // ARI hierarchy
  std::vector<uint8_t> vpd;        // empty: no VPD capability
  int vpdFlagReads = 1;            // -1: the flag never rises

  // Flash.
  SultoFlashKind flash = SultoFlashKind::kNor;
  SpiNorPart nor = SpiNorGenericPart(0xEF, 0x40, 0x16, 0x400000);
  // The JEDEC answer the controller delivers in place of the part's (a
  // fault: 0 or all ones, or an id the chip table does not hold).
  bool jedecOverride = false;
  uint32_t jedecAnswer = 0;
  SpiPageFlashPart page;
  std::vector<uint8_t> nvm;    // loaded at flash offset 0
  unsigned lockHeldReads = 0;  // reads of the lock that find it taken by another agent
  int spiBusyReads = 0;        // reads of the SPI control word showing busy; -1 stuck
  uint32_t saved442 = 0x00C0FFEE;
  uint32_t saved443 = 0x0000BEEF;
  uint32_t bar4Word3 = 0;

  // Physical function.
  uint32_t queues = 256;
  int queueDisableReads = 0;
  int resetReads = 1;
  unsigned dmaBusyReads = 0;
  bool switchReady = true;
  uint32_t macLow = 0xFF563412;   // word 0x28: 0xFF, bytes 3, 4, 5
  uint32_t macHigh = 0x0012ABFF;  // word 0x29: bytes 0, 1, 2, 0xFF
  SultoPeerMode peer = SultoPeerMode::kAnswers;
  uint32_t lportMap = 0xFF007000;

  // Virtual function.
  std::vector<uint32_t> vfDescCache;
  bool vfResetStuck = false;  // VF control bit 3 stays set once a reset started

  // Received frames: at most this many bytes make a small packet (0: none).
  uint32_t smallPacketBytes = 0;
};

// One frame that left a transmit ring.
struct SultoFrame {
  uint32_t queue = 0;
  std::vector<uint8_t> bytes;
  uint16_t vlan = 0;
  uint32_t command = 0;  // the descriptor's dword 3
  bool pushed = false;
};

// What a received frame's descriptor carries besides its length.
struct SultoRxMeta {
  uint16_t vlan = 0;
  uint8_t rssType = 0;
  uint32_t rssHash = 0;
  uint16_t status = 0;  // bits besides done
  bool small = false;
  uint32_t headerLength = 0;  // of a small packet; 0: the frame's length
};

class SultoDevice;
class SultoSpiController;
class SultoSwitchManager;
class SultoTraffic;

// The memory of the PF-VF mailboxes: 16 words a VF, the PF's half first.
struct SultoVfMailboxes {
  uint32_t mem[64][16] = {};
  // Sees every write (from the PF side or the VF side) and may change it;
  // a wire fault.
  std::function<uint32_t(bool fromPf, unsigned vf, unsigned word, uint32_t value)> tamper;
  uint64_t pfWrites = 0;
  uint64_t vfWrites = 0;
};

// The endpoint's PCI function: BAR 0-1 as a NIC function's, the MSI-X and
// second windows beside it, the capabilities at the places the family has
// them and the VPD registers.
class SultoFunction : public NicFunction {
 public:
  SultoFunction(EmulatedPlatform& platform, const NicFunctionSettings& nic, SultoDevice& device);
  uint32_t ConfigRead(uint32_t offset, unsigned width) override;
  void ConfigWrite(uint32_t offset, uint32_t value, unsigned width) override;

  static constexpr uint32_t kVpd = 0xD0;

 private:
  SultoDevice& device_;
  int flagReadsLeft_ = 0;  // reads of the VPD address dword before the flag rises
  bool pending_ = false;
};

class SultoDevice {
 public:
  SultoDevice(EmulatedPlatform& platform, const SultoDeviceConfig& config);
  ~SultoDevice();

  bool IsVf() const { return config.deviceId == kSultoVfDeviceId; }
  EmulatedPlatform& platform() const { return platform_; }

  // The first and second window, by word index: the held value, without
  // side effects or logging.
  uint32_t Peek(uint32_t word) const;
  void Poke(uint32_t word, uint32_t value);
  uint32_t PeekBar4(uint32_t word) const;
  void PokeBar4(uint32_t word, uint32_t value);
  // The next reads of a first-window word give these values, then the held
  // one again.
  void Script(uint32_t word, std::vector<uint32_t> values);

  // Accesses to a first-window word in the log (writes, or reads).
  size_t Writes(uint32_t word) const { return bar0->Count(4ull * word, true); }
  size_t Reads(uint32_t word) const { return bar0->Count(4ull * word, false, true); }

  // The flash contents the module uses (linear bytes from offset 0).
  std::vector<uint8_t> FlashBytes(uint32_t offset, uint32_t length) const;
  void LoadFlash(uint32_t offset, const std::vector<uint8_t>& bytes);

  SultoDeviceConfig config;
  std::shared_ptr<SultoFunction> function;
  std::shared_ptr<RegisterFile> bar0;
  std::shared_ptr<RegisterFile> msix;
  std::shared_ptr<RegisterFile> bar4;
  std::unique_ptr<SpiNorFlash> nor;
  std::unique_ptr<SpiPageFlash> pageFlash;
  std::unique_ptr<SultoSpiController> spi;
  std::unique_ptr<SultoSwitchManager> switchManager;
  std::unique_ptr<SultoTraffic> traffic;
  std::shared_ptr<SultoVfMailboxes> vfMailboxes;  // a PF's own; a linked VF's PF's
  unsigned vfIndex = 0;                           // a linked VF's index at its PF
  unsigned vpdReads = 0;                          // reads of the VPD address dword

  // Register behaviour, used by the windows' blocks.
  uint32_t ReadWord(uint32_t word);
  void WriteWord(uint32_t word, uint32_t value);
  uint32_t ReadBar4Word(uint32_t word);
  void WriteBar4Word(uint32_t word, uint32_t value);

 private:
  uint32_t QueueRead(uint32_t word, bool transmit);
  void QueueWrite(uint32_t word, uint32_t value, bool transmit);

  EmulatedPlatform& platform_;
  std::map<uint32_t, uint32_t> words_;
  std::map<uint32_t, uint32_t> bar4Words_;
  std::map<uint32_t, std::deque<uint32_t>> scripts_;
  // Queue control words whose enable bit is still falling: reads left
  // (-1 never).
  std::map<uint32_t, int> disabling_;
  bool resetPending_ = false;
  int resetReadsLeft_ = 0;
  unsigned dmaBusyLeft_ = 0;
  unsigned lockHeldLeft_ = 0;
  bool vfResetActive_ = false;
};

// Builds the device into the platform: PCI function, address map, flash.
std::shared_ptr<SultoDevice> AddSultoDevice(EmulatedPlatform& platform,
                                            const SultoDeviceConfig& config);
// The VF device's mailbox becomes the PF's mailbox of VF index.
void LinkSultoVf(SultoDevice& pf, SultoDevice& vf, unsigned index);
// The device placed at a location by AddSultoDevice, or nullptr.
std::shared_ptr<SultoDevice> FindSultoDevice(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
