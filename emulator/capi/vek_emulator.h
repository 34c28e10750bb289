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
//
// The platform's time is virtual. It moves when the library waits (its
// delays, VekDelayMilliseconds, its time-outs and polls) and by as much as
// the library waits, at once: a wait of seconds costs no real time. The
// program's own sleeps (sleep, nanosleep, usleep) and clocks are the real
// ones and do not move it: a program that waits for something of the
// platform (a copper link that comes up once its partner has negotiated,
// within two seconds of virtual time) waits with the library's delays.
#ifndef VEK_EMULATOR_H
#define VEK_EMULATOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Builds the emulated platform named platform ("reference" when NULL) with
// settingCount settings of the form "KEY=VALUE" applied in order, and puts it
// in place of the machine for this process. 0 on success; -1 for an unknown
// platform, a setting no model knows, a value of the wrong form for its key
// (every key checks its value as "emulate --list" describes it), settings
// that together ask for what no machine has (two devices at one PCI
// location), or when a platform is running already, with the reason in
// message, which names the setting (cut to messageSize bytes, always
// terminated; message may be NULL). Nothing is put in place then.
int VekEmulatorStart(const char* platform, const char* const* settings, size_t settingCount,
                     char* message, size_t messageSize);

// Writes what the program did on the running platform (device opens,
// programs run, mappings, the models' own events) to the file at path, one
// line per event, as "emulate --trace FILE" does: the platform keeps the
// most recent 65,536 events at least, so a long run's file starts late. 0 on
// success, -1 when no platform runs or the file cannot be written.
int VekEmulatorWriteTrace(const char* path);

// Takes the running platform away again (the program reaches the real
// machine after it); does nothing when none runs. Release the adapters and
// stop the library (VekExitOs) first. A library still started then is ended
// here, on the platform, before it goes: every adapter still open is
// released (its handle is dead afterwards) and VekExitOs is called, so that
// nothing the library set up on the emulated machine reaches the real one.
// Start the library again after the next VekEmulatorStart.
void VekEmulatorStop(void);

#ifdef __cplusplus
}
#endif

#endif  // VEK_EMULATOR_H
