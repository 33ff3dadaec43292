#include "codepage_os.h"

namespace hk::os {

// No ANSI code page outside Windows: Windows-1252 stands for it.
bool ansiToWide(const char *, std::u16string &) { return false; }
bool wideToAnsi(const std::u16string &, std::string &) { return false; }

}  // namespace hk::os
