#include "infotool/sorvent.h"

int main(int argc, char** argv) { return SorventMain(argc, argv); }
