// A controller that falls off the bus during a long operation: before the
// call, at its first access, halfway through and, for writes, near the
// end. From that point its configuration space, registers and DMA read all
// ones and take no writes. Every run must end with an error, within the
// operation's own time-outs, without reporting as done what the device did
// not take, and the adapter must give everything back on release.
//
// One board of each kind: a discrete SPI EEPROM (ga09), the protected
// onboard flash (ga11), the chipset-integrated LAN (vrklan), the shadow RAM
// over a flash (ga20) and a virtual function of a ga16. Halfway and near
// the end (three quarters) are counted in bus accesses of the same
// operation on an identical board that stays on the bus. Besides the long
// operations, the opening (with the flags the queries need, and with none)
// and the queries of the address and of the link must fail on a device
// that is gone.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "emulator/nic/gelda/gelda_vf_model.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_STOP_OS_DRIVER | VEK_ADAPTER_INIT_NVM;
constexpr uint32_t kFlash = kNvm | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kTraffic = kFlash | VEK_ADAPTER_INIT_TX_RX;

enum class Moment { kBefore, kFirstAccess, kMidway, kNearEnd };

const char* MomentName(Moment moment) {
  switch (moment) {
    case Moment::kBefore:
      return "Before";
    case Moment::kFirstAccess:
      return "FirstAccess";
    case Moment::kMidway:
      return "Midway";
    case Moment::kNearEnd:
      return "NearEnd";
  }
  return "";
}

class VanishTest;

// One long operation on one board.
struct Operation {
  const char* board;   // the kind of board, for the run's name
  const char* preset;  // the emulated board
  const char* name;    // the operation, for the run's name
  uint32_t flags;      // what the adapter is opened with
  bool helper;         // transmit and receive need the helper driver
  bool write;          // a write: also near its end
  bool opens;          // the call opens the adapter
  // The longest the call may take in virtual time (ms): its longest
  // documented wait with what runs before it.
  uint64_t boundMs;
  std::function<void(VanishTest&)> prepare;  // on the open adapter, before the call
  std::function<VekStatus(VanishTest&)> call;
  std::function<void(VanishTest&)> check;  // after a failed call (may be null)
};

struct Run {
  const Operation* operation;
  Moment moment;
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

VekStatus RecordingWrite(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  VekStatus status = g_writes[handle](handle, offset, value);
  if (g_target != nullptr && g_target->function->IsOffBus()) {
    for (const Semaphore& s : kSemaphores) {
      if (s.offset == offset) g_lastLostWrite[offset] = value;
    }
  }
  return status;
}

class VanishTest : public GeldaTest, public ::testing::WithParamInterface<Run> {
 public:
  const Operation& Op() const { return *GetParam().operation; }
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
    VekStatus status = Op().call(*this);
    uint64_t accesses = twin.busAccesses - before;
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
  VekAdapterHandle pf = nullptr;
  uint8_t bus = 2;  // of the board opened
  DeviceLocation vfLocation = {};
  std::vector<uint16_t> words;  // what an operation writes
};

void PrintTo(const Run& run, std::ostream* out) {
  *out << run.operation->board << " " << run.operation->name << " " << MomentName(run.moment);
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

const Operation kOperations[] = {
    // The discrete EEPROM board: bit-banged SPI writes under the NVM
    // semaphore and the EEPROM grant, reads through EERD.
    {"Eeprom", "ga09-copper", "Open", kNvm, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(kNvm, Location(t.bus, 0, 0)); }, nullptr},
    {"Eeprom", "ga09-copper", "OpenBare", 0, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(0, Location(t.bus, 0, 0)); }, nullptr},
    {"Eeprom", "ga09-copper", "MacRead", kNvm, false, false, false, 2000, nullptr, MacRead,
     nullptr},
    {"Eeprom", "ga09-copper", "LinkQuery", kNvm, false, false, false, 2000, nullptr, LinkQuery,
     nullptr},
    {"Eeprom", "ga09-copper", "SizeDetection", kNvm, false, true, false, 2000, nullptr,
     [](VanishTest& t) {
       uint32_t words = 0;
       return VekGetEepromSize(t.handle, &words);
     },
     nullptr},
    {"Eeprom", "ga09-copper", "WordWrite", kNvm, false, true, false, 2000, SizeKnown,
     [](VanishTest& t) { return VekWriteEeprom16(t.handle, 0x30, 0x1234); }, nullptr},
    {"Eeprom", "ga09-copper", "ImageWrite", kNvm, false, true, false, 2000, EepromImage,
     [](VanishTest& t) { return VekWriteEepromImage(t.handle, t.words.data(), 64, 1, nullptr); },
     nullptr},
    {"Eeprom", "ga09-copper", "ChecksumUpdate", kNvm, false, true, false, 2000, SizeKnown,
     [](VanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, nullptr},
    {"Eeprom", "ga09-copper", "Reset", kNvm, false, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekResetAdapter(t.handle); }, nullptr},
    {"Eeprom", "ga09-copper", "PhyReset", kTraffic, true, false, false, 2000, StartedBare,
     [](VanishTest& t) { return VekResetPhy(t.handle); }, nullptr},
    {"Eeprom", "ga09-copper", "LinkReset", kTraffic, true, false, false, 6000, StartedBare,
     ResetLinkAndWait, nullptr},
    {"Eeprom", "ga09-copper", "Start", kTraffic, true, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekStartAdapter(t.handle); }, nullptr},
    {"Eeprom", "ga09-copper", "RoundTrip", kTraffic, true, false, false, 2000, Started, RoundTrip,
     nullptr},

    // The protected onboard flash: the NVM in its first 8 KiB, committed
    // by the controller.
    {"Flash", "ga11-copper", "Open", kFlash, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(kFlash, Location(t.bus, 0, 0)); }, nullptr},
    {"Flash", "ga11-copper", "OpenBare", 0, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(0, Location(t.bus, 0, 0)); }, nullptr},
    {"Flash", "ga11-copper", "MacRead", kFlash, false, false, false, 2000, nullptr, MacRead,
     nullptr},
    {"Flash", "ga11-copper", "LinkQuery", kFlash, false, false, false, 2000, nullptr, LinkQuery,
     nullptr},
    {"Flash", "ga11-copper", "Erase", kFlash, false, true, false, 30000, nullptr,
     [](VanishTest& t) { return VekEraseFlashImage(t.handle); }, nullptr},
    {"Flash", "ga11-copper", "NvmCommit", kFlash, false, true, false, 6000, SizeKnown,
     WriteAndCommit, nullptr},
    {"Flash", "ga11-copper", "Reset", kFlash, false, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekResetAdapter(t.handle); }, nullptr},

    // The chipset-integrated LAN: the NVM in two banks of the platform
    // flash behind the flash controller, the PHY under the software flag.
    {"Chipset", "vrklan", "Open", kFlash, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(kFlash, Location(t.bus, 0, 0)); }, nullptr},
    {"Chipset", "vrklan", "OpenBare", 0, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(0, Location(t.bus, 0, 0)); }, nullptr},
    {"Chipset", "vrklan", "MacRead", kFlash, false, false, false, 2000, nullptr, MacRead, nullptr},
    {"Chipset", "vrklan", "LinkQuery", kFlash, false, false, false, 2000, nullptr, LinkQuery,
     nullptr},
    {"Chipset", "vrklan", "NvmCommit", kFlash, false, true, false, 6000, SizeKnown, WriteAndCommit,
     nullptr},
    {"Chipset", "vrklan", "FlashWrite", kFlash, false, true, false, 6000, nullptr,
     [](VanishTest& t) {
       for (uint32_t offset = 0x1000; offset < 0x1100; offset += 4) {
         VekStatus status = VekWriteFlash32(t.handle, offset, offset * 0x01010101u);
         if (status != VEK_SUCCESS) return status;
       }
       return VEK_SUCCESS;
     },
     nullptr},
    {"Chipset", "vrklan", "Erase", kFlash, false, true, false, 6000, nullptr,
     [](VanishTest& t) { return VekEraseFlashImage(t.handle); }, nullptr},
    {"Chipset", "vrklan", "Reset", kFlash, false, false, false, 4000, nullptr,
     [](VanishTest& t) { return VekResetAdapter(t.handle); }, nullptr},
    {"Chipset", "vrklan", "LinkReset", kTraffic, true, false, false, 6000, StartedBare,
     ResetLinkAndWait, nullptr},
    {"Chipset", "vrklan", "PhyReset", kTraffic, true, false, false, 2000, StartedBare,
     [](VanishTest& t) { return VekResetPhy(t.handle); }, nullptr},
    {"Chipset", "vrklan", "Start", kTraffic, true, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekStartAdapter(t.handle); }, nullptr},
    {"Chipset", "vrklan", "RoundTrip", kTraffic, true, false, false, 2000, Started, RoundTrip,
     nullptr},

    // The shadow RAM over a flash: words through SRWR, the commit, the
    // flash through the flash-command engine.
    {"ShadowRam", "ga20-flash", "Open", kFlash, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(kFlash, Location(t.bus, 0, 0)); }, nullptr},
    {"ShadowRam", "ga20-flash", "OpenBare", 0, false, false, true, 2000, nullptr,
     [](VanishTest& t) { return t.Open(0, Location(t.bus, 0, 0)); }, nullptr},
    {"ShadowRam", "ga20-flash", "MacRead", kFlash, false, false, false, 2000, nullptr, MacRead,
     nullptr},
    {"ShadowRam", "ga20-flash", "LinkQuery", kFlash, false, false, false, 2000, nullptr, LinkQuery,
     nullptr},
    {"ShadowRam", "ga20-flash", "WordWrite", kFlash, false, true, false, 2000, SizeKnown,
     [](VanishTest& t) { return VekWriteEeprom16(t.handle, 0x30, 0x1234); }, nullptr},
    {"ShadowRam", "ga20-flash", "Commit", kFlash, false, true, false, 2000, SizeKnown,
     [](VanishTest& t) { return VekUpdateEepromChecksum(t.handle); }, nullptr},
    {"ShadowRam", "ga20-flash", "Reset", kFlash, false, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekResetAdapter(t.handle); }, nullptr},
    {"ShadowRam", "ga20-flash", "LinkReset", kTraffic, true, false, false, 6000, StartedBare,
     ResetLinkAndWait, nullptr},
    {"ShadowRam", "ga20-flash", "PhyReset", kTraffic, true, false, false, 2000, StartedBare,
     [](VanishTest& t) { return VekResetPhy(t.handle); }, nullptr},
    {"ShadowRam", "ga20-flash", "Start", kTraffic, true, false, false, 2000, nullptr,
     [](VanishTest& t) { return VekStartAdapter(t.handle); }, nullptr},
    {"ShadowRam", "ga20-flash", "RoundTrip", kTraffic, true, false, false, 2000, Started, RoundTrip,
     nullptr},

    // A virtual function of a ga16: the mailbox to the PF driver, the
    // parent opened beside it.
    {"Vf", "ga16-copper", "Open", kTraffic, true, false, true, 2000, nullptr,
     [](VanishTest& t) { return VekInitializeAdapter(t.vfLocation, nullptr, &t.handle, kTraffic); },
     nullptr},
    {"Vf", "ga16-copper", "OpenBare", 0, true, false, true, 2000, nullptr,
     [](VanishTest& t) { return VekInitializeAdapter(t.vfLocation, nullptr, &t.handle, 0); },
     nullptr},
    {"Vf", "ga16-copper", "MacRead", kTraffic, true, false, false, 2000, nullptr, MacRead, nullptr},
    {"Vf", "ga16-copper", "LinkQuery", kTraffic, true, false, false, 2000, nullptr, LinkQuery,
     nullptr},
    {"Vf", "ga16-copper", "Start", kTraffic, true, false, false, 4000, nullptr,
     [](VanishTest& t) { return VekStartAdapter(t.handle); }, nullptr},
    {"Vf", "ga16-copper", "Mail", kTraffic, true, false, false, 4000, StartedBare,
     [](VanishTest& t) {
       Mail mail = {};
       mail.length = 1;
       mail.words[0] = 5;
       VekStatus status = VekSendVirtualMail(t.handle, &mail);
       if (status != VEK_SUCCESS) return status;
       mail = {};
       mail.length = 1;
       return VekReceiveVirtualMail(t.handle, &mail);
     },
     nullptr},
    {"Vf", "ga16-copper", "Reset", kTraffic, true, false, false, 4000, StartedBare,
     [](VanishTest& t) { return VekResetAdapter(t.handle); }, nullptr},
};

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (const Operation& operation : kOperations) {
    for (Moment moment :
         {Moment::kBefore, Moment::kFirstAccess, Moment::kMidway, Moment::kNearEnd}) {
      if (moment == Moment::kNearEnd && !operation.write) continue;
      runs.push_back({&operation, moment});
    }
  }
  return runs;
}

TEST_P(VanishTest, TheCallFailsInTimeAndNothingIsHeld) {
  const Operation& op = Op();
  Moment moment = GetParam().moment;
  uint64_t accesses = 0;
  if (moment == Moment::kMidway || moment == Moment::kNearEnd) {
    accesses = CountAccesses();
    if (HasFatalFailure()) return;
    ASSERT_GT(accesses, 1u);
  }
  OpenOn(2);
  if (HasFatalFailure()) return;
  std::shared_ptr<emu::GeldaDevice> device = Device(2, 0, 0);
  emu::NicFunction& fn = *device->function;
  g_target = device.get();
  g_lastLostWrite.clear();
  g_writes.clear();
  // The writes that do not arrive, through the handles there are.
  // (a VF reaches its PF also through the parent handle it opens itself).
  VekAdapterHandle parent = IsVf() && handle != nullptr ? handle->Vf.ParentHandle : nullptr;
  for (VekAdapterHandle h : {handle, pf, parent}) {
    if (h == nullptr || g_writes.count(h) != 0) continue;
    g_writes[h] = h->Functions.WriteMacRegister32;
    h->Functions.WriteMacRegister32 = RecordingWrite;
  }
  // The first access needs one before it to count from.
  if (fn.busAccesses == 0) {
    uint32_t ids = 0;
    VekReadPciConfig32(Location(2, 0, 0), 0, &ids);
  }

  switch (moment) {
    case Moment::kBefore:
      fn.FallOffBus();
      break;
    case Moment::kFirstAccess:
      fn.SetOffBusPoint({.afterAccesses = fn.busAccesses});
      break;
    case Moment::kMidway:
      fn.SetOffBusPoint({.afterAccesses = fn.busAccesses + accesses / 2});
      break;
    case Moment::kNearEnd:
      // Three quarters in: still before the last word is taken and read
      // back (what follows is the giving back of the NVM).
      fn.SetOffBusPoint({.afterAccesses = fn.busAccesses + accesses * 3 / 4});
      break;
  }
  uint64_t startMs = NowMs();
  uint64_t accessesBefore = fn.busAccesses;
  VekStatus status = op.call(*this);
  uint64_t spentMs = NowMs() - startMs;
  if (getenv("VANISH_DEBUG") != nullptr) {
    fprintf(stderr, "status 0x%08X, %llu ms, %llu accesses (healthy %llu)\n", status,
            (unsigned long long)spentMs, (unsigned long long)(fn.busAccesses - accessesBefore),
            (unsigned long long)accesses);
  }

  EXPECT_TRUE(fn.IsOffBus());
  EXPECT_NE(status, VEK_SUCCESS);
  EXPECT_LE(spentMs, op.boundMs);
  if (op.check) op.check(*this);
  uint64_t closeMs = NowMs();
  uint64_t closeAccesses = fn.busAccesses;
  CloseAll();
  if (getenv("VANISH_DEBUG") != nullptr) {
    fprintf(stderr, "release: %llu ms, %llu accesses\n", (unsigned long long)(NowMs() - closeMs),
            (unsigned long long)(fn.busAccesses - closeAccesses));
  }
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(Drivers(), drivers);
  EXPECT_EQ(emu::DmaMemory(Board()).HeldBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Matrix, VanishTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.operation->board) +
                                  info.param.operation->name + "_" + MomentName(info.param.moment);
                         });

}  // namespace
}  // namespace geldatest
