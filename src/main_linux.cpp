// The entry point on Linux.
#include "corvantis.h"

int main() { return RunCorvantis(); }
