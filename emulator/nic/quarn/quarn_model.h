// A family Quarn controller (forty-gigabit, module 5's family) as a tool
// meets it: one PCI function whose memory BAR of 16 MiB holds the 4 MiB
// register window and, at +4 MiB or +8 MiB, the flash window; the CSR
// window in configuration dwords 38 and 39; and behind the registers the
// controller's firmware, which answers the admin queue, serves the shadow
// RAM out of the NVM image in the flash and resets itself.
//
// Registers (sparse: an offset nobody defined reads what was last written,
// 0 at first):
//   0x1C0480 port (bits 1:0); 0xBE4A8 bit 4 ARI with 0x9C000 the PF id;
//   0x78E8C bit 0 debug firmware; 0x1C0400 queue allocation (bit 31 valid,
//   first 10:0, last 26:16); 0x1C0AB4 (readable through the CSR window);
//   0xB8190 reset trigger (4 EMP, 2 global, 1 core) with 0xB8188 busy
//   (bits 1:0) for a number of reads, 0xB8180 grace time (bits 5:0 x 100 ms);
//   0xB6008 bits 4:3 set once the firmware is ready; 0x92400 bit 0 PF reset;
//   0x881BC the free-running microsecond timer; 0xB6100 shadow-RAM size code
//   (bits 7:5) and autoload bits 0 and 25; 0xB6108 flash access (bit 6 clear:
//   blank NVM); 0xB6104 the flash id, byte-swapped; 0xB6110 / 0xB6114 the
//   shadow-RAM control and data registers; 0xBE484 the flash BAR window;
//   0x1E2000 / 0x1E3050 MAC loopback, 0x1E2420 link status (+4 x port);
//   0x1E2140 maximum frame (bits 31:16); 0x88100 + 4i GPIO pins; MDIO
//   command and data 0x8818C / 0x8819C (+4 x MDIO port); the admin queues of
//   the PF (0x80000 on) and of the tools (0x40 higher).
// The flash roads (mapped window, bit-banged serial part, the EMP byte
// writer, the qa05 SPI controller) and the traffic engine are the model's
// other files.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/spi_nor_flash.h"
#include "vek.h"

namespace emu {

class ScenarioSettings;
class QuarnController;
struct QuarnTrafficEngine;

// Firmware answers that go wrong, per opcode (0xFFFF: any opcode).
struct QuarnCommandFault {
  uint16_t opcode = 0xFFFF;
  uint16_t retval = 0;        // non-zero: the command completes with this return value
  bool noCompletion = false;  // the descriptor is never written back
  bool critical = false;      // the send queue reports a critical error instead
  int count = -1;             // faulted commands, -1 all
  int skip = 0;               // commands let through first
};

// One command as the firmware took it off a send queue.
struct QuarnCommand {
  AdminQDescriptor desc = {};
  std::vector<uint8_t> buffer;  // the indirect buffer, data length bytes
  bool tools = false;           // taken off the tools queue
  uint16_t retval = 0;          // the answer's return value
  bool complete = true;         // false: no write-back (a time-out)
  uint64_t atNs = 0;
  // The 16 parameter bytes.
  uint8_t* Params() { return reinterpret_cast<uint8_t*>(&desc.Param0); }
  uint8_t P8(unsigned at) { return Params()[at]; }
  uint16_t P16(unsigned at);
  uint32_t P32(unsigned at);
  void Put8(unsigned at, uint8_t v) { Params()[at] = v; }
  void Put16(unsigned at, uint16_t v);
  void Put32(unsigned at, uint32_t v);
};

using QuarnCommandHandler = std::function<void(QuarnController&, QuarnCommand&)>;

// One admin queue pair as the firmware sees it.
struct QuarnAqSet {
  uint32_t regBase = 0;  // 0x80000 (PF) or 0x80040 (tools)
  uint32_t asqHead = 0;
  uint32_t arqHead = 0;  // next receive slot the firmware fills
  std::deque<std::pair<AdminQDescriptor, std::vector<uint8_t>>> pendingEvents;
  bool critical = false;
};

// The NVM behind the firmware: its image layout and what the firmware does
// with it (quarn_nvm.cpp).
struct QuarnNvmState {
  bool transitionFirmware = false;  // the transition firmware runs (answers 0x0706)
  uint8_t rearrangeProgress = 0;
  uint32_t rearrangeAttemptsToFail = 0;  // rearrangements that end in a failing event first
  uint8_t bankIndicationFlags = 0xFF;    // command-flags byte of the event after module 13
  std::set<uint32_t> readOnlyWords;      // shadow-RAM words a write is refused on (return value 1)
  std::set<uint8_t> readOnlyModules;     // module pointer words whose updates are refused
  // Ownership of the NVM resource.
  bool owned = false;
  bool ownerTools = false;
  uint32_t ownerAccess = 0;
  uint64_t ownedUntilUs = 0;
  uint32_t otherOwnerMs = 0;         // another agent holds it for this long (busy with time left)
  bool refuseOwnership = false;      // refused without time left
  uint32_t grantTimeoutMs = 180000;  // time left a grant reports
  // Completion events.
  bool dropCompletions = false;      // no completion event after an update
  bool mismatchCompletions = false;  // completion events carry a wrong offset
  uint32_t floodEvents = 0;          // unrelated events posted before each completion
  uint32_t eraseEvents = 1;          // an erase answers with an event (0: none)
  // The roads beside the firmware.
  uint32_t empErrorWrites = 0;       // EMP byte writes that end in error (bit 27), byte untouched
  bool serialAccessRefused = false;  // the bit-bang request of 0xB6108 is never granted
  uint16_t eraseEventRetval = 0;
  // Statistics of the tests and benchmarks.
  uint32_t updates = 0;
  uint32_t erases = 0;
  uint32_t reads = 0;
  uint32_t lastUpdates = 0;   // update commands of the last module
  uint32_t feature[64] = {};  // feature configuration store (key, value) pairs
};

struct QuarnControllerConfig {
  PciAddress address = {0, 0x3B, 0, 0};
  uint16_t deviceId = 0x1572;
  uint16_t subsystemVendor = 0;  // 0: the maker's vendor id
  uint16_t subsystem = 0x0000;
  uint8_t revision = 0;
  bool multiFunction = false;
  uint8_t port = 0;
  uint8_t pfId = 0;

  // Firmware.
  uint16_t fwMajor = 6;
  uint16_t fwMinor = 1;
  uint32_t fwBuild = 0x10000;
  uint16_t apiMajor = 1;
  uint16_t apiMinor = 5;
  bool debugFirmware = false;
  bool blankNvm = false;             // 0xB6108 bit 6 clear: no firmware, no admin queue
  bool toolsQueueElsewhere = false;  // the tools queue is held by another agent
  uint32_t resetBusyReads = 3;       // reads of 0xB8188 a reset stays busy (0xFFFFFFFF: for ever)
  uint32_t firmwareReadyReads = 2;   // reads of 0xB6008 before bits 4:3 are set again
  uint32_t graceCode = 1;            // 0xB8180 bits 5:0
  bool pfResetIsEmpReset = false;    // a PF reset is answered with an EMP reset

  // Link.
  bool linkUp = true;
  uint32_t phyType = 0x1E;   // link information's PHY type
  uint8_t linkSpeed = 0x10;  // link information's speed code (0x10: 40 Gb/s)
  uint8_t mediaType = 3;     // the hardware code's media type of the link answer
  uint8_t anInfo = 0x60;
  uint32_t abilitiesPhyTypes = 0x00001000;  // PHY abilities bytes 0-3
  uint8_t abilitiesSpeeds = 0x18;
  uint8_t abilitiesByte = 0x18;  // byte 5
  uint8_t abilitiesExt = 0;      // byte 13
  uint8_t abilitiesFec = 0x03;   // byte 14

  // Capabilities.
  uint32_t queueFirst = 0;
  uint32_t queueLast = 63;
  bool queuesAllocated = true;
  uint32_t txQueuePairs = 64;
  uint32_t rxQueuePairs = 64;
  uint32_t rssTableSize = 512;
  bool npar = false;
  bool partitionRecord = false;  // capability 0xF1 present
  bool altRamOpen = false;       // capability 0xF1 reports the alternate-RAM record open
  std::vector<uint32_t> ledPins = {22, 23};
  uint32_t maxLanQueues = 1536;   // 0xC2008
  uint32_t queueEnableReads = 2;  // reads of a queue's enable register before its status follows
  bool queueNeverStarts = false;  // the status bit never follows the request
  bool txPaused = false;          // the transmit engine takes no descriptors

  // NVM and flash.
  uint32_t flashSize = 0x400000;  // 2, 4, 8 or 16 MiB
  uint16_t flashId = 0x1234;      // the part's id (0xB6104 holds it byte-swapped)
  uint32_t windowCode = 6;        // 0xBE484 bits 8:6 (window 0x10000 << code)
  bool flashExposed = true;       // 0xBE484 bit 3
  uint32_t srSizeCode = 6;        // 0xB6100 bits 7:5: 512 << code words
  bool flatNvm = false;
  bool anvm = false;  // adaptive-NVM words present
  uint16_t mapVersion = 0x2051;
  uint16_t secondMapVersion = 0x4001;
  std::vector<uint8_t> image;  // empty: a built image of the layout above
  std::string spiPart;         // SPI NOR preset key of the bit-banged part ("": generic)
};

// The "QUARN" presets by name (see QuarnPresets).
bool QuarnPreset(const std::string& name, QuarnControllerConfig* config);
std::vector<std::pair<std::string, std::string>> QuarnPresets();  // name, description

class QuarnController {
 public:
  QuarnController(EmulatedPlatform& platform, const QuarnControllerConfig& config);

  EmulatedPlatform& platform;
  QuarnControllerConfig config;
  std::shared_ptr<NicFunction> function;
  std::shared_ptr<SpiNorFlash> flash;  // the NVM's byte store (flash->array.bytes)

  // Registers (the model's own view: no side effects).
  uint32_t Reg(uint32_t offset) const;
  void SetReg(uint32_t offset, uint32_t value);
  using ReadHook = std::function<uint32_t(uint32_t held)>;
  using WriteHook = std::function<void(uint32_t before, uint32_t written)>;
  void OnRead(uint32_t offset, ReadHook hook) { readHooks_[offset] = std::move(hook); }
  void OnWrite(uint32_t offset, WriteHook hook) { writeHooks_[offset] = std::move(hook); }
  uint32_t RegisterRead(uint32_t offset);
  void RegisterWrite(uint32_t offset, uint32_t value);
  std::vector<std::pair<uint32_t, uint32_t>> registerWrites;  // offset, value (in order)
  size_t WritesOf(uint32_t offset) const;

  // Admin queue firmware (quarn_admin_queue.cpp).
  QuarnAqSet pfQueue;
  QuarnAqSet toolsQueue;
  std::map<uint16_t, QuarnCommandHandler> handlers;
  std::vector<QuarnCommandFault> faults;
  std::vector<AdminQDescriptor> commands;  // every command taken, as sent
  size_t CommandsOf(uint16_t opcode) const;
  bool firmwareRunning = true;  // false while a reset runs: the queues answer nothing
  // Posts an event on the receive queue of the set (the PF's by default).
  void PostEvent(const AdminQDescriptor& desc, const std::vector<uint8_t>& data = {},
                 bool tools = false);
  void PostEventToActive(const AdminQDescriptor& desc, const std::vector<uint8_t>& data = {});
  QuarnAqSet& ActiveQueue() { return lastQueueTools_ ? toolsQueue : pfQueue; }

  // Firmware state the command answers keep.
  uint16_t fwMajor, fwMinor, apiMajor, apiMinor;
  uint32_t fwBuild;
  uint8_t vsiInfo[128] = {};                   // the main VSI's properties
  std::vector<std::vector<uint8_t>> macVlans;  // 16-byte elements added
  uint32_t promiscuousFlags = 0;
  uint16_t vebSeid = 0;  // 0: no VEB
  uint16_t maxFrameSize = 9728;
  uint8_t crcEnable = 1;
  uint16_t phyIntMask = 0;
  bool lldpStopped = false;
  uint8_t loopbackMode = 0;    // set by set-loopback-modes
  uint8_t phyConfig[16] = {};  // the last PHY configuration
  bool linkEvents = false;     // link-status events enabled
  std::map<uint32_t, uint32_t> altRam;
  bool altRamDoneResetNeeded = false;
  std::map<uint8_t, uint16_t> udpTunnels;  // filter index -> port
  uint8_t rssKey[52] = {};
  std::vector<uint8_t> rssLut;
  std::map<uint32_t, uint16_t> phyRegisters;     // through the firmware: device << 16 | register
  std::map<uint32_t, uint32_t> immediateFields;  // NVM configuration: field id -> value
  uint16_t oemPostUpdateRetval = 0;
  uint8_t macAddress[6] = {0x00, 0xA0, 0x7A, 0x00, 0x00, 0x01};
  uint32_t resets = 0;        // EMP, global and core resets run
  bool resetPending = false;  // the firmware restarts once the current command is answered

  // NVM image and flash (quarn_nvm.cpp, quarn_flash_roads.cpp).
  QuarnNvmState nvm;
  std::vector<uint8_t>& Flash() { return flash->array.bytes; }
  uint32_t ActiveBank() const;  // byte offset, 0xFFFFFFFF for none
  uint16_t SrWord(uint32_t word) const;
  void SetSrWord(uint32_t word, uint16_t value);
  uint32_t SrSizeWords() const { return 512u << config.srSizeCode; }
  // The byte offset of the module a pointer word points at, 0xFFFFFFFF absent.
  uint32_t ModuleOffset(uint32_t pointerWord) const;

  // Resets run by the firmware; each restarts the firmware.
  void StartReset(uint32_t kind);  // 4 EMP, 2 global, 1 core
  void FirmwareRestart();          // an EMP reset: the queues are down afterwards

  // Link.
  void SetLink(bool up);

  // The descriptor engine (quarn_traffic.cpp).
  std::shared_ptr<QuarnTrafficEngine> traffic;

 private:
  friend class QuarnRegisterBlock;
  friend std::shared_ptr<QuarnController> AddQuarnAdapter(EmulatedPlatform&,
                                                          const QuarnControllerConfig&);
  void BuildRegisters();
  std::map<uint32_t, uint32_t> regs_;
  std::map<uint32_t, ReadHook> readHooks_;
  std::map<uint32_t, WriteHook> writeHooks_;
  bool lastQueueTools_ = false;
  uint32_t resetBusyLeft_ = 0;
  uint32_t readyReadsLeft_ = 0;
  uint32_t pfResetReads_ = 0;
  friend void QuarnAqTail(QuarnController&, QuarnAqSet&);
  friend void QuarnAqRegistersChanged(QuarnController&, QuarnAqSet&);
};

// The admin-queue engine and the answers of the commands.
void QuarnInstallAdminQueue(QuarnController& c);
void QuarnInstallCommands(QuarnController& c);
void QuarnInstallNvm(QuarnController& c);
void QuarnInstallFlashRoads(QuarnController& c);
void QuarnInstallTraffic(QuarnController& c);
// What the controller writes back into a receive descriptor beside the
// length and the done and end-of-packet bits.
struct QuarnRxWriteBack {
  uint16_t vlan1 = 0;  // non-zero: VLAN tag 1 present
  uint16_t vlan2 = 0;  // non-zero: VLAN tag 2 present (32-byte descriptors)
  uint32_t rssHash = 0;
  uint8_t filter = 0;  // filter status (3: hash valid)
  uint8_t errors = 0;
  uint8_t packetType = 0;
};
// A frame from the wire into receive queue q; false when the queue has no
// descriptor for it.
bool QuarnReceiveFrame(QuarnController& c, uint32_t queue, const std::vector<uint8_t>& frame,
                       const QuarnRxWriteBack& writeBack = {});
void QuarnAqTail(QuarnController& c, QuarnAqSet& set);
void QuarnAqRegistersChanged(QuarnController& c, QuarnAqSet& set);
// DMA memory of the helper driver by physical address.
bool QuarnDmaRead(EmulatedPlatform& p, uint64_t physical, void* out, size_t length);
bool QuarnDmaWrite(EmulatedPlatform& p, uint64_t physical, const void* data, size_t length);

// The NVM image builder: a structured or flat image of the given size with
// the module map, pointer words, MAC tables, immediate fields and checksum
// that the module's NVM code reads.
struct QuarnImageConfig {
  uint32_t size = 0x400000;
  bool flat = false;
  bool anvm = false;
  uint16_t mapVersion = 0x2051;
  uint16_t secondMapVersion = 0x4001;
  uint16_t eepromVersion = 0x1234;
  uint32_t etrack = 0x80001234;
  uint32_t fwVersion = 0x00060001;  // major << 16 | minor, at byte 968 of module 19
  bool transitionFirmware = false;  // module 19 holds the transition firmware
  uint8_t macBase[6] = {0x00, 0xA0, 0x7A, 0x10, 0x20, 0x00};
  uint8_t activeBank = 1;  // 1, 2, or 3 for both valid (blank-flash fault)
  uint16_t deviceId = 0x1572;
  uint8_t fill = 0;  // seed of the module contents

  // Equal configs build the same image.
  bool operator==(const QuarnImageConfig&) const = default;
};
std::vector<uint8_t> BuildQuarnImage(const QuarnImageConfig& config);
// The same image, built once per process for each config and kept (the few
// configs used last): a platform built again and again copies it rather
// than building it anew. The image is never changed.
std::shared_ptr<const std::vector<uint8_t>> BuiltQuarnImage(const QuarnImageConfig& config);
// The shadow-RAM checksum word of a bank of an image (0xBABA minus the sum
// of every word but 0x3F and the areas at words 0x2F and 0x3E).
uint16_t QuarnImageChecksum(const std::vector<uint8_t>& image, uint32_t bank, uint32_t words);
// Module layout of built images (byte offsets), for the tests.
struct QuarnImageLayout {
  static constexpr uint32_t kModule19 = 0x20000;  // EMP firmware, 0x122000 bytes
  static constexpr uint32_t kModule8 = 0x142000;
  static constexpr uint32_t kFpa28 = 0x264000;         // FPA of modules 7, 8, 19 (0x122 sectors)
  static constexpr uint32_t kModule13 = 0x386000;      // NVM bank module
  static constexpr uint32_t kSmallModules = 0x3A0000;  // modules 1-6, 10-18 of 8 KB each
};

// Builds a controller into the platform (PCI tree, address map).
std::shared_ptr<QuarnController> AddQuarnAdapter(EmulatedPlatform& platform,
                                                 const QuarnControllerConfig& config);
// The family's platform for --list: a qa01 at 00:07.0 with the helper
// driver, which its admin queue (MAC address, link) needs.
struct Scenario;
void AppendQuarnScenarios(std::vector<Scenario>* scenarios);

// "nic.quarn": "PRESET@BB:DD.F;..." ("none" or "" for none); port and PF
// follow the function. False, with the reason, for an unknown preset, a
// missing or malformed location or two controllers at one location.
bool ParseQuarnList(const std::string& text, std::vector<QuarnControllerConfig>* configs,
                    std::string* error);
// "nic.quarn_fault": the faults every placed controller gets (nic_faults.h).
bool ParseQuarnFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyQuarnFaults(const std::vector<NicFault>& faults, QuarnController& controller);
std::string QuarnFaultHelp();
// The "nic.quarn" and "nic.quarn_fault" settings.
void BuildQuarnAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

// Registers of the model that the other files use.
namespace quarn_model {
constexpr uint32_t kPort = 0x1C0480;
constexpr uint32_t kPfIdAri = 0xBE4A8;
constexpr uint32_t kPfId = 0x9C000;
constexpr uint32_t kDebugFirmware = 0x78E8C;
constexpr uint32_t kQueueAllocation = 0x1C0400;
constexpr uint32_t kCsrStatus = 0x1C0AB4;
constexpr uint32_t kResetTrigger = 0xB8190;
constexpr uint32_t kResetStatus = 0xB8188;
constexpr uint32_t kResetControl = 0xB8180;
constexpr uint32_t kNvmLoadStatus = 0xB6008;
constexpr uint32_t kPfReset = 0x92400;
constexpr uint32_t kTimer = 0x881BC;
constexpr uint32_t kSrSize = 0xB6100;
constexpr uint32_t kFlashAccess = 0xB6108;
constexpr uint32_t kFlashId = 0xB6104;
constexpr uint32_t kSrControl = 0xB6110;
constexpr uint32_t kSrData = 0xB6114;
constexpr uint32_t kEmpControl = 0xB6120;
constexpr uint32_t kEmpData = 0xB6124;
constexpr uint32_t kFlashWindow = 0xBE484;
constexpr uint32_t kMacConfig = 0x1E2000;
constexpr uint32_t kHighSpeedMac = 0x1E3050;
constexpr uint32_t kLinkStatus = 0x1E2420;
constexpr uint32_t kMaxFrame = 0x1E2140;
constexpr uint32_t kVectors = 0xBE494;
constexpr uint32_t kGpio = 0x88100;
constexpr uint32_t kMdioCommand = 0x8818C;
constexpr uint32_t kMdioData = 0x8819C;
constexpr uint32_t kPhyAddress = 0x881C0;
}  // namespace quarn_model

// The controller placed at a location (by the settings or a test), or null.
std::shared_ptr<QuarnController> FindQuarnController(EmulatedPlatform& platform,
                                                     const PciAddress& at);

}  // namespace emu
