// Traced register access: each function's checks, its call of the slot with
// the arguments unchanged, and its success and failure lines under their
// masks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/adapter/adapter_fixture.h"
#include "tests/adapter/bare_adapter.h"
#include "tests/adapter/debug_capture.h"
#include "tests/vek/emulated_layer.h"

namespace vektest {
namespace {

// What the slot last received, and what it answers.
struct SlotCall {
  int calls = 0;
  VekAdapterHandle handle = nullptr;
  std::vector<uint32_t> args;
};
SlotCall gCall;
VekStatus gAnswer = VEK_SUCCESS;
const uint32_t kReadValue = 0x89ABCDEF;  // what reads hand out, narrowed to their width

template <typename... A>
void Note(VekAdapterHandle handle, A... args) {
  ++gCall.calls;
  gCall.handle = handle;
  gCall.args = {static_cast<uint32_t>(args)...};
}

template <typename T>
VekStatus Hand(T* out) {
  if (gAnswer == VEK_SUCCESS) *out = static_cast<T>(kReadValue);
  return gAnswer;
}

VekStatus FakeRead32(VekAdapterHandle h, uint32_t offset, uint32_t* v) {
  Note(h, offset);
  return Hand(v);
}
VekStatus FakeRead16(VekAdapterHandle h, uint32_t offset, uint16_t* v) {
  Note(h, offset);
  return Hand(v);
}
VekStatus FakeRead8(VekAdapterHandle h, uint32_t offset, uint8_t* v) {
  Note(h, offset);
  return Hand(v);
}
VekStatus FakeWrite32(VekAdapterHandle h, uint32_t offset, uint32_t v) {
  Note(h, offset, v);
  return gAnswer;
}
VekStatus FakeWrite16(VekAdapterHandle h, uint32_t offset, uint16_t v) {
  Note(h, offset, v);
  return gAnswer;
}
VekStatus FakeWrite8(VekAdapterHandle h, uint32_t offset, uint8_t v) {
  Note(h, offset, v);
  return gAnswer;
}
VekStatus FakePagedRead(VekAdapterHandle h, uint32_t page, uint32_t reg, uint16_t* v) {
  Note(h, page, reg);
  return Hand(v);
}
VekStatus FakePagedWrite(VekAdapterHandle h, uint32_t page, uint32_t reg, uint16_t v) {
  Note(h, page, reg, v);
  return gAnswer;
}
VekStatus FakeMphyWrite(VekAdapterHandle h, uint32_t offset, uint32_t v, uint8_t lane) {
  Note(h, offset, v, lane);
  return gAnswer;
}
VekStatus FakeSideBandRead(VekAdapterHandle h, uint32_t offset, uint32_t dest, uint32_t* v) {
  Note(h, offset, dest);
  return Hand(v);
}
VekStatus FakeSideBandWrite(VekAdapterHandle h, uint32_t offset, uint32_t dest, uint32_t v) {
  Note(h, offset, dest, v);
  return gAnswer;
}

const uint32_t kOffset = 0x1234;
const uint32_t kPage = 0x5;
const uint32_t kDestination = 0x77;

struct TracedRow {
  const char* name;
  std::function<void(AdapterFunctions&)> fill;  // puts the fake in the row's slot
  std::function<VekStatus(VekAdapterHandle)> call;
  std::function<VekStatus(VekAdapterHandle)> callWithNullOutput;  // empty for writes
  VekStatus badHandle;
  std::vector<uint32_t> args;  // what the slot must receive after the handle
  uint32_t mask;
  std::string success;
  std::string failure;  // "" when a failure is not traced
};

std::vector<TracedRow> Rows() {
  static uint32_t v32;
  static uint16_t v16;
  static uint8_t v8;
  return {
      {"VekReadMacRegister32",
       [](AdapterFunctions& f) { f.ReadMacRegister32 = FakeRead32; },
       [](VekAdapterHandle h) { return VekReadMacRegister32(h, kOffset, &v32); },
       [](VekAdapterHandle h) { return VekReadMacRegister32(h, kOffset, nullptr); },
       1,
       {kOffset},
       0x2,
       "Read  MAC Register offset 0x00001234 = 0x89abcdef\n",
       ""},
      {"VekReadMacRegister16",
       [](AdapterFunctions& f) { f.ReadMacRegister16 = FakeRead16; },
       [](VekAdapterHandle h) { return VekReadMacRegister16(h, kOffset, &v16); },
       [](VekAdapterHandle h) { return VekReadMacRegister16(h, kOffset, nullptr); },
       1,
       {kOffset},
       0x2,
       "Read MAC Register (16-bit) offset 0x00001234 = 0xcdef\n",
       ""},
      {"VekReadMacRegister8",
       [](AdapterFunctions& f) { f.ReadMacRegister8 = FakeRead8; },
       [](VekAdapterHandle h) { return VekReadMacRegister8(h, kOffset, &v8); },
       [](VekAdapterHandle h) { return VekReadMacRegister8(h, kOffset, nullptr); },
       1,
       {kOffset},
       0x2,
       "Read MAC Register (8-bit) offset 0x00001234 = 0xef\n",
       ""},
      {"VekWriteMacRegister32",
       [](AdapterFunctions& f) { f.WriteMacRegister32 = FakeWrite32; },
       [](VekAdapterHandle h) { return VekWriteMacRegister32(h, kOffset, 0xFEEDF00D); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, 0xFEEDF00D},
       0x4,
       "Write MAC Register offset 0x00001234 = 0xfeedf00d\n",
       ""},
      {"VekWriteMacRegister16",
       [](AdapterFunctions& f) { f.WriteMacRegister16 = FakeWrite16; },
       [](VekAdapterHandle h) { return VekWriteMacRegister16(h, kOffset, 0xF00D); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, 0xF00D},
       0x4,
       "Write MAC Register (16-bit) offset 0x00001234 = 0xf00d\n",
       ""},
      {"VekWriteMacRegister8",
       [](AdapterFunctions& f) { f.WriteMacRegister8 = FakeWrite8; },
       [](VekAdapterHandle h) { return VekWriteMacRegister8(h, kOffset, 0x0D); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, 0x0D},
       0x4,
       "Write MAC Register (8-bit) offset 0x00001234 = 0x0d\n",
       ""},
      {"VekReadPhyRegister16",
       [](AdapterFunctions& f) { f.ReadPhyRegister16 = FakeRead16; },
       [](VekAdapterHandle h) { return VekReadPhyRegister16(h, kOffset, &v16); },
       [](VekAdapterHandle h) { return VekReadPhyRegister16(h, kOffset, nullptr); },
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset},
       0x80,
       "Read PHY Register offset 0x00001234 = 0xcdef\n",
       "FAILED to read PHY Register offset 0x00001234\n"},
      {"VekReadPhyRegister16Ex",
       [](AdapterFunctions& f) { f.ReadPhyRegister16Ex = FakePagedRead; },
       [](VekAdapterHandle h) { return VekReadPhyRegister16Ex(h, kPage, kOffset, &v16); },
       [](VekAdapterHandle h) { return VekReadPhyRegister16Ex(h, kPage, kOffset, nullptr); },
       VEK_INVALID_ADAPTER_HANDLE,
       {kPage, kOffset},
       0x80,
       "Read PHY Register page 0x0005, offset 0x00001234 = 0xcdef\n",
       "FAILED to read PHY Register page 0x0005, offset 0x00001234\n"},
      {"VekWritePhyRegister16",
       [](AdapterFunctions& f) { f.WritePhyRegister16 = FakeWrite16; },
       [](VekAdapterHandle h) { return VekWritePhyRegister16(h, kOffset, 0xBEEF); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, 0xBEEF},
       0x100,
       "Write PHY Register offset 0x00001234 = 0xbeef\n",
       "FAILED to Write PHY Register offset 0x00001234\n"},
      {"VekWritePhyRegister16Ex",
       [](AdapterFunctions& f) { f.WritePhyRegister16Ex = FakePagedWrite; },
       [](VekAdapterHandle h) { return VekWritePhyRegister16Ex(h, kPage, kOffset, 0xBEEF); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kPage, kOffset, 0xBEEF},
       0x100,
       "Write PHY Register page 0x0005, offset 0x00001234 = 0xbeef\n",
       "FAILED to Write PHY Register page 0x0005, offset 0x00001234\n"},
      {"VekReadMphyRegister32",
       [](AdapterFunctions& f) { f.ReadMphyRegister32 = FakeRead32; },
       [](VekAdapterHandle h) { return VekReadMphyRegister32(h, kOffset, &v32); },
       [](VekAdapterHandle h) { return VekReadMphyRegister32(h, kOffset, nullptr); },
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset},
       0x80,
       "Read mPHY Register offset 0x00001234 = 0x89abcdef\n",
       "FAILED to read mPHY Register offset 0x00001234\n"},
      {"VekWriteMphyRegister32",
       [](AdapterFunctions& f) { f.WriteMphyRegister32 = FakeMphyWrite; },
       [](VekAdapterHandle h) { return VekWriteMphyRegister32(h, kOffset, 0xC0FFEE, 1); },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, 0xC0FFEE, 1},
       0x100,
       "Write mPHY Register offset 0x00001234 = 0xc0ffee\n",
       "FAILED to Write mPHY Register offset 0x00001234\n"},
      {"VekReadSideBandRyvelRegister32",
       [](AdapterFunctions& f) { f.ReadSideBandRyvelRegister32 = FakeSideBandRead; },
       [](VekAdapterHandle h) {
         return VekReadSideBandRyvelRegister32(h, kOffset, kDestination, &v32);
       },
       [](VekAdapterHandle h) {
         return VekReadSideBandRyvelRegister32(h, kOffset, kDestination, nullptr);
       },
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, kDestination},
       0x80,
       "Read SB RYVEL Register offset 0x00001234 = 0x89abcdef\n",
       "FAILED to read SB RYVEL Register offset 0x00001234\n"},
      // The value is printed, not the destination.
      {"VekWriteSideBandRyvelRegister32",
       [](AdapterFunctions& f) { f.WriteSideBandRyvelRegister32 = FakeSideBandWrite; },
       [](VekAdapterHandle h) {
         return VekWriteSideBandRyvelRegister32(h, kOffset, kDestination, 0xABCD0123);
       },
       nullptr,
       VEK_INVALID_ADAPTER_HANDLE,
       {kOffset, kDestination, 0xABCD0123},
       0x100,
       "Written SB RYVEL Register offset 0x00001234 = 0xabcd0123\n",
       "FAILED to write SB RYVEL Register offset 0x00001234\n"},
  };
}

class TracedRegistersTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    EmulatedLayer::SetUp();
    gCall = {};
    gAnswer = VEK_SUCCESS;
  }
};

TEST_F(TracedRegistersTest, ASuccessfulAccessCallsItsSlotAndTracesItsLine) {
  for (const TracedRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    BareAdapter adapter;
    row.fill(adapter.slots());
    gCall = {};
    DebugCapture log(0x2 | 0x4 | 0x80 | 0x100);
    EXPECT_EQ(row.call(adapter.handle()), VEK_SUCCESS);
    EXPECT_EQ(gCall.calls, 1);
    EXPECT_EQ(gCall.handle, adapter.handle());
    EXPECT_EQ(gCall.args, row.args);
    EXPECT_EQ(log.Take(), std::vector<DebugLine>({{row.mask, row.success}}));
  }
}

TEST_F(TracedRegistersTest, AFailureIsReturnedAndTracedOnlyOffTheMacPaths) {
  const VekStatus failures[] = {VEK_HARDWARE_FAILURE, VEK_INVALID_PARAMETER};
  for (const TracedRow& row : Rows()) {
    for (VekStatus failure : failures) {
      SCOPED_TRACE(std::string(row.name) + " answering " + std::to_string(failure));
      BareAdapter adapter;
      row.fill(adapter.slots());
      gAnswer = failure;
      DebugCapture log(0x2 | 0x4 | 0x80 | 0x100);
      EXPECT_EQ(row.call(adapter.handle()), failure);
      std::vector<DebugLine> expected;
      if (!row.failure.empty()) expected.push_back({row.mask, row.failure});
      EXPECT_EQ(log.Take(), expected);
    }
  }
}

TEST_F(TracedRegistersTest, AnEmptySlotIsNotImplementedAndCountsAsAFailure) {
  for (const TracedRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    BareAdapter adapter;
    DebugCapture log(0x2 | 0x4 | 0x80 | 0x100);
    EXPECT_EQ(row.call(adapter.handle()), VEK_NOT_IMPLEMENTED);
    std::vector<DebugLine> expected;
    if (!row.failure.empty()) expected.push_back({row.mask, row.failure});
    EXPECT_EQ(log.Take(), expected);
  }
}

TEST_F(TracedRegistersTest, BadHandlesAndMissingOutputsNeverReachTheSlot) {
  BadHandles bad;
  for (const TracedRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    BareAdapter adapter;
    row.fill(adapter.slots());
    DebugCapture log(0x2 | 0x4 | 0x80 | 0x100);
    for (auto& [kind, handle] : bad.All()) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(row.call(handle), row.badHandle);
    }
    if (row.callWithNullOutput) {
      EXPECT_EQ(row.callWithNullOutput(adapter.handle()), VEK_INVALID_PARAMETER);
      EXPECT_EQ(row.callWithNullOutput(nullptr), row.badHandle);
    }
    EXPECT_EQ(gCall.calls, 0);
    EXPECT_TRUE(log.Take().empty());
  }
}

TEST_F(TracedRegistersTest, EachDirectionHasItsOwnMask) {
  BareAdapter adapter;
  adapter.slots().ReadMacRegister32 = FakeRead32;
  adapter.slots().WriteMacRegister32 = FakeWrite32;
  adapter.slots().ReadPhyRegister16 = FakeRead16;
  adapter.slots().WritePhyRegister16 = FakeWrite16;
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  {
    DebugCapture log(0x2);
    EXPECT_EQ(VekReadMacRegister32(adapter.handle(), 8, &v32), VEK_SUCCESS);
    EXPECT_EQ(VekWriteMacRegister32(adapter.handle(), 8, 1), VEK_SUCCESS);
    EXPECT_EQ(VekReadPhyRegister16(adapter.handle(), 8, &v16), VEK_SUCCESS);
    EXPECT_EQ(log.Take(), std::vector<DebugLine>(
                              {{0x2, "Read  MAC Register offset 0x00000008 = 0x89abcdef\n"}}));
  }
  {
    DebugCapture log(0x100);
    EXPECT_EQ(VekReadPhyRegister16(adapter.handle(), 8, &v16), VEK_SUCCESS);
    EXPECT_EQ(VekWritePhyRegister16(adapter.handle(), 8, 2), VEK_SUCCESS);
    EXPECT_EQ(log.Take(),
              std::vector<DebugLine>({{0x100, "Write PHY Register offset 0x00000008 = 0x0002\n"}}));
  }
}

// The whole road: the public functions, the stand-in's register slots, the
// mapped BAR and the test adapter's scratch registers, one access each.
using TracedDeviceTest = AdapterTest;

TEST_F(TracedDeviceTest, RegistersReadBackWhatWasWrittenInEachWidth) {
  test_support::StandInConfig config;
  config.profile = test_support::StandInProfile::kDevice;
  AddStandIn(config);
  VekAdapterHandle handle = nullptr;
  ASSERT_EQ(Open(&handle), VEK_SUCCESS);
  const uint32_t at = emu::kTestAdapterScratch + 0x10;
  DebugCapture log(0x2 | 0x4);
  adapter->registers().log.clear();

  uint32_t dword = 0;
  uint16_t word = 0;
  uint8_t byte = 0;
  EXPECT_EQ(VekWriteMacRegister32(handle, at, 0x8BADF00D), VEK_SUCCESS);
  EXPECT_EQ(VekWriteMacRegister16(handle, at + 2, 0x1234), VEK_SUCCESS);
  EXPECT_EQ(VekWriteMacRegister8(handle, at + 1, 0x5E), VEK_SUCCESS);
  EXPECT_EQ(VekReadMacRegister32(handle, at, &dword), VEK_SUCCESS);
  EXPECT_EQ(VekReadMacRegister16(handle, at, &word), VEK_SUCCESS);
  EXPECT_EQ(VekReadMacRegister8(handle, at + 3, &byte), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x12345E0Du);
  EXPECT_EQ(word, 0x5E0D);
  EXPECT_EQ(byte, 0x12);

  const struct {
    uint32_t offset;
    unsigned width;
    uint32_t value;
    bool write;
  } accesses[] = {{at, 4, 0x8BADF00D, true},  {at + 2, 2, 0x1234, true}, {at + 1, 1, 0x5E, true},
                  {at, 4, 0x12345E0D, false}, {at, 2, 0x5E0D, false},    {at + 3, 1, 0x12, false}};
  const std::vector<emu::RegisterAccess>& seen = adapter->registers().log;
  ASSERT_EQ(seen.size(), std::size(accesses));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].offset, accesses[i].offset);
    EXPECT_EQ(seen[i].width, accesses[i].width);
    EXPECT_EQ(seen[i].value, accesses[i].value);
    EXPECT_EQ(seen[i].write, accesses[i].write);
  }
  EXPECT_EQ(log.Take(), std::vector<DebugLine>({
                            {0x4, "Write MAC Register offset 0x00000010 = 0x8badf00d\n"},
                            {0x4, "Write MAC Register (16-bit) offset 0x00000012 = 0x1234\n"},
                            {0x4, "Write MAC Register (8-bit) offset 0x00000011 = 0x5e\n"},
                            {0x2, "Read  MAC Register offset 0x00000010 = 0x12345e0d\n"},
                            {0x2, "Read MAC Register (16-bit) offset 0x00000010 = 0x5e0d\n"},
                            {0x2, "Read MAC Register (8-bit) offset 0x00000013 = 0x12\n"},
                        }));
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
