// The steps of the module's later work that the adapter code already runs
// answer from here until that work is built; none are left.

#include "vek/adapters/module3/module3.h"
