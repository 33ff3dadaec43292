// The GSM 7-bit default alphabet of SMS text (main table and extension
// table): conversion between UCS-2 and alphabet codes, and the test whether
// a text can be sent in that alphabet.
//
// UCS-2 text is a sequence of 16-bit units stored high byte first; a count
// below 0 means the text ends at its first 0x0000 unit. Alphabet codes are
// one byte per septet value (0x00-0x7F) before packing; an extension
// character takes the escape 0x1B and its extension code.
#pragma once

// 1 when every unit of text is in the extension table or the main table
// (position 0x1B excluded), with the septets the text needs stored through
// septets when it is not null (2 per extension character, 1 per other).
// 0 at the first unit found in neither; nothing is stored then.
int SmsAlph_isGsm(const unsigned char *text, int count, int *septets);

// Writes the alphabet codes of text into out (size bytes), always ended by
// a 0 byte; a unit in neither table becomes "?". Returns the code bytes
// written, the 0 byte not counted.
int SmsAlph_fromUcs2(const unsigned char *text, int count, unsigned char *out, int size);

// Converts length alphabet codes into UCS-2 units in out (room for size
// units), always ended by a 0x0000 unit. Returns the units written, the
// terminating unit not counted.
int SmsAlph_toUcs2(const unsigned char *codes, int length, unsigned char *out, int size);
