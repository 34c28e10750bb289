// Register faults of any family's network function: a register of the
// memory BAR or of the configuration space that reads all ones, reads a
// fixed value in the bits of a mask, or is stuck, from the start, after N
// reads of it or from a virtual time on. The faults come from the
// "nic.register_fault" setting, whose value is checked before anything is
// built, and reach every family's model without code of its own: the cases
// run on a Tervo and on a Gelda controller, read through the port as the
// library reads them (/dev/mem and the configuration file).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/register_file.h"
#include "emulator/platform/pci_model.h"
#include "os/os_calls.h"

namespace emu {
namespace {

struct Family {
  const char* name;
  const char* setting;
  const char* location;
  PciAddress at;
  uint32_t storage;  // a register that reads back what was written
};
const Family kFamilies[] = {
    {"Tervo", "nic.tervo=tervo-ta02-sfp@00:04.0", "00:04.0", {0, 0, 4, 0}, 0xA200},
    {"Gelda", "nic.gelda=ga04-copper@02:00.0", "02:00.0", {0, 2, 0, 0}, 0x5400},
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// The virtual clock starts 5 s after power-on, where the times of the faults
// count from.
//
// One step on the storage register S: a write, a read of 4, 2 or 1 bytes at
// S + at (what it must answer), or virtual time passing.
struct Step {
  enum { kWrite, kRead, kWait } what;
  uint32_t value;  // written, expected, or microseconds
  unsigned width = 4;
  uint32_t at = 0;
};
Step W(uint32_t v) { return {Step::kWrite, v}; }
Step R(uint32_t v, unsigned width = 4, uint32_t at = 0) { return {Step::kRead, v, width, at}; }
Step Wait(uint32_t us) { return {Step::kWait, us}; }

struct Case {
  const char* name;
  const char* fault;  // what follows "LOCATION=S," ("" for none)
  std::vector<Step> steps;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"no fault: the register is storage", "", {W(0x11223344), R(0x11223344), R(0x1122, 2, 2)}},
    {"all ones, narrow reads too",
     "ones",
     {W(0x11223344), R(0xFFFFFFFF), R(0xFFFF, 2, 2), R(0xFF, 1, 1)}},
    {"a fixed value", "value:0x00C0FFEE", {W(0x11223344), R(0x00C0FFEE)}},
    {"a fixed value in the bits of a mask, the others as the model answers",
     "value:0xCAFE0000/0xFFFF0000",
     {W(0x11223344), R(0xCAFE3344), R(0x33, 1, 1), R(0xCAFE, 2, 2)}},
    {"all ones after two reads answered as usual",
     "ones,reads:2",
     {W(0x11223344), R(0x11223344), R(0x11223344), R(0xFFFFFFFF), R(0xFFFFFFFF)}},
    {"a value from a virtual time on",
     "value:0x5A5A/0xFFFF,time:5000500",
     {W(0x11223344), R(0x11223344), Wait(499), R(0x11223344), Wait(1), R(0x11225A5A)}},
    {"stuck after a read: the write before it held, later writes are dropped",
     "stuck,reads:1",
     {W(0x11223344), R(0x11223344), W(0x55667788), R(0x55667788), W(0x99AABBCC), R(0x55667788),
      R(0x5566, 2, 2)}},
    {"stuck from a virtual time on, before any read",
     "stuck,time:5000100",
     {W(0x11223344), Wait(100), W(0x55667788), R(0x11223344), W(0), R(0x11223344)}},
};

class RegisterFaultTest : public ::testing::TestWithParam<std::tuple<Family, Case>> {
 protected:
  const Family& family() const { return std::get<0>(GetParam()); }

  void Build(const std::string& faults) {
    std::vector<std::string> settings = {family().setting};
    if (!faults.empty()) settings.push_back("nic.register_fault=" + faults);
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", settings, &error)) << error;
    fn = std::dynamic_pointer_cast<NicFunction>(Pci(p)->Find(family().at));
    ASSERT_NE(fn, nullptr);
    session = std::make_unique<EmulatorSession>(p);
    int fd = Os().open("/dev/mem", O_RDWR, 0);
    ASSERT_GE(fd, 0);
    map = Os().mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                    static_cast<off_t>(fn->MemoryBase() + Page()));
    Os().close(fd);
    ASSERT_NE(map, MAP_FAILED);
  }
  void TearDown() override {
    if (map != nullptr && map != MAP_FAILED) Os().munmap(map, kWindow);
    session.reset();
  }
  uint32_t Page() const { return family().storage & ~(kWindow - 1); }
  volatile uint8_t* At(uint32_t offset) {
    return static_cast<volatile uint8_t*>(map) + (offset - Page());
  }
  uint32_t Read(uint32_t offset, unsigned width) {
    if (width == 1) return Os().memRead8(At(offset));
    if (width == 2) return Os().memRead16(At(offset));
    return Os().memRead32(At(offset));
  }
  uint32_t Config32(uint32_t offset) {
    int fd = Os().open((fn->sysfsDir + "/config").c_str(), O_RDWR, 0);
    uint32_t value = 0;
    EXPECT_EQ(Os().pread(fd, &value, 4, offset), 4);
    Os().close(fd);
    return value;
  }
  void SetConfig32(uint32_t offset, uint32_t value) {
    int fd = Os().open((fn->sysfsDir + "/config").c_str(), O_RDWR, 0);
    EXPECT_EQ(Os().pwrite(fd, &value, 4, offset), 4);
    Os().close(fd);
  }

  static constexpr uint32_t kWindow = 0x1000;
  EmulatedPlatform p;
  std::shared_ptr<NicFunction> fn;
  std::unique_ptr<EmulatorSession> session;
  void* map = nullptr;
};

TEST_P(RegisterFaultTest, TheRegisterMisbehavesAsTheSettingSays) {
  const Case& c = std::get<1>(GetParam());
  char fault[96] = "";
  if (c.fault[0] != '\0') {
    snprintf(fault, sizeof(fault), "%s=0x%X,%s", family().location, family().storage, c.fault);
  }
  Build(fault);
  const uint32_t s = family().storage;
  int n = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    if (step.what == Step::kWrite) Os().memWrite32(At(s), step.value);
    if (step.what == Step::kWait) p.clock.Advance(uint64_t{step.value} * 1000);
    if (step.what == Step::kRead) {
      EXPECT_EQ(Read(s + step.at, step.width), step.value);
    }
  }
  // The register beside it is left alone.
  Os().memWrite32(At(s + 4), 0x0BADF00D);
  EXPECT_EQ(Read(s + 4, 4), 0x0BADF00Du);
}

INSTANTIATE_TEST_SUITE_P(Families, RegisterFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::ValuesIn(kCases)));

class RemovalFaultTest : public RegisterFaultTest {};

// Removed at the third read of the register, as a machine emulator removes a
// device: that read and every later one of any register read 0 (hardware
// would read all ones), writes are dropped and the configuration file no
// longer reads.
TEST_P(RemovalFaultTest, TheDeviceIsRemovedAtTheReadAndReadsZero) {
  const uint32_t s = family().storage;
  Build(std::string(family().location) + "=" + std::to_string(s) + ",removed,reads:2");
  Os().memWrite32(At(s + 4), 0x0BADF00D);
  Os().memWrite32(At(s), 0x11223344);
  EXPECT_EQ(Read(s, 4), 0x11223344u);
  EXPECT_EQ(Read(s, 4), 0x11223344u);
  EXPECT_FALSE(fn->IsOffBus());
  EXPECT_EQ(Read(s, 4), 0u);
  EXPECT_TRUE(fn->IsOffBus());
  EXPECT_TRUE(fn->Removed());
  EXPECT_EQ(Read(s + 4, 4), 0u) << "the register beside it went too";
  Os().memWrite32(At(s + 4), 0x12345678);
  EXPECT_EQ(fn->registers->Read(s + 4, 4), 0x0BADF00Du) << "the write was dropped";
  int fd = Os().open((fn->sysfsDir + "/config").c_str(), O_RDWR, 0);
  uint32_t ids = 0;
  EXPECT_LT(Os().pread(fd, &ids, 4, 0), 0) << "the configuration file fails";
  if (fd >= 0) Os().close(fd);
}

INSTANTIATE_TEST_SUITE_P(Families, RemovalFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(kCases[0])));

class ConfigFaultTest : public RegisterFaultTest {};

TEST_P(ConfigFaultTest, AConfigurationRegisterReadsAllOnesOrSticks) {
  Build(std::string(family().location) + "=config:0x2C,ones;" + family().location +
        "=config:0x3C,stuck");
  EXPECT_EQ(Config32(0x2C), 0xFFFFFFFFu);
  const uint32_t line = Config32(0x3C);
  SetConfig32(0x3C, line ^ 0x5);
  EXPECT_EQ(Config32(0x3C), line) << "the write was dropped";
  // The ids before them and the BAR's registers answer as usual.
  EXPECT_NE(Config32(0x00), 0xFFFFFFFFu);
  Os().memWrite32(At(family().storage), 0x11223344);
  EXPECT_EQ(Read(family().storage, 4), 0x11223344u);
}

INSTANTIATE_TEST_SUITE_P(Families, ConfigFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(kCases[0])));

TEST(RegisterFaultFileTest, AnAccessAcrossTwoRegistersPassesByTheirFaults) {
  VirtualClock clock;
  RegisterFile file(clock, 0x100);
  auto bytes = std::make_shared<MemoryBlock>(0x10);
  ASSERT_TRUE(file.Add(0, 0x10, bytes, "bytes"));
  file.Write(0, 0x44332211, 4);
  file.Write(4, 0x88776655, 4);
  file.faults.Add(RegisterFault::AllOnes(0));
  file.faults.Add(RegisterFault::Stuck(4));
  EXPECT_EQ(file.Read(0, 4), 0xFFFFFFFFu);
  EXPECT_EQ(file.Read(2, 4), 0x66554433u) << "every byte of the model's answer";
  file.Write(2, 0xAABBCCDD, 4);
  EXPECT_EQ(bytes->bytes[5], 0xAA) << "the write reached the model";
  // An 8-byte access goes as two registers, each with its fault: the
  // stuck one drops its half of the write.
  file.Write(0, 0, 8);
  EXPECT_EQ(bytes->bytes[0], 0);
  EXPECT_EQ(file.Read(0, 8), 0x8877AABBFFFFFFFFull);
}

TEST(RegisterFaultSettingTest, AFaultThatIsNoneOfTheFormsIsRefused) {
  struct Bad {
    const char* value;
    const char* why;
  } cases[] = {
      {"00:04.0", "\"\" is no OFFSET,KIND[,WHEN]"},
      {"00:04.0=0x8", "\"0x8\" is no OFFSET,KIND[,WHEN]"},
      {"00:04.0=0x8,ones,reads:1,time:5", "is no OFFSET,KIND[,WHEN]"},
      {"00:04.0=0x6,ones", "\"0x6\" is no OFFSET (a multiple of 4)"},
      {"00:04.0=-4,ones", "\"-4\" is no OFFSET"},
      {"00:04.0=0x100000000,ones", "is no OFFSET"},
      {"00:04.0=config:0x1000,ones", "\"config:0x1000\" is no OFFSET (a multiple of 4 below 4096)"},
      {"00:04.0=bar:0x8,ones", "is no OFFSET"},
      {"00:04.0=0x8,zeros", "\"zeros\" is no KIND"},
      {"00:04.0=0x8,value:", "is no value:V[/MASK]"},
      {"00:04.0=0x8,value:0x100000000", "is no value:V[/MASK]"},
      {"00:04.0=0x8,value:3/1", "\"value:3/1\" is no value:V[/MASK] (32 bits, V within MASK)"},
      {"00:04.0=0x8,value:0/0", "is no value:V[/MASK]"},
      {"00:04.0=0x8,ones,reads:0", "\"reads:0\" is no WHEN"},
      {"00:04.0=0x8,ones,reads:-1", "\"reads:-1\" is no WHEN"},
      {"00:04.0=0x8,ones,time:0", "\"time:0\" is no WHEN"},
      {"00:04.0=0x8,ones,time:18446744073709552", "is no WHEN"},
      {"00:04.0=0x8,ones,soon", "\"soon\" is no WHEN"},
      {"00:20.0=0x8,ones", "\"00:20.0\" is no BB:DD.F"},
      {"00:04=0x8,ones", "\"00:04\" is no BB:DD.F"},
      {"00:04.0=0x8,ones;00:05.0=0x8,stuck,reads:x", "\"reads:x\" is no WHEN"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.value);
    ScenarioSettings settings;
    std::string error;
    EXPECT_FALSE(settings.Set("nic.register_fault", c.value, &error));
    EXPECT_EQ(error.find(std::string("nic.register_fault=") + c.value +
                         ": nic.register_fault takes BB:DD.F=FAULT items"),
              0u)
        << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_TRUE(settings.Values().empty());
  }
  for (const char* good : {"", "00:04.0=0x8,ones;02:00.0=config:0xFFC,value:0x1/0x1,time:1",
                           "00:04.0=0xFFFFFFFC,stuck,reads:18446744073709551615"}) {
    ScenarioSettings settings;
    std::string error;
    EXPECT_TRUE(settings.Set("nic.register_fault", good, &error)) << good << ": " << error;
  }
}

TEST(RegisterFaultSettingTest, TheHarnessRefusesAMistypedFaultBeforeItRuns) {
  std::string cmd = std::string(VEK_BUILD_DIR) +
                    "/emulate --set nic.register_fault=00:04.0=0x8,twice sorvent 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof(buf), f)) out += buf;
  EXPECT_EQ(WEXITSTATUS(pclose(f)), 125);
  EXPECT_NE(out.find("\"twice\" is no KIND"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sorvent"), std::string::npos) << out;
}

}  // namespace
}  // namespace emu
