// The Tavik transport on the emulated host-to-engine device: device
// selection, connecting, one request and its reply, time-outs in virtual
// time, the MCA client choice and the driver version.
#include <errno.h>
#include <unistd.h>

#include <functional>

#include "engine_fixture.h"

namespace engine_test {
namespace {

using emu::engine_guids::kEngineMgmt;
using emu::engine_guids::kMca;

bool SameGuid(const u8* bytes, const TavikGuid& guid) {
  return memcmp(bytes, guid.bytes, sizeof(guid.bytes)) == 0;
}

void ExpectCleared(const TavikHandle& h) {
  const u8 zero[16] = {};
  EXPECT_EQ(memcmp(h.guid, zero, sizeof(zero)), 0);
  EXPECT_EQ(h.protocolVersion, 0);
  EXPECT_EQ(h.reserved1[0] | h.reserved1[1] | h.reserved1[2] | h.reserved2, 0);
  EXPECT_EQ(h.maxMessageLength, 0u);
  EXPECT_EQ(h.fd, -1);
  EXPECT_EQ(h.connected, 0);
}

using TransportTest = EngineTest;

TEST_F(TransportTest, DeviceSelection) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    i32 selector;
    u32 result;
    const char* path;
  };
  const Case cases[] = {
      {"function 0", {}, 0, 0, "/dev/oxu0"},
      {"function 1", {}, 1, 0, "/dev/oxu1"},
      {"function 4", {}, 2, 0, "/dev/oxu2"},
      {"selector 3 is function 0", {}, 3, 0, "/dev/oxu0"},
      {"selector -1 is function 0", {}, -1, 0, "/dev/oxu0"},
      {"no entry", {"engine.node_dir=empty"}, 0, 242, nullptr},
      {"two entries", {"engine.node_dir=two"}, 0, 242, nullptr},
      {"no node directory", {"engine.node_dir=absent"}, 0, 242, nullptr},
      {"no driver", {"engine.driver=0"}, 0, 242, nullptr},
      {"function without a node", {"engine.functions=0,4"}, 1, 242, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild(c.settings);
    EXPECT_EQ(SetTavikDevice(c.selector), c.result);
    if (c.path == nullptr) {
      EXPECT_EQ(GetTavikDevicePath(), nullptr);
    } else {
      ASSERT_NE(GetTavikDevicePath(), nullptr);
      EXPECT_STREQ(GetTavikDevicePath(), c.path);
    }
  }
}

TEST_F(TransportTest, NodePathIsTheEntryNameAndAFailedSelectionForgetsIt) {
  Device()->AddNode(0, "oxu7");
  ASSERT_EQ(SetTavikDevice(0), 0u);
  EXPECT_STREQ(GetTavikDevicePath(), "/dev/oxu7");

  // Function 1 gets a second entry: its selection fails and records nothing.
  Device()->AddNode(1, "oxu1", emu::EngineDevice::NodeDir::kTwo);
  EXPECT_EQ(SetTavikDevice(1), 242u);
  EXPECT_EQ(GetTavikDevicePath(), nullptr);

  // The next connect selects function 0 again.
  TavikHandle handle;
  ASSERT_EQ(TavikConnectClient(GuidList[kGuidEngineMgmt], &handle), 0u);
  EXPECT_STREQ(GetTavikDevicePath(), "/dev/oxu7");
  EXPECT_EQ(TavikUninitialize(&handle), 0u);
}

TEST_F(TransportTest, Connect) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    u32 guidIndex;
    u32 result;
    unsigned deviceOpens;  // opens that reached the node
    double seconds;        // virtual time spent
    std::function<void(emu::EmulatedPlatform&)> prepare;
  };
  const Case cases[] = {
      {"connected", {}, kGuidEngineMgmt, 0, 1, 0, nullptr},
      {"node missing (ENOENT)", {"engine.node=0"}, kGuidEngineMgmt, 242, 0, 0, nullptr},
      {"busy on all three opens", {"engine.busy_opens=3"}, kGuidEngineMgmt, 242, 3, 6, nullptr},
      {"busy twice, then open", {"engine.busy_opens=2"}, kGuidEngineMgmt, 0, 3, 4, nullptr},
      {"other open error",
       {},
       kGuidEngineMgmt,
       3,
       0,
       0,
       [](emu::EmulatedPlatform& p) {
         p.faults.Add({.call = "open", .path = "/dev/oxu0", .error = EACCES});
       }},
      {"connect ioctl refused", {"engine.mgmt.fault=connect"}, kGuidEngineMgmt, 3, 1, 0, nullptr},
      {"no such client", {}, 2, 3, 1, 0, nullptr},
      {"no driver", {"engine.driver=0"}, kGuidEngineMgmt, 242, 0, 0, nullptr},
      {"two node entries", {"engine.node_dir=two"}, kGuidEngineMgmt, 242, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild(c.settings);
    if (c.prepare) c.prepare(platform());
    RealTimer real;
    uint64_t start = NowNs();
    // Left-overs in the handle are cleared on failure.
    TavikHandle handle;
    memset(handle.guid, 0xAA, sizeof(handle.guid));
    handle.maxMessageLength = 77;
    u32 result = TavikConnectClient(GuidList[c.guidIndex], &handle);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Device()->opens, c.deviceOpens);
    EXPECT_NEAR((NowNs() - start) / 1e9, c.seconds, 0.001);
    EXPECT_LT(real.Seconds(), 1.0);
    if (result == 0) {
      EXPECT_EQ(handle.connected, 1);
      EXPECT_GT(handle.fd, STDERR_FILENO);
      EXPECT_TRUE(SameGuid(handle.guid, GuidList[c.guidIndex]));
      EXPECT_EQ(handle.maxMessageLength, 4096u);
      EXPECT_EQ(handle.protocolVersion, 2);
      EXPECT_EQ(platform().OpenDescriptorCount(), 1u);
    }
    EXPECT_EQ(TavikUninitialize(&handle), 0u);
    ExpectCleared(handle);
    CheckClosed();
  }
}

TEST_F(TransportTest, ReconnectClosesTheFirstConnection) {
  Script(kMca);
  TavikHandle handle;
  ASSERT_EQ(TavikConnectClient(GuidList[kGuidEngineMgmt], &handle), 0u);
  ASSERT_EQ(TavikConnectClient(GuidList[kGuidMca], &handle), 0u);
  EXPECT_TRUE(SameGuid(handle.guid, GuidList[kGuidMca]));
  EXPECT_EQ(platform().OpenDescriptorCount(), 1u);
  EXPECT_EQ(emu::EngineMgmt(platform())->disconnects, 1u);
  TavikUninitialize(&handle);
}

// One request and its reply through TavikCmdGuid, against a client with a
// maximum message length of 64 that answers as the case says.
TEST_F(TransportTest, CommandCases) {
  constexpr int kSilence = -1;
  struct Case {
    const char* name;
    int replyBytes;  // kSilence: no reply
    uint64_t delayMs;
    const char* faults;
    u64 requestLength;
    u64 replySize;
    u64 minimum;
    u32 timeoutMs;
    u32 result;
    u64 received;
    double seconds;
  };
  const Case cases[] = {
      {"reply of exactly the buffer size", 28, 0, "none", 4, 28, 4, 10000, 0, 28, 0},
      {"reply one byte above the buffer size", 29, 0, "none", 4, 28, 4, 10000, 35, 0, 0},
      {"reply of the maximum message length", 64, 0, "none", 4, 64, 4, 10000, 0, 64, 0},
      {"reply of the minimum length", 28, 0, "none", 4, 40, 28, 10000, 0, 28, 0},
      {"reply one byte below the minimum", 27, 0, "none", 4, 40, 28, 10000, 240, 27, 0},
      {"silence, 2500 ms", kSilence, 0, "none", 4, 28, 4, 2500, 25, 0, 2.5},
      {"silence, time-out 0 waits 10 s", kSilence, 0, "none", 4, 28, 4, 0, 25, 0, 10},
      {"reply after 2 s within 2500 ms", 28, 2000, "none", 4, 28, 4, 2500, 0, 28, 2},
      {"reply after 3 s misses 2500 ms", 28, 3000, "none", 4, 28, 4, 2500, 25, 0, 2.5},
      {"empty read", 28, 0, "empty-read", 4, 28, 4, 10000, 33, 0, 0},
      {"read error", 28, 0, "read-error", 4, 28, 4, 10000, 33, 0, 0},
      {"short write", 28, 0, "short-write=2", 4, 28, 4, 10000, 23, 0, 0},
      {"write error", 28, 0, "write-error", 4, 28, 4, 10000, 23, 0, 0},
      {"request of the maximum length", 28, 0, "none", 64, 28, 4, 10000, 0, 28, 0},
      {"request above the maximum length", 28, 0, "none", 65, 28, 4, 10000, 35, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild({});
    auto client = Script(kEngineMgmt, 64);
    ASSERT_TRUE(emu::ParseClientFault(c.faults, &client->faults));
    emu::Bytes reply(c.replyBytes > 0 ? c.replyBytes : 0, 0x5A);
    if (c.replyBytes == kSilence) {
      client->ThenSilence();
    } else {
      client->Then(reply, c.delayMs * 1000000ull);
    }
    std::vector<u8> request(c.requestLength, 0x11);
    std::vector<u8> buffer(c.replySize + 8, 0xCC);
    u64 length = c.replySize;
    RealTimer real;
    uint64_t start = NowNs();
    u32 result = TavikCmdGuid(&GuidList[kGuidEngineMgmt], request.data(), request.size(),
                              buffer.data(), &length, c.minimum, c.timeoutMs);
    EXPECT_EQ(result, c.result);
    EXPECT_NEAR((NowNs() - start) / 1e9, c.seconds, 0.001);
    EXPECT_LT(real.Seconds(), 1.0);
    if (c.result == 0) {
      EXPECT_EQ(length, c.received);
      EXPECT_EQ(emu::Bytes(buffer.begin(), buffer.begin() + length), reply);
    }
    // The rest of the caller's buffer is cleared; nothing is written past it.
    if (c.result == 0 || c.result == 240) {
      for (u64 i = c.received; i < c.replySize; ++i) EXPECT_EQ(buffer[i], 0) << i;
    }
    for (u64 i = c.replySize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC) << i;
    // A request above the maximum never reaches the client, nor one whose
    // write fails; every connection closes.
    bool written = c.requestLength <= 64 && strcmp(c.faults, "write-error") != 0;
    EXPECT_EQ(client->requests.size(), written ? 1u : 0u);
    EXPECT_EQ(client->connects, 1u);
    EXPECT_EQ(client->disconnects, 1u);
    CheckClosed();
  }
}

TEST_F(TransportTest, TimeOutIsSplitIntoSecondsAndMicroseconds) {
  // A reply that arrives 1 us after the 2.5 s wait ends is missed.
  auto client = Script(kEngineMgmt, 64);
  client->Then(emu::Bytes(8, 1), 2500000000ull + 1000ull);
  u8 reply[8];
  u64 length = sizeof(reply);
  uint64_t start = NowNs();
  EXPECT_EQ(
      TavikCmdGuid(&GuidList[kGuidEngineMgmt], "\xFF\x02\x00\x00", 4, reply, &length, 4, 2500),
      25u);
  EXPECT_NEAR((NowNs() - start) / 1e9, 2.5, 0.0005);
}

TEST_F(TransportTest, ArgumentChecks) {
  TavikHandle closed;
  u8 data[8] = {};
  u32 size = sizeof(data);
  u64 length = sizeof(data);
  EXPECT_EQ(TavikConnectClient(GuidList[0], nullptr), 3u);
  EXPECT_EQ(TavikUninitialize(nullptr), 3u);
  EXPECT_EQ(TavikSendMessage(&closed, nullptr, 4), 3u);
  EXPECT_EQ(TavikSendMessage(&closed, data, 0), 3u);
  EXPECT_EQ(TavikSendMessage(nullptr, data, 4), 3u);
  EXPECT_EQ(TavikSendMessage(&closed, data, 4), 35u);  // maximum length 0
  u32 zero = 0;
  EXPECT_EQ(TavikReceiveMessage(&closed, data, &zero, 0), 3u);
  EXPECT_EQ(TavikReceiveMessage(&closed, nullptr, &size, 0), 3u);
  EXPECT_EQ(TavikCmd(&closed, data, 4, data, &length, 0), 3u);  // not connected
  EXPECT_EQ(TavikCmdGuid(nullptr, data, 4, data, &length, 0, 0), 3u);
  u64 noRoom = 0;
  EXPECT_EQ(TavikCmdGuid(&GuidList[kGuidEngineMgmt], data, 4, data, &noRoom, 0, 0), 3u);
  EXPECT_EQ(TavikGetMCAClient(nullptr), 3u);
  u64 bufferSize = 0;
  void* buffer = nullptr;
  EXPECT_EQ(TavikClientBufferSize(&closed, &bufferSize), 3u);
  EXPECT_EQ(TavikClientAllocBuffer(&closed, &buffer, &bufferSize), 3u);
  EXPECT_EQ(buffer, nullptr);

  // A descriptor beyond the select set's range is refused, not waited on.
  TavikHandle wild;
  wild.fd = FD_SETSIZE + 10;
  wild.connected = 1;
  wild.maxMessageLength = 64;
  EXPECT_EQ(TavikReceiveMessage(&wild, data, &size, 100), 3u);
  EXPECT_EQ(Device()->opens, 0u);
}

TEST_F(TransportTest, ClientBuffer) {
  TavikHandle handle;
  ASSERT_EQ(TavikConnectClient(GuidList[kGuidFwUpdate], &handle), 0u);
  u64 size = 0;
  EXPECT_EQ(TavikClientBufferSize(&handle, &size), 0u);
  EXPECT_EQ(size, 4096u);
  void* buffer = nullptr;
  size = 0;
  ASSERT_EQ(TavikClientAllocBuffer(&handle, &buffer, &size), 0u);
  EXPECT_EQ(size, 4096u);
  const u8* bytes = static_cast<const u8*>(buffer);
  for (u64 i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << i;
  free(buffer);
  TavikUninitialize(&handle);
}

// The send and receive steps on a connection kept open (the update
// client's way), replies read long after the request.
TEST_F(TransportTest, SendNowReceiveLater) {
  auto client = Script(emu::engine_guids::kFwUpdate, 64);
  client->handler = [](emu::EngineExchange& x) {
    x.Reply(emu::Bytes{7, 0, 0, 0}, 30ull * 1000000000ull);
  };
  TavikHandle handle;
  ASSERT_EQ(TavikConnectClient(GuidList[kGuidFwUpdate], &handle), 0u);
  const u8 end[4] = {6, 0, 0, 0};
  ASSERT_EQ(TavikSendMessage(&handle, end, sizeof(end)), 0u);
  u8 reply[64];
  u32 size = 1000;  // lowered to the maximum length
  EXPECT_EQ(TavikReceiveMessage(&handle, reply, &size, 10000), 25u);
  size = sizeof(reply);
  EXPECT_EQ(TavikReceiveMessage(&handle, reply, &size, 25000), 0u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(reply[0], 7);
  TavikUninitialize(&handle);
}

TEST_F(TransportTest, McaClientChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool mcaClient;  // a client of its own is registered
    u32 result;
    u32 connectedTo;
    unsigned mgmtConnects;
  };
  const Case cases[] = {
      {"engine management at version 1", {"engine.mgmt.protocol=1"}, true, 0, kGuidEngineMgmt, 1},
      {"engine management at version 2", {"engine.mgmt.protocol=2"}, true, 0, kGuidMca, 1},
      {"engine management refused", {"engine.mgmt.fault=connect"}, true, 0, kGuidMca, 0},
      {"neither client", {"engine.mgmt.fault=connect"}, false, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild(c.settings);
    if (c.mcaClient) {
      Script(kMca);
    } else {
      Device()->Unregister(emu::EngineGuid::Of(kMca));
    }
    TavikHandle handle;
    EXPECT_EQ(TavikGetMCAClient(&handle), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(SameGuid(handle.guid, GuidList[c.connectedTo]));
    }
    EXPECT_EQ(emu::EngineMgmt(platform())->connects, c.mgmtConnects);
    EXPECT_EQ(platform().OpenDescriptorCount(), c.result == 0 ? 1u : 0u);
    TavikUninitialize(&handle);
    CheckClosed();
  }
}

// The standard streams are never closed, whatever a handle says.
std::vector<int> gClosed;
int CountingClose(int fd) {
  gClosed.push_back(fd);
  return 0;
}

TEST_F(TransportTest, StandardStreamsAreNeverClosed) {
  OsCalls calls = Os();
  calls.close = CountingClose;
  OsCalls previous = OsInstall(calls);
  gClosed.clear();
  for (int fd : {0, 1, 2}) {
    TavikHandle handle;
    handle.fd = fd;
    handle.connected = 1;
    EXPECT_EQ(TavikUninitialize(&handle), 0u);
    ExpectCleared(handle);
  }
  OsInstall(previous);
  EXPECT_TRUE(gClosed.empty());
}

TEST_F(TransportTest, DriverVersion) {
  struct Case {
    const char* name;
    const char* output;  // nullptr: the driver is not installed
    u32 size;
    u32 result;
    const char* text;
  };
  const Case cases[] = {
      {"first line, trimmed", "  6.1.0-emu SMP preempt mod_unload  \nsecond line\n", 64, 0,
       "6.1.0-emu SMP preempt mod_unload"},
      {"cut at a control character", "6.1.0\tSMP\n", 64, 0, "6.1.0"},
      {"no output", "", 64, 0, "Not Available"},
      {"driver not installed", nullptr, 64, 0, "Not Available"},
      {"buffer too small", "6.1.0-emu SMP\n", 8, 40, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild({});
    if (c.output == nullptr) {
      platform().programs.Remove("modinfo -F vermagic oxu");
    } else {
      platform().programs.Add("modinfo -F vermagic oxu", emu::ProgramReply{0, c.output});
    }
    char text[64] = {};
    EXPECT_EQ(GetTavikVersion(text, c.size), c.result);
    if (c.result == 0) {
      EXPECT_STREQ(text, c.text);
    }
    // Run from an argument vector, never through a shell.
    ASSERT_FALSE(platform().programs.History().empty());
    const emu::ProgramCall& call = platform().programs.History().back();
    EXPECT_FALSE(call.viaShell);
    EXPECT_EQ(call.argv, (std::vector<std::string>{"modinfo", "-F", "vermagic", "oxu"}));
  }
  EXPECT_EQ(GetTavikVersion(nullptr, 10), 3u);
}

TEST_F(TransportTest, DriverVersionOfTheReferencePlatform) {
  char text[128] = {};
  ASSERT_EQ(GetTavikVersion(text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "6.1.0-emu SMP preempt mod_unload modversions");
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The engine's fault settings, as the harness's --set gives them, seen
// through the transport: a 28-byte version reply into a 28-byte buffer.
TEST_F(TransportTest, FaultSettings) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    u32 result;
    double seconds;
  };
  const Case cases[] = {
      {"reference", {}, 0, 0},
      {"oversized replies", {"engine.fault=oversized"}, 35, 0},
      {"undersized replies", {"engine.fault=undersized"}, 240, 0},
      {"silent engine", {"engine.silent=1"}, 25, 10},
      {"silent client", {"engine.mgmt.fault=silent"}, 25, 10},
      {"slow client", {"engine.mgmt.fault=slow=4000"}, 0, 4},
      {"empty read", {"engine.mgmt.fault=empty-read"}, 33, 0},
      {"short write", {"engine.fault=short-write"}, 23, 0},
      {"connect refused", {"engine.fault=connect"}, 3, 0},
      {"faults after the first request", {"engine.mgmt.fault=silent,skip=1"}, 0, 0},
      {"another client's fault", {"engine.update.fault=silent"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild(c.settings);
    const u8 request[4] = {0xFF, 0x02, 0, 0};
    u8 reply[28];
    u64 length = sizeof(reply);
    uint64_t start = NowNs();
    EXPECT_EQ(
        TavikCmdGuid(&GuidList[kGuidEngineMgmt], request, sizeof(request), reply, &length, 28, 0),
        c.result);
    EXPECT_NEAR((NowNs() - start) / 1e9, c.seconds, 0.001);
    CheckClosed();
  }
  // With skip=1 the second request meets the fault.
  Rebuild({"engine.mgmt.fault=silent,skip=1"});
  FwVersionRecord version;
  EXPECT_EQ(GetImageVersion(&version), 0u);
  EXPECT_EQ(GetImageVersion(&version), 25u);
}

// A client on the third host-interface function is reached only through
// that function's node.
TEST_F(TransportTest, ClientOnAnotherFunction) {
  auto touch = Script(emu::engine_guids::kTouch, 64, 1, 4);
  touch->handler = [](emu::EngineExchange& x) { x.Reply(emu::Bytes(48, 0x30)); };
  std::vector<u8> request(324, 0);
  request[0] = 1;
  u8 reply[48];
  u64 length = sizeof(reply);
  TavikGuid guid = GuidList[kGuidTouch];
  EXPECT_EQ(TavikCmdGuid(&guid, request.data(), 64, reply, &length, 48, 10000), 3u);
  ASSERT_EQ(SetTavikDevice(2), 0u);
  length = sizeof(reply);
  EXPECT_EQ(TavikCmdGuid(&guid, request.data(), 64, reply, &length, 48, 10000), 0u);
  EXPECT_EQ(length, 48u);
  ASSERT_EQ(SetTavikDevice(0), 0u);
  EXPECT_EQ(touch->requests.size(), 1u);
}

}  // namespace
}  // namespace engine_test
