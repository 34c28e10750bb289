// The dispatchers that trace their entry or their outcome: mPHY modes, UDP
// tunnels, thermal data, firmware status and version, the alternate RAM.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/adapter/bare_adapter.h"
#include "tests/adapter/debug_capture.h"
#include "tests/vek/emulated_layer.h"

namespace vektest {
namespace {

struct SlotCall {
  int calls = 0;
  std::vector<uint64_t> args;
};
SlotCall gCall;
VekStatus gAnswer = VEK_SUCCESS;

template <typename... A>
VekStatus Note(A... args) {
  ++gCall.calls;
  gCall.args = {(uint64_t)args...};
  return gAnswer;
}

VekStatus FakeMode(VekAdapterHandle) { return Note(); }
VekStatus FakeAddTunnel(VekAdapterHandle, uint16_t port, uint8_t kind, void* context) {
  return Note(port, kind, (uintptr_t)context);
}
VekStatus FakeDelTunnel(VekAdapterHandle, uint8_t index) { return Note(index); }
VekStatus FakeThermal(VekAdapterHandle, void* data) { return Note((uintptr_t)data); }
VekStatus FakeFirmwareStatus(VekAdapterHandle, uint32_t* status) {
  *status = 0x5A;
  return Note();
}
VekStatus FakeFirmwareVersion(VekAdapterHandle, char* version) { return Note((uintptr_t)version); }

class TracedWrappersTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    EmulatedLayer::SetUp();
    gCall = {};
    gAnswer = VEK_SUCCESS;
  }
};

struct EntryRow {
  const char* name;
  std::function<void(AdapterFunctions&)> fill;
  std::function<VekStatus(VekAdapterHandle)> call;
  VekStatus badHandle;
  std::vector<uint64_t> args;
  std::string entry;  // "" when the function traces nothing
};

TEST_F(TracedWrappersTest, EntryLinesComeBeforeTheHandleTest) {
  static int thermal;
  const std::vector<EntryRow> rows = {
      {"VekSetMphyGbeMode",
       [](AdapterFunctions& f) { f.SetMphyGbeMode = FakeMode; },
       [](VekAdapterHandle h) { return VekSetMphyGbeMode(h); },
       VEK_INVALID_PARAMETER,
       {},
       "Enter VekSetMphyGbeMode function\n"},
      {"VekSetMphyGa64Mode",
       [](AdapterFunctions& f) { f.SetMphyGa64Mode = FakeMode; },
       [](VekAdapterHandle h) { return VekSetMphyGa64Mode(h); },
       VEK_INVALID_PARAMETER,
       {},
       ""},
      {"VekSetMphyLoopbackInGa64Mode",
       [](AdapterFunctions& f) { f.SetMphyLoopbackInGa64Mode = FakeMode; },
       [](VekAdapterHandle h) { return VekSetMphyLoopbackInGa64Mode(h); },
       VEK_INVALID_PARAMETER,
       {},
       ""},
      {"VekAddUdpTunnel",
       [](AdapterFunctions& f) { f.AddUdpTunnel = FakeAddTunnel; },
       [](VekAdapterHandle h) { return VekAddUdpTunnel(h, 4789, 2, &thermal); },
       VEK_INVALID_ADAPTER_HANDLE,
       {4789, 2, (uintptr_t)&thermal},
       "Enter VekAddUdpTunnel function\n"},
      {"VekDelUdpTunnel",
       [](AdapterFunctions& f) { f.DelUdpTunnel = FakeDelTunnel; },
       [](VekAdapterHandle h) { return VekDelUdpTunnel(h, 3); },
       VEK_INVALID_ADAPTER_HANDLE,
       {3},
       "Enter VekDelUdpTunnel function\n"},
      {"VekReadThermalData",
       [](AdapterFunctions& f) { f.ReadThermalData = FakeThermal; },
       [](VekAdapterHandle h) { return VekReadThermalData(h, &thermal); },
       VEK_INVALID_PARAMETER,
       {(uintptr_t)&thermal},
       "Enter VekReadThermalData function\n"},
  };
  BadHandles bad;
  for (const EntryRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<DebugLine> entry;
    if (!row.entry.empty()) entry.push_back({VEK_DEBUG_ENTRY, row.entry});
    BareAdapter adapter;
    DebugCapture log(VEK_DEBUG_ENTRY);
    EXPECT_EQ(row.call(adapter.handle()), VEK_NOT_IMPLEMENTED);
    EXPECT_EQ(log.Take(), entry);
    for (auto& [kind, handle] : bad.All()) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(row.call(handle), row.badHandle);
      EXPECT_EQ(log.Take(), entry);
    }
    row.fill(adapter.slots());
    gCall = {};
    gAnswer = VEK_HARDWARE_FAILURE;
    EXPECT_EQ(row.call(adapter.handle()), VEK_HARDWARE_FAILURE);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.args, row.args);
    EXPECT_EQ(log.Take(), entry);
  }
  BareAdapter adapter;
  adapter.slots().ReadThermalData = FakeThermal;
  gCall = {};
  EXPECT_EQ(VekReadThermalData(adapter.handle(), nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(gCall.calls, 0);
}

TEST_F(TracedWrappersTest, FirmwareQueriesTraceTheirOutcome) {
  BareAdapter adapter;
  uint32_t status = 0;
  char version[32] = {};
  DebugCapture log(VEK_DEBUG_ENTRY | VEK_DEBUG_ERROR);

  // Without the operation: the failure line, the status as a signed number.
  EXPECT_EQ(VekGetFirmwareStatus(adapter.handle(), &status), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekGetFirmwareVersion(adapter.handle(), version), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(
      log.Take(),
      std::vector<DebugLine>({
          {0x810000, "Firmware status read failed with status code -932577277: Not Implemented\n"},
          {0x810000, "Firmware version read failed with status code -932577277: Not Implemented\n"},
      }));

  adapter.slots().GetFirmwareStatus = FakeFirmwareStatus;
  adapter.slots().GetFirmwareVersion = FakeFirmwareVersion;
  EXPECT_EQ(VekGetFirmwareStatus(adapter.handle(), &status), VEK_SUCCESS);
  EXPECT_EQ(status, 0x5Au);
  EXPECT_EQ(VekGetFirmwareVersion(adapter.handle(), version), VEK_SUCCESS);
  EXPECT_EQ(gCall.args, std::vector<uint64_t>({(uintptr_t)version}));
  EXPECT_EQ(log.Take(), std::vector<DebugLine>({
                            {VEK_DEBUG_ENTRY, "Firmware status read successfully.\n"},
                            {VEK_DEBUG_ENTRY, "Firmware version read successfully\n"},
                        }));

  // A failing operation, also with a code nobody registered a text for.
  gAnswer = VEK_FLASH_BUSY;
  EXPECT_EQ(VekGetFirmwareStatus(adapter.handle(), &status), VEK_FLASH_BUSY);
  gAnswer = 0xC86A7777;
  EXPECT_EQ(VekGetFirmwareVersion(adapter.handle(), version), 0xC86A7777u);
  EXPECT_EQ(
      log.Take(),
      std::vector<DebugLine>({
          {0x810000, "Firmware status read failed with status code -932569019: Flash is busy.\n"},
          {0x810000, "Firmware version read failed with status code -932546697: Unknown status\n"},
      }));

  // Bad handles and missing outputs come back at once, untraced.
  BadHandles bad;
  gCall = {};
  for (auto& [kind, handle] : bad.All()) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(VekGetFirmwareStatus(handle, &status), VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(VekGetFirmwareVersion(handle, version), VEK_INVALID_ADAPTER_HANDLE);
  }
  EXPECT_EQ(VekGetFirmwareStatus(adapter.handle(), nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetFirmwareVersion(adapter.handle(), nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(gCall.calls, 0);
  EXPECT_TRUE(log.Take().empty());
}

// An alternate RAM of 16 dwords.
VekStatus FakeAltRamSize(VekAdapterHandle, uint32_t* size) {
  *size = 16;
  return VEK_SUCCESS;
}
VekStatus FakeAltRamBlock(VekAdapterHandle, uint32_t address, uint32_t count, uint32_t* buffer) {
  return Note(address, count, (uintptr_t)buffer);
}
VekStatus FakeAltRamRead32(VekAdapterHandle, uint32_t address, uint32_t* value) {
  return Note(address, (uintptr_t)value);
}
VekStatus FakeAltRamWrite32(VekAdapterHandle, uint32_t address, uint32_t value) {
  return Note(address, value);
}

TEST_F(TracedWrappersTest, AlternateRamAccessesMustLieInsideTheRam) {
  static uint32_t buffer[32];
  const struct {
    const char* name;
    std::function<VekStatus(VekAdapterHandle)> call;
    VekStatus status;
    DebugLine entry;
  } cases[] = {
      {"read32 last dword",
       [](VekAdapterHandle h) { return VekReadAltRam32(h, 15, buffer); },
       VEK_SUCCESS,
       {0x2, "Enter VekReadAltRam32 function, Address: f\n"}},
      {"read32 at the size",
       [](VekAdapterHandle h) { return VekReadAltRam32(h, 16, buffer); },
       VEK_INVALID_PARAMETER,
       {0x2, "Enter VekReadAltRam32 function, Address: 10\n"}},
      {"read32 no output",
       [](VekAdapterHandle h) { return VekReadAltRam32(h, 0, nullptr); },
       VEK_INVALID_PARAMETER,
       {0x2, "Enter VekReadAltRam32 function, Address: 0\n"}},
      {"write32 last dword",
       [](VekAdapterHandle h) { return VekWriteAltRam32(h, 15, 0xAB); },
       VEK_SUCCESS,
       {0x4, "Enter VekWriteAltRam32 function, Address: f, Value: ab\n"}},
      {"write32 at the size",
       [](VekAdapterHandle h) { return VekWriteAltRam32(h, 16, 0xAB); },
       VEK_INVALID_PARAMETER,
       {0x4, "Enter VekWriteAltRam32 function, Address: 10, Value: ab\n"}},
      {"read up to the end",
       [](VekAdapterHandle h) { return VekReadAltRam(h, 12, 4, buffer); },
       VEK_SUCCESS,
       {0x2, "Enter VekReadAltRam function, Address: c, BufferSize: 4\n"}},
      {"read past the end",
       [](VekAdapterHandle h) { return VekReadAltRam(h, 12, 5, buffer); },
       VEK_INVALID_PARAMETER,
       {0x2, "Enter VekReadAltRam function, Address: c, BufferSize: 5\n"}},
      {"read wrapping around",
       [](VekAdapterHandle h) { return VekReadAltRam(h, 1, 0xFFFFFFFF, buffer); },
       VEK_INVALID_PARAMETER,
       {0x2, "Enter VekReadAltRam function, Address: 1, BufferSize: ffffffff\n"}},
      {"read no buffer",
       [](VekAdapterHandle h) { return VekReadAltRam(h, 0, 1, nullptr); },
       VEK_INVALID_PARAMETER,
       {0x2, "Enter VekReadAltRam function, Address: 0, BufferSize: 1\n"}},
      {"write inside",
       [](VekAdapterHandle h) { return VekWriteAltRam(h, 0, 16, buffer); },
       VEK_SUCCESS,
       {0x4, "Enter VekWriteAltRam function, Address: 0, BufferSize: 10\n"}},
      {"write at the size",
       [](VekAdapterHandle h) { return VekWriteAltRam(h, 16, 0, buffer); },
       VEK_INVALID_PARAMETER,
       {0x4, "Enter VekWriteAltRam function, Address: 10, BufferSize: 0\n"}},
      {"write past the end",
       [](VekAdapterHandle h) { return VekWriteAltRam(h, 15, 2, buffer); },
       VEK_INVALID_PARAMETER,
       {0x4, "Enter VekWriteAltRam function, Address: f, BufferSize: 2\n"}},
  };
  BareAdapter adapter;
  adapter.slots().GetAltRamSize = FakeAltRamSize;
  adapter.slots().ReadAltRam = FakeAltRamBlock;
  adapter.slots().WriteAltRam = FakeAltRamBlock;
  adapter.slots().ReadAltRam32 = FakeAltRamRead32;
  adapter.slots().WriteAltRam32 = FakeAltRamWrite32;
  BareAdapter sizeless;  // no GetAltRamSize: nothing lies inside
  BareAdapter empty;
  empty.slots().GetAltRamSize = FakeAltRamSize;
  BadHandles bad;
  DebugCapture log(0x2 | 0x4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gCall = {};
    EXPECT_EQ(c.call(adapter.handle()), c.status);
    EXPECT_EQ(gCall.calls, c.status == VEK_SUCCESS ? 1 : 0);
    EXPECT_EQ(log.Take(), std::vector<DebugLine>({c.entry}));
    if (c.status != VEK_SUCCESS) continue;
    // An access that would be let through fails without the size, and
    // finds no operation on an adapter that has none.
    EXPECT_EQ(c.call(sizeless.handle()), VEK_INVALID_PARAMETER);
    EXPECT_EQ(c.call(empty.handle()), VEK_NOT_IMPLEMENTED);
    for (auto& [kind, handle] : bad.All()) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(c.call(handle), VEK_INVALID_PARAMETER);
    }
    EXPECT_EQ(log.Take().size(), 5u);  // the entry line every time
    EXPECT_EQ(gCall.calls, 1);
  }
  gCall = {};
  EXPECT_EQ(VekReadAltRam(adapter.handle(), 3, 9, buffer), VEK_SUCCESS);
  EXPECT_EQ(gCall.args, std::vector<uint64_t>({3, 9, (uintptr_t)buffer}));
  EXPECT_EQ(VekWriteAltRam32(adapter.handle(), 7, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(gCall.args, std::vector<uint64_t>({7, 0x1234}));
}

}  // namespace
}  // namespace vektest
