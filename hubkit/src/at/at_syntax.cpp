// The AT syntax: line assembly, echo, final results, error numbers.
#include "at/at_syntax.h"

#include <cstring>

#include "hubkit/at_cursor.h"
#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"
#include "hubkit/str_util.h"

namespace hk::at {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int kMaxErrorNumber = 1000000;

// Where a reader line stands between bytes.
enum ReaderState { kLineStart = 0, kCrBeforeLine, kInLine, kCrInLine };

}  // namespace

int LineAsm::append(int c) {
    if (len >= AT_TE_LINE_SIZE - 1) return HK_ERR_NO_ROOM;
    text[len++] = static_cast<char>(c);
    text[len] = '\0';
    return 0;
}

namespace {

// The answer syntax's position between bytes (LineAsm::state).
enum : int { kQuoted = 1, kCrInQuotes = 2 };

void keepAnswerByte(LineAsm &a, int c) {
    if (c != 0 && a.len < AT_TE_LINE_SIZE - 1) a.text[a.len++] = static_cast<char>(c);
}

}  // namespace

int feedAnswerLine(LineAsm &a, int c, char *out) {
    bool crLf = false;
    if (a.state & kCrInQuotes) {
        a.state &= ~kCrInQuotes;
        if (c == '\n') crLf = true;
        else keepAnswerByte(a, '\r');
    }
    if (!crLf && (a.state & kQuoted) && (c == '\r' || c == '\n')) {
        if (c == '\r') a.state |= kCrInQuotes;
        else keepAnswerByte(a, c);
        return 0;
    }
    if (crLf || c == '\r' || c == '\n') {
        a.state = 0;
        if (a.len == 0) return 0;
        int n = a.len;
        std::memcpy(out, a.text, static_cast<size_t>(n));
        out[n] = '\0';
        a.len = 0;
        return n;
    }
    if (c == '"') a.state ^= kQuoted;
    keepAnswerByte(a, c);
    return 0;
}

int feedReaderLine(LineAsm &a, int c, bool keepPartial) {
    for (;;) {
        switch (a.state) {
        case kLineStart:
            if (c == '\r') {
                a.state = kCrBeforeLine;
                return 0;
            }
            a.append(c);  // a full line drops the byte
            a.state = kInLine;
            return 0;
        case kCrBeforeLine:
            a.state = kLineStart;
            if (c == '\n') return 0;
            continue;  // c is read again at the line's start
        case kInLine:
            if (c == '\r') {
                a.state = kCrInLine;
                return 0;
            }
            a.append(c);
            return 0;
        default:  // kCrInLine
            if (c == '\n') {
                a.state = kLineStart;
                return 1;
            }
            if (!keepPartial) {
                a.len = 0;
                a.text[0] = '\0';
            }
            a.state = kLineStart;
            continue;
        }
    }
}

void Echo::expect(const char *text, int n) {
    std::memcpy(command, text, static_cast<size_t>(n));
    command[n] = '\0';
    expected = 1;
}

bool Echo::take(const char *line) {
    if (!expected) return false;
    // Compare without trailing blanks.
    size_t n = std::strlen(line);
    while (n > 0 && isBlank(line[n - 1])) --n;
    size_t m = std::strlen(command);
    if (n != m) return false;
    if (StrUtil_strnicmp(line, command, static_cast<int>(n)) != 0) return false;
    expected = 0;
    return true;
}

int errorNumber(const char *line) {
    const char *colon = std::strrchr(line, ':');
    if (!colon) return -1;
    // The rest of the line is one number between blanks.
    AtCursor c;
    AtCursor_init(&c, colon + 1, -1);
    AtCursor_setLexer(&c, nullptr, " \t", 1);
    int v = -1;
    if (AtCursor_peek(&c) != LEX_NUMBER || AtCursor_nextNumber(&c, kMaxErrorNumber, &v) < 0 ||
        !AtCursor_atEnd(&c))
        return -1;
    return v;
}

Final classifyFinal(const char *line, const char *errPrefix, int *number) {
    *number = -1;
    if ((StrUtil_stricmp(line, "OK") == 0)) return Final::Ok;
    if ((StrUtil_stricmp(line, "CONNECT") == 0) || StrUtil_startsWithNoCase(line, -1, "CONNECT "))
        return Final::Ok;
    if ((StrUtil_stricmp(line, "ERROR") == 0)) return Final::Fail;
    if (StrUtil_startsWithNoCase(line, -1, "+CME ERROR") || StrUtil_startsWithNoCase(line, -1, "+CMS ERROR")) {
        *number = errorNumber(line);
        return Final::Fail;
    }
    if (errPrefix && *errPrefix && StrUtil_startsWithNoCase(line, -1, errPrefix) &&
        (StrUtil_stristr(line, "ERROR") != nullptr)) {
        *number = errorNumber(line);
        return Final::Fail;
    }
    static const char *const kFailures[] = {"NO CARRIER", "BUSY", "NO ANSWER",
                                            "NO DIALTONE", "NO DIAL TONE"};
    for (const char *f : kFailures)
        if ((StrUtil_stricmp(line, f) == 0)) return Final::Fail;
    return Final::None;
}

}  // namespace hk::at
