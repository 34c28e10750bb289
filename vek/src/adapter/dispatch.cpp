// The plain per-adapter functions, one per VEK_RULE row of the slot list:
// the handle test, the row's argument test, the empty slot, then the
// operation with the arguments unchanged. Nothing is traced or locked, and
// the record is not touched: the register and queue paths of every module
// run through here.

#include "vek/src/adapter/adapter_interface.h"

#define VEK_SLOT_DEFINE_VEK_RULE(number, operation, ret, params, args, name, badHandle, test, \
                                 testResult, empty)                                           \
  ret name params {                                                                           \
    if (!VEK_HANDLE_VALID(handle)) return (ret)(badHandle);                                   \
    if (test) return (ret)(testResult);                                                       \
    if (handle->Functions.operation == nullptr) return (ret)(empty);                          \
    return handle->Functions.operation args;                                                  \
  }
#define VEK_SLOT_DEFINE_VEK_OWN(...)
#define VEK_SLOT_DEFINE_VEK_NONE(...)
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult,   \
                 empty)                                                                           \
  VEK_SLOT_DEFINE_##kind(number, operation, ret, params, args, name, badHandle, test, testResult, \
                         empty)
#include "vek_adapter_slots.def"
