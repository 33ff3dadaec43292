#include "shortcut.h"

#include "os_version.h"
#include "wizard_messages.h"
#include "wizard_system.h"

#include <cstring>

namespace {

const char kLinkExt[] = ".lnk";
const UINT kPathMax = MAX_PATH;  // 260 with the terminator
const DWORD kEnumNonFolders = SHCONTF_NONFOLDERS | SHCONTF_INIT_ON_FIRST_NEXT;  // 0x140
const DWORD kEnumAll = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;                    // 0x60
const wchar_t kDunFolderName[] =
    L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{992CFFA0-F557-101A-88EC-00DD010CCC48}";

template <typename T>
void release(T *&p) {
    if (p) p->Release();
    p = nullptr;
}

void freeList(IMalloc *alloc, LPITEMIDLIST &list) {
    if (list && alloc) alloc->Free(list);
    list = nullptr;
}

void postStep() { ::PostMessageA(AppMainWindowHandle(), WM_CREATE_STEP, 0, 0); }

bool endsWithLinkExt(const char *path) {
    size_t n = std::strlen(path);
    return n >= 4 && lstrcmpiA(path + n - 4, kLinkExt) == 0;
}

// The shortcut file of an entry: the desktop directory (not created when
// missing), a backslash, the entry name and ".lnk", at most 259 characters. False
// when the desktop directory is not found or the path would be longer.
bool desktopShortcutPath(LPCSTR entryName, char (&path)[kPathMax]) {
    path[0] = '\0';
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return false;
    size_t dirLen = std::strlen(path);
    if (dirLen + 1 + std::strlen(entryName) + 4 >= kPathMax) return false;
    lstrcatA(path, "\\");
    lstrcatA(path, entryName);
    lstrcatA(path, kLinkExt);
    return true;
}

// The Network Connections path of every system but Windows 98/ME.
HRESULT createNetworkConnectionsShortcut(LPCSTR entryName) {
    HRESULT init = CoInitialize(nullptr);
    IMalloc *alloc = nullptr;
    IShellLinkA *link = nullptr;
    IShellFolder *desktop = nullptr;
    IShellFolder *folder = nullptr;
    IEnumIDList *items = nullptr;
    IPersistFile *file = nullptr;
    LPITEMIDLIST folderList = nullptr;
    LPITEMIDLIST item = nullptr;
    HRESULT hr;

    do {
        hr = SHGetMalloc(&alloc);
        if (FAILED(hr)) break;
        if (!alloc) {
            hr = E_FAIL;
            break;
        }
        hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void **>(&link));
        if (FAILED(hr)) break;
        hr = SHGetDesktopFolder(&desktop);
        if (FAILED(hr)) break;

        postStep();

        char path[kPathMax] = {0};
        if (!desktopShortcutPath(entryName, path)) {
            hr = 1;
            break;
        }
        WCHAR widePath[kPathMax] = {0};
        MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, kPathMax);

        folderList = WizardSystem_get().connectionFolders.networkConnections();
        if (!folderList) {
            hr = E_FAIL;
            break;
        }
        hr = desktop->BindToObject(folderList, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder));
        if (FAILED(hr)) break;
        if (!folder) {
            hr = E_FAIL;
            break;
        }
        hr = folder->EnumObjects(nullptr, kEnumNonFolders, &items);
        if (FAILED(hr)) break;
        if (!items) {
            hr = E_FAIL;
            break;
        }

        postStep();

        ULONG fetched = 0;
        while ((hr = items->Next(1, &item, &fetched)) == S_OK && fetched == 1) {
            char name[kPathMax] = {0};
            if (!StrRetToAnsi(folder, item, SHGDN_NORMAL, name, sizeof name) || std::strcmp(name, entryName) != 0) {
                freeList(alloc, item);
                continue;
            }
            LPITEMIDLIST full = PidlConcat(folderList, item, alloc);
            if (!full) {
                hr = E_OUTOFMEMORY;
            } else {
                hr = link->SetIDList(full);
                if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file));
                if (SUCCEEDED(hr)) hr = file->Save(widePath, TRUE);
                if (full != folderList) alloc->Free(full);
            }
            freeList(alloc, item);
            break;
        }
    } while (false);

    release(file);
    release(link);
    release(items);
    release(folder);
    freeList(alloc, item);
    freeList(alloc, folderList);
    release(alloc);
    release(desktop);
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

}  // namespace

LPITEMIDLIST GetNetworkConnectionsPidl() {
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_CONNECTIONS, &pidl))) return nullptr;
    return pidl;
}

LPITEMIDLIST PidlNext(LPCITEMIDLIST list) {
    if (!list || list->mkid.cb == 0) return nullptr;
    BYTE *bytes = reinterpret_cast<BYTE *>(const_cast<LPITEMIDLIST>(list));
    auto next = reinterpret_cast<LPITEMIDLIST>(bytes + list->mkid.cb);
    return next->mkid.cb == 0 ? nullptr : next;
}

UINT PidlSize(LPCITEMIDLIST list) {
    if (!list) return 0;
    UINT size = 0;
    auto p = reinterpret_cast<const BYTE *>(list);
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p + size, sizeof cb);
        if (cb == 0) break;
        size += cb;
    }
    return size + 2;
}

void *PidlAllocZeroed(IMalloc *alloc, UINT size) {
    if (!alloc) return nullptr;
    void *block = alloc->Alloc(size);
    if (block) std::memset(block, 0, size);
    return block;
}

LPITEMIDLIST PidlConcat(LPCITEMIDLIST first, LPCITEMIDLIST second, IMalloc *alloc) {
    if (!first || !second) return const_cast<LPITEMIDLIST>(first);
    UINT firstSize = PidlSize(first) - 2;
    UINT secondSize = PidlSize(second);
    auto block = static_cast<BYTE *>(PidlAllocZeroed(alloc, firstSize + secondSize));
    if (!block) return nullptr;
    std::memcpy(block, first, firstSize);
    std::memcpy(block + firstSize, second, secondSize);
    return reinterpret_cast<LPITEMIDLIST>(block);
}

BOOL StrRetToAnsi(IShellFolder *folder, LPCITEMIDLIST item, DWORD nameFlags, char *buffer, UINT bufferSize) {
    if (!folder || !buffer || bufferSize == 0) return FALSE;
    STRRET name;
    std::memset(&name, 0, sizeof name);
    if (FAILED(folder->GetDisplayNameOf(item, nameFlags, &name))) return FALSE;
    buffer[0] = 0;
    switch (name.uType) {
    case STRRET_WSTR:
        if (name.pOleStr) {
            if (!WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, buffer, static_cast<int>(bufferSize), nullptr,
                                     nullptr))
                buffer[bufferSize - 1] = 0;
            IMalloc *alloc = nullptr;
            if (SUCCEEDED(SHGetMalloc(&alloc)) && alloc) {
                alloc->Free(name.pOleStr);
                alloc->Release();
            }
        }
        break;
    case STRRET_OFFSET:
        lstrcpynA(buffer, reinterpret_cast<const char *>(item) + name.uOffset, static_cast<int>(bufferSize));
        break;
    case STRRET_CSTR:
        lstrcpynA(buffer, name.cStr, static_cast<int>(bufferSize));
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

LPITEMIDLIST GetDunFolderPidl(IShellFolder *desktop) {
    if (!desktop) return nullptr;
    WCHAR displayName[sizeof kDunFolderName / sizeof kDunFolderName[0]];
    std::memcpy(displayName, kDunFolderName, sizeof displayName);
    ULONG eaten = 0;
    LPITEMIDLIST list = nullptr;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, displayName, &eaten, &list, nullptr))) return nullptr;
    return list;
}

LPITEMIDLIST FindDunItem(LPCSTR entryName, IMalloc *alloc) {
    if (!entryName || !alloc) return nullptr;
    IShellFolder *desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
    LPITEMIDLIST dunList = WizardSystem_get().connectionFolders.dialUpNetworking(desktop);
    IShellFolder *folder = nullptr;
    IEnumIDList *items = nullptr;
    LPITEMIDLIST found = nullptr;
    if (dunList &&
        SUCCEEDED(desktop->BindToObject(dunList, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder))) &&
        folder && SUCCEEDED(folder->EnumObjects(nullptr, kEnumAll, &items)) && items) {
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            char name[kPathMax] = {0};
            bool match = StrRetToAnsi(folder, item, SHGDN_NORMAL, name, sizeof name) && lstrcmpiA(name, entryName) == 0;
            if (match) found = PidlConcat(dunList, item, alloc);
            freeList(alloc, item);
            if (match) break;
        }
    }
    release(items);
    release(folder);
    release(desktop);
    if (found != dunList) freeList(alloc, dunList);
    return found;
}

BOOL CreateDunShortcut(LPCSTR entryName, LPCSTR shortcutPath) {
    if (!entryName || !shortcutPath) return FALSE;
    IMalloc *alloc = nullptr;
    if (FAILED(SHGetMalloc(&alloc)) || !alloc) return FALSE;
    LPITEMIDLIST target = FindDunItem(entryName, alloc);
    if (!target) {
        alloc->Release();
        return FALSE;
    }
    HRESULT init = CoInitialize(nullptr);
    IShellLinkA *link = nullptr;
    IPersistFile *file = nullptr;
    BOOL saved = FALSE;
    char path[kPathMax] = {0};
    size_t len = std::strlen(shortcutPath);
    bool addExt = !endsWithLinkExt(shortcutPath);
    if (len + (addExt ? 4 : 0) < kPathMax &&
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link))) &&
        SUCCEEDED(link->SetIDList(target)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        lstrcpynA(path, shortcutPath, kPathMax);
        if (addExt) lstrcatA(path, kLinkExt);
        WCHAR widePath[kPathMax] = {0};
        MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, kPathMax);
        saved = SUCCEEDED(file->Save(widePath, TRUE)) ? TRUE : FALSE;
    }
    release(file);
    release(link);
    alloc->Free(target);
    alloc->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return saved;
}

int CreateShortcut9x(LPCSTR entryName) {
    if (!entryName) return 0;
    IMalloc *alloc = nullptr;
    if (FAILED(SHGetMalloc(&alloc)) || !alloc) return 0;
    LPITEMIDLIST desktopList = nullptr;
    char path[kPathMax] = {0};
    bool havePath = SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &desktopList)) &&
                    desktopList && SHGetPathFromIDListA(desktopList, path);
    freeList(alloc, desktopList);
    alloc->Release();
    if (!havePath) return 0;
    if (std::strlen(path) + 1 + std::strlen(entryName) + 4 >= kPathMax) return 0;
    lstrcatA(path, "\\");
    lstrcatA(path, entryName);
    CreateDunShortcut(entryName, path);
    return 0;
}

HRESULT CreateConnectionShortcut(LPCSTR entryName) {
    if (!entryName) return E_INVALIDARG;
    if (IsWin98OrMe()) return CreateShortcut9x(entryName);
    return createNetworkConnectionsShortcut(entryName);
}

void DeleteDesktopShortcut(LPCSTR entryName) {
    char path[kPathMax] = {0};
    if (!entryName || !desktopShortcutPath(entryName, path)) return;
    ::DeleteFileA(path);
}
