#include "infotool/sorvent.h"

// The front end arrives with the engine start-up; until then the program
// refuses to run.
int SorventMain(int, char**) { return 1; }
