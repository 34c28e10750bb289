// Failures that must reach the caller: each row puts one emulated board in a
// fault (a knob of the device model, a register that reads all ones, an
// NVM word or a flash byte that cannot be read, firmware that keeps a
// semaphore) and runs the call that used to report it as done, with the
// status it must give now and what must be left as it was. A few
// arithmetic rows stand with them: corrections that saturated where the
// exact value fits.

#include <stdint.h>
#include <string.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_fw_update_model.h"
#include "emulator/nic/gelda/gelda_nvm_image.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "emulator/platform/pci_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kNvmFlags = 0x30000000;    // NVM set-up
// The NVM flags with one bit more: 0x30000000 | 0x40000000. The rows that work on the chipset
// flash, the circuit breaker or the bit-bang flash grant open with this value.
constexpr uint32_t kFlashFlags = 0x70000000;  // NVM and flash set-up
constexpr int64_t kEepromWordFailed = static_cast<VekStatus>(GELDA_ERR_NVM);
// The write slot answers with this read status too. A write row that expects kFaked therefore
// shows that the slot's own status came up unchanged, since a caller that put a general write
// failure in its place would not match.
constexpr VekStatus kFaked = VEK_EEPROM_READ_FAILED;  // what the failing slots answer

// EEPROM words whose reads or writes fail at the adapter's own EEPROM slots
// (everything above them, the word roads of the module included, runs as
// it does), and what got through.
std::set<uint32_t> g_failingReads;
// The slot functions receive only a handle, a word and a value, so a row's choice of failing words
// has to reach them through these globals. FailEepromWords fills them and installs the slots
// together, so what an earlier row left behind has no effect on a row that keeps its own slots.
std::set<uint32_t> g_failingWrites;
// Holds the word numbers in the order in which they were passed on, repeats included. A refused
// word is not recorded, so an expected list such as {1, 2} also says that word 0 was turned away.
std::vector<uint32_t> g_written;

// On a refused word the value is left as the caller had it, so a caller that ignores the status
// goes on with whatever was in its variable. Other words go to the module's function by name and
// not through the slot, which now points back here.
VekStatus FailingRead(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  if (g_failingReads.count(word) != 0) return kFaked;
  return _VekGeldaReadEeprom16(handle, word, value);
}

// The word is recorded before the real write runs, so g_written lists attempts that passed the
// filter, whatever the real write then answers.
VekStatus FailingWrite(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  if (g_failingWrites.count(word) != 0) return kFaked;
  g_written.push_back(word);
  return _VekGeldaWriteEeprom16(handle, word, value);
}

// Flash bytes behind the flash slots: byte 5 fails once; the erases are
// counted (and refused, so that nothing goes on from there).
unsigned g_flashReads5 = 0;
// Reset together with g_flashReads5 by the row that installs these slots. The count must start at
// 0 there, because the row's check is that no erase was asked for.
unsigned g_erases = 0;
// The order of the two conditions matters: the counter moves only for offset 5. The first read of
// byte 5 fails and the second gives 5, so an error seen once has to be remembered by the caller.
// Other bytes read as the low byte of their offset, for example 0x34 at 0x1234.
VekStatus FlashRead8(VekAdapterHandle, uint32_t offset, uint8_t* value) {
  if (offset == 5 && g_flashReads5++ == 0) return VEK_FLASH_READ_FAILED;
  *value = static_cast<uint8_t>(offset);
  return VEK_SUCCESS;
}
// 64 KiB, the same as the ChipSize the row stores in the adapter, so both sources of the size
// agree.
VekStatus FlashSize(VekAdapterHandle, uint32_t* size) {
  *size = 0x10000;
  return VEK_SUCCESS;
}
VekStatus CountedErase(VekAdapterHandle) {
  ++g_erases;
  return VEK_FLASH_ERASE_FAILED;
}

// The chipset flash descriptor: its signature, and the byte after it unreadable.
VekStatus DescriptorRead8(VekAdapterHandle, uint32_t offset, uint8_t* value) {
  // Stored low byte first: read as one little-endian dword the four bytes give 0x0FF0A55A.
  static const uint8_t kSignature[4] = {0x5A, 0xA5, 0xF0, 0x0F};
  // This test also keeps the index inside the four-byte array. The signature can be read in full,
  // so a detection that fails does so on what follows it and not on a missing signature.
  if (offset >= 4) return VEK_FLASH_READ_FAILED;
  *value = kSignature[offset];
  return VEK_SUCCESS;
}

// The thermal block of a ga18 NVM: pointer 0x100, two sensors, the first
// sensor's word unreadable; and the limits written to the sensors.
std::vector<uint8_t> g_limits;
// Stands in for the hardware layer's NVM read and knows four offsets, read one word at a time.
// Other requests fail, so a walk that leaves the block shows up as an error instead of reading
// zeros.
int ThermalNvm(GeldaHw*, uint16_t offset, uint16_t count, uint16_t* words) {
  if (count != 1) return GELDA_ERR_NVM;
  switch (offset) {
    case 0x3E:
      *words = 0x100;
      return GELDA_SUCCESS;
    case 0x100:
      *words = 0x0002;  // two sensor words, no delta
      return GELDA_SUCCESS;
    // Pointer 0x100 plus 1 is the first sensor's word. It fails while the second at 0x102 can be
    // read, so the code under test has to go on past the failure and still report it.
    case 0x101:
      return GELDA_ERR_NVM;
    case 0x102:
      *words = 0x0450;  // location 1, register index 0, limit 0x50
      return GELDA_SUCCESS;
    default:
      return GELDA_ERR_NVM;
  }
}
// Fails whatever the offset, so the pointer to the thermal block cannot be had and there is no
// block to walk.
int ThermalPointerFails(GeldaHw*, uint16_t, uint16_t, uint16_t*) { return GELDA_ERR_NVM; }
// Keeps the data byte alone, not the device or register it was meant for, so the check compares
// which limits were sent and in which order. It answers success, which leaves the NVM read as the
// one source of the error.
int RecordLimit(GeldaHw*, uint8_t, uint8_t, uint8_t data) {
  g_limits.push_back(data);
  return GELDA_SUCCESS;
}

// Carries one test through many boards. OpenBoard adds a card to the running platform and opens
// it, the row then spoils that card or its adapter, and Close ends the row. Cards are not taken
// away again, so a faulty one stays on its own address and the next row starts on a fresh one.
class FailurePathTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=none"}; }

  // Each row gets a board of its own, on the next free slot.
  void OpenBoard(const std::string& preset, uint32_t flags,
                 const std::function<void(emu::GeldaBoard&)>& adjust = nullptr) {
    // The board is only a description at this point. Changes to its NVM or straps have to be made
    // before AddGeldaDevice turns it into a device, which is why adjust runs in between.
    emu::GeldaBoard conf = Preset(preset, bus_, slot_);
    // Rows without changes pass nullptr, which makes an empty std::function that tests false.
    if (adjust) adjust(conf);
    emu::AddGeldaDevice(Board(), conf);
    // Kept before slot_ moves on, because Open below and Dev later must address the card just
    // added and not the next free slot.
    at_[0] = bus_;
    at_[1] = slot_;
    // A PCI bus has 32 device numbers, 0 to 31. The boards run from 02:00.0 to 02:1f.0, and the
    // 33rd goes to 03:00.0.
    if (++slot_ == 32) {
      slot_ = 0;
      ++bus_;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the row loop looks at
    // HasFatalFailure before it uses the handle.
    ASSERT_EQ(Open(flags, Location(at_[0], at_[1], 0)), VEK_SUCCESS) << preset;
  }
  // The card opened last, found through at_. It is also the way round the failing slots, since it
  // reaches the model directly.
  emu::GeldaDevice& Dev() { return *Device(at_[0], at_[1], 0); }

  // The EEPROM's size is settled first: its detection makes trial writes of
  // its own.
  void FailEepromWords(std::set<uint32_t> reads, std::set<uint32_t> writes = {}) {
    uint32_t words = 0;
    ASSERT_EQ(VekGetEepromSize(handle, &words), VEK_SUCCESS);
    g_failingReads = std::move(reads);
    g_failingWrites = std::move(writes);
    // Drops the words of an earlier row. The size query above still ran through the adapter's
    // previous slots, so its trial writes are not in the list either.
    g_written.clear();
    Adapter()->Functions.ReadEeprom16 = FailingRead;
    Adapter()->Functions.WriteEeprom16 = FailingWrite;
  }
  // Reads the emulated part itself and not the module, so a check sees what is really stored even
  // while the read slot refuses that word.
  uint16_t Word(uint32_t word) { return Dev().nvm.words[word]; }
  uint32_t Reg(uint32_t offset) {
    uint32_t value = 0;
    EXPECT_EQ(VekReadMacRegister32(handle, offset, &value), VEK_SUCCESS);
    return value;
  }
  // Writes of the register since the row's fault was set.
  unsigned WritesOf(uint32_t offset) {
    // Counts from the last time the log was cleared. Both rows that use this clear the log as the
    // end of their fault step; without that, writes from opening the board could be counted as the
    // call's own.
    unsigned writes = 0;
    for (const emu::RegisterAccess& a : Dev().registers().log) {
      if (a.write && a.offset == offset) ++writes;
    }
    return writes;
  }

  // The row lambdas capture nothing, so a value that check needs from the fault step travels in
  // the fixture.
  uint16_t checksumBefore = 0;
  uint8_t bus_ = 2;
  uint8_t slot_ = 0;
  uint8_t at_[2] = {2, 0};
};

// A member-20 SPI part large enough for the firmware patch of word 0x12.
void LargeSpiPart(emu::GeldaBoard& conf) {
  emu::GeldaNvmImageFields image;
  // The patch area starts at word 0x200, so a part of 512 words ends just where it begins. 1024
  // words leave room for it and match the straps below, 2^(4 + 6).
  image.words = 1024;
  conf.nvm = emu::BuildGeldaNvmImage(image);
  conf.nvmAddressBits = 16;
  conf.eecdStraps = 4u << 11 | 1u << 10;  // 2^(4 + 6) words, 16-bit addressing
}

// One failure scenario, run in the order adjust, open, fault, call, check. Only adjust may be
// empty: the loop calls the other three without testing them, and calling an empty std::function
// throws. The result is an int64_t so that one table can hold both the module's VekStatus values
// and the hardware layer's GELDA_ERR codes.
struct Row {
  const char* name;
  const char* preset;
  uint32_t flags;
  std::function<void(emu::GeldaBoard&)> adjust;
  std::function<void(FailurePathTest&)> fault;
  std::function<int64_t(FailurePathTest&)> call;
  int64_t expected;
  std::function<void(FailurePathTest&)> check;
};

// Fills the check column for rows whose returned status says everything.
void NoCheck(FailurePathTest&) {}

TEST_F(FailurePathTest, EachFailureReachesTheCaller) {
  const Row rows[] = {
      // NVM words: writes that fail, reads that cannot be had.
      {"an ETrack write whose first word the firmware keeps", "ga15-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         // The size is settled while the part can still be reached. Once firmware holds the
         // semaphore, detection itself would be refused and the row would no longer be about the
         // write.
         uint32_t words = 0;
         ASSERT_EQ(VekGetEepromSize(t.handle, &words), VEK_SUCCESS);
         t.Dev().firmwareHoldsSmbi = true;
       },
       [](FailurePathTest& t) -> int64_t { return VekWriteETrackId(t.handle, 0x11112222); },
       VEK_EEPROM_WRITE_FAILURE,
       [](FailurePathTest& t) {
         // The identifier is stored low half first: 0x11112222 would put 0x2222 in word 0x42 and
         // 0x1111 in word 0x43. Both are checked, so a write that goes on with the second half
         // after the first was refused is caught as well.
         EXPECT_NE(t.Word(0x42), 0x2222);
         EXPECT_NE(t.Word(0x43), 0x1111);
       }},
      {"an ETrack read over a word that cannot be read", "ga15-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.Dev().eerd.failingReads = {0x43}; },
       [](FailurePathTest& t) -> int64_t {
         // A marker value. Word 0x42 can still be read, so an identifier put together from one
         // good half would overwrite the marker and be noticed.
         uint32_t id = 0x5A5A5A5A;
         VekStatus status = VekReadETrackId(t.handle, &id);
         EXPECT_EQ(id, 0x5A5A5A5Au);
         return status;
       },
       VEK_EEPROM_READ_FAILED, NoCheck},
      {"a checksum summed over a word that cannot be read", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({5}); },
       [](FailurePathTest& t) -> int64_t {
         uint16_t checksum = 0;
         return _VekGeldaCalculateEepromChecksum(t.handle, &checksum);
       },
       kFaked, NoCheck},
      {"the chipset validity bit over a word that cannot be read", "tesk8lan", kFlashFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({0x19}); },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaUpdateEepromChecksum(t.handle); },
       kFaked,
       [](FailurePathTest& t) {
         // Neither road to the part may have been taken: the word is not marked for a later commit
         // in the shadow RAM, and nothing went out through the write slot, the checksum included.
         EXPECT_FALSE(t.Hw()->dev_spec.tesk8lan.shadow_ram[0x19].modified);
         EXPECT_TRUE(g_written.empty());
       }},
      {"the alternate address behind a pointer that cannot be read", "ga09-copper", kNvmFlags,
       nullptr, [](FailurePathTest& t) { t.FailEepromWords({0x37}); },
       [](FailurePathTest& t) -> int64_t {
         // Index 6 is the address found through pointer word 0x37. With 0x60 in that word the
         // address would be words 0x60 to 0x62; without it there is no place to read from.
         uint8_t address[6] = {};
         return _VekGeldaReadMacAddressFromEeprom(t.handle, 6, address);
       },
       kFaked, NoCheck},
      {"the second address behind a pointer that cannot be read", "ga16-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.FailEepromWords({0x56, 0x59});
       },
       [](FailurePathTest& t) -> int64_t {
         uint8_t address[6] = {};
         return _VekGeldaReadMacAddressFromEeprom(t.handle, 2, address);
       },
       kFaked, NoCheck},
      {"a LAN address whose first word does not take", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({}, {0}); },
       [](FailurePathTest& t) -> int64_t {
         // Three words are written and only the first is refused. The last write succeeds, so
         // returning the latest status would report success; the row needs the earlier failure to
         // be kept.
         uint8_t address[6] = {2, 0, 0, 0, 0, 7};
         return _VekGeldaWriteMacAddressToEeprom(t.handle, 0, address);
       },
       kFaked,
       [](FailurePathTest&) {
         EXPECT_EQ(g_written, (std::vector<uint32_t>{1, 2}));  // the rest is still made
       }},
      {"a port address read whose first word fails", "ga17-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({0}); },
       [](FailurePathTest& t) -> int64_t {
         uint8_t address[6] = {};
         return _VekIGa17ReadMacAddressFromEeprom(t.handle, 0, address);
       },
       kFaked, NoCheck},
      {"a port address that fails before its mirror takes", "ga18-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         // Word 0 is refused, but the pointer set below gives function 0 its mirror at 0x60 + 3 x
         // 0. The list expected afterwards is thus 1 and 2 of the address itself, then 0x60 to
         // 0x62, with the failure of word 0 still the answer.
         t.FailEepromWords({}, {0});
         t.Dev().nvm.words[0x37] = 0x60;
       },
       [](FailurePathTest& t) -> int64_t {
         uint8_t address[6] = {2, 1, 2, 3, 4, 5};
         return _VekIGa17WriteMacAddressToEeprom(t.handle, 0, address);
       },
       kFaked,
       [](FailurePathTest&) {
         EXPECT_EQ(g_written, (std::vector<uint32_t>{1, 2, 0x60, 0x61, 0x62}));
       }},
      {"an image write over an address word that cannot be read", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({1}); },
       [](FailurePathTest& t) -> int64_t {
         // The fourth argument is 0, so the adapter's own address words are to be carried into the
         // image. Word 1 is one of them, and it has to be read before the first write, or the part
         // would lose its address.
         std::vector<uint16_t> image(64, 0x1234);
         return _VekGeldaWriteEepromImage(t.handle, image.data(), 64, 0, nullptr);
       },
       kFaked, [](FailurePathTest&) { EXPECT_TRUE(g_written.empty()); }},
      {"an erase whose first word fails and whose last takes", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         uint32_t words = 0;
         ASSERT_EQ(VekGetEepromSize(t.handle, &words), VEK_SUCCESS);
         t.Dev().eecdPresent = false;  // word 0x12 is not locked
         t.FailEepromWords({}, {0});
         // Set last, after the size queries above. It limits the erase to words 0 to 63; word 0 is
         // refused and the other 63 are recorded. The final word succeeds, which must not hide the
         // first one's failure.
         t.Adapter()->Eeprom.SizeInWords = 64;
       },
       [](FailurePathTest& t) -> int64_t { return _VekIGa09EraseEepromImage(t.handle); }, kFaked,
       [](FailurePathTest&) { EXPECT_EQ(g_written.size(), 63u); }},
      {"the locked size word with a patch-area word that cannot be read", "ga09-copper", kNvmFlags,
       LargeSpiPart,
       [](FailurePathTest& t) {
         // Word 0x210 lies inside the patch area. Its old content has to be saved before the patch
         // goes over it, so the failure must come before the first write.
         t.FailEepromWords({0x210});
         t.Dev().nvm.words[0x12] = 0x1111;
       },
       [](FailurePathTest& t) -> int64_t { return _VekIGa09WriteWord12h(t.handle, 0x4321, 1024); },
       kFaked,
       [](FailurePathTest& t) {
         EXPECT_TRUE(g_written.empty());  // nothing to restore from a guess
         EXPECT_EQ(t.Dev().patchRuns, 0u);
       }},
      {"the locked size word with a patch write that does not take", "ga09-copper", kNvmFlags,
       LargeSpiPart,
       [](FailurePathTest& t) {
         // The reads are left working here, so the old words can be saved and the trouble starts
         // only while the patch is being stored. The firmware would otherwise be started on an
         // area with word 0x220 still holding its old content.
         t.FailEepromWords({}, {0x220});
         t.Dev().nvm.words[0x12] = 0x1111;
       },
       [](FailurePathTest& t) -> int64_t { return _VekIGa09WriteWord12h(t.handle, 0x4321, 1024); },
       kFaked,
       [](FailurePathTest& t) {
         EXPECT_EQ(t.Dev().patchRuns, 0u);  // no half-written patch is run
         EXPECT_EQ(t.Word(0x12), 0x1111);
       }},
      {"the MPHY script over a pointer that cannot be read", "ga19-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.FailEepromWords({0x27}); },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaSetMphyGbeMode(t.handle); }, kFaked,
       NoCheck},
      {"the thermal thresholds over a sensor word that cannot be read", "ga18-copper", kNvmFlags,
       nullptr,
       [](FailurePathTest& t) {
         // The hardware layer reads through its own table and not through the adapter's slots, so
         // the failing read is put in there.
         t.Hw()->nvm_ops.read = ThermalNvm;
         t.Hw()->phy_ops.write_i2c_byte = RecordLimit;
         g_limits.clear();
       },
       [](FailurePathTest& t) -> int64_t { return gelda_init_thermal_sensor_thresh(t.Hw()); },
       GELDA_ERR_NVM,
       [](FailurePathTest&) {
         // Word 0x101 fails and sends nothing, then word 0x102, 0x0450, sends its low byte 0x50. A
         // list of {0, 0x50} would mean that the unread word had been used as a limit.
         EXPECT_EQ(g_limits, std::vector<uint8_t>{0x50});  // no limit of 0 for the first
       }},
      {"the thermal readings over a pointer that cannot be read", "ga18-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.Hw()->nvm_ops.read = ThermalPointerFails; },
       [](FailurePathTest& t) -> int64_t { return gelda_get_thermal_sensor_data(t.Hw()); },
       GELDA_ERR_NVM, NoCheck},

      // The chipset flash controller.
      {"a dword read whose low word's cycles fail on every retry", "tesk8lan", kFlashFlags, nullptr,
       [](FailurePathTest& t) {
         emu::GeldaChipsetFlash& flash = *t.Dev().chipsetFlash;
         const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
         for (uint32_t i = 0; i < 4; ++i) flash.SetByte(0x100 + i, bytes[i]);
         // Set after the bytes are in place. The eleven failing cycles are spent on the low word's
         // tries, so a high word read afterwards could succeed and cover up the loss of the low
         // one.
         flash.fcerrCycles = 11;
       },
       [](FailurePathTest& t) -> int64_t {
         uint32_t value = 0x5A5A5A5A;
         VekStatus status = VekReadFlash32(t.handle, 0x100, &value);
         EXPECT_EQ(value, 0x5A5A5A5Au);  // no half-read value handed back
         return status;
       },
       VEK_FLASH_WRITE_FAILED, NoCheck},
      {"a dword write whose low word's cycles fail on every retry", "tesk8lan", kFlashFlags,
       nullptr, [](FailurePathTest& t) { t.Dev().chipsetFlash->fcerrCycles = 11; },
       [](FailurePathTest& t) -> int64_t { return VekWriteFlash32(t.handle, 0x200, 0x12345678); },
       VEK_FLASH_WRITE_FAILED,
       [](FailurePathTest& t) {
         // Erased flash reads 0xFF. A high word written after the low one had failed would leave
         // 0x1234 at 0x202 and be seen here.
         for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(t.Dev().chipsetFlash->Byte(0x200 + i), 0xFF);
       }},
      {"an image erase with every erase cycle refused", "tesk8lan", kFlashFlags, nullptr,
       [](FailurePathTest& t) { t.Dev().chipsetFlash->eraseFails = true; },
       [](FailurePathTest& t) -> int64_t { return VekEraseFlashImage(t.handle); },
       VEK_FLASH_WRITE_FAILED,
       [](FailurePathTest& t) { EXPECT_EQ(t.Dev().chipsetFlash->BankWord(0, 0), 0x1100); }},
      {"a region erase with every erase cycle refused", "tesk8lan", kFlashFlags, nullptr,
       [](FailurePathTest& t) { t.Dev().chipsetFlash->eraseFails = true; },
       [](FailurePathTest& t) -> int64_t { return VekEraseFlashRegion(t.handle, 0, 0x1000); },
       VEK_FLASH_WRITE_FAILED,
       [](FailurePathTest& t) { EXPECT_EQ(t.Dev().chipsetFlash->BankWord(0, 0), 0x1100); }},
      {"the flash descriptor with a component byte that cannot be read", "tesk8lan", kFlashFlags,
       nullptr, [](FailurePathTest& t) { t.Adapter()->Functions.ReadFlash8 = DescriptorRead8; },
       [](FailurePathTest& t) -> int64_t { return _VekTeskDetectFlashComponents(t.handle); },
       VEK_FLASH_READ_FAILED, NoCheck},

      {"a ga45 flash-word fix-up that does not take, before the checksum", "ga12-copper",
       kFlashFlags, nullptr,
       [](FailurePathTest& t) {
         // Refuses the one word that needs changing. The opcode set further down is the complement
         // of that word's high byte and so differs from it in each bit, which makes sure the
         // change is attempted whatever the image holds.
         t.FailEepromWords({}, {0x11});
         t.Adapter()->Eeprom.Kind = VEK_EEPROM_KIND_FLASH;
         FlashInfo& flash = t.Adapter()->Flash;
         flash.FlashWindow = 1;  // identified: nothing is mapped again
         flash.FlashId = 0xBF86;
         // An opcode the NVM's word 0x11 does not hold: the word needs its fix-up.
         flash.SectorEraseOpcode = static_cast<uint8_t>(~(t.Word(0x11) >> 8));
         t.checksumBefore = t.Word(0x3F);
       },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaUpdateEepromChecksum(t.handle); },
       kFaked,
       [](FailurePathTest& t) {
         EXPECT_TRUE(g_written.empty());
         EXPECT_EQ(t.Word(0x3F), t.checksumBefore);  // no checksum over the unfixed word
         // The 1 was only a non-zero marker and not a mapping, so it is taken back before Close
         // runs.
         t.Adapter()->Flash.FlashWindow = 0;
       }},

      // Flash of other generations.
      {"an image that keeps the NVM's 8 KiB over a byte that cannot be read", "ga12-copper",
       kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         FlashInfo& flash = t.Adapter()->Flash;
         flash.ChipSize = 0x10000;
         flash.Populated = 1;
         flash.FlashWindow = 1;  // never reached: the erase is refused first
         // With no sector or block opcode, the whole-chip erase is the one left. That erase would
         // also take the NVM's 8 KiB, so these have to be read out beforehand.
         flash.SectorEraseOpcode = 0;
         flash.BlockEraseOpcode = 0;
         flash.ChipEraseOpcode = 0xC7;
         AdapterFunctions& f = t.Adapter()->Functions;
         f.ReadFlash8 = FlashRead8;
         f.GetFlashSize = FlashSize;
         f.EraseFlashImage = CountedErase;
         // Arms byte 5 again: its next read fails and later ones succeed. Byte 5 lies within the 8
         // KiB that must be kept, and no erase may start while a part of them is unknown.
         g_flashReads5 = 0;
         g_erases = 0;
       },
       [](FailurePathTest& t) -> int64_t {
         std::vector<uint8_t> image(0x1000, 0xAB);
         return _VekGeldaGa45WriteFlashImage(t.handle, image.data(), 0x1000, nullptr);
       },
       VEK_FLASH_READ_FAILED, [](FailurePathTest&) { EXPECT_EQ(g_erases, 0u); }},
      {"a module update whose offset lies past its data", "ga20-flash", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.Dev().nvm.Write(0x41, 0x0001); },
       [](FailurePathTest& t) -> int64_t {
         // Four bytes of data against an offset of 8. A remaining length worked out as 4 - 8 in
         // unsigned 32-bit arithmetic would be 0xFFFFFFFC, so the offset has to be compared before
         // anything is subtracted.
         uint8_t data[4] = {1, 2, 3, 4};
         return _VekGa20UpdateFlashModule(t.handle, 28, 8, data, 4);
       },
       VEK_INVALID_PARAMETER, NoCheck},
      {"a firmware module without the last EEPROM dump", "ga20-flash", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         emu::AttachGa20FwUpdateModel(t.Dev());
         // The arguments are offset, value and mask: bit 26 of EECD reads as 0 and the other bits
         // are not forced. The log is cleared after this, so the check counts the call's register
         // writes and not those of the set-up.
         t.Dev().registers().faults.Set(emu::RegisterFault::Value(0x10, 0, 1u << 26));
         t.Dev().registers().log.clear();
       },
       [](FailurePathTest& t) -> int64_t {
         uint8_t data[16] = {};
         uint32_t bytes = sizeof(data);
         return _VekGa20WriteFlashModule(t.handle, 19, 0x80000, data, &bytes);
       },
       VEK_EEPROM_PRESERVATION_FAILED,
       [](FailurePathTest& t) { EXPECT_EQ(t.WritesOf(0x12108), 0u); }},

      // PHY scripts and read-modify-writes.
      {"an I2C register above 255", "ga17-sgmii-i2c", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         // An address with bit 0 clear is needed. If register 0x112 ran over its eight bits, its
         // 0x100 would fall on the lowest bit of the PHY number, turning PHY 2, register 0x112
         // into PHY 3, register 0x12.
         t.Hw()->phy_addr = 2;
         t.Dev().registers().log.clear();
       },
       [](FailurePathTest& t) -> int64_t {
         uint16_t value = 0;
         // The read has to refuse the same number as the write, and before a command goes out,
         // since the check wants no write to the command register from either call.
         EXPECT_EQ(gelda_read_phy_reg_i2c(t.Hw(), 0x112, &value), GELDA_ERR_PARAM);
         return gelda_write_phy_reg_i2c(t.Hw(), 0x112, 0xBEEF);
       },
       GELDA_ERR_PARAM,
       [](FailurePathTest& t) { EXPECT_EQ(t.WritesOf(0x1028), 0u); }},  // PHY 3 not reached
      {"a clock and carrier reset over a register that cannot be read", "ga04-copper", kNvmFlags,
       nullptr,
       [](FailurePathTest& t) {
         // A known content for the register that will be changed by read, modify and write. If the
         // failed read were ignored, a made-up value would go back and 0x0C00 would be gone.
         t.Dev().phy->Store(20, 0x0C00);
         t.Dev().mdicFailingReads = {20};
       },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaResetGa54ClkAndCrs(t.handle); },
       VEK_HARDWARE_FAILURE,
       [](FailurePathTest& t) { EXPECT_EQ(t.Dev().phy->Stored(20), 0x0C00); }},
      {"the receiver switch with its index register refusing writes", "ga04-copper", kNvmFlags,
       nullptr, [](FailurePathTest& t) { t.Dev().mdicFailingWrites = {29}; },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaDisableM88PhyReceiver(t.handle); },
       VEK_HARDWARE_FAILURE, NoCheck},
      {"the interconnect PHY's script with register 16 refusing writes", "ga14lan-copper",
       kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         // The script is chosen by PHY type, so the type is set by hand to reach the one for the
         // interconnect PHY on this board.
         t.Hw()->phy_type = GELDA_PHY_TYPE_GA35_6;
         t.Dev().mdicFailingWrites = {16};
       },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaPhyInitScripts(t.handle); },
       VEK_HARDWARE_FAILURE, NoCheck},
      {"EEE on ga19 with its PHY semaphore held by firmware", "ga19-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         // The first PHY access after opening finds the PHY.
         uint16_t id = 0;
         // The status is not looked at, because the ASSERT on phy_id below tells whether the PHY
         // was found. This must happen before the claim: with the semaphore already held, finding
         // the PHY would fail and the row would not get as far as the EEE set-up.
         VekReadPhyRegister16(t.handle, 2, &id);
         ASSERT_EQ(t.Hw()->phy_id, 0x01410EA0u);
         t.Dev().Behaviour<emu::GeldaSwFwSync>()->Claim(0x2);
       },
       [](FailurePathTest& t) -> int64_t { return VekSetEeeSupport(t.handle, 1); },
       VEK_HARDWARE_FAILURE, NoCheck},

      // Virtual functions and offload defaults.
      {"enabling VFs without work memory", "ga16-copper", kNvmFlags, nullptr,
       [](FailurePathTest&) { Blocks::FailAt() = Blocks::Count() + 1; },
       [](FailurePathTest& t) -> int64_t { return VekEnableVirtualDevices(t.handle, 2, 1); },
       VEK_RESOURCE_ALLOCATION_FAILED, NoCheck},
      {"enabling VFs over a configuration space that cannot be read", "ga16-copper", kNvmFlags,
       nullptr,
       [](FailurePathTest& t) {
         emu::FaultRule rule;
         rule.call = "pread";
         emu::FailConfigAccess(t.platform, *t.Dev().function, rule);
       },
       [](FailurePathTest& t) -> int64_t {
         VekStatus status = VekEnableVirtualDevices(t.handle, 2, 1);
         // Cleared inside the call step, with the status already saved, so that the check and
         // Close can use the configuration space again.
         t.platform.faults.Clear();
         return status;
       },
       VEK_INVALID_PCI_SLOT, [](FailurePathTest& t) { EXPECT_EQ(t.Reg(0x5B00) & 1, 0u); }},
      {"a VF address its parent cannot give", "ga16-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) { t.Adapter()->Vf.ParentHandle = nullptr; },
       [](FailurePathTest& t) -> int64_t {
         uint8_t address[6] = {};
         return _VekGeldaVirtReadAdapterMacAddress(t.handle, address);
       },
       VEK_INVALID_PARAMETER, NoCheck},
      {"five-tuple defaults without filter memory", "ga17-copper", kNvmFlags, nullptr,
       [](FailurePathTest&) { Blocks::FailAt() = Blocks::Count() + 1; },
       [](FailurePathTest& t) -> int64_t { return _VekGeldaSetupTupleDefaults(t.handle); },
       VEK_RESOURCE_ALLOCATION_FAILED, NoCheck},

      // Status registers that read all ones are not done.
      {"the EEPROM read register reading all ones", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         uint32_t words = 0;  // the size is settled before the register goes
         ASSERT_EQ(VekGetEepromSize(t.handle, &words), VEK_SUCCESS);
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x14));
       },
       [](FailurePathTest& t) -> int64_t {
         uint16_t word = 0;
         // With all ones in the register a done bit looks set at once and the data would be taken
         // as 0xFFFF. The module and the hardware layer each have a polling loop of their own, so
         // both are asked, and each answers in its own set of codes.
         EXPECT_EQ(_VekGeldaEerdReadEeprom16(t.handle, 0, &word), VEK_TIMEOUT_ERROR);
         return gelda_read_nvm_eerd(t.Hw(), 0, 1, &word);
       },
       GELDA_ERR_NVM, NoCheck},
      {"the automatic NVM read with EECD reading all ones", "ga04-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x10));
       },
       [](FailurePathTest& t) -> int64_t {
         // A grant bit read from all ones looks granted as well, so taking the NVM has to fail
         // along with the wait for the automatic read.
         EXPECT_EQ(gelda_acquire_nvm_generic(t.Hw()), GELDA_ERR_NVM);
         return gelda_get_auto_rd_done_generic(t.Hw());
       },
       GELDA_ERR_RESET, NoCheck},
      {"an 8-bit control register reading all ones", "ga15-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x24));
       },
       [](FailurePathTest& t) -> int64_t {
         return gelda_write_8bit_ctrl_reg_generic(t.Hw(), 0x24, 0x01, 0x78);
       },
       GELDA_ERR_PHY, NoCheck},
      {"the ga11 interface ownership reading all ones", "ga11-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0xF00));
       },
       [](FailurePathTest& t) -> int64_t { return gelda_get_hw_semaphore_ga11(t.Hw()); },
       GELDA_ERR_PHY, NoCheck},
      {"the shadow-RAM write register reading all ones", "ga20-flash", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x12018));
       },
       [](FailurePathTest& t) -> int64_t {
         // Two separate write paths use this register. The module's reports the adapter as gone,
         // the hardware layer's reports an NVM error.
         EXPECT_EQ(_VekGa20WriteShadowRam16(t.handle, 0x30, 0x1234), VEK_INVALID_ADAPTER_HANDLE);
         uint16_t word = 0x1234;
         return gelda_write_nvm_srwr(t.Hw(), 0x30, 1, &word);
       },
       GELDA_ERR_NVM, NoCheck},
      {"the flash commit with EECD reading all ones", "ga20-flash", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x10));
       },
       [](FailurePathTest& t) -> int64_t { return gelda_update_flash_ga20(t.Hw()); }, GELDA_ERR_NVM,
       NoCheck},
      {"the circuit-breaker command reading all ones", "vrklan", kFlashFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x5B60));
       },
       [](FailurePathTest& t) -> int64_t {
         uint32_t value = 0;
         return _VekReadCircuitBreakerReg32(t.handle, 0x100, &value);
       },
       VEK_TIMEOUT_ERROR, NoCheck},
      {"a PF mailbox reading all ones", "ga16-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0xC00));
       },
       [](FailurePathTest& t) -> int64_t { return gelda_obtain_mbx_lock_pf(t.Hw(), 0); },
       GELDA_ERR_MBX, NoCheck},
      {"the ga14lan configuration-done register reading all ones", "ga14lan-copper", kNvmFlags,
       nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x1010));
       },
       [](FailurePathTest& t) -> int64_t { return gelda_get_cfg_done_ga14lan(t.Hw()); },
       GELDA_ERR_RESET, NoCheck},
      {"the ga09 configuration-done register reading all ones", "ga09-copper", kNvmFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x1010));
       },
       [](FailurePathTest& t) -> int64_t { return gelda_get_cfg_done_ga09(t.Hw()); },
       GELDA_ERR_RESET, NoCheck},
      {"the bit-bang flash grant reading all ones", "ga09-copper", kFlashFlags, nullptr,
       [](FailurePathTest& t) {
         t.Dev().registers().faults.Add(emu::RegisterFault::AllOnes(0x1C));
       },
       [](FailurePathTest& t) -> int64_t {
         return _VekGeldaSerialFlashEnableBitInterface(t.handle);
       },
       VEK_TIMEOUT_ERROR, NoCheck},

      // A workaround that cannot have the PHY does no work and gives nothing back.
      {"the PLL workaround with the PHY semaphore held by firmware", "ga20-flashless", kNvmFlags,
       nullptr, [](FailurePathTest& t) { t.Dev().Behaviour<emu::GeldaSwFwSync>()->Claim(0x2); },
       [](FailurePathTest& t) -> int64_t { return gelda_pll_workaround_ga20(t.Hw()); },
       GELDA_ERR_SWFW_SYNC, NoCheck},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenBoard(row.preset, row.flags, row.adjust);
    // Stops when the board did not open, as the steps below need its handle. HasFatalFailure looks
    // at the whole test, so a fatal failure inside an earlier row's lambda ends the loop here too.
    if (HasFatalFailure()) return;
    row.fault(*this);
    EXPECT_EQ(row.call(*this), row.expected);
    row.check(*this);
    // Rows that make the next allocation fail leave the trap set. It is taken back before Close
    // and before the next board is opened.
    Blocks::FailAt() = 0;
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// Rate corrections whose exact value fits: (error << 35) / interval on the
// sign-magnitude rate, and error x increment / interval on the classic one.
TEST_F(FailurePathTest, RateCorrectionsAreExactWhereTheyFit) {
  // Before and after are the contents of register 0xB608, and interval and error are in the same
  // unit. On ga17, 300000000 x 2^35 / 10^10 is 1030792151, or 0x3D70A3D7, and a negative error
  // sets bit 31 on top of the magnitude: 0x10000000 becomes 0x90000000. On ga16 the increment
  // 0x100 grows by 2^60 x 256 / 2^60 = 256 to 0x200, with the upper byte kept. The product there
  // is 2^68, more than 64 bits hold, although the quotient is small.
  struct Case {
    const char* preset;
    uint32_t before;
    uint64_t interval;
    int64_t error;
    uint32_t after;
  } cases[] = {
      {"ga17-copper", 0, 10000000000ull, 300000000, 0x3D70A3D7},  // 0.3 s over 10 s
      {"ga17-copper", 0, 1ull << 40, 1ll << 30, 0x02000000},
      {"ga17-copper", 0, 1ull << 35, 1ll << 28, 0x10000000},
      {"ga17-copper", 0, 1ull << 35, -(1ll << 28), 0x90000000},
      {"ga16-copper", 0x1000100, 1ull << 60, 1ll << 60, 0x1000200},  // 256 + 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << c.error << "/" << c.interval);
    OpenBoard(c.preset, kNvmFlags);
    // The starting rate is written out because the classic form scales the increment it finds in
    // the register, so the result depends on it.
    ASSERT_EQ(VekWriteMacRegister32(handle, 0xB608, c.before), VEK_SUCCESS);
    EXPECT_EQ(VekTimesyncAdjustForClockRateError(handle, c.interval, c.error), VEK_SUCCESS);
    EXPECT_EQ(Reg(0xB608), c.after);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

}  // namespace
}  // namespace geldatest
