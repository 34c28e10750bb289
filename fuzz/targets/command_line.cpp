// The command lines of both tools. Input: a byte choosing the tool, then
// the words, separated by line feeds or NULs. Beside the working directory's
// sample images, a word may name nothing outside it (a log named "/etc/..."
// would be a real file of this machine): a word holding a '/' is left out,
// unless it is a '/' and letters, the other form of an option.
#include <ctype.h>
#include <strings.h>

#include "fuzz/fuzz_run.h"
#include "fuzz/seed_inputs.h"
#include "infotool/sorvent.h"
#include "updatetool/travlen.h"

namespace {

constexpr size_t kMaxWords = 32;

bool StaysInTheWorkingDirectory(const std::string& word) {
  if (word.find('/') == std::string::npos) return true;
  if (word[0] != '/') return false;
  for (size_t i = 1; i < word.size(); ++i) {
    if (!isalpha(static_cast<unsigned char>(word[i])) && word[i] != '?') return false;
  }
  return true;
}

bool IsOption(const std::string& word, const char* name) {
  return word.size() > 1 && (word[0] == '-' || word[0] == '/') &&
         strcasecmp(word.c_str() + 1, name) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const bool sorvent = (stream.Byte() & 1) != 0;
  const fuzz::Bytes rest = stream.Rest();
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= rest.size() && words.size() < kMaxWords; ++i) {
    if (i < rest.size() && rest[i] != '\n' && rest[i] != '\0') {
      word.push_back(static_cast<char>(rest[i]));
      continue;
    }
    if (StaysInTheWorkingDirectory(word)) words.push_back(word);
    word.clear();
  }

  // The engine side (the update client, the flash) goes back after each input.
  fuzz::Run run({"fwu.update_ms=500", "fwu.rp_size=20000"}, fuzz::PlatformKind::kKept);
  run.Input("upd.bin", fuzz::SampleImage("full"));
  run.Input("part.bin", fuzz::SampleImage("partial"));
  for (size_t i = 0; i < words.size(); ++i) {
    // What the command line names for writing may be left behind.
    if ((IsOption(words[i], "verbose") || IsOption(words[i], "save")) && i + 1 < words.size()) {
      run.Allow(words[i + 1]);
    }
    if (IsOption(words[i], "forcereset")) run.AllowRestart();
  }
  run.Allow("FpfState_*");
  run.Tool(sorvent ? SorventMain : TravlenMain, words);
  return 0;
}
