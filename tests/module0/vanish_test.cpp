// A controller that falls off the bus during a call: before it, at every
// one of its bus accesses when it makes 400 or fewer, at 10, 50 and 90 % of
// them when it makes more (counted on an identical board that stays). From
// that point its configuration space, registers and DMA read all ones and
// take no writes. A run is accepted when the call fails, or when it
// succeeds and none of its accesses found the device gone; it must end
// within the operation's own time-outs, and the adapter must give
// everything back on release.
//
// One board of each kind: a discrete SPI EEPROM (ga09), the protected
// onboard flash (ga11), the chipset-integrated LAN (vrklan), the shadow RAM
// over a flash (ga20) and a virtual function of a ga16. Besides the long
// operations: the opening (with the flags the queries need, and with
// none), the link query, the MAC address read, a PHY register read and the
// identity reads (the PHY id, the device's branding).

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/gelda/gelda_dma_model.h"
#include "emulator/nic/gelda/gelda_onboard_flash.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "emulator/nic/gelda/gelda_vf_model.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "os/os_calls.h"
#include "tests/module0/gelda_fixture.h"
#include "tests/support/vanish_matrix.h"

namespace geldatest {
namespace {

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_NVM;
constexpr uint32_t kFlash = kNvm | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kTraffic = kFlash | VEK_ADAPTER_INIT_TX_RX;

class VanishTest;

// One call on one board.
struct Operation {
  const char* board;   // the kind of board, for the run's name
  const char* preset;  // the emulated board
  const char* name;    // the operation, for the run's name
  uint32_t flags;      // what the adapter is opened with
  bool helper;         // transmit and receive need the helper driver
  bool opens;          // the call opens the adapter
  // The longest the call may take in virtual time (ms): its longest
  // documented wait with what runs before it.
  uint64_t boundMs;
  std::function<void(VanishTest&)> prepare;  // on the open adapter, before the call
  std::function<VekStatus(VanishTest&)> call;
  // The model shows that the device took all of the call's work (may be
  // null: then only a call that found the device nowhere may succeed).
  std::function<bool(VanishTest&)> done = nullptr;
  // Cut once more with the device removed instead (it reads 0): the
  // identity reads.
  bool removedToo = false;
};

// Semaphore registers, and the bits of each that a driver can leave held.
struct Semaphore {
  uint32_t offset;
  uint32_t mask;
};
constexpr Semaphore kSemaphores[] = {
    {0x5B50, 0x3},     // SWSM: SMBI and SWESMBI
    {0x0010, 0x40},    // EECD: the EEPROM request
    {0x0F00, 0x20},    // EXTCNF_CTRL: the software flag
    {0x5B5C, 0xFFFF},  // SW_FW_SYNC: the driver's claims
};

// Writes the library made to the semaphore registers while the device was
// gone: they never arrived, but they tell what the library believes it left.
std::map<uint32_t, uint32_t> g_lastLostWrite;
emu::GeldaDevice* g_target = nullptr;
std::map<VekAdapterHandle, VekStatus (*)(VekAdapterHandle, uint32_t, uint32_t)> g_writes;

void NoteLostWrite(uint32_t offset, uint32_t value) {
  if (g_target == nullptr || !g_target->function->IsOffBus()) return;
  for (const Semaphore& s : kSemaphores) {
    if (s.offset == offset) g_lastLostWrite[offset] = value;
  }
}

VekStatus RecordingWrite(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  VekStatus status = g_writes[handle](handle, offset, value);
  NoteLostWrite(offset, value);
  return status;
}

// The same at the port, for the writes of a record that has no handle yet
// (an opening's): an address in a record's register window.
void (*g_portWrite32)(volatile void*, uint32_t) = nullptr;
constexpr uint64_t kRegisterWindowBytes = 0x20000;

void RecordingPortWrite32(volatile void* address, uint32_t value) {
  g_portWrite32(address, value);
  uint64_t at = reinterpret_cast<uint64_t>(address);
  for (AdapterStructure* a : Global_VekAdapters) {
    if (a == nullptr || a->RegisterWindow == 0) continue;
    if (at >= a->RegisterWindow && at < a->RegisterWindow + kRegisterWindowBytes) {
      NoteLostWrite(static_cast<uint32_t>(at - a->RegisterWindow), value);
      return;
    }
  }
}

class VanishTest : public GeldaTest, public ::testing::WithParamInterface<const Operation*> {
 public:
  const Operation& Op() const { return *GetParam(); }
  bool IsVf() const { return strcmp(Op().board, "Vf") == 0; }

  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }
  std::vector<emu::GeldaBoard> Extra() const override {
    // The board that goes, and its twin that stays for the count.
    std::vector<emu::GeldaBoard> boards = {Preset(Op().preset, 2, 0), Preset(Op().preset, 3, 0)};
    if (strcmp(Op().board, "Flash") == 0) {
      for (emu::GeldaBoard& board : boards) {
        // The protected onboard flash, 1 MiB, not shared with the platform.
        board.onboardFlashSectorErase = 0x20;
        board.eecdStraps |= 1u << 25 | 13u << 11;
      }
    }
    return boards;
  }
  bool Helper() const override { return Op().helper; }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    // Both controllers have their interface, bound to the OS driver.
    for (uint8_t on : {2, 3}) {
      emu::NetInterface netif;
      netif.name = "eth" + std::to_string(on);
      netif.function = {0, on, 0, 0};
      netif.driver = "holm";
      emu::OsNetDriver::Of(Board())->AddInterface(netif);
    }
    if (strcmp(Op().board, "Flash") == 0) {
      // The chip the NVM names: its chip-erase opcode in FLOP.
      for (uint8_t bus : {2, 3}) Device(bus, 0, 0)->SetDefault(0x103C, 0x60);
    }
    start = Holding();
    drivers = Drivers();
  }
  void TearDown() override {
    CloseAll();
    g_target = nullptr;
    if (g_portWrite32 != nullptr) Os().memWrite32 = g_portWrite32;
    g_portWrite32 = nullptr;
    GeldaTest::TearDown();
  }

  // Opens the board on the bus given (a VF: its parent, VF enable, the VF)
  // and runs the operation's preparation.
  // An operation that opens the adapter gets only the VF's parent.
  void OpenOn(uint8_t on) {
    bus = on;
    if (IsVf()) {
      ASSERT_EQ(Open(kNvm, Location(bus, 0, 0)), VEK_SUCCESS);
      pf = handle;
      handle = nullptr;
      ASSERT_EQ(VekEnableVirtualDevices(pf, 2, 1), VEK_SUCCESS);
      DeviceLocation vfs[2] = {};
      uint32_t count = 2;
      ASSERT_EQ(VekScanForEnabledVirtualDevices(pf, vfs, &count), VEK_SUCCESS);
      vfLocation = vfs[0];
      if (!Op().opens) {
        ASSERT_EQ(VekInitializeAdapter(vfLocation, nullptr, &handle, Op().flags), VEK_SUCCESS);
      }
    } else if (!Op().opens) {
      ASSERT_EQ(Open(Op().flags, Location(bus, 0, 0)), VEK_SUCCESS);
    }
    if (Op().prepare) Op().prepare(*this);
  }
  void CloseAll() {
    if (handle != nullptr) {
      EXPECT_EQ(Close(), VEK_SUCCESS);
    }
    if (pf != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(pf), VEK_SUCCESS);
    }
    pf = nullptr;
  }

  // The bus accesses the operation makes on the twin that stays.
  uint64_t CountAccesses() {
    OpenOn(3);
    if (HasFatalFailure()) return 0;
    emu::NicFunction& twin = *Device(3, 0, 0)->function;
    uint64_t before = twin.busAccesses;
    vanish::gAnswer.clear();
    VekStatus status = Op().call(*this);
    vanish::gHealthyAnswer = vanish::gAnswer;
    uint64_t accesses = twin.busAccesses - before;
    twinAnswer = answer;
    EXPECT_EQ(status, VEK_SUCCESS) << "the operation fails on a board that stays";
    CloseAll();
    return accesses;
  }

  // What is held, with the device's semaphores as the library left them:
  // a write of the register after the device went counts as arrived.
  Held Holding() const {
    Held held = GeldaTest::Holding();
    held.semaphores = 0;
    for (const auto& device : Devices()) {
      for (const Semaphore& s : kSemaphores) {
        bool sync = s.offset == 0x5B5C && device->Behaviour<emu::GeldaSwFwSync>() != nullptr;
        // A claim held when the device went cannot be given back: the
        // release needs the semaphore, which a device that is gone never
        // grants (and a blind write could drop the firmware's claims). The
        // twin's run shows that every claim taken is given back.
        bool unreachable = sync && device.get() == g_target && device->function->IsOffBus();
        uint32_t value = unreachable ? 0
                         : sync      ? device->Behaviour<emu::GeldaSwFwSync>()->DriverBits()
                                     : device->Peek(s.offset);
        // A write that did not arrive cannot have set a bit, but clears
        // what the library gave back (a read-modify-write of all ones
        // keeps the rest).
        if (device.get() == g_target) {
          auto lost = g_lastLostWrite.find(s.offset);
          if (lost != g_lastLostWrite.end()) value &= lost->second;
        }
        held.semaphores = held.semaphores << 4 ^ (value & s.mask);
      }
    }
    return held;
  }

  // The OS driver bound to each controller: one the library stopped is
  // given back on release, whether its device is still there or not.
  std::vector<std::string> Drivers() const {
    std::vector<std::string> bound;
    for (const auto& device : Devices()) bound.push_back(device->function->driver);
    return bound;
  }

  std::vector<std::string> drivers;
  uint64_t answer = 0;       // what a query gave (a PHY register, a mail's words)
  uint64_t twinAnswer = 0;   // what it gave on the twin
  uint64_t commitsMark = 0;  // the onboard flash's commits before the call
  uint64_t sentMark = 0;     // the DMA model's frames before the call
  uint64_t receivedMark = 0;
  VekAdapterHandle pf = nullptr;
  uint8_t bus = 2;  // of the board opened
  DeviceLocation vfLocation = {};
  std::vector<uint16_t> words;  // what an operation writes
};

void PrintTo(const Operation* operation, std::ostream* out) {
  *out << operation->board << " " << operation->name;
}

struct Mail {
  uint16_t unused;
  uint16_t length;
  uint32_t words[16];
};

void SizeKnown(VanishTest& t) {
  uint32_t words = 0;
  ASSERT_EQ(VekGetEepromSize(t.handle, &words), VEK_SUCCESS);
}
// The EEPROM's first 64 words (those under the checksum) as they are, with one word changed: the
// image to write.
void EepromImage(VanishTest& t) {
  SizeKnown(t);
  t.words.assign(64, 0);
  ASSERT_EQ(VekReadEepromBuffer16(t.handle, 0, 64, t.words.data()), VEK_SUCCESS);
  t.words[0x30] ^= 0x5A5A;
}
// Started with its rings, both units on and the MAC looping frames back.
void Started(VanishTest& t) {
  ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
  ASSERT_EQ(VekSetReceiveUnit(t.handle, 1), VEK_SUCCESS);
  ASSERT_EQ(VekSetTransmitUnit(t.handle, 1), VEK_SUCCESS);
  uint32_t rctl = 0;
  VekReadMacRegister32(t.handle, 0x100, &rctl);
  VekWriteMacRegister32(t.handle, 0x100, (rctl & ~0xC0u) | 0x40);
}
void StartedBare(VanishTest& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); }

VekStatus ResetLinkAndWait(VanishTest& t) {
  LinkSettings settings = {};
  VekStatus status = VekGetLinkSettings(t.handle, &settings);
  if (status != VEK_SUCCESS) return status;
  settings.WaitForAutoNeg = 1;
  return VekResetLink(t.handle, &settings, nullptr);
}
VekStatus RoundTrip(VanishTest& t) {
  std::vector<uint8_t> frame(128);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i + 3);
  VekStatus status = VekTransmitDataOnQueueAndConfirm(
      t.handle, 0, frame.data(), static_cast<uint32_t>(frame.size()), 0, nullptr);
  if (status != VEK_SUCCESS) return status;
  std::vector<uint8_t> got(2048);
  uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
  return VekReceiveDataOnQueue(t.handle, 0, got.data(), &size, &flags);
}
VekStatus MacRead(VanishTest& t) {
  uint8_t address[6] = {};
  return VekReadAdapterMacAddress(t.handle, address);
}
VekStatus LinkQuery(VanishTest& t) {
  LinkState state = {};
  state.Size = VEK_LINK_STATE_SIZE;
  return VekGetLinkState(t.handle, &state);
}
VekStatus WriteAndCommit(VanishTest& t) {
  VekStatus status = VekWriteEeprom16(t.handle, 0x30, 0x1234);
  return status != VEK_SUCCESS ? status : VekUpdateEepromChecksum(t.handle);
}
VekStatus PhyRead(VanishTest& t) {
  uint16_t value = 0;
  VekStatus status = VekReadPhyRegister16(t.handle, 2, &value);
  t.answer = value;
  return status;
}
// The device's own answer (a register's value, a reply) reached the caller
// before it went.
bool AnswerDelivered(VanishTest& t) { return t.answer == t.twinAnswer; }
// The frame went out and came back before the device went.
bool FrameLooped(VanishTest& t) {
  auto* dma = t.Device(2, 0, 0)->Behaviour<emu::GeldaDmaModel>();
  return dma != nullptr && dma->sent.size() > t.sentMark && dma->framesReceived > t.receivedMark;
}
// The onboard flash committed the NVM with the word written.
bool NvmCommitted(VanishTest& t) {
  auto device = t.Device(2, 0, 0);
  return device->onboardFlash && device->onboardFlash->commits > t.commitsMark &&
         device->nvm.words[0x30] == 0x1234;
}
// The EEPROM holds the word written.
bool WordWritten(VanishTest& t) { return t.Device(2, 0, 0)->nvm.words[0x30] == 0x1234; }
VekStatus PhyId(VanishTest& t) {
  uint32_t id = 0;
  return VekGetPhyId(t.handle, &id);
}
// The open adapter's name: a function that went reads all ones and gets no
// name (the lookup by location names an absent function "Unknown Device").
VekStatus Branding(VanishTest& t) {
  char text[128] = {};
  uint32_t length = sizeof(text);
  return VekGetAdapterBrandingString(t.handle, text, &length);
}
VekStatus OpenWith(VanishTest& t, uint32_t flags) { return t.Open(flags, Location(t.bus, 0, 0)); }
VekStatus EepromSize(VanishTest& t) {
  uint32_t words = 0;
  return VekGetEepromSize(t.handle, &words);
}
VekStatus WordWrite(VanishTest& t) { return VekWriteEeprom16(t.handle, 0x30, 0x1234); }
VekStatus ImageWrite(VanishTest& t) {
  return VekWriteEepromImage(t.handle, t.words.data(), 64, 1, nullptr);
}
VekStatus Checksum(VanishTest& t) { return VekUpdateEepromChecksum(t.handle); }
VekStatus Reset(VanishTest& t) { return VekResetAdapter(t.handle); }
VekStatus PhyReset(VanishTest& t) { return VekResetPhy(t.handle); }
VekStatus Start(VanishTest& t) { return VekStartAdapter(t.handle); }
VekStatus Erase(VanishTest& t) { return VekEraseFlashImage(t.handle); }
VekStatus FlashWrite(VanishTest& t) {
  for (uint32_t offset = 0x1000; offset < 0x1100; offset += 4) {
    VekStatus status = VekWriteFlash32(t.handle, offset, offset * 0x01010101u);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}
VekStatus VfOpen(VanishTest& t) {
  return VekInitializeAdapter(t.vfLocation, nullptr, &t.handle, kTraffic);
}
VekStatus VfOpenBare(VanishTest& t) {
  return VekInitializeAdapter(t.vfLocation, nullptr, &t.handle, 0);
}
VekStatus VfMail(VanishTest& t) {
  Mail mail = {};
  mail.length = 1;
  mail.words[0] = 5;
  VekStatus status = VekSendVirtualMail(t.handle, &mail);
  if (status != VEK_SUCCESS) return status;
  mail = {};
  mail.length = 1;
  status = VekReceiveVirtualMail(t.handle, &mail);
  t.answer = uint64_t{mail.length} << 32 | mail.words[0];
  return status;
}

// The rows every physical board has: opening, the queries and the identity
// reads.
// clang-format off
#define GELDA_QUERY_ROWS(kind, preset, flags)                                               \
  {kind, preset, "Open", flags, false, true, 2000, nullptr,                                 \
   [](VanishTest& t) { return OpenWith(t, flags); }},                                       \
  {kind, preset, "OpenBare", 0, false, true, 2000, nullptr,                                 \
   [](VanishTest& t) { return OpenWith(t, 0); }},                                           \
  {kind, preset, "MacRead", flags, false, false, 2000, nullptr, MacRead},                   \
  {kind, preset, "LinkQuery", flags, false, false, 2000, nullptr, LinkQuery},               \
  {kind, preset, "PhyRead", flags, false, false, 2000, nullptr, PhyRead, AnswerDelivered},\
  {kind, preset, "PhyId", flags, false, false, 2000, nullptr, PhyId},                       \
  {kind, preset, "Branding", flags, false, false, 2000, nullptr, Branding}
// clang-format on

const Operation kOperations[] = {
    // The discrete EEPROM board: bit-banged SPI writes under the NVM
    // semaphore and the EEPROM grant, reads through EERD.
    GELDA_QUERY_ROWS("Eeprom", "ga09-copper", kNvm),
    {"Eeprom", "ga09-copper", "SizeDetection", kNvm, false, false, 2000, nullptr, EepromSize},
    {"Eeprom", "ga09-copper", "WordWrite", kNvm, false, false, 2000, SizeKnown, WordWrite,
     WordWritten},
    {"Eeprom", "ga09-copper", "ImageWrite", kNvm, false, false, 2000, EepromImage, ImageWrite},
    {"Eeprom", "ga09-copper", "ChecksumUpdate", kNvm, false, false, 2000, SizeKnown, Checksum},
    {"Eeprom", "ga09-copper", "Reset", kNvm, false, false, 2000, nullptr, Reset},
    {"Eeprom", "ga09-copper", "PhyReset", kTraffic, true, false, 2000, StartedBare, PhyReset},
    {"Eeprom", "ga09-copper", "LinkReset", kTraffic, true, false, 6000, StartedBare,
     ResetLinkAndWait},
    {"Eeprom", "ga09-copper", "Start", kTraffic, true, false, 2000, nullptr, Start},
    {"Eeprom", "ga09-copper", "RoundTrip", kTraffic, true, false, 2000, Started, RoundTrip,
     FrameLooped},

    // The protected onboard flash: the NVM in its first 8 KiB, committed
    // by the controller.
    GELDA_QUERY_ROWS("Flash", "ga11-copper", kFlash),
    {"Flash", "ga11-copper", "Erase", kFlash, false, false, 30000, nullptr, Erase},
    {"Flash", "ga11-copper", "NvmCommit", kFlash, false, false, 6000, SizeKnown, WriteAndCommit,
     NvmCommitted},
    {"Flash", "ga11-copper", "Reset", kFlash, false, false, 2000, nullptr, Reset},

    // The chipset-integrated LAN: the NVM in two banks of the platform
    // flash behind the flash controller, the PHY under the software flag.
    GELDA_QUERY_ROWS("Chipset", "vrklan", kFlash),
    {"Chipset", "vrklan", "NvmCommit", kFlash, false, false, 6000, SizeKnown, WriteAndCommit},
    {"Chipset", "vrklan", "FlashWrite", kFlash, false, false, 6000, nullptr, FlashWrite},
    {"Chipset", "vrklan", "Erase", kFlash, false, false, 6000, nullptr, Erase},
    {"Chipset", "vrklan", "Reset", kFlash, false, false, 4000, nullptr, Reset},
    {"Chipset", "vrklan", "LinkReset", kTraffic, true, false, 6000, StartedBare, ResetLinkAndWait},
    {"Chipset", "vrklan", "PhyReset", kTraffic, true, false, 2000, StartedBare, PhyReset},
    {"Chipset", "vrklan", "Start", kTraffic, true, false, 2000, nullptr, Start},
    {"Chipset", "vrklan", "RoundTrip", kTraffic, true, false, 2000, Started, RoundTrip,
     FrameLooped},

    // The shadow RAM over a flash: words through SRWR, the commit, the
    // flash through the flash-command engine.
    GELDA_QUERY_ROWS("ShadowRam", "ga20-flash", kFlash),
    {"ShadowRam", "ga20-flash", "WordWrite", kFlash, false, false, 2000, SizeKnown, WordWrite,
     WordWritten},
    {"ShadowRam", "ga20-flash", "Commit", kFlash, false, false, 2000, SizeKnown, Checksum},
    {"ShadowRam", "ga20-flash", "Reset", kFlash, false, false, 2000, nullptr, Reset},
    {"ShadowRam", "ga20-flash", "LinkReset", kTraffic, true, false, 6000, StartedBare,
     ResetLinkAndWait},
    {"ShadowRam", "ga20-flash", "PhyReset", kTraffic, true, false, 2000, StartedBare, PhyReset},
    {"ShadowRam", "ga20-flash", "Start", kTraffic, true, false, 2000, nullptr, Start},
    {"ShadowRam", "ga20-flash", "RoundTrip", kTraffic, true, false, 2000, Started, RoundTrip,
     FrameLooped},

    // A virtual function of a ga16: the mailbox to the PF driver, the
    // parent opened beside it.
    {"Vf", "ga16-copper", "Open", kTraffic, true, true, 2000, nullptr, VfOpen},
    {"Vf", "ga16-copper", "OpenBare", 0, true, true, 2000, nullptr, VfOpenBare},
    {"Vf", "ga16-copper", "MacRead", kTraffic, true, false, 2000, nullptr, MacRead},
    {"Vf", "ga16-copper", "LinkQuery", kTraffic, true, false, 2000, nullptr, LinkQuery},
    {"Vf", "ga16-copper", "Branding", kTraffic, true, false, 2000, nullptr, Branding},
    {"Vf", "ga16-copper", "Start", kTraffic, true, false, 4000, nullptr, Start},
    {"Vf", "ga16-copper", "Mail", kTraffic, true, false, 4000, StartedBare, VfMail,
     AnswerDelivered},
    {"Vf", "ga16-copper", "Reset", kTraffic, true, false, 4000, StartedBare, Reset},
};

#undef GELDA_QUERY_ROWS

// The identity reads of a board of each family the presets cover (ga09 and
// ga14lan read their words through EERD): the answer is what counts, so a
// success that answers what the twin answered stands.
bool AnswerAsTwin(VanishTest&) { return vanish::AnswerAsHealthy(); }
// clang-format off
#define GELDA_IDENTITY_ROWS(kind, preset, flags)                                                  \
  Operation{kind, preset, "IdentityMacAddress", flags, false, false, 2000, nullptr,           \
            [](VanishTest& t) { return vanish::MacAddressRead(t.handle); }, AnswerAsTwin, true}, \
  Operation{kind, preset, "IdentityPartNumber", flags, false, false, 2000, nullptr,           \
            [](VanishTest& t) { return vanish::PartNumberRead(t.handle); }, AnswerAsTwin, true}, \
  Operation{kind, preset, "IdentityEepromSize", flags, false, false, 2000, nullptr,           \
            [](VanishTest& t) { return vanish::EepromSizeRead(t.handle); }, AnswerAsTwin, true}, \
  Operation{kind, preset, "IdentityEepromWord", flags, false, false, 2000, nullptr,           \
            [](VanishTest& t) { return vanish::EepromWordRead(t.handle); }, AnswerAsTwin, true}
// clang-format on

const Operation kIdentityOperations[] = {
    GELDA_IDENTITY_ROWS("Ga01", "ga01-fiber-r3", kNvm),
    GELDA_IDENTITY_ROWS("Ga02", "ga02-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga04", "ga04-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga07", "ga07-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga09", "ga09-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga14lan", "ga14lan-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga15", "ga15-copper", kNvm),
    GELDA_IDENTITY_ROWS("Ga20", "ga20-flash", kNvm),
    GELDA_IDENTITY_ROWS("Vrklan", "vrklan", kFlash),
};

#undef GELDA_IDENTITY_ROWS

TEST_P(VanishTest, EveryCutFailsOrFindsTheWorkDoneAndNothingIsHeld) {
  const Operation& op = Op();
  uint64_t accesses = CountAccesses();
  if (HasFatalFailure()) return;
  ASSERT_GT(accesses, 0u);
  bool first = true;
  for (const vanish::Cut& cut : vanish::Cuts(accesses, false, op.removedToo)) {
    SCOPED_TRACE(vanish::CutName(cut));
    // Each cut on a platform of its own: the board that went is back.
    if (!first) Rebuild();
    first = false;
    if (HasFatalFailure()) return;
    OpenOn(2);
    if (HasFatalFailure()) return;
    std::shared_ptr<emu::GeldaDevice> device = Device(2, 0, 0);
    emu::NicFunction& fn = *device->function;
    g_target = device.get();
    g_lastLostWrite.clear();
    g_writes.clear();
    // The writes that do not arrive, through the handles there are (a VF
    // reaches its PF also through the parent handle it opens itself).
    VekAdapterHandle parent = IsVf() && handle != nullptr ? handle->Vf.ParentHandle : nullptr;
    for (VekAdapterHandle h : {handle, pf, parent}) {
      if (h == nullptr || g_writes.count(h) != 0) continue;
      g_writes[h] = h->Functions.WriteMacRegister32;
      h->Functions.WriteMacRegister32 = RecordingWrite;
    }
    if (g_portWrite32 == nullptr) {
      g_portWrite32 = Os().memWrite32;
      Os().memWrite32 = RecordingPortWrite32;
    }
    if (device->onboardFlash) commitsMark = device->onboardFlash->commits;
    if (auto* dma = device->Behaviour<emu::GeldaDmaModel>(); dma != nullptr) {
      sentMark = dma->sent.size();
      receivedMark = dma->framesReceived;
    }
    uint64_t mark = fn.busAccesses;
    uint64_t goneBefore = fn.accessesWhileGone;
    vanish::ArmCut(fn, cut, mark);
    uint64_t startMs = NowMs();
    vanish::gAnswer.clear();
    VekStatus status = op.call(*this);
    uint64_t spentMs = NowMs() - startMs;
    if (getenv("VANISH_DEBUG") != nullptr) {
      fprintf(stderr, "%s: status 0x%08X, %llu ms, %llu accesses (healthy %llu)\n",
              vanish::CutName(cut).c_str(), status, (unsigned long long)spentMs,
              (unsigned long long)(fn.busAccesses - mark), (unsigned long long)accesses);
    }
    bool done = status == VEK_SUCCESS && op.done && op.done(*this);
    EXPECT_TRUE(vanish::Accepted(status != VEK_SUCCESS, fn, goneBefore, done))
        << "status 0x" << std::hex << status << std::dec << ", "
        << fn.accessesWhileGone - goneBefore << " accesses found the device gone";
    EXPECT_LE(spentMs, op.boundMs);
    CloseAll();
    EXPECT_EQ(Holding(), start);
    EXPECT_EQ(Drivers(), drivers);
    EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), 0u);
    // One failing cut tells enough; the rest would repeat it.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, VanishTest, ::testing::ValuesIn([] {
                           std::vector<const Operation*> rows;
                           for (const Operation& operation : kOperations)
                             rows.push_back(&operation);
                           for (const Operation& operation : kIdentityOperations)
                             rows.push_back(&operation);
                           return rows;
                         }()),
                         [](const ::testing::TestParamInfo<const Operation*>& info) {
                           return std::string(info.param->board) + info.param->name;
                         });

}  // namespace
}  // namespace geldatest
