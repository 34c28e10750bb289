/* Runs the adapter listing of list_adapters.c, unchanged, on an emulated
 * platform: on_emulator [PLATFORM [KEY=VALUE]...] starts the platform
 * ("reference" without arguments) with the settings, as "emulate --list"
 * names them, runs the listing on it and stops the platform again. The
 * listing's source is compiled with -Dmain=list_adapters. */
#include <stdio.h>
#include <vek_emulator.h>

int list_adapters(void);

int main(int argc, char** argv) {
  const char* platform = argc > 1 ? argv[1] : "reference";
  const char* const* settings = argc > 2 ? (const char* const*)(argv + 2) : NULL;
  size_t count = argc > 2 ? (size_t)(argc - 2) : 0;
  char message[256];
  if (VekEmulatorStart(platform, settings, count, message, sizeof message) != 0) {
    fprintf(stderr, "cannot start the emulated platform: %s\n", message);
    return 125;
  }
  int status = list_adapters();
  VekEmulatorStop();
  return status;
}
