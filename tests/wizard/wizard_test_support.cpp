#include "wizard_test_support.h"

#include "dialup_dlg.h"
#include "os_version.h"
#include "ui/module_loader.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#ifdef QT_SYSTEM_WINDOWS_VERSION
#include <gtest/gtest.h>
#endif
#include <cstring>

namespace wiztest {

namespace {

struct FitScan {
    HWND dialog;
    std::vector<std::string> misfits;
};

// The room that a control kind's frame takes from its text: a push
// button's edges, a check box's box, a group box's indent on both sides.
BOOL CALLBACK CheckFit(HWND ctrl, LPARAM l) {
    auto scan = reinterpret_cast<FitScan *>(l);
    if (GetParent(ctrl) != scan->dialog || !IsWindowVisible(ctrl)) return TRUE;
    char cls[32] = {0};
    GetClassNameA(ctrl, cls, sizeof cls);
    LONG style = GetWindowLongA(ctrl, GWL_STYLE);
    int frameX = 0, frameY = 0;
    if (lstrcmpiA(cls, "Button") == 0) {
        LONG kind = style & BS_TYPEMASK;
        if (kind == BS_GROUPBOX) {
            frameX = 16;
        } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                   kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE) {
            frameX = 18;
        } else {
            frameX = 8;
            frameY = 4;
        }
    } else if (lstrcmpiA(cls, "Static") != 0) {
        return TRUE;
    }
    char raw[512] = {0};
    GetWindowTextA(ctrl, raw, sizeof raw);
    std::string text;
    for (const char *c = raw; *c; ++c)
        if (*c != '&') text += *c;  // the mnemonic marks are not drawn
    if (text.empty()) return TRUE;
    HDC dc = GetDC(ctrl);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(ctrl, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(ctrl, dc);
    RECT r;
    GetClientRect(ctrl, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // A group box's text stands on its top edge; only its width counts.
    bool heightCounts = !(lstrcmpiA(cls, "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX);
    if (size.cx + frameX > w || (heightCounts && size.cy + frameY > h)) {
        char line[700];
        std::snprintf(line, sizeof line, "%d: %s (needed %ld x %ld, has %d x %d)", GetDlgCtrlID(ctrl), text.c_str(),
                      static_cast<long>(size.cx + frameX), static_cast<long>(size.cy + frameY), w, h);
        scan->misfits.push_back(line);
    }
    return TRUE;
}

}  // namespace

std::vector<std::string> TextsThatDoNotFit(HWND dialog) {
    FitScan scan{dialog, {}};
    EnumChildWindows(dialog, CheckFit, reinterpret_cast<LPARAM>(&scan));
    return scan.misfits;
}

bool SaveWindowShot(HWND window, const std::string &path) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp && bits) {
        HGDIOBJ old = SelectObject(mem, bmp);
        // Without a window manager the caption shows only inside a Wine
        // virtual desktop, which draws it itself.
        ok = BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
        SelectObject(mem, old);
        GdiFlush();
        DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
        BITMAPFILEHEADER fh;
        std::memset(&fh, 0, sizeof fh);
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
        fh.bfSize = fh.bfOffBits + stride * static_cast<DWORD>(h);
        FILE *f = ok ? std::fopen(path.c_str(), "wb") : nullptr;
        if (f) {
            std::fwrite(&fh, sizeof fh, 1, f);
            std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
            std::fwrite(bits, 1, stride * static_cast<DWORD>(h), f);
            std::fclose(f);
        } else {
            ok = false;
        }
    }
    if (bmp) DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

std::string BinDir() {
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of("\\/"));
}

std::string MakeScratchDir(const char *tag) {
    char tmp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, tmp);
    static int counter = 0;
    std::string dir = std::string(tmp) + "avtest-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(++counter);
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

void RemoveTree(const std::string &dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n == "." || n == "..") continue;
            std::string p = dir + "\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else
                DeleteFileA(p.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

std::string ReadFileText(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string();
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

void WriteFileText(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

namespace {

// Registry tree helpers over the basic registry calls only (the shell's
// helpers pull in COM, whose start can keep a test's output open).
void deleteTree(HKEY root, const std::string &path) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    for (;;) {
        char name[256];
        DWORD len = sizeof name;
        if (RegEnumKeyExA(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        deleteTree(k, name);
    }
    RegCloseKey(k);
    RegDeleteKeyA(root, path.c_str());
}

void copyTree(HKEY from, HKEY to) {
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLen = sizeof name;
        DWORD type = 0;
        DWORD dataLen = 0;
        if (RegEnumValueA(from, i, name, &nameLen, nullptr, &type, nullptr, &dataLen) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(dataLen + 1);
        nameLen = sizeof name;
        dataLen = static_cast<DWORD>(data.size());
        if (RegEnumValueA(from, i, name, &nameLen, nullptr, &type, data.data(), &dataLen) == ERROR_SUCCESS)
            RegSetValueExA(to, name, 0, type, data.data(), dataLen);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD len = sizeof name;
        if (RegEnumKeyExA(from, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr, dst = nullptr;
        if (RegOpenKeyExA(from, name, 0, KEY_READ, &sub) == ERROR_SUCCESS &&
            RegCreateKeyExA(to, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &dst, nullptr) == ERROR_SUCCESS)
            copyTree(sub, dst);
        if (sub) RegCloseKey(sub);
        if (dst) RegCloseKey(dst);
    }
}

}  // namespace

RegistrySandbox::RegistrySandbox(bool withRunKey) {
    m_root = "Software\\AirvaneTests\\" + std::to_string(GetCurrentProcessId());
    deleteTree(HKEY_CURRENT_USER, m_root);
    RegCreateKeyExA(HKEY_CURRENT_USER, (m_root + "\\User").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_user,
                    nullptr);
    RegCreateKeyExA(HKEY_CURRENT_USER, (m_root + "\\Machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &m_machine, nullptr);
    // The system's cryptographic providers are found through HKLM: they
    // come along, so the data protection still works.
    HKEY crypto = nullptr;
    RegCreateKeyExA(m_machine, "Software\\Microsoft\\Cryptography", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &crypto,
                    nullptr);
    HKEY source = nullptr;
    if (crypto && RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Cryptography", 0, KEY_READ, &source) ==
                      ERROR_SUCCESS) {
        copyTree(source, crypto);
        RegCloseKey(source);
    }
    if (crypto) RegCloseKey(crypto);
    if (withRunKey) {
        HKEY run = nullptr;
        RegCreateKeyExA(m_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &run, nullptr);
        if (run) RegCloseKey(run);
    }
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine);
    RegOverridePredefKey(HKEY_CURRENT_USER, m_user);
}

RegistrySandbox::~RegistrySandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_user) RegCloseKey(m_user);
    if (m_machine) RegCloseKey(m_machine);
    deleteTree(HKEY_CURRENT_USER, m_root);
}

bool RegHasKey(HKEY root, const char *path) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

bool RegReadRaw(HKEY root, const char *path, const char *name, DWORD *type, std::vector<BYTE> *data) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    LONG r = RegQueryValueExA(k, name, nullptr, type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        data->assign(size, 0);
        r = RegQueryValueExA(k, name, nullptr, type, data->empty() ? nullptr : data->data(), &size);
        data->resize(size);
    }
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool RegHasValue(HKEY root, const char *path, const char *name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    return RegReadRaw(root, path, name, &type, &data);
}

void RegWriteRaw(HKEY root, const char *path, const char *name, DWORD type, const void *data, DWORD size) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(k, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(k);
}

void RegWriteString(HKEY root, const char *path, const char *name, const std::string &text) {
    RegWriteRaw(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

std::string RegReadString(HKEY root, const char *path, const char *name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!RegReadRaw(root, path, name, &type, &data)) return std::string();
    return std::string(data.begin(), data.end()).c_str();
}

const Version kWin95{"Win95", VER_PLATFORM_WIN32_WINDOWS, 4, 0};
const Version kWin98{"Win98", VER_PLATFORM_WIN32_WINDOWS, 4, 10};
const Version kWinMe{"WinMe", VER_PLATFORM_WIN32_WINDOWS, 4, 90};
const Version kWinNt4{"WinNt4", VER_PLATFORM_WIN32_NT, 4, 0};
const Version kWin2000{"Win2000", VER_PLATFORM_WIN32_NT, 5, 0};
const Version kWinXp{"WinXp", VER_PLATFORM_WIN32_NT, 5, 1};
const Version kWin2003{"Win2003", VER_PLATFORM_WIN32_NT, 5, 2};
const Version kWinVista{"WinVista", VER_PLATFORM_WIN32_NT, 6, 0};

#ifndef QT_SYSTEM_WINDOWS_VERSION
namespace {

const Version *g_version = nullptr;

bool readVersion(OsVersionInfo *out) {
    if (!g_version) return false;
    out->platform = g_version->platform;
    out->major = g_version->major;
    out->minor = g_version->minor;
    return true;
}

}  // namespace
#endif

#ifdef QT_SYSTEM_WINDOWS_VERSION
const Version *TestedVersion(const Version *fallback) {
    OsVersionInfo got{};
    if (!ReadSystemOsVersion(&got)) return fallback;
    for (const Version *v : {&kWin95, &kWin98, &kWinMe, &kWinNt4, &kWin2000, &kWinXp, &kWin2003, &kWinVista}) {
        if (v->platform == got.platform && v->major == got.major && v->minor == got.minor) return v;
    }
    return fallback;
}

// A program of the suites that run under the Windows version that the test
// prefix sets for it (tests/wine/versions.reg): the system answers,
// and a case that asks for another version than the system's fails.
VersionScope::VersionScope(const Version *v) {
    OsVersionInfo got{};
    if (!ReadSystemOsVersion(&got)) {
        ADD_FAILURE() << "the system's version cannot be read";
    } else if (!v) {
        ADD_FAILURE() << "an unreadable version is no system's";
    } else if (got.platform != v->platform || got.major != v->major || got.minor != v->minor) {
        ADD_FAILURE() << "the system reports " << got.platform << " " << got.major << "." << got.minor << ", not "
                      << v->name;
    }
}

VersionScope::~VersionScope() = default;
#else
const Version *TestedVersion(const Version *fallback) { return fallback; }

VersionScope::VersionScope(const Version *v) {
    g_version = v;
    wiztest::EditSystem([&](WizardSystem &s) { s.readOsVersion = readVersion; });
}

VersionScope::~VersionScope() {
    wiztest::EditSystem([&](WizardSystem &s) { s.readOsVersion = nullptr; });
    g_version = nullptr;
}
#endif

bool TrayIconPresent(HWND hwnd) {
    NOTIFYICONDATAA n;
    std::memset(&n, 0, sizeof n);
    n.cbSize = kTrayRecordSize;
    n.hWnd = hwnd;
    n.uID = kTrayIconId;
    n.uFlags = NIF_TIP;
    lstrcpyA(n.szTip, "Quintel DialUp");
    return Shell_NotifyIconA(NIM_MODIFY, &n) != FALSE;
}

void SetEnv(const char *name, const char *value) { SetEnvironmentVariableA(name, value); }

std::vector<std::string> ListViewItems(HWND list) {
    std::vector<std::string> items;
    int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[MAX_PATH] = {0};
        LVITEMA it;
        std::memset(&it, 0, sizeof it);
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        items.push_back(buf);
    }
    return items;
}

FakeRasSandbox::FakeRasSandbox() {
    m_dir = MakeScratchDir("ras");
    SetEnv("FAKERAS_DIR", m_dir.c_str());
}

FakeRasSandbox::~FakeRasSandbox() {
    SetEnv("FAKERAS_DIR", nullptr);
    RemoveTree(m_dir);
}

void FakeRasSandbox::AddEntry(const std::string &name, const std::string &phone) {
    std::string pb = m_dir + "\\phonebook.ini";
    int n = static_cast<int>(GetPrivateProfileIntA("Phonebook", "Count", 0, pb.c_str()));
    std::string s = "Entry" + std::to_string(n);
    WritePrivateProfileStringA(s.c_str(), "Name", name.c_str(), pb.c_str());
    WritePrivateProfileStringA(s.c_str(), "PhoneNumber", phone.c_str(), pb.c_str());
    WritePrivateProfileStringA("Phonebook", "Count", std::to_string(n + 1).c_str(), pb.c_str());
}

void FakeRasSandbox::AddConnection(unsigned long handle, const std::string &entry) {
    std::string cf = m_dir + "\\connections.ini";
    int n = static_cast<int>(GetPrivateProfileIntA("Connections", "Count", 0, cf.c_str()));
    std::string s = "Conn" + std::to_string(n);
    WritePrivateProfileStringA(s.c_str(), "Handle", std::to_string(handle).c_str(), cf.c_str());
    WritePrivateProfileStringA(s.c_str(), "Entry", entry.c_str(), cf.c_str());
    WritePrivateProfileStringA("Connections", "Count", std::to_string(n + 1).c_str(), cf.c_str());
}

void FakeRasSandbox::SetControl(const char *section, const char *key, const std::string &value) {
    WritePrivateProfileStringA(section, key, value.c_str(), (m_dir + "\\control.ini").c_str());
}

std::string FakeRasSandbox::CallLog() const { return ReadFileText(m_dir + "\\calls.log"); }

namespace {
LoaderSetup g_setup;

HMODULE testLoader(const char *name) {
    if (lstrcmpiA(name, "Rasapi32.dll") == 0) {
        if (g_setup.rasapi.empty()) return nullptr;
        return LoadLibraryA((BinDir() + "\\" + g_setup.rasapi).c_str());
    }
    if (lstrcmpiA(name, "Facetry.dll") == 0) {
        if (!g_setup.facetry) return nullptr;
        return LoadLibraryA(FacetryPath(g_setup.facetryFile.c_str()).c_str());
    }
    if (lstrcmpiA(name, "RICHED32.DLL") == 0 && !g_setup.richEdit1) return nullptr;
    if (lstrcmpiA(name, "RICHED20.DLL") == 0 && !g_setup.richEdit2) return nullptr;
    return LoadLibraryA(name);
}
}  // namespace

std::string FacetryPath(const char *file) { return BinDir() + "\\facetry\\" + file; }

void InstallLoader(const LoaderSetup &setup) {
    g_setup = setup;
    wiztest::EditSystem([&](WizardSystem &s) { s.loadModule = testLoader; });
}

void RemoveLoader() { wiztest::EditSystem([&](WizardSystem &s) { s.loadModule = nullptr; }); }

}  // namespace wiztest
