// The operating system's network drivers of the adapter families.
#pragma once

#include <stdint.h>

#include "vek.h"

// The OS network drivers by family id.
#define VEK_HOLM_DRIVER_NAME "holm"
#define VEK_TERVO_DRIVER_NAME "tervo"
#define VEK_QUARN_DRIVER_NAME "quarn"

// The longest version text taken from the module information.
#define VEK_BASE_DRIVER_VERSION_MAX 30

// Runs the module-information program for the driver (the name is one
// argument, never seen by a shell) and delivers the "version" field.
VekStatus _VekOsSpecGetBaseDriverVersionViaCommand(const char* driverName, char* version,
                                                   uint32_t capacity);
