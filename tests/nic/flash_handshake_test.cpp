// The request/grant handshake beside the flash lines and the flash
// semaphore that counts every acquisition and release.
#include <gtest/gtest.h>

#include "emulator/nic/common/flash_semaphore.h"
#include "emulator/nic/common/request_grant.h"

namespace emu {
namespace {

TEST(RequestGrantTest, GrantComesAfterItsPollsOrNever) {
  struct Case {
    uint32_t after;
    bool never;
    int grantedAtPoll;  // 0-based poll that first reads the grant; -1 never
  } cases[] = {{0, false, 0}, {3, false, 3}, {0, true, -1}};
  for (const Case& c : cases) {
    RequestGrant g;
    g.grantAfterPolls = c.after;
    g.neverGrant = c.never;
    EXPECT_FALSE(g.Poll());  // no request, no grant, however long
    g.SetRequest(true);
    int first = -1;
    for (int i = 0; i < 10 && first < 0; ++i) {
      if (g.Poll()) first = i;
    }
    EXPECT_EQ(first, c.grantedAtPoll);
    g.SetRequest(false);
    EXPECT_FALSE(g.Granted());
    EXPECT_EQ(g.grants, c.never ? 0u : 1u);
  }
}

TEST(FlashSemaphoreTest, CountsAcquisitionsAndReleasesWithItsFaults) {
  FlashSemaphore s;
  EXPECT_TRUE(s.Acquire());
  EXPECT_TRUE(s.Acquire());  // held already: no new acquisition
  s.Release();
  s.Release();  // nothing held
  s.WriteRegister(1);
  EXPECT_EQ(s.ReadRegister(), 1u);
  s.WriteRegister(0);
  EXPECT_EQ(s.ReadRegister(), 0u);
  EXPECT_EQ(s.acquisitions, 2u);
  EXPECT_EQ(s.releases, 2u);
  EXPECT_EQ(s.repeatedRequests, 1u);
  EXPECT_EQ(s.strayReleases, 1u);

  FlashSemaphore never;
  never.neverGrant = true;
  EXPECT_FALSE(never.Acquire());
  EXPECT_EQ(never.refusals, 1u);

  // Lost after two grants: the third request fails, as when the firmware keeps the flash.
  FlashSemaphore lost;
  lost.lostAfterGrants = 2;
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(lost.Acquire());
    lost.Release();
  }
  EXPECT_FALSE(lost.Acquire());
  EXPECT_FALSE(lost.Held());
}

}  // namespace
}  // namespace emu
