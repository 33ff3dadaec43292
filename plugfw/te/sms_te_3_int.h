// Internals shared by the SMS AT terminal's sources: the error prefix of
// its commands and the small readers and checks of its answers and
// arguments.
#pragma once

#include "hubkit/at_cursor.h"

namespace sms_te {

extern const char kCms[];  // prefix of the phone's SMS error answers

// Decimal value of a run of digits (at most 9 are taken); -1 when text
// does not begin with a digit.
int decimal(const char *text);
// A cursor over an answer text with the AT answer lexer's separators, for
// token reads.
void atTokens(AtCursor *c, const char *text, int len);
// Hexadecimal UCS-2 text (four digits a unit, high byte first) as UTF-8
// into out (size bytes with the terminating zero): the UTF-8 length, or
// HK_ERR_MALFORMED when the text is no such hexadecimal text.
int ucs2HexToUtf8(const char *hex, int len, char *out, int size);
// Whether a service-centre number decoded from UCS-2 holds only the
// characters of a dialling number.
bool isDialString(const char *text);
// A text that goes inside a quoted command argument: no quote, no control
// character (which would end or change the command).
bool safeArgument(const char *text);

}  // namespace sms_te
