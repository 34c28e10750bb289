// The PCI model and the physical address map, reached through the port as
// the kernel's sysfs files and /dev/mem would be.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"
#include "os/os_calls.h"

namespace emu {
namespace {

// Builds the "reference" scenario and compares what a process sees through Os() with what the PCI
// and memory models hold. A test builds the platform first and then opens an EmulatorSession on
// it; from there sysfs paths and /dev/mem lead to the models, whose state is checked through
// Pci(p) and PhysMem(p). Tests that try several settings make a new platform for each, so that one
// fault does not reach the next case. ReadText turns a failed open into the error's text in angle
// brackets, so a failed comparison shows the reason.
std::string ReadText(const std::string& path) {
  FILE* f = Os().fopen(path.c_str(), "r");
  if (f == nullptr) return std::string("<").append(strerror(errno)).append(">");
  std::string text;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

class PciModelTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings = {}) {
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", settings, &error)) << error;
  }
  EmulatedPlatform p;
};

TEST_F(PciModelTest, TheReferenceTreeAsSysfsShowsIt) {
  Build();
  EmulatorSession session(p);
  EXPECT_EQ(p.files.List("/sys/bus/pci/devices"),
            (std::vector<std::string>{
                "0000:00:00.0", "0000:00:02.0", "0000:00:16.0", "0000:00:16.1", "0000:00:16.4",
                "0000:00:1c.0", "0000:00:1f.0", "0000:00:1f.5", "0000:01:00.0", "0000:01:00.1"}));
  // Functions behind the root port live in its directory.
  char target[256] = {};
  // readlink writes no terminator; the zeroed buffer supplies it for the comparison below.
  ASSERT_GT(Os().readlink("/sys/bus/pci/devices/0000:01:00.1", target, sizeof(target)), 0);
  EXPECT_STREQ(target, "/sys/devices/pci0000:00/0000:00:1c.0/0000:01:00.1");
  EXPECT_EQ(ReadText("/sys/bus/pci/devices/0000:00:1f.0/vendor"), "0x7a1e\n");
  EXPECT_EQ(ReadText("/sys/bus/pci/devices/0000:00:1f.0/device"), "0x9d84\n");
  EXPECT_EQ(ReadText("/sys/bus/pci/devices/0000:01:00.0/class"), "0x020000\n");
  // A slot's address names the device without a function, as one slot holds both functions of the
  // adapter.
  EXPECT_EQ(ReadText("/sys/bus/pci/slots/1/address"), "0000:01:00\n");
  std::string resources = ReadText("/sys/bus/pci/devices/0000:01:00.0/resource");
  // One line is three numbers of 18 characters, two spaces and a newline, 57 in all: first
  // address, last address and flags. The last address is inclusive, so this range is 1 MB.
  EXPECT_EQ(resources.substr(0, 57), "0x00000000df000000 0x00000000df0fffff 0x0000000000040200\n");
  EXPECT_NE(resources.find("0x000000000000e000 0x000000000000e01f 0x0000000000040101\n"),
            std::string::npos);

  struct stat st;
  ASSERT_EQ(Os().stat("/sys/bus/pci/devices/0000:00:16.0/config", &st), 0);
  // A function with extended configuration space has a file of 4096 bytes, a conventional one of
  // 256.
  EXPECT_EQ(st.st_size, 4096);
  ASSERT_EQ(Os().stat("/sys/bus/pci/devices/0000:00:1f.0/config", &st), 0);
  EXPECT_EQ(st.st_size, 256);
  std::shared_ptr<PciFunction> lpc = Pci(p)->Find(PciAddress{0, 0, 0x1F, 0});
  ASSERT_NE(lpc, nullptr);
  EXPECT_EQ(lpc->Get8(0x0E), 0x80);  // the chipset device has several functions
}

TEST_F(PciModelTest, ConfigAccessesArriveInKernelWidths) {
  Build();
  EmulatorSession session(p);
  std::shared_ptr<PciFunction> fn = Pci(p)->Find(PciAddress{0, 1, 0, 0});
  // The two registers are made fully writable first, so that the values written below stay in them
  // and can be read back.
  fn->SetWritable(0x40, 4, 0xFFFFFFFF);
  fn->SetWritable(0x44, 4, 0xFFFFFFFF);
  int fd = Os().open("/sys/bus/pci/devices/0000:01:00.0/config", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  const uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Os().pwrite(fd, bytes, sizeof(bytes), 0x41), 7);
  ASSERT_EQ(fn->writes.size(), 3u);
  // The seven bytes from 0x41 are split at natural boundaries: one byte up to 0x42, two up to
  // 0x44, then four. The values are little-endian, so bytes 2 and 3 arrive as 0x0302.
  const PciConfigAccess expected[] = {{0x41, 0x01, 1}, {0x42, 0x0302, 2}, {0x44, 0x07060504, 4}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fn->writes[i].offset, expected[i].offset);
    EXPECT_EQ(fn->writes[i].value, expected[i].value);
    EXPECT_EQ(fn->writes[i].width, expected[i].width);
  }
  EXPECT_EQ(fn->Get32(0x44), 0x07060504u);
  // Read-only and write-1-to-clear bits behave as registers do.
  fn->Set16(6, 0x8010);
  const uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Os().pwrite(fd, ones, 4, 0), 4);  // ids are read-only
  EXPECT_EQ(fn->Get32(0), 0x1F40u << 16 | 0x7A1E);
  EXPECT_EQ(Os().pwrite(fd, ones, 4, 4), 4);
  // Bits 0 to 10 of the command register take the ones; the upper five are reserved and stay 0.
  EXPECT_EQ(fn->Get16(4), 0x07FF);
  EXPECT_EQ(fn->Get16(6), 0x0010);
  Os().close(fd);
}

TEST_F(PciModelTest, AnUnprivilegedProcessReadsTheHeaderOnly) {
  Build({"process.uid=1000"});
  EmulatorSession session(p);
  int fd = Os().open("/sys/bus/pci/devices/0000:00:1f.0/config", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  uint8_t buf[256];
  // Without privilege the file seems to end after the 64-byte standard header: a read of 256 is
  // cut to 64, and one starting at 64 returns 0 like an end of file, not an error.
  EXPECT_EQ(Os().pread(fd, buf, sizeof(buf), 0), 64);
  EXPECT_EQ(Os().pread(fd, buf, 4, 64), 0);
  Os().close(fd);
  EXPECT_LT(Os().open("/sys/bus/pci/devices/0000:00:1f.0/config", O_WRONLY, 0), 0);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(PciModelTest, DriversBindAndUnbindThroughSysfs) {
  Build();
  EmulatorSession session(p);
  PciAddress nic{0, 1, 0, 1};
  Pci(p)->BindDriver(nic, "tervo");
  struct stat st;
  // lstat looks at the link itself, so its absence after the unbind is seen whatever it pointed
  // to.
  EXPECT_EQ(Os().lstat("/sys/bus/pci/devices/0000:01:00.1/driver", &st), 0);
  EXPECT_EQ(Os().stat("/sys/module/tervo/drivers/pci:tervo/0000:01:00.1", &st), 0);

  int fd = Os().open("/sys/bus/pci/drivers/tervo/unbind", O_WRONLY, 0);
  ASSERT_GE(fd, 0);
  // The address is written as its 12 characters without a newline.
  EXPECT_EQ(Os().write(fd, "0000:01:00.1", 12), 12);
  Os().close(fd);
  EXPECT_EQ(Pci(p)->Find(nic)->driver, "");
  EXPECT_NE(Os().lstat("/sys/bus/pci/devices/0000:01:00.1/driver", &st), 0);

  // The driver's directory outlives the unbinding of its device, so the bind file is still there
  // to be opened.
  fd = Os().open("/sys/bus/pci/drivers/tervo/bind", O_WRONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Os().write(fd, "0000:01:00.1", 12), 12);
  // No function sits at this address, so the write fails; the device bound just before stays
  // bound, as the last check shows.
  EXPECT_EQ(Os().write(fd, "0000:09:00.0", 12), -1);
  Os().close(fd);
  EXPECT_EQ(Pci(p)->Find(nic)->driver, "tervo");
}

TEST_F(PciModelTest, ConfigFaultSettings) {
  struct Case {
    const char* setting;
    const char* call;
    bool write;
  };
  const Case cases[] = {{"pci.config_fault=open", "open", false},
                        {"pci.config_fault=read", "pread", false},
                        {"pci.config_fault=short-read", "pread", false},
                        {"pci.config_fault=write", "pwrite", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EmulatedPlatform platform;
    std::string error;
    ASSERT_TRUE(BuildScenario(platform, "reference", {c.setting}, &error)) << error;
    EmulatorSession session(platform);
    int fd =
        Os().open("/sys/bus/pci/devices/0000:00:16.0/config", c.write ? O_WRONLY : O_RDONLY, 0);
    // With this fault there is no descriptor to go on with; the others let the open succeed and
    // fail in the transfer.
    if (std::string(c.call) == "open") {
      EXPECT_LT(fd, 0);
      continue;
    }
    ASSERT_GE(fd, 0);
    uint8_t buf[4] = {};
    ssize_t n = c.write ? Os().pwrite(fd, buf, 4, 0x40) : Os().pread(fd, buf, 4, 0x40);
    // Anything but the full count passes, which covers both an error of -1 and a short read.
    EXPECT_NE(n, 4);
    Os().close(fd);
  }
}

TEST_F(PciModelTest, PhysicalMemoryMapsPagesOfItsRanges) {
  Build();
  EmulatorSession session(p);
  // The range is 0xFED00000 to 0xFED01FFF. Byte 0x1004 of it is byte 4 of the second page, the one
  // mapped below.
  std::shared_ptr<RamModel> ram = PhysMem(p)->AddRam(0xFED00000, 0x2000, "window");
  ram->bytes[0x1004] = 0x42;
  int fd = Os().open("/dev/mem", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  void* page = Os().mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xFED01000);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(Os().memRead8(static_cast<uint8_t*>(page) + 4), 0x42);
  Os().memWrite16(static_cast<uint8_t*>(page) + 6, 0xBEEF);
  // The 16-bit write is stored little-endian, so the low byte comes first.
  EXPECT_EQ(ram->bytes[0x1006], 0xEF);
  EXPECT_EQ(Os().munmap(page, 8), 0);

  // Not page-aligned, straddling the range, or outside every range.
  EXPECT_EQ(Os().mmap(nullptr, 8, PROT_READ, MAP_SHARED, fd, 0xFED00004), MAP_FAILED);
  // This one starts on a page of the range but would end at 0xFED03000, one page beyond it.
  EXPECT_EQ(Os().mmap(nullptr, 0x2000, PROT_READ, MAP_SHARED, fd, 0xFED01000), MAP_FAILED);
  EXPECT_EQ(Os().mmap(nullptr, 8, PROT_READ, MAP_SHARED, fd, 0x10000000), MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);
  Os().close(fd);
  // The mapping was released and the refused ones left nothing behind.
  EXPECT_EQ(p.mmio.Count(), 0u);
}

TEST_F(PciModelTest, DevMemSettings) {
  for (const char* setting : {"mem.devmem=refused", "mem.devmem=mmap-refused"}) {
    SCOPED_TRACE(setting);
    EmulatedPlatform platform;
    std::string error;
    ASSERT_TRUE(BuildScenario(platform, "reference", {setting}, &error)) << error;
    EmulatorSession session(platform);
    int fd = Os().open("/dev/mem", O_RDWR, 0);
    // "refused" stops the open itself, while "mmap-refused" lets it succeed and fails at the
    // mapping.
    if (std::string(setting) == "mem.devmem=refused") {
      EXPECT_LT(fd, 0);
      EXPECT_EQ(errno, EPERM);
      continue;
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Os().mmap(nullptr, 8, PROT_READ, MAP_SHARED, fd, 0xE0000), MAP_FAILED);
    Os().close(fd);
  }
}

}  // namespace
}  // namespace emu
