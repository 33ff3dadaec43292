// The AT syntax of the terminal: how bytes become lines, which line is the
// echo of the command just sent, which lines are final results, and the
// error number of a failure. Pure: no link, no clock.
//
// Line assembly lives here only, one LineAsm per reader of lines:
//  - the terminal's answers (feedAnswerLine): CR LF, or CR or LF outside
//    quotes, ends a line;
//  - the line readers of their own (feedReaderLine): CR LF ends a line.
// A rule of how a line ends goes into the feed function of its syntax; the
// state word of LineAsm holds where the assembly stands between bytes.
#pragma once

#include "hubkit/at_te.h"

namespace hk::at {

struct LineAsm {
    char text[AT_TE_LINE_SIZE];  // the line so far (terminated by the reader
                                 // syntax; the answer syntax copies it out)
    int len;
    int state;                   // the syntax's position between bytes

    void reset() {
        len = 0;
        state = 0;
        text[0] = '\0';
    }
    // Appends c, keeping the text terminated: 0, or HK_ERR_NO_ROOM when full.
    int append(int c);
};

// The terminal's answer lines: a line ends at CR LF, and outside quotes at
// a CR or LF of its own; inside a quoted field a lone LF, or a CR not
// followed by LF, is part of the field (phones that store control bytes in
// a number or name give them back raw). Empty lines and NUL bytes are
// dropped; a line longer than the buffer is cut. Feeds one byte:
// the length of the line that c completes, copied into out (room for
// AT_TE_LINE_SIZE bytes, terminated), or 0.
int feedAnswerLine(LineAsm &a, int c, char *out);

// The line readers' lines (the AT link client's): a line ends at CR LF; CR
// LF before a line is skipped; a CR followed by another character drops
// the line so far unless keepPartial (that CR itself is dropped) and the
// character begins the line again; every other byte, LF and NUL included,
// belongs to the line (cut at the buffer). Feeds one byte: 1 when c
// completes the line in a.text, else 0.
int feedReaderLine(LineAsm &a, int c, bool keepPartial);

// The echo of the last command sent: the line that repeats it (ignoring
// case and trailing blanks) is dropped once.
struct Echo {
    char command[AT_TE_MAX_CMD + 3];  // "AT" + the command, terminated
    int expected;

    // Awaits the echo of text (n characters, "AT" included).
    void expect(const char *text, int n);
    // True when line is the awaited echo; it is then awaited no longer.
    bool take(const char *line);
};

enum class Final { None, Ok, Fail };

// Whether line is a final result: OK and CONNECT succeed; ERROR, +CME
// ERROR, +CMS ERROR, a line of the error prefix holding "ERROR", NO
// CARRIER, BUSY, NO ANSWER and NO DIALTONE fail, with the error number
// (errorNumber) stored for +CME/+CMS and prefix lines, -1 otherwise.
Final classifyFinal(const char *line, const char *errPrefix, int *number);

// The decimal number after the last ':' of line, blanks around it allowed,
// up to 1000000; -1 for anything else.
int errorNumber(const char *line);

}  // namespace hk::at
