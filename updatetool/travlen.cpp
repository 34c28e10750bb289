#include "updatetool/travlen.h"

// The front end arrives with the engine start-up; until then the program
// refuses to run.
int TravlenMain(int, char**) { return 1; }
