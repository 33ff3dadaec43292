// Reads of a plug-in's INI profile files. On Windows these are the system's
// INI-profile functions (which also resolve a relative path); elsewhere the
// file is read from the path as given (relative to the current folder) and
// answered by IniText_* in the same way.
#pragma once

// One key: as GetPrivateProfileStringA (section, key, default, buffer, size,
// file). A missing file gives the default.
int Profile_getString(const char *section, const char *key, const char *def, char *buf, int size,
                      const char *path);

// A whole section: as GetPrivateProfileSectionA (section, buffer, size, file).
int Profile_getSection(const char *section, char *buf, int size, const char *path);
