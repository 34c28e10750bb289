// Modules 8 and 9: places in the registry that no family fills. They
// support nothing, answer validity code 0 and so can never initialise an
// adapter; their branding tables hold only the fallback row.

#include "vek/src/adapter/module_registry.h"

const AdapterLookupEntry Global_Module8AdapterLookupTable[VEK_MODULE8_LOOKUP_ROWS] = {
    VEK_FALLBACK_LOOKUP_ROW};
const AdapterLookupEntry Global_Module9AdapterLookupTable[VEK_MODULE9_LOOKUP_ROWS] = {
    VEK_FALLBACK_LOOKUP_ROW};

VEK_DEFINE_EMPTY_MODULE_ENTRIES(8, Global_Module8AdapterLookupTable)
VEK_DEFINE_EMPTY_MODULE_ENTRIES(9, Global_Module9AdapterLookupTable)
