// Record accessors, the attach mode with its self-check, the device helpers
// and the link-mode names.

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/adapter/bare_adapter.h"
#include "tests/vek/emulated_layer.h"

namespace vektest {
namespace {

// One accessor: the status it gives (or 0 for those without one) for a live
// record, for the bad handles, and for a NULL output.
struct AccessorRow {
  const char* name;
  std::function<uint64_t(VekAdapterHandle)> call;
  uint64_t live;
  uint64_t badHandle;
  std::function<uint64_t(VekAdapterHandle)> callWithNullOutput;  // empty: no output
};

class RecordAccessorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adapter->MacType = (3ull << 16) | 7;
    adapter->SocDevice = 1;
    adapter->ModuleBlock = &moduleBlock;
    adapter->InitFlags = 0x20000002;
    adapter->Location = Location(4, 2, 1, 1);
    adapter->VendorId = 0x7A1E;
    adapter->DeviceId = 0x0EA1;
    adapter->SubsystemVendorId = 0x1111;
    adapter->SubsystemId = 0x2222;
    adapter->RevisionId = 0x33;
    adapter->AppContext = 0xFEEDFACECAFEBEEFull;
    adapter->Timesync.Mode = 2;
    adapter->AttachMode = VEK_ATTACH_DRIVERLESS;
  }

  BareAdapter adapter;
  int moduleBlock = 0;
};

TEST_F(RecordAccessorsTest, ReadersGiveTheFieldOrTheirBadHandleResult) {
  uint32_t word = 0;
  DeviceLocation location = {};
  VendorInformation identity = {};
  const std::vector<AccessorRow> rows = {
      {"VekGetMacType", [](VekAdapterHandle h) { return VekGetMacType(h); }, (3ull << 16) | 7, 0,
       nullptr},
      {"VekIsSocDevice", [](VekAdapterHandle h) { return (uint64_t)VekIsSocDevice(h); }, 1, 0,
       nullptr},
      {"VekGetAdapterInterface",
       [](VekAdapterHandle h) { return (uint64_t)(uintptr_t)VekGetAdapterInterface(h); },
       (uint64_t)(uintptr_t)&moduleBlock, 0, nullptr},
      {"VekGetAdapterAppContext", [](VekAdapterHandle h) { return VekGetAdapterAppContext(h); },
       0xFEEDFACECAFEBEEFull, 0, nullptr},
      {"VekGetVekInitFlags", [&](VekAdapterHandle h) { return VekGetVekInitFlags(h, &word); }, 0,
       VEK_INVALID_PARAMETER, [](VekAdapterHandle h) { return VekGetVekInitFlags(h, nullptr); }},
      {"VekGetAdapterLocation",
       [&](VekAdapterHandle h) { return VekGetAdapterLocation(h, &location); }, 0,
       VEK_INVALID_ADAPTER_HANDLE,
       [](VekAdapterHandle h) { return VekGetAdapterLocation(h, nullptr); }},
      {"VekGetVendorInformation",
       [&](VekAdapterHandle h) { return VekGetVendorInformation(h, &identity); }, 0,
       VEK_INVALID_ADAPTER_HANDLE,
       [](VekAdapterHandle h) { return VekGetVendorInformation(h, nullptr); }},
      {"VekGetTimesyncMode", [&](VekAdapterHandle h) { return VekGetTimesyncMode(h, &word); }, 0,
       VEK_INVALID_PARAMETER, [](VekAdapterHandle h) { return VekGetTimesyncMode(h, nullptr); }},
      {"VekReadAdapterDriverMode",
       [&](VekAdapterHandle h) { return VekReadAdapterDriverMode(h, &word); }, 0,
       VEK_INVALID_ADAPTER_HANDLE,
       [](VekAdapterHandle h) { return VekReadAdapterDriverMode(h, nullptr); }},
  };
  BadHandles bad;
  for (const AccessorRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(adapter.handle()), row.live);
    for (auto& [kind, handle] : bad.All()) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(row.call(handle), row.badHandle);
    }
    if (row.callWithNullOutput) {
      EXPECT_EQ(row.callWithNullOutput(adapter.handle()), VEK_INVALID_PARAMETER);
    }
  }
  // A NULL output of the init flags is refused before the handle is looked at.
  EXPECT_EQ(VekGetVekInitFlags(nullptr, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(RecordAccessorsTest, OutputsCarryTheRecordsFields) {
  uint32_t flags = 0, mode = 0, attach = 0;
  ASSERT_EQ(VekGetVekInitFlags(adapter.handle(), &flags), VEK_SUCCESS);
  EXPECT_EQ(flags, 0x20000002u);
  ASSERT_EQ(VekGetTimesyncMode(adapter.handle(), &mode), VEK_SUCCESS);
  EXPECT_EQ(mode, 2u);
  ASSERT_EQ(VekReadAdapterDriverMode(adapter.handle(), &attach), VEK_SUCCESS);
  EXPECT_EQ(attach, VEK_ATTACH_DRIVERLESS);

  DeviceLocation location;
  memset(&location, 0xCC, sizeof(location));
  ASSERT_EQ(VekGetAdapterLocation(adapter.handle(), &location), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&location, &adapter->Location, sizeof(location)), 0);

  VendorInformation identity;
  memset(&identity, 0xCC, sizeof(identity));
  ASSERT_EQ(VekGetVendorInformation(adapter.handle(), &identity), VEK_SUCCESS);
  EXPECT_EQ(identity.VendorId, 0x7A1E);
  EXPECT_EQ(identity.DeviceId, 0x0EA1);
  EXPECT_EQ(identity.SubsystemVendorId, 0x1111);
  EXPECT_EQ(identity.SubsystemId, 0x2222);
  EXPECT_EQ(identity.RevisionId, 0x33);
}

TEST_F(RecordAccessorsTest, SettersStoreOnlyThroughALiveHandle) {
  EXPECT_EQ(VekSetResetDelay(adapter.handle(), 1500), VEK_SUCCESS);
  EXPECT_EQ(adapter->ResetDelayMs, 1500u);
  EXPECT_EQ(VekSetTimesyncMode(adapter.handle(), 9), VEK_SUCCESS);
  EXPECT_EQ(adapter->Timesync.Mode, 9u);
  VekSetAdapterAppContext(adapter.handle(), 42);
  EXPECT_EQ(adapter->AppContext, 42u);
  VekSetSkipFifoPartitionOnReset(adapter.handle(), 1);
  EXPECT_EQ(adapter->SkipFifoPartition, 1);

  // A released record keeps its memory in this test: nothing may land in it.
  BareAdapter released;
  released.Release();
  EXPECT_EQ(VekSetResetDelay(released.handle(), 1500), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekSetTimesyncMode(released.handle(), 9), VEK_INVALID_PARAMETER);
  VekSetAdapterAppContext(released.handle(), 42);
  VekSetSkipFifoPartitionOnReset(released.handle(), 1);
  VekSetSkipFifoPartitionOnReset(nullptr, 1);
  EXPECT_EQ(released->ResetDelayMs, 0u);
  EXPECT_EQ(released->Timesync.Mode, 0u);
  EXPECT_EQ(released->AppContext, 0u);
  EXPECT_EQ(released->SkipFifoPartition, 0);
  EXPECT_EQ(VekSetResetDelay(nullptr, 1), VEK_INVALID_PARAMETER);
}

TEST_F(RecordAccessorsTest, TheAttachModeIsOneOfThreeAndNeedsASoundRecord) {
  const struct {
    uint32_t mode;
    VekStatus status;
  } modes[] = {{0, VEK_SUCCESS}, {1, VEK_SUCCESS},           {2, VEK_INVALID_PARAMETER},
               {3, VEK_SUCCESS}, {4, VEK_INVALID_PARAMETER}, {0xFFFFFFFF, VEK_INVALID_PARAMETER}};
  for (const auto& c : modes) {
    SCOPED_TRACE(c.mode);
    adapter->AttachMode = 1;
    EXPECT_EQ(_VekSetAdapterDriverMode(adapter.handle(), c.mode), c.status);
    uint32_t read = 0;
    ASSERT_EQ(VekReadAdapterDriverMode(adapter.handle(), &read), VEK_SUCCESS);
    EXPECT_EQ(read, c.status == VEK_SUCCESS ? c.mode : 1u);
  }

  // An overwritten self-check word makes the record unsound.
  adapter->SelfCheck ^= 0x100;
  uint32_t read = 0;
  EXPECT_EQ(_VekSetAdapterDriverMode(adapter.handle(), 0), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekReadAdapterDriverMode(adapter.handle(), &read), VEK_INVALID_ADAPTER_HANDLE);

  // A record with a sound word that is not in the handle table is not read
  // or written (nor is a released one: BadHandles covers both).
  BadHandles bad;
  for (auto& [kind, handle] : bad.All()) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(_VekSetAdapterDriverMode(handle, 0), VEK_INVALID_ADAPTER_HANDLE);
  }
}

PCI_DEVICE Header(uint16_t vendor, uint16_t device) {
  PCI_DEVICE header = {};
  for (int i = 0; i < VEK_PCI_HEADER_DWORDS; ++i) header.ConfigDword[i] = 0x01010101u * i;
  header.ConfigDword[0] = (uint32_t)device << 16 | vendor;
  return header;
}

TEST(DeviceHelpersTest, EmbeddedDevicesAreTheFiveListedIds) {
  const struct {
    uint16_t device;
    bool embedded;
  } cases[] = {{0x1014, true}, {0x1078, true},  {0x1209, true},  {0x2459, true},
               {0x245D, true}, {0x245C, false}, {0x0000, false}, {0x1015, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    PCI_DEVICE header = Header(0x7A1E, c.device);
    EXPECT_EQ(VekIsEmbeddedDevice(&header), c.embedded);
  }
  // The vendor does not take part; the id is the one at offset 2.
  PCI_DEVICE other = Header(0x2459, 0x1111);
  EXPECT_FALSE(VekIsEmbeddedDevice(&other));
  EXPECT_FALSE(VekIsEmbeddedDevice(nullptr));
  EXPECT_FALSE(VekIsAsfDevice());
}

TEST(DeviceHelpersTest, ModifyWritesOnlyTheFieldsThatAreNotKept) {
  const PCI_DEVICE original = Header(0x7A1E, 0x1234);
  PCI_DEVICE header = original;
  VendorInformation keep = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF};
  EXPECT_EQ(VekModifyPciDeviceStructure(&header, &keep), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&header, &original, sizeof(header)), 0);

  // Each field at its offset: vendor 0x00, device 0x02, revision 0x08,
  // subsystem vendor 0x2C, subsystem 0x2E; the bytes around them stay.
  VendorInformation all = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2, 0xE1};
  EXPECT_EQ(VekModifyPciDeviceStructure(&header, &all), VEK_SUCCESS);
  PCI_DEVICE expected = original;
  expected.ConfigDword[0] = 0xB1B2A1A2;
  expected.ConfigDword[2] = (original.ConfigDword[2] & ~0xFFu) | 0xE1;
  expected.ConfigDword[11] = 0xD1D2C1C2;
  EXPECT_EQ(memcmp(&header, &expected, sizeof(header)), 0);

  header = original;
  VendorInformation device = {0xFFFF, 0x5555, 0xFFFF, 0xFFFF, 0xFF};
  EXPECT_EQ(VekModifyPciDeviceStructure(&header, &device), VEK_SUCCESS);
  EXPECT_EQ(header.ConfigDword[0], 0x55557A1Eu);

  EXPECT_EQ(VekModifyPciDeviceStructure(nullptr, &all), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekModifyPciDeviceStructure(&header, nullptr), VEK_INVALID_PARAMETER);
}

TEST(DeviceHelpersTest, LinkModeNamesEndAtTheFirstFreeEntry) {
  LinkModeEntry saved[VEK_LINK_MODE_ENTRIES];
  memcpy(saved, Global_LinkModeStruct, sizeof(saved));
  memset(Global_LinkModeStruct, 0, sizeof(saved));
  auto put = [](int i, uint32_t code, const char* name) {
    Global_LinkModeStruct[i].Used = 1;
    Global_LinkModeStruct[i].Code = code;
    strcpy(Global_LinkModeStruct[i].Name, name);
  };
  put(0, 0, "Unknown");
  put(1, 4, "SerDes");
  put(3, 9, "behind a free entry");
  EXPECT_STREQ(VekGetLinkModeString(0), "Unknown");
  EXPECT_STREQ(VekGetLinkModeString(4), "SerDes");
  EXPECT_EQ(VekGetLinkModeString(9), nullptr);
  EXPECT_EQ(VekGetLinkModeString(5), nullptr);
  // A full table is searched to its end, and no further.
  for (int i = 0; i < VEK_LINK_MODE_ENTRIES; ++i) put(i, 100 + i, "mode");
  EXPECT_STREQ(VekGetLinkModeString(100 + VEK_LINK_MODE_ENTRIES - 1), "mode");
  EXPECT_EQ(VekGetLinkModeString(100 + VEK_LINK_MODE_ENTRIES), nullptr);
  memcpy(Global_LinkModeStruct, saved, sizeof(saved));
}

TEST(DeviceHelpersTest, MultipleReceiveQueueCallsDoNothing) {
  EXPECT_EQ(VekGetMultipleReceiveQueueConfig(nullptr, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekConfigureMultipleReceiveQueues(nullptr, nullptr), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
