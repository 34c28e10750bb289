// Sorvent's remote-management and touch rows end to end, through
// build/emulate over the platforms that lack one of them: the rows leave the
// display and their clients are never asked; a silent touch controller
// leaves only its rows "Not Available"; one row by name; the protected range
// registers under -VERBOSE.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::Rows;
using e2e::RunResult;

// Engine requests of the trace by client ("   1.234 engine.request touch
// 01 00 ...").
std::map<std::string, int> RequestsByClient(const std::string& trace) {
  std::map<std::string, int> counts;
  for (const std::string& request : e2e::EngineRequests(trace))
    ++counts[request.substr(0, request.find(' '))];
  return counts;
}

class SorventPlatformRows : public e2e::RunDirTest {
 protected:
  SorventPlatformRows() : RunDirTest("e2e-sorvent-rows") {}

  RunResult Sorvent(const std::string& scenario, const std::vector<std::string>& args = {}) {
    NextWorkDir();
    return Run("emulate", e2e::ToolWords(scenario, {}, "sorvent", args));
  }
};

const char* const kTouchRows[] = {
    "Touch - Vendor ID",      "Touch - Device ID",
    "Touch - HW Revision ID", "Touch - FW Revision ID",
    "Touch - Frame Size",     "Touch - Feedback Size",
    "Touch - Sensor Mode",    "Touch - Maximum Number of Touch Point",
    "Touch - SPI Frequency",  "Touch - SPI I/O Mode",
};

// The rows that need the remote-management feature (dependency bit 5).
const char* const kRemoteManagementRows[] = {
    "Link Status",
    "System UUID",
    "MAC Address",
    "IPv4 Address",
    "Wireless MAC Address",
    "Wireless IPv4 Address",
    "IPv6 Enablement",
    "IPv6 Address",
    "Wireless IPv6 Enablement",
    "Wireless IPv6 Address",
    "Configuration State",
    "Provisioning Mode",
    "Wireless Micro-code Mismatch",
    "Wireless Micro-code ID in Firmware",
    "Wireless LAN in Firmware",
    "Wireless Hardware ID",
    "Wireless LAN Hardware",
};

TEST_F(SorventPlatformRows, ThePlatformWithoutAFeatureShowsNoneOfItsRows) {
  const RunResult reference = Sorvent("reference");
  ASSERT_EQ(reference.exitValue, 0) << reference.out;
  const std::map<std::string, std::string> all = Rows(reference.out);
  for (const char* row : kTouchRows) EXPECT_EQ(all.count(row), 1u) << row;
  for (const char* row : kRemoteManagementRows) EXPECT_EQ(all.count(row), 1u) << row;

  const RunResult noTouch = Sorvent("no-touch");
  EXPECT_EQ(noTouch.exitValue, 0) << noTouch.out;
  std::map<std::string, std::string> rows = Rows(noTouch.out);
  for (const char* row : kTouchRows) EXPECT_EQ(rows.count(row), 0u) << row;
  EXPECT_EQ(rows.size(), all.size() - 10);
  EXPECT_EQ(RequestsByClient(noTouch.trace).count("touch"), 0u);

  const RunResult noManagement = Sorvent("no-remote-management");
  EXPECT_EQ(noManagement.exitValue, 0) << noManagement.out;
  rows = Rows(noManagement.out);
  for (const char* row : kRemoteManagementRows) EXPECT_EQ(rows.count(row), 0u) << row;
  EXPECT_EQ(rows["FW Capabilities"], "0x20020140");
  EXPECT_EQ(noManagement.out.find("Kelvo(R) Brantel - "), std::string::npos) << noManagement.out;
  EXPECT_EQ(RequestsByClient(noManagement.trace).count("management-app"), 0u);
  // The touch rows stay.
  EXPECT_EQ(rows["Touch - SPI I/O Mode"], "Quad");
}

// A touch controller that never answers: its rows are "Not Available", the
// run succeeds, every touch row asks once more (a failed query is not
// kept), and nothing else changes.
TEST_F(SorventPlatformRows, ASilentTouchControllerLeavesOnlyItsRowsNotAvailable) {
  const RunResult reference = Sorvent("reference");
  const RunResult silent = Sorvent("silent-touch");
  EXPECT_EQ(silent.exitValue, 0) << silent.out;
  std::map<std::string, std::string> want = Rows(reference.out);
  for (const char* row : kTouchRows) want[row] = "Not Available";
  EXPECT_EQ(Rows(silent.out), want);
  EXPECT_EQ(RequestsByClient(silent.trace)["touch"], 10);
  EXPECT_EQ(RequestsByClient(reference.trace)["touch"], 1);
}

TEST_F(SorventPlatformRows, OneRowByNameAndCompared) {
  RunResult r = Sorvent("reference", {"-FEAT", "touch - spi frequency"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_NE(r.out.find("Touch - SPI Frequency: 30  Mhz\n"), std::string::npos) << r.out;
  r = Sorvent("reference", {"-FEAT", "Link Status", "-VALUE", "link up"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_NE(r.out.find("Link Status: Success - Value matches FW value.\n"), std::string::npos)
      << r.out;
  // Not on a platform without the feature.
  r = Sorvent("no-remote-management", {"-FEAT", "Link Status"});
  EXPECT_EQ(r.exitValue, 1) << r.out;
  EXPECT_NE(r.out.find("\nError 68: "), std::string::npos) << r.out;
}

// The protected range registers come with the first flash id under
// -VERBOSE (the getter prints them before its row is shown), once, five of
// them; without -VERBOSE they are not shown.
TEST_F(SorventPlatformRows, ProtectedRangesUnderVerbose) {
  RunResult r = Sorvent("reference", {"-VERBOSE"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  const std::string last = "Protected Range Register Limit #4 0x0\n";
  const size_t first = r.out.find("Protected Range Register Base #0 0x0\n");
  const size_t end = r.out.find(last);
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(end, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SPI Flash ID 1 "), end + last.size()) << r.out;
  EXPECT_EQ(r.out.find("#5 "), std::string::npos);
  EXPECT_EQ(r.out.find("Protected Range Register Base #0", first + 1), std::string::npos);
  r = Sorvent("reference");
  EXPECT_EQ(r.out.find("Protected Range"), std::string::npos);
}

}  // namespace
