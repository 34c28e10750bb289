// The registry's entry points of module 0 until the module itself is built
// in: the module answers like an empty one, so no device is driven by it.

#include "vek/src/adapter/module_registry.h"

VEK_DEFINE_EMPTY_MODULE_ENTRIES(0, Global_AbsentModuleLookupTable)
