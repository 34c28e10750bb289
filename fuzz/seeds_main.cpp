// Writes the seed inputs of every fuzz target: DIR/<target>/<name>.
#include <stdio.h>

#include <filesystem>
#include <fstream>

#include "fuzz/seed_inputs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  size_t written = 0;
  for (const fuzz::SeedSet& set : fuzz::AllSeeds()) {
    std::filesystem::path dir = std::filesystem::path(argv[1]) / set.target;
    // Empties only this target's folder, so an input that AllSeeds() no longer returns doesn't
    // linger; folders in DIR for names not in the list stay.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : set.inputs) {
      std::ofstream out(dir / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // A file that failed to open is caught here too, as writing to it leaves the stream failed;
      // inputs written earlier stay on disk.
      if (!out) {
        fprintf(stderr, "fuzz_seeds: cannot write %s\n", (dir / name).c_str());
        return 1;
      }
      ++written;
    }
  }
  printf("fuzz_seeds: %zu inputs written to %s\n", written, argv[1]);
  return 0;
}
