// Link clients: one way of talking to the phone over the connection's link
// (the AT command link or an OBEX link). The family's link object holds one
// client of each kind and switches between them; each connect waits until
// the phone really answers on its link.
//
// AbsClt is the common base: the transport, the buffers, the character-set
// mode, the link type, the connect with its retries and link tests, the
// disconnect and the receive time-out. It has no virtual destructor: a
// client is destroyed through its concrete class.
#pragma once

#include "hubkit/sock.h"
#include "hubkit/hk_result.h"
#include "kivo/kivo_conn.h"

enum {
    ABS_CLT_LINK_PLAIN = 0, // receive time-out through the Sock option
    ABS_CLT_LINK_AT = 2,    // AT link over the connection's port
    ABS_CLT_LINK_OBEX = 3,  // OBEX link over IrDA TinyTP

    ABS_CLT_MODE_GSM = 0,
    ABS_CLT_MODE_UCS2 = 1,
    ABS_CLT_MODE_UTF8 = 2,
    ABS_CLT_MODE_QUERY = 5, // setMode(5) only reads the mode

    ABS_CLT_ERR_NO_TRANSPORT = HK_ERR_NOT_CONNECTED, // the transport never connected
    ABS_CLT_ERR_NO_ANSWER = HK_ERR_NO_ANSWER     // the phone never answered a link test
};

class AbsClt {
public:
    AbsClt(const AbsClt &) = delete;
    AbsClt &operator=(const AbsClt &) = delete;

    // The previous mode; stores m unless m is ABS_CLT_MODE_QUERY.
    virtual int setMode(int m);
    // Zeroes the small buffer and the response buffer.
    virtual void clearBuffers();
    virtual void reserved2();
    virtual void setLinkType(int t);
    virtual int getLinkType();
    // Sets the receive time-out (0..60000 ms; other values give 60000) and
    // returns the previous one (also through previous when given), or the
    // failure of reading or setting it.
    virtual int setRxTimeout(int ms, int *previous = nullptr);
    // 0 when the phone answers on this link within timeoutMs.
    virtual int testLink(int timeoutMs, int tries) = 0;
    virtual void setSocket(Sock *s);
    virtual Sock *getSocket();
    // Connects the transport and waits until the phone answers a link test:
    // 0; HK_ERR_NOT_CONNECTED after the eleventh failed transport connect;
    // HK_ERR_NO_ANSWER after ten rounds of failed link tests with growing
    // waits.
    virtual int connect();
    // Disconnects the transport and pauses 2000 ms; the disconnect's result.
    virtual int disconnect();
    virtual KivoConn *getConn();

    int mode() const { return curMode; }

protected:
    explicit AbsClt(KivoConn *conn);
    ~AbsClt();

    // Allocates both buffers, cleared (sizes of 0 leave one absent); false
    // without memory.
    bool allocBuffers(int scratchBytes, int respBytes);

    char *scratchBuf = nullptr;
    int scratchSize = 0;
    char *respBuf = nullptr;
    int respSize = 0;
    int curMode = ABS_CLT_MODE_GSM;
    int linkType = ABS_CLT_LINK_PLAIN;
    KivoConn *conn;
    Sock *sock;
};
