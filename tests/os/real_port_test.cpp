// The real port: the program runner and the installation of another table.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "os/os_calls.h"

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

}  // namespace
