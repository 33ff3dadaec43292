// A stand-in of the language library Facetry for the wizard's tests: its
// public ini and language files lie beside the library (or where
// FACETRY_FAKE_INI and FACETRY_FAKE_LANGDIR point), a language file is an
// ini file with the texts in section [Text], and FACETRY_FAKE_MODE makes
// single calls fail
// ("nopath", "nosection", "initfail", "loadfail"). Keys "FakeLong_<n>"
// answer n letters, to test long texts. FacetryFake_calls lists the calls
// made so far.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define FACETRY_API extern "C" __declspec(dllexport)

namespace {

HMODULE g_self = nullptr;
std::string g_calls;
std::string g_languageFile;
char g_pubPath[MAX_PATH * 2];

std::string selfDir() {
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(g_self, path, MAX_PATH);
    std::string p(path);
    size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

bool modeHas(const char *word) {
    char mode[256] = {0};
    if (!GetEnvironmentVariableA("FACETRY_FAKE_MODE", mode, sizeof mode)) return false;
    return std::strstr(mode, word) != nullptr;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = inst;
    return TRUE;
}

FACETRY_API const char *IniMng_getPubPath() {
    g_calls += "getPubPath;";
    if (modeHas("nopath")) return nullptr;
    if (!GetEnvironmentVariableA("FACETRY_FAKE_INI", g_pubPath, sizeof g_pubPath))
        std::snprintf(g_pubPath, sizeof g_pubPath, "%s\\facetry_pub.ini", selfDir().c_str());
    return g_pubPath;
}

FACETRY_API const char *IniMng_getCommonSection() {
    g_calls += "getCommonSection;";
    if (modeHas("nosection")) return nullptr;
    return "Common";
}

FACETRY_API int LangMng_init() {
    g_calls += "init;";
    return modeHas("initfail") ? -1 : 0;
}

FACETRY_API int LangMng_load(const char *language) {
    g_calls += std::string("load:") + (language ? language : "(null)") + ";";
    if (modeHas("loadfail") || !language) return -1;
    char dir[MAX_PATH] = {0};
    std::string langDir = selfDir() + "\\lang";
    if (GetEnvironmentVariableA("FACETRY_FAKE_LANGDIR", dir, sizeof dir)) langDir = dir;
    std::string file = langDir + "\\" + language + ".lng";
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return -2;
    g_languageFile = file;
    return 0;
}

FACETRY_API int LangMng_get(const char *key, char *buffer, int size) {
    if (!key || !buffer || size <= 0) return -1;
    if (std::strncmp(key, "FakeLong_", 9) == 0) {
        int n = std::atoi(key + 9);
        if (n > size - 1) n = size - 1;
        std::memset(buffer, 'L', static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    if (g_languageFile.empty()) return -1;
    return static_cast<int>(GetPrivateProfileStringA("Text", key, "", buffer, static_cast<DWORD>(size),
                                                     g_languageFile.c_str()));
}

#ifndef FACETRY_FAKE_NO_EXIT
FACETRY_API void LangMng_exit() { g_calls += "exit;"; }
#endif

FACETRY_API const char *FacetryFake_calls() { return g_calls.c_str(); }
