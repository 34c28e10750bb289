// The status-code registry behind VekMakeCode and VekGetStatusCodeDescription.
#pragma once

#include <stdint.h>

#include "vek.h"

#define VEK_STATUS_REGISTRY_ROWS 1000
#define VEK_STATUS_PRESET_ROWS 153

// One registered code; the text is constant and never freed.
struct StatusCodeEntry {
  uint8_t Used;
  uint32_t Code;
  const char* Text;
};

// Rows 0 to 152 hold the library's own codes from program start; rows added
// by VekMakeCode stay until the process ends.
extern StatusCodeEntry Global_CodeStruct[VEK_STATUS_REGISTRY_ROWS];

// The text of a status for a message: never NULL.
const char* _VekStatusText(VekStatus status);
