// The AT link client.
#include "linkclt/at_link_clt.h"
#include "hubkit/hk_result.h"

#include <cstdlib>
#include <cstring>

#include "hubkit/at_info.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

constexpr int kTimeout = HK_ERR_TIMEOUT;
constexpr int kClosed = HK_ERR_LINK_CLOSED;
constexpr int kMinUnsolicitedLen = 5;  // shorter lines are never unsolicited
constexpr int kCharsetsSize = 256;

// Bounded copy that always terminates; size below 1 does nothing.
void copyText(char *dst, int size, const char *src) {
    if (!dst || size < 1) return;
    StrUtil_strxfrm(dst, src ? src : "", size);
}

}  // namespace

AtLinkClt::AtLinkClt(KivoConn *c) : AbsClt(c), atTe(KivoConn_getAt(c)) {
    sock = AtTe_getSock(atTe);
    errPrefix[0] = '\0';
    setErrorPrefix("ERROR:");
    allocBuffers(AT_LINK_CLT_SCRATCH_SIZE, AT_LINK_CLT_RESP_SIZE);
    accumBuf = static_cast<char *>(std::calloc(1, AT_LINK_CLT_RESP_SIZE));
    if (accumBuf) accumSize = AT_LINK_CLT_RESP_SIZE;
}

AtLinkClt::~AtLinkClt() { std::free(accumBuf); }

int AtLinkClt::testLink(int timeoutMs, int tries) {
    drain(1);
    return AtTe_testLink(atTe, timeoutMs, tries);
}

int AtLinkClt::sendCmd(const char *cmd) {
    clearBuffers();
    drain(1);
    return AtTe_sendCmd(atTe, cmd);
}

int AtLinkClt::sendData(const void *bytes, int count) {
    drain(1);
    return AtTe_sendData(atTe, bytes, count);
}

int AtLinkClt::recvBin(void *buf, int count) { return AtTe_recvBin(atTe, buf, count); }

int AtLinkClt::recvLine(char *buf, int size, int *lineLen, int flags) {
    clearBuffers();
    return AtTe_recvFrmLine(atTe, errPrefix, buf, size, lineLen, flags, &lastError);
}

int AtLinkClt::recvLineToBuf(int *lineLen, int flags) {
    return AtTe_recvFrmLine(atTe, errPrefix, respBuf, respSize, lineLen, flags, &lastError);
}

int AtLinkClt::recvRsp(int *rspLen) {
    clearBuffers();
    return AtTe_recvRsp(atTe, errPrefix, respBuf, respSize, rspLen, &lastError);
}

void AtLinkClt::appendAccum(const char *text) {
    if (!accumBuf) return;
    const size_t have = std::strlen(accumBuf);
    if (have + 1 >= static_cast<size_t>(accumSize)) return;
    const size_t room = static_cast<size_t>(accumSize) - have - 1;
    size_t n = std::strlen(text);
    if (n > room) n = room;
    std::memcpy(accumBuf + have, text, n);
    accumBuf[have + n] = '\0';
}

int AtLinkClt::rawChunk(const char *marker, char *chunk) {
    return AtTe_recvUntil(atTe, marker, chunk, AT_LINK_CLT_CHUNK);
}

int AtLinkClt::lineChunk(const char *, char *chunk) {
    int status = 0;
    return recvLine(chunk, AT_LINK_CLT_CHUNK, &status, 0);
}

int AtLinkClt::readChunksUntil(const char *marker, ChunkReader read) {
    clearBuffers();
    clearAccum();
    char chunk[AT_LINK_CLT_CHUNK];
    int r;
    for (;;) {
        std::memset(chunk, 0, sizeof chunk);
        r = (this->*read)(marker, chunk);
        if (r < 0) break;
        appendAccum(chunk);
        appendAccum("\r\n");
        if (StrUtil_stristr(chunk, marker ? marker : "")) {
            r = 0;
            break;
        }
    }
    copyText(respBuf, respSize, accumBuf);
    return r;
}

int AtLinkClt::recvUntil(const char *marker) { return readChunksUntil(marker, &AtLinkClt::rawChunk); }

int AtLinkClt::recvLinesUntil(const char *marker) {
    return readChunksUntil(marker, &AtLinkClt::lineChunk);
}

int AtLinkClt::getAny(const char *cmd, const char *answerPrefix) {
    clearBuffers();
    drain(1);
    return AtTe_getAny(atTe, cmd, answerPrefix, errPrefix, respBuf, respSize, &lastError);
}

int AtLinkClt::setAny(const char *cmd) {
    clearBuffers();
    drain(1);
    return AtTe_setAny(atTe, cmd, errPrefix, &lastError);
}

void AtLinkClt::setErrorPrefix(const char *text) {
    std::memset(errPrefix, 0, sizeof errPrefix);
    if (text) std::strncpy(errPrefix, text, sizeof errPrefix - 1);
    Stdout_printf("\nsetErrorPrefix = %s", errPrefix);
}

int AtLinkClt::selectCharset() {
    char offered[kCharsetsSize];
    offered[0] = '\0';
    int r = AtInfo_getCharsets(atTe, offered, sizeof offered);
    if (r < 0) return NetUtil_isFaultErr(r) ? r : 0;
    struct Choice {
        const char *name;
        int mode;
    };
    static const Choice kPreferred[] = {{"UTF-8", ABS_CLT_MODE_UTF8},
                                        {"UTF8", ABS_CLT_MODE_UTF8},
                                        {"UCS2", ABS_CLT_MODE_UCS2}};
    const char *name = "GSM";
    int m = ABS_CLT_MODE_GSM;
    for (const Choice &c : kPreferred) {
        if (StrUtil_stristr(offered, c.name)) {
            name = c.name;
            m = c.mode;
            break;
        }
    }
    setMode(m);
    r = AtInfo_setCharset(atTe, name);
    if (r < 0) return NetUtil_isFaultErr(r) ? r : 0;
    return 0;
}

int AtLinkClt::queryMode() { return setMode(ABS_CLT_MODE_QUERY); }

int AtLinkClt::getLastError() { return lastError; }

int AtLinkClt::clearAccum() {
    if (accumBuf) std::memset(accumBuf, 0, static_cast<size_t>(accumSize));
    return 0;
}

void AtLinkClt::saveResponse() { copyText(accumBuf, accumSize, respBuf); }

void AtLinkClt::restoreResponse() {
    clearBuffers();
    copyText(respBuf, respSize, accumBuf);
}

int AtLinkClt::drain(int flag) {
    saveResponse();
    int prev = 0;
    const bool changed = setRxTimeout(AT_LINK_CLT_DRAIN_MS, &prev) >= 0;
    int r;
    do {
        r = readLine();
    } while (r >= 0 && flag == 1);
    if (changed) setRxTimeout(prev);
    restoreResponse();
    return r;
}

int AtLinkClt::readChar() {
    const int c = AtTe_readChar(atTe);
    if (c >= 0) return c;
    if (c == AT_TE_LINK_CLOSED) {
        AtTe_clearReaderFault(atTe);
        return kClosed;
    }
    if (c == kTimeout) {
        if (!AtTe_getNoResetOnTimeout(atTe)) {
            const int r = AtTe_resetReader(atTe);
            if (r < 0) return r;
        }
        return kTimeout;
    }
    return c;
}

int AtLinkClt::readLine() {
    for (;;) {
        // The terminal's syntax assembles the line in its line buffer.
        AtTe_lineClear(atTe);
        int complete = 0;
        while (complete == 0) {
            const int c = readChar();
            if (c < 0) return c;
            complete = AtTe_lineFeed(atTe, c);
            if (complete < 0) return complete;
        }
        if (AtTe_lineLength(atTe) >= kMinUnsolicitedLen &&
            dispatchUnsolicited(AtTe_lineText(atTe)))
            continue;
        return 1;
    }
}

int AtLinkClt::dispatchUnsolicited(const char *line) {
    AtTe_setHandlerRunning(atTe, 0);
    return AtTe_dispatchCeEvent(atTe, line);
}
