// AT terminal, the command layer: commands and their answers, the line
// level calls, unsolicited-line dispatch. The bytes come from the channel
// (at_chan), the lines and final results from the syntax (at_syntax).
#include "hubkit/at_te.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "at/at_chan.h"
#include "at/at_syntax.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

using hk::at::deadlinePassed;
using hk::at::Final;
using hk::at::mapFault;
using hk::at::pastDeadline;

namespace {

constexpr int kMarkerMax = 63;

struct Registration {
    char prefix[AT_TE_MAX_PREFIX + 1];
    void *context;
    AtTeEventHandler handler;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void setErr(int *lastError, int v) {
    if (lastError) *lastError = v;
}

}  // namespace

struct AtTe {
    hk::at::Channel chan;
    int rxTimeout;

    // Line assembly of the terminal's own answers.
    hk::at::LineAsm answer;
    // Line buffer and assembly offered to line readers of their own.
    hk::at::LineAsm reader;

    // Echo of the last command.
    hk::at::Echo echo;

    Registration reg[AT_TE_MAX_HANDLERS];
    int handlerRunning;
    int keepPartial;
    int noResetOnTimeout;
};

namespace {

// Next non-empty line of the discard of pending input, copied into out:
// each recv waits at most the silence that ends the discard. A partial line
// stays assembled when the wait ends. Length, or a negative fault.
int nextPendingLine(AtTe *at, uint64_t deadline, char *out) {
    for (;;) {
        int c = at->chan.fetch(true, deadline, AT_TE_CLEAR_SILENCE);
        if (c < 0) return mapFault(c);
        int n = hk::at::feedAnswerLine(at->answer, c, out);
        if (n > 0) return n;
    }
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
        int c = at->chan.fetch(false, rd.deadline);
        if (c < 0) return mapFault(c);
        if (rd.marker && rd.markerSeen(c)) {
            at->answer.reset();
            return static_cast<int>(Rsp::Marker);
        }
        int n = hk::at::feedAnswerLine(at->answer, c, line);
        if (n == 0) continue;
        *len = n;
        if (!at->echo.take(line)) {
            switch (hk::at::classifyFinal(line, rd.errPrefix, &rd.number)) {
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
    at->chan.sock = sock;
    at->rxTimeout = AT_TE_DEFAULT_RX_TIMEOUT;
    return at;
}

void AtTe_delete(AtTe *at) { std::free(at); }

Sock *AtTe_getSock(AtTe *at) { return at ? at->chan.sock : nullptr; }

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
    at->echo.expect(text, static_cast<int>(n + 2));
    text[n + 2] = '\r';
    // Bytes of a line begun before the command cannot belong to its answer.
    at->answer.reset();
    int r = at->chan.send(text, static_cast<int>(n + 3));
    return r < 0 ? r : 0;
}

int AtTe_sendData(AtTe *at, const void *data, int count) {
    if (!at || count < 0 || (!data && count > 0)) return HK_ERR_BAD_ARG;
    if (count == 0) return 0;
    return at->chan.send(static_cast<const char *>(data), count);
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
    return AtTe_clearRxBy(at, DaxVos_now() + static_cast<uint64_t>(at->rxTimeout));
}

int AtTe_clearRxBy(AtTe *at, uint64_t deadline) {
    if (!at) return HK_ERR_BAD_ARG;
    at->chan.dropInput();
    at->answer.reset();
    char line[AT_TE_LINE_SIZE];
    for (;;) {
        int r = nextPendingLine(at, deadline, line);
        if (r == HK_ERR_TIMEOUT) break;
        if (r < 0) return r;
        takeUnsolicited(at, line, true);
        if (deadlinePassed(deadline)) break;
    }
    at->answer.reset();
    return 0;
}

int AtTe_recvFrmLine(AtTe *at, const char *errPrefix, char *buf, int size,
                     int *lineLen, int flags, int *lastError) {
    return AtTe_recvFrmLineBy(at, errPrefix, buf, size, lineLen, flags, AtTe_stepDeadline(at),
                              lastError);
}

uint64_t AtTe_stepDeadline(AtTe *at) {
    return at ? DaxVos_now() + static_cast<uint64_t>(at->rxTimeout) : 0;
}

int AtTe_recvFrmLineBy(AtTe *at, const char *errPrefix, char *buf, int size,
                       int *lineLen, int flags, uint64_t deadline, int *lastError) {
    if (lineLen) *lineLen = 0;
    if (!at || !buf || size < 1) {
        setErr(lastError, HK_ERR_BAD_ARG);
        return HK_ERR_BAD_ARG;
    }
    buf[0] = '\0';
    RspReader rd(at, errPrefix);
    rd.deadline = deadline;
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
        int c = at->chan.fetch(false, deadline);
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
        const int take = at->chan.takeBuffered(out + n, count - n);
        if (take > 0) {
            n += take;
            continue;
        }
        int c = at->chan.fetch(false, deadline);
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
    return at->chan.fetch(true, 0);
}

int AtTe_putBackChar(AtTe *at, int c) {
    if (!at) return HK_ERR_BAD_ARG;
    return at->chan.putBack(c);
}

int AtTe_resetReader(AtTe *at) {
    if (!at) return HK_ERR_BAD_ARG;
    at->answer.reset();
    at->chan.dropPutBack();
    return 0;
}

void AtTe_clearReaderFault(AtTe *at) {
    if (at) at->chan.clearFault();
}

void AtTe_lineClear(AtTe *at) {
    if (at) at->reader.reset();
}

int AtTe_lineAppend(AtTe *at, int c) {
    if (!at) return HK_ERR_BAD_ARG;
    return at->reader.append(c);
}

int AtTe_lineFeed(AtTe *at, int c) {
    if (!at) return HK_ERR_BAD_ARG;
    return hk::at::feedReaderLine(at->reader, c, at->keepPartial != 0);
}

const char *AtTe_lineText(AtTe *at) { return at ? at->reader.text : ""; }
int AtTe_lineLength(AtTe *at) { return at ? at->reader.len : 0; }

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
