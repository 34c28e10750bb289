// The emulated Brisa controller: a PCI function with a 32 MiB memory BAR
// whose first 8 MiB are the register window and whose upper 16 MiB show the
// NVM flash (while register 0x9DE74 bit 3 says the flash is exposed), and
// the firmware behind its control queues.
//
// What it models:
// - seven control queues on the shared descriptor-queue engine (32-byte
//   descriptors): the admin queue (types 1 and 4 share its registers), the
//   mailbox and queues 5 to 9 with their register blocks; the admin queue's
//   firmware answers the commands listed in brisa_firmware.cpp, the others
//   record, answer or stay silent by the configured personality;
// - the flash array: two shadow-RAM banks (control words at 0x0 and
//   0x10000), modules 7 and 13 behind their pointer words, NVM reads,
//   updates and erases over the admin queue (refused while this PF does not
//   hold the NVM resource, unless strictNvm is off) with completion events
//   on the admin receive ring, the SPI engine (0xB7020-0xB7300) and the
//   flash window as a read view;
// - resets, the firmware-ready register, queue allocation, the LAN port, the
//   PF number and the fixed registers the set-up writes (the register
//   file's access log keeps them);
// - test traffic: receive contexts and queue enables, transmit queues armed
//   by the add-queue command, the transmit doorbell with done descriptors,
//   head write-back and loopback into the receive ring, the completion
//   queue with its cache, and port counters that follow the traffic.
#pragma once

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/nic/common/descriptor_queue.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {

constexpr uint32_t kBrisaBarSize = 0x2000000;
constexpr uint32_t kBrisaRegisterWindow = 0x800000;
constexpr uint32_t kBrisaFlashWindow = 0x1000000;  // offset in the BAR, and its size
constexpr uint32_t kBrisaBankSize = 0x10000;

// How a queue other than the admin queue answers.
enum class BrisaQueuePersonality {
  kRecord,   // completes each command (return value 0) and keeps it
  kAnswer,   // as kRecord, and posts an event of the same opcode on its receive ring
  kSilence,  // never completes
};

// How the firmware answers a resource request.
enum class BrisaResourceAnswer {
  kGrant,
  kBusy,    // return value 12 with the busy time-out, busyTimes times, then granted
  kExists,  // return value 13: nothing to do
  kRefuse,  // return value 1
};

// The completion events of NVM erases and updates.
enum class BrisaNvmEvents {
  kPost,      // one event per command, carrying its opcode, module, offset, length
  kWithhold,  // none
  kMismatch,  // events of the right opcode with another offset
  kFlood,     // unrelated events, one more whenever the host takes one
};

// A return value the firmware gives an opcode's commands in place of its
// own: from the command after the first `skip` ones of that opcode, for
// `times` commands.
struct BrisaForcedReturn {
  BrisaForcedReturn(uint16_t v = 0, uint32_t s = 0, uint32_t n = 0xFFFFFFFFu)
      : value(v), skip(s), times(n) {}
  uint16_t value;
  uint32_t skip;
  uint32_t times;
};

// One emulated controller: identity, firmware personality, NVM and flash,
// link, switch, scheduler, queues, traffic, and the faults of each.
struct BrisaConfig {
  std::string name = "production";
  PciAddress address = {0, 0, 5, 0};
  uint16_t deviceId = 0x1590;
  uint16_t vendorId = 0;  // 0: the maker's
  uint16_t subsystem = 0x0001;
  uint8_t revision = 0x01;
  uint8_t pfNumber = 0;
  uint32_t lanPort = 0;

  // Firmware identity and faults of the admin queue.
  uint8_t apiVersion[4] = {0, 1, 1, 0};
  uint8_t fwMajor = 4;
  uint8_t fwMinor = 2;
  uint32_t fwBuild = 0x00012345;
  uint32_t versionWithheld = 0;  // the first n version queries are never answered
  bool adminSilent = false;      // no admin command is ever completed

  // Capabilities of the function list (0x000A) and the device list.
  uint32_t capsTxQueues = 0;  // 0: no queue capability, the allocation registers count
  uint32_t capsRxQueues = 0;
  uint32_t capsEnomemTimes = 0;    // answered "out of memory" with a larger length n times
  bool capsCountOverflow = false;  // an element count beyond the buffer

  BrisaResourceAnswer resource[5] = {};  // by resource id 0-4
  uint32_t busyTimeoutMs = 30;
  uint32_t busyTimes = 2;
  bool strictNvm = true;  // NVM commands refused while the NVM resource is not held
  BrisaNvmEvents nvmEvents = BrisaNvmEvents::kPost;
  uint32_t readOnlyWord = 0xFFFFFFFF;  // a shadow-RAM word the firmware refuses to write

  // NVM and flash.
  std::vector<uint8_t> flash;            // the part's bytes (its size is the part's)
  bool flashExposed = true;              // 0x9DE74 bit 3
  bool spiReadable = false;              // 0x75750 bit 0
  bool blank = false;                    // 0xB6108 bit 6 clear
  uint32_t srSizeCode = 3;               // 0xB6100 bits 5-7: 512 << code words
  uint32_t spiBusyPolls = 0;             // SPI engine busy for n reads of 0xB7020 after a command
  bool spiStuck = false;                 // busy for ever
  uint32_t spiStuckAfter = 0xFFFFFFFFu;  // busy for ever from the command after this many on
  bool spiError = false;                 // the error bit after each command
  bool spiSizeMismatch = false;          // the size-mismatch bit after each command
  uint32_t spiFailSector = 0xFFFFFFFFu;  // erases and writes in this 4 KB sector fail

  // Link and PHY.
  bool linkUp = true;
  uint16_t linkSpeed = 0x200;  // 25G-class bit of the link-speed word
  uint8_t anInfo = 0x60;       // both pause bits
  uint64_t phyTypeLow = uint64_t{1} << 36;
  uint64_t phyTypeHigh = 0;
  uint16_t phyCapsWord18 = 0x0A;  // link-capability bits of the PHY capabilities
  uint8_t phyAbilities = 0x1B;
  bool linkQueryFails = false;

  // Switch configuration.
  uint32_t switchPageElements = 8;
  bool switchCountOverflow = false;
  uint32_t extraVfPorts = 0;  // virtual-function port elements after the PF's

  // Scheduler default topology.
  uint32_t topologyBranches = 2;
  uint32_t topologyElements = 9;

  // Queue allocation and resets.
  uint32_t txQueueAlloc = 0x80000000u | (3u << 16);  // queues 0 to 3
  uint32_t rxQueueAlloc = 0x80000000u | (3u << 16);
  uint32_t resetDonePolls = 0;  // 0xB6008 reads before the modules are ready again
  bool resetNeverDone = false;
  uint32_t resetDelay = 10;   // 0xB8180 bits 0-5
  uint32_t resetStatus = 0;   // 0xB8188
  uint32_t pfResetPolls = 1;  // 0x91000 bit 0 reads before it clears
  bool pfResetStuck = false;
  // A register that reads 0xDEADBEEF or all ones is the function's register
  // fault (registers().faults, as for every family).

  // Test traffic.
  uint32_t rxEnablePolls = 1;  // reads of a queue's control before its status follows
  bool rxEnableNever = false;
  bool txEnableSticks = true;
  bool loopback = true;
  bool transmitStalls = false;  // the doorbell is ignored
  uint32_t txLatencyUs = 2;     // a doorbell is served this long after it rang

  // Queues other than the admin queue.
  BrisaQueuePersonality otherQueues = BrisaQueuePersonality::kRecord;
  // Admin commands whose return value is forced, by opcode (after the
  // command has run).
  std::map<uint16_t, BrisaForcedReturn> forcedReturn;
  bool schedConfigNone = false;  // scheduler configurations report no element configured
};

// One command as the firmware saw it.
struct BrisaCommand {
  size_t queue;  // the engine's queue number (0 is the admin queue)
  uint16_t opcode;
  uint16_t flags;
  uint8_t params[16];  // descriptor bytes 16-31
  std::vector<uint8_t> buffer;
  uint16_t returnValue;
};

class BrisaDevice;

// The register window as one block of the register file.
class BrisaRegisters : public RegisterBlock {
 public:
  explicit BrisaRegisters(BrisaDevice& device) : device_(device) {}
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;

 private:
  BrisaDevice& device_;
};

// The flash window: a read view of the flash array.
class BrisaFlashView : public RegisterBlock {
 public:
  explicit BrisaFlashView(BrisaDevice& device) : device_(device) {}
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;

 private:
  BrisaDevice& device_;
};

class BrisaDevice : public std::enable_shared_from_this<BrisaDevice> {
 public:
  BrisaDevice(EmulatedPlatform& platform, const BrisaConfig& config);

  BrisaConfig config;
  std::shared_ptr<NicFunction> function;
  EmulatedPlatform& platform;
  DescriptorQueueEngine queues;
  // The engine's queue numbers.
  static constexpr size_t kAdminQueue = 0;
  static constexpr size_t kMailbox = 1;
  // Queue types 5 to 9 are engine queues 2 to 6.

  RegisterFile& registers() const { return *function->registers; }

  /* Registers */
  uint32_t ReadRegister(uint32_t offset);
  void WriteRegister(uint32_t offset, uint32_t value);
  uint32_t Peek(uint32_t offset) const;  // the stored value, no side effects
  void Poke(uint32_t offset, uint32_t value);
  void DeviceReset();
  uint32_t resets = 0;
  // Control queues, and transmit queues and enabled receive queues, that
  // still ran when the last reset came.
  uint32_t runningAtLastReset = 0;
  uint32_t trafficAtLastReset = 0;

  /* Firmware */
  std::vector<BrisaCommand> commands;  // every command completed or refused
  size_t CountOpcode(uint16_t opcode) const;
  // Posts an event on the admin receive ring (or another queue's): false
  // when no armed descriptor is free.
  bool PostEvent(size_t queue, uint16_t opcode, const uint8_t* params16,
                 const std::vector<uint8_t>& data, uint16_t returnValue = 0, bool error = false);
  uint32_t eventsDropped = 0;
  uint32_t versionQueries = 0;
  uint32_t capsQueries = 0;
  bool nvmHeld = false;       // this PF holds the NVM resource
  bool resourceHeld[5] = {};  // by resource id
  uint32_t resourceRequests[5] = {};
  uint32_t resourceReleases[5] = {};
  std::map<uint16_t, uint16_t> nvmConfig;  // immediate fields by id
  uint8_t mac[6] = {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56};
  bool macLoopback = false;
  uint32_t macMaxFrame = 0;
  uint8_t phyConfigAbilities = 0;
  bool phyLinkEnabled = true;
  // Switch rules by index, as the host added them.
  struct Rule {
    std::vector<uint8_t> element;
  };
  std::map<uint16_t, Rule> rules;
  uint16_t nextRuleIndex = 1;
  std::map<uint16_t, uint16_t> nextResourceId;        // by resource type
  std::vector<std::vector<uint8_t>> ruleCommands[3];  // add, update, remove: each command's buffer
  uint32_t nextTeid = 0x100;
  uint16_t nextProfileId = 1;
  std::vector<std::vector<uint8_t>> packageBuffers;  // downloaded and updated, in order
  std::vector<uint8_t> rssKey;
  std::vector<uint8_t> rssLut;
  uint32_t pendingFloodEvents = 0;
  std::map<uint16_t, uint32_t> opcodeCommands;  // admin commands answered, by opcode

  /* Flash */
  std::vector<uint8_t>& flash() { return config.flash; }
  // The flash offset and size of a module type id (0: the whole flash).
  bool ModuleRange(uint8_t typeId, uint32_t* start, uint32_t* size) const;
  uint16_t FlashWord(uint32_t byteOffset) const;
  uint32_t spiCommands[3] = {};     // erase, write, read started
  uint32_t spiCommandsStarted = 0;  // every command started (bit 31 of the command register)
  uint32_t spiBusyLeft = 0;

  /* Test traffic */
  struct TxQueue {
    bool armed = false;
    uint64_t base = 0;
    uint32_t count = 0;
    uint32_t head = 0;
    bool completion = false;
    uint32_t cqId = 0;
    uint32_t teid = 0;
  };
  struct RxQueue {
    uint32_t enablePollsLeft = 0;
    bool enabled = false;
    uint32_t head = 0;
  };
  std::map<uint32_t, TxQueue> txQueues;
  std::map<uint32_t, RxQueue> rxQueues;
  std::vector<std::vector<uint8_t>> framesSent;  // every frame the transmit rings carried
  uint32_t framesLooped = 0;
  uint32_t framesDropped = 0;
  void TransmitDoorbell(uint32_t queue, uint32_t tail);
  bool Deliver(uint32_t queue, const std::vector<uint8_t>& frame, uint16_t tag = 0);

 private:
  friend class BrisaRegisters;
  friend class BrisaFlashView;
  void OnAdminTail();
  void OnOtherTail(size_t queue);
  void OnReceiveTail(size_t queue);
  bool Execute(size_t queue, uint8_t* desc);
  uint16_t RunAdmin(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply,
                    bool& complete);
  uint16_t RunNvm(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply);
  uint16_t RunSwitch(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply);
  uint16_t RunScheduler(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply);
  void SpiCommand(uint32_t value);
  uint32_t SpiRead(uint32_t offset);
  void CompletionEntry(const TxQueue& tx, uint32_t queue, uint32_t index);
  void CountTraffic(bool transmit, size_t bytes);

  std::map<uint32_t, uint32_t> regs_;
  uint32_t resetPollsLeft_ = 0;
  bool resetPending_ = false;
  uint32_t pfResetLeft_ = 0;
  uint32_t busyLeft_[5] = {};
  std::deque<uint32_t> spiReadFifo_;
  std::vector<uint32_t> spiWriteFifo_;
  uint32_t spiResult_ = 0;
};

// Builds the controller into the platform.
std::shared_ptr<BrisaDevice> AddBrisaDevice(EmulatedPlatform& platform, const BrisaConfig& config);
// The controller placed at a location.
std::shared_ptr<BrisaDevice> FindBrisaDevice(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
