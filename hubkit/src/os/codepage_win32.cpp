#include "codepage_os.h"

#include <windows.h>

namespace hk::os {

bool ansiToWide(const char *src, std::u16string &out) {
    out.clear();
    if (!*src) return true;
    const int n = MultiByteToWideChar(CP_ACP, 0, src, -1, nullptr, 0);
    if (n <= 1) return true;
    std::u16string w(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, src, -1, reinterpret_cast<wchar_t *>(&w[0]), n);
    w.resize(static_cast<size_t>(n - 1));
    out.swap(w);
    return true;
}

bool wideToAnsi(const std::u16string &src, std::string &out) {
    out.clear();
    if (src.empty()) return true;
    const wchar_t *w = reinterpret_cast<const wchar_t *>(src.c_str());
    const int len = static_cast<int>(src.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, w, len, nullptr, 0, "?", nullptr);
    if (n <= 0) return true;
    std::string a(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, len, &a[0], n, "?", nullptr);
    out.swap(a);
    return true;
}

}  // namespace hk::os
