#include "ras_book.h"

#include "os_version.h"
#include "ras_api.h"
#include "registry_state.h"
#include "wizard_messages.h"
#include "wizard_system.h"

#include <cstdlib>
#include <cstring>

DWORD g_dwRasEntrySize = 1768;

namespace {

// The fields that an entry gets lie inside the smallest RASENTRY layout,
// so every size places them at the same position.
static_assert(offsetof(RASENTRYA, szDeviceName) + sizeof(static_cast<RASENTRYA *>(nullptr)->szDeviceName) <= 1672,
              "written fields inside the smallest entry record");
static_assert(sizeof(RASDIALPARAMSA) == 1060, "dial parameters of the NT layout");
static_assert(offsetof(RASENTRYNAMEA, szEntryName) == 4, "entry name after dwSize");
static_assert(offsetof(RASCONNA, szEntryName) == 8, "32-bit connection record");

void copyField(char *dst, std::size_t cap, LPCSTR src) {
    if (src) lstrcpynA(dst, src, static_cast<int>(cap));
}

// An owned block of the entry record; freed at most once.
struct EntryBlock {
    void *block = nullptr;
    ~EntryBlock() { release(); }
    void release() {
        std::free(block);
        block = nullptr;
    }
};

// Enumerates records of one size into a buffer that grows once to the
// size that the system reports.
template <typename Call>
DWORD enumRecords(DWORD recordSize, std::vector<BYTE> *buf, DWORD *count, Call call) {
    buf->assign(recordSize, 0);
    *reinterpret_cast<DWORD *>(buf->data()) = recordSize;
    DWORD size = recordSize;
    *count = 0;
    DWORD r = call(buf->data(), &size, count);
    if (r == ERROR_BUFFER_TOO_SMALL && size > recordSize) {
        buf->assign(size, 0);
        *reinterpret_cast<DWORD *>(buf->data()) = recordSize;
        *count = 0;
        r = call(buf->data(), &size, count);
    }
    if (r != 0) {
        *count = 0;
        return r;
    }
    // Never read past the buffer, whatever the count says.
    DWORD fit = static_cast<DWORD>(buf->size() / recordSize);
    if (*count > fit) *count = fit;
    return 0;
}

std::string fieldText(const BYTE *p, std::size_t cap) {
    std::size_t n = 0;
    while (n < cap && p[n]) ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

}  // namespace

DWORD RasEntrySizeOf(int versionCode) {
    switch (versionCode) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        return 1768;
    case 4:
        return 2088;
    default:
        return 1672;
    }
}

RasRecordSizes RasRecordSizesOf(int versionCode, bool win98OrMe) {
    RasRecordSizes s;
    s.entry = RasEntrySizeOf(versionCode);
    s.dialParamsCreate = 1060;
    if (win98OrMe) {
        s.dialParamsDial = 1052;
        s.dialExtensions = 16;
        s.entryName = 264;
        s.conn = 268;
        s.stats = 0;
    } else {
        s.dialParamsDial = 1060;
        s.dialExtensions = 28;
        s.entryName = 532;
        s.conn = versionCode == 3 || versionCode == 4 ? 692 : 704;
        s.stats = 60;
    }
    return s;
}

RasRecordSizes CurrentRasRecordSizes() { return RasRecordSizesOf(GetOsVersionCode(), IsWin98OrMe()); }

CRasBook::CRasBook() { g_dwRasEntrySize = RasEntrySizeOf(GetOsVersionCode()); }

CRasBook::~CRasBook() {}

DWORD CRasBook::SetEntryDialParams(LPCSTR phoneBook, LPRASDIALPARAMSA params, BOOL removePassword) {
    if (!RasApi.RasSetEntryDialParamsA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasSetEntryDialParamsA(phoneBook, params, removePassword);
}

DWORD CRasBook::SetEntryProperties(LPCSTR phoneBook, LPCSTR entryName, LPRASENTRYA entry, DWORD entrySize,
                                   LPBYTE deviceInfo, DWORD deviceInfoSize) {
    if (!RasApi.RasSetEntryPropertiesA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasSetEntryPropertiesA(phoneBook, entryName, entry, entrySize, deviceInfo, deviceInfoSize);
}

DWORD CRasBook::GetEntryProperties(LPCSTR phoneBook, LPCSTR entryName, LPRASENTRYA entry, LPDWORD entrySize,
                                   LPBYTE deviceInfo, LPDWORD deviceInfoSize) {
    if (!RasApi.RasGetEntryPropertiesA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasGetEntryPropertiesA(phoneBook, entryName, entry, entrySize, deviceInfo, deviceInfoSize);
}

DWORD CRasBook::DeleteEntry(LPCSTR phoneBook, LPCSTR entryName) {
    if (!RasApi.RasDeleteEntryA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasDeleteEntryA(phoneBook, entryName);
}

DWORD CRasBook::EditEntry(HWND owner, LPCSTR phoneBook, LPCSTR entryName) {
    if (!RasApi.RasEditPhonebookEntryA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasEditPhonebookEntryA(owner, phoneBook, entryName);
}

DWORD CRasBook::ReadEntry(LPCSTR entryName, RasEntryInfo *info) {
    DWORD recordSize = g_dwRasEntrySize;
    std::vector<BYTE> buf(recordSize > sizeof(RASENTRYA) ? recordSize : sizeof(RASENTRYA), 0);
    auto *e = reinterpret_cast<RASENTRYA *>(buf.data());
    e->dwSize = recordSize;
    DWORD size = recordSize;
    DWORD r = GetEntryProperties(nullptr, entryName, e, &size, nullptr, nullptr);
    if (r != 0) return r;
    info->localPhoneNumber =
        fieldText(reinterpret_cast<const BYTE *>(e->szLocalPhoneNumber), sizeof e->szLocalPhoneNumber);
    info->deviceType = fieldText(reinterpret_cast<const BYTE *>(e->szDeviceType), sizeof e->szDeviceType);
    info->deviceName = fieldText(reinterpret_cast<const BYTE *>(e->szDeviceName), sizeof e->szDeviceName);
    info->options = e->dwfOptions;
    info->netProtocols = e->dwfNetProtocols;
    info->framingProtocol = e->dwFramingProtocol;
    return 0;
}

DWORD CRasBook::EnumEntries(std::vector<std::string> *names) {
    names->clear();
    if (!RasApi.RasEnumEntriesA) return ERROR_CALL_NOT_IMPLEMENTED;
    DWORD rec = CurrentRasRecordSizes().entryName;
    std::vector<BYTE> buf;
    DWORD count = 0;
    DWORD r = enumRecords(rec, &buf, &count, [](BYTE *p, DWORD *size, DWORD *n) {
        return RasApi.RasEnumEntriesA(nullptr, nullptr, reinterpret_cast<LPRASENTRYNAMEA>(p), size, n);
    });
    for (DWORD i = 0; i < count; ++i) names->push_back(fieldText(buf.data() + i * rec + 4, RAS_MaxEntryName + 1));
    return r;
}

DWORD CRasBook::EnumConnections(std::vector<RasActiveConnection> *connections) {
    connections->clear();
    if (!RasApi.RasEnumConnectionsA) return ERROR_CALL_NOT_IMPLEMENTED;
    DWORD rec = CurrentRasRecordSizes().conn;
    std::vector<BYTE> buf;
    DWORD count = 0;
    DWORD r = enumRecords(rec, &buf, &count, [](BYTE *p, DWORD *size, DWORD *n) {
        return RasApi.RasEnumConnectionsA(reinterpret_cast<LPRASCONNA>(p), size, n);
    });
    for (DWORD i = 0; i < count; ++i) {
        const BYTE *p = buf.data() + i * rec;
        RasActiveConnection c;
        std::memcpy(&c.handle, p + 4, sizeof c.handle);
        c.entryName = fieldText(p + 8, RAS_MaxEntryName + 1);
        connections->push_back(c);
    }
    return r;
}

DWORD ValidateRasEntryName(LPCSTR phoneBook, LPCSTR entryName) {
    if (!RasApi.RasValidateEntryNameA) return ERROR_CALL_NOT_IMPLEMENTED;
    return RasApi.RasValidateEntryNameA(phoneBook, entryName);
}

DWORD ValidateRasEntryName(LPCSTR entryName) { return ValidateRasEntryName(nullptr, entryName); }

BOOL CreateRasEntry(LPCSTR entryName, LPCSTR dialNumber, LPCSTR userName, LPCSTR password, LPCSTR deviceType,
                    LPCSTR deviceName, BOOL useRemoteDefaultGateway, BOOL removePassword) {
    EntryBlock entryBlock;
    try {
        CRasBook book;
        const DWORD entrySize = g_dwRasEntrySize;
        // The block is at least one whole RASENTRY of this build so that the
        // record is addressed safely; the system is told the chosen size.
        const std::size_t blockSize = entrySize > sizeof(RASENTRYA) ? entrySize : sizeof(RASENTRYA);
        entryBlock.block = WizardSystem_get().allocRasEntry(blockSize);
        if (!entryBlock.block) return FALSE;
        std::memset(entryBlock.block, 0, blockSize);
        auto *e = static_cast<RASENTRYA *>(entryBlock.block);
        e->dwSize = entrySize;
        e->dwfOptions = RASEO_ModemLights;
        if (useRemoteDefaultGateway) e->dwfOptions |= RASEO_RemoteDefaultGateway;
        e->dwfOptions &= ~static_cast<DWORD>(RASEO_UseCountryAndAreaCodes);
        e->dwfOptions |= RASEO_PreviewUserPw | RASEO_ShowDialingProgress;
        e->dwfNetProtocols = RASNP_Ip;
        e->dwFramingProtocol = RASFP_Ppp;
        copyField(e->szLocalPhoneNumber, sizeof e->szLocalPhoneNumber, dialNumber);
        copyField(e->szDeviceType, sizeof e->szDeviceType, deviceType);
        copyField(e->szDeviceName, sizeof e->szDeviceName, deviceName);

        DWORD written = book.SetEntryProperties(nullptr, entryName, e, entrySize, nullptr, 0);
        if (written != 0) {
            TraceMsg("RasSetEntryProperties", written);
            // The entry can only be completed after a restart: keep the
            // form and the autostart command, then ask the main window.
            SaveWizardSettings();
            SetAutoStart();
            entryBlock.release();
            ::SendMessageA(AppMainWindowHandle(), WM_NEED_RESTART, 0, 0);
        }

        RASDIALPARAMSA params;
        std::memset(&params, 0, sizeof params);
        params.dwSize = 1060;
        copyField(params.szEntryName, sizeof params.szEntryName, entryName);
        copyField(params.szUserName, sizeof params.szUserName, userName);
        copyField(params.szPassword, sizeof params.szPassword, password);
        book.SetEntryDialParams(nullptr, &params, removePassword);
        SecureZeroMemory(&params, sizeof params);

        return written == 0 ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

DWORD DeleteRasEntry(LPCSTR entryName) {
    CRasBook book;
    return book.DeleteEntry(nullptr, entryName);
}
