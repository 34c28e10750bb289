// A family Quarn controller that falls off the bus during an operation: at
// every one of its bus accesses for an operation of at most 400 accesses
// (counted on a twin that stays), at 10, 50 and 90 % of them for a longer
// one, before it, and at 10, 50 and 90 % of the progress where it reports
// progress. From that moment its registers, its configuration space and its
// DMA read all ones, writes are dropped and the firmware answers nothing.
// Every cut must end within the operation's own time-out either with an
// error or, when it succeeds, with the device having taken all of its work
// (no access found it gone, or the device holds what the same call leaves
// with the device there); once the adapter is released nothing is held.

#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/module5/hw_fixture.h"
#include "tests/support/vanish_matrix.h"

namespace vektest {
namespace {

constexpr uint32_t kTools = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kOwnQueue = kTools | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kAll = kOwnQueue | VEK_ADAPTER_INIT_TX_RX;

class QuarnVanish;
using Bytes = std::vector<uint8_t>;

// One operation: the controller it runs on, the flags of the open, what it
// needs first (with the device there), the call (its status; what answers
// "done" otherwise is mapped to a status), what the case gives back after it,
// and the longest wait the operation documents. `taken` tells what the
// operation left in the device or, for a query, what it answered; where
// `shows` is set it is the device's own state (written flash, rings written
// back), so that a success after an access that found the device gone is
// accepted when the device holds exactly what it holds after the same call
// with the device there.
struct VanishRow {
  const char* name;
  bool opens;  // the call opens the adapter (nothing is open before it)
  const char* preset;
  void (*adjust)(emu::QuarnControllerConfig&);
  uint32_t flags;
  uint64_t boundMs;
  bool shows;
  std::function<void(QuarnVanish&)> prepare;
  std::function<VekStatus(QuarnVanish&)> call;
  std::function<Bytes(QuarnVanish&)> taken;
  std::function<void(QuarnVanish&)> finish;
  bool progress = false;  // the call reports progress (through vanish::Progress)
  // Accesses at the end of the call that the framework makes after the
  // module returned (an open's device context): cuts there belong to the
  // framework's own matrix.
  uint64_t frameworkTail = 0;
  // Cut once more with the device removed instead (it reads 0): the identity
  // reads.
  bool removedToo = false;
};

void PrintTo(const VanishRow* row, std::ostream* out) {
  *out << row->name << " on " << row->preset;
}

class QuarnVanish : public QuarnHwTest, public ::testing::WithParamInterface<const VanishRow*> {
 public:
  // Opens the row's controller and prepares the call; a row whose call is
  // the open keeps what it opens.
  void Start(const VanishRow& row) {
    config = {};
    ASSERT_TRUE(emu::QuarnPreset(row.preset, &config)) << row.preset;
    if (row.adjust != nullptr) row.adjust(config);
    flags = row.flags;
    if (row.opens) {
      Stop();
      return;
    }
    Open(config, row.flags);
    if (HasFatalFailure()) return;
    vanish::gProgressPlatform = &Platform();
    if (row.prepare) row.prepare(*this);
    baseline = Holds();
  }
  // The open of an opening row; `beforeCall` runs once the platform is up.
  VekStatus OpenNow() { return TryOpen(config, flags, {}, beforeCall); }
  void TearDown() override {
    ReleaseVf();
    vanish::gProgressPlatform = nullptr;
    QuarnHwTest::TearDown();
  }
  void ReleaseVf() {
    if (vf != nullptr) _VekQuarnVfReleaseAdapter(vf);
    vf = nullptr;
  }
  uint64_t Accesses() const { return quarn->function->busAccesses; }
  QuarnAdapterInterface* Iface() const { return QuarnInterfaceOf(handle); }

  emu::QuarnControllerConfig config;
  uint32_t flags = 0;
  std::function<void()> beforeCall;
  VfContext* vf = nullptr;
  Bytes bytes;
  std::vector<uint16_t> words;
  AdminQDescriptor desc = {};
  uint32_t value = 0;
  LinkState state = {};
};

template <class T>
Bytes BytesOf(const T& value) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
  return Bytes(p, p + sizeof(T));
}

// The NVM's bytes as the device holds them.
Bytes FlashOf(QuarnVanish& t) { return t.quarn->Flash(); }
Bytes BytesRead(QuarnVanish& t) { return t.bytes; }
Bytes WordsRead(QuarnVanish& t) {
  return Bytes(reinterpret_cast<const uint8_t*>(t.words.data()),
               reinterpret_cast<const uint8_t*>(t.words.data() + t.words.size()));
}
Bytes ValueRead(QuarnVanish& t) { return BytesOf(t.value); }

// A direct admin command: the firmware's version.
VekStatus SendVersionCommand(QuarnVanish& t) {
  t.desc = {};
  t.desc.Opcode = 0x0001;
  t.desc.Flags = QUARN_AQ_FLAG_SI;
  return VekSendAdminQCmd(t.handle, &t.desc, sizeof(t.desc), nullptr, 0, 0);
}

void ReadModule7(QuarnVanish& t) {
  uint32_t size = 0;
  ASSERT_EQ(VekGetFlashModuleSize(t.handle, 7, &size), VEK_SUCCESS);
  t.bytes.assign(size, 0);
}

VekStatus Done(uint8_t answer) { return answer == 1 ? VEK_SUCCESS : VEK_ADAPTER_RESET_FAILED; }

// A reset that is over at its first read.
void NoResetBusy(emu::QuarnControllerConfig& c) { c.resetBusyReads = 0; }
// A blank NVM whose flash holds an image (the checksum is the flash's).
void BlankWithImage(emu::QuarnControllerConfig& c) {
  c.blankNvm = true;
  emu::QuarnImageConfig image;
  image.size = c.flashSize;
  c.image = emu::BuildQuarnImage(image);
}
// A second-generation controller with a flat or a structured NVM, and an
// image of the other kind or its own.
void Qa04Flat(emu::QuarnControllerConfig& c) {
  c.deviceId = QUARN_DEV_QA04_37D0;
  c.flatNvm = true;
}
void Qa04Structured(emu::QuarnControllerConfig& c) { c.deviceId = QUARN_DEV_QA04_37D0; }
Bytes SecondImage(bool flat) {
  emu::QuarnImageConfig config;
  config.deviceId = QUARN_DEV_QA04_37D0;
  config.flat = flat;
  config.fill = 6;
  return emu::BuildQuarnImage(config);
}
// The qa05's flash without the firmware: its SPI controller.
void BlankSoc(emu::QuarnControllerConfig& c) { c.blankNvm = true; }
// A qa08 microcode module of the flash module's size: three sections
// behind the pointer words, each with its header.
Bytes Qa08Module(uint32_t size) {
  std::vector<uint16_t> words(size / 2, 0);
  auto section = [&](uint32_t kind, uint32_t at, uint32_t header, std::vector<uint16_t> code) {
    words[kind] = static_cast<uint16_t>(at - kind);
    words[at] = static_cast<uint16_t>(header + code.size());
    for (size_t i = 0; i < code.size(); ++i) words[at + header + i] = code[i];
  };
  section(1, 8, 3, {0x1111, 0x2222, 0x3333, 0x4444});
  section(2, 16, 3, {0x5555, 0x6666});
  section(3, 24, 2, {0xA1, 0xA2, 0xA3});
  Bytes bytes(size, 0);
  memcpy(bytes.data(), words.data(), (size / 2) * 2);
  return bytes;
}
// The second generation's PHY-id NVM sits on the I2C engine of port 1.
void Port1(emu::QuarnControllerConfig& c) {
  c.deviceId = QUARN_DEV_QA04_37D0;
  c.port = 1;
}

const std::vector<VanishRow>& Rows() {
  static const std::vector<VanishRow>
      rows =
          {
              // Opening: identification only, and with the admin queue, NVM, flash
              // and traffic.
              {"OpenToIdentify", true, "qa01", nullptr, 0, 1000, false, nullptr,
               [](QuarnVanish& t) { return t.OpenNow(); }, nullptr, nullptr, false, 1},
              {"OpenWithEverything", true, "qa01", nullptr, kAll, 5000, false, nullptr,
               [](QuarnVanish& t) { return t.OpenNow(); }},
              {"OpenBlank", true, "blank", nullptr, kAll, 5000, false, nullptr,
               [](QuarnVanish& t) { return t.OpenNow(); }},

              // The admin queue: a command, the bring-up with its version retries,
              // and the reset of the queue with the wait for the firmware.
              {"AdminCommandOnThePfQueue", false, "qa01", nullptr, kOwnQueue, 260, false, nullptr,
               SendVersionCommand, [](QuarnVanish& t) { return BytesOf(t.desc); }},
              {"AdminCommandOnTheToolsQueue", false, "qa01", nullptr, kTools, 260, false, nullptr,
               SendVersionCommand, [](QuarnVanish& t) { return BytesOf(t.desc); }},
              // An event the firmware posted, received from the PF's queue.
              {"AdminQueueEvent", false, "qa01", nullptr, kOwnQueue, 100, false,
               [](QuarnVanish& t) {
                 AdminQDescriptor posted = {};
                 posted.Opcode = 0x0607;
                 t.quarn->PostEvent(posted);
               },
               [](QuarnVanish& t) {
                 t.desc = {};
                 t.bytes.assign(64, 0);
                 uint32_t pending = 0;
                 VekStatus status = VekReceiveAdminQCmd(t.handle, &t.desc, sizeof(t.desc),
                                                        t.bytes.data(), 64, &pending);
                 t.value = pending;
                 return status;
               },
               [](QuarnVanish& t) {
                 Bytes answer = BytesOf(t.desc);
                 answer.insert(answer.end(), t.bytes.begin(), t.bytes.end());
                 Bytes pending = BytesOf(t.value);
                 answer.insert(answer.end(), pending.begin(), pending.end());
                 return answer;
               }},
              {"AdminQueueBringUp", false, "qa01", nullptr, kOwnQueue, 3600, false,
               [](QuarnVanish& t) { ASSERT_EQ(VekShutdownAdminQ(t.handle), VEK_SUCCESS); },
               [](QuarnVanish& t) { return VekInitializeAdminQ(t.handle, 32); },
               [](QuarnVanish& t) {
                 // Up, with the versions the firmware answered.
                 const QuarnAdminQInfo& aq = t.hw->aq;
                 uint16_t up[] = {t.Iface()->AqUp, aq.fw_maj_ver, aq.fw_min_ver, aq.api_maj_ver,
                                  aq.api_min_ver};
                 return BytesOf(up);
               }},
              {"AdminQueueReset", false, "qa01", nullptr, kOwnQueue, 70000, false, nullptr,
               [](QuarnVanish& t) { return _VekQuarnResetAdminQ(t.handle); }},

              // Resets and their waits.
              {"PfReset", false, "qa01", nullptr, kOwnQueue, 130000, false, nullptr,
               [](QuarnVanish& t) { return VekResetAdapter(t.handle); }},
              {"EmpReset", false, "qa01", nullptr, kOwnQueue, 70000, false, nullptr,
               [](QuarnVanish& t) { return VekResetAdapterEx(t.handle, 4); }},
              {"GlobalReset", false, "qa01", nullptr, kOwnQueue, 67000, false, nullptr,
               [](QuarnVanish& t) { return VekResetAdapterEx(t.handle, 5); }},
              {"CoreReset", false, "qa01", nullptr, kOwnQueue, 67000, false, nullptr,
               [](QuarnVanish& t) { return VekResetAdapterEx(t.handle, 6); }},

              // The alternate RAM of partitioned mode, with the core reset it takes.
              {"PartitionedModeAlternateRam", false, "qa01", NoResetBusy, kOwnQueue, 7000, false,
               [](QuarnVanish& t) {
                 t.quarn->SetReg(0x1C0AB4, 2);   // two PFs
                 t.quarn->SetReg(0xBE4C0, 0x2);  // partitioned mode on
               },
               [](QuarnVanish& t) {
                 return quarn_init_mfp_altram(t.hw, 1) == QUARN_SUCCESS ? VEK_SUCCESS
                                                                        : VEK_HARDWARE_FAILURE;
               }},

              // Shadow RAM and NVM through the firmware.
              {"ShadowRamWordOnThePfQueue", false, "qa01", nullptr, kOwnQueue, 2000, true, nullptr,
               [](QuarnVanish& t) { return VekWriteEeprom16(t.handle, 0x11, 0xA55A); }, FlashOf},
              {"ShadowRamWordOnTheToolsQueue", false, "qa01", nullptr, kTools, 2000, true, nullptr,
               [](QuarnVanish& t) { return VekWriteEeprom16(t.handle, 0x11, 0xA55A); }, FlashOf},
              {"ShadowRamChecksumUpdate", false, "qa01", nullptr, kOwnQueue, 5000, true,
               [](QuarnVanish& t) { t.quarn->SetSrWord(0x11, 0x1357); },
               [](QuarnVanish& t) { return VekUpdateEepromChecksum(t.handle); }, FlashOf},
              {"ShadowRamRead", false, "qa01", nullptr, kOwnQueue, 5000, false,
               [](QuarnVanish& t) { t.words.assign(0x8000, 0); },
               [](QuarnVanish& t) {
                 return VekReadEepromBuffer16(t.handle, 0, 0x8000, t.words.data());
               },
               WordsRead},
              {"ShadowRamImage", false, "qa01", nullptr, kOwnQueue, 60000, true,
               [](QuarnVanish& t) {
                 t.words.assign(0x8000, 0);
                 ASSERT_EQ(VekReadEepromBuffer16(t.handle, 0, 0x8000, t.words.data()), VEK_SUCCESS);
                 t.words[0x11] ^= 0x5A5A;
               },
               [](QuarnVanish& t) {
                 return VekWriteSharedEepromImage(t.handle, t.words.data(), 0x8000, 1, 0, nullptr);
               },
               FlashOf},
              {"ETrackId", false, "qa01", nullptr, kOwnQueue, 5000, true, nullptr,
               [](QuarnVanish& t) { return VekWriteETrackId(t.handle, 0x80005678); }, FlashOf},
              {"MacAddressByIndex", false, "qa01", nullptr, kOwnQueue, 5000, true, nullptr,
               [](QuarnVanish& t) {
                 uint8_t address[6] = {0x00, 0xA0, 0x7A, 0x55, 0x66, 0x77};
                 return VekWriteMacAddressToEepromByIndex(t.handle, 4, address, 0);
               },
               FlashOf},
              {"FlashModuleUpdate", false, "qa01", nullptr, kOwnQueue, 60000, true,
               [](QuarnVanish& t) {
                 ReadModule7(t);
                 t.bytes.assign(t.bytes.size(), 0x5A);
               },
               [](QuarnVanish& t) {
                 return VekUpdateFlashModule(t.handle, 7, t.bytes.data(),
                                             static_cast<uint32_t>(t.bytes.size()));
               },
               FlashOf},
              {"FlashModuleRead", false, "qa01", nullptr, kOwnQueue, 60000, false, ReadModule7,
               [](QuarnVanish& t) {
                 return VekReadFlashModule(t.handle, 7, 0, t.bytes.data(),
                                           static_cast<uint32_t>(t.bytes.size()));
               },
               BytesRead},
              {"StructuredImageUpdate", false, "qa01", nullptr, kOwnQueue, 600000, true,
               [](QuarnVanish& t) {
                 emu::QuarnImageConfig config;
                 config.fill = 9;
                 t.bytes = emu::BuildQuarnImage(config);
               },
               [](QuarnVanish& t) {
                 return VekWriteSharedFlashImageEx(
                     t.handle, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()), 0, vanish::Progress);
               },
               FlashOf, nullptr, true},

              {"FlatImageUpdate", false, "qa01", Qa04Flat, kOwnQueue, 600000, true,
               [](QuarnVanish& t) { t.bytes = SecondImage(true); },
               [](QuarnVanish& t) {
                 return VekWriteSharedFlashImageEx(
                     t.handle, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()), 0, vanish::Progress);
               },
               FlashOf, nullptr, true},
              // Structured to flat: the transition firmware first, then the
              // firmware's rearrangement of the NVM, then the image.
              {"TransitionToFlat", false, "qa01", Qa04Structured, kOwnQueue, 900000, true,
               [](QuarnVanish& t) { t.bytes = SecondImage(true); },
               [](QuarnVanish& t) {
                 return VekWriteSharedFlashImageEx(
                     t.handle, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()), 0, vanish::Progress);
               },
               FlashOf, nullptr, true},
              {"OemPostUpdate", false, "qa01", nullptr, kOwnQueue, 300, false, nullptr,
               [](QuarnVanish& t) { return VekRunOemPostUpdate(t.handle); }},

              // The flash without the firmware: a blank NVM, a debug firmware.
              {"BlankFlashWord", false, "blank", nullptr, kOwnQueue, 2000, true, nullptr,
               [](QuarnVanish& t) { return VekWriteFlash16(t.handle, 0x100, 0x1234); }, FlashOf},
              {"BlankFlashErase", false, "blank", BlankWithImage, kOwnQueue, 401000, true, nullptr,
               [](QuarnVanish& t) { return VekEraseFlashImage(t.handle); }, FlashOf},
              {"BlankFlashChecksum", false, "blank", BlankWithImage, kOwnQueue, 60000, true,
               [](QuarnVanish& t) { t.quarn->Flash()[0x10022] ^= 0x33; },
               [](QuarnVanish& t) { return VekUpdateEepromChecksum(t.handle); }, FlashOf},
              {"BlankFlashRegion", false, "blank", nullptr, kOwnQueue, 101000, true,
               [](QuarnVanish& t) { t.bytes.assign(256, 0x3C); },
               [](QuarnVanish& t) {
                 return VekWriteFlashRegion(t.handle, t.bytes.data(), 256, 0x100000, vanish::Progress);
               },
               FlashOf, nullptr, true},
              {"BlankSocFlashImage", false, "qa05", BlankSoc, kOwnQueue, 600000, true,
               [](QuarnVanish& t) {
                 emu::QuarnImageConfig config;
                 t.bytes.assign(0x10000, 0);
                 for (size_t i = 0; i < t.bytes.size(); ++i)
                   t.bytes[i] = static_cast<uint8_t>(i * 3);
               },
               [](QuarnVanish& t) {
                 return VekWriteFlashImageEx(t.handle, t.bytes.data(),
                                             static_cast<uint32_t>(t.bytes.size()), 0, vanish::Progress);
               },
               FlashOf, nullptr, true},
              {"DebugFirmwareFlashByte", false, "debug-firmware", nullptr, kOwnQueue, 100, true,
               nullptr, [](QuarnVanish& t) { return VekWriteFlash8(t.handle, 0x100, 0x5A); },
               FlashOf},

              // Link.
              {
                  "LinkReset", false, "qa01", nullptr, kAll, 5000, false, nullptr,
                  [](QuarnVanish& t) {
                    LinkSettings settings = {};
                    settings.Size = VEK_LINK_SETTINGS_SIZE;
                    EXPECT_EQ(VekGetLinkSettings(t.handle, &settings), VEK_SUCCESS);
                    return VekResetLink(t.handle, &settings, nullptr);
                  }},
              {"LinkState", false, "qa01", nullptr, kAll, 1000, false, nullptr,
               [](QuarnVanish& t) { return VekGetLinkState(t.handle, &t.state); },
               [](QuarnVanish& t) {
                 // The advertised and FEC modes are reported as far as known.
                 LinkState answered = t.state;
                 answered.Reserved[0] = answered.Reserved[1] = 0;
                 return BytesOf(answered);
               }},
              {"LinkCapabilities", false, "qa01", nullptr, kAll, 2000, false, nullptr,
               [](QuarnVanish& t) { return VekGetLinkCapabilities(t.handle, &t.value); },
               ValueRead},
              {"LinkStateFromRegisters", false, "qa01", nullptr, kTools, 1000, false, nullptr,
               [](QuarnVanish& t) { return VekGetLinkState(t.handle, &t.state); },
               [](QuarnVanish& t) { return BytesOf(t.state); }},
              {"LedBlink", false, "qa01", nullptr, kAll, 2100, false, nullptr,
               [](QuarnVanish& t) { return VekBlinkAdapterLeds(t.handle, 2, 100); }},
              // The qa07's LED is the one of its link mode.
              {"ExternalPhyLedBlink", false, "qa07", nullptr, kAll, 2100, false,
               [](QuarnVanish& t) {
                 t.hw->func_caps.mdio_port_num = t.quarn->config.port;
                 emu::Clause45Phy& phy = t.layer->tenGig->regs;
                 phy.Set(30, 0xC430, 0x0000);
                 phy.Set(30, 0xC431, 0x0040);
                 phy.Set(30, 0xC432, 0x0000);
               },
               [](QuarnVanish& t) { return VekBlinkAdapterLeds(t.handle, 2, 100); }},
              // Offloads: the MAC's frame checks through the firmware, time sync
              // and receive-side scaling in registers.
              {"OffloadMacConfig", false, "qa01", nullptr, kAll, 600, false, nullptr,
               [](QuarnVanish& t) {
                 return VekSetOffloadMode(t.handle, VekGetOffloadMode(t.handle) | 0x1);
               }},
              {"OffloadTimeSyncAndRss", false, "qa01", nullptr, kAll, 600, false, nullptr,
               [](QuarnVanish& t) {
                 return VekSetOffloadMode(t.handle, VekGetOffloadMode(t.handle) | 0x01010000u);
               }},
              {"RegisterWindowProbe", false, "qa01", nullptr, kTools, 4000, false, nullptr,
               [](QuarnVanish& t) { return _VekQuarnTestRegisterAccess(t.handle); }},
              {"MacLoopback", false, "qa01", nullptr, kAll, 2000, false, nullptr,
               [](QuarnVanish& t) { return Done(_VekQuarnSetLoopbackMode(t.handle, 1)); }},

              // Test traffic.
              {"AdapterStart", false, "qa01", nullptr, kAll, 5000, false, nullptr,
               [](QuarnVanish& t) { return VekStartAdapter(t.handle); }},
              {"AdapterStop", false, "qa01", nullptr, kAll, 5000, false,
               [](QuarnVanish& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
               [](QuarnVanish& t) { return VekStopAdapter(t.handle); }},
              {"TransmitAndConfirm", false, "qa01", nullptr, kAll, 1000, true,
               [](QuarnVanish& t) {
                 ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
                 t.bytes.assign(128, 0x11);
               },
               [](QuarnVanish& t) {
                 return VekTransmitDataOnQueueAndConfirm(t.handle, 0, t.bytes.data(), 128, 10,
                                                         nullptr);
               },
               // The ring as the device wrote it back (done bits and all).
               [](QuarnVanish& t) {
                 const QuarnTxControlStructure& r = t.Iface()->TxControl[0];
                 auto helper = emu::HelperDriverModel::Of(t.Platform());
                 const uint8_t* ring =
                     helper->pool->At(r.RingPhysical - helper->poolBase, 16 * r.Count);
                 return ring != nullptr ? Bytes(ring, ring + 16 * r.Count) : Bytes();
               }},
              {"ReceiveFromTheLoopback", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) {
                 ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS);
                 ASSERT_EQ(_VekQuarnSetLoopbackMode(t.handle, 1), 1);
                 Bytes frame(128, 0x21);
                 ASSERT_EQ(
                     VekTransmitDataOnQueueAndConfirm(t.handle, 0, frame.data(), 128, 10, nullptr),
                     VEK_SUCCESS);
               },
               [](QuarnVanish& t) {
                 t.bytes.assign(2048, 0);
                 uint32_t size = 2048;
                 uint32_t receiveStatus = 0;
                 VekStatus status =
                     VekReceiveDataOnQueue(t.handle, 0, t.bytes.data(), &size, &receiveStatus);
                 t.bytes.resize(size < 2048 ? size : 2048);
                 t.value = receiveStatus;
                 return status;
               },
               [](QuarnVanish& t) {
                 Bytes answer = t.bytes;
                 Bytes receiveStatus = BytesOf(t.value);
                 answer.insert(answer.end(), receiveStatus.begin(), receiveStatus.end());
                 return answer;
               }},
              {"QueueEnable", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
               [](QuarnVanish& t) { return _VekQuarnEnableQueue(t.handle, 3, 1); }},
              {"QueueDisable", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
               [](QuarnVanish& t) { return _VekQuarnDisableQueue(t.handle, 0, 1); }},
              {"Statistics", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) { ASSERT_EQ(VekStartAdapter(t.handle), VEK_SUCCESS); },
               [](QuarnVanish& t) { return VekUpdateTxRxStatistics(t.handle, 1, 1); }},

              // External PHYs and the buses to them.
              {"Qa08PhyReset", false, "qa08", nullptr, kTools, 5000, false, nullptr,
               [](QuarnVanish& t) { return _VekQuarnQa08ResetPhy(t.handle); }},
              {"Qa08MicrocodeUpload", false, "qa08", nullptr, kTools, 60000, true,
               [](QuarnVanish& t) {
                 uint32_t size = 0;
                 ASSERT_EQ(VekGetFlashModuleSize(t.handle, 9, &size), VEK_SUCCESS);
                 t.bytes = Qa08Module(size);
                 t.hw->func_caps.mdio_port_num = t.quarn->config.port;
               },
               [](QuarnVanish& t) {
                 return _VekQuarnQa08UploadFirmwareModule(
                     t.handle, 3, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()), nullptr);
               },
               [](QuarnVanish& t) {
                 const std::vector<uint16_t>& ram = t.layer->qa08->qa09Ram;
                 return Bytes(reinterpret_cast<const uint8_t*>(ram.data()),
                              reinterpret_cast<const uint8_t*>(ram.data() + ram.size()));
               }},
              {"Qa08PhyRegister", false, "qa08", nullptr, kTools, 100, false, nullptr,
               [](QuarnVanish& t) {
                 uint16_t value = 0;
                 VekStatus status = VekReadPhyRegister16Ex(t.handle, 0x1F, 0xF404, &value);
                 t.value = value;
                 return status;
               },
               ValueRead},
              {"Qa08EepromImage", false, "qa08", nullptr, kTools, 60000, true,
               [](QuarnVanish& t) { t.bytes.assign(300, 0x3C); },
               [](QuarnVanish& t) {
                 return _VekQuarnQa08WritePhyEepromImage(t.handle, t.bytes.data(), 300, 0, vanish::Progress);
               },
               [](QuarnVanish& t) { return t.layer->qa08->eeprom; }, nullptr, true},
              {"Qa08EepromErase", false, "qa08", nullptr, kTools, 600000, true, nullptr,
               [](QuarnVanish& t) { return _VekQuarnQa08ErasePhyEeprom(t.handle); },
               [](QuarnVanish& t) { return t.layer->qa08->eeprom; }},
              {"Qa08Qa09Command", false, "qa08", nullptr, kTools, 5000, false, nullptr,
               [](QuarnVanish& t) { return _VekQuarnQa08ExecuteQa09Command(t.handle, 2); }},
              {"Qa08Temperature", false, "qa08", nullptr, kTools, 1000, false, nullptr,
               [](QuarnVanish& t) {
                 int8_t degrees = 0;
                 VekStatus status = _VekQuarnQa08GetPhyTemperature(t.handle, &degrees);
                 t.value = static_cast<uint8_t>(degrees);
                 return status;
               },
               ValueRead},
              {"Qa08KrTraining", false, "qa08", nullptr, kTools, 5000, false, nullptr,
               [](QuarnVanish& t) {
                 t.words.assign(39, 0);
                 return _VekQuarnQa08GetKrTrainingLogs(t.handle, 0, t.words.data());
               },
               WordsRead},
              {"Qa07PhyFlashErase", false, "qa07", nullptr, kTools, 60000, true, nullptr,
               [](QuarnVanish& t) { return _VekQuarnErasePhyFlash(t.handle); },
               [](QuarnVanish& t) { return t.layer->tenGig->flash.array.bytes; }},
              {"Qa07PhyFlashImage", false, "qa07", nullptr, kTools, 60000, true,
               [](QuarnVanish& t) { t.bytes.assign(512, 0x6B); },
               [](QuarnVanish& t) {
                 return _VekQuarnWritePhyFlashImage(t.handle, t.bytes.data(), 512, 1, nullptr);
               },
               [](QuarnVanish& t) { return t.layer->tenGig->flash.array.bytes; }},
              {"Qa07PhyReset", false, "qa07", nullptr, kTools, 5000, false, nullptr,
               [](QuarnVanish& t) { return _VekAquantiaQuarnResetPhy(t.handle); }},
              {"CortinaRegister", false, "second-37d3", nullptr, kTools, 1000, true, nullptr,
               [](QuarnVanish& t) {
                 return _VekQuarnWriteI2CCombined(t.handle, 0x0010, 0x1234, 0xBE);
               },
               [](QuarnVanish& t) { return BytesOf(t.layer->i2cPhy->regs[0x0010]); }},
              {"CortinaEepromImage", false, "second-37d3", nullptr, kTools, 60000, true,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnCortinaDetectI2CPhyEeprom(t.handle), VEK_SUCCESS);
                 t.bytes.assign(16, 0x77);
               },
               [](QuarnVanish& t) {
                 return _VekQuarnCortinaWritePhyEepromImage(t.handle, t.bytes.data(), 16, 0,
                                                            vanish::Progress);
               },
               [](QuarnVanish& t) { return t.layer->i2cPhy->eeprom; }, nullptr, true},
              {"CortinaEepromRead", false, "second-37d3", nullptr, kTools, 60000, false,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnCortinaDetectI2CPhyEeprom(t.handle), VEK_SUCCESS);
                 t.layer->i2cPhy->eeprom.assign(t.layer->i2cPhy->eeprom.size(), 0x5C);
                 t.bytes.assign(16, 0);
               },
               [](QuarnVanish& t) {
                 return _VekQuarnCortinaReadPhyEepromImage(t.handle, t.bytes.data(), 16, vanish::Progress);
               },
               BytesRead, nullptr, true},
              {"Qa07PhyFirmwareVersion", false, "qa07", nullptr, kTools, 2000, false, nullptr,
               [](QuarnVanish& t) {
                 PhyFirmwareVersionRecord version = {};
                 VekStatus status = _VekQuarnQa07GetPhyFirmwareVersionEx(t.handle, 0, &version);
                 t.bytes = BytesOf(version);
                 return status;
               },
               BytesRead},
              {"PhyIdNvmImage", false, "second", Port1, kTools, 10000, true,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnIsPhyIdNvmSupported(t.handle), 1);
                 t.bytes.assign(256, 0x42);
               },
               [](QuarnVanish& t) {
                 return _VekQuarnWritePhyIdNvmImage(t.handle, t.bytes.data(), 256, vanish::Progress);
               },
               [](QuarnVanish& t) { return t.layer->phyIdNvm; }, nullptr, true},
              {"SidebandWrite", false, "second-37d1", nullptr, kTools, 100, true, nullptr,
               [](QuarnVanish& t) {
                 return _VekQuarnWriteSBRyvelRegister32(t.handle, 0x1234, 5, 7);
               },
               [](QuarnVanish& t) {
                 Bytes space;
                 for (const auto& [key, v] : t.layer->sidebandSpace) {
                   Bytes k = BytesOf(key), w = BytesOf(v);
                   space.insert(space.end(), k.begin(), k.end());
                   space.insert(space.end(), w.begin(), w.end());
                 }
                 return space;
               }},
              {"SidebandRead", false, "second-37d1", nullptr, kTools, 100, false,
               [](QuarnVanish& t) { t.layer->sidebandSpace[(5u << 20) | 0x1234] = 0x600DF00D; },
               [](QuarnVanish& t) {
                 return _VekQuarnReadSBRyvelRegister32(t.handle, 0x1234, 5, &t.value);
               },
               ValueRead},
              {"ModuleEepromByte", false, "qa01", nullptr, kTools, 1000, false, nullptr,
               [](QuarnVanish& t) {
                 uint8_t byte = 0;
                 VekStatus status = _VekQuarnReadI2CEeprom8(t.handle, 0x05, &byte);
                 t.value = byte;
                 return status;
               },
               ValueRead},

              // The identity of the adapter, its MAC address and a PHY register.
              {"MacAddressRead", false, "qa01", nullptr, kAll, 1000, false, nullptr,
               [](QuarnVanish& t) {
                 t.bytes.assign(6, 0);
                 return VekReadAdapterMacAddress(t.handle, t.bytes.data());
               },
               BytesRead},
              {"MacAddressReadOnTheToolsQueue", false, "qa01", nullptr, kTools, 1000, false,
               nullptr,
               [](QuarnVanish& t) {
                 t.bytes.assign(6, 0);
                 return VekReadAdapterMacAddress(t.handle, t.bytes.data());
               },
               BytesRead},
              {"MacAddressFromTheShadowRam", false, "qa01", nullptr, kOwnQueue, 2000, false,
               nullptr,
               [](QuarnVanish& t) {
                 t.bytes.assign(6, 0);
                 return VekReadMacAddressFromEeprom(t.handle, 0, t.bytes.data());
               },
               BytesRead},
              {"PhyRegister", false, "qa07", nullptr, kAll, 1000, false, nullptr,
               [](QuarnVanish& t) {
                 uint16_t value = 0;
                 VekStatus status = VekReadPhyRegister16(t.handle, 2, &value);
                 t.value = value;
                 return status;
               },
               ValueRead},
              {"PhyId", false, "qa07", nullptr, kAll, 1000, false, nullptr,
               [](QuarnVanish& t) { return VekGetPhyId(t.handle, &t.value); }, ValueRead},
              {"FirmwareVersion", false, "qa01", nullptr, kTools, 1000, false, nullptr,
               [](QuarnVanish& t) {
                 char text[64] = {};
                 VekStatus status = VekGetFirmwareVersion(t.handle, text);
                 t.bytes.assign(text, text + sizeof(text));
                 return status;
               },
               BytesRead},

              // Virtual functions.
              {"VfWithItsQueue", false, "qa01", nullptr, kAll, 5000, false, nullptr,
               [](QuarnVanish& t) { return _VekQuarnVfInitializeAdapter(t.handle, 1, &t.vf, 1); },
               nullptr, [](QuarnVanish& t) { t.ReleaseVf(); }},
              {"VfQueueEnable", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnVfInitializeAdapter(t.handle, 1, &t.vf, 0), VEK_SUCCESS);
                 ASSERT_EQ(_VekQuarnVfAllocateTransmitResourcesPerQueue(t.vf, 64, 0, 0),
                           VEK_SUCCESS);
               },
               [](QuarnVanish& t) { return _VekQuarnVfEnableQueue(t.vf, 0, 1); }, nullptr,
               [](QuarnVanish& t) { t.ReleaseVf(); }},
              {"MessageFromVf", false, "qa01", nullptr, kAll, 200, false,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnVfInitializeAdapter(t.handle, 1, &t.vf, 0), VEK_SUCCESS);
                 AdminQDescriptor event = {};
                 event.Opcode = 0x0801;
                 event.CookieHigh = 1;
                 t.quarn->PostEvent(event, {9, 8, 7});
               },
               [](QuarnVanish& t) {
                 t.bytes.assign(16, 0);
                 uint16_t length = 16;
                 VekStatus status =
                     _VekQuarnVfReceiveMessageFromVf(t.handle, t.bytes.data(), &length);
                 t.bytes.resize(length < 16 ? length : 16);
                 return status;
               },
               BytesRead, [](QuarnVanish& t) { t.ReleaseVf(); }},
              {"MessageToVf", false, "qa01", nullptr, kAll, 1000, false,
               [](QuarnVanish& t) {
                 ASSERT_EQ(_VekQuarnVfInitializeAdapter(t.handle, 1, &t.vf, 0), VEK_SUCCESS);
               },
               [](QuarnVanish& t) {
                 uint8_t message[4] = {1, 2, 3, 4};
                 return _VekQuarnVfSendMessageToVf(t.handle, 1, message, sizeof(message));
               },
               [](QuarnVanish& t) { return BytesOf(t.layer->vfMessages.size()); },
               [](QuarnVanish& t) { t.ReleaseVf(); }},
          };
  return rows;
}

// The identity reads of each generation the presets cover (the discrete
// part and the SoC's function, whose NVM keeps no part number): the answer is what counts, so a
// success that answers what the device that stays answered stands.
const std::vector<VanishRow>& IdentityRows() {
  static const std::vector<VanishRow> rows = [] {
    std::vector<VanishRow> all;
    const struct {
      const char* name;
      VekStatus (*call)(VekAdapterHandle);
    } reads[] = {
        {"MacAddress", [](VekAdapterHandle h) { return vanish::MacAddressRead(h); }},
        {"PartNumber", [](VekAdapterHandle h) { return vanish::PartNumberRead(h); }},
        {"EepromSize", [](VekAdapterHandle h) { return vanish::EepromSizeRead(h); }},
        {"EepromWord", [](VekAdapterHandle h) { return vanish::EepromWordRead(h); }},
    };
    static std::deque<std::string> names;
    for (const char* preset : {"qa01", "qa05"}) {
      for (const auto& read : reads) {
        // The SoC's NVM keeps no part number.
        if (strcmp(preset, "qa05") == 0 && strcmp(read.name, "PartNumber") == 0) continue;
        names.push_back(std::string("Identity") + read.name + "On" + preset);
        VanishRow row = {
            names.back().c_str(),
            false,
            preset,
            nullptr,
            kTools,
            5000,
            true,
            nullptr,
            [call = read.call](QuarnVanish& t) {
              vanish::gAnswer.clear();
              return call(t.handle);
            },
            [](QuarnVanish&) { return Bytes(vanish::gAnswer.begin(), vanish::gAnswer.end()); },
            nullptr};
        row.removedToo = true;
        all.push_back(row);
      }
    }
    return all;
  }();
  return rows;
}

std::vector<const VanishRow*> AllRows() {
  std::vector<const VanishRow*> all;
  for (const VanishRow& row : Rows()) all.push_back(&row);
  for (const VanishRow& row : IdentityRows()) all.push_back(&row);
  return all;
}

TEST_P(QuarnVanish, EveryCutEndsWithAnErrorOrTheWorkDone) {
  const VanishRow& row = *GetParam();

  // The same call on a twin that stays: the accesses it makes and what it
  // leaves in the device (or answers).
  Start(row);
  if (HasFatalFailure()) return;
  uint64_t before = 0;
  beforeCall = [&] { before = Accesses(); };
  if (!row.opens) beforeCall();
  ASSERT_EQ(row.call(*this), VEK_SUCCESS) << "the operation works while the device is there";
  const uint64_t span = Accesses() - before;
  const Bytes expected = row.taken ? row.taken(*this) : Bytes();
  if (row.finish) row.finish(*this);

  for (const vanish::Cut& cut : vanish::Cuts(span, row.progress, row.removedToo)) {
    if (cut.kind == vanish::Cut::Kind::kAtAccess && cut.value + row.frameworkTail > span) continue;
    SCOPED_TRACE(vanish::CutName(cut) + " of " + std::to_string(span) + " accesses");
    Start(row);
    if (HasFatalFailure()) return;
    // The device's function exists once the platform is up (for an opening
    // row, inside the open).
    emu::NicFunction* fn = nullptr;
    uint64_t goneBefore = 0;
    uint64_t startUs = 0;
    beforeCall = [&] {
      fn = quarn->function.get();
      goneBefore = fn->accessesWhileGone;
      vanish::ArmCut(*fn, cut, Accesses());
      startUs = NowUs();
    };
    if (!row.opens) beforeCall();
    const VekStatus status = row.call(*this);
    const uint64_t spentMs = (NowUs() - startUs) / 1000;
    const bool shownDone = status == VEK_SUCCESS && row.shows && row.taken(*this) == expected;
    ASSERT_NE(fn, nullptr);
    EXPECT_TRUE(vanish::Accepted(status != VEK_SUCCESS, *fn, goneBefore, shownDone))
        << "reported done (status 0x" << std::hex << status << std::dec << "), but "
        << fn->accessesWhileGone - goneBefore << " of its accesses found the device gone";
    EXPECT_LE(spentMs, row.boundMs) << "waited beyond the operation's own time-out";
    if (row.finish) row.finish(*this);
    if (row.opens && status != VEK_SUCCESS) {
      // A failed open hands out the record it made, for the caller to
      // release.
      if (handle != nullptr) {
        EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
      }
      handle = nullptr;
      ExpectReleased();
      continue;
    }
    // What the library took it has given back, with the one exception the
    // design makes: while the firmware has not taken the PHY back (its debug
    // mode could not be switched off), the NVM ownership stays with the
    // PHY's holder. Both go with the adapter.
    if (status == VEK_SUCCESS) {
      EXPECT_EQ(handle->PhyInterfaceOwned, baseline.phyInterfaceOwned) << "PHY interface";
    }
    if (handle->PhyInterfaceOwned == baseline.phyInterfaceOwned) ExpectNoOwnershipHeld();
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    handle = nullptr;
    hw = nullptr;
    ExpectReleased();
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, QuarnVanish, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<const VanishRow*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace vektest
