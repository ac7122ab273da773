// The entry point in a web page. Once the loop has waited for a frame, main's return never
// reaches the page, so the status is handed to it here, in words and in data-exit-status.
#include <emscripten.h>

#include "corvantis.h"

// clang-format off
EM_JS(void, ShowEndInPage, (int status), { CorvantisWeb.ended(status); });
// clang-format on

int main() {
  const int status = RunCorvantis();
  ShowEndInPage(status);
  return status;
}
