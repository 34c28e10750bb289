// The network function builder: its sysfs entries, its configuration space,
// and its BARs reached through the port as /dev/mem and the I/O ports.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/platform/io_ports.h"
#include "emulator/platform/physical_memory.h"
#include "os/os_calls.h"

namespace emu {
namespace {

std::string ReadText(const std::string& path) {
  int fd = Os().open(path.c_str(), O_RDONLY, 0);
  if (fd < 0) return std::string("<").append(strerror(errno)).append(">");
  char buf[512];
  ssize_t n = Os().read(fd, buf, sizeof(buf));
  Os().close(fd);
  return n < 0 ? "<read>" : std::string(buf, static_cast<size_t>(n));
}

// -1 with errno when the write fails.
ssize_t WriteText(const std::string& path, const std::string& text) {
  int fd = Os().open(path.c_str(), O_WRONLY, 0);
  if (fd < 0) return -1;
  ssize_t n = Os().write(fd, text.data(), text.size());
  int saved = errno;
  Os().close(fd);
  errno = saved;
  return n;
}

class NicFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", {}, &error)) << error;
    conf.address = {0, 0, 5, 1};
    conf.vendor = 0x7A1E;
    conf.device = 0x0EA1;
    conf.subsystemVendor = 0x7A1E;
    conf.subsystem = 0x0042;
    conf.revision = 0x07;
    conf.multiFunction = true;
    conf.memoryBase = 0x4012340000ull;
    conf.memorySize = 0x10000;
    conf.ioBase = 0x6020;
    conf.ioSize = 0x20;
    conf.interruptLine = 10;
  }
  std::shared_ptr<NicFunction> Build() {
    std::shared_ptr<NicFunction> fn = AddNicFunction(p, conf);
    memory = std::make_shared<MemoryBlock>(0x100);
    fn->registers->Add(0x800, 0x100, memory, "memory");
    return fn;
  }
  uint32_t Config32(uint32_t offset) {
    int fd =
        Os().open(("/sys/bus/pci/devices/" + conf.address.Name() + "/config").c_str(), O_RDONLY, 0);
    uint32_t value = 0;
    EXPECT_EQ(Os().pread(fd, &value, 4, offset), 4);
    Os().close(fd);
    return value;
  }
  void SetConfig32(uint32_t offset, uint32_t value) {
    int fd =
        Os().open(("/sys/bus/pci/devices/" + conf.address.Name() + "/config").c_str(), O_RDWR, 0);
    EXPECT_EQ(Os().pwrite(fd, &value, 4, offset), 4);
    Os().close(fd);
  }
  // The 32-bit register at offset of the memory BAR mapped at base, through
  // /dev/mem; nullopt when the mapping is refused.
  std::optional<uint32_t> MappedRead(uint64_t base, uint32_t offset, uint32_t* write = nullptr) {
    int fd = Os().open("/dev/mem", O_RDWR, 0);
    EXPECT_GE(fd, 0);
    void* map = Os().mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                          static_cast<off_t>(base + (offset & ~0xFFFu)));
    Os().close(fd);
    if (map == MAP_FAILED) return std::nullopt;
    volatile uint8_t* at = static_cast<volatile uint8_t*>(map) + (offset & 0xFFF);
    if (write != nullptr) Os().memWrite32(at, *write);
    uint32_t value = Os().memRead32(at);
    Os().munmap(map, 0x1000);
    return value;
  }

  EmulatedPlatform p;
  NicFunctionSettings conf;
  std::shared_ptr<MemoryBlock> memory;
};

TEST_F(NicFunctionTest, SysfsShowsTheIdsAndResources) {
  std::shared_ptr<NicFunction> fn = Build();
  EmulatorSession session(p);
  std::string dir = "/sys/bus/pci/devices/0000:00:05.1/";
  EXPECT_EQ(ReadText(dir + "vendor"), "0x7a1e\n");
  EXPECT_EQ(ReadText(dir + "device"), "0x0ea1\n");
  EXPECT_EQ(ReadText(dir + "subsystem_vendor"), "0x7a1e\n");
  EXPECT_EQ(ReadText(dir + "subsystem_device"), "0x0042\n");
  EXPECT_EQ(ReadText(dir + "class"), "0x020000\n");
  EXPECT_EQ(ReadText(dir + "revision"), "0x07\n");
  std::string resources = ReadText(dir + "resource");
  EXPECT_EQ(resources.substr(0, 57), "0x0000004012340000 0x000000401234ffff 0x0000000000140204\n");
  EXPECT_EQ(resources.substr(57 * 2, 57),
            "0x0000000000006020 0x000000000000603f 0x0000000000040101\n");
  struct stat st;
  ASSERT_EQ(Os().stat((dir + "config").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4096);

  EXPECT_EQ(Os().access((dir + "enable").c_str(), R_OK | W_OK), 0);
  EXPECT_EQ(ReadText(dir + "enable"), "0\n");
  EXPECT_EQ(WriteText(dir + "enable", "1"), 1);
  EXPECT_TRUE(fn->enabled);
  EXPECT_EQ(ReadText(dir + "enable"), "1\n");

  // A second function of the device, its bases picked from the location.
  conf.address.function = 2;
  conf.memoryBase = 0;
  conf.ioBase = 0;
  std::shared_ptr<NicFunction> other = AddNicFunction(p, conf);
  EXPECT_EQ(other->MemoryBase(), 0x4000000000ull + (0x2Aull << 24));
  EXPECT_NE(other->IoBase(), fn->IoBase());
  EXPECT_NE(other->IoBase(), 0u);
  // A fault rule refuses one function's enable, reached through the bus's link.
  FaultRule refused;
  refused.call = "write";
  refused.path = other->sysfsDir + "/enable";
  refused.error = EACCES;
  p.faults.Add(refused);
  EXPECT_EQ(WriteText("/sys/bus/pci/devices/0000:00:05.2/enable", "1"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(other->enabled);
}

TEST_F(NicFunctionTest, ConfigurationSpaceHoldsHeaderInterruptAndPciExpress) {
  std::shared_ptr<NicFunction> fn = Build();
  EmulatorSession session(p);
  EXPECT_EQ(Config32(0x00), 0x0EA17A1Eu);
  EXPECT_EQ(Config32(0x08), 0x02000007u);
  EXPECT_EQ(Config32(0x0C) >> 16 & 0xFF, 0x80u);  // header type 0, several functions
  EXPECT_EQ(Config32(0x2C), 0x00427A1Eu);
  EXPECT_EQ(Config32(0x3C) & 0xFFFF, 0x010Au);  // dword 15: line 10, pin INTA
  EXPECT_NE(Config32(0x04) >> 16 & 0x10, 0u);   // a capability list

  // The capability list: power management, then PCI Express.
  uint32_t at = Config32(0x34) & 0xFF;
  std::vector<std::pair<uint32_t, uint32_t>> caps;
  while (at != 0 && caps.size() < 8) {
    uint32_t header = Config32(at);
    caps.emplace_back(at, header & 0xFF);
    at = header >> 8 & 0xFF;
  }
  EXPECT_EQ(caps, (std::vector<std::pair<uint32_t, uint32_t>>{{0x40, 0x01}, {0xA0, 0x10}}));
  const uint32_t x = NicFunction::kPciExpressOffset;
  EXPECT_EQ(Config32(x) >> 16, 0x0002u);          // version 2, an endpoint
  EXPECT_EQ(Config32(x + 0x0C) & 0x3FF, 0x042u);  // 5 GT/s, 4 lanes
  EXPECT_EQ(Config32(x + 0x10) >> 16, 0x0042u);   // trained to them
  EXPECT_EQ(Config32(x + 0x08) & 0xE0, 0u);       // 128-byte payloads now
  SetConfig32(x + 0x08, 0x000F2830);              // payload 256; status bits cleared
  EXPECT_EQ(Config32(x + 0x08) & 0xFFFF, 0x2830u);
  EXPECT_EQ(Config32(0x100), 0u);  // no extended capability yet

  fn->AddExtendedCapability(0x150, 0x0010, {0xAA});
  EXPECT_EQ(Config32(0x100), 0x15000000u);  // a null capability leading on
  EXPECT_EQ(Config32(0x150), 0x00010010u);
  fn->AddExtendedCapability(0x180, 0x0001);
  EXPECT_EQ(Config32(0x150), 0x18010010u);
  EXPECT_EQ(Config32(0x154) & 0xFF, 0xAAu);
}

TEST_F(NicFunctionTest, BarsAnswerThroughMappedMemoryAndPorts) {
  std::shared_ptr<NicFunction> fn = Build();
  EmulatorSession session(p);
  uint32_t value = 0xCAFEF00D;
  EXPECT_EQ(MappedRead(conf.memoryBase, 0x804, &value), 0xCAFEF00Du);
  EXPECT_EQ(memory->Read(4, 4), 0xCAFEF00Du);
  EXPECT_EQ(MappedRead(conf.memoryBase, 0x40), 0xFFFFFFFFu);  // no block there

  // The I/O BAR's address/data window reaches the same registers.
  Os().portOut32(0x6020, 0x808);
  Os().portOut32(0x6024, 0x12345678);
  EXPECT_EQ(memory->Read(8, 4), 0x12345678u);
  Os().portOut32(0x6020, 0x804);
  EXPECT_EQ(Os().portIn32(0x6024), 0xCAFEF00Du);
  EXPECT_EQ(Os().portIn16(0x6026), 0xCAFEu);  // a narrow access of the data register
  EXPECT_EQ(Os().portIn32(0x6020), 0x804u);
  EXPECT_EQ(Os().portIn32(0x6040), 0xFFFFFFFFu);  // past the BAR

  // With decoding off the BARs float high and drop writes.
  SetConfig32(0x04, 0);
  EXPECT_EQ(MappedRead(conf.memoryBase, 0x804), 0xFFFFFFFFu);
  EXPECT_EQ(Os().portIn32(0x6024), 0xFFFFFFFFu);
  SetConfig32(0x04, 0x3);
  EXPECT_EQ(MappedRead(conf.memoryBase, 0x804), 0xCAFEF00Du);

  // BAR sizing with all ones, then a move to another base.
  SetConfig32(0x10, 0xFFFFFFFF);
  SetConfig32(0x14, 0xFFFFFFFF);
  EXPECT_EQ(Config32(0x10), 0xFFFF0004u);  // 64 KiB, 64-bit
  EXPECT_EQ(Config32(0x14), 0xFFFFFFFFu);
  SetConfig32(0x18, 0xFFFFFFFF);
  EXPECT_EQ(Config32(0x18), 0x0000FFE1u);  // 32 ports
  SetConfig32(0x10, 0x00550004);
  SetConfig32(0x14, 0x41);
  SetConfig32(0x18, 0x7001);
  EXPECT_EQ(fn->MemoryBase(), 0x4100550000ull);
  EXPECT_EQ(MappedRead(0x4100550000ull, 0x804), 0xCAFEF00Du);
  EXPECT_FALSE(MappedRead(conf.memoryBase, 0x804).has_value());  // nothing there now
  Os().portOut32(0x7000, 0x804);
  EXPECT_EQ(Os().portIn32(0x7004), 0xCAFEF00Du);
  EXPECT_EQ(Os().portIn32(0x6024), 0xFFFFFFFFu);

  RemoveNicFunction(p, fn);
  EXPECT_FALSE(MappedRead(0x4100550000ull, 0x804).has_value());
  EXPECT_EQ(Os().portIn32(0x7004), 0xFFFFFFFFu);
  EXPECT_EQ(Pci(p)->Find(conf.address), nullptr);
}

// The configuration-space window onto the registers: address, then data,
// open only while the address register holds the enable mask.
TEST_F(NicFunctionTest, CsrWindowReachesTheRegistersWhileOpen) {
  conf.csrAddressOffset = 0x1F0;
  conf.csrDataOffset = 0x1F4;
  conf.csrEnableMask = 0x80000000;
  std::shared_ptr<NicFunction> fn = Build();
  EmulatorSession session(p);
  memory->Write(0x10, 0xA1B2C3D4, 4);
  SetConfig32(0x1F0, 0x80000810);
  EXPECT_EQ(Config32(0x1F0), 0x80000810u);
  EXPECT_EQ(Config32(0x1F4), 0xA1B2C3D4u);
  SetConfig32(0x1F4, 0x01020304);
  EXPECT_EQ(memory->Read(0x10, 4), 0x01020304u);
  EXPECT_EQ(fn->registers->log.back().offset, 0x810u);
  EXPECT_TRUE(fn->registers->log.back().write);
  // Closed: the data register reads 0 and drops writes.
  SetConfig32(0x1F0, 0x00000810);
  EXPECT_EQ(Config32(0x1F4), 0u);
  SetConfig32(0x1F4, 0xFFFFFFFF);
  EXPECT_EQ(memory->Read(0x10, 4), 0x01020304u);
}

}  // namespace
}  // namespace emu
