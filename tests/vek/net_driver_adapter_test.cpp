// The OS network driver of an attached adapter: its socket, whether it is
// stopped, stopping and starting it, and the version it reports.

#include <string.h>

#include "tests/vek/adapter_record_fixture.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/net_driver.h"

namespace vektest {
namespace {

class BaseDriverOfAdapter : public AdapterRecords {
 protected:
  AdapterStructure* Attach(uint8_t function) {
    location_ = Port(function);
    device_ = Device(location_);
    AdapterStructure* record = NewRecord(location_);
    EXPECT_EQ(_VekInitializeAdapterOs(&location_, &device_, record, 0), VEK_SUCCESS);
    attached_.push_back(record);
    return record;
  }
  void TearDown() override {
    for (AdapterStructure* record : attached_) _VekReleaseAdapterOs(record);
    attached_.clear();
    AdapterRecords::TearDown();
  }
  DeviceLocation location_;
  VEK_DEVICE device_;
  std::vector<AdapterStructure*> attached_;
};

TEST_F(BaseDriverOfAdapter, StoppingUnbindsAndStartingBindsAgain) {
  Start();
  AdapterStructure* adapter = Attach(0);
  EXPECT_FALSE(_VekIsBaseDriverStopped(adapter));
  EXPECT_EQ(_VekStopBaseDriver(adapter), VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "");
  EXPECT_EQ(_VekStartBaseDriver(adapter), VEK_SUCCESS);
  EXPECT_EQ(Function(0).driver, "holm");
  EXPECT_EQ(NetDriver().bindWrites,
            (std::vector<std::string>{"unbind holm 0000:01:00.0", "bind holm 0000:01:00.0"}));

  // Not bound (another program unbound it): stopping takes the interface
  // down instead. An interface that went with its driver counts as down.
  NetDriver().Unbind(Address(0));
  EXPECT_EQ(_VekStopBaseDriver(adapter), VEK_SUCCESS);
  NetDriver().Bind(Address(0), "holm");
  EXPECT_EQ(_VekStopBaseDriver(adapter), VEK_SUCCESS);
  NetDriver().Bind(Address(0), "holm");
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth0"), VEK_SUCCESS);
  EXPECT_TRUE(_VekIsBaseDriverStopped(adapter));
  EXPECT_EQ(_VekOsSpecUpBaseDriver("eth0"), VEK_SUCCESS);
  EXPECT_FALSE(_VekIsBaseDriverStopped(adapter));
}

TEST_F(BaseDriverOfAdapter, ADriverThatNeverBindsIsReloadedAndStillFails) {
  Start({"net.bind_delay=never"});
  AdapterStructure* adapter = Attach(0);
  EXPECT_EQ(_VekStopBaseDriver(adapter), VEK_SUCCESS);
  platform().programs.ClearHistory();
  uint64_t start = platform().clock.NowNs();
  // The bind times out; the reload cannot reach an interface that is gone.
  EXPECT_EQ(_VekStartBaseDriver(adapter), VEK_BASE_DRIVER_CANNOT_LOAD);
  EXPECT_GE(platform().clock.NowNs() - start, 10ull * 1000000000ull);
  EXPECT_TRUE(platform().programs.Ran("ifconfig eth0 up"));
  EXPECT_EQ(Function(0).driver, "");
  // A driver that binds late still counts once it has.
  NetDriver().bindDelay = {false, 9500ull * 1000000ull};
  EXPECT_EQ(_VekStartBaseDriver(adapter), VEK_SUCCESS);
}

TEST_F(BaseDriverOfAdapter, TheStoppedTestOnlySaysStoppedWhenItKnows) {
  Start();
  AdapterStructure* adapter = Attach(0);
  NetDriver().SetIfconfigInstalled(false);
  EXPECT_FALSE(_VekIsBaseDriverStopped(adapter));
  NetDriver().SetIfconfigInstalled(true);
  AdapterStructure* other = Attach(1);  // no driver, no interface
  EXPECT_FALSE(_VekIsBaseDriverStopped(other));
  DeviceContext* context = adapter->OsContext;
  adapter->OsContext = nullptr;
  EXPECT_FALSE(_VekIsBaseDriverStopped(adapter));
  EXPECT_EQ(_VekStartBaseDriver(adapter), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekStopBaseDriver(adapter), VEK_INVALID_ADAPTER_HANDLE);
  adapter->OsContext = context;
}

TEST_F(BaseDriverOfAdapter, SocketsOpenOnceAndDescriptorZeroCounts) {
  Start();
  AdapterStructure* adapter = Attach(0);
  EXPECT_EQ(OpenSockets(), 1u);
  EXPECT_EQ(_VekConnectToBaseDriver(adapter), VEK_SUCCESS);
  EXPECT_EQ(OpenSockets(), 1u);
  EXPECT_EQ(_VekDisconnectFromBaseDriver(adapter), VEK_SUCCESS);
  EXPECT_EQ(adapter->OsDriverSocket, -1);
  EXPECT_EQ(OpenSockets(), 0u);
  EXPECT_EQ(_VekDisconnectFromBaseDriver(adapter), VEK_SUCCESS);
  // A socket on descriptor 0 is open like any other: connecting again keeps
  // it. (The test's own descriptor 0 is never closed.)
  adapter->OsDriverSocket = 0;
  EXPECT_EQ(_VekConnectToBaseDriver(adapter), VEK_SUCCESS);
  EXPECT_EQ(adapter->OsDriverSocket, 0);
  EXPECT_EQ(OpenSockets(), 0u);
  adapter->OsDriverSocket = -1;
}

TEST_F(BaseDriverOfAdapter, TheVersionOfTheAdaptersDriver) {
  Start();
  AdapterStructure* adapter = Attach(0);
  NetDriver().Find("eth0")->version = "5.19.4-k";
  // The handle is tested: a record that is not a live adapter is refused.
  char version[32] = "";
  EXPECT_EQ(VekGetBaseDriverVersion(adapter, version, sizeof(version)), VEK_INVALID_ADAPTER_HANDLE);
  Global_VekAdapters[0] = adapter;
  struct Case {
    uint32_t capacity;
    VekStatus status;
    const char* text;
  };
  const Case cases[] = {
      {32, VEK_SUCCESS, "5.19.4-k"},
      {9, VEK_SUCCESS, "5.19.4-k"},
      {8, VEK_NOT_ENOUGH_SPACE, "5.19.4-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    EXPECT_EQ(VekGetBaseDriverVersion(adapter, version, c.capacity), c.status);
    EXPECT_STREQ(version, c.text);
  }
  EXPECT_EQ(VekGetBaseDriverVersion(adapter, nullptr, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetBaseDriverVersion(adapter, version, 0), VEK_INVALID_PARAMETER);
  NetDriver().FailCommand(emu::kEthtoolDriverInfo, EOPNOTSUPP, 1);
  EXPECT_EQ(VekGetBaseDriverVersion(adapter, version, 32), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(OpenSockets(), 1u);  // only the adapter's own
  Global_VekAdapters[0] = nullptr;
}

}  // namespace
}  // namespace vektest
