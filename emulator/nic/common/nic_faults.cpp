/*
 * Parses a comma-separated fault list against a family's table and builds the help text from the
 * same table. Each item is split at its colon, looked up by name and stored as a row index with
 * its count. The first bad item ends the parse with a message, and faults then still holds the
 * items accepted before it.
 */
#include "emulator/nic/common/nic_faults.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

namespace emu {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool Fail(const std::string& why, std::string* out) {
  if (out != nullptr) *out = why;
  return false;
}

// Decimal digits and nothing else, at most 0xFFFFFFFF.
bool Count(const std::string& text, uint32_t* value) {
  // 4294967295 has ten digits, so longer text is refused; the range test below catches ten-digit
  // values above it.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  errno = 0;
  const unsigned long long n = strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || n > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

bool ParseNicFaults(const std::string& text, const std::vector<NicFaultKind>& kinds,
                    std::vector<NicFault>* faults, std::string* why) {
  faults->clear();
  if (text.empty() || text == "none") return true;
  size_t start = 0;
  // With <=, a trailing comma yields one more, empty item, which fails the name lookup instead of
  // passing unnoticed. After the last item start is size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = item.find(':');
    const std::string name = item.substr(0, colon);
    if (name == "none") return Fail("\"none\" stands alone", why);
    size_t row = 0;
    while (row < kinds.size() && name != kinds[row].name) ++row;
    if (row == kinds.size()) return Fail(Quoted(name) + " is no fault of the family", why);
    NicFault fault;
    fault.row = row;
    if (colon != std::string::npos) {
      const std::string count = item.substr(colon + 1);
      if (!kinds[row].counted) return Fail(Quoted(name) + " takes no :after=N", why);
      // The prefix test comes first: it proves that count has at least 6 characters, without which
      // substr(6) could throw.
      if (count.compare(0, 6, "after=") != 0 || !Count(count.substr(6), &fault.after)) {
        return Fail(Quoted(item) + " is not " + name + ":after=N (N from 0 to 4294967295)", why);
      }
    }
    for (const NicFault& earlier : *faults) {
      if (earlier.row == row) return Fail(Quoted(name) + " is named twice", why);
    }
    faults->push_back(fault);
  }
  return true;
}

std::string NicFaultHelp(const std::string& family, const std::vector<NicFaultKind>& kinds) {
  bool counted = false;
  for (const NicFaultKind& kind : kinds) counted = counted || kind.counted;
  std::string help = family + " faults: none, or " + (counted ? "NAME[:after=N]" : "NAME") +
                     " items separated by ','";
  for (size_t i = 0; i < kinds.size(); ++i) {
    help += i == 0 ? ": " : ", ";
    help += kinds[i].name;
    if (kinds[i].counted) help += "[:after=N]";
    help += std::string(" (") + kinds[i].help + ")";
  }
  if (counted) help += "; with :after=N its first N operations go well";
  return help;
}

}  // namespace emu
