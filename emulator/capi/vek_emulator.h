// The emulated platform for programs that link the Vek library: a model of a
// whole machine (PCI tree, chipset, firmware tables, network adapters of
// every family the library drives) that answers the library's calls in this
// process, so that a program runs unchanged on emulated adapters. Link it
// beside the library (CMake: Vek::emulator beside Vek::vek; without CMake:
// -lvekemulator before -lvek -lvekos, with the C++ compiler or -lstdc++).
//
// A program starts a platform before its first library call and stops it
// after its last:
//
//   const char* settings[] = {"nic.tervo=tervo-ta02-sfp@00:04.0"};
//   if (VekEmulatorStart("reference", settings, 1, NULL, 0) != 0) return 1;
//   ... VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS) ... VekExitOs() ...
//   VekEmulatorStop();
//
// Platforms and settings are those that "emulate --list" names and that
// "emulate --set KEY=VALUE" takes. The emulator is no part of the library:
// a program that does not link it always reaches the real machine.
#ifndef VEK_EMULATOR_H
#define VEK_EMULATOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Builds the emulated platform named platform ("reference" when NULL) with
// settingCount settings of the form "KEY=VALUE" applied in order, and puts it
// in place of the machine for this process. 0 on success; -1 for an unknown
// platform, a setting no model knows or a value it refuses, or when a
// platform is running already, with the reason in message (cut to
// messageSize bytes, always terminated; message may be NULL).
int VekEmulatorStart(const char* platform, const char* const* settings, size_t settingCount,
                     char* message, size_t messageSize);

// Writes what the program did on the running platform (device opens,
// programs run, mappings, the models' own events) to the file at path, one
// line per event, as "emulate --trace FILE" does: the platform keeps the
// most recent 65,536 events at least, so a long run's file starts late. 0 on
// success, -1 when no platform runs or the file cannot be written.
int VekEmulatorWriteTrace(const char* path);

// Takes the running platform away again (the program reaches the real
// machine after it); does nothing when none runs. Stop the library
// (VekExitOs) first.
void VekEmulatorStop(void);

#ifdef __cplusplus
}
#endif

#endif  // VEK_EMULATOR_H
