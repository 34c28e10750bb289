#include "updatetool/travlen.h"

int main(int argc, char** argv) { return TravlenMain(argc, argv); }
