#pragma once

// printf-style debug output to the process's standard output; returns the C library's result.
int DebugPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
