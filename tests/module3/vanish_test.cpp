// A controller that falls off the bus in the middle of module 3's long
// operations: image and EEPROM writes, flash erases and writes, NVM module
// updates, resets and their waits, link waits, PHY, two-wire and side-band
// polls, firmware commands, mailboxes, the VF, the bypass controller and
// test traffic, on a board of each generation. The device goes before the
// call, at the call's first access, midway through its accesses and, for
// writes, near their end. Every run must fail within the operation's own
// time-out in virtual time; only a run in which the device had taken all of
// the operation before it went may report it done, and the model must then
// hold it. Once the adapter is released the library holds nothing, and what
// the device held when it went the library at least tried to give back.
//
// A second test opens adapters whose device is already gone.

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/tervo/tervo_combined_image.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using emu::TervoCombinedImage;
using emu::TervoGeneration;

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;
constexpr uint32_t kFlash = VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kTxRx = VEK_ADAPTER_INIT_TX_RX;
constexpr uint32_t k2M = 0x200000;

// How a row's adapter is opened before its call.
enum class Open {
  kNone,     // not at all: the call opens it
  kPlain,    // identification only
  kNvm,      // with NVM set-up
  kFlash,    // with flash set-up
  kModules,  // with flash set-up over a standard combined image (ta05 on: secured)
  kTxRx,     // with transmit and receive set-up, started, both units on
  kPfVfs,    // the PF with two VFs enabled
  kVf,       // the PF with its VFs enabled and VF 0 opened; calls reach VF 0
};

// Which moments a row has: a call of one or two accesses has no middle.
enum class Shape { kShort, kLong, kWrite };

// When the device goes.
enum class Moment { kBefore, kFirstAccess, kMidway, kNearEnd };

class VanishTest;
using Check = std::function<bool(VanishTest&)>;

struct Row {
  const char* name;  // a test name: letters, digits and underscores
  const char* preset;
  Open open;
  BoardTweak tweak;                            // may be empty
  std::function<void(VanishTest&)> prepare;    // with the device there; may be empty
  std::function<VekStatus(VanishTest&)> call;  // the operation
  uint64_t limitMs;                            // its longest documented wait, and some
  Shape shape;
  Check taken;  // the model holds all the call did; empty: it never may report done
};

struct Run {
  const Row* row;
  Moment moment;
};

const char* MomentName(Moment m) {
  switch (m) {
    case Moment::kBefore:
      return "gone_before";
    case Moment::kFirstAccess:
      return "at_first_access";
    case Moment::kMidway:
      return "midway";
    case Moment::kNearEnd:
      return "near_end";
  }
  return "";
}

void PrintTo(const Run& run, std::ostream* os) {
  *os << run.row->name << "/" << MomentName(run.moment);
}

// Every 32-bit register write the library made after the device went: what
// it tried to give back.
struct DroppedWrites {
  std::shared_ptr<emu::NicFunction> function;
  void (*forward)(volatile void*, uint32_t) = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // register offset, value
};
DroppedWrites* gDropped = nullptr;

void RecordingWrite32(volatile void* address, uint32_t value) {
  DroppedWrites* d = gDropped;
  d->forward(address, value);
  if (!d->function->IsOffBus()) return;
  uint64_t at = reinterpret_cast<uint64_t>(address);
  for (AdapterStructure* a : Global_VekAdapters) {
    if (a == nullptr || a->RegisterWindow == 0) continue;
    if (at >= a->RegisterWindow && at < a->RegisterWindow + 0x40000) {
      d->writes.push_back({static_cast<uint32_t>(at - a->RegisterWindow), value});
      return;
    }
  }
}

class VanishTest : public TervoTest, public ::testing::WithParamInterface<Run> {
 public:
  // Opens the row's adapter the row's way.
  void OpenFor(const Row& row) {
    switch (row.open) {
      case Open::kNone:
        Start(row.preset, row.tweak);
        break;
      case Open::kPlain:
      case Open::kNvm:
      case Open::kFlash:
        Start(row.preset, row.tweak);
        OpenOk(row.open == Open::kNvm ? kNvm : row.open == Open::kFlash ? kFlash : 0);
        break;
      case Open::kModules:
        Start(row.preset, [this, &row](emu::TervoBoard& s) {
          s.flashDetect = s.generation >= TervoGeneration::kTa05 ? 0x1C4 : 0x2700;
          s.flashSecured = true;
          if (row.tweak) row.tweak(s);
          image = TervoCombinedImage::Standard(s.generation, k2M, s.image, s.deviceId);
          s.image = image.ShadowWords(0);
        });
        nic->flash->array.Load(0, image.bytes);
        OpenOk(kFlash);
        break;
      case Open::kTxRx:
        Start(row.preset, row.tweak);
        OpenOk(kTxRx);
        ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
        ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
        ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
        nic->dma->loopbackPlug = true;
        break;
      case Open::kPfVfs:
      case Open::kVf: {
        Start(row.preset, [&row](emu::TervoBoard& s) {
          s.vfFunctions = 2;
          if (row.tweak) row.tweak(s);
        });
        OpenOk();
        ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
        if (row.open == Open::kPfVfs) break;
        std::vector<DeviceLocation> list(2);
        uint32_t n = 2;
        ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list.data(), &n), VEK_SUCCESS);
        ASSERT_EQ(VekInitializeAdapter(list[0], nullptr, &vf, 0x40000000), VEK_SUCCESS);
        break;
      }
    }
    if (HasFatalFailure()) return;
    if (row.prepare) row.prepare(*this);
  }

  // The adapter the row's call is made on.
  VekAdapterHandle Target() { return vf != nullptr ? vf : handle; }
  emu::NicFunction& Fn() { return *nic->function; }

  void ReleaseAll() {
    if (vf != nullptr && VEK_HANDLE_VALID(vf)) {
      EXPECT_EQ(VekReleaseAdapter(vf), 0u);
    }
    vf = nullptr;
    Release();
  }

  // What the device held when it went, the library tried to give back: a
  // write after the fall that clears it (the device took none of them).
  void ExpectReleasesAttempted() {
    auto cleared = [this](uint32_t reg, uint32_t bits) {
      for (const auto& w : dropped.writes)
        if (w.first == reg && (w.second & bits) == 0) return true;
      return false;
    };
    const emu::TervoRegisterMap& m = *nic->map;
    if (nic->smbiHeld) {
      EXPECT_TRUE(cleared(m.swsm, 0x1)) << "the SWSM semaphore was never given back";
    }
    if (nic->swesmbiHeld) {
      EXPECT_TRUE(cleared(m.swsm, 0x2)) << "the SWSM EEPROM bit was never given back";
    }
    for (uint32_t bit = 1; bit != 0 && bit <= nic->swFwSoftware; bit <<= 1) {
      if ((nic->swFwSoftware & bit) == 0) continue;
      EXPECT_TRUE(cleared(m.swFwSync, bit))
          << "SW/FW sync bit 0x" << std::hex << bit << " never given back";
    }
    if (nic->registerSemaphore) {
      EXPECT_TRUE(cleared(m.swFwSync, 0x80000000)) << "the register semaphore was kept";
    }
    if (nic->eepromGrant.Requested()) {
      EXPECT_TRUE(cleared(m.eec, 0x40)) << "the EEPROM request was kept";
    }
    if (nic->i2cGrant.Requested()) {
      EXPECT_TRUE(cleared(0x20, 0x1)) << "the two-wire bus request was kept";
    }
    if (nic->flashGrant.Requested()) {
      EXPECT_TRUE(cleared(m.fla, 0x10)) << "the flash lines were kept";
    }
  }

  void TearDown() override {
    if (gDropped == &dropped) gDropped = nullptr;
    ReleaseAll();
    Stop();
  }

  TervoCombinedImage image{TervoGeneration::kTa05, 0};
  VekAdapterHandle vf = nullptr;
  DeviceLocation vfLocation = {};
  DroppedWrites dropped;
  std::vector<uint16_t> words;  // a row's EEPROM image
};

// Data that no erased byte (0xFF) or all-ones read can pass for.
std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 13 + (i >> 9)) % 255);
  return bytes;
}

std::vector<uint8_t> Frame() { return Pattern(128); }

struct Mail {
  uint16_t vf;
  uint16_t words;
  uint32_t data[16];
};

using T = VanishTest;

// The EEPROM's first words as an image to write back, a block of them changed.
void KeepImage(T& t) {
  t.words.assign(t.nic->eeprom->words.begin(), t.nic->eeprom->words.begin() + 0x400);
  for (uint32_t w = 0x300; w < 0x340; ++w) t.words[w] = static_cast<uint16_t>(0x5A00 | w);
}

VekStatus WriteImage(T& t) {
  std::vector<uint16_t> image = t.words;
  return VekWriteEepromImage(t.Target(), image.data(), static_cast<uint32_t>(image.size()), 0,
                             nullptr);
}

bool ImageTaken(T& t) {
  for (uint32_t w = 0x300; w < 0x340; ++w)
    if (t.nic->eeprom->words[w] != t.words[w]) return false;
  return true;
}

VekStatus WriteWord(T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }
bool WordTaken(T& t) { return t.nic->eeprom->words[0x300] == 0x1234; }

// A link reported on a device that no longer answers is a wrong answer,
// whatever the status.
VekStatus LinkQuery(T& t) {
  LinkState state = {};
  VekStatus status = VekGetLinkState(t.Target(), &state);
  if (t.Fn().IsOffBus()) {
    EXPECT_EQ(state.LinkEstablished, 0u) << "a link on a device that went away";
  }
  return status;
}

VekStatus LinkReset(T& t) {
  LinkState state = {};
  VekStatus status = VekResetLink(t.Target(), nullptr, &state);
  if (t.Fn().IsOffBus()) {
    EXPECT_EQ(state.LinkEstablished, 0u) << "a link on a device that went away";
  }
  return status;
}

Check FlashHolds(uint32_t offset, uint32_t size) {
  return [offset, size](T& t) {
    std::vector<uint8_t> expected = Pattern(size);
    const std::vector<uint8_t>& bytes = t.nic->flash->array.bytes;
    return std::equal(expected.begin(), expected.end(), bytes.begin() + offset);
  };
}

Check FlashErased(uint32_t offset, uint32_t size) {
  return [offset, size](T& t) { return t.nic->flash->array.WasErased(offset, size); };
}

VekStatus WriteRegion(T& t, uint32_t offset, uint32_t size) {
  std::vector<uint8_t> bytes = Pattern(size);
  return VekWriteFlashRegion(t.Target(), bytes.data(), size, offset, nullptr);
}

VekStatus Transmit(T& t) {
  std::vector<uint8_t> frame = Frame();
  return VekTransmitDataOnQueueAndConfirm(t.Target(), 0, frame.data(), 128, 100, nullptr);
}

bool FrameSent(T& t) { return !t.nic->dma->sent.empty() && t.nic->dma->sent.back() == Frame(); }

// An address read from a device that went away is no address, whatever the
// bytes.
VekStatus ReadMac(T& t) {
  uint8_t mac[6] = {};
  return VekReadAdapterMacAddress(t.Target(), mac);
}

VekStatus Reset(T& t) { return VekResetAdapter(t.Target()); }

const std::vector<Row>& Rows() {
  const Shape S = Shape::kShort, L = Shape::kLong, W = Shape::kWrite;
  auto secured = [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; };
  static const std::vector<Row> rows = {
      // EEPROM words and images: bit-banged (ta01, ta02), through the word
      // registers with the ta04 flash update, through the firmware (ta05 on).
      {"ta01_eeprom_word_write", "tervo-ta01", Open::kNvm, {}, {}, WriteWord, 2000, W, WordTaken},
      {"ta02_eeprom_word_write",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       {},
       WriteWord,
       2000,
       W,
       WordTaken},
      {"ta02_eeprom_image_write",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       5000,
       W,
       ImageTaken},
      {"ta02_eeprom_checksum_check",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekValidateEepromChecksum(t.Target()); },
       2000,
       L,
       {}},
      {"ta04_eeprom_checksum_flash_update",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekUpdateEepromChecksum(t.Target()); },
       110000,
       W,
       [](T& t) { return t.nic->flashUpdates > 0; }},
      {"ta04_eeprom_image_write",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       110000,
       W,
       {}},
      {"ta04_eeprom_word_write",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       {},
       WriteWord,
       110000,
       W,
       WordTaken},
      {"ta06_eeprom_word_write",
       "tervo-ta06-10gt",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       W,
       WordTaken},
      {"ta05_eeprom_word_write",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       W,
       WordTaken},
      {"ta05_eeprom_image_write",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       20000,
       W,
       ImageTaken},
      {"ta05_eeprom_checksum_check",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekValidateEepromChecksum(t.Target()); },
       5000,
       L,
       {}},
      {"ta07_eeprom_word_write",
       "tervo-ta07-sfp",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       W,
       WordTaken},

      // NIC flash: bit-banged (ta02), the register set (ta04), the firmware
      // (ta05 on).
      {"ta02_flash_erase_region",
       "tervo-ta02-sfp",
       Open::kFlash,
       {},
       {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0x10000, 0x1000); },
       20000,
       W,
       FlashErased(0x10000, 0x1000)},
      {"ta02_flash_region_write",
       "tervo-ta02-sfp",
       Open::kFlash,
       {},
       {},
       [](T& t) { return WriteRegion(t, 0x10000, 0x1000); },
       20000,
       W,
       FlashHolds(0x10000, 0x1000)},
      {"ta04_flash_erase_region",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0x1000, 0x4800); },
       20000,
       W,
       FlashErased(0x1000, 0x5000)},
      {"ta04_flash_erase_image",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return VekEraseFlashImage(t.Target()); },
       20000,
       W,
       FlashErased(0, k2M)},
      {"ta04_flash_region_write",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return WriteRegion(t, 0x10000, 0x1000); },
       20000,
       W,
       FlashHolds(0x10000, 0x1000)},
      {"ta05_flash_erase_region",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0, 0x4000); },
       10000,
       W,
       FlashErased(0, 0x4000)},
      {"ta05_flash_region_write",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return WriteRegion(t, 0x20000, 0x2000); },
       10000,
       W,
       FlashHolds(0x20000, 0x2000)},
      {"ta05_flash_read",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) {
         std::vector<uint32_t> words(0x1000);
         return _VekTervoHostIfReadFlashData(t.Target(), 0, 0x4000, words.data(), nullptr);
       },
       10000,
       L,
       {}},
      {"ta07_flash_region_write",
       "tervo-ta07-sfp",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return WriteRegion(t, 0x20000, 0x1000); },
       10000,
       W,
       FlashHolds(0x20000, 0x1000)},

      // NVM modules and images.
      {"ta04_nvm_module_update",
       "tervo-ta04-copper",
       Open::kModules,
       {},
       {},
       [](T& t) {
         std::vector<uint8_t> module = Pattern(0x1000);
         return _VekTa04UpdateFlashModule(t.Target(), 19, 0, module.data(), 0x1000);
       },
       120000,
       W,
       {}},
      {"ta05_nvm_firmware_module_write",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       {},
       [](T& t) {
         std::vector<uint8_t> module = Pattern(0x1000);
         uint32_t size = 0x1000;
         return _VekTa05WriteFlashModule(t.Target(), 19, module.data(), &size);
       },
       20000,
       W,
       {}},
      {"ta05_shared_flash_image_write",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       {},
       [](T& t) {
         std::vector<uint8_t> bytes = t.image.bytes;
         return VekWriteSharedFlashImageEx(t.Target(), bytes.data(), k2M, 0, nullptr);
       },
       60000,
       W,
       {}},

      // Resets, stops and their waits.
      {"ta01_reset", "tervo-ta01", Open::kPlain, {}, {}, Reset, 5000, L, {}},
      {"ta02_reset", "tervo-ta02-sfp", Open::kPlain, {}, {}, Reset, 5000, L, {}},
      {"ta04_reset", "tervo-ta04-copper", Open::kPlain, {}, {}, Reset, 10000, L, {}},
      {"ta05_reset", "tervo-ta05-copper", Open::kPlain, {}, {}, Reset, 10000, L, {}},
      {"ta06_reset_with_retimer",
       "tervo-ta06-sfp-retimer",
       Open::kPlain,
       {},
       {},
       Reset,
       10000,
       L,
       {}},
      {"ta07_reset", "tervo-ta07-sfp", Open::kPlain, {}, {}, Reset, 10000, L, {}},
      {"ta02_reset_with_tx_rx", "tervo-ta02-sfp", Open::kTxRx, {}, {}, Reset, 5000, L, {}},
      {"ta02_stop",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekStopAdapter(t.Target()); },
       1000,
       L,
       {}},
      {"ta05_stop",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekStopAdapter(t.Target()); },
       1000,
       L,
       {}},
      {"ta04_phy_reset",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekResetPhy(t.Target()); },
       5000,
       L,
       {}},
      {"ta02_tnx_phy_reset",
       "tervo-ta02-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekResetPhy(t.Target()); },
       5000,
       L,
       {}},

      // Link.
      {"ta01_link_state", "tervo-ta01", Open::kPlain, {}, {}, LinkQuery, 12000, L, {}},
      {"ta02_link_state", "tervo-ta02-sfp", Open::kPlain, {}, {}, LinkQuery, 12000, L, {}},
      {"ta05_link_state", "tervo-ta05-copper", Open::kPlain, {}, {}, LinkQuery, 12000, L, {}},
      {"ta06_10gt_link_state", "tervo-ta06-10gt", Open::kPlain, {}, {}, LinkQuery, 12000, L, {}},
      {"ta07_fw_phy_link_state", "tervo-ta07-fwphy", Open::kPlain, {}, {}, LinkQuery, 12000, L, {}},
      {"ta04_copper_link_reset",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       L,
       {}},
      {"ta05_copper_link_reset",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       L,
       {}},
      {"ta06_10gt_link_reset", "tervo-ta06-10gt", Open::kPlain, {}, {}, LinkReset, 20000, L, {}},
      {"ta07_fw_phy_link_reset", "tervo-ta07-fwphy", Open::kPlain, {}, {}, LinkReset, 20000, L, {}},
      {"ta02_multispeed_fiber_link_reset",
       "tervo-ta02-bypass",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       L,
       {}},
      {"ta02_backplane_link_reset",
       "tervo-ta02-backplane",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       L,
       {}},
      {"ta05_external_loopback",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         LinkSettings settings = {};
         EXPECT_EQ(VekGetLinkSettings(t.Target(), &settings), VEK_SUCCESS);
         settings.LoopbackMode = 4;
         VekStatus status = VekResetLink(t.Target(), &settings, nullptr);
         // The ta05 copper PHY is no type 7: the loopback is made and
         // reported as not available.
         return status == VEK_NOT_IMPLEMENTED ? VEK_SUCCESS : status;
       },
       5000,
       L,
       {}},
      {"ta02_tnx_phy_loopback",
       "tervo-ta02-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         LinkSettings settings = {};
         EXPECT_EQ(VekGetLinkSettings(t.Target(), &settings), VEK_SUCCESS);
         settings.LoopbackMode = 2;
         return VekResetLink(t.Target(), &settings, nullptr);
       },
       10000,
       L,
       {}},

      // PHY, two-wire bus, side band, sensors and counters.
      {"ta04_mdio_read",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint16_t value = 0;
         return VekReadPhyRegister16(t.Target(), 0x2, &value);
       },
       1000,
       L,
       {}},
      {"ta02_sfp_byte_read",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000,
       L,
       {}},
      {"ta02_sfp_byte_write",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekWriteI2CEeprom8(t.Target(), 0x70, 0x5A); },
       5000,
       L,
       {}},
      {"ta02_shared_bus_byte_read",
       "tervo-ta02-shared-i2c",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000,
       L,
       {}},
      {"ta01_nl_sfp_byte_read",
       "tervo-ta01-nl",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000,
       L,
       {}},
      {"ta02_thermal_data",
       "tervo-ta02-sfp",
       Open::kPlain,
       [](emu::TervoBoard& s) {
         s.thermalSensor = true;
         emu::TervoImage image(s.generation);
         image.words = s.image;
         image.cursor = 0x600;
         image.ThermalBlock({{90, 0}, {91, 1}, {92, 2}});
         s.image = image.words;
       },
       {},
       [](T& t) {
         uint8_t data[12] = {};
         return VekReadThermalData(t.Target(), data);
       },
       5000,
       L,
       {}},
      {"ta06_side_band_read",
       "tervo-ta06-kr",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint32_t value = 0;
         return VekReadSideBandRyvelRegister32(t.Target(), 0x420C, 0, &value);
       },
       1000,
       L,
       {}},
      {"ta07_side_band_read",
       "tervo-ta07-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint32_t value = 0;
         return VekReadSideBandRyvelRegister32(t.Target(), 0x420C, 0, &value);
       },
       5000,
       L,
       {}},
      {"ta06_phy_flash_read",
       "tervo-ta06-10gt",
       Open::kPlain,
       [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; },
       {},
       [](T& t) {
         std::vector<uint8_t> buffer(2048);
         return _VekTervoReadAquantiaPhyFlashImage(t.Target(), buffer.data(), 2048, nullptr);
       },
       40000,
       L,
       {}},
      {"ta06_phy_flash_write",
       "tervo-ta06-10gt",
       Open::kPlain,
       [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; },
       {},
       [](T& t) {
         std::vector<uint8_t> image = Pattern(512);
         return VekWritePhyFlashImage(t.Target(), image.data(), 512, 1, nullptr);
       },
       60000,
       W,
       [](T& t) {
         std::vector<uint8_t> expected = Pattern(512);
         const std::vector<uint8_t>& bytes = t.nic->phyNvr->flash.array.bytes;
         return std::equal(expected.begin(), expected.end(), bytes.begin());
       }},
      {"ta02_statistics",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         std::vector<uint8_t> counters(1600);
         return VekGetAdapterStatistics(t.Target(), counters.data(), 1600);
       },
       1000,
       L,
       {}},
      {"ta02_descriptor_cache_read",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint32_t value = 0;
         uint32_t rxWords = _VekTervoInterface(t.Target())->RxDescriptorCacheSize / 4;
         return VekReadDescriptorCache32(t.Target(), rxWords + 6, &value);
       },
       1000,
       S,
       {}},

      {"ta01_mac_address_read", "tervo-ta01", Open::kPlain, {}, {}, ReadMac, 1000, S, {}},
      {"ta02_mac_address_read", "tervo-ta02-sfp", Open::kPlain, {}, {}, ReadMac, 1000, S, {}},
      {"ta05_mac_address_read", "tervo-ta05-copper", Open::kPlain, {}, {}, ReadMac, 1000, S, {}},

      // Firmware commands.
      {"ta05_driver_version",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         int32_t status = tervo_set_fw_drv_ver(_VekTervoHw(t.Target()), 1, 2, 3, 4, 5, "1.2.3");
         return status == TERVO_SUCCESS ? VEK_SUCCESS : VEK_HOST_INTERFACE_COMMAND_FAILURE;
       },
       5000,
       L,
       {}},

      // Mailboxes and the VF.
      {"ta02_pf_mail_send",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       {},
       [](T& t) {
         Mail mail = {1, 1, {0x1234}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000,
       L,
       {}},
      {"ta02_pf_mail_receive",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       [](T& t) {
         // VF 1 has sent a message.
         t.nic->Set(0x13000 + 0x40, 0x1234);
         t.nic->Set(0x710, t.nic->Get(0x710) | 0x2);
       },
       [](T& t) {
         Mail mail = {1, 1, {}};
         return VekReceiveVirtualMail(t.Target(), &mail);
       },
       6000,
       L,
       {}},
      {"ta02_vf_mail_send",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000,
       L,
       {}},
      {"ta02_vf_mail_receive",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         ASSERT_EQ(VekSendVirtualMail(t.Target(), &mail), VEK_SUCCESS);  // the PF answers
       },
       [](T& t) {
         Mail reply = {0, 2, {}};
         return VekReceiveVirtualMail(t.Target(), &reply);
       },
       6000,
       L,
       {}},
      {"ta02_vf_open",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       [](T& t) {
         DeviceLocation list[2] = {};
         uint32_t n = 2;
         ASSERT_EQ(VekScanForEnabledVirtualDevices(t.handle, list, &n), VEK_SUCCESS);
         t.vfLocation = list[0];
       },
       [](T& t) { return VekInitializeAdapter(t.vfLocation, nullptr, &t.vf, 0x40000000); },
       5000,
       L,
       {}},
      {"ta02_vf_reset", "tervo-ta02-sfp", Open::kVf, {}, {}, Reset, 5000, L, {}},
      {"ta02_vf_link_state", "tervo-ta02-sfp", Open::kVf, {}, {}, LinkQuery, 1000, S, {}},
      {"ta04_vf_reset", "tervo-ta04-copper", Open::kVf, {}, {}, Reset, 5000, L, {}},
      {"ta04_vf_link_state", "tervo-ta04-copper", Open::kVf, {}, {}, LinkQuery, 1000, S, {}},
      {"ta04_vf_mail_send",
       "tervo-ta04-copper",
       Open::kVf,
       {},
       {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000,
       L,
       {}},
      {"ta02_vf_receive_unit",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) { return VekSetReceiveUnit(t.Target(), 1); },
       2000,
       L,
       {}},
      {"ta02_vf_transmit_unit",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) { return VekSetTransmitUnit(t.Target(), 1); },
       2000,
       L,
       {}},

      // The bypass controller.
      {"ta02_bypass_set_mode",
       "tervo-ta02-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoSetBypassMode(t.Target(), 0, 3); },
       3000,
       W,
       {}},
      {"ta02_bypass_get_mode",
       "tervo-ta02-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint32_t mode = 0;
         return _VekTervoGetBypassMode(t.Target(), 1, &mode);
       },
       1000,
       L,
       {}},
      {"ta04_bypass_watchdog",
       "tervo-ta04-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoEnableBypassWatchdogTimer(t.Target(), 1); },
       3000,
       W,
       {}},
      {"ta04_bypass_watchdog_settings",
       "tervo-ta04-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint8_t enabled = 0;
         uint32_t index = 0;
         return _VekTervoGetBypassWatchdogSettings(t.Target(), &enabled, &index);
       },
       1000,
       L,
       {}},
      {"ta02_bypass_clear_log",
       "tervo-ta02-bypass",
       Open::kPlain,
       [](emu::TervoBoard& s) {
         // Two used entries, at index 0 and 43 behind the log's base.
         for (uint32_t a : {0x10u, 0x10u + 5 * 43}) s.bypass.eeprom[a + 3] = 0x04;
       },
       {},
       [](T& t) { return _VekTervoClearBypassLog(t.Target()); },
       20000,
       W,
       {}},

      // Offloads.
      {"ta02_flow_director_reinit",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoSetupFDFilters(t.Target(), 0); },
       1000,
       L,
       {}},
      {"ta02_ipsec_setup",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         static std::vector<TervoIpSecSa> table;
         table.assign(1024, TervoIpSecSa{});
         for (uint32_t w = 0; w < 4; ++w) table[0].Key[w] = 0x100 | w;
         table[0].Address[0] = 0x0A000001;
         table[0].Spi = 0x100;
         IpSecParams params = {};
         params.Associations = reinterpret_cast<IpSecAssociation*>(table.data());
         params.TransmitEnable = 1;
         params.ReceiveEnable = 1;
         ASSERT_EQ(VekSetIpSecParams(t.Target(), &params), VEK_SUCCESS);
       },
       [](T& t) { return _VekTervoSetupIpSecOffload(t.Target(), 0, 1); },
       10000,
       L,
       {}},

      // Test traffic.
      {"ta02_transmit_and_confirm",
       "tervo-ta02-sfp",
       Open::kTxRx,
       {},
       {},
       Transmit,
       1000,
       S,
       FrameSent},
      {"ta02_receive",
       "tervo-ta02-sfp",
       Open::kTxRx,
       {},
       {},
       [](T& t) {
         VekStatus status = Transmit(t);
         if (status != VEK_SUCCESS) return status;
         std::vector<uint8_t> back(256);
         uint32_t size = 256, rx = 0;
         status = VekReceiveDataOnQueue(t.Target(), 0, back.data(), &size, &rx);
         if (status == VEK_SUCCESS &&
             (size != 128 || !std::equal(back.begin(), back.begin() + 128, Frame().begin())))
           return VEK_NO_RECEIVE_PENDING;
         return status;
       },
       1000,
       L,
       [](T& t) { return FrameSent(t) && t.nic->dma->framesReceived > 0; }},
      {"ta05_transmit_and_confirm",
       "tervo-ta05-copper",
       Open::kTxRx,
       {},
       {},
       Transmit,
       1000,
       S,
       FrameSent},

      // Opening itself.
      {"ta01_open", "tervo-ta01", Open::kNone, {}, {}, [](T& t) { return t.Open(0); }, 5000, L, {}},
      {"ta02_open_with_nvm",
       "tervo-ta02-sfp",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kNvm); },
       5000,
       L,
       {}},
      {"ta04_open_with_flash",
       "tervo-ta04-copper",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kFlash); },
       10000,
       L,
       {}},
      {"ta05_open_with_tx_rx",
       "tervo-ta05-copper",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kTxRx); },
       10000,
       L,
       {}},
      {"ta07_open_with_flash",
       "tervo-ta07-sfp",
       Open::kNone,
       secured,
       {},
       [](T& t) { return t.Open(kFlash); },
       10000,
       L,
       {}},
  };
  return rows;
}

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (const Row& row : Rows()) {
    runs.push_back({&row, Moment::kBefore});
    runs.push_back({&row, Moment::kFirstAccess});
    if (row.shape != Shape::kShort) runs.push_back({&row, Moment::kMidway});
    if (row.shape == Shape::kWrite) runs.push_back({&row, Moment::kNearEnd});
  }
  return runs;
}

TEST_P(VanishTest, FailsInTimeAndLeavesNothingHeld) {
  const Row& row = *GetParam().row;
  const Moment moment = GetParam().moment;

  // The operation's accesses while the device is there.
  uint64_t accesses = 0;
  if (moment == Moment::kMidway || moment == Moment::kNearEnd) {
    OpenFor(row);
    if (HasFatalFailure()) return;
    uint64_t before = Fn().busAccesses;
    EXPECT_EQ(row.call(*this), VEK_SUCCESS) << "the operation works while the device is there";
    accesses = Fn().busAccesses - before;
    ReleaseAll();
    Stop();
    ASSERT_GE(accesses, 3u);
  }

  OpenFor(row);
  if (HasFatalFailure()) return;
  dropped.function = nic->function;
  dropped.forward = Os().memWrite32;
  gDropped = &dropped;
  Os().memWrite32 = RecordingWrite32;

  uint64_t at = Fn().busAccesses;
  switch (moment) {
    case Moment::kBefore:
      Fn().FallOffBus();
      break;
    case Moment::kFirstAccess:
      // With nothing answered yet, the first access is the device's first.
      if (at == 0)
        Fn().FallOffBus();
      else
        Fn().SetOffBusPoint({.afterAccesses = at});
      break;
    case Moment::kMidway:
      Fn().SetOffBusPoint({.afterAccesses = at + accesses / 2});
      break;
    case Moment::kNearEnd:
      Fn().SetOffBusPoint({.afterAccesses = at + accesses - 1 - accesses / 20});
      break;
  }
  uint64_t start = NowUs();
  VekStatus status = row.call(*this);
  uint64_t spentMs = (NowUs() - start) / 1000;

  EXPECT_TRUE(Fn().IsOffBus()) << "the device was still there at the end of the call";
  if (status == VEK_SUCCESS) {
    EXPECT_TRUE(row.taken && row.taken(*this))
        << "reported as done, but the device went away before it took it all";
  }
  EXPECT_LE(spentMs, row.limitMs) << "the operation waited longer than its time-out";
  if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
    EXPECT_EQ(Record()->Flash.ReadOwnershipHeld, 0) << "flash read ownership kept";
    EXPECT_EQ(Record()->Flash.WriteOwnershipHeld, 0) << "flash write ownership kept";
  }
  ReleaseAll();
  ExpectNothingHeldInTheLibrary();
  if (nic->dma) {
    EXPECT_EQ(nic->dma->strayAccesses, 0u) << "the device reached memory no longer held";
  }
  ExpectReleasesAttempted();
}

INSTANTIATE_TEST_SUITE_P(Operations, VanishTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.row->name) + "_" +
                                  MomentName(info.param.moment);
                         });

// An adapter whose device went away before it was opened does not open: the
// configuration space reads all ones, so no module knows the device. The
// handle left to the caller is no handle, and what a caller then asks of it
// (the MAC address, the link) fails.
struct GoneBoard {
  const char* name;
  const char* preset;
  uint32_t flags;
};

void PrintTo(const GoneBoard& b, std::ostream* os) { *os << b.name; }

class OpenGoneTest : public TervoTest, public ::testing::WithParamInterface<GoneBoard> {};

TEST_P(OpenGoneTest, DoesNotOpen) {
  Start(GetParam().preset);
  nic->function->FallOffBus();
  EXPECT_EQ(Open(GetParam().flags), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  uint8_t mac[6] = {};
  EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_INVALID_ADAPTER_HANDLE);
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(state.LinkEstablished, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, OpenGoneTest,
    ::testing::Values(GoneBoard{"ta01", "tervo-ta01", 0}, GoneBoard{"ta01_nvm", "tervo-ta01", kNvm},
                      GoneBoard{"ta02", "tervo-ta02-sfp", 0},
                      GoneBoard{"ta02_nvm_flash", "tervo-ta02-sfp", kNvm | kFlash},
                      GoneBoard{"ta02_tx_rx", "tervo-ta02-sfp", kTxRx},
                      GoneBoard{"ta02_bypass", "tervo-ta02-bypass", kNvm},
                      GoneBoard{"ta04", "tervo-ta04-copper", 0},
                      GoneBoard{"ta04_nvm_flash", "tervo-ta04-copper", kNvm | kFlash},
                      GoneBoard{"ta04_bypass", "tervo-ta04-bypass", kNvm},
                      GoneBoard{"ta05", "tervo-ta05-copper", 0},
                      GoneBoard{"ta05_nvm_flash", "tervo-ta05-copper", kNvm | kFlash},
                      GoneBoard{"ta06", "tervo-ta06-10gt", kNvm},
                      GoneBoard{"ta07", "tervo-ta07-sfp", 0},
                      GoneBoard{"ta07_tx_rx", "tervo-ta07-sfp", kTxRx},
                      GoneBoard{"vf_as_pf", "tervo-vf-as-pf", 0}),
    [](const ::testing::TestParamInfo<GoneBoard>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vektest
