// Why the kit cannot start, told where the user sees it.
#pragma once

#include <string>

#include "kit/platform.h"

// The start-up failure's line, unchanged. When the program has no standard error for StartKit to
// print it to, as when started from Explorer or a shortcut, it is first shown in a message box
// titled `caption`, and this returns once the user has closed the box.
StartError Win32ShownToUser(const StartError& why, const std::wstring& caption);
