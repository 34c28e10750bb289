// A controller that falls off the bus in the middle of module 3's long
// operations: image and EEPROM writes, flash erases and writes, NVM module
// updates, resets and their waits, link waits, PHY, two-wire and side-band
// polls, firmware commands, mailboxes, the VF, the bypass controller and
// test traffic, on a board of each generation. The device goes before the
// call, at the call's first access, midway through its accesses and, for
// writes, near their end. Every run must fail, within the operation's own
// time-out in virtual time, and the library must hold nothing once the
// adapter is released; what the device held when it went, the library must
// at least have tried to give back. A second test opens adapters whose
// device is already gone.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/tervo/tervo_combined_image.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "tests/module3/tervo_fixture.h"
#include "vek/src/debug_log.h"
#include <stdlib.h>
#include <stdio.h>

namespace vektest {
namespace {

using emu::TervoCombinedImage;
using emu::TervoGeneration;

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;
constexpr uint32_t kFlash = VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kTxRx = 0x80000000;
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

// When the device goes.
enum class Moment { kBefore, kFirstAccess, kMidway, kNearEnd };

class VanishTest;

struct Row {
  const char* name;  // a test name: letters, digits and underscores
  const char* preset;
  Open open;
  BoardTweak tweak;                            // may be empty
  std::function<void(VanishTest&)> prepare;    // with the device there; may be empty
  std::function<VekStatus(VanishTest&)> call;  // the operation
  uint64_t limitMs;                            // its longest documented wait, and some
  bool write;                                  // has a "near the end" moment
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

  // What the library holds of its own once everything is released.
  void ExpectLibraryHoldsNothing() {
    ExpectNothingHeldInTheLibrary();
    if (nic->dma) {
      EXPECT_EQ(nic->dma->strayAccesses, 0u) << "the device reached memory no longer held";
    }
  }

  // What the device held when it went, the library tried to give back: a
  // write after the fall that clears it.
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
  DroppedWrites dropped;
  std::vector<uint16_t> words;  // a row's EEPROM image
};

// A frame for the traffic rows.
std::vector<uint8_t> Frame(size_t length) {
  std::vector<uint8_t> frame(length);
  for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(0x30 + i * 7);
  return frame;
}

std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
  return bytes;
}

struct Mail {
  uint16_t vf;
  uint16_t words;
  uint32_t data[16];
};

using T = VanishTest;

// The EEPROM's first words as an image to write back.
void KeepImage(T& t) {
  t.words.assign(t.nic->eeprom->words.begin(), t.nic->eeprom->words.begin() + 0x400);
  for (uint32_t w = 0x300; w < 0x340; ++w) t.words[w] ^= 0x5A5A;
}

VekStatus WriteImage(T& t) {
  std::vector<uint16_t> image = t.words;
  return VekWriteEepromImage(t.Target(), image.data(), static_cast<uint32_t>(image.size()), 0,
                             nullptr);
}

VekStatus LinkUp(T& t) {
  LinkState state = {};
  VekStatus status = VekGetLinkState(t.Target(), &state);
  if (status != VEK_SUCCESS) return status;
  // A link reported on a device that no longer answers is a wrong answer:
  // the status must say so.
  return state.LinkEstablished ? VEK_SUCCESS : VEK_ADAPTER_NO_LINK;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // EEPROM words and images.
      {"ta01_eeprom_word_write", "tervo-ta01", Open::kNvm, {}, {},
       [](T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }, 2000, true},
      {"ta02_eeprom_word_write", "tervo-ta02-sfp", Open::kNvm, {}, {},
       [](T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }, 2000, true},
      {"ta02_eeprom_image_write", "tervo-ta02-sfp", Open::kNvm, {}, KeepImage, WriteImage, 5000,
       true},
      {"ta04_eeprom_checksum_flash_update", "tervo-ta04-copper", Open::kNvm, {}, {},
       [](T& t) { return VekUpdateEepromChecksum(t.Target()); }, 110000, true},
      {"ta04_eeprom_image_write", "tervo-ta04-copper", Open::kNvm, {}, KeepImage, WriteImage,
       110000, true},
      {"ta05_eeprom_word_write", "tervo-ta05-copper", Open::kNvm, {}, {},
       [](T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }, 5000, true},
      {"ta05_eeprom_image_write", "tervo-ta05-copper", Open::kNvm, {}, KeepImage, WriteImage,
       20000, true},
      {"ta07_eeprom_word_write", "tervo-ta07-sfp", Open::kNvm, {}, {},
       [](T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }, 5000, true},

      // NIC flash.
      {"ta02_flash_erase_region", "tervo-ta02-sfp", Open::kFlash, {}, {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0x10000, 0x1000); }, 20000, true},
      {"ta02_flash_region_write", "tervo-ta02-sfp", Open::kFlash, {}, {},
       [](T& t) {
         std::vector<uint8_t> bytes = Pattern(0x400);
         return VekWriteFlashRegion(t.Target(), bytes.data(), 0x400, 0x10000, nullptr);
       },
       20000, true},
      {"ta04_flash_erase_region", "tervo-ta04-copper", Open::kFlash, {}, {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0x1000, 0x4800); }, 110000, true},
      {"ta04_flash_erase_image", "tervo-ta04-copper", Open::kFlash, {}, {},
       [](T& t) { return VekEraseFlashImage(t.Target()); }, 110000, true},
      {"ta04_flash_region_write", "tervo-ta04-copper", Open::kFlash, {}, {},
       [](T& t) {
         std::vector<uint8_t> bytes = Pattern(0x400);
         return VekWriteFlashRegion(t.Target(), bytes.data(), 0x400, 0x10000, nullptr);
       },
       110000, true},
      {"ta05_flash_erase_region", "tervo-ta05-copper", Open::kFlash,
       [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; }, {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0, 0x4000); }, 10000, true},
      {"ta05_flash_region_write", "tervo-ta05-copper", Open::kFlash,
       [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; }, {},
       [](T& t) {
         std::vector<uint8_t> bytes = Pattern(0x2000);
         return VekWriteFlashRegion(t.Target(), bytes.data(), 0x2000, 0x20000, nullptr);
       },
       10000, true},
      {"ta05_flash_read", "tervo-ta05-copper", Open::kFlash,
       [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; }, {},
       [](T& t) {
         std::vector<uint32_t> bytes(0x1000);
         return _VekTervoHostIfReadFlashData(t.Target(), 0, 0x4000, bytes.data(), nullptr);
       },
       10000, false},

      // NVM modules and images.
      {"ta04_nvm_module_update", "tervo-ta04-copper", Open::kModules, {}, {},
       [](T& t) {
         std::vector<uint8_t> module(0x1000, 0x5A);
         return _VekTa04UpdateFlashModule(t.Target(), 19, 0, module.data(), 0x1000);
       },
       120000, true},
      {"ta05_nvm_firmware_module_write", "tervo-ta05-copper", Open::kModules, {}, {},
       [](T& t) {
         std::vector<uint8_t> module(0x1000, 0x3C);
         uint32_t size = 0x1000;
         return _VekTa05WriteFlashModule(t.Target(), 19, module.data(), &size);
       },
       20000, true},
      {"ta05_shared_flash_image_write", "tervo-ta05-copper", Open::kModules, {}, {},
       [](T& t) {
         std::vector<uint8_t> bytes = t.image.bytes;
         return VekWriteSharedFlashImageEx(t.Target(), bytes.data(), k2M, 0, nullptr);
       },
       60000, true},

      // Resets, stops and their waits.
      {"ta01_reset", "tervo-ta01", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 5000, false},
      {"ta02_reset", "tervo-ta02-sfp", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 5000, false},
      {"ta04_reset", "tervo-ta04-copper", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 10000, false},
      {"ta05_reset", "tervo-ta05-copper", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 10000, false},
      {"ta06_reset_with_retimer", "tervo-ta06-sfp-retimer", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 10000, false},
      {"ta07_reset", "tervo-ta07-sfp", Open::kPlain, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 10000, false},
      {"ta02_stop", "tervo-ta02-sfp", Open::kPlain, {}, {},
       [](T& t) { return VekStopAdapter(t.Target()); }, 1000, false},
      {"ta05_stop", "tervo-ta05-copper", Open::kPlain, {}, {},
       [](T& t) { return VekStopAdapter(t.Target()); }, 1000, false},
      {"ta04_phy_reset", "tervo-ta04-copper", Open::kPlain, {}, {},
       [](T& t) { return VekResetPhy(t.Target()); }, 5000, false},
      {"ta02_tnx_phy_reset", "tervo-ta02-copper", Open::kPlain, {}, {},
       [](T& t) { return VekResetPhy(t.Target()); }, 5000, false},

      // Link.
      {"ta01_link_state", "tervo-ta01", Open::kPlain, {}, {}, LinkUp, 12000, false},
      {"ta02_link_state", "tervo-ta02-sfp", Open::kPlain, {}, {}, LinkUp, 12000, false},
      {"ta05_link_state", "tervo-ta05-copper", Open::kPlain, {}, {}, LinkUp, 12000, false},
      {"ta07_fw_phy_link_state", "tervo-ta07-fwphy", Open::kPlain, {}, {}, LinkUp, 12000, false},
      {"ta02_multispeed_fiber_link_reset", "tervo-ta02-bypass", Open::kPlain, {}, {},
       [](T& t) {
         LinkState state = {};
         VekStatus status = VekResetLink(t.Target(), nullptr, &state);
         return status != VEK_SUCCESS ? status
                                      : (state.LinkEstablished ? VEK_SUCCESS : VEK_ADAPTER_NO_LINK);
       },
       20000, false},

      // PHY, two-wire bus and side band.
      {"ta04_mdio_read", "tervo-ta04-copper", Open::kPlain, {}, {},
       [](T& t) {
         uint16_t value = 0;
         return VekReadPhyRegister16(t.Target(), 0x2, &value);
       },
       1000, false},
      {"ta02_sfp_byte_read", "tervo-ta02-sfp", Open::kPlain, {}, {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000, false},
      {"ta02_shared_bus_byte_read", "tervo-ta02-shared-i2c", Open::kPlain, {}, {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000, false},
      {"ta01_nl_sfp_byte_read", "tervo-ta01-nl", Open::kPlain, {}, {},
       [](T& t) {
         uint8_t value = 0;
         return VekReadI2CEeprom8(t.Target(), 0, &value);
       },
       5000, false},
      {"ta06_side_band_read", "tervo-ta06-kr", Open::kPlain, {}, {},
       [](T& t) {
         uint32_t value = 0;
         return VekReadSideBandRyvelRegister32(t.Target(), 0x420C, 0, &value);
       },
       1000, false},
      {"ta07_side_band_read", "tervo-ta07-sfp", Open::kPlain, {}, {},
       [](T& t) {
         uint32_t value = 0;
         return VekReadSideBandRyvelRegister32(t.Target(), 0x420C, 0, &value);
       },
       5000, false},
      {"ta06_phy_flash_read", "tervo-ta06-10gt", Open::kPlain,
       [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; }, {},
       [](T& t) {
         std::vector<uint8_t> buffer(2048);
         return _VekTervoReadAquantiaPhyFlashImage(t.Target(), buffer.data(), 2048, nullptr);
       },
       20000, false},

      // Mailboxes and the VF.
      {"ta02_pf_mail_send", "tervo-ta02-sfp", Open::kPfVfs, {}, {},
       [](T& t) {
         Mail mail = {1, 1, {0x1234}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000, false},
      {"ta02_pf_mail_receive", "tervo-ta02-sfp", Open::kPfVfs, {},
       [](T& t) {
         // VF 1 has sent a message.
         t.nic->Set(0x13000 + 0x40, 0x1234);
         t.nic->Set(0x710, t.nic->Get(0x710) | 0x2);
       },
       [](T& t) {
         Mail mail = {1, 1, {}};
         return VekReceiveVirtualMail(t.Target(), &mail);
       },
       6000, false},
      {"ta02_vf_mail_send", "tervo-ta02-sfp", Open::kVf, {}, {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000, false},
      {"ta02_vf_mail_receive", "tervo-ta02-sfp", Open::kVf, {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         ASSERT_EQ(VekSendVirtualMail(t.Target(), &mail), VEK_SUCCESS);  // the PF answers
       },
       [](T& t) {
         Mail reply = {0, 2, {}};
         return VekReceiveVirtualMail(t.Target(), &reply);
       },
       6000, false},
      {"ta02_vf_reset", "tervo-ta02-sfp", Open::kVf, {}, {},
       [](T& t) { return VekResetAdapter(t.Target()); }, 5000, false},
      {"ta02_vf_link_state", "tervo-ta02-sfp", Open::kVf, {}, {}, LinkUp, 12000, false},
      {"ta02_vf_receive_unit", "tervo-ta02-sfp", Open::kVf, {}, {},
       [](T& t) { return VekSetReceiveUnit(t.Target(), 1); }, 2000, false},

      // The bypass controller.
      {"ta02_bypass_set_mode", "tervo-ta02-bypass", Open::kPlain, {}, {},
       [](T& t) { return _VekTervoSetBypassMode(t.Target(), 0, 3); }, 3000, true},
      {"ta02_bypass_get_mode", "tervo-ta02-bypass", Open::kPlain, {}, {},
       [](T& t) {
         uint32_t mode = 0;
         return _VekTervoGetBypassMode(t.Target(), 1, &mode);
       },
       1000, false},
      {"ta04_bypass_watchdog", "tervo-ta04-bypass", Open::kPlain, {}, {},
       [](T& t) { return _VekTervoEnableBypassWatchdogTimer(t.Target(), 1); }, 3000, true},
      {"ta04_bypass_watchdog_settings", "tervo-ta04-bypass", Open::kPlain, {}, {},
       [](T& t) {
         uint8_t enabled = 0;
         uint32_t index = 0;
         return _VekTervoGetBypassWatchdogSettings(t.Target(), &enabled, &index);
       },
       1000, false},
      {"ta02_bypass_clear_log", "tervo-ta02-bypass", Open::kPlain,
       [](emu::TervoBoard& s) {
         // Two used entries at index 0 and 43 behind the log's base.
         for (uint32_t a : {0x10u, 0x10u + 5 * 43}) {
           s.bypass.eeprom[a + 3] = 0x04;
         }
       },
       {}, [](T& t) { return _VekTervoClearBypassLog(t.Target()); }, 20000, true},

      // Offloads.
      {"ta02_flow_director_reinit", "tervo-ta02-sfp", Open::kPlain, {}, {},
       [](T& t) { return _VekTervoSetupFDFilters(t.Target(), 0); }, 1000, false},

      // Test traffic.
      {"ta02_transmit_and_confirm", "tervo-ta02-sfp", Open::kTxRx, {}, {},
       [](T& t) {
         std::vector<uint8_t> frame = Frame(128);
         return VekTransmitDataOnQueueAndConfirm(t.Target(), 0, frame.data(), 128, 100, nullptr);
       },
       1000, false},
      {"ta02_receive", "tervo-ta02-sfp", Open::kTxRx, {}, {},
       [](T& t) {
         std::vector<uint8_t> frame = Frame(128), back(256);
         VekStatus status =
             VekTransmitDataOnQueueAndConfirm(t.Target(), 0, frame.data(), 128, 100, nullptr);
         if (status != VEK_SUCCESS) return status;
         uint32_t size = 256, rx = 0;
         return VekReceiveDataOnQueue(t.Target(), 0, back.data(), &size, &rx);
       },
       1000, false},
      {"ta05_transmit_and_confirm", "tervo-ta05-copper", Open::kTxRx, {}, {},
       [](T& t) {
         std::vector<uint8_t> frame = Frame(128);
         return VekTransmitDataOnQueueAndConfirm(t.Target(), 0, frame.data(), 128, 100, nullptr);
       },
       1000, false},

      // Opening itself.
      {"ta02_open_with_nvm", "tervo-ta02-sfp", Open::kNone, {}, {},
       [](T& t) { return t.Open(kNvm); }, 5000, false},
      {"ta04_open_with_flash", "tervo-ta04-copper", Open::kNone, {}, {},
       [](T& t) { return t.Open(kFlash); }, 10000, false},
      {"ta05_open_with_tx_rx", "tervo-ta05-copper", Open::kNone, {}, {},
       [](T& t) { return t.Open(kTxRx); }, 10000, false},
  };
  return rows;
}

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (const Row& row : Rows()) {
    for (Moment m : {Moment::kBefore, Moment::kFirstAccess, Moment::kMidway, Moment::kNearEnd}) {
      if (m == Moment::kNearEnd && !row.write) continue;
      runs.push_back({&row, m});
    }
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
    ASSERT_GE(accesses, 2u);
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
  FILE* dbg = nullptr;
  if (getenv("VANISH_LOG")) {  // TEMP
    dbg = fopen("/tmp/vtlog/log.txt", "w");
    Global_DebugPrintMask = strtoul(getenv("VANISH_LOG"), nullptr, 0);
    Global_DebugFilePointer = dbg;
    Global_FileDebugPrintEnabled = 1;
  }
  VekStatus status = row.call(*this);
  if (dbg) { Global_DebugPrintMask = 0; Global_DebugFilePointer = nullptr; Global_FileDebugPrintEnabled = 0; fclose(dbg); }
  uint64_t spentMs = (NowUs() - start) / 1000;

  EXPECT_TRUE(Fn().IsOffBus()) << "the device was still there at the end of the call";
  EXPECT_NE(status, VEK_SUCCESS) << "a device that went away reported as done";
  EXPECT_LE(spentMs, row.limitMs) << "the operation waited longer than its time-out";
  if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
    EXPECT_EQ(Record()->Flash.ReadOwnershipHeld, 0) << "flash read ownership kept";
    EXPECT_EQ(Record()->Flash.WriteOwnershipHeld, 0) << "flash write ownership kept";
  }
  ReleaseAll();
  ExpectLibraryHoldsNothing();
  ExpectReleasesAttempted();
}

INSTANTIATE_TEST_SUITE_P(Operations, VanishTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::string(info.param.row->name) + "_" +
                                  MomentName(info.param.moment);
                         });

}  // namespace
}  // namespace vektest
