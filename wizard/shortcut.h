// The desktop shortcut of a dial-up entry: a shell link file named after
// the entry with the extension ".lnk" in the user's desktop directory,
// whose target is the entry's item in the system folder that lists the
// dial-up connections (Network Connections on the NT family, Dial-Up
// Networking on Windows 98/ME).
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

// Makes the shortcut of an entry: on Windows 98/ME through
// CreateShortcut9x, elsewhere through the Network Connections folder,
// which posts WM_CREATE_STEP to the main window twice on the way. Returns
// the result of the last platform call: success once the link was saved;
// 1 when the desktop path was not found or the path would be too long.
HRESULT CreateConnectionShortcut(LPCSTR entryName);

// Deletes the desktop shortcut file of an entry, named by the same rule;
// a missing file, a missing desktop directory or a path that would be too
// long is left alone and nothing is reported.
void DeleteDesktopShortcut(LPCSTR entryName);

// Windows 98/ME: forms the shortcut path on the desktop and calls
// CreateDunShortcut. Returns 0.
int CreateShortcut9x(LPCSTR entryName);
// Windows 98/ME: saves a link to the Dial-Up Networking item of the entry
// under the path (".lnk" appended unless the path ends in it, in any
// letter case). TRUE when the link was saved.
BOOL CreateDunShortcut(LPCSTR entryName, LPCSTR shortcutPath);
// The full item-ID list of the Dial-Up Networking item whose name equals
// the entry name, letter case ignored, or null. Freed by the caller with
// the allocator.
LPITEMIDLIST FindDunItem(LPCSTR entryName, IMalloc *alloc);
// The item-ID list of the Dial-Up Networking folder (My Computer, then
// Dial-Up Networking), parsed with the desktop folder, or null.
LPITEMIDLIST GetDunFolderPidl(IShellFolder *desktop);

// An item's display name as ANSI text, cut to the buffer size; FALSE when
// the folder gives no name. A wide name's buffer is freed with the shell
// allocator.
BOOL StrRetToAnsi(IShellFolder *folder, LPCITEMIDLIST item, DWORD nameFlags, char *buffer, UINT bufferSize);

// Item-ID lists.
// The item after the first, or null for no list, an item of count 0 or
// when the next one is the terminator.
LPITEMIDLIST PidlNext(LPCITEMIDLIST list);
// The sum of the item counts plus 2 for the terminator; 0 for no list.
UINT PidlSize(LPCITEMIDLIST list);
// The first list without its terminator followed by the second, in a new
// zero-filled block of the allocator (null when that fails). When either
// list is missing the first is returned itself, which the caller must not
// free twice.
LPITEMIDLIST PidlConcat(LPCITEMIDLIST first, LPCITEMIDLIST second, IMalloc *alloc);
// A zero-filled block of the allocator, or null.
void *PidlAllocZeroed(IMalloc *alloc, UINT size);

// The Network Connections folder (the special folder CSIDL_CONNECTIONS); a
// list of the shell allocator or null.
LPITEMIDLIST GetNetworkConnectionsPidl();
