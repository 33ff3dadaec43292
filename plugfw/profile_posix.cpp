// Plug-in profile files read with the INI reader of the framework.
#include <cstdio>
#include <string>

#include "ini_text.h"
#include "profile.h"

namespace {

// The whole file, or false when it cannot be opened.
bool readFile(const char *path, std::string &out) {
    if (!path || !*path) return false;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    std::fclose(f);
    return true;
}

}  // namespace

int Profile_getString(const char *section, const char *key, const char *def, char *buf, int size,
                      const char *path) {
    std::string text;
    readFile(path, text);
    return IniText_getString(text.data(), text.size(), section, key, def, buf, size);
}

int Profile_getSection(const char *section, char *buf, int size, const char *path) {
    std::string text;
    readFile(path, text);
    return IniText_getSection(text.data(), text.size(), section, buf, size);
}
