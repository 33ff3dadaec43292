// The wizard's layer over the remote-access phone book: the record sizes
// by Windows version, the stateless wrapper CRasBook over the RasApi table,
// and the operations that create, test and delete the wizard's dial-up
// entries. Only the system's default phone book is used: every call passes
// no phone-book path.
#pragma once

#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <cstddef>
#include <string>
#include <vector>

// The sizes that go into dwSize of each remote-access record, and the
// sizes of the buffers handed to the system.
struct RasRecordSizes {
    DWORD entry;             // RASENTRY
    DWORD dialParamsCreate;  // RASDIALPARAMS stored with a new entry
    DWORD dialParamsDial;    // RASDIALPARAMS when dialling
    DWORD dialExtensions;    // RASDIALEXTENSIONS
    DWORD entryName;         // RASENTRYNAME
    DWORD conn;              // RASCONN
    DWORD stats;             // RAS_STATS; 0 on 98/ME, where the call is absent
};

// The RASENTRY size of a Windows version code: 2088 on 2000, 1768 on 98,
// ME, NT 4.0, XP and Server 2003, 1672 on 95 and on anything else.
DWORD RasEntrySizeOf(int versionCode);
// Every record size for a version code and the 98/ME test (pure).
RasRecordSizes RasRecordSizesOf(int versionCode, bool win98OrMe);
// The record sizes of the running system.
RasRecordSizes CurrentRasRecordSizes();

// The process-wide RASENTRY size, set by every CRasBook construction.
extern DWORD g_dwRasEntrySize;

// One active connection as the system lists it.
struct RasActiveConnection {
    HRASCONN handle;
    std::string entryName;
};

// What the phone book holds for one entry (the fields the wizard writes).
struct RasEntryInfo {
    std::string localPhoneNumber;
    std::string deviceType;
    std::string deviceName;
    DWORD options = 0;
    DWORD netProtocols = 0;
    DWORD framingProtocol = 0;
};

// A wrapper without data members over RasApi. Constructing one sets the
// process-wide RASENTRY size for the running Windows version. Each call
// forwards to one entry of RasApi and returns the system's result code
// unchanged (0 is success); an entry point that is not bound answers
// ERROR_CALL_NOT_IMPLEMENTED.
class CRasBook {
public:
    CRasBook();
    ~CRasBook();

    DWORD SetEntryDialParams(LPCSTR phoneBook, LPRASDIALPARAMSA params, BOOL removePassword);
    DWORD SetEntryProperties(LPCSTR phoneBook, LPCSTR entryName, LPRASENTRYA entry, DWORD entrySize,
                             LPBYTE deviceInfo, DWORD deviceInfoSize);
    DWORD GetEntryProperties(LPCSTR phoneBook, LPCSTR entryName, LPRASENTRYA entry, LPDWORD entrySize,
                             LPBYTE deviceInfo, LPDWORD deviceInfoSize);
    DWORD DeleteEntry(LPCSTR phoneBook, LPCSTR entryName);
    // The system's properties dialog of an entry, owned by a window.
    DWORD EditEntry(HWND owner, LPCSTR phoneBook, LPCSTR entryName);

    // Reads an entry of the default phone book with the RASENTRY size of
    // the running system.
    DWORD ReadEntry(LPCSTR entryName, RasEntryInfo *info);
    // The names of the default phone book's entries, with the RASENTRYNAME
    // size of the running system; a buffer that is too small is grown to
    // the size that the system reports and the call made once more.
    DWORD EnumEntries(std::vector<std::string> *names);
    // The active connections, with the RASCONN size of the running system,
    // grown like EnumEntries. ERROR_CALL_NOT_IMPLEMENTED when the system
    // has no connection enumeration.
    DWORD EnumConnections(std::vector<RasActiveConnection> *connections);
};

// The subsystem's test for the existence of an entry: 183
// (ERROR_ALREADY_EXISTS) when an entry of that name exists, 0 when the
// name is free and valid, any other code when the name cannot be used or
// the phone book cannot be read.
DWORD ValidateRasEntryName(LPCSTR phoneBook, LPCSTR entryName);
DWORD ValidateRasEntryName(LPCSTR entryName);

// Writes a modem entry of the default phone book and its dial parameters.
// When the entry cannot be written, the resume record and the autostart
// value are stored and WM_NEED_RESTART is sent to the main window (the
// call waits for its handler); the dial parameters are stored in every
// case. TRUE when the entry was written.
BOOL CreateRasEntry(LPCSTR entryName, LPCSTR dialNumber, LPCSTR userName, LPCSTR password, LPCSTR deviceType,
                    LPCSTR deviceName, BOOL useRemoteDefaultGateway, BOOL removePassword);

// Deletes an entry from the default phone book; the system's result code.
DWORD DeleteRasEntry(LPCSTR entryName);
