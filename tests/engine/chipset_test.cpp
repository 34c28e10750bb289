// Chipset identification from the LPC bridge's device id (the engine's
// answer first, sysfs second), the platform cache, the supported-platform
// check and the unsupported-hardware text.
#include "engine/chipset.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "status_platform_fixture.h"

namespace {

using status_test::StatusPlatformTest;

struct LpcCase {
  uint16_t deviceId;
  u32 status;
  i32 type;
};

// Ids at the edges of the rows, inside the duplicated row, and outside all.
const LpcCase kLpcCases[] = {
    {0x9D00, 0, 0},   {0x9D7F, 0, 0},   {0xA17F, 0, 0},   {0xA2A0, 0, 8},   {0xA180, 0, 1},
    {0xA27F, 0, 1},   {0x9D80, 0, 2},   {0x9DFF, 0, 2},   {0xA300, 0, 2},   {0xA37F, 0, 2},
    {0x3480, 0, 3},   {0x38C4, 0, 3},   {0x3DFF, 0, 3},   {0x9880, 0, 4},   {0xA0FF, 0, 5},
    {0x4380, 0, 5},   {0x4BFF, 0, 6},   {0x0280, 0, 7},   {0x06FF, 0, 7},   {0x0000, 39, -1},
    {0x9CFF, 39, -1}, {0xA380, 39, -1}, {0x4C00, 39, -1}, {0xFFFF, 39, -1}, {0x1234, 39, -1},
};

class ChipsetTest : public StatusPlatformTest {};

TEST_F(ChipsetTest, IdsFromSysfs) {
  NoEngine();
  for (const LpcCase& c : kLpcCases) {
    emu::SetLpcDeviceId(platform(), c.deviceId);
    i32 type = 77;
    u16 id = 0;
    EXPECT_EQ(LpcPlatType(&type, &id), c.status) << std::hex << c.deviceId;
    EXPECT_EQ(type, c.type) << std::hex << c.deviceId;
    EXPECT_EQ(id, c.deviceId);
  }
}

TEST_F(ChipsetTest, IdsFromTheEngine) {
  // sysfs names another chipset: the engine's answer decides.
  emu::SetLpcDeviceId(platform(), 0x1234);
  for (const LpcCase& c : kLpcCases) {
    EngineAnswers(c.deviceId);
    ResetEngineQueries();  // the chipset information is cached per run
    i32 type = 77;
    u16 id = 0;
    EXPECT_EQ(LpcPlatType(&type, &id), c.status) << std::hex << c.deviceId;
    EXPECT_EQ(type, c.type) << std::hex << c.deviceId;
    EXPECT_EQ(id, c.deviceId);
    EXPECT_EQ(engine->requests.size(), 1u);
  }
}

TEST_F(ChipsetTest, SilentEngineFallsBackToSysfs) {
  emu::SetLpcDeviceId(platform(), 0x3484);
  EngineAnswers(0x9D84);
  engine->handler = nullptr;  // the request goes unanswered
  i32 type = 0;
  u16 id = 0;
  EXPECT_EQ(LpcPlatType(&type, &id), 0u);
  EXPECT_EQ(id, 0x3484);
  EXPECT_EQ(type, 3);
}

TEST_F(ChipsetTest, VerboseLines) {
  NoEngine();
  emu::SetLpcDeviceId(platform(), 0x9D80);
  i32 type = 0;
  u16 id = 0;
  EXPECT_EQ(LpcPlatType(&type, &id), 0u);
  EXPECT_EQ(Out(), "");
  SetVerbose(1);
  EXPECT_EQ(LpcPlatType(&type, &id), 0u);
  EXPECT_EQ(Out(), "LPC Device Id: 9D80.\nPlatform: ha11 Platform \n");
  ClearScreen();
  emu::SetLpcDeviceId(platform(), 0x0280);
  EXPECT_EQ(LpcPlatType(&type, &id), 0u);
  EXPECT_EQ(Out(), "LPC Device Id: 280.\nPlatform: ha16 Platform \n");
  EXPECT_EQ(LpcPlatType(nullptr, &id), 3u);
  EXPECT_EQ(LpcPlatType(&type, nullptr), 3u);
}

TEST_F(ChipsetTest, CacheFilledOnlyBySuccess) {
  NoEngine();
  emu::SetLpcDeviceId(platform(), 0x1234);
  EXPECT_EQ(RetrieveVrkType(), 9);
  EXPECT_EQ(gPlatformCache.filled, 0);
  u32 supported = 5;
  EXPECT_EQ(IsSupportedPlatform(&supported), 39u);
  EXPECT_EQ(supported, 0u);

  // A later caller tries again; once filled, the cache answers.
  emu::SetLpcDeviceId(platform(), 0x9D84);
  EXPECT_EQ(RetrieveVrkType(), 2);
  EXPECT_EQ(gPlatformCache.filled, 1);
  EXPECT_EQ(gPlatformCache.lpcDeviceId, 0x9D84);
  emu::SetLpcDeviceId(platform(), 0x3484);
  EXPECT_EQ(RetrieveVrkType(), 2);
  EXPECT_EQ(IsSupportedPlatform(&supported), 0u);
  EXPECT_EQ(supported, 1u);

  // A new run identifies afresh.
  ResetPlatformCache();
  EXPECT_EQ(RetrieveVrkType(), 3);
  EXPECT_EQ(IsSupportedPlatform(&supported), 0u);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(IsSupportedPlatform(nullptr), 3u);
}

TEST_F(ChipsetTest, SysfsIds) {
  u16 id = 0;
  u32 vendor = 0;
  EXPECT_EQ(GetSystemDeviceProperties(0x1F, 0, &id, &vendor), 0u);
  EXPECT_EQ(id, 0x9D84);
  EXPECT_EQ(vendor, 0x7A1Eu);
  EXPECT_EQ(GetSystemDeviceProperties(0x16, 0, &id, &vendor), 0u);
  EXPECT_EQ(id, 0x9DE0);
  // No such function: the file error, both outputs cleared.
  EXPECT_NE(GetSystemDeviceProperties(0x1E, 3, &id, &vendor), 0u);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(vendor, 0u);
  EXPECT_EQ(GetSystemDeviceProperties(0x1F, 0, nullptr, &vendor), 3u);
  EXPECT_EQ(GetSystemDeviceProperties(0x1F, 0, &id, nullptr), 3u);
}

TEST_F(ChipsetTest, MissingLpcBridgeIsAReadError) {
  NoEngine();
  emu::Pci(platform())->Remove({0, 0, 0x1F, 0});
  i32 type = 0;
  u16 id = 0;
  u32 status = LpcPlatType(&type, &id);
  EXPECT_NE(status, 0u);
  EXPECT_NE(status, 39u);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(RetrieveVrkType(), 9);
}

TEST_F(ChipsetTest, Descriptions) {
  const char* text = nullptr;
  EXPECT_EQ(FindVrkDeviceDesription(2, &text), 0u);
  EXPECT_STREQ(text, "ha11 Platform");
  EXPECT_EQ(FindVrkDeviceDesription(8, &text), 0u);
  EXPECT_STREQ(text, "Kelvo(R) ha09 Chipset");
  EXPECT_EQ(FindVrkDeviceDesription(1, &text), 0u);
  EXPECT_STREQ(text, "Kelvo(R) ha10 Series Chipset");
  EXPECT_EQ(FindVrkDeviceDesription(9, &text), 316u);
  EXPECT_EQ(FindVrkDeviceDesription(-1, &text), 316u);
  EXPECT_EQ(FindVrkDeviceDesription(2, nullptr), 3u);
}

class OtherPlatformTest : public StatusPlatformTest {
 protected:
  std::string Scenario() const override { return "other-platform"; }
};

TEST_F(OtherPlatformTest, UnsupportedHardwareText) {
  NoEngine();
  u32 supported = 1;
  EXPECT_EQ(IsSupportedPlatform(&supported), 0u);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(RetrieveVrkType(), 3);

  char text[100];
  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "HW: ha12 Platform. Supported HW: ha11 Platform.");

  // Too small for the whole text: nothing of it is left.
  char small[30];
  memset(small, 'x', sizeof(small));
  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(small, sizeof(small)), 42u);
  EXPECT_EQ(std::string(small, sizeof(small)), std::string(sizeof(small), '\0'));
  // Exactly the text and its NUL fits.
  char exact[48];
  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(exact, sizeof(exact)), 0u);
  EXPECT_STREQ(exact, text);

  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(nullptr, 100), 3u);
  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(text, 0), 3u);
}

TEST_F(ChipsetTest, HardwareTextNeedsAnIdentifiedPlatform) {
  NoEngine();
  emu::SetLpcDeviceId(platform(), 0x1234);
  char text[100];
  EXPECT_EQ(GetCurrentAndSupportedHwMesssage(text, sizeof(text)), 39u);
}

}  // namespace
