// The AT link client: the connection's AT terminal with command wrappers
// that drain what the phone sent unasked before each command, a response
// buffer, an error prefix, the choice of character set, and a line reader
// that hands unsolicited result codes to the terminal's handlers.
#pragma once

#include "hubkit/at_te.h"
#include "linkclt/abs_clt.h"

enum {
    AT_LINK_CLT_RESP_SIZE = 20480,
    AT_LINK_CLT_SCRATCH_SIZE = 2,
    AT_LINK_CLT_ERR_PREFIX_SIZE = 20,
    AT_LINK_CLT_CHUNK = 2048,
    AT_LINK_CLT_DRAIN_MS = 100
};

class AtLinkClt : public AbsClt {
public:
    explicit AtLinkClt(KivoConn *conn);
    ~AtLinkClt();

    // drain (1), then AtTe_testLink.
    int testLink(int timeoutMs, int tries) override;

    virtual int sendCmd(const char *cmd);
    virtual int sendData(const void *bytes, int count);
    virtual int recvBin(void *buf, int count);
    virtual int recvLine(char *buf, int size, int *lineLen, int flags);
    virtual int recvLineToBuf(int *lineLen, int flags);
    virtual int recvRsp(int *rspLen);
    // Reads raw chunks until one holds marker (ignoring case): 0, or the
    // read's failure; the text read stands in the response buffer.
    virtual int recvUntil(const char *marker);
    // The same, line by line.
    virtual int recvLinesUntil(const char *marker);
    virtual int getAny(const char *cmd, const char *answerPrefix);
    virtual int setAny(const char *cmd);
    virtual void setErrorPrefix(const char *text);
    // Asks the offered character sets and selects the preferred one
    // (UTF-8, UTF8, UCS2, else GSM): 0, or a link fault; a refusal by the
    // phone changes nothing and is no error.
    virtual int selectCharset();
    virtual int queryMode();
    virtual int getLastError();
    virtual int clearAccum();
    // Consumes what the phone sent unasked (unsolicited result codes reach
    // their handlers) under a short receive time-out, and keeps the last
    // response. flag 1 reads until the phone is silent, any other value one
    // line. The last read's result (HK_ERR_TIMEOUT when the phone fell silent).
    virtual int drain(int flag);
    // One line of the AT input into the terminal's line buffer; 1, or
    // HK_ERR_TIMEOUT time-out, HK_ERR_LINK_CLOSED link closed, another link
    // code.
    virtual int readLine();
    // One character under the current receive time-out, or a negative code.
    virtual int readChar();
    // 1 when a registered prefix begins line (its handler was called).
    virtual int dispatchUnsolicited(const char *line);

    AtTe *terminal() const { return atTe; }
    const char *response() const { return respBuf ? respBuf : ""; }
    const char *errorPrefix() const { return errPrefix; }

protected:
    AtTe *atTe;
    char errPrefix[AT_LINK_CLT_ERR_PREFIX_SIZE];
    int lastError = 0;
    char *accumBuf = nullptr;
    int accumSize = 0;

    // Copies the response text into the accumulator (the drains keep it).
    void saveResponse();
    // And back.
    void restoreResponse();

private:
    using ChunkReader = int (AtLinkClt::*)(const char *marker, char *chunk);
    int readChunksUntil(const char *marker, ChunkReader read);
    int rawChunk(const char *marker, char *chunk);
    int lineChunk(const char *marker, char *chunk);
    void appendAccum(const char *text);
};
