// Why the kit cannot start, told where the user sees it.
#pragma once

#include <string>

// Prints the one line (KitReportStartFailure); when the program has no standard error to print it
// to, as when started from Explorer or a shortcut, shows the same line in a message box titled
// `caption` and returns once the user has closed it.
void ReportStartFailure(const char* what, const std::string& detail, const std::wstring& caption);
// Whether the standard error handle leads somewhere: a console, a pipe or a file.
bool HasStandardError();
