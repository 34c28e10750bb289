// The chipset family's filler: its parameter initialisers by MAC type.

#include "vek/adapters/module0/shared/gelda_hw.h"

void gelda_init_function_pointers_tesk8lan(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_ops.init_params = gelda_init_nvm_params_tesk8lan;
}
