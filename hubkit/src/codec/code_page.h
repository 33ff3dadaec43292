// Code pages of the codecs: UTF-8 checks, the single-byte sets that phones
// and PCs write (ISO-8859-1, Windows-1252) into UTF-8, and the ANSI code page.
#pragma once

#include <string>

namespace hk::codec {

// true when bytes are valid UTF-8 (no overlong forms, no surrogates).
bool isUtf8(const std::string &bytes);
// The code point of a Windows-1252 byte (the unassigned ones keep their
// value, as Windows converts them).
unsigned cp1252ToUnicode(unsigned char b);
// Single-byte text into UTF-8.
std::string cp1252ToUtf8(const std::string &bytes);
std::string latin1ToUtf8(const std::string &bytes);
// Copies at most size - 1 bytes of UTF-8 into dst, cut only between
// characters, and terminates it. The length.
int copyUtf8(const std::string &text, char *dst, int size);
// UTF-16 units and UTF-8, through the base library's UCS-2 conversions.
std::string unitsToUtf8(const std::u16string &units);
std::u16string utf8ToUnits(const char *src);

}  // namespace hk::codec
