// The serial flash part driven at its lines as the adapters' flash engine
// drives it.
#include "emulator/nic/common/spi_nor_flash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nic/line_masters.h"

namespace emu {
namespace {

using Bytes = std::vector<uint8_t>;

struct Fixture {
  explicit Fixture(const std::string& key) : Fixture(SpiNorPreset(key)) {}
  explicit Fixture(SpiNorPart conf) : part(clock, std::move(conf)), spi(part, clock) {}
  void Enable() { spi.Run({0x06}); }
  void Wait() { clock.Advance(10000000000ull); }  // longer than any program or erase
  VirtualClock clock;
  SpiNorFlash part;
  SpiMaster<SpiNorFlash> spi;
};

TEST(SpiNorFlashTest, EachPresetAnswersTheIdCommandsItHas) {
  struct Case {
    const char* key;
    Bytes jedec, id90, idAB, id15;
  } cases[] = {
      {"202011", {0x20, 0x20, 0x11}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {"202018", {0x20, 0x20, 0x18}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {"208014", {0x20, 0x80, 0x14}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {"1f6604", {0x1F, 0x66, 0x04}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      // The auto-increment part's JEDEC answer is not a table row; its 0x90 answer is.
      {"bf2541", {0xBF, 0x25, 0x41}, {0xBF, 0x41}, {0x41, 0x41}, {0xFF, 0xFF}},
      {"9d7c", {0xFF, 0xFF, 0xFF}, {0x9D, 0x7C}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {"1f65", {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0x1F, 0x65}},
      {"1f2400", {0x1F, 0x24, 0x00}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {"absent", {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Fixture f(c.key);
    EXPECT_EQ(f.spi.Run({0x9F}, 3), c.jedec);
    EXPECT_EQ(f.spi.Run({0x90, 0, 0, 0}, 2), c.id90);
    EXPECT_EQ(f.spi.Run({0xAB, 0, 0, 0}, 2), c.idAB);
    EXPECT_EQ(f.spi.Run({0x15}, 2), c.id15);
  }
  Fixture generic(SpiNorGenericPart(0x1F, 0x44, 0x01, 0x80000));
  EXPECT_EQ(generic.spi.Run({0x9F}, 3), (Bytes{0x1F, 0x44, 0x01}));
  bool found = true;
  EXPECT_FALSE(SpiNorPreset("no-such-part", &found).present);
  EXPECT_FALSE(found);
}

TEST(SpiNorFlashTest, ReadsAdvanceAcrossThePartAndWrapAtItsEnd) {
  Fixture f("202014");
  f.part.array.Load(0x10, {0x34, 0x12});
  f.part.array.Load(0xFFFFF, {0xA1});
  f.part.array.Load(0, {0xB0, 0xB1});
  EXPECT_EQ(f.spi.Read(0x10, 2), (Bytes{0x34, 0x12}));
  EXPECT_EQ(f.spi.Read(0x10, 2, 0x0B), (Bytes{0x34, 0x12}));  // fast read: a dummy byte first
  EXPECT_EQ(f.spi.Read(0xFFFFF, 3), (Bytes{0xA1, 0xB0, 0xB1}));
  ASSERT_EQ(f.part.log.size(), 3u);
  EXPECT_EQ(f.part.log[2].opcode, 0x03);
  EXPECT_EQ(f.part.log[2].address, 0xFFFFFu);
  EXPECT_EQ(f.part.log[2].length, 3u);
}

TEST(SpiNorFlashTest, ProgrammingNeedsTheLatchWrapsInItsPageAndOnlyClearsBits) {
  Fixture f("202014");
  Bytes data(32);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x40 + i);
  Bytes program = {0x02, 0x00, 0x01, 0xF0};
  program.insert(program.end(), data.begin(), data.end());

  f.spi.Run(program);  // no write enable: refused
  EXPECT_FALSE(f.part.log.back().accepted);
  EXPECT_EQ(f.part.array.Read(0x1F0), 0xFF);

  f.Enable();
  f.Enable();
  EXPECT_EQ(f.part.Count(0x06), 2u);
  EXPECT_EQ(f.spi.Status() & 0x02, 0x02);
  f.spi.Run(program);
  EXPECT_TRUE(f.part.log.back().accepted);
  EXPECT_EQ(f.part.log.back().length, 32u);
  // Busy in virtual time; the latch is gone; other commands are ignored.
  EXPECT_EQ(f.spi.Status(), 0x01);
  EXPECT_EQ(f.spi.Read(0x1F0, 1), Bytes{0xFF});
  EXPECT_FALSE(f.part.log.back().accepted);
  f.clock.Advance(f.part.conf().timing.pageProgramNs);
  EXPECT_EQ(f.spi.Status(), 0x00);
  // The sixteen bytes past the page's end landed at its start.
  EXPECT_EQ(f.spi.Read(0x1F0, 2), (Bytes{0x40, 0x41}));
  EXPECT_EQ(f.spi.Read(0x100, 2), (Bytes{0x50, 0x51}));
  EXPECT_EQ(f.part.array.Read(0x200), 0xFF);

  f.part.array.Load(0x300, {0x3C});
  f.Enable();
  f.spi.Run({0x02, 0x00, 0x03, 0x00, 0xF0});
  EXPECT_EQ(f.part.array.Read(0x300), 0x30);
}

TEST(SpiNorFlashTest, ErasesUseThePartsOwnGeometry) {
  struct Case {
    const char* key;
    uint8_t opcode;
    uint32_t address;
    bool accepted;
    uint32_t start, size;
    uint64_t busyNs;
  } cases[] = {
      {"202014", 0xD8, 0x12345, true, 0x10000, 0x10000, 300000000},
      {"202011", 0xD8, 0x9000, true, 0x8000, 0x8000, 300000000},
      // The chip table's 0x1000A block of this kind; the part erases 64 KB.
      {"bf2541", 0xD8, 0x1000A, true, 0x10000, 0x10000, 300000000},
      {"bf2541", 0x20, 0x1800, true, 0x1000, 0x1000, 50000000},
      {"9d7c", 0xD7, 0x2345, true, 0x2000, 0x1000, 50000000},
      {"202014", 0xC7, 0, true, 0, 0x100000, 3000000000ull},
      {"208014", 0xC7, 0, false, 0, 0, 0},       // no chip erase on this part
      {"202014", 0x20, 0x1000, false, 0, 0, 0},  // no 4 KB erase on this part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.opcode));
    Fixture f(c.key);
    f.spi.Run({0x50});
    f.spi.Run({0x01, 0x00});  // the auto-increment parts come up protected
    f.Wait();
    f.part.array.bytes.assign(f.part.array.Size(), 0);
    f.Enable();
    if (c.opcode == 0xC7) {
      f.spi.Run({c.opcode});
    } else {
      f.spi.Run({c.opcode, static_cast<uint8_t>(c.address >> 16),
                 static_cast<uint8_t>(c.address >> 8), static_cast<uint8_t>(c.address)});
    }
    EXPECT_EQ(f.part.log.back().accepted, c.accepted);
    if (!c.accepted) {
      // An opcode the part does not have is ignored, latch and all.
      EXPECT_TRUE(f.part.array.erases.empty());
      EXPECT_EQ(f.spi.Status() & 0x02, 0x02);
      continue;
    }
    EXPECT_EQ(f.spi.Status() & 0x02, 0);
    ASSERT_EQ(f.part.array.erases.size(), 1u);
    EXPECT_EQ(f.part.array.erases[0].address, c.start);
    EXPECT_EQ(f.part.array.erases[0].size, c.size);
    EXPECT_EQ(f.part.array.Read(c.start), 0xFF);
    EXPECT_EQ(f.part.array.Read(c.start + c.size - 1), 0xFF);
    if (c.start + c.size < f.part.array.Size()) {
      EXPECT_EQ(f.part.array.Read(c.start + c.size), 0);
    }
    f.clock.Advance(c.busyNs - 100000);
    EXPECT_EQ(f.spi.Status() & 1, 1);
    f.clock.Advance(1000000);
    EXPECT_EQ(f.spi.Status() & 1, 0);
  }
}

TEST(SpiNorFlashTest, BlockProtectRefusesProgramAndEraseUntilCleared) {
  Fixture f("c22016");  // comes up protected
  EXPECT_EQ(f.spi.Status(), 0x1C);
  f.Enable();
  f.spi.Run({0x02, 0, 0, 0, 0x00});
  f.Enable();
  f.spi.Run({0x20, 0, 0, 0});
  EXPECT_EQ(f.part.array.Read(0), 0xFF);
  EXPECT_TRUE(f.part.array.erases.empty());
  // Unprotect: write enable, then the status byte 0x02.
  f.Enable();
  f.spi.Run({0x01, 0x02});
  EXPECT_EQ(f.spi.Status(), 0x01);  // busy with the status write
  f.Wait();
  EXPECT_EQ(f.spi.Status(), 0x00);
  f.Enable();
  f.spi.Run({0x02, 0, 0, 0, 0x00});
  EXPECT_EQ(f.part.array.Read(0), 0x00);
  // Protect again with 0xBE: the latch bit is not stored.
  f.Wait();
  f.Enable();
  f.spi.Run({0x01, 0xBE});
  f.Wait();
  EXPECT_EQ(f.spi.Status(), 0xBC);
}

TEST(SpiNorFlashTest, AutoIncrementPartsProgramWordsOrBytesUntilWriteDisable) {
  // Slow words, so that a word sent without its wait is seen to be dropped.
  SpiNorPart slow = SpiNorPreset("bf2541");
  slow.timing.autoIncrementNs = 100000;
  Fixture f(slow);
  // A status write needs 0x50 just before it on this kind; 0x06 is not enough.
  f.Enable();
  f.spi.Run({0x01, 0x02});
  EXPECT_FALSE(f.part.log.back().accepted);
  f.spi.Run({0x50});
  f.spi.Run({0x01, 0x02});
  EXPECT_TRUE(f.part.log.back().accepted);
  f.Wait();

  f.Enable();
  f.spi.Run({0xAD, 0x00, 0x01, 0x01, 0xA0, 0xA1});  // an odd address starts at the word
  f.clock.Advance(100000);
  f.spi.Run({0xAD, 0xA2, 0xA3});
  f.spi.Run({0xAD, 0xA4, 0xA5});  // no wait: the part is still busy and drops it
  EXPECT_FALSE(f.part.log.back().accepted);
  f.clock.Advance(100000);
  f.spi.Run({0x9F}, 3);  // anything else is ignored inside the sequence
  EXPECT_FALSE(f.part.log.back().accepted);
  f.spi.Run({0xAD, 0xA6, 0xA7});
  EXPECT_EQ(f.part.log.back().address, 0x104u);
  f.clock.Advance(100000);
  f.spi.Run({0x04});
  EXPECT_EQ(f.spi.Status() & 0x02, 0);
  EXPECT_EQ(f.spi.Read(0x100, 7), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA6, 0xA7, 0xFF}));
  // After 0x04 a bare word is a new command without its address: refused.
  f.spi.Run({0xAD, 0x00, 0x00});
  EXPECT_FALSE(f.part.log.back().accepted);

  Fixture b("bf80");
  b.spi.Run({0x50});
  b.spi.Run({0x01, 0x00});
  b.Wait();
  b.Enable();
  b.spi.Run({0xAF, 0x00, 0x00, 0x10, 0x11, 0x99});  // one byte per command
  b.clock.Advance(21000);
  b.spi.Run({0xAF, 0x12});
  b.clock.Advance(21000);
  b.spi.Run({0x04});
  EXPECT_EQ(b.spi.Read(0x10, 3), (Bytes{0x11, 0x12, 0xFF}));
}

TEST(SpiNorFlashTest, Faults) {
  Fixture busy("202014");
  busy.part.faults.busyForever = true;
  busy.Enable();
  busy.spi.Run({0xD8, 0, 0, 0});
  EXPECT_TRUE(busy.part.array.erases.empty());
  busy.Wait();
  EXPECT_EQ(busy.spi.Status() & 1, 1);

  Fixture stuck("202014");
  stuck.part.array.unprogrammable.insert(0x21);
  stuck.Enable();
  stuck.spi.Run({0x02, 0, 0, 0x20, 0x00, 0x00, 0x00});
  stuck.Wait();
  EXPECT_EQ(stuck.spi.Read(0x20, 3), (Bytes{0x00, 0xFF, 0x00}));

  Fixture error("202014");
  error.part.faults.eraseError = true;
  error.Enable();
  error.spi.Run({0xD8, 0, 0, 0});
  error.Wait();
  EXPECT_EQ(error.spi.Status(), 0x20);
}

TEST(SpiNorFlashTest, BufferPartRewritesPagesAndChangesPageModeAtPowerUp) {
  Fixture f("1f2400");
  EXPECT_EQ(f.spi.Status(0x05), 0xFF);  // not answered on this kind
  EXPECT_EQ(f.spi.Status(0xD7), 0x80);  // ready, page mode not in force
  f.spi.Run({0x06});
  EXPECT_FALSE(f.part.log.back().accepted);

  f.part.array.Load(0x200, Bytes(256, 0x00));
  f.spi.Run({0x82, 0x00, 0x02, 0x10, 0x5A, 0xA5});
  EXPECT_EQ(f.spi.Status(0xD7), 0x00);  // busy: bit 7 clear
  f.Wait();
  EXPECT_EQ(f.part.array.Read(0x200), 0xFF);
  EXPECT_EQ(f.spi.Read(0x210, 3, 0x0B), (Bytes{0x5A, 0xA5, 0xFF}));

  f.spi.Run({0xC7});
  EXPECT_FALSE(f.part.log.back().accepted);
  f.spi.Run({0xC7, 0x94, 0x80, 0x9A});
  EXPECT_TRUE(f.part.log.back().accepted);
  f.Wait();
  EXPECT_EQ(f.part.array.Read(0x210), 0xFF);

  f.spi.Run({0x3D, 0x2A, 0x80, 0xA6});
  f.Wait();
  EXPECT_EQ(f.spi.Status(0xD7), 0x80);
  f.part.PowerCycle();
  EXPECT_EQ(f.spi.Status(0xD7), 0x81);
}

}  // namespace
}  // namespace emu
