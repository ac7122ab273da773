// The Windows GUI entry point; its result is the process exit status.
#include <windows.h>

#include "corvantis.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  return RunCorvantis();
}
