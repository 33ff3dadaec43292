// The INI readers: values and section lists stay within the buffer given,
// terminated as the profile functions terminate them. Input: section and
// key on the first two lines, the profile text after them.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "ini_text.h"

QT_FUZZ_TARGET(ini) {
    if (size < 1 || size > 8192) return 0;
    const int size1 = 1 + data[0] % 40;
    std::string all(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t a = all.find('\n');
    size_t b = a == std::string::npos ? std::string::npos : all.find('\n', a + 1);
    if (b == std::string::npos) return 0;
    const std::string section = all.substr(0, a);
    const std::string key = all.substr(a + 1, b - a - 1);
    const std::string text = all.substr(b + 1);
    std::vector<char> buf(static_cast<size_t>(size1) + 1, '\x5A');
    int n = IniText_getString(text.data(), text.size(), section.c_str(), key.c_str(), "dflt ", buf.data(),
                              size1);
    QT_FUZZ_CHECK("ini", n >= 0 && n <= size1 - 1, std::to_string(n));
    QT_FUZZ_CHECK("ini", buf[static_cast<size_t>(n)] == '\0', "value not terminated");
    QT_FUZZ_CHECK("ini", buf[static_cast<size_t>(size1)] == '\x5A', "wrote past the buffer");
    std::vector<char> list(static_cast<size_t>(size1) + 2, '\x5A');
    int m = IniText_getSection(text.data(), text.size(), section.c_str(), list.data(), size1 + 1);
    // Each string ends with its zero, the list with one more; a list cut
    // to the buffer ends with two zeros after the cut string.
    const size_t um = static_cast<size_t>(m);
    QT_FUZZ_CHECK("ini", m >= 0 && m <= size1, std::to_string(m));
    QT_FUZZ_CHECK("ini", list[um] == '\0', "list not ended");
    QT_FUZZ_CHECK("ini", m == 0 || list[um - 1] == '\0' || (m == size1 - 1 && list[um + 1] == '\0'),
                  "string not ended");
    QT_FUZZ_CHECK("ini", list[static_cast<size_t>(size1) + 1] == '\x5A', "wrote past the list");
    return 0;
}
