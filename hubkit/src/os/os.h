// Operating-system services of the base library, one implementation file per
// operating system (os_posix.cpp, os_win32.cpp). Protocol code never calls
// the system directly.
#pragma once
#include <cstdint>
#include <cstdio>

namespace hk::os {

// Monotonic milliseconds.
uint64_t monotonicMs();
// Blocks the calling thread for ms milliseconds.
void sleepMs(uint32_t ms);
// Value of an environment setting, or nullptr.
const char *getSetting(const char *name);
// Opens a trace file for appending.
std::FILE *openAppend(const char *path);

}  // namespace hk::os
