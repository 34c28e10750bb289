// The driver of a fuzz target where no fuzzing engine is linked (the g++
// builds): every file named, and every file in every folder named, is given
// to the target once. The seeds run this way in the test suite.
//
// With -kept_check first, the inputs run three times: in order and in
// reverse order on the platforms the target keeps from one input to the
// next, then each on a platform built for it alone; an input whose runs
// show anything else (an exit value, a screen, the platform's trace) on a
// kept platform than on its own is named with both outcomes, and the
// driver exits with 1.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void RunOne(const std::vector<uint8_t>& data) {
  // The target sees a block of exactly the input's size.
  std::vector<uint8_t> exact(data);
  LLVMFuzzerTestOneInput(exact.data(), exact.size());
}

// The outcome of each input, run in the order given.
std::vector<std::string> Outcomes(const std::vector<std::vector<uint8_t>>& inputs,
                                  const std::vector<size_t>& order) {
  std::vector<std::string> outcomes(inputs.size());
  for (size_t i : order) {
    RunOne(inputs[i]);
    outcomes[i] = fuzz::TakeOutcome();
  }
  return outcomes;
}

int KeptCheck(const std::vector<std::filesystem::path>& files) {
  std::vector<std::vector<uint8_t>> inputs;
  for (const auto& file : files) inputs.push_back(Read(file));
  std::vector<size_t> order(inputs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  fuzz::GatherOutcomes(true);
  const std::vector<std::string> forward = Outcomes(inputs, order);
  std::reverse(order.begin(), order.end());
  const std::vector<std::string> backward = Outcomes(inputs, order);
  fuzz::KeepNoPlatform(true);
  const std::vector<std::string> own = Outcomes(inputs, order);
  size_t differ = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (const std::string* kept : {&forward[i], &backward[i]}) {
      if (*kept == own[i]) continue;
      if (differ++ == 0) {
        fprintf(stderr, "%s: on a kept platform:\n%s\non its own:\n%s\n", files[i].c_str(),
                kept->c_str(), own[i].c_str());
      }
      break;
    }
  }
  printf("checked %zu inputs on kept platforms: %zu differ\n", inputs.size(), differ);
  return inputs.empty() || differ != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool keptCheck = argc > 1 && strcmp(argv[1], "-kept_check") == 0;
  std::vector<std::filesystem::path> files;
  for (int i = keptCheck ? 2 : 1; i < argc; ++i) {
    // Absolute: the targets work in a directory of their own.
    std::filesystem::path path = std::filesystem::absolute(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  if (keptCheck) return KeptCheck(files);
  for (const std::filesystem::path& file : files) RunOne(Read(file));
  printf("replayed %zu inputs\n", files.size());
  return files.empty() ? 1 : 0;
}
