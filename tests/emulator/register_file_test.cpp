// The register file of a network function's BAR: blocks, the side effects of
// a bank's registers, the access log and events at a virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/clock.h"
#include "emulator/nic/common/register_file.h"

namespace emu {
namespace {

// One step of a case: an access of the BAR, the model setting bits, or
// virtual time passing.
struct Step {
  enum Kind { kWrite, kRead, kRaise, kWait } kind;
  uint32_t offset;  // in the BAR
  unsigned width;
  uint32_t value;  // written, expected, raised bits, or microseconds
};
Step W(uint32_t offset, uint32_t value, unsigned width = 4) {
  return {Step::kWrite, offset, width, value};
}
Step R(uint32_t offset, uint32_t expected, unsigned width = 4) {
  return {Step::kRead, offset, width, expected};
}
Step Raise(uint32_t bits) { return {Step::kRaise, 0x10, 4, bits}; }
Step Wait(uint32_t us) { return {Step::kWait, 0, 0, us}; }

// The register under test sits at 0x10 of a bank placed at 0x100 of the
// BAR, so offsets below are BAR offsets: 0x110 is the register.
RegisterDef Reg(uint32_t reset = 0) {
  RegisterDef def;
  def.offset = 0x10;
  def.name = "R";
  def.reset = reset;
  return def;
}

struct Case {
  const char* what;
  RegisterDef def;
  std::vector<Step> steps;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"plain register: reset value, read back, narrow accesses touch their bytes",
                   Reg(0xA5A5A5A5),
                   {R(0x110, 0xA5A5A5A5), W(0x110, 0x12345678), R(0x110, 0x12345678),
                    W(0x111, 0xEE, 1), R(0x110, 0x1234EE78), R(0x112, 0x1234, 2), R(0x113, 0x12, 1),
                    W(0x112, 0xBEEF, 2), R(0x110, 0xBEEFEE78)}});
  {
    RegisterDef def = Reg(0x12340000);
    def.readOnly = 0xFFFF0000;
    cases.push_back({"read-only bits keep their value through writes",
                     def,
                     {W(0x110, 0xFFFFFFFF), R(0x110, 0x1234FFFF), W(0x110, 0), R(0x110, 0x12340000),
                      W(0x112, 0xFFFF, 2), R(0x110, 0x12340000)}});
  }
  {
    RegisterDef def = Reg();
    def.writeOneToClear = 0x0000FFFF;
    cases.push_back({"write-1-to-clear: a 1 clears, a 0 keeps, only in the bytes written",
                     def,
                     {Raise(0x0F0F), W(0x110, 0x0005), R(0x110, 0x0F0A), W(0x110, 0),
                      R(0x110, 0x0F0A), W(0x111, 0xFF, 1), R(0x110, 0x000A),
                      // the other bits of the register take writes as usual
                      W(0x110, 0xABCD0000), R(0x110, 0xABCD000A)}});
  }
  {
    RegisterDef def = Reg();
    def.clearOnRead = 0xFFFFFFFF;
    cases.push_back({"clear-on-read: a read returns the bits, then only its bytes are 0",
                     def,
                     {Raise(0x0303), R(0x110, 0x03, 1), R(0x110, 0x0300), R(0x110, 0),
                      W(0x110, 0x10), R(0x110, 0x10), R(0x110, 0)}});
  }
  {
    RegisterDef def = Reg();
    def.selfClearing = 0x1;
    def.clearAfterAccesses = 3;
    cases.push_back({"self-clearing after 3 accesses: those still see the bit",
                     def,
                     {W(0x110, 0x3), R(0x110, 0x3), R(0x110, 0x3), R(0x110, 0x3), R(0x110, 0x2),
                      // a write of another byte counts as an access
                      W(0x110, 0x1), W(0x111, 0, 1), R(0x110, 0x1), R(0x110, 0x1), R(0x110, 0),
                      // accesses of other registers do not
                      W(0x110, 0x1), R(0x100, 0), R(0x100, 0), R(0x100, 0), R(0x110, 0x1)}});
  }
  {
    RegisterDef def = Reg();
    def.selfClearing = 0x80000000;
    def.clearAfterUs = 10;
    cases.push_back({"self-clearing after 10 us of virtual time, re-armed by a new write",
                     def,
                     {W(0x110, 0x80000001), R(0x110, 0x80000001), Wait(9), R(0x110, 0x80000001),
                      Wait(1), R(0x110, 0x1), W(0x110, 0x80000000), Wait(5), W(0x110, 0x80000000),
                      Wait(6), R(0x110, 0x80000000), Wait(4), R(0x110, 0)}});
  }
  {
    RegisterDef def = Reg();
    def.selfClearing = 0x1;
    cases.push_back({"self-clearing with no count is a strobe: the bit never shows",
                     def,
                     {W(0x110, 0x3), R(0x110, 0x2)}});
  }
  cases.push_back({"no register and no block: a bank reads 0, the rest of the BAR all ones",
                   Reg(),
                   {W(0x104, 0x55), R(0x104, 0), R(0x40, 0xFFFFFFFF), R(0x41, 0xFF, 1),
                    R(0x17F, 0xFFFF, 2),  // runs past the bank's end
                    W(0x40, 1)}});
  return cases;
}

TEST(RegisterFile, BankSideEffectsAsATable) {
  for (Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    RegisterFile file(clock, 0x1000);
    auto bank = std::make_shared<RegisterBank>(0x80, std::vector<RegisterDef>{c.def});
    ASSERT_TRUE(file.Add(0x100, 0x80, bank, "bank"));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.kind) {
        case Step::kWrite:
          file.Write(s.offset, s.value, s.width);
          break;
        case Step::kRead:
          EXPECT_EQ(file.Read(s.offset, s.width), s.value) << "step " << i;
          break;
        case Step::kRaise:
          bank->Raise(s.offset, s.value);
          break;
        case Step::kWait:
          clock.Advance(static_cast<uint64_t>(s.value) * 1000);
          break;
      }
    }
  }
}

TEST(RegisterFile, HooksSeeTheWriteAndActLater) {
  VirtualClock clock;
  auto file = std::make_shared<RegisterFile>(clock, 0x100);
  std::vector<RegisterWrite> writes;
  std::vector<uint32_t> cleared;
  uint32_t ticks = 0;
  RegisterDef command = Reg();
  command.offset = 0;
  command.readOnly = 0xFF000000;
  command.selfClearing = 0x1;
  command.clearAfterUs = 50;
  command.onWrite = [&](RegisterBank& bank, const RegisterWrite& w) {
    writes.push_back(w);
    // The command completes later: a status bit rises 20 us on.
    bank.file()->After(20, [&bank] { bank.Raise(4, 0x2); });
  };
  command.onSelfClear = [&](RegisterBank&, uint32_t, uint32_t bits) { cleared.push_back(bits); };
  RegisterDef status = Reg();
  status.offset = 4;
  status.onRead = [&](RegisterBank&, uint32_t held) { return held | (++ticks << 16); };
  auto bank = std::make_shared<RegisterBank>(8, std::vector<RegisterDef>{command, status});
  ASSERT_TRUE(file->Add(0, 8, bank, "cmd"));
  EXPECT_EQ(file->Block<RegisterBank>("cmd"), bank);
  EXPECT_FALSE(file->Add(4, 8, std::make_shared<MemoryBlock>(8), "overlap"));
  EXPECT_FALSE(file->Add(0xFC, 8, std::make_shared<MemoryBlock>(8), "past the end"));

  file->Write(1, 0xFF81, 2);  // bytes 1-2: the self-clearing bit 0 is not among them
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].mask, 0x00FFFF00u);
  EXPECT_EQ(writes[0].written, 0x00FF8100u);
  EXPECT_EQ(writes[0].after, 0x00FF8100u);
  file->Write(0, 0xFFFFFFFF, 4);
  EXPECT_EQ(writes[1].before, 0x00FF8100u);
  EXPECT_EQ(writes[1].after, 0x00FFFFFFu);
  EXPECT_EQ(file->Read(4, 4), 0x10000u);  // live part from the hook
  clock.Advance(20000);
  EXPECT_EQ(file->Read(4, 4), 0x20002u);
  EXPECT_TRUE(cleared.empty());
  clock.Advance(30000);
  EXPECT_EQ(cleared, std::vector<uint32_t>{0x1});
  EXPECT_EQ(file->Read(0, 4), 0x00FFFFFEu);

  // A reset brings the registers back and drops the pending clear.
  file->Write(0, 1, 4);
  file->Reset();
  EXPECT_EQ(file->Read(0, 4), 0u);
  clock.Advance(100000);
  EXPECT_EQ(cleared.size(), 1u);

  // An event outliving its register file does nothing.
  file->Write(0, 1, 4);
  file.reset();
  bank.reset();
  clock.Advance(100000);
  EXPECT_EQ(cleared.size(), 1u);
}

TEST(RegisterFile, LogsEveryAccessWithItsVirtualTime) {
  VirtualClock clock;
  RegisterFile file(clock, 0x100);
  auto memory = std::make_shared<MemoryBlock>(0x20);
  ASSERT_TRUE(file.Add(0x20, 0x20, memory, "memory"));
  uint64_t t0 = clock.NowNs();
  file.Write(0x20, 0x1122334455667788ull, 8);  // two dwords, low first
  clock.Advance(5000);
  EXPECT_EQ(file.Read(0x24, 4), 0x11223344u);
  EXPECT_EQ(file.Read(0x20, 8), 0x1122334455667788ull);
  EXPECT_EQ(file.Read(0x00, 2), 0xFFFFu);  // no block
  ASSERT_EQ(file.log.size(), 4u);
  EXPECT_EQ(file.log[0].offset, 0x20u);
  EXPECT_EQ(file.log[0].width, 8u);
  EXPECT_TRUE(file.log[0].write);
  EXPECT_EQ(file.log[0].timeNs, t0);
  EXPECT_FALSE(file.log[1].write);
  EXPECT_EQ(file.log[1].value, 0x11223344u);
  EXPECT_EQ(file.log[1].timeNs, t0 + 5000);
  EXPECT_EQ(file.Count(0x20, true), 1u);
  EXPECT_EQ(file.Count(0x20, true, true), 2u);
  memory->Reset();
  EXPECT_EQ(file.Read(0x20, 4), 0u);

  // Accesses that cost bus time move the clock; without the log nothing is kept.
  file.logging = false;
  file.accessCostNs = 700;
  uint64_t before = clock.NowNs();
  file.Read(0x20, 4);
  file.Write(0x20, 1, 1);
  EXPECT_EQ(clock.NowNs() - before, 1400u);
  EXPECT_EQ(file.log.size(), 5u);
}

// The counts are what a benchmark measures by: every access, whether the log
// dropped it or was off.
TEST(RegisterFile, CountsEveryAccessWhateverTheLogKeeps) {
  VirtualClock clock;
  RegisterFile file(clock, 0x100);
  ASSERT_TRUE(file.Add(0, 0x100, std::make_shared<MemoryBlock>(0x100), "memory"));
  file.logLimit = 16;
  for (uint32_t i = 0; i < 100; ++i) file.Write(4 * (i % 0x40), i, 4);
  for (uint32_t i = 0; i < 60; ++i) file.Read(8 * (i % 0x20), i % 2 == 0 ? 8 : 2);
  EXPECT_LT(file.log.size(), 160u);
  EXPECT_EQ(file.log.size() + file.logDropped, 160u);
  file.logging = false;
  file.Write(0xF0, 1, 1);
  file.Read(0x04, 4);
  file.Read(0xFE, 2);
  file.log.clear();  // a benchmark's clear leaves the counts alone
  EXPECT_EQ(file.WriteCount(), 101u);
  EXPECT_EQ(file.ReadCount(), 62u);
  EXPECT_EQ(file.AccessCount(), 163u);
}

}  // namespace
}  // namespace emu
