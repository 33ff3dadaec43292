// Internals shared by the SMS AT terminal's sources: the error prefix of
// its commands and the small readers and checks of its answers and
// arguments.
#pragma once

#include <string>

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
// UTF-8 text as hexadecimal UCS-2 (four digits a unit, high byte first);
// empty when the text is empty or does not convert.
std::string utf8ToUcs2Hex(const char *text, int len);
// Whether a line is hexadecimal data, as the PDU line of an answer: an even
// number of hexadecimal digits, at least two, before any trailing blanks or
// quote (which pduLineToTpdu drops too).
bool isHexLine(const char *line, int len);
// Whether a line is none of the answer lines that begin with own or may
// stand without it (the fields of a header, a data line): an unsolicited
// result or another answer ("+CMTI: ...", "^RSSI:5", "*EMRDY: 1"), a text
// of words before a colon, a line of words only ("RING", "SMS Ready") or
// the echo of a command ("AT...").
bool foreignLine(const char *line, int len, const char *own);

}  // namespace sms_te
