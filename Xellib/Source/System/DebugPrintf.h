#pragma once

// printf-style debug output to the process's standard output; returns the C library's result.
int DebugPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// The same on the log's error channel (a refusal the user is to see), as one line without the format's
// final line break.
void ErrorPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
