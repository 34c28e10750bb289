// The public functions of public_functions.def: each is the gone guard
// around the function's own body, as the row describes.

#include "vek/src/adapter/adapter_interface.h"

#define VEK_PUBLIC(ret, name, params, args, goneResult, teardown)                   \
  ret Vek##name params {                                                            \
    VEK_GUARDED_RETURN(handle, teardown, (ret)(goneResult), _VekModule##name args); \
  }
#define VEK_PUBLIC_VOID(name, params, args, teardown) \
  void Vek##name params { VEK_GUARDED_VOID(handle, teardown, _VekModule##name args); }
#include "vek/src/adapter/public_functions.def"
#undef VEK_PUBLIC
#undef VEK_PUBLIC_VOID
