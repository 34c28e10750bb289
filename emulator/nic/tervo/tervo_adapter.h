// A family Tervo ten-gigabit controller: one PCI function of the maker's
// with the register file of its generation, the EEPROM it boots from, the
// firmware behind the host interface, the MDIO bus with its PHYs, the
// two-wire bus with the pluggable module and the board's other slaves, and
// the side-band fabric. Every behaviour runs in virtual time and counts polls
// where the hardware makes a driver wait.
//
// PCI function: the maker's vendor id and the preset's device, revision and
// subsystem ids; BAR 0 the register file (0x20000 bytes up to ta04, 0x40000
// from ta05 on), the MSI-X table as the second memory resource (the third on
// ta01), an I/O BAR whose port +0 takes a register offset and +4 its data;
// configuration words 0x62 / 0x72 (MSI-X table size), 0xAA (bit 5
// transaction pending), 0xB2 (link width 9:4, speed 3:0) and 0xC8 (completion
// time-out 3:0); from ta04 on the CSR window at configuration dwords 38 and
// 39 (address with 0x80000000, data) onto the same register file.
//
// Register file: sparse 32-bit registers (unwritten ones read 0) with a
// read and a write hook per register where the hardware acts; every access
// is in the register file's log. Where the generations differ (EEC, FLA,
// SWSM, SW/FW sync, firmware status, I2C control) the registers sit where
// the generation's table puts them (ta07 moves them).
//
// What the model knows of who holds what (Held()): the SWSM bits, the
// software bits of the SW/FW synchronisation register, its register
// semaphore, the EEPROM request bit, the PHY token of ta07 and the two-wire
// bus request of the shared-bus board. A test asserts after every case that
// the library holds none of them.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/flash_window.h"
#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/nvr_phy.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/phy_clause45.h"
#include "emulator/nic/common/register_device.h"
#include "emulator/nic/common/request_grant.h"
#include "emulator/nic/common/sfp_eeprom.h"
#include "emulator/nic/common/spi_eeprom.h"
#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/tervo/tervo_bypass.h"

namespace emu {

class ScenarioSettings;

enum class TervoGeneration { kTa01, kTa02, kTa04, kTa05, kTa06, kTa07 };

// The registers that move between generations.
struct TervoRegisterMap {
  uint32_t eec, fla, swsm, swFwSync, fwsm, i2cctl;
  // I2C control bits: clock in / out, data in / out, data output disable,
  // bit-bang enable, clock output disable (0: the generation has none).
  uint32_t clkIn, clkOut, dataIn, dataOut, dataOeN, bbEn, clkOeN;
};
const TervoRegisterMap& TervoRegisters(TervoGeneration generation);

// The PHYs the model puts on the MDIO bus.
enum class TervoPhyKind {
  kNone,           // nothing answers: 0xFFFF everywhere
  kTnx,            // the tnx PHY (id 0x00A19410)
  kGeneric10G,     // a generic 10G PHY (id 0x01540223)
  kTenGigT,        // the 10GBASE-T PHY of type 7 (id 0x01540240)
  kCopper1G,       // a clause-22 copper PHY with the page register 22 (id 0x01410DD0)
  kNl,             // the nl PHY (id 0x03429050)
  kUnknownCopper,  // an id of no table row with copper abilities
  kUnknownOther,   // an id of no table row without them
};

struct TervoModule {  // the pluggable module in the cage
  bool present = false;
  bool qsfp = false;
  std::vector<uint8_t> bytes;  // 0-255 at 0xA0, 256-511 at 0xA2
};

// A link partner's script for LINKS: link up after linkAfterPolls reads at
// speed (0x80 10G, 0x20 1G, 0x8 100M, 0x400 2.5G, 0x800 5G), negotiation done.
struct TervoLinkScript {
  bool up = true;
  uint32_t speed = 0x80;
  uint32_t linkAfterPolls = 0;
  bool autonegDone = true;
  bool nonStandardSpeed = false;
  // Partner abilities of the flow-control negotiation: symmetric, asymmetric.
  bool partnerPause = true;
  bool partnerAsmDir = false;
};

// A register that reads all ones or sticks is the function's register fault
// (registers().faults, as for every family); these are the model's own.
struct TervoFaults {
  bool eepromGrantNever = false;  // EEC grant never comes
  uint32_t eepromGrantAfterPolls = 0;
  bool eerdDoneNever = false;  // EERD / EEWR done never comes
  uint32_t eerdDoneAfterPolls = 0;
  // EEPROM words the part does not give (a read of one never completes, the
  // firmware's read answers with a failure) or does not take (a write of one
  // is dropped and never completes, the firmware's write answers with a
  // failure).
  std::vector<uint32_t> eepromReadRefused;
  std::vector<uint32_t> eepromWriteRefused;
  bool eepromCommitRefused = false;  // the firmware's commit (command 0x36) answers with a failure
  bool flashUpdateNever = false;     // ta04 flash update never reports done
  uint32_t flashUpdateAfterPolls = 3;
  // SWSM held by a second driver: for that many reads, or for ever (-1).
  int64_t swsmHeldReads = 0;
  bool swesmbiStuck = false;  // SWSM bit 1 never reads back
  // SW/FW sync resources the firmware holds (firmware bits), and for how
  // many attempts (-1: for ever).
  uint32_t firmwareHeld = 0;
  int64_t firmwareHeldAttempts = -1;
  uint32_t otherSoftwareHeld = 0;      // software bits of another driver
  bool registerSemaphoreHeld = false;  // bit 31 never found clear
  bool reg5010Writable = false;        // the ta04 register-0x5010 probe
  // Host interface.
  bool hostInterfaceDisabled = false;
  bool hostInterfaceSilent = false;      // pending never clears
  bool hostInterfaceNoStatus = false;    // status valid never set
  uint8_t hostInterfaceStatus = 1;       // the status byte of every reply
  uint32_t hostInterfaceReplyExtra = 0;  // bytes added to a reply's length
  uint64_t hostInterfaceUs = 100;        // firmware time per command
  uint32_t phyActivityNotDone = 0;       // "not done" replies before an answer
  int64_t tokenRetries = 0;              // 0x80 replies before the grant (-1 for ever)
  bool tokenInvalid = false;
  // MDIO.
  bool mdioStuck = false;
  uint32_t mdioBusyPolls = 0;
  bool phyResetNever = false;
  uint32_t phyResetReads = 2;
  // Two-wire bus.
  std::vector<uint8_t> i2cNoAck;  // 8-bit addresses not acknowledged
  bool i2cDataStuckLow = false;
  uint32_t i2cGrantAfterPolls = 2;  // the shared-bus board's grant
  bool retimerBadChecksum = false;
  uint32_t retimerLoadReads = 3;  // reads of 0x181 until the load is done
  // Side band.
  uint32_t sideBandBusyPolls = 0;
  uint32_t sideBandError = 0;  // error bits 18/19 and the code in 20-27
  // The descriptor-cache windows' access never completes (ta01: bit 23 stays
  // set; ta02 on: bit 31 of 0x82CC never sets).
  bool descriptorCacheStuck = false;
  // Device control.
  bool resetStuck = false;
  uint32_t resetReads = 2;
  bool masterDisableStuck = false;
  uint32_t masterDisablePolls = 2;
  // NIC flash.
  bool flashGrantNever = false;  // FLA bit 5 never comes
  uint32_t flashGrantAfterPolls = 1;
  bool flashEraseBusyForever = false;  // the ta04 register-set erase never ends
  uint64_t flashEraseUs = 2000;        // virtual time of one register-set erase
  bool flashInfoNoId = false;          // command 0x37 answers without the JEDEC id
  bool flashInfoRefused = false;       // command 0x37 answers with a failure
  // NVM modules: firmware module ids command 0x34 refuses to authenticate;
  // the milliseconds after command 0x38 until the firmware has applied its
  // update and moves the counter 0x15F40 on (-1: never).
  std::vector<uint8_t> refusedModuleIds;
  bool flashReadRefused = false;  // command 0x30 answers with a failure
  int64_t activationAppliesAfterMs = 20;
  bool activationCounterAllOnes = false;  // after command 0x38 the counter reads all ones
  // Flow director: command busy for that many reads (for ever when stuck),
  // initialisation done after that many reads of the control register.
  uint32_t fdirBusyPolls = 0;
  bool fdirCommandStuck = false;
  uint32_t fdirInitPolls = 1;
  bool fdirInitNever = false;
  // ta01: reads of the nl PHY's module status before the answer.
  uint32_t nlSfpBusyPolls = 1;
  // IPsec tables: reads of the index register before a load or store
  // command bit clears, or never.
  uint32_t ipsecCommandPolls = 0;
  bool ipsecCommandNever = false;
  bool ipsecTxStoreNever = false;  // only the stores of the transmit SA table never end
  // Mailbox.
  bool pfLockNever = false;  // the PF's take of a message memory never reads back
  bool vfLockNever = false;  // nor the VF's
};

// The physical function's driver as the VFs' mailbox requests meet it: how
// it answers each request type.
struct TervoPfDriver {
  bool answers = true;           // false: requests are never acknowledged
  bool resetWithAddress = true;  // reset reply 0x80000001 with the address, else 0x40000001
  uint8_t vfAddress[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0x00};  // + the VF index in byte 5
  uint32_t mcFilterType = 0;
  bool refuseSetMac = true;
  bool vlanAck = true;
  bool refuseMaxPacket = false;
  bool refuseUnicast = false;
  bool acceptApiVersion = true;
};

// One board as a preset builds it: the controller's PCI identity and
// generation, its EEPROM and flash, the PHY, cage and module, the other
// slaves of its buses, the link partner and the faults it is given.
struct TervoBoard {
  std::string preset;  // the scenario name it was built from
  TervoGeneration generation = TervoGeneration::kTa02;
  PciAddress address = {0, 0, 4, 0};
  uint16_t deviceId = 0x10FB;
  uint16_t subsystemVendor = 0;  // 0: the maker's
  uint16_t subsystem = 0x0001;
  uint8_t revision = 0x01;
  uint8_t lanId = 0;
  uint32_t eepromWords = 0x4000;    // 16,384 words
  unsigned eepromAddressBits = 16;  // bit-banged part: 8 or 16
  uint32_t eepromPageWords = 32;    // bit-banged part's page
  bool eepromPresent = true;
  std::vector<uint16_t> image;  // EEPROM contents (0xFFFF past it)
  uint8_t firmwareMode = 0;     // firmware status bits 3:1
  bool firmwareValid = true;    // bit 15
  bool thermalAlarm = false;    // bit 0
  bool hostInterfaceEnabled = true;
  TervoPhyKind phy = TervoPhyKind::kNone;
  unsigned phyAddress = 0;
  TervoModule module;
  bool retimer = false;        // the retimer at 0xBE and the port expander at 0xE0
  bool thermalSensor = false;  // the sensor at 0xF8
  bool sharedI2cBus = false;   // the bus request and grant on the pins register
  uint32_t nwMngIfSel = 0;     // register 0x11178
  uint32_t reg11158 = 0;
  uint32_t flashDetect = 0x2700;  // register 0x110F4 (ta02, ta04) / 0x11048 bits
  // The NIC flash: a part of the serial-flash presets on the FLA lines, its
  // first bytes behind the flash window after the register BAR (ta02 on);
  // "" for none.
  std::string flashPart = "ef4015";
  bool flashSecured = false;   // FLA bit 6: the firmware owns the flash (ta05 on)
  uint8_t updateBehavior = 0;  // byte 4 of the answer to command 0x39
  TervoPfDriver pfDriver;
  // VF functions in the PCI tree (their headers only, at the device bytes
  // the library's virtual locations name: 48 + 2i on the PF's bus); 0 for
  // none.
  uint32_t vfFunctions = 0;
  // The 10GBASE-T PHY's own flash behind its NVR interface (a serial-flash
  // preset); "" for none.
  std::string phyFlashPart;
  TervoLinkScript link;
  TervoFaults faults;
  uint32_t pciLinkSpeed = 2, pciLinkWidth = 8;
  uint16_t msixTableSize = 63;
  uint32_t barSize = 0;     // the register BAR; 0: by generation
  TervoBypassSetup bypass;  // the bypass controller on the pins (ta02, ta04)
};

// The firmware's answers to the PHY activities of command 0x05 (ta07 with
// a firmware PHY).
struct TervoFirmwarePhy {
  uint32_t id = 0x01540250;
  uint32_t speeds = 0x0E;            // activity 7 data word 0
  uint32_t linkInfo = 0x00000000;    // activity 3 data word 0
  uint32_t linkInfo1 = 0;            // activity 3 data word 1
  std::vector<uint32_t> activities;  // activity ids in the order received
  uint32_t notDoneLeft = 0;          // "not done" replies still to give
};

class TervoRegisterBlock;
class TervoDmaEngine;

class TervoAdapter {
 public:
  TervoBoard board;
  std::shared_ptr<NicFunction> function;
  std::shared_ptr<TervoRegisterBlock> block;
  const TervoRegisterMap* map = nullptr;

  RegisterFile& registers() const { return *function->registers; }
  // The register as the model holds it, and setting it without side effects.
  uint32_t Get(uint32_t offset) const;
  void Set(uint32_t offset, uint32_t value);

  // The one EEPROM word store every road reaches; on ta04 the store is the
  // shadow of flashCopy, which a flash update commits to.
  std::unique_ptr<EepromWords> eeprom;
  std::vector<uint16_t> flashCopy;
  std::unique_ptr<SpiEeprom> spi;
  // The word read and write registers: done after a number of reads.
  struct WordRegister {
    bool running = false;
    uint32_t pollsLeft = 0;
    uint32_t address = 0;
    uint16_t data = 0;
    uint64_t started = 0;
    bool refused = false;  // the word of the access is one the part refuses
  };
  WordRegister eerd, eewr;
  RequestGrant eepromGrant;
  uint64_t flashUpdates = 0;      // ta04 flash updates committed
  uint32_t flashUpdatePolls = 0;  // reads of EEC until the update shows done
  bool flashUpdating = false;
  // ta04: the shadow comes back from the flash copy, as at a power-up.
  void PowerUp();

  // Semaphores.
  bool smbiHeld = false;      // SWSM bit 0 taken by the library
  bool swesmbiHeld = false;   // SWSM bit 1
  uint32_t swFwSoftware = 0;  // software bits the library set
  bool registerSemaphore = false;
  bool phyTokenHeld = false;
  int64_t swsmOtherReads = 0;
  uint32_t firmwareBits = 0;  // SW/FW sync bits the firmware holds
  uint32_t otherBits = 0;     // and another driver
  uint64_t firmwareAttempts = 0;
  int64_t tokenRetriesLeft = 0;
  // What the library still holds, "" for nothing.
  std::string Held() const;

  // Host interface.
  std::vector<std::vector<uint8_t>> hostCommands;  // requests as received
  TervoFirmwarePhy firmwarePhy;
  std::string driverVersion;  // the text of the last 0xDD request
  uint64_t hostPending = 0;   // commands under way

  // MDIO and PHYs.
  MdioBus mdio;
  std::unique_ptr<MdioRegisterEngine> mdioEngine;
  std::shared_ptr<Clause45Phy> phy45;
  std::shared_ptr<Clause22Phy> phy22;
  std::shared_ptr<NvrPhy> phyNvr;  // the PHY's NVR interface and flash
  uint64_t phyResets = 0;

  // Two-wire bus and slaves.
  std::unique_ptr<I2cBus> i2c;
  std::shared_ptr<SfpEeprom> module;
  std::map<uint8_t, uint8_t> thermal;  // sensor registers at 0xF8
  std::map<uint16_t, uint16_t> retimerRegs;
  uint64_t retimerResets = 0;
  bool retimerInReset = false;
  uint8_t expander[4] = {0, 0, 0, 0};
  RequestGrant i2cGrant;

  // NIC flash: the part, the window onto it, the line grant, the ta04
  // register-set erase in progress, and the flash messages of the host
  // interface as the firmware took them (data bytes of writes included).
  std::unique_ptr<SpiNorFlash> flash;
  std::shared_ptr<FlashWindow> flashWindow;
  uint64_t flashWindowBase = 0;
  RequestGrant flashGrant;
  bool flashErasing = false;
  struct FlashMessage {
    uint8_t command = 0;
    uint32_t address = 0;
    uint32_t length = 0;  // bytes, or sectors of an erase
    std::vector<uint8_t> data;
  };
  std::vector<FlashMessage> flashMessages;
  // Module ids the firmware authenticated (command 0x34), and the updates
  // it applied (command 0x38).
  std::vector<uint8_t> authenticatedModules;
  uint32_t activations = 0;
  uint64_t registerSetErases = 0;

  // PF/VF mailboxes, one per VF index: who holds the memory, the VF's
  // pending control bits (PF message 0x10, PF ack 0x20, reset 0x40 / 0x80),
  // the PF-side event bits, and every request the PF driver answered.
  struct Mailbox {
    bool pfHolds = false;
    bool vfHolds = false;
    uint32_t vfBits = 0x80;  // a VF starts with its reset done
  };
  std::map<uint32_t, Mailbox> mailboxes;
  std::vector<std::vector<uint32_t>> vfRequests;
  std::map<uint32_t, uint32_t> vfConfig;  // (VF index << 16 | byte offset) -> dword
  Mailbox& MailboxOf(uint32_t vf) { return mailboxes[vf]; }
  uint32_t MailboxWord(uint32_t vf, uint32_t i) const { return Get(0x13000 + 0x40 * vf + 4 * i); }

  // Side band: store per destination and register.
  std::map<uint64_t, uint32_t> sideBand;
  std::vector<uint32_t> sideBandWrites;  // control words of writes
  uint32_t SideBand(uint32_t destination, uint32_t reg) const;
  void SetSideBand(uint32_t destination, uint32_t reg, uint32_t value);
  // Writes of one side-band register: (register, value) in order.
  std::vector<std::pair<uint32_t, uint32_t>> sideBandLog;

  // Link and counters.
  uint32_t linksReads = 0;
  // Clear-on-read counters by offset: each reads its value once, then 0 (a
  // 64-bit counter is two entries, low half first).
  std::map<uint32_t, uint32_t> counters;
  std::vector<uint8_t> packetBuffer;   // behind the FIFO windows
  std::vector<uint8_t> analog;         // 0x14F00's 8-bit registers
  std::vector<uint32_t> analogWrites;  // words written to 0x14F00
  uint64_t resets = 0;                 // device resets done
  TervoBypassController bypass;        // when board.bypass.present
  // The rings of the test traffic (tervo_dma.h).
  std::shared_ptr<TervoDmaEngine> dma;

  // ta01: the analog registers behind 0x4800, and the module reads of the
  // nl PHY (device address << 8 | offset, in order).
  std::map<uint8_t, uint8_t> ta01Analog;
  std::vector<uint32_t> nlSfpReads;

  // Flow director: the filters held by the hash register's value (soft
  // index << 16 | bucket hash, or the signature hash) with their add
  // command, and every command word written, as written.
  std::map<uint32_t, uint32_t> fdirFilters;
  std::vector<uint32_t> fdirCommands;
  // Time sync: the system time counts the increment (0x8C14 bits 23:0)
  // every 16 ns of virtual time, times the period in bits 31:24, and stands
  // still while 0x8C20 bit 31 holds it; a packet's time stamp is latched as
  // the hardware would leave it, and reading its high word releases it.
  struct TimeSync {
    const VirtualClock* clock = nullptr;
    uint64_t base = 0;   // the time at since
    uint64_t since = 0;  // virtual ns
    uint32_t pendingLow = 0, latchedHigh = 0, adjustLow = 0;
  } timeSync;
  uint64_t SystemTime() const;
  void LatchTxStamp(uint64_t stamp);
  void LatchRxStamp(uint64_t stamp, uint16_t sequenceId);
  // The IPsec tables behind the index registers 0x8900 (Tx SA: salt, key
  // words) and 0x8E00 (Rx IP: four address words; SPI: SPI, IP index; key:
  // four key words, salt, mode), as the registers hold the words.
  struct IpSecTables {
    std::vector<std::vector<uint32_t>> tx, ip, spi, key;
  } ipsec;

  // Writes of one register in the log, in order.
  std::vector<uint32_t> Writes(uint32_t offset) const;
  // Every register write in the log, as (offset, value).
  std::vector<std::pair<uint32_t, uint32_t>> WriteSequence() const;
};

// Builds the controller into the platform (PCI tree, address map, ports).
std::shared_ptr<TervoAdapter> AddTervoAdapter(EmulatedPlatform& platform, const TervoBoard& board);

// The presets by scenario name, and the board of one (false when unknown).
std::vector<std::string> TervoPresetNames();
bool TervoPreset(const std::string& name, TervoBoard* board);
// Appends one scenario per preset, in the presets' order: the preset's name
// and description, the board at 00:04.0.
struct Scenario;
void AppendTervoScenarios(std::vector<Scenario>* scenarios);

// The "nic.tervo" setting: PRESET@BB:DD.F items separated by ';' (without
// the location at 00:04.0); false with a message for an unknown preset, a
// malformed location or two controllers at one location.
bool ParseTervoList(const std::string& text, std::vector<TervoBoard>* boards, std::string* error);
// "nic.tervo_fault": the faults every placed controller gets (nic_faults.h).
bool ParseTervoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyTervoFaults(const std::vector<NicFault>& faults, TervoBoard* board);
std::string TervoFaultHelp();
// The "nic.tervo" and "nic.tervo_fault" settings.
void BuildTervoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

// The controller placed at a location (by the settings or a test), or null.
std::shared_ptr<TervoAdapter> FindTervoAdapter(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
