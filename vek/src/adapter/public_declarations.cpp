// The public header against the operation list: every row whose public
// function dispatch.cpp defines (VEK_RULE) has its declaration in the public
// header with the row's result and parameters, and every row whose function
// has logic of its own (VEK_OWN) names a function the header declares. A
// declaration that drifts from its row, or a row without one, stops the
// library's build here. Only the public header is included, as a program
// that links the library sees it.

#include <type_traits>

#include "vek.h"

#define VEK_SLOT_CHECK_VEK_RULE(ret, name, params)          \
  static_assert(std::is_same_v<decltype(name), ret params>, \
                #name " is not declared as its row of the list");
#define VEK_SLOT_CHECK_VEK_OWN(ret, name, params) \
  static_assert(sizeof(&name) != 0, #name " is not declared");
#define VEK_SLOT_CHECK_VEK_NONE(ret, name, params)
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  VEK_SLOT_CHECK_##kind(ret, name, params)
#include "vek_adapter_slots.def"
#undef VEK_SLOT
