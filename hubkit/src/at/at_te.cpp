// AT terminal: command sending, a byte-fed line splitter over blocks read
// from the link, final-result recognition and unsolicited-line dispatch.
#include "hubkit/at_te.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

constexpr int kInSize = 1024;
constexpr int kBackSize = 16;
constexpr int kMarkerMax = 63;

struct Registration {
    char prefix[AT_TE_MAX_PREFIX + 1];
    void *context;
    AtTeEventHandler handler;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Decimal number after the last ':' of line, or -1.
int errorNumber(const char *line) {
    const char *colon = std::strrchr(line, ':');
    if (!colon) return -1;
    const char *p = colon + 1;
    while (isBlank(*p)) ++p;
    if (*p < '0' || *p > '9') return -1;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > 1000000) return -1;
        ++p;
    }
    while (isBlank(*p)) ++p;
    return *p ? -1 : static_cast<int>(v);
}

enum class Final { None, Ok, Fail };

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

void setErr(int *lastError, int v) {
    if (lastError) *lastError = v;
}

}  // namespace

struct AtTe {
    Sock *sock;
    int rxTimeout;

    unsigned char in[kInSize];
    int inPos, inLen;
    unsigned char back[kBackSize];
    int backCount;
    int linkClosed;

    // Line assembly of the terminal's own splitter.
    char asmLine[AT_TE_LINE_SIZE];
    int asmLen;
    int asmQuoted;  // inside a quoted field of the line
    int asmCr;      // a CR inside quotes waits for the byte after it

    // Line buffer offered to line readers of their own.
    char lineBuf[AT_TE_LINE_SIZE];
    int lineLen;

    // Echo of the last command.
    char lastCmd[AT_TE_MAX_CMD + 3];
    int echoExpected;

    Registration reg[AT_TE_MAX_HANDLERS];
    int handlerRunning;
    int keepPartial;
    int noResetOnTimeout;
};

namespace {

bool deadlinePassed(uint64_t deadline) { return DaxVos_now() >= deadline; }
// Strictly after the deadline: at the deadline itself what has arrived is
// still taken (a terminal time-out of 0 reads what is there).
bool pastDeadline(uint64_t deadline) { return DaxVos_now() > deadline; }

// One recv of the transport. With a deadline (nonzero), a transport whose
// own receive time-out can be shortened waits at most the time left (and at
// most capMs when given), so a wait ends within one transport step of its
// deadline; a transport without that setting, or with a shorter time-out,
// keeps its own.
int recvBounded(AtTe *at, uint64_t deadline, int capMs) {
    Sock *s = at->sock;
    if (deadline == 0) return s->recv(s, at->in, kInSize, 0);
    int limit = static_cast<int>(DaxVos_remaining(deadline));
    if (capMs > 0 && capMs < limit) limit = capMs;
    return DaxSock_recvWithin(s, at->in, kInSize, limit);
}

// One byte of input: the bytes already read first; then, once a deadline
// (nonzero) has passed, none. single: one recv of the transport at most
// (waiting at most capMs where the transport allows); otherwise recv until
// the deadline. -12, -202, or a negative transport code.
int fetchByte(AtTe *at, bool single, uint64_t deadline, int capMs = 0) {
    if (at->backCount > 0) return at->back[--at->backCount];
    if (at->inPos < at->inLen) return at->in[at->inPos++];
    if (at->linkClosed) return AT_TE_LINK_CLOSED;
    Sock *s = at->sock;
    if (!s || !s->recv) return AT_TE_LINK_CLOSED;
    // A link that keeps sending (lines without a final result, bytes
    // without a line end) ends the wait at its deadline all the same.
    if (deadline != 0 && pastDeadline(deadline)) return HK_ERR_TIMEOUT;
    for (;;) {
        uint64_t before = DaxVos_now();
        int r = recvBounded(at, deadline, capMs);
        if (r > 0) {
            if (r > kInSize) r = kInSize;  // a transport may not exceed the ask
            at->inLen = r;
            at->inPos = 1;
            return at->in[0];
        }
        if (r == 0) {
            at->linkClosed = 1;
            return AT_TE_LINK_CLOSED;
        }
        if (r != HK_ERR_TIMEOUT) return r;
        if (single) return HK_ERR_TIMEOUT;
        if (deadlinePassed(deadline)) return HK_ERR_TIMEOUT;
        if (DaxVos_now() == before) {
            // A transport that times out without waiting: pause a little so
            // the deadline is reached on any clock.
            uint32_t left = DaxVos_remaining(deadline);
            DaxVos_delay(static_cast<int>(left < 10 ? left : 10));
        }
    }
}

int mapFault(int r) { return r == AT_TE_LINK_CLOSED ? HK_ERR_LINK_CLOSED : r; }

void resetAssembly(AtTe *at) {
    at->asmLen = 0;
    at->asmQuoted = 0;
    at->asmCr = 0;
}

void keepByte(AtTe *at, int c) {
    if (c != 0 && at->asmLen < AT_TE_LINE_SIZE - 1) at->asmLine[at->asmLen++] = static_cast<char>(c);
}

// Feeds one byte to the line assembly: the length of the line that c
// completes, copied into out, or 0. A line ends at CR LF, and outside
// quotes at a CR or LF of its own; inside a quoted field a lone LF, or a CR
// not followed by LF, is part of the field (phones that store control
// bytes in a number or name give them back raw). Empty lines and NUL bytes
// are dropped; a line longer than the buffer is cut.
int assemble(AtTe *at, int c, char *out) {
    bool crLf = false;
    if (at->asmCr) {
        at->asmCr = 0;
        if (c == '\n') crLf = true;
        else keepByte(at, '\r');
    }
    if (!crLf && at->asmQuoted && (c == '\r' || c == '\n')) {
        if (c == '\r') at->asmCr = 1;
        else keepByte(at, c);
        return 0;
    }
    if (crLf || c == '\r' || c == '\n') {
        at->asmQuoted = 0;
        if (at->asmLen == 0) return 0;
        int n = at->asmLen;
        std::memcpy(out, at->asmLine, static_cast<size_t>(n));
        out[n] = '\0';
        at->asmLen = 0;
        return n;
    }
    if (c == '"') at->asmQuoted = !at->asmQuoted;
    keepByte(at, c);
    return 0;
}

// Next non-empty line of the discard of pending input, copied into out:
// each recv waits at most the silence that ends the discard. A partial line
// stays assembled when the wait ends. Length, or a negative fault.
int nextPendingLine(AtTe *at, uint64_t deadline, char *out) {
    for (;;) {
        int c = fetchByte(at, true, deadline, AT_TE_CLEAR_SILENCE);
        if (c < 0) return mapFault(c);
        int n = assemble(at, c, out);
        if (n > 0) return n;
    }
}

bool isEcho(AtTe *at, const char *line) {
    if (!at->echoExpected) return false;
    // Compare without trailing blanks.
    size_t n = std::strlen(line);
    while (n > 0 && isBlank(line[n - 1])) --n;
    size_t m = std::strlen(at->lastCmd);
    if (n != m) return false;
    if (StrUtil_strnicmp(line, at->lastCmd, static_cast<int>(n)) != 0) return false;
    at->echoExpected = 0;
    return true;
}

int dispatch(AtTe *at, const char *line) {
    for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
        Registration &r = at->reg[i];
        if (!r.prefix[0] || !StrUtil_startsWithNoCase(line, -1, r.prefix)) continue;
        if (r.handler) {
            AtTeEventHandler h = r.handler;
            void *ctx = r.context;
            int saved = at->handlerRunning;
            at->handlerRunning = 1;
            int res = h(ctx, line);
            at->handlerRunning = saved;
            Stdout_printf("AtTe: unsolicited \"%s\" handled (%d)\n", line, res);
        }
        return 1;
    }
    return 0;
}

// Dispatches line when allowed; 1 when it was taken.
bool takeUnsolicited(AtTe *at, const char *line, bool allowed) {
    if (!allowed || at->handlerRunning) return false;
    return dispatch(at, line) != 0;
}

// What one step of reading a command's answer gave.
enum class Rsp { Ok, Fail, Data, Marker };

// The reading of one answer: its deadline and what the caller wants.
struct RspReader {
    uint64_t deadline;
    const char *errPrefix;
    bool dispatch = true;           // unsolicited lines go to their handlers
    const char *keepPrefix = nullptr;  // lines that begin with it are the
                                       // caller's, whatever the handlers
    const char *marker = nullptr;   // a text awaited across line structure
    int markerLen = 0;
    char window[kMarkerMax + 1] = {};
    int windowLen = 0;
    int number = -1;                // the error number of a final failure

    RspReader(AtTe *at, const char *err)
        : deadline(DaxVos_now() + static_cast<uint64_t>(at->rxTimeout)), errPrefix(err) {}

    bool markerSeen(int c) {
        if (windowLen == markerLen) {
            std::memmove(window, window + 1, static_cast<size_t>(markerLen - 1));
            --windowLen;
        }
        window[windowLen++] = static_cast<char>(c);
        return windowLen == markerLen &&
               std::memcmp(window, marker, static_cast<size_t>(markerLen)) == 0;
    }
};

// The next response line of a command's answer, copied into line (its
// length into *len): drops the echo of the command, hands unsolicited lines
// to their handlers, tells final results from information lines and, with a
// marker, ends where the marker arrives. Ends with -12 at the deadline
// whatever the link sends: after each line that is no final result, and
// before each recv. Rsp as int, or a negative fault.
int nextResponse(AtTe *at, RspReader &rd, char *line, int *len) {
    for (;;) {
        int c = fetchByte(at, false, rd.deadline);
        if (c < 0) return mapFault(c);
        if (rd.marker && rd.markerSeen(c)) {
            resetAssembly(at);
            return static_cast<int>(Rsp::Marker);
        }
        int n = assemble(at, c, line);
        if (n == 0) continue;
        *len = n;
        if (!isEcho(at, line)) {
            switch (classifyFinal(line, rd.errPrefix, &rd.number)) {
            case Final::Ok: return static_cast<int>(Rsp::Ok);
            case Final::Fail: return static_cast<int>(Rsp::Fail);
            case Final::None: break;
            }
            bool keep = rd.keepPrefix && StrUtil_startsWithNoCase(line, -1, rd.keepPrefix);
            if ((keep || !takeUnsolicited(at, line, rd.dispatch)) && !pastDeadline(rd.deadline))
                return static_cast<int>(Rsp::Data);
        }
        if (pastDeadline(rd.deadline)) return HK_ERR_TIMEOUT;
    }
}

int sendAll(AtTe *at, const char *data, int len) {
    Sock *s = at->sock;
    if (!s || !s->send) return HK_ERR_LINK_CLOSED;
    int done = 0;
    while (done < len) {
        int r = s->send(s, data + done, len - done, 0);
        if (r == 0) return HK_ERR_LINK_CLOSED;
        if (r < 0) return r == HK_ERR_LINK_CLOSED ? HK_ERR_LINK_CLOSED : HK_ERR_TIMEOUT;
        if (r > len - done) r = len - done;
        done += r;
    }
    return done;
}

enum class AnswerMode { None, Whole, Trim, Word };

// Stores the answer text (after the prefix) by mode; returns its length.
int storeAnswer(const char *text, AnswerMode mode, char *buf, int size) {
    const char *b = text;
    const char *e = text + std::strlen(text);
    if (mode == AnswerMode::Trim || mode == AnswerMode::Word) {
        while (b < e && isBlank(*b)) ++b;
        while (e > b && isBlank(e[-1])) --e;
    }
    if (mode == AnswerMode::Word) {
        if (b < e && *b == '"') {
            ++b;
            const char *q = b;
            while (q < e && *q != '"') ++q;
            e = q;
        } else {
            const char *q = b;
            while (q < e && !isBlank(*q) && *q != ',') ++q;
            e = q;
        }
    }
    return StrUtil_strnxfrm(buf, size, b, static_cast<int>(e - b));
}

int runCommand(AtTe *at, const char *cmd, int flags, const char *answerPrefix,
               const char *errPrefix, AnswerMode mode, char *buf, int size,
               int *lastError) {
    if (mode != AnswerMode::None) {
        if (!buf || size < 1) {
            setErr(lastError, HK_ERR_BAD_ARG);
            return HK_ERR_BAD_ARG;
        }
        buf[0] = '\0';
    }
    int r = AtTe_sendCmd(at, cmd);
    if (r < 0) {
        setErr(lastError, r);
        return r;
    }
    const bool havePrefix = answerPrefix && *answerPrefix;
    const bool optional = !havePrefix || (flags & AT_FLAG_PREFIX_OPTIONAL);
    const size_t prefixLen = havePrefix ? std::strlen(answerPrefix) : 0;
    RspReader rd(at, errPrefix);
    bool got = false;
    int length = 0;
    char line[AT_TE_LINE_SIZE];
    for (;;) {
        // The answer line is the caller's even when a handler's prefix
        // matches it too.
        rd.keepPrefix = (mode != AnswerMode::None && !got && havePrefix) ? answerPrefix : nullptr;
        int n = 0;
        r = nextResponse(at, rd, line, &n);
        if (r < 0) {
            setErr(lastError, r);
            if (mode != AnswerMode::None) buf[0] = '\0';
            return r;
        }
        if (r == static_cast<int>(Rsp::Ok)) {
            setErr(lastError, 0);
            if (mode == AnswerMode::None) return 0;
            return got ? length : HK_ERR_MALFORMED;
        }
        if (r == static_cast<int>(Rsp::Fail)) {
            setErr(lastError, rd.number);
            if (mode != AnswerMode::None) buf[0] = '\0';
            return HK_ERR_REFUSED;
        }
        if (mode == AnswerMode::None || got) continue;
        if (havePrefix && StrUtil_startsWithNoCase(line, -1, answerPrefix)) {
            length = storeAnswer(line + prefixLen, mode, buf, size);
            got = true;
        } else if (optional) {
            length = storeAnswer(line, mode, buf, size);
            got = true;
        }
    }
}

}  // namespace

extern "C" {

AtTe *AtTe_new(Sock *sock) {
    if (!sock) return nullptr;
    AtTe *at = static_cast<AtTe *>(std::calloc(1, sizeof(AtTe)));
    if (!at) return nullptr;
    at->sock = sock;
    at->rxTimeout = AT_TE_DEFAULT_RX_TIMEOUT;
    return at;
}

void AtTe_delete(AtTe *at) { std::free(at); }

Sock *AtTe_getSock(AtTe *at) { return at ? at->sock : nullptr; }

int AtTe_setRxTimeout(AtTe *at, int ms) {
    if (!at) return HK_ERR_BAD_ARG;
    int prev = at->rxTimeout;
    at->rxTimeout = ms < 0 ? 0 : ms;
    return prev;
}

int AtTe_getRxTimeout(AtTe *at) { return at ? at->rxTimeout : HK_ERR_BAD_ARG; }

int AtTe_sendCmd(AtTe *at, const char *cmd) {
    if (!at || !cmd) return HK_ERR_BAD_ARG;
    size_t n = std::strlen(cmd);
    if (n > AT_TE_MAX_CMD) return HK_ERR_BAD_ARG;
    char text[AT_TE_MAX_CMD + 4];
    text[0] = 'A';
    text[1] = 'T';
    std::memcpy(text + 2, cmd, n);
    text[n + 2] = '\0';
    std::memcpy(at->lastCmd, text, n + 3);
    text[n + 2] = '\r';
    // Bytes of a line begun before the command cannot belong to its answer.
    resetAssembly(at);
    at->echoExpected = 1;
    int r = sendAll(at, text, static_cast<int>(n + 3));
    return r < 0 ? r : 0;
}

int AtTe_sendData(AtTe *at, const void *data, int count) {
    if (!at || count < 0 || (!data && count > 0)) return HK_ERR_BAD_ARG;
    if (count == 0) return 0;
    return sendAll(at, static_cast<const char *>(data), count);
}

int AtTe_setAny(AtTe *at, const char *cmd, const char *errPrefix, int *lastError) {
    return AtTe_setAnyExt(at, cmd, 0, errPrefix, lastError);
}

int AtTe_setAnyExt(AtTe *at, const char *cmd, int flags, const char *errPrefix,
                   int *lastError) {
    if (!at || !cmd) {
        setErr(lastError, HK_ERR_BAD_ARG);
        return HK_ERR_BAD_ARG;
    }
    return runCommand(at, cmd, flags, nullptr, errPrefix, AnswerMode::None, nullptr, 0,
                      lastError);
}

#define HK_GET_ANY(name, mode)                                                          \
    int name(AtTe *at, const char *cmd, const char *answerPrefix, const char *errPrefix, \
             char *buf, int size, int *lastError) {                                     \
        return name##Ext(at, cmd, 0, answerPrefix, errPrefix, buf, size, lastError);    \
    }                                                                                   \
    int name##Ext(AtTe *at, const char *cmd, int flags, const char *answerPrefix,       \
                  const char *errPrefix, char *buf, int size, int *lastError) {         \
        if (!at || !cmd) {                                                              \
            if (buf && size > 0) buf[0] = '\0';                                         \
            setErr(lastError, HK_ERR_BAD_ARG);                                                 \
            return HK_ERR_BAD_ARG;                                                             \
        }                                                                               \
        return runCommand(at, cmd, flags, answerPrefix, errPrefix, mode, buf, size,     \
                          lastError);                                                   \
    }

HK_GET_ANY(AtTe_getAny, AnswerMode::Whole)
HK_GET_ANY(AtTe_getAnyTrim, AnswerMode::Trim)
HK_GET_ANY(AtTe_getAnyWord, AnswerMode::Word)
#undef HK_GET_ANY

int AtTe_setEcho(AtTe *at, int on) {
    return AtTe_setAny(at, on ? "E1" : "E0", nullptr, nullptr);
}

int AtTe_testLink(AtTe *at, int ms, int tries) {
    if (!at) return HK_ERR_BAD_ARG;
    if (tries < 1) tries = 1;
    int saved = AtTe_setRxTimeout(at, ms);
    int r = HK_ERR_TIMEOUT;
    for (int i = 0; i < tries; ++i) {
        r = AtTe_setAny(at, "", nullptr, nullptr);
        if (r >= 0 || r == HK_ERR_LINK_CLOSED) break;
    }
    AtTe_setRxTimeout(at, saved);
    return r >= 0 ? 0 : r;
}

int AtTe_clearRx(AtTe *at) {
    if (!at) return HK_ERR_BAD_ARG;
    at->backCount = 0;
    at->inPos = at->inLen = 0;
    resetAssembly(at);
    uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(at->rxTimeout);
    char line[AT_TE_LINE_SIZE];
    for (;;) {
        int r = nextPendingLine(at, deadline, line);
        if (r == HK_ERR_TIMEOUT) break;
        if (r < 0) return r;
        takeUnsolicited(at, line, true);
        if (deadlinePassed(deadline)) break;
    }
    resetAssembly(at);
    return 0;
}

int AtTe_recvFrmLine(AtTe *at, const char *errPrefix, char *buf, int size,
                     int *lineLen, int flags, int *lastError) {
    if (lineLen) *lineLen = 0;
    if (!at || !buf || size < 1) {
        setErr(lastError, HK_ERR_BAD_ARG);
        return HK_ERR_BAD_ARG;
    }
    buf[0] = '\0';
    RspReader rd(at, errPrefix);
    rd.dispatch = (flags & AT_LINE_NO_DISPATCH) == 0;
    char line[AT_TE_LINE_SIZE];
    int len = 0;
    int r = nextResponse(at, rd, line, &len);
    if (r < 0) {
        setErr(lastError, r);
        return r;
    }
    int n = StrUtil_strnxfrm(buf, size, line, len);
    if (lineLen) *lineLen = n;
    if (r == static_cast<int>(Rsp::Ok)) {
        setErr(lastError, 0);
        return AT_LINE_FINAL;
    }
    if (r == static_cast<int>(Rsp::Fail)) {
        setErr(lastError, rd.number);
        return HK_ERR_REFUSED;
    }
    return AT_LINE_DATA;
}

int AtTe_recvFrmLineExt(AtTe *at, const char *errPrefix, char *buf, int size,
                        int *lastError) {
    return AtTe_recvFrmLine(at, errPrefix, buf, size, nullptr, 0, lastError);
}

int AtTe_recvRsp(AtTe *at, const char *errPrefix, char *buf, int size, int *rspLen,
                 int *lastError) {
    if (rspLen) *rspLen = 0;
    if (!at || !buf || size < 1) {
        setErr(lastError, HK_ERR_BAD_ARG);
        return HK_ERR_BAD_ARG;
    }
    buf[0] = '\0';
    int used = 0;
    RspReader rd(at, errPrefix);
    char line[AT_TE_LINE_SIZE];
    for (;;) {
        int len = 0;
        int r = nextResponse(at, rd, line, &len);
        if (r < 0) {
            setErr(lastError, r);
            return r;
        }
        if (used > 0) used += StrUtil_strnxfrm(buf + used, size - used, "\r\n", 2);
        used += StrUtil_strnxfrm(buf + used, size - used, line, len);
        if (rspLen) *rspLen = used;
        if (r == static_cast<int>(Rsp::Ok)) {
            setErr(lastError, 0);
            return 0;
        }
        if (r == static_cast<int>(Rsp::Fail)) {
            setErr(lastError, rd.number);
            return HK_ERR_REFUSED;
        }
    }
}

int AtTe_waitUntil(AtTe *at, const char *marker, const char *errPrefix, int *lastError) {
    if (!at || !marker || !*marker || std::strlen(marker) > kMarkerMax) {
        setErr(lastError, HK_ERR_BAD_ARG);
        return HK_ERR_BAD_ARG;
    }
    RspReader rd(at, errPrefix);
    rd.marker = marker;
    rd.markerLen = static_cast<int>(std::strlen(marker));
    char line[AT_TE_LINE_SIZE];
    for (;;) {
        int len = 0;
        int r = nextResponse(at, rd, line, &len);
        if (r < 0) {
            setErr(lastError, r);
            return r;
        }
        if (r == static_cast<int>(Rsp::Marker)) {
            setErr(lastError, 0);
            return 0;
        }
        if (r == static_cast<int>(Rsp::Fail)) {
            setErr(lastError, rd.number);
            return HK_ERR_REFUSED;
        }
        if (r == static_cast<int>(Rsp::Ok)) {
            // The command ended without the awaited text.
            setErr(lastError, 0);
            return HK_ERR_MALFORMED;
        }
    }
}

int AtTe_recvUntil(AtTe *at, const char *marker, char *buf, int size) {
    if (!at || !buf || size < 1) return HK_ERR_BAD_ARG;
    buf[0] = '\0';
    const int mlen = marker ? static_cast<int>(std::strlen(marker)) : 0;
    int n = 0;
    uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(at->rxTimeout);
    while (n < size - 1) {
        int c = fetchByte(at, false, deadline);
        if (c < 0) {
            if (n > 0) break;
            return mapFault(c);
        }
        buf[n++] = static_cast<char>(c);
        buf[n] = '\0';
        if (mlen > 0 && n >= mlen) {
            if (StrUtil_strnicmp(buf + n - mlen, marker, mlen) == 0) break;
        }
    }
    return n;
}

int AtTe_recvBin(AtTe *at, void *buf, int count) {
    if (!at || count < 0 || (!buf && count > 0)) return HK_ERR_BAD_ARG;
    unsigned char *out = static_cast<unsigned char *>(buf);
    int n = 0;
    uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(at->rxTimeout);
    while (n < count) {
        if (at->backCount == 0 && at->inPos < at->inLen) {
            int take = at->inLen - at->inPos;
            if (take > count - n) take = count - n;
            std::memcpy(out + n, at->in + at->inPos, static_cast<size_t>(take));
            at->inPos += take;
            n += take;
            continue;
        }
        int c = fetchByte(at, false, deadline);
        if (c < 0) {
            if (n > 0) break;
            return mapFault(c);
        }
        out[n++] = static_cast<unsigned char>(c);
    }
    return n;
}

int AtTe_regCeEventHandle(AtTe *at, const char *prefix, void *context,
                          AtTeEventHandler handler) {
    if (!at || !prefix) return HK_ERR_BAD_ARG;
    size_t n = std::strlen(prefix);
    if (n < 1 || n > AT_TE_MAX_PREFIX) return HK_ERR_BAD_ARG;
    int freeSlot = -1;
    for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
        Registration &r = at->reg[i];
        if (r.prefix[0] && (StrUtil_stricmp(r.prefix, prefix) == 0)) {
            r.context = context;
            r.handler = handler;
            return i;
        }
        if (!r.prefix[0] && freeSlot < 0) freeSlot = i;
    }
    if (freeSlot < 0) return HK_ERR_NO_ROOM;
    Registration &r = at->reg[freeSlot];
    std::memcpy(r.prefix, prefix, n + 1);
    r.context = context;
    r.handler = handler;
    return freeSlot;
}

int AtTe_unregCeEventHandle(AtTe *at, const char *prefix) {
    if (!at || !prefix || !*prefix) return HK_ERR_BAD_ARG;
    for (Registration &r : at->reg) {
        if (r.prefix[0] && (StrUtil_stricmp(r.prefix, prefix) == 0)) {
            std::memset(&r, 0, sizeof r);
            return 0;
        }
    }
    return HK_ERR_NOT_FOUND;
}

int AtTe_getCeEventHandle(AtTe *at, int index, const char **prefix, void **context,
                          AtTeEventHandler *handler) {
    if (!at || index < 0 || index >= AT_TE_MAX_HANDLERS) return HK_ERR_BAD_ARG;
    const Registration &r = at->reg[index];
    if (prefix) *prefix = r.prefix;
    if (context) *context = r.context;
    if (handler) *handler = r.handler;
    return 0;
}

int AtTe_dispatchCeEvent(AtTe *at, const char *line) {
    if (!at || !line) return 0;
    return dispatch(at, line);
}

int AtTe_readChar(AtTe *at) {
    if (!at) return HK_ERR_BAD_ARG;
    return fetchByte(at, true, 0);
}

int AtTe_putBackChar(AtTe *at, int c) {
    if (!at) return HK_ERR_BAD_ARG;
    if (at->backCount >= kBackSize) return HK_ERR_NO_ROOM;
    at->back[at->backCount++] = static_cast<unsigned char>(c);
    return 0;
}

int AtTe_resetReader(AtTe *at) {
    if (!at) return HK_ERR_BAD_ARG;
    resetAssembly(at);
    at->backCount = 0;
    return 0;
}

void AtTe_clearReaderFault(AtTe *at) {
    if (at) at->linkClosed = 0;
}

void AtTe_lineClear(AtTe *at) {
    if (!at) return;
    at->lineLen = 0;
    at->lineBuf[0] = '\0';
}

int AtTe_lineAppend(AtTe *at, int c) {
    if (!at) return HK_ERR_BAD_ARG;
    if (at->lineLen >= AT_TE_LINE_SIZE - 1) return HK_ERR_NO_ROOM;
    at->lineBuf[at->lineLen++] = static_cast<char>(c);
    at->lineBuf[at->lineLen] = '\0';
    return 0;
}

const char *AtTe_lineText(AtTe *at) { return at ? at->lineBuf : ""; }
int AtTe_lineLength(AtTe *at) { return at ? at->lineLen : 0; }

int AtTe_setKeepPartialLines(AtTe *at, int on) {
    if (!at) return HK_ERR_BAD_ARG;
    int prev = at->keepPartial;
    at->keepPartial = on ? 1 : 0;
    return prev;
}
int AtTe_getKeepPartialLines(AtTe *at) { return at ? at->keepPartial : 0; }

int AtTe_setNoResetOnTimeout(AtTe *at, int on) {
    if (!at) return HK_ERR_BAD_ARG;
    int prev = at->noResetOnTimeout;
    at->noResetOnTimeout = on ? 1 : 0;
    return prev;
}
int AtTe_getNoResetOnTimeout(AtTe *at) { return at ? at->noResetOnTimeout : 0; }

void AtTe_setHandlerRunning(AtTe *at, int on) {
    if (at) at->handlerRunning = on ? 1 : 0;
}
int AtTe_isHandlerRunning(AtTe *at) { return at ? at->handlerRunning : 0; }

}  // extern "C"
