// Failures of module 3 that reach the caller. Each row is a board, the way
// the adapter is opened, the fault the board is given (before or after the
// open), the call that meets it and the status that call returns; each of
// these calls once answered success. A second test covers the EEPROM
// contents that a failed read must not lose.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/nic/tervo/tervo_combined_image.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using emu::TervoCombinedImage;
using emu::TervoGeneration;

// Runs a table of fault rows through one fixture. For each row, OpenFor brings up a new emulated
// board, the fault lambda breaks it, and the call lambda runs on the adapter Target() picks; its
// status is compared with the row's. The faults in the board's fault set are then cleared, the
// board is checked for anything still held, and ReleaseBoth closes the adapters. What must outlive
// a single lambda (the combined image, the VF handle, the word and filter buffers) is kept in the
// fixture. The two tests after the table build their own boards and probe the EEPROM's low-level
// routines directly.
constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;

// The members are public because the rows' lambdas reach them through a reference to this class.
// Code in a test body belongs to a class derived from it, and C++ would refuse protected access
// through such a reference.
class FailurePathsTest : public TervoTest {
 public:
  enum class Open {
    kPlain,    // identification only
    kNvm,      // with NVM set-up
    kFlash,    // with flash set-up
    kModules,  // with flash set-up over a standard combined image (ta05 on: secured)
    kVf,       // the PF with its VFs enabled and VF 0 opened; calls reach VF 0
  };

  // An ASSERT in here leaves only this function, possibly with the PF open and no VF yet. The
  // caller therefore has to check HasFatalFailure() before it uses the adapter.
  void OpenFor(const std::string& preset, Open open, const BoardTweak& tweak) {
    switch (open) {
      case Open::kPlain:
      case Open::kNvm:
      case Open::kFlash:
        Start(preset, tweak);
        // Open::kNvm is the row's mode and the bare kNvm is the init flag; the scoped enum keeps
        // the two names apart. kPlain ends up with 0, no extra set-up.
        OpenOk(open == Open::kNvm ? kNvm : open == Open::kFlash ? VEK_ADAPTER_INIT_FLASH : 0);
        break;
      case Open::kModules:
        // The row's tweak runs after the flash defaults, so it can override them, and before the
        // image is built, so a changed s.image or device id goes into that image as well.
        Start(preset, [this, &tweak](emu::TervoBoard& s) {
          s.flashDetect = s.generation >= TervoGeneration::kTa05 ? 0x1C4 : 0x2700;
          s.flashSecured = true;
          if (tweak) tweak(s);
          // The combined image is built from the board's EEPROM words, and s.image is then
          // replaced by the words ShadowWords(0) takes back out of it. EEPROM store and flash thus
          // start from the same contents; setting only one of them would let them disagree.
          image = TervoCombinedImage::Standard(s.generation, 0x200000, s.image, s.deviceId);
          s.image = image.ShadowWords(0);
        });
        // The flash array belongs to the board Start has just made, so it can't be loaded earlier.
        // It has to hold the image before the open, which asks for flash set-up.
        nic->flash->array.Load(0, image.bytes);
        OpenOk(VEK_ADAPTER_INIT_FLASH);
        break;
      case Open::kVf: {
        // Two VF functions are the default for this mode. The row's tweak comes second and may
        // change that.
        Start(preset, [&tweak](emu::TervoBoard& s) {
          s.vfFunctions = 2;
          if (tweak) tweak(s);
        });
        OpenOk();
        // The PF must be open and its VFs enabled before the scan can list them. Of the two places
        // in the list only the first is opened; its handle goes into vf, which switches Target()
        // from the PF to the VF.
        ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
        std::vector<DeviceLocation> list(2);
        uint32_t n = 2;
        ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list.data(), &n), VEK_SUCCESS);
        ASSERT_EQ(VekInitializeAdapter(list[0], nullptr, &vf, 0x40000000), VEK_SUCCESS);
        break;
      }
    }
  }
  // The adapter the row's call is made on.
  VekAdapterHandle Target() { return vf != nullptr ? vf : handle; }
  // Closes the VF before the PF it depends on. It runs after each row and again from TearDown, so
  // vf is set back to null: otherwise a second call would release it twice, and Target() would
  // send the next row's call to a closed adapter.
  void ReleaseBoth() {
    if (vf != nullptr && VEK_HANDLE_VALID(vf)) {
      // EXPECT rather than ASSERT, so that a failed VF release is recorded and the PF is still
      // released.
      EXPECT_EQ(VekReleaseAdapter(vf), 0u);
    }
    vf = nullptr;
    Release();
  }
  // A test that returns early on a fatal failure skips its own release, so the VF is closed here,
  // before the base class takes down the rest.
  void TearDown() override {
    ReleaseBoth();
    TervoTest::TearDown();
  }
  // Reads through the PF's handle even in a VF row. Rows use it to find a pointer's target while
  // building the list of refused words; the read is finished before that list is assigned, so it
  // doesn't meet the fault it prepares. On failure it records the error and returns 0.
  uint16_t Word(uint32_t word) {
    uint16_t value = 0;
    EXPECT_EQ(VekReadEeprom16(handle, word, &value), VEK_SUCCESS) << word;
    return value;
  }

  // Filled by the kModules opening alone; the other modes neither set nor read it.
  TervoCombinedImage image{TervoGeneration::kTa05, 0};
  // Null unless the row was opened with kVf, and Target() relies on that.
  VekAdapterHandle vf = nullptr;
  std::vector<uint16_t> current;            // EEPROM contents a row keeps aside
  // FlowDirectorParams points straight into this storage, so it lives in the fixture and still
  // exists when the row's call runs after the fault lambda has returned.
  std::vector<FlowDirectorFilter> filters;  // a row's flow-director block
};

// The block handed by address to the mail calls, so order and sizes of the fields matter: two
// 16-bit fields, then the data at offset 4, 68 bytes in all. words counts the data words in use;
// {1, 1, {0x1234}} is a one-word message for VF 1.
struct Mail {
  uint16_t vf;
  uint16_t words;
  uint32_t data[16];
};

TEST_F(FailurePathsTest, EveryFailureReachesTheCaller) {
  using Open = FailurePathsTest::Open;
  using T = FailurePathsTest;
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  struct Row {
    const char* what;
    const char* preset;
    Open open;
    BoardTweak beforeOpen;              // may be empty
    // Returns nothing, so ASSERT may be used in it. That leaves only the lambda, and the loop
    // checks for it afterwards.
    std::function<void(T&)> fault;      // after the open, may be empty
    // Returns a status, so ASSERT, which returns without a value, doesn't compile in here; these
    // lambdas check their side conditions with EXPECT.
    std::function<VekStatus(T&)> call;  // on the row's adapter
    VekStatus expected;
  } rows[] = {
      {"stop: the bus master keeps its requests pending",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         t.nic->board.faults.masterDisableStuck = true;
         // 0x20 is bit 5, Transactions Pending in the PCI Express Device Status register.
         t.nic->function->Set16(0xAA, 0x20);  // transaction pending
       },
       [](T& t) { return VekStopAdapter(t.Target()); },
       VEK_ADAPTER_STOP_FAILED},
      {"reset: the device reset never completes",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.resetStuck = true; },
       [](T& t) { return VekResetAdapter(t.Target()); },
       VEK_ADAPTER_RESET_FAILED},
      {"start: the flow-control set-up is refused",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         // The two settings are refused only as a pair: IEEE pause advertisement has no encoding
         // of its own for receive-only pause, so strict mode can't accept that request.
         t.Hw()->fc.strict_ieee = 1;
         t.Hw()->fc.requested_mode = TERVO_FC_RX_PAUSE;
         t.Hw()->adapter_stopped = 1;
       },
       [](T& t) { return VekStartAdapter(t.Target()); },
       VEK_CONFIGURATION_FAILED},
      {"link reset: a loopback the adapter cannot make",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         // Starts from the adapter's own settings, so the loopback mode is the only thing the
         // reset can object to.
         LinkSettings settings = {};
         EXPECT_EQ(VekGetLinkSettings(t.Target(), &settings), VEK_SUCCESS);
         settings.LoopbackMode = 2;  // PHY loopback: the module has no such PHY
         return VekResetLink(t.Target(), &settings, nullptr);
       },
       VEK_NOT_IMPLEMENTED},
      {"link state: the external PHY's link check cannot read the PHY",
       "tervo-ta06-10gt",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.mdioStuck = true; },
       [](T& t) {
         LinkState state = {};
         VekStatus status = VekGetLinkState(t.Target(), &state);
         // The status alone is not enough: a check that failed must not leave the link reported as
         // up either.
         EXPECT_EQ(state.LinkEstablished, 0u);
         return status;
       },
       VEK_HARDWARE_FAILURE},
      {"link reset: the PHY's advertisement cannot be read",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.mdioStuck = true; },
       [](T& t) { return VekResetLink(t.Target(), nullptr, nullptr); },
       VEK_CONFIGURATION_FAILED},
      {"device capabilities: the word cannot be read",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eerdDoneNever = true; },
       [](T& t) {
         uint16_t caps = 0;
         // This calls the layer below the Vek functions, whose codes are of another type. Both
         // sides are cast to fit the table, so the row compares the raw code, not a translated
         // one.
         return static_cast<VekStatus>(tervo_get_device_caps(t.Hw(), &caps));
       },
       static_cast<VekStatus>(TERVO_ERR_EEPROM)},
      // The SAN address and the WWN prefixes read from an EEPROM whose
      // word register never reports done: as the LAN address, a failure,
      // not six 0xFF bytes or 0xFFFF prefixes taken for their absence.
      {"LAN MAC address: the EEPROM word register never reports done",
       "tervo-ta02-backplane",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eerdDoneNever = true; },
       [](T& t) {
         uint8_t address[6] = {};
         return VekReadMacAddressFromEeprom(t.Target(), 0, address);
       },
       VEK_EEPROM_READ_FAILED},
      {"SAN MAC address: the EEPROM word register never reports done",
       "tervo-ta02-backplane",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eerdDoneNever = true; },
       [](T& t) {
         uint8_t address[6] = {};
         return VekReadMacAddressFromEeprom(t.Target(), 1, address);
       },
       VEK_EEPROM_READ_FAILED},
      {"SAN MAC address: its words cannot be read behind a readable pointer",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromReadRefused = {t.Word(0x28)}; },
       [](T& t) {
         // Word 0x28 holds a pointer and only the word it points to is refused. If it held 0x120,
         // word 0x120 would fail while 0x28 still reads, so the error has to come from the address
         // words and not from the pointer.
         uint8_t address[6] = {};
         return VekReadMacAddressFromEeprom(t.Target(), 1, address);
       },
       VEK_EEPROM_READ_FAILED},
      {"WWN prefixes: the EEPROM word register never reports done",
       "tervo-ta02-backplane",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eerdDoneNever = true; },
       [](T& t) {
         uint16_t node = 0, port = 0;
         return static_cast<VekStatus>(tervo_get_wwn_prefix(t.Hw(), &node, &port));
       },
       static_cast<VekStatus>(TERVO_ERR_EEPROM)},
      {"SAN MAC address: the EEPROM refuses a word of it",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromWriteRefused = {t.Word(0x28)}; },
       [&mac](T& t) {
         // The write call takes a non-const pointer, so it gets a copy and mac stays the same for
         // the other rows.
         uint8_t address[6];
         memcpy(address, mac, 6);
         return VekWriteMacAddressToEeprom(t.Target(), 1, address);
       },
       VEK_EEPROM_WRITE_FAILURE},
      {"LAN MAC address: the firmware refuses the first of its words",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromWriteRefused = {t.Word(9) + 1u}; },
       [&mac](T& t) {
         // The block behind word 9 begins with its length, so the address starts one word later:
         // with 0x100 in word 9, word 0x101 is the one refused.
         uint8_t address[6];
         memcpy(address, mac, 6);
         return VekWriteMacAddressToEeprom(t.Target(), 0, address);
       },
       VEK_EEPROM_WRITE_FAILURE},
      {"ETrack id: its words cannot be read",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eerdDoneNever = true; },
       [](T& t) {
         uint32_t id = 0;
         return VekReadETrackId(t.Target(), &id);
       },
       VEK_EEPROM_READ_FAILED},
      {"EEPROM image: the device's MAC address cannot be read into it",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) {
         // Taken straight from the model's store, not through the adapter, to give the row a
         // plausible image of 0x400 words.
         t.current.assign(t.nic->eeprom->words.begin(), t.nic->eeprom->words.begin() + 0x400);
         t.nic->board.faults.eepromReadRefused = {t.Word(9) + 1u};
       },
       [](T& t) {
         // A fresh copy, because the write puts the device's own MAC address into the image it is
         // handed; here the read of that address is what fails.
         std::vector<uint16_t> image = t.current;
         return VekWriteEepromImage(t.Target(), image.data(), static_cast<uint32_t>(image.size()),
                                    0, nullptr);
       },
       VEK_EEPROM_READ_FAILED},
      {"EEPROM word: the read register reads all ones",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) {
         // All ones also sets the done bit, so a simple poll would end at once and hand back
         // 0xFFFF as if it were data. The call has to notice this and fail.
         t.nic->registers().faults.Add(emu::RegisterFault::AllOnes(0x10014));  // EERD
         t.nic->registers().faults.Add(emu::RegisterFault::AllOnes(0x10018));  // EEWR
       },
       [](T& t) {
         uint16_t value = 0;
         return VekReadEeprom16(t.Target(), 0x10, &value);
       },
       VEK_EEPROM_READ_FAILED},
      {"flash update: the EEPROM/flash control register reads all ones",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->registers().faults.Add(emu::RegisterFault::AllOnes(t.nic->map->eec)); },
       [](T& t) { return VekUpdateEepromChecksum(t.Target()); },
       VEK_EEPROM_WRITE_FAILURE},
      {"EEPROM word ta05: the firmware refuses the read",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromReadRefused = {0x10}; },
       [](T& t) {
         uint16_t value = 0;
         return VekReadEeprom16(t.Target(), 0x10, &value);
       },
       VEK_EEPROM_READ_FAILED},
      {"EEPROM word ta05: the firmware refuses the write",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromWriteRefused = {0x300}; },
       [](T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); },
       VEK_EEPROM_WRITE_FAILURE},
      {"EEPROM checksum ta05: the firmware refuses the commit",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       [](T& t) { t.nic->board.faults.eepromCommitRefused = true; },
       [](T& t) { return VekUpdateEepromChecksum(t.Target()); },
       VEK_EEPROM_WRITE_FAILURE},
      {"side band ta07: the firmware refuses the read",
       "tervo-ta07-sfp",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.hostInterfaceStatus = 0; },
       [](T& t) {
         uint32_t value = 0;
         return VekReadSideBandRyvelRegister32(t.Target(), 0x420C, 0, &value);
       },
       VEK_RYVEL_ACCESS_FAILED},
      {"descriptor cache ta01: the access never completes",
       "tervo-ta01",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.descriptorCacheStuck = true; },
       [](T& t) {
         uint32_t value = 0;
         return VekReadDescriptorCache32(t.Target(), 3, &value);
       },
       VEK_TIMEOUT_ERROR},
      {"descriptor cache ta02: the access never completes",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.descriptorCacheStuck = true; },
       [](T& t) {
         uint32_t value = 0;
         // The index counts 32-bit words and the size is in bytes, hence the division by 4. A
         // receive cache of 0x1000 bytes would give 1,024 words and index 1,030, past the receive
         // part.
         uint32_t rxWords = _VekTervoInterface(t.Target())->RxDescriptorCacheSize / 4;
         return VekReadDescriptorCache32(t.Target(), rxWords + 6, &value);
       },
       VEK_TIMEOUT_ERROR},
      {"secured flash: the firmware does not say which flash it has",
       "tervo-ta05-copper",
       Open::kFlash,
       [](emu::TervoBoard& s) {
         // Given before the open, because the open does the flash set-up and that must already
         // meet the refusal. The row needs no later fault.
         s.flashDetect = 0x1C4;
         s.flashSecured = true;
         s.faults.flashInfoRefused = true;
       },
       {},
       [](T& t) {
         uint32_t size = 0;
         return VekGetFlashSize(t.Target(), &size);
       },
       VEK_FLASH_DOES_NOT_EXIST},
      {"module 9: the shadow RAM refuses the PHY image's version word",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       [](T& t) { t.nic->board.faults.eepromWriteRefused = {0x19}; },
       [](T& t) {
         // The flash itself is left working. Only shadow word 0x19 is refused, so the error can't
         // come from writing the module's bytes.
         std::vector<uint8_t> module(0x1000, 0x3C);
         uint32_t size = 0x1000;
         return _VekTa05WriteFlashModule(t.Target(), 9, module.data(), &size);
       },
       VEK_EEPROM_WRITE_FAILURE},
      {"module 19: the firmware's update counter reads all ones",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       [](T& t) { t.nic->board.faults.activationCounterAllOnes = true; },
       [](T& t) {
         std::vector<uint8_t> module(0x1000, 0x3C);
         uint32_t size = 0x1000;
         return _VekTa05WriteFlashModule(t.Target(), 19, module.data(), &size);
       },
       VEK_FW_AUTH_TIMEOUT},
      {"flow director: the table re-initialisation never completes",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.fdirInitNever = true; },
       [](T& t) { return _VekTervoSetupFDFilters(t.Target(), 0); },
       VEK_CONFIGURATION_FAILED},
      {"flow director: the table never initialises",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         t.nic->board.faults.fdirInitNever = true;
         // Each filter is marked to leave its entry alone, so there is nothing to program and the
         // failure can only come from initialising the table. The fault is already set by then,
         // but it matters only when the row's call runs the set-up.
         t.filters.assign(8191, FlowDirectorFilter{});
         for (FlowDirectorFilter& f : t.filters) f.Bytes[58] = 2;  // leave every entry
         FlowDirectorParams params = {};
         params.Filters = t.filters.data();
         params.Bytes8[0] = 1;  // perfect filters
         ASSERT_EQ(VekSetFDParams(t.Target(), &params, 1), VEK_SUCCESS);
       },
       [](T& t) { return _VekTervoSetupFDFilters(t.Target(), 1); },
       VEK_CONFIGURATION_FAILED},
      {"IPsec: the transmit table never stores the association",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) { t.nic->board.faults.ipsecTxStoreNever = true; },
       [](T& t) {
         std::vector<TervoIpSecSa> table(1024);
         // Gives the first entry four different key words, 0x100 to 0x103.
         for (uint32_t w = 0; w < 4; ++w) table[0].Key[w] = 0x100 | w;
         table[0].Address[0] = 0x0A000001;
         table[0].Spi = 0x100;
         IpSecParams params = {};
         // params points into the local table, so the set-up call has to be made in this same
         // lambda, before the table goes away.
         params.Associations = reinterpret_cast<IpSecAssociation*>(table.data());
         params.TransmitEnable = 1;
         params.ReceiveEnable = 1;
         EXPECT_EQ(VekSetIpSecParams(t.Target(), &params), VEK_SUCCESS);
         return _VekTervoSetupIpSecOffload(t.Target(), 0, 1);
       },
       VEK_TIMEOUT_ERROR},
      {"PF mail: the mailbox control register reads all ones",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         // The PF's mailbox control registers, one per VF: gone, writes too.
         for (uint32_t vf = 0; vf < 64; ++vf) {
           // Reads give all ones and writes are lost, as with a register that is gone. The
           // registers are 4 bytes apart, so VF 1, which the mail goes to, has 0x4B04 and the last
           // one is 0x4BFC.
           t.nic->registers().faults.Add(emu::RegisterFault::AllOnes(0x4B00 + 4 * vf));
           t.nic->registers().faults.Add(emu::RegisterFault::Stuck(0x4B00 + 4 * vf));
         }
       },
       [](T& t) {
         Mail mail = {1, 1, {0x1234}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       VEK_TIMEOUT_ERROR},
      {"VF mail: the message memory cannot be taken",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       [](T& t) {
         // The shift binds tighter than the or, so the first word is 0x10004. The VF sends this
         // request while the message memory still works; the PF's answer then waits, and only
         // fetching it meets the lock fault.
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         ASSERT_EQ(VekSendVirtualMail(t.Target(), &mail), VEK_SUCCESS);  // the PF answers
         t.nic->board.faults.vfLockNever = true;
       },
       [](T& t) {
         Mail reply = {0, 2, {}};
         return VekReceiveVirtualMail(t.Target(), &reply);
       },
       VEK_TIMEOUT_ERROR},
      {"VF receive unit: the queue never shows itself enabled",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       [](T& t) { t.nic->dma->queueNeverEnables = true; },
       [](T& t) { return VekSetReceiveUnit(t.Target(), 1); },
       VEK_TIMEOUT_ERROR},
      {"VF receive queue set-up: the queue never shows itself enabled",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       [](T& t) {
         // The queue's resources are allocated before the fault is set, so the set-up in the row's
         // call gets as far as waiting for the queue to show itself enabled.
         ASSERT_EQ(_VekTervoAllocateReceiveResourcesPerQueue(t.Target(), 0, 0, 0), VEK_SUCCESS);
         t.nic->dma->queueNeverEnables = true;
       },
       [](T& t) { return _VekTervoSetupReceiveStructuresPerQueue(t.Target(), 0); },
       VEK_TIMEOUT_ERROR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenFor(row.preset, row.open, row.beforeOpen);
    // Returning ends the whole table, since the later rows would run on a half-opened fixture;
    // TearDown releases what is open. A wrong status below is only an EXPECT, so the remaining
    // rows still run.
    if (HasFatalFailure()) return;
    if (row.fault) row.fault(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(row.call(*this), row.expected);
    // This switch sits in the DMA model and not in the board's fault set, so the next line
    // wouldn't clear it. Both are cleared before the release, which would otherwise run into the
    // same faults.
    if (nic->dma) nic->dma->queueNeverEnables = false;
    nic->board.faults = emu::TervoFaults{};
    // Checked while the adapter is still open: the failed call itself must have given back what it
    // took, and a release might hide that.
    EXPECT_EQ(nic->Held(), "");
    ReleaseBoth();
    ExpectNothingHeld();
  }
}

// The access test of the EEPROM detection puts the last word back once it
// has written its test value; a word it could not read first is not
// written at all. On ta02 an 8-bit part's last word is read through the read
// register (which refuses that word here) and written through the
// bit-banged lines.
TEST_F(FailurePathsTest, TheEepromAccessTestKeepsAWordItCouldNotRead) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) {
    s.eepromAddressBits = 8;
    // With 256 words the last one is 0xFF, the word refused below. The image is the same value
    // throughout, so any stray write to that word shows.
    s.eepromWords = 256;
    s.image.assign(256, 0x1357);
  });
  OpenOk(kNvm);
  nic->board.faults.eepromReadRefused = {0xFF};
  // Sets the 8-bit width by hand, so the access test runs once with that width and without the
  // rest of the detection.
  _VekTervoSetEepromMode(handle, 8);
  // The word can't be read, so the test has to report failure. Had it gone on to write its test
  // value, it would have had no original to put back.
  EXPECT_FALSE(_VekTervoDoesEepromAccessWork(handle));
  EXPECT_EQ(nic->eeprom->words[0xFF], 0x1357) << "the last word of the 8-bit part";
  nic->board.faults = emu::TervoFaults{};
}

// A board without an EEPROM leaves the address width 0: the stored settings
// are tried with it, and the bit-banged read shifts out no address bits
// rather than a negative count of them.
TEST_F(FailurePathsTest, SettingsWithoutAnAddressWidthAreTriedSafely) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.eepromPresent = false; });
  OpenOk(kNvm);
  // An ASSERT, since with any other width the read below would not exercise the case at all.
  ASSERT_EQ(Hw()->eeprom.address_bits, 0u);
  // Neither the status nor this word is checked, as no part is there to answer. What counts is
  // that the read comes to an end and leaves nothing held.
  uint16_t word = 0;
  (void)tervo_read_eeprom_buffer_bit_bang(Hw(), 0, 1, &word);
  EXPECT_EQ(nic->Held(), "");
}

}  // namespace
}  // namespace vektest
