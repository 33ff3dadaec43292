// Reading INI-style profile text the way the Windows INI-profile functions
// read a profile file: sections and keys compared ignoring case (the names
// asked for are trimmed, the file's section names are not), blanks around
// key names and values dropped, a value in matching single or double quotes
// given without them, lines beginning with ';' ignored, the first matching
// section and key winning, results cut to the caller's buffer. Lines end at
// LF or CR; a UTF-8 byte order mark at the start is skipped.
#pragma once

#include <cstddef>

// Like GetPrivateProfileStringA: copies the value of key in section, or the
// default (blanks at its end dropped; null: empty) when the key is missing or
// has no "=", into buf, cut to size - 1 characters. Returns the number of
// characters copied.
int IniText_getString(const char *text, size_t textLen, const char *section, const char *key, const char *def,
                      char *buf, int size);

// Like GetPrivateProfileSectionA: the lines of the section as "key=value"
// strings, each ended by a zero, the list ended by one more zero. Returns the
// characters copied without the final zero; when the buffer is too small the
// last string is cut, ended by two zeros, and the result is size - 2.
int IniText_getSection(const char *text, size_t textLen, const char *section, char *buf, int size);
