// Model profiles and the plug-in profile text.
#include "kivo_plug_util.h"

#include <cstdio>
#include <cstring>

#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "profile.h"

namespace {

const char kSource[] = "kivo_plug_util.cpp";
const char kPhoneList[] = "PhoneList";
const char kNone[] = "none";
constexpr int kNameSize = 64;     // keys, section names and values
constexpr int kPathSize = 260;    // the plug-in profile file's path
constexpr int kSectionSize = 4028;
constexpr int kFeatureCopy = 1024;

bool equalsNoCase(const char *a, const char *b) { return StrUtil_stricmp(a, b) == 0; }
bool containsNoCase(const char *text, const char *piece) { return StrUtil_stristr(text, piece) != nullptr; }

// Formats into a fixed buffer; false (and an empty buffer) when the text
// does not fit, so a cut name never stands for another one.
template <size_t N>
bool formatName(char (&buf)[N], const char *fmt, const char *a, const char *b) {
    int n = std::snprintf(buf, N, fmt, a, b);
    if (n < 0 || static_cast<size_t>(n) >= N) {
        buf[0] = '\0';
        return false;
    }
    return true;
}

const PlugProfile *findRow(const PlugProfile *table, int rows, const char *manu, const char *model1,
                           const char *model2, const char *className) {
    // Exact match of maker and model.
    for (int i = 0; i < rows; ++i) {
        const PlugProfile &r = table[i];
        if (equalsNoCase(r.manu, manu) &&
            ((model1 && equalsNoCase(r.model, model1)) || (model2 && equalsNoCase(r.model, model2)))) {
            return &r;
        }
    }
    // The row's texts contained in the phone's texts.
    for (int i = 0; i < rows; ++i) {
        const PlugProfile &r = table[i];
        if (containsNoCase(manu, r.manu) &&
            ((model1 && containsNoCase(model1, r.model)) || (model2 && containsNoCase(model2, r.model)))) {
            return &r;
        }
    }
    // The maker's default row.
    for (int i = 0; i < rows; ++i) {
        const PlugProfile &r = table[i];
        if (containsNoCase(manu, r.manu) && equalsNoCase(r.model, "Misc")) return &r;
    }
    // The plug-in's default row.
    for (int i = 0; i < rows; ++i) {
        const PlugProfile &r = table[i];
        if (equalsNoCase(r.manu, className) && equalsNoCase(r.model, "Misc")) return &r;
    }
    return nullptr;
}

// Looks key up in PhoneList: true with the model section's name (the value,
// or the key itself when the value is empty) when the key is there and not
// "none".
bool lookupModelSection(const char *path, const char *key, char (&section)[kNameSize]) {
    char value[kNameSize];
    Profile_getString(kPhoneList, key, kNone, value, kNameSize, path);
    if (equalsNoCase(value, kNone)) return false;
    StrUtil_strxfrm(section, value[0] ? value : key, kNameSize);
    return true;
}

}  // namespace

int PlugUtil_loadModelProf(PlugProfile *profile, const char *manu, const char *model1, const char *model2,
                           const char *className, const char *plugId, const PlugProfile *table, int rows) {
    if (!profile) return 0;
    std::memset(profile, 0, sizeof *profile);
    if (!manu) manu = "";
    if (!className) className = "";

    if (!table || rows < 1) {
        Stdout_printf("Trace: %s, %d\n", kSource, 129);
    } else if (const PlugProfile *row = findRow(table, rows, manu, model1, model2, className)) {
        *profile = *row;
        return 1;
    }

    if (!plugId || !plugId[0]) return 0;

    char path[kPathSize];
    if (!formatName(path, "KivoMngPlugs//%s//%s", plugId, "plug.prof")) return 0;
    char key1[kNameSize], key2[kNameSize];
    bool key1Ok = formatName(key1, "%s.%s", manu, model1 ? model1 : "");
    bool key2Ok = formatName(key2, "%s.%s", manu, model2 ? model2 : "");
    StrUtil_strxfrm(profile->manu, manu, sizeof profile->manu);

    char section[kNameSize];
    if (model1 && key1Ok && lookupModelSection(path, key1, section)) {
        StrUtil_strxfrm(profile->model, model1, sizeof profile->model);
    } else if (!model2) {
        return 0;
    } else if (key2Ok && lookupModelSection(path, key2, section)) {
        StrUtil_strxfrm(profile->model, model2, sizeof profile->model);
    } else {
        return 0;
    }

    char value[kNameSize];
    Profile_getString(section, "DevProf", "", value, kNameSize, path);
    if (value[0]) {
        char devPath[sizeof profile->devProfPath];
        if (formatName(devPath, "KivoMngPlugs//%s//%s", plugId, value)) {
            StrUtil_strxfrm(profile->devProfPath, devPath, sizeof profile->devProfPath);
        } else {
            // A path that does not fit would name another file.
            Stdout_printf("Trace: %s, %d\n", kSource, 122);
        }
    }
    Profile_getString(section, "feature", "", value, kNameSize, path);
    if (value[0]) StrUtil_strxfrm(profile->feature, value, sizeof profile->feature);
    return 1;
}

int PlugUtil_hasFeature(const char *list, const char *name) {
    if (!list) {
        Stdout_printf("Trace: %s, %d\n", kSource, 206);
        return 0;
    }
    if (!name || !name[0]) return 0;
    char copy[kFeatureCopy];
    StrUtil_strxfrm(copy, list, sizeof copy);
    char *piece = copy;
    for (;;) {
        char *comma = std::strchr(piece, ',');
        if (comma) *comma = '\0';
        if (equalsNoCase(piece, name)) return 1;
        if (!comma) return 0;
        piece = comma + 1;
    }
}

void PlugUtil_writePlugProf(AbsFile *file, const char *className, const char *plugId, const PlugProfile *table,
                            int rows) {
    if (!file) return;
    file->printf(file, "[Base]\r\n");
    file->printf(file, "ClassName=%s\r\n", className ? className : "");
    file->printf(file, "\r\n");
    file->printf(file, "[PhoneList]\r\n");
    if (!table || rows < 1) {
        Stdout_printf("Trace: %s, %d\n", kSource, 34);
    } else {
        for (int i = 0; i < rows; ++i) file->printf(file, "%s.%s=\r\n", table[i].manu, table[i].model);
    }
    if (!plugId || !plugId[0]) return;

    char path[kPathSize];
    if (!formatName(path, "KivoMngPlugs//%s//%s", plugId, "plug.prof")) return;
    static_assert(kSectionSize > 2, "section buffer");
    char *lines = new char[kSectionSize];
    int len = Profile_getSection(kPhoneList, lines, kSectionSize, path);
    if (len < 0) len = 0;
    if (len > kSectionSize - 1) len = kSectionSize - 1;
    lines[len] = '\0';
    for (int pos = 0; pos < len && lines[pos];) {
        const char *line = lines + pos;
        int lineLen = static_cast<int>(std::strlen(line));
        char name[kNameSize];
        StrUtil_strxfrm(name, line, kNameSize);
        if (char *eq = std::strchr(name, '=')) *eq = '\0';
        file->printf(file, "%s\r\n", name);
        pos += lineLen + 1;
    }
    delete[] lines;
}
