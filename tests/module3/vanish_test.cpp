// A controller that falls off the bus during module 3's operations: image
// and EEPROM writes, flash erases and writes, NVM module updates, resets and
// their waits, link queries and waits, PHY, two-wire and side-band
// accesses, identity and address reads, firmware commands, mailboxes, the
// VF, the bypass controller and test traffic, on a board of each generation.
// Each row's call is first made on a twin that stays, to count its bus
// accesses; then, on a board prepared afresh each time, the device goes
// before the call, at every one of its accesses (at 10, 50 and 90 % of them
// for a call of more than 400) and, where the call reports progress, at 10,
// 50 and 90 % of it. A run is accepted when the call fails, or when it
// succeeds and the device took all of it: no access of the call found it
// gone, or the model shows the work done. Every run ends within the
// operation's own time-out in virtual time; once the adapter is released
// the library holds nothing, and what the device held when it went the
// library at least tried to give back.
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
#include "tests/support/vanish_matrix.h"

namespace vektest {
namespace {

using emu::TervoCombinedImage;
using emu::TervoGeneration;

// Runs a table of library calls against a device model that disappears in mid-call. Rows() holds
// the table, OpenFor brings a board into the state a row asks for, and the parameterised test
// makes the row's call once undisturbed, to learn its accesses and its answer, and then once per
// cut. In a cut run RecordingWrite32 stands in for the platform's register write and logs into the
// fixture's dropped, which ExpectReleasesAttempted reads after ReleaseAll and before Stop. What a
// row carries from prepare to call to taken lives in the fixture, because the rows themselves are
// shared by all runs.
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

// Whether a row's call reports progress (through vanish::Progress), and so
// is also cut at 10, 50 and 90 % of it.
enum class Progress { kNone, kReports };

class VanishTest;
using Check = std::function<bool(VanishTest&)>;

// A row is plain data plus functions that get the fixture passed in. Empty braces for tweak,
// prepare or taken give an empty std::function, which is tested before it is called; call has no
// such test and must be set. limitMs is compared with the model's clock, not with real time.
struct Row {
  const char* name;  // a test name: letters, digits and underscores
  const char* preset;
  Open open;
  BoardTweak tweak;                            // may be empty
  std::function<void(VanishTest&)> prepare;    // with the device there; may be empty
  std::function<VekStatus(VanishTest&)> call;  // the operation
  uint64_t limitMs;                            // its longest documented wait, and some
  Progress progress;
  Check taken;  // the model holds all the call did, so that a success after the device went
                // may stand; may be empty
  // Cut once more with the device removed instead (it reads 0): the identity
  // reads, whose answer stands when it is the one the device that stays gave.
  bool removedToo = false;
};

// Every 32-bit register write the library made after the device went: what
// it tried to give back.
struct DroppedWrites {
  std::shared_ptr<emu::NicFunction> function;
  void (*forward)(volatile void*, uint32_t) = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // register offset, value
};
// The hook is a plain function pointer without a context argument, so it finds its record through
// this global. It has to point at a record whenever the hook can be called.
DroppedWrites* gDropped = nullptr;

// Replaces the platform's 32-bit register write. The write is forwarded first and the device asked
// afterwards, so a write during which the device goes is recorded too. While the device is present
// nothing is recorded.
void RecordingWrite32(volatile void* address, uint32_t value) {
  DroppedWrites* d = gDropped;
  d->forward(address, value);
  if (!d->function->IsOffBus()) return;
  uint64_t at = reinterpret_cast<uint64_t>(address);
  // Turns the address into a register offset by finding the adapter whose 0x40000-byte window
  // holds it: an address 0x10 above a window's start is stored as 0x10. Empty slots and adapters
  // without a window are passed over, and an address outside all windows is left out.
  for (AdapterStructure* a : Global_VekAdapters) {
    if (a == nullptr || a->RegisterWindow == 0) continue;
    if (at >= a->RegisterWindow && at < a->RegisterWindow + 0x40000) {
      d->writes.push_back({static_cast<uint32_t>(at - a->RegisterWindow), value});
      return;
    }
  }
}

// googletest would otherwise print the parameter as a bare pointer; the name tells which row
// failed.
void PrintTo(const Row* row, std::ostream* os) { *os << row->name; }

// The parameter is a pointer into the static table and not a copy, so rows with their functions
// are not duplicated per test.
class VanishTest : public TervoTest, public ::testing::WithParamInterface<const Row*> {
 public:
  // Opens the row's adapter the row's way.
  void OpenFor(const Row& row) {
    // Open::kNone names the enum although the fixture also has a method Open, because a name in
    // front of :: is looked up without regard to functions.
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
        // The lambda changes the board description before the device is built from it. The row's
        // own tweak runs after the defaults and can override them, and the combined image is made
        // last, from the result.
        Start(row.preset, [this, &row](emu::TervoBoard& s) {
          s.flashDetect = s.generation >= TervoGeneration::kTa05 ? 0x1C4 : 0x2700;
          s.flashSecured = true;
          if (row.tweak) row.tweak(s);
          image = TervoCombinedImage::Standard(s.generation, k2M, s.image, s.deviceId);
          // The EEPROM words are taken from the combined image, so that the EEPROM and the flash
          // loaded below describe the same contents.
          s.image = image.ShadowWords(0);
        });
        // The flash is filled after Start has built the device and before the adapter is opened,
        // so the library finds the image in place during its flash set-up.
        nic->flash->array.Load(0, image.bytes);
        OpenOk(kFlash);
        break;
      case Open::kTxRx:
        Start(row.preset, row.tweak);
        OpenOk(kTxRx);
        // Started first, then receive, then transmit, so that a receiver is running by the time a
        // frame can be sent. The plug brings each sent frame back.
        ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
        ASSERT_EQ(VekSetReceiveUnit(handle, 1), VEK_SUCCESS);
        ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
        nic->dma->loopbackPlug = true;
        break;
      case Open::kPfVfs:
      case Open::kVf: {
        Start(row.preset, [&row](emu::TervoBoard& s) {
          // Set before the row's tweak, which may thus choose another number of VFs.
          s.vfFunctions = 2;
          if (row.tweak) row.tweak(s);
        });
        OpenOk();
        ASSERT_EQ(VekEnableVirtualDevices(handle, 2, 1), VEK_SUCCESS);
        // Rows on the PF stop here. For a VF row the first VF found is opened as well, and Target
        // then hands out its handle instead of the PF's.
        if (row.open == Open::kPfVfs) break;
        std::vector<DeviceLocation> list(2);
        uint32_t n = 2;
        ASSERT_EQ(VekScanForEnabledVirtualDevices(handle, list.data(), &n), VEK_SUCCESS);
        ASSERT_EQ(VekInitializeAdapter(list[0], nullptr, &vf, 0x40000000), VEK_SUCCESS);
        break;
      }
    }
    // An ASSERT in this helper or in a step it calls leaves that function alone, so the failure
    // flag is checked before prepare is run on a half-opened adapter. The test body checks the
    // same flag after OpenFor.
    if (HasFatalFailure()) return;
    if (row.prepare) row.prepare(*this);
  }

  // The adapter the row's call is made on.
  VekAdapterHandle Target() { return vf != nullptr ? vf : handle; }
  emu::NicFunction& Fn() { return *nic->function; }

  void ReleaseAll() {
    // The VF is released before the PF it belongs to. A VF whose opening failed can leave a value
    // that is no valid handle, which the second test filters out. Clearing vf makes a second call
    // harmless, and TearDown does call this again.
    if (vf != nullptr && VEK_HANDLE_VALID(vf)) {
      EXPECT_EQ(VekReleaseAdapter(vf), 0u);
    }
    vf = nullptr;
    Release();
  }

  // What the device held when it went, the library tried to give back: a
  // write after the fall that clears it (the device took none of them).
  void ExpectReleasesAttempted() {
    // Looks for any recorded write to the register with all the given bits at zero. For the first
    // semaphore bit, a write of 0x2 to the register counts and a write of 0x3 does not. Order and
    // number of such writes do not matter.
    auto cleared = [this](uint32_t reg, uint32_t bits) {
      for (const auto& w : dropped.writes)
        if (w.first == reg && (w.second & bits) == 0) return true;
      return false;
    };
    // Register offsets differ between the generations, so they come from the board's own map.
    const emu::TervoRegisterMap& m = *nic->map;
    // Each flag of the model still shows what was held when the device went, since it took no
    // write after that. A flag that is set therefore demands a matching attempt; one that is clear
    // demands nothing.
    if (nic->smbiHeld) {
      EXPECT_TRUE(cleared(m.swsm, 0x1)) << "the SWSM semaphore was never given back";
    }
    if (nic->swesmbiHeld) {
      EXPECT_TRUE(cleared(m.swsm, 0x2)) << "the SWSM EEPROM bit was never given back";
    }
    // Walks the held bits from the lowest up. With 0x5 held it asks for bits 0x1 and 0x4 and skips
    // 0x2. The test for zero ends the loop when bit 31 has been shifted out, where the comparison
    // alone would go on for ever.
    for (uint32_t bit = 1; bit != 0 && bit <= nic->swFwSoftware; bit <<= 1) {
      if ((nic->swFwSoftware & bit) == 0) continue;
      EXPECT_TRUE(cleared(m.swFwSync, bit))
          << "SW/FW sync bit 0x" << std::hex << bit << " never given back";
    }
    if (nic->registerSemaphore) {
      // This semaphore is bit 31 of the same register as the software bits above, so it is looked
      // for under that offset.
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

  // Runs after an early return as well, when the adapters of the current run may still be open.
  // The global is cleared first so that it does not outlive the fixture it points into.
  void TearDown() override {
    if (gDropped == &dropped) gDropped = nullptr;
    ReleaseAll();
    Stop();
  }

  // Kept in the fixture because it is filled while the board is being described, loaded into the
  // flash after that, and written back by a row's call later.
  TervoCombinedImage image{TervoGeneration::kTa05, 0};
  VekAdapterHandle vf = nullptr;
  DeviceLocation vfLocation = {};
  // Emptied at the start of each cut, so writes of one run cannot satisfy the release check of the
  // next.
  DroppedWrites dropped;
  std::vector<uint16_t> words;  // a row's EEPROM image
};

// Data that no erased byte (0xFF) or all-ones read can pass for.
std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  // The remainder by 255 keeps the values between 0 and 254, so 0xFF does not occur. Adding i >> 9
  // moves the sequence on by one every 512 bytes, so blocks written to the wrong place differ:
  // byte 0 is 0, byte 1 is 13 and byte 512 is 27.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 13 + (i >> 9)) % 255);
  return bytes;
}

std::vector<uint8_t> Frame() { return Pattern(128); }

// Handed to the library by address, so the order and widths of the fields are part of the call's
// contract. words counts the 32-bit entries of data in use, at most 16 here.
struct Mail {
  uint16_t vf;
  uint16_t words;
  uint32_t data[16];
};

using T = VanishTest;

// The EEPROM's first words as an image to write back, a block of them changed.
void KeepImage(T& t) {
  // Runs in prepare, while the device is there, and reads the model's words directly without a bus
  // access. The words 0x300 to 0x33F become 0x5B00 to 0x5B3F, as 0x5A00 | 0x300 is 0x5B00.
  t.words.assign(t.nic->eeprom->words.begin(), t.nic->eeprom->words.begin() + 0x400);
  for (uint32_t w = 0x300; w < 0x340; ++w) t.words[w] = static_cast<uint16_t>(0x5A00 | w);
}

VekStatus WriteImage(T& t) {
  // Works on a copy, since the library gets a pointer it could write through and ImageTaken still
  // needs t.words as the expected contents.
  std::vector<uint16_t> image = t.words;
  return VekWriteEepromImage(t.Target(), image.data(), static_cast<uint32_t>(image.size()), 0,
                             nullptr);
}

bool ImageTaken(T& t) {
  // Compares the changed block alone. The other words were the same before the write, so they
  // could not tell whether it took place.
  for (uint32_t w = 0x300; w < 0x340; ++w)
    if (t.nic->eeprom->words[w] != t.words[w]) return false;
  return true;
}

VekStatus WriteWord(T& t) { return VekWriteEeprom16(t.Target(), 0x300, 0x1234); }
// Reads the model and not the library, which could no longer reach the word once the device is
// gone.
bool WordTaken(T& t) { return t.nic->eeprom->words[0x300] == 0x1234; }

// A link reported on a device that no longer answers is a wrong answer,
// whatever the status.
VekStatus LinkQuery(T& t) {
  // Starts as no link, so a query that fails without touching the structure passes the check
  // below. What is caught is a link that was filled in and left standing.
  LinkState state = {};
  VekStatus status = VekGetLinkState(t.Target(), &state);
  if (t.Fn().IsOffBus()) {
    EXPECT_EQ(state.LinkEstablished, 0u) << "a link on a device that went away";
  }
  return status;
}

VekStatus LinkReset(T& t) {
  LinkState state = {};
  // Null settings make this a reset with the link settings the adapter already has.
  VekStatus status = VekResetLink(t.Target(), nullptr, &state);
  if (t.Fn().IsOffBus()) {
    EXPECT_EQ(state.LinkEstablished, 0u) << "a link on a device that went away";
  }
  return status;
}

Check FlashHolds(uint32_t offset, uint32_t size) {
  // Captures offset and size by value because the check is stored in the table and runs long after
  // this function has returned. The pattern is made anew from the size, so it matches what
  // WriteRegion sent for the same size.
  return [offset, size](T& t) {
    std::vector<uint8_t> expected = Pattern(size);
    const std::vector<uint8_t>& bytes = t.nic->flash->array.bytes;
    return std::equal(expected.begin(), expected.end(), bytes.begin() + offset);
  };
}

Check FlashErased(uint32_t offset, uint32_t size) {
  // Asks the model whether an erase took place instead of looking for 0xFF bytes, which a flash
  // that was blank from the start would show as well.
  return [offset, size](T& t) { return t.nic->flash->array.WasErased(offset, size); };
}

VekStatus WriteRegion(T& t, uint32_t offset, uint32_t size) {
  std::vector<uint8_t> bytes = Pattern(size);
  // The offset passed here has to agree with the one in the row's FlashHolds, and vanish::Progress
  // is what lets a cut be placed by progress.
  return VekWriteFlashRegion(t.Target(), bytes.data(), size, offset, vanish::Progress);
}

VekStatus Transmit(T& t) {
  std::vector<uint8_t> frame = Frame();
  // Sends on queue 0 and waits for the confirm with a count of 100, so success means that the
  // device reported the descriptor done.
  return VekTransmitDataOnQueueAndConfirm(t.Target(), 0, frame.data(), 128, 100, nullptr);
}

// The test for an empty list comes first, because back() on an empty vector is undefined.
bool FrameSent(T& t) { return !t.nic->dma->sent.empty() && t.nic->dma->sent.back() == Frame(); }

// An address read from a device that went away is no address, whatever the
// bytes.
VekStatus ReadMac(T& t) {
  uint8_t mac[6] = {};
  // The bytes are not looked at: whether the status admits the loss is the whole question.
  return VekReadAdapterMacAddress(t.Target(), mac);
}

VekStatus Reset(T& t) { return VekResetAdapter(t.Target()); }

VekStatus EepromMac(T& t, uint32_t kind) {
  uint8_t mac[6] = {};
  return VekReadMacAddressFromEeprom(t.Target(), kind, mac);
}

VekStatus PhyId(T& t) {
  uint32_t id = 0;
  return VekGetPhyId(t.Target(), &id);
}

VekStatus PartNumber(T& t) {
  char text[64] = {};
  // Carries the size of the buffer in, so the library knows how much room it has.
  uint32_t size = sizeof(text);
  return VekReadPartNumberString(t.Target(), text, &size);
}

// The identity reads of a generation, cut at every access with the device
// gone and removed.
// clang-format off
#define IDENTITY_ROWS(gen, preset)                                                               \
  Row{gen "_identity_mac_address", preset, Open::kNvm, {}, {},                                   \
      [](T& t) { return vanish::MacAddressRead(t.Target()); }, 1000, Progress::kNone, {}, true}, \
  Row{gen "_identity_part_number", preset, Open::kNvm, {}, {},                                   \
      [](T& t) { return vanish::PartNumberRead(t.Target()); }, 5000, Progress::kNone, {}, true}, \
  Row{gen "_identity_eeprom_size", preset, Open::kNvm, {}, {},                                   \
      [](T& t) { return vanish::EepromSizeRead(t.Target()); }, 5000, Progress::kNone, {}, true}, \
  Row{gen "_identity_eeprom_word", preset, Open::kNvm, {}, {},                                   \
      [](T& t) { return vanish::EepromWordRead(t.Target()); }, 5000, Progress::kNone, {}, true}
// clang-format on

const std::vector<Row>& Rows() {
  // Short names, local to this function, that keep the table's rows narrow.
  const Progress N = Progress::kNone, P = Progress::kReports;
  auto secured = [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; };
  // Built once, on first use, and const from then on. The test parameters are pointers to its
  // elements, so the vector must not grow or be copied into another place.
  static const std::vector<Row> rows = {
      // EEPROM words and images: bit-banged (ta01, ta02), through the word
      // registers with the ta04 flash update, through the firmware (ta05 on).
      {"ta01_eeprom_word_write", "tervo-ta01", Open::kNvm, {}, {}, WriteWord, 2000, N, WordTaken},
      {"ta02_eeprom_word_write",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       {},
       WriteWord,
       2000,
       N,
       WordTaken},
      {"ta02_eeprom_image_write",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       5000,
       N,
       ImageTaken},
      {"ta02_eeprom_checksum_check",
       "tervo-ta02-sfp",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekValidateEepromChecksum(t.Target()); },
       2000,
       N,
       {}},
      {"ta04_eeprom_checksum_flash_update",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekUpdateEepromChecksum(t.Target()); },
       110000,
       N,
       [](T& t) { return t.nic->flashUpdates > 0; }},
      {"ta04_eeprom_image_write",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       110000,
       N,
       {}},
      {"ta04_eeprom_word_write",
       "tervo-ta04-copper",
       Open::kNvm,
       {},
       {},
       WriteWord,
       110000,
       N,
       WordTaken},
      {"ta06_eeprom_word_write",
       "tervo-ta06-10gt",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       N,
       WordTaken},
      {"ta05_eeprom_word_write",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       N,
       WordTaken},
      {"ta05_eeprom_image_write",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       KeepImage,
       WriteImage,
       20000,
       N,
       ImageTaken},
      {"ta05_eeprom_checksum_check",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) { return VekValidateEepromChecksum(t.Target()); },
       5000,
       N,
       {}},
      {"ta07_eeprom_word_write",
       "tervo-ta07-sfp",
       Open::kNvm,
       {},
       {},
       WriteWord,
       5000,
       N,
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
       N,
       FlashErased(0x10000, 0x1000)},
      {"ta02_flash_region_write",
       "tervo-ta02-sfp",
       Open::kFlash,
       {},
       {},
       [](T& t) { return WriteRegion(t, 0x10000, 0x1000); },
       20000,
       P,
       FlashHolds(0x10000, 0x1000)},
      {"ta04_flash_erase_region",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0x1000, 0x4800); },
       20000,
       N,
       FlashErased(0x1000, 0x5000)},
      {"ta04_flash_erase_image",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return VekEraseFlashImage(t.Target()); },
       20000,
       N,
       FlashErased(0, k2M)},
      {"ta04_flash_region_write",
       "tervo-ta04-copper",
       Open::kFlash,
       {},
       {},
       [](T& t) { return WriteRegion(t, 0x10000, 0x1000); },
       20000,
       P,
       FlashHolds(0x10000, 0x1000)},
      {"ta05_flash_erase_region",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return VekEraseFlashRegion(t.Target(), 0, 0x4000); },
       10000,
       N,
       FlashErased(0, 0x4000)},
      {"ta05_flash_region_write",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return WriteRegion(t, 0x20000, 0x2000); },
       10000,
       P,
       FlashHolds(0x20000, 0x2000)},
      {"ta05_flash_read",
       "tervo-ta05-copper",
       Open::kFlash,
       secured,
       {},
       [](T& t) {
         // 0x1000 words of 4 bytes hold the 0x4000 bytes asked for. The buffer belongs to the
         // call, so each run starts with zeros.
         std::vector<uint32_t> words(0x1000);
         return _VekTervoHostIfReadFlashData(t.Target(), 0, 0x4000, words.data(), vanish::Progress);
       },
       10000,
       P,
       {}},
      {"ta07_flash_region_write",
       "tervo-ta07-sfp",
       Open::kFlash,
       secured,
       {},
       [](T& t) { return WriteRegion(t, 0x20000, 0x1000); },
       10000,
       P,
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
       N,
       {}},
      {"ta05_nvm_firmware_module_write",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       {},
       [](T& t) {
         std::vector<uint8_t> module = Pattern(0x1000);
         uint32_t size = 0x1000;
         // The size goes by address here, unlike in the row above, so it needs a variable of its
         // own in each run.
         return _VekTa05WriteFlashModule(t.Target(), 19, module.data(), &size);
       },
       20000,
       N,
       {}},
      {"ta05_shared_flash_image_write",
       "tervo-ta05-copper",
       Open::kModules,
       {},
       {},
       [](T& t) {
         // A copy of the image that OpenFor put into the flash. The write takes a pointer to
         // changeable bytes, and the fixture's image should stay as it was loaded.
         std::vector<uint8_t> bytes = t.image.bytes;
         return VekWriteSharedFlashImageEx(t.Target(), bytes.data(), k2M, 0, vanish::Progress);
       },
       60000,
       P,
       {}},

      // Resets, stops and their waits.
      {"ta01_reset", "tervo-ta01", Open::kPlain, {}, {}, Reset, 5000, N, {}},
      {"ta02_reset", "tervo-ta02-sfp", Open::kPlain, {}, {}, Reset, 5000, N, {}},
      {"ta04_reset", "tervo-ta04-copper", Open::kPlain, {}, {}, Reset, 10000, N, {}},
      {"ta05_reset", "tervo-ta05-copper", Open::kPlain, {}, {}, Reset, 10000, N, {}},
      {"ta06_reset_with_retimer",
       "tervo-ta06-sfp-retimer",
       Open::kPlain,
       {},
       {},
       Reset,
       10000,
       N,
       {}},
      {"ta07_reset", "tervo-ta07-sfp", Open::kPlain, {}, {}, Reset, 10000, N, {}},
      {"ta02_reset_with_tx_rx", "tervo-ta02-sfp", Open::kTxRx, {}, {}, Reset, 5000, N, {}},
      {"ta02_stop",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekStopAdapter(t.Target()); },
       1000,
       N,
       {}},
      {"ta05_stop",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekStopAdapter(t.Target()); },
       1000,
       N,
       {}},
      {"ta04_phy_reset",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekResetPhy(t.Target()); },
       5000,
       N,
       {}},
      {"ta02_tnx_phy_reset",
       "tervo-ta02-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekResetPhy(t.Target()); },
       5000,
       N,
       {}},

      // Link.
      {"ta01_link_state", "tervo-ta01", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta04_link_state", "tervo-ta04-copper", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta02_backplane_link_state",
       "tervo-ta02-backplane",
       Open::kPlain,
       {},
       {},
       LinkQuery,
       12000,
       N,
       {}},
      {"ta02_link_state", "tervo-ta02-sfp", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta05_link_state", "tervo-ta05-copper", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta06_10gt_link_state", "tervo-ta06-10gt", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta07_fw_phy_link_state", "tervo-ta07-fwphy", Open::kPlain, {}, {}, LinkQuery, 12000, N, {}},
      {"ta04_copper_link_reset",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       N,
       {}},
      {"ta05_copper_link_reset",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       N,
       {}},
      {"ta06_10gt_link_reset", "tervo-ta06-10gt", Open::kPlain, {}, {}, LinkReset, 20000, N, {}},
      {"ta07_fw_phy_link_reset", "tervo-ta07-fwphy", Open::kPlain, {}, {}, LinkReset, 20000, N, {}},
      {"ta02_multispeed_fiber_link_reset",
       "tervo-ta02-bypass",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       N,
       {}},
      {"ta02_backplane_link_reset",
       "tervo-ta02-backplane",
       Open::kPlain,
       {},
       {},
       LinkReset,
       20000,
       N,
       {}},
      {"ta05_external_loopback",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         LinkSettings settings = {};
         // This expectation also holds in the run where the device is gone before the call, so the
         // settings have to be answered without it. The current settings are taken as a base, so
         // that only the loopback mode differs from the adapter's normal state.
         EXPECT_EQ(VekGetLinkSettings(t.Target(), &settings), VEK_SUCCESS);
         settings.LoopbackMode = 4;
         return VekResetLink(t.Target(), &settings, nullptr);
       },
       5000,
       N,
       {}},
      {"ta02_tnx_phy_loopback",
       "tervo-ta02-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         LinkSettings settings = {};
         EXPECT_EQ(VekGetLinkSettings(t.Target(), &settings), VEK_SUCCESS);
         // As in the row before, with another loopback mode. The null state pointer means that the
         // caller does not ask for the resulting link.
         settings.LoopbackMode = 2;
         return VekResetLink(t.Target(), &settings, nullptr);
       },
       10000,
       N,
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
       N,
       {}},
      {"ta05_phy_read",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint16_t value = 0;
         return VekReadPhyRegister16(t.Target(), 0x2, &value);
       },
       1000,
       N,
       {}},
      {"ta06_10gt_phy_read",
       "tervo-ta06-10gt",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint16_t value = 0;
         // The Ex call names the device address inside the PHY as well as the register, where the
         // plain call above takes the register alone.
         return VekReadPhyRegister16Ex(t.Target(), 0x1E, 0x2, &value);
       },
       1000,
       N,
       {}},
      {"ta02_tnx_phy_read",
       "tervo-ta02-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint16_t value = 0;
         return VekReadPhyRegister16(t.Target(), 0x2, &value);
       },
       1000,
       N,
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
       N,
       {}},
      {"ta02_sfp_byte_write",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return VekWriteI2CEeprom8(t.Target(), 0x70, 0x5A); },
       5000,
       N,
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
       N,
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
       N,
       {}},
      {"ta02_thermal_data",
       "tervo-ta02-sfp",
       Open::kPlain,
       [](emu::TervoBoard& s) {
         // The sensor is switched on and also described in the EEPROM. The helper image starts
         // from the board's words, adds the block at word 0x600 and is copied back, so the rest of
         // the contents is kept.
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
       N,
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
       N,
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
       N,
       {}},
      {"ta06_phy_flash_read",
       "tervo-ta06-10gt",
       Open::kPlain,
       [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; },
       {},
       [](T& t) {
         std::vector<uint8_t> buffer(2048);
         return _VekTervoReadAquantiaPhyFlashImage(t.Target(), buffer.data(), 2048,
                                                   vanish::Progress);
       },
       40000,
       P,
       {}},
      {"ta06_phy_flash_write",
       "tervo-ta06-10gt",
       Open::kPlain,
       [](emu::TervoBoard& s) { s.phyFlashPart = "ef4015"; },
       {},
       [](T& t) {
         // The same 512-byte pattern is made again in the check below, which compares it with the
         // start of the PHY's own flash, not with the NIC's.
         std::vector<uint8_t> image = Pattern(512);
         return VekWritePhyFlashImage(t.Target(), image.data(), 512, 1, vanish::Progress);
       },
       60000,
       P,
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
       N,
       {}},
      {"ta02_descriptor_cache_read",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint32_t value = 0;
         // The cache size is in bytes and the read takes a word index, hence the division by 4.
         // The index lands 6 words past the receive part.
         uint32_t rxWords = _VekTervoInterface(t.Target())->RxDescriptorCacheSize / 4;
         return VekReadDescriptorCache32(t.Target(), rxWords + 6, &value);
       },
       1000,
       N,
       {}},

      {"ta01_mac_address_read", "tervo-ta01", Open::kPlain, {}, {}, ReadMac, 1000, N, {}},
      {"ta02_mac_address_read", "tervo-ta02-sfp", Open::kPlain, {}, {}, ReadMac, 1000, N, {}},
      {"ta05_mac_address_read", "tervo-ta05-copper", Open::kPlain, {}, {}, ReadMac, 1000, N, {}},
      {"ta04_mac_address_read", "tervo-ta04-copper", Open::kPlain, {}, {}, ReadMac, 1000, N, {}},
      {"ta07_mac_address_read", "tervo-ta07-sfp", Open::kPlain, {}, {}, ReadMac, 1000, N, {}},
      {"ta02_vf_mac_address_read", "tervo-ta02-sfp", Open::kVf, {}, {}, ReadMac, 1000, N, {}},
      {"ta02_lan_mac_address_from_eeprom",
       "tervo-ta02-backplane",
       Open::kNvm,
       {},
       {},
       [](T& t) { return EepromMac(t, TERVO_MAC_KIND_LAN); },
       1000,
       N,
       {}},
      {"ta02_san_mac_address_from_eeprom",
       "tervo-ta02-backplane",
       Open::kNvm,
       {},
       {},
       [](T& t) { return EepromMac(t, TERVO_MAC_KIND_SAN); },
       1000,
       N,
       {}},
      {"ta05_lan_mac_address_from_eeprom",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) { return EepromMac(t, TERVO_MAC_KIND_LAN); },
       5000,
       N,
       {}},

      // Identity reads.
      {"ta04_phy_id", "tervo-ta04-copper", Open::kPlain, {}, {}, PhyId, 1000, N, {}},
      {"ta05_phy_id", "tervo-ta05-copper", Open::kPlain, {}, {}, PhyId, 1000, N, {}},
      {"ta06_10gt_phy_id", "tervo-ta06-10gt", Open::kPlain, {}, {}, PhyId, 1000, N, {}},
      {"ta02_tnx_phy_id", "tervo-ta02-copper", Open::kPlain, {}, {}, PhyId, 1000, N, {}},
      {"ta04_phy_vendor",
       "tervo-ta04-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         uint16_t vendor = 0;
         return VekGetPhyVendor(t.Target(), &vendor);
       },
       1000,
       N,
       {}},
      {"ta02_part_number", "tervo-ta02-sfp", Open::kNvm, {}, {}, PartNumber, 1000, N, {}},
      {"ta05_part_number", "tervo-ta05-copper", Open::kNvm, {}, {}, PartNumber, 5000, N, {}},
      {"ta05_etrack_id",
       "tervo-ta05-copper",
       Open::kNvm,
       {},
       {},
       [](T& t) {
         uint32_t id = 0;
         return VekReadETrackId(t.Target(), &id);
       },
       5000,
       N,
       {}},

      // Firmware commands.
      {"ta05_driver_version",
       "tervo-ta05-copper",
       Open::kPlain,
       {},
       {},
       [](T& t) {
         // This call reports in the shared code's own status values, so the result is turned into
         // a VekStatus that the test can compare with VEK_SUCCESS.
         int32_t status = tervo_set_fw_drv_ver(_VekTervoHw(t.Target()), 1, 2, 3, 4, 5, "1.2.3");
         return status == TERVO_SUCCESS ? VEK_SUCCESS : VEK_HOST_INTERFACE_COMMAND_FAILURE;
       },
       5000,
       N,
       {}},

      // Mailboxes and the VF.
      {"ta02_pf_mail_send",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       {},
       [](T& t) {
         // For VF 1, with a single word in use. The rest of data is zero by initialisation.
         Mail mail = {1, 1, {0x1234}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000,
       N,
       {}},
      {"ta02_pf_mail_receive",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       [](T& t) {
         // VF 1 has sent a message.
         t.nic->Set(0x13000 + 0x40, 0x1234);
         // Plays the VF's side directly in the model. The message goes into the buffer of VF 1,
         // 0x40 bytes after that of VF 0, and bit 1 marks it as sent. The or keeps the bits of the
         // other VFs.
         t.nic->Set(0x710, t.nic->Get(0x710) | 0x2);
       },
       [](T& t) {
         Mail mail = {1, 1, {}};
         return VekReceiveVirtualMail(t.Target(), &mail);
       },
       6000,
       N,
       {}},
      {"ta02_vf_mail_send",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) {
         // Two words: the first is 4 | 0x10000 = 0x10004, as the shift binds before the or, and
         // the second is 7.
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         return VekSendVirtualMail(t.Target(), &mail);
       },
       6000,
       N,
       {}},
      {"ta02_vf_mail_receive",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       [](T& t) {
         Mail mail = {0, 2, {4 | 1u << 16, 7}};
         // Sent in prepare, while the device is there, so that a reply is waiting and the cuts
         // fall on the receive alone.
         ASSERT_EQ(VekSendVirtualMail(t.Target(), &mail), VEK_SUCCESS);  // the PF answers
       },
       [](T& t) {
         Mail reply = {0, 2, {}};
         return VekReceiveVirtualMail(t.Target(), &reply);
       },
       6000,
       N,
       {}},
      {"ta02_vf_open",
       "tervo-ta02-sfp",
       Open::kPfVfs,
       {},
       [](T& t) {
         DeviceLocation list[2] = {};
         uint32_t n = 2;
         ASSERT_EQ(VekScanForEnabledVirtualDevices(t.handle, list, &n), VEK_SUCCESS);
         // The location is found in prepare and kept in the fixture, so the accesses of the scan
         // are not counted and the call consists of the opening only. The new handle goes into
         // t.vf, where ReleaseAll finds it.
         t.vfLocation = list[0];
       },
       [](T& t) { return VekInitializeAdapter(t.vfLocation, nullptr, &t.vf, 0x40000000); },
       5000,
       N,
       {}},
      {"ta02_vf_reset", "tervo-ta02-sfp", Open::kVf, {}, {}, Reset, 5000, N, {}},
      {"ta02_vf_link_state", "tervo-ta02-sfp", Open::kVf, {}, {}, LinkQuery, 1000, N, {}},
      {"ta04_vf_reset", "tervo-ta04-copper", Open::kVf, {}, {}, Reset, 5000, N, {}},
      {"ta04_vf_link_state", "tervo-ta04-copper", Open::kVf, {}, {}, LinkQuery, 1000, N, {}},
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
       N,
       {}},
      {"ta02_vf_receive_unit",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) { return VekSetReceiveUnit(t.Target(), 1); },
       2000,
       N,
       {}},
      {"ta02_vf_transmit_unit",
       "tervo-ta02-sfp",
       Open::kVf,
       {},
       {},
       [](T& t) { return VekSetTransmitUnit(t.Target(), 1); },
       2000,
       N,
       {}},

      // The bypass controller.
      {"ta02_bypass_set_mode",
       "tervo-ta02-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoSetBypassMode(t.Target(), 0, 3); },
       3000,
       N,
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
       N,
       {}},
      {"ta04_bypass_watchdog",
       "tervo-ta04-bypass",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoEnableBypassWatchdogTimer(t.Target(), 1); },
       3000,
       N,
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
       N,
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
       N,
       {}},

      // Offloads.
      {"ta02_flow_director_reinit",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       {},
       [](T& t) { return _VekTervoSetupFDFilters(t.Target(), 0); },
       1000,
       N,
       {}},
      {"ta02_ipsec_setup",
       "tervo-ta02-sfp",
       Open::kPlain,
       {},
       [](T& t) {
         // Static, because the parameters hold a pointer into the table and the set-up that reads
         // it runs after prepare has returned. assign brings it back to 1024 empty entries before
         // each run, and entry 0 alone is filled.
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
       N,
       {}},

      // Test traffic.
      {"ta02_transmit_and_confirm",
       "tervo-ta02-sfp",
       Open::kTxRx,
       {},
       {},
       Transmit,
       1000,
       N,
       FrameSent},
      {"ta02_receive",
       "tervo-ta02-sfp",
       Open::kTxRx,
       {},
       {},
       [](T& t) {
         // Sends its own frame first, so the plug has something to bring back. If the device goes
         // during the send, that failure is the row's result.
         VekStatus status = Transmit(t);
         if (status != VEK_SUCCESS) return status;
         std::vector<uint8_t> back(256);
         uint32_t size = 256, rx = 0;
         status = VekReceiveDataOnQueue(t.Target(), 0, back.data(), &size, &rx);
         // Success with a wrong length or wrong bytes is turned into a failure here, so the
         // undisturbed run breaks at once if the data is not right. In a cut run it counts as a
         // call that did not succeed.
         if (status == VEK_SUCCESS &&
             (size != 128 || !std::equal(back.begin(), back.begin() + 128, Frame().begin())))
           return VEK_NO_RECEIVE_PENDING;
         return status;
       },
       1000,
       N,
       [](T& t) { return FrameSent(t) && t.nic->dma->framesReceived > 0; }},
      {"ta05_transmit_and_confirm",
       "tervo-ta05-copper",
       Open::kTxRx,
       {},
       {},
       Transmit,
       1000,
       N,
       FrameSent},

      // Opening itself.
      {"ta01_open", "tervo-ta01", Open::kNone, {}, {}, [](T& t) { return t.Open(0); }, 5000, N, {}},
      {"ta02_open_with_nvm",
       "tervo-ta02-sfp",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kNvm); },
       5000,
       N,
       {}},
      {"ta04_open_with_flash",
       "tervo-ta04-copper",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kFlash); },
       10000,
       N,
       {}},
      {"ta05_open_with_tx_rx",
       "tervo-ta05-copper",
       Open::kNone,
       {},
       {},
       [](T& t) { return t.Open(kTxRx); },
       10000,
       N,
       {}},
      IDENTITY_ROWS("ta01", "tervo-ta01"),
      IDENTITY_ROWS("ta02", "tervo-ta02-sfp"),
      IDENTITY_ROWS("ta04", "tervo-ta04-copper"),
      IDENTITY_ROWS("ta05", "tervo-ta05-copper"),
      IDENTITY_ROWS("ta06", "tervo-ta06-10gt"),
      IDENTITY_ROWS("ta07", "tervo-ta07-sfp"),
      {"ta07_open_with_flash",
       "tervo-ta07-sfp",
       Open::kNone,
       secured,
       {},
       [](T& t) { return t.Open(kFlash); },
       10000,
       N,
       {}},
  };
  return rows;
}

TEST_P(VanishTest, FailsOrIsDoneAtEveryCut) {
  const Row& row = *GetParam();
  // Decides whether cuts by progress are added to those by access count.
  const bool reportsProgress = row.progress == Progress::kReports;

  // The call's accesses on a twin that stays.
  OpenFor(row);
  if (HasFatalFailure()) return;
  vanish::gProgressPlatform = &Platform();
  // Taken after OpenFor, so the difference covers the call and not the opening or the preparation.
  // The cut positions are derived from it, which is only valid if the call makes the same accesses
  // on each fresh board.
  uint64_t before = Fn().busAccesses;
  vanish::gAnswer.clear();
  // Has to succeed: without a working call there is no access count to cut by and no answer to
  // compare with.
  ASSERT_EQ(row.call(*this), VEK_SUCCESS) << "the operation works while the device is there";
  vanish::gHealthyAnswer = vanish::gAnswer;
  const uint64_t accesses = Fn().busAccesses - before;
  vanish::gProgressPlatform = nullptr;
  // The twin goes completely before the next board is built, as both use the same fixture members.
  ReleaseAll();
  Stop();

  // The list depends on the count just taken, on whether the row reports progress and on whether
  // it is also to be tried with the device removed.
  for (const vanish::Cut& cut : vanish::Cuts(accesses, reportsProgress, row.removedToo)) {
    SCOPED_TRACE(vanish::CutName(cut));
    OpenFor(row);
    if (HasFatalFailure()) return;
    // The record is filled in this order: empty it, note the function and the original write
    // routine, publish it through gDropped, and install the hook last. Installing the hook before
    // saving the original would make it forward to itself.
    dropped = DroppedWrites{};
    dropped.function = nic->function;
    dropped.forward = Os().memWrite32;
    gDropped = &dropped;
    Os().memWrite32 = RecordingWrite32;
    vanish::gProgressPlatform = &Platform();

    // Armed after the opening and relative to the accesses made so far, so the cut is counted from
    // the start of the call.
    vanish::ArmCut(Fn(), cut, Fn().busAccesses);
    // Noted beforehand so that only accesses of this call count as having found the device gone.
    const uint64_t goneBefore = Fn().accessesWhileGone;
    uint64_t start = NowUs();
    vanish::gAnswer.clear();
    VekStatus status = row.call(*this);
    // From microseconds to whole milliseconds, rounded down: 1999 us count as 1 ms.
    uint64_t spentMs = (NowUs() - start) / 1000;
    vanish::gProgressPlatform = nullptr;

    // A cut by access count must have happened by now. If it has not, the call made fewer accesses
    // than on the twin. A cut by progress hangs on the reports and is not held to this.
    if (cut.kind != vanish::Cut::Kind::kAtProgress) {
      EXPECT_TRUE(Fn().IsOffBus()) << "the device was still there at the end of the call";
    }
    // Two ways for a success to stand after the loss: the model shows the work done, or, for the
    // identity rows, the answer equals the one of the undisturbed run. Both are evaluated before
    // the release, while the model and the answer are as the call left them.
    bool done = (row.taken && row.taken(*this)) || (row.removedToo && vanish::AnswerAsHealthy());
    EXPECT_TRUE(vanish::Accepted(status != VEK_SUCCESS, Fn(), goneBefore, done))
        << "reported as done, but the device went away before it took it all (the call's "
        << Fn().accessesWhileGone - goneBefore << " of " << accesses << " accesses found it gone)";
    EXPECT_LE(spentMs, row.limitMs) << "the operation waited longer than its time-out";
    // Rows that open the adapter themselves may have no handle at this point, so it is checked
    // before its record is used.
    if (handle != nullptr && VEK_HANDLE_VALID(handle)) {
      EXPECT_EQ(Record()->Flash.ReadOwnershipHeld, 0) << "flash read ownership kept";
      EXPECT_EQ(Record()->Flash.WriteOwnershipHeld, 0) << "flash write ownership kept";
    }
    // The release runs with the device gone and the hook in place, so its attempts to give things
    // back are recorded as well. The checks after it need the model and so come before Stop.
    ReleaseAll();
    ExpectNothingHeldInTheLibrary();
    if (nic->dma) {
      EXPECT_EQ(nic->dma->strayAccesses, 0u) << "the device reached memory no longer held";
    }
    ExpectReleasesAttempted();
    gDropped = nullptr;
    Stop();
    // The remaining cuts would mostly repeat the same failure, and the trace already names this
    // one.
    if (HasFailure()) return;  // the first failing cut says enough
  }
}

// The lambda collects addresses of the table's own elements. The loop variable is a reference;
// with a copy the pointers would dangle after each pass.
INSTANTIATE_TEST_SUITE_P(Operations, VanishTest, ::testing::ValuesIn([] {
                           std::vector<const Row*> rows;
                           for (const Row& row : Rows()) rows.push_back(&row);
                           return rows;
                         }()),
                         [](const ::testing::TestParamInfo<const Row*>& info) {
                           // Used as the last part of the test's name, which is why row names have
                           // to be unique and free of spaces and dashes.
                           return std::string(info.param->name);
                         });

// An adapter whose device went away before it was opened does not open: the
// configuration space reads all ones, so no module knows the device. The
// handle left to the caller is no handle, and what a caller then asks of it
// (the MAC address, the link) fails.
struct GoneBoard {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* preset;
  uint32_t flags;
};

// Prints the name in place of the raw bytes of the structure in failure messages.
void PrintTo(const GoneBoard& b, std::ostream* os) { *os << b.name; }

class OpenGoneTest : public TervoTest, public ::testing::WithParamInterface<GoneBoard> {};

TEST_P(OpenGoneTest, DoesNotOpen) {
  Start(GetParam().preset);
  // Before Open, so the library has not seen the device at all. In the other test the board is
  // there at least until the call begins.
  nic->function->FallOffBus();
  // The status does not depend on the flags: asking for NVM, flash or traffic set-up as well must
  // end in the same refusal.
  EXPECT_EQ(Open(GetParam().flags), VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  uint8_t mac[6] = {};
  // Uses the handle that the failed opening left behind. The call has to recognise it as invalid
  // by itself, without help from the caller.
  EXPECT_EQ(VekReadAdapterMacAddress(handle, mac), VEK_INVALID_ADAPTER_HANDLE);
  LinkState state = {};
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_INVALID_ADAPTER_HANDLE);
  // The structure was zeroed above, so this shows that the refused call did not write a link into
  // it.
  EXPECT_EQ(state.LinkEstablished, 0u);
}

// Covers boards of each generation with different set-up flags, since the flags choose how much an
// opening would do. kNvm | kFlash asks for both set-ups in one opening.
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
