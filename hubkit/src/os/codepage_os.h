// The system's ANSI code page, one implementation file per operating system
// (codepage_posix.cpp, codepage_win32.cpp).
#pragma once

#include <string>

namespace hk::os {

// Text of the system's ANSI code page into UTF-16 units. false when the
// system has no ANSI code page of its own: the caller uses Windows-1252.
bool ansiToWide(const char *src, std::u16string &out);
// UTF-16 units into the ANSI code page, "?" for what it cannot hold. false
// as above.
bool wideToAnsi(const std::u16string &src, std::string &out);

}  // namespace hk::os
