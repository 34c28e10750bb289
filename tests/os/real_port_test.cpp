// The real port: the program runner, the installation of another table, and
// what the library asks of the real kernel through it: the stop-driver hold
// (a lock that dies with its holder) and an interface's state read through
// the routing socket.
#include <errno.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/os_calls.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

TEST(RealPort, RunsProgramsFromAnArgumentVectorWithoutAShell) {
  OsRunResult r;
  // The argument reaches the program as one word: no shell interprets it.
  const char* argv[] = {"printf", "%s|", "a b; echo injected", nullptr};
  ASSERT_EQ(Os().run(argv, &r), 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_STREQ(r.output, "a b; echo injected|");
  free(r.output);

  const char* failing[] = {"sh", "-c", "echo out; echo err >&2; exit 3", nullptr};
  ASSERT_EQ(Os().run(failing, &r), 0);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_STREQ(r.output, "out\nerr\n");
  free(r.output);

  const char* missing[] = {"no-such-program-here", nullptr};
  EXPECT_EQ(Os().run(missing, &r), -1);
  EXPECT_EQ(errno, ENOENT);
}

uid_t FakeUid() { return 4321; }

TEST(RealPort, InstallReplacesTheTableAndRestoreBringsTheRealCallsBack) {
  OsCalls fake = OsRealCalls();
  fake.getuid = FakeUid;
  OsCalls previous = OsInstall(fake);
  EXPECT_EQ(Os().getuid(), 4321u);
  OsInstall(previous);
  EXPECT_EQ(Os().getuid(), OsRealCalls().getuid());
  OsInstall(fake);
  OsRestoreReal();
  EXPECT_NE(Os().getuid(), 4321u);
}

// Another process holds the adapter until it is killed: its lock goes with
// it, and the next open takes the hold.
TEST(RealPort, TheStopDriverHoldDiesWithItsHolder) {
  char directory[] = "/tmp/vek-hold-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string holds = std::string(directory) + "/holds";
  DeviceLocation location = {};
  location.Bus = 3;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int descriptor = -1;
    char answer = _VekTakeAdapterHold(holds.c_str(), location, &descriptor) == VEK_SUCCESS ? 1 : 0;
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 1);

  int descriptor = -1;
  EXPECT_EQ(_VekTakeAdapterHold(holds.c_str(), location, &descriptor), VEK_ADAPTER_ALREADY_IN_USE);
  EXPECT_EQ(descriptor, -1);
  // Another function is another hold.
  DeviceLocation other = location;
  other.DeviceFunction = VEK_DEVICE_FUNCTION(0, 1);
  ASSERT_EQ(_VekTakeAdapterHold(holds.c_str(), other, &descriptor), VEK_SUCCESS);
  _VekGiveAdapterHold(&descriptor);
  EXPECT_EQ(descriptor, -1);

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(_VekTakeAdapterHold(holds.c_str(), location, &descriptor), VEK_SUCCESS);
  EXPECT_GE(descriptor, 0);
  _VekGiveAdapterHold(&descriptor);

  std::string file = holds + "/0000:03:00.0.lock";
  EXPECT_EQ(unlink(file.c_str()), 0);
  file = holds + "/0000:03:00.1.lock";
  EXPECT_EQ(unlink(file.c_str()), 0);
  EXPECT_EQ(rmdir(holds.c_str()), 0);
  EXPECT_EQ(rmdir(directory), 0);
}

// The loopback interface as the kernel's routing socket tells it, against
// sysfs and the C library's own list of addresses.
TEST(RealPort, AnInterfacesStateIsReadFromTheKernel) {
  NotedInterface noted;
  ASSERT_TRUE(_VekNoteInterfaceState("lo", &noted));
  EXPECT_EQ(noted.Noted, 1);
  EXPECT_STREQ(noted.Name, "lo");
  auto sysfs = [](const char* file) {
    std::string path = std::string("/sys/class/net/lo/") + file;
    FILE* in = fopen(path.c_str(), "r");
    unsigned long value = 0;
    if (in != nullptr) {
      EXPECT_EQ(fscanf(in, "%li", &value), 1);
      fclose(in);
    }
    return value;
  };
  EXPECT_EQ(noted.Mtu, sysfs("mtu"));
  EXPECT_EQ(noted.Up, (sysfs("flags") & IFF_UP) != 0 ? 1 : 0);
  std::vector<std::string> listed, read;
  struct ifaddrs* all = nullptr;
  ASSERT_EQ(getifaddrs(&all), 0);
  for (struct ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (strcmp(a->ifa_name, "lo") != 0 || a->ifa_addr == nullptr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const void* bytes =
        family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr);
    listed.push_back(std::string(static_cast<const char*>(bytes), family == AF_INET ? 4 : 16));
  }
  freeifaddrs(all);
  for (uint32_t i = 0; i < noted.AddressCount; ++i) {
    const NotedAddress& address = noted.Addresses[i];
    read.push_back(std::string(reinterpret_cast<const char*>(address.Local),
                               address.Family == AF_INET ? 4 : 16));
  }
  std::sort(listed.begin(), listed.end());
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, listed);
  EXPECT_FALSE(_VekNoteInterfaceState("no-such-if0", &noted));
  EXPECT_EQ(noted.Noted, 0);
}

}  // namespace
