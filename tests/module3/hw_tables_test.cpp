// The five operation tables of TervoHw for every preset, once the adapter
// is open, against golden lists (data/tables-<preset>.txt: one line per
// filled slot, "table.slot function"). The lists hold this issue's rows;
// issue 17 extends them with its own. With VEK_WRITE_GOLDEN set the test
// writes the lists afresh instead of comparing.

#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using AnyFn = void (*)();

const std::map<AnyFn, std::string>& FunctionNames() {
  static const std::map<AnyFn, std::string> names = {
#define F(fn) {reinterpret_cast<AnyFn>(&fn), #fn},
#include "tests/module3/tervo_function_names.inc"
#undef F
  };
  return names;
}

std::string Name(AnyFn fn) {
  auto it = FunctionNames().find(fn);
  if (it != FunctionNames().end()) return it->second;
  std::ostringstream out;
  out << "unknown@" << reinterpret_cast<const void*>(fn);
  return out.str();
}

template <class Fn>
void Add(std::vector<std::string>& lines, const char* table, const char* slot, Fn fn) {
  if (fn != nullptr)
    lines.push_back(std::string(table) + "." + slot + " " + Name(reinterpret_cast<AnyFn>(fn)));
}

std::vector<std::string> Tables(const TervoHw& hw) {
  std::vector<std::string> lines;
#define X(slot, ret, params) Add(lines, "mac", #slot, hw.mac.ops.slot);
  TERVO_MAC_OPS(X)
#undef X
#define X(slot, ret, params) Add(lines, "phy", #slot, hw.phy.ops.slot);
  TERVO_PHY_OPS(X)
#undef X
#define X(slot, ret, params) Add(lines, "link", #slot, hw.link.ops.slot);
  TERVO_LINK_OPS(X)
#undef X
#define X(slot, ret, params) Add(lines, "eeprom", #slot, hw.eeprom.ops.slot);
  TERVO_EEPROM_OPS(X)
#undef X
#define X(slot, ret, params) Add(lines, "mbx", #slot, hw.mbx.ops.slot);
  TERVO_MBX_OPS(X)
#undef X
  return lines;
}

std::string GoldenPath(const std::string& preset) {
  return std::string(VEK_TEST_DATA) + "/tables-" + preset + ".txt";
}

class HwTablesTest : public TervoTest {};

TEST_F(HwTablesTest, EveryPresetsTablesEqualTheirGoldenLists) {
  bool write = getenv("VEK_WRITE_GOLDEN") != nullptr;
  for (const std::string& preset : emu::TervoPresetNames()) {
    SCOPED_TRACE(preset);
    Start(preset);
    OpenOk();
    std::vector<std::string> actual = Tables(*Hw());
    Release();
    Stop();
    if (write) {
      std::ofstream out(GoldenPath(preset));
      for (const std::string& line : actual) out << line << "\n";
      continue;
    }
    std::ifstream in(GoldenPath(preset));
    ASSERT_TRUE(in.good()) << GoldenPath(preset);
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) golden.push_back(line);
    EXPECT_EQ(actual, golden);
  }
}

}  // namespace
}  // namespace vektest
