// The test parameter sets: the generated flow-director and tuple filters
// that avoid the caller's ports, the IPsec table and its defaults, the
// link-mode registry and the link-mode functions, and the target clock.

#include <string.h>

#include <string>
#include <vector>

#include "tests/adapter/generic_fixture.h"
#include "vek/src/adapter/ipsec_test_defaults.h"

namespace vektest {
namespace {

uint16_t U16(const uint8_t* bytes, uint32_t at) {
  uint16_t v;
  memcpy(&v, bytes + at, sizeof(v));
  return v;
}
uint32_t U32(const uint8_t* bytes, uint32_t at) {
  uint32_t v;
  memcpy(&v, bytes + at, sizeof(v));
  return v;
}

class ParametersTest : public GenericAdapterTest {
 public:
  void SetUp() override {
    GenericAdapterTest::SetUp();
    if (HasFatalFailure()) return;
    // The registry is the process's; each test leaves it as it found it.
    memcpy(savedModes, Global_LinkModeStruct, sizeof(savedModes));
    memset(Global_LinkModeStruct, 0, sizeof(Global_LinkModeStruct));
  }
  void TearDown() override {
    memcpy(Global_LinkModeStruct, savedModes, sizeof(savedModes));
    GenericAdapterTest::TearDown();
  }
  LinkModeEntry savedModes[VEK_LINK_MODE_ENTRIES];
};

// The port pairs of the first candidates.
const uint16_t kPortPairs[11][2] = {{31, 37},   {67, 71},   {101, 103}, {133, 137},
                                    {167, 169}, {199, 203}, {233, 239}, {269, 241},
                                    {271, 277}, {307, 311}, {341, 343}};

TEST_F(ParametersTest, FlowDirectorFiltersAvoidTheCallersPorts) {
  profile->filterCounts[2] = 4;
  std::vector<FlowDirectorFilter> callers(4);
  FlowDirectorParams block;
  memset(&block, 0xEE, sizeof(block));
  block.Filters = callers.data();
  memset(callers.data(), 0, callers.size() * sizeof(FlowDirectorFilter));

  // No array yet: only a generating call makes one.
  EXPECT_EQ(VekSetFDParams(handle, &block, 0), VEK_RESOURCE_ALLOCATION_FAILED);
  ASSERT_EQ(VekSetFDParams(handle, &block, 1), VEK_SUCCESS);
  const FlowDirectorParams& own = handle->FlowDirector;
  EXPECT_NE(own.Filters, callers.data());
  for (uint32_t j = 0; j < 10; ++j) {
    SCOPED_TRACE(j);
    const uint8_t* f = own.Generated[j].Bytes;
    EXPECT_EQ(U16(f, 0), 1u);
    EXPECT_EQ(U32(f, 16), kPortPairs[j][0]);
    EXPECT_EQ(U32(f, 32), kPortPairs[j][1]);
    EXPECT_EQ(U16(f, 36), kPortPairs[j][0]);
    EXPECT_EQ(U16(f, 38), kPortPairs[j][1]);
    EXPECT_EQ(U16(f, 40), 0x0800u);
    EXPECT_EQ(f[43], j % 3);
    EXPECT_EQ(f[2], 0xEE);  // the caller's bytes stay
    EXPECT_EQ(f[63], 0xEE);
  }

  // Ports a caller's filter uses skip their candidates: 31 at byte 36 the
  // first, 71 at byte 20 the second.
  uint8_t* first = callers[1].Bytes;
  uint16_t port31 = 31;
  memcpy(first + 36, &port31, sizeof(port31));
  uint32_t port71 = 71;
  memcpy(callers[3].Bytes + 20, &port71, sizeof(port71));
  ASSERT_EQ(VekSetFDParams(handle, &block, 1), VEK_SUCCESS);
  EXPECT_EQ(U32(own.Generated[0].Bytes, 16), 101u);
  EXPECT_EQ(U32(own.Generated[9].Bytes, 16), 373u);  // candidate 11

  // The caller reads the block back with its own array pointer.
  std::vector<FlowDirectorFilter> copy(4);
  FlowDirectorParams read = {};
  read.Filters = copy.data();
  ASSERT_EQ(VekGetFDParams(handle, &read), VEK_SUCCESS);
  EXPECT_EQ(read.Filters, copy.data());
  EXPECT_EQ(U16(copy[1].Bytes, 36), 31u);
  EXPECT_EQ(U32(read.Generated[0].Bytes, 16), 101u);

  // Without generating, the block is stored and its array left alone;
  // generating from no array is refused.
  block.Filters = nullptr;
  EXPECT_EQ(VekSetFDParams(handle, &block, 0), VEK_SUCCESS);
  EXPECT_EQ(own.Filters, handle->FlowDirector.Filters);
  EXPECT_NE(own.Filters, nullptr);
  EXPECT_EQ(VekSetFDParams(handle, &block, 1), 1u);
  EXPECT_EQ(VekSetFDParams(nullptr, &block, 1), 1u);
  EXPECT_EQ(VekGetFDParams(handle, nullptr), 1u);
}

TEST_F(ParametersTest, TupleFiltersCycleTheProtocolOnlyOnEarlyMacTypes) {
  profile->filterCounts[1] = 2;
  struct Case {
    uint64_t macType;
    bool cycles;
  };
  for (const Case& c : {Case{5, true}, Case{63, true}, Case{64, false}, Case{0x30001, false}}) {
    SCOPED_TRACE(c.macType);
    handle->MacType = c.macType;
    std::vector<TupleFilter> callers(2);
    memset(callers.data(), 0, callers.size() * sizeof(TupleFilter));
    callers[0].Port10 = 37;  // the first candidate's second port
    TupleParams block = {};
    block.Filters = callers.data();
    ASSERT_EQ(VekSetTupleParams(handle, &block, 1), VEK_SUCCESS);
    for (uint32_t j = 0; j < 10; ++j) {
      const TupleFilter& f = handle->Tuple.Generated[j];
      EXPECT_EQ(f.Word0, kPortPairs[j + 1][0]);
      EXPECT_EQ(f.Word4, kPortPairs[j + 1][1]);
      EXPECT_EQ(f.Port8, f.Word0);
      EXPECT_EQ(f.Port10, f.Word4);
      EXPECT_EQ(f.Protocol, c.cycles ? j % 3 : 0u);
    }
  }
  // Without the caller's array the filters are still made, and the missing
  // array reported.
  TupleParams none = {};
  handle->Tuple.Generated[0].Word0 = 0;
  EXPECT_EQ(VekSetTupleParams(handle, &none, 1), 1u);
  EXPECT_EQ(handle->Tuple.Generated[0].Word0, 31u);
}

TEST_F(ParametersTest, TheIpSecTableAndItsDefaultAssociation) {
  // No associations: nothing to set up.
  EXPECT_EQ(_VekSetupIpSecDefaults(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->IpSec.Associations, nullptr);

  profile->ipsecAssociations = 3;
  ASSERT_EQ(_VekSetupIpSecDefaults(handle), VEK_SUCCESS);
  const IpSecParams& own = handle->IpSec;
  ASSERT_NE(own.Associations, nullptr);
  EXPECT_EQ(own.Enabled, 1u);
  EXPECT_EQ(own.TransmitEnable, 1u);
  EXPECT_EQ(own.ReceiveEnable, 1u);
  EXPECT_EQ(own.Flag, 0u);
  EXPECT_EQ(own.Skip, 0u);
  const uint8_t* first = own.Associations[0].Bytes;
  EXPECT_EQ(memcmp(first + VEK_IPSEC_SA_KEY_OFFSET, Global_IpSecTestDefaults.Key,
                   VEK_IPSEC_TEST_KEY_BYTES),
            0);
  EXPECT_EQ(U32(first, VEK_IPSEC_SA_SPI_OFFSET), Global_IpSecTestDefaults.Spi);
  EXPECT_EQ(U32(first, 32), 0xFFFFFFFFu);
  EXPECT_EQ(U32(first, 36), 1u);
  EXPECT_EQ(U32(first, 40), 0u);
  IpSecAssociation zero = {};
  EXPECT_EQ(memcmp(&own.Associations[2], &zero, sizeof(zero)), 0);

  // The caller's records are copied in and out; the current one stays in
  // the table.
  IpSecAssociation callers[3] = {};
  callers[2].Bytes[0] = 0x42;
  IpSecParams block = {};
  block.Associations = callers;
  ASSERT_EQ(VekSetIpSecParams(handle, &block), VEK_SUCCESS);
  IpSecAssociation out = {};
  EXPECT_EQ(_VekSetCurrentIpSecSa(handle, 0x102, &out), VEK_SUCCESS);  // low byte 2
  EXPECT_EQ(out.Bytes[0], 0x42);
  EXPECT_EQ(own.CurrentAssociation, 2u);
  out = {};
  EXPECT_EQ(_VekSetCurrentIpSecSa(handle, 3, &out), VEK_SUCCESS);  // past the table
  EXPECT_EQ(own.CurrentAssociation, 2u);
  EXPECT_EQ(out.Bytes[0], 0u);
  EXPECT_EQ(_VekGetCurrentIpSecSa(handle, &out), VEK_SUCCESS);
  EXPECT_EQ(out.Bytes[0], 0x42);
  IpSecAssociation back[3] = {};
  IpSecParams read = {};
  read.Associations = back;
  ASSERT_EQ(VekGetIpSecParams(handle, &read), VEK_SUCCESS);
  EXPECT_EQ(read.Associations, back);
  EXPECT_EQ(back[2].Bytes[0], 0x42);
}

TEST_F(ParametersTest, PlainSetsAreCopiedWhole) {
  ASSERT_EQ(_VekSetupTsoDefaults(handle), VEK_SUCCESS);
  TsoParams tso = {};
  EXPECT_EQ(VekGetTsoParams(handle, &tso), VEK_SUCCESS);
  EXPECT_EQ(tso.MaximumSegmentSize, 560u);
  TimesyncParams timesync = {};
  timesync.Mode = 2;
  timesync.SystemTimerResolution = {8, 0, 0};
  EXPECT_EQ(VekSetTimesyncParams(handle, &timesync), VEK_SUCCESS);
  TimesyncValue resolution = {};
  EXPECT_EQ(VekGetTimesyncSystemTimerResolution(handle, &resolution), VEK_SUCCESS);
  EXPECT_EQ(resolution.Count, 8);
  EXPECT_EQ(VekSetTimesyncSystemTimerResolution(handle, {3, 1, 0}), VEK_SUCCESS);
  EXPECT_EQ(VekGetTimesyncParams(handle, &timesync), VEK_SUCCESS);
  EXPECT_EQ(timesync.Mode, 2u);
  EXPECT_EQ(timesync.SystemTimerResolution.Exponent, 1);
  // A bad handle or a missing block: 1.
  MacSecParams macsec = {};
  RssParams rss = {};
  for (VekAdapterHandle h : {static_cast<VekAdapterHandle>(nullptr), ForgedHandle()}) {
    EXPECT_EQ(VekSetTsoParams(h, &tso), 1u);
    EXPECT_EQ(VekGetMacSecParams(h, &macsec), 1u);
    EXPECT_EQ(VekSetRssParams(h, &rss), 1u);
    EXPECT_EQ(VekSetTimesyncSystemTimerResolution(h, resolution), 1u);
  }
  EXPECT_EQ(VekSetMacSecParams(handle, nullptr), 1u);
  EXPECT_EQ(VekGetTimesyncParams(handle, nullptr), 1u);
}

TEST_F(ParametersTest, TheLinkModeRegistryKeepsTheFirstNameAndHolds128) {
  EXPECT_EQ(_VekMakeLinkMode(7, "Seven"), 7u);
  EXPECT_EQ(_VekMakeLinkMode(7, "Another"), 7u);
  EXPECT_STREQ(VekGetLinkModeString(7), "Seven");
  std::string longName(200, 'x');
  EXPECT_EQ(_VekMakeLinkMode(8, longName.c_str()), 8u);
  EXPECT_EQ(strlen(VekGetLinkModeString(8)), 127u);
  for (uint32_t code = 100; code < 226; ++code) _VekMakeLinkMode(code, "filler");
  EXPECT_EQ(_VekMakeLinkMode(500, "one too many"), 500u);  // the 129th
  EXPECT_EQ(VekGetLinkModeString(500), nullptr);
  EXPECT_STREQ(VekGetLinkModeString(225), "filler");
}

TEST_F(ParametersTest, TheLinkModeComesFromTheModuleOrTheMediaType) {
  profile->linkMode = 0x40;
  EXPECT_EQ(VekGetLinkMode(handle), 0x40u);
  profile->linkMode = 0;
  struct Case {
    uint32_t media;
    uint32_t code;
    const char* name;
  };
  for (const Case& c : {Case{0, 2, "Copper"}, Case{1, 1, "Fiber"}, Case{3, 4, "SerDes"},
                        Case{2, 0, "Unknown"}, Case{0xFFFF, 0, "Unknown"}}) {
    SCOPED_TRACE(c.media);
    profile->mediaType = c.media;
    EXPECT_EQ(VekGetLinkMode(handle), c.code);
    EXPECT_STREQ(VekGetLinkModeString(c.code), c.name);
  }
  EXPECT_EQ(VekGetLinkMode(nullptr), 0u);
}

TEST_F(ParametersTest, SupportedLinkModesAreAskedForTwice) {
  uint32_t count = 0;
  EXPECT_EQ(VekGetSupportedLinkModes(handle, nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 0u);
  profile->supportedLinkModes = {1, 2, 0x11};
  count = 0;
  EXPECT_EQ(VekGetSupportedLinkModes(handle, nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  ASSERT_EQ(count, 3u);
  std::vector<uint32_t> codes(count);
  EXPECT_EQ(VekGetSupportedLinkModes(handle, codes.data(), &count), VEK_SUCCESS);
  EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2, 0x11}));
  count = 5;  // not what there is
  std::vector<uint32_t> more(5, 0xEE);
  EXPECT_EQ(VekGetSupportedLinkModes(handle, more.data(), &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(more[0], 0xEEu);

  // A module that claims more codes than the list holds is held to 128.
  profile->supportedLinkModes.assign(128, 9);
  profile->reportedLinkModes = 200;
  count = 0;
  EXPECT_EQ(VekGetSupportedLinkModes(handle, nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 128u);
  std::vector<uint32_t> full(200, 0);
  EXPECT_EQ(VekGetSupportedLinkModes(handle, full.data(), &count), VEK_SUCCESS);
  EXPECT_EQ(full[127], 9u);
  EXPECT_EQ(full[128], 0u);

  EXPECT_EQ(VekGetSupportedLinkModes(handle, nullptr, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(VekGetSupportedLinkModes(ForgedHandle(), nullptr, &count), VEK_INVALID_ADAPTER_HANDLE);
  handle->Functions.GetSupportedLinkModes = nullptr;
  count = 4;
  EXPECT_EQ(VekGetSupportedLinkModes(handle, nullptr, &count), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(count, 0u);
}

TEST_F(ParametersTest, ALinkModeIsSetOnlyWhenSupportedAndNotCurrent) {
  profile->supportedLinkModes = {2, 0x20};
  profile->linkMode = 0x20;
  EXPECT_EQ(VekSetLinkMode(handle, 0x20), VEK_SUCCESS);  // already current
  EXPECT_EQ(VekSetLinkMode(handle, 0x30), VEK_SUCCESS);  // not supported
  EXPECT_TRUE(profile->linkModesSet.empty());
  EXPECT_EQ(VekSetLinkMode(handle, 2), VEK_SUCCESS);
  EXPECT_EQ(profile->linkModesSet, (std::vector<uint32_t>{2}));
  handle->Functions.SetLinkMode = nullptr;
  EXPECT_EQ(VekSetLinkMode(handle, 0x20), VEK_NOT_IMPLEMENTED);
  handle->Functions.GetSupportedLinkModes = nullptr;
  EXPECT_EQ(VekSetLinkMode(handle, 0x20), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekSetLinkMode(nullptr, 2), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(ParametersTest, TheTargetClockNeedsAPeriodOfAtLeastOneTimerTick) {
  TimesyncParams& record = handle->Timesync;
  // 8 at exponent 3 is a period of 125 at exponent 4: 125 x 1000^4 ticks of
  // exponent 0.
  record.SystemTimerResolution = {1, 0, 0};
  EXPECT_EQ(VekTimesyncSetupTargetTimeClock(handle, {8, 3, 0}, 2), VEK_SUCCESS);
  EXPECT_EQ(record.TargetTimeClockPeriod.Count, 125000000000000);
  EXPECT_EQ(record.TargetTimeClockPeriod.Exponent, 0);
  EXPECT_EQ(record.SdpDelay, 62500000000000u);
  EXPECT_EQ(record.SdpOutput, 2u);
  // A resolution of 2 at exponent 5 is 2000 at exponent 4, longer than the
  // period: nothing set, output and delay cleared.
  record.SystemTimerResolution = {2, 5, 0};
  record.TargetTimeClockPeriod = {};
  EXPECT_EQ(VekTimesyncSetupTargetTimeClock(handle, {8, 3, 0}, 2), 1u);
  EXPECT_EQ(record.SdpOutput, 0u);
  EXPECT_EQ(record.SdpDelay, 0u);
  EXPECT_EQ(record.TargetTimeClockPeriod.Count, 0);
  EXPECT_EQ(record.SystemTimerResolution.Count, 2);  // the record's own stays
  // A period too long to count in timer ticks is refused alike.
  record.SystemTimerResolution = {1, 0, 0};
  record.SdpOutput = 3;
  EXPECT_EQ(VekTimesyncSetupTargetTimeClock(handle, {1, 9, 0}, 2), 1u);
  EXPECT_EQ(record.SdpOutput, 0u);
  EXPECT_EQ(VekTimesyncSetupTargetTimeClock(nullptr, {8, 3, 0}, 2), 1u);
}

}  // namespace
}  // namespace vektest
