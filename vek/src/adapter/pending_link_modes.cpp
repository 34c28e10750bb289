// A stand-in for the link-mode table until the link modes are built in.
// Removed when they land.

#include "vek/src/adapter/adapter_interface.h"

LinkModeEntry Global_LinkModeStruct[VEK_LINK_MODE_ENTRIES];
