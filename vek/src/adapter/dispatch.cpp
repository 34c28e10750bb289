// The plain per-adapter functions, one per VEK_RULE row of the slot list,
// and their module forms. The public function is the handle test and the
// gone guard around the module form; the module form is the row's argument
// test, the empty slot, then the operation with the arguments unchanged (a
// NULL record, a virtual function's parent that is not open, answers as a
// bad handle; a live record is the caller's to hand in).
// Nothing is traced or locked, and the record is not touched. The region
// writes are read back before they answer success (slot_read_back.h).

#include <string_view>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/nvm/slot_read_back.h"

namespace {
// Whether a row's result is a status (a value reader answers its default
// for a gone device as for a bad handle).
constexpr bool IsStatus(std::string_view type) { return type == "VekStatus"; }
// The one teardown among the plain functions: stop runs on a gone adapter.
constexpr int kStopAdapterSlot = 45;
// Identity reads whose answer a removed device (one that reads 0) could
// pass for: a successful one asks configuration space once whether the
// device is still there (the call then answers for a gone one).
constexpr int kGetEepromSizeSlot = 135;
constexpr int kReadPartNumberStringSlot = 156;
constexpr bool IsIdentitySlot(int number) {
  return number == kGetEepromSizeSlot || number == kReadPartNumberStringSlot;
}
template <int kNumber, class Call>
inline auto Operation(AdapterStructure* handle, Call&& call) -> decltype(call()) {
  if constexpr (IsIdentitySlot(kNumber)) {
    VekStatus status = call();
    if (status == VEK_SUCCESS) (void)_VekConfirmAdapterGone(handle);  // marks a gone record
    return status;
  } else {
    return call();
  }
}
}  // namespace

#define VEK_SLOT_ARGUMENTS(...) __VA_ARGS__

#define VEK_GONE_RESULT(ret, badHandle) \
  (IsStatus(#ret) ? (ret)(VEK_CANNOT_ACCESS_REGISTERS) : (ret)(badHandle))

#define VEK_SLOT_DEFINE_VEK_RULE(number, operation, ret, params, args, name, badHandle, test,    \
                                 testResult, empty)                                              \
  ret _VekModule##operation params {                                                             \
    if (handle == nullptr) return (ret)(badHandle);                                              \
    if (test) return (ret)(testResult);                                                          \
    if (handle->Functions.operation == nullptr) return (ret)(empty);                             \
    return Operation<number>(handle, [&]() -> ret {                                              \
      return VekSlotReadBack<number>::Run(handle->Functions.operation, VEK_SLOT_ARGUMENTS args); \
    });                                                                                          \
  }                                                                                              \
  ret name params {                                                                              \
    if (!VEK_HANDLE_VALID(handle)) return (ret)(badHandle);                                      \
    VEK_GUARDED_RETURN(handle, (number) == kStopAdapterSlot, VEK_GONE_RESULT(ret, badHandle),    \
                       _VekModule##operation args);                                              \
  }
#define VEK_SLOT_DEFINE_VEK_OWN(...)
#define VEK_SLOT_DEFINE_VEK_NONE(...)
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult,   \
                 empty)                                                                           \
  VEK_SLOT_DEFINE_##kind(number, operation, ret, params, args, name, badHandle, test, testResult, \
                         empty)
#include "vek_adapter_slots.def"
