// The connection base: opens the phone link, identifies the phone, watches
// the link and closes it again.
#include "kivo/kivo_conn.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "bt_bind.h"
#include "hubkit/at_cursor.h"
#include "hubkit/at_info.h"
#include "hubkit/dax232.h"
#include "hubkit/dax_irda.h"
#include "hubkit/dax_vos.h"
#include "hubkit/gdc_te.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "kivo_conn_internal.h"
#include "link_os.h"

// A failing check of the connection base, with its line.
static void failTrace(int line) { Stdout_printf("Trace: %s, %d\n", "VeloBase", line); }

namespace {

// The phone family that the [MultType] section names: the library is built
// once per family from these sources (VeloranLumo.base, Other.base).
#ifndef KIVO_CONN_FAMILY
#define KIVO_CONN_FAMILY "Veloran(LUMO)"
#endif

// The family name is joined in by literal concatenation, so KIVO_CONN_FAMILY has to be a string
// literal. It becomes a key with an empty value in the [MultType] section.
const char kProfile[] =
    "[Base]\r\nClassName=MultType\r\nCommTypes=IrDA\r\n\r\n[MultType]\r\n" KIVO_CONN_FAMILY "=\r\n"
    "[Cable]\r\nPort=any\r\nBaud=any\r\n\r\n[IrDA]\r\nPort=none\r\nBaud=none\r\n\r\n"
    "[Bluetooth(Serial Port)]\r\nPort=any\r\nBaud=none\r\n";

const char kRingPrefix[] = "RING";

// Manufacturer texts that replace any answer containing them.
const char *const kManuNames[] = {"Motorola"};

// Models that keep their new-message indication settings.
const char *const kNoCnmiModels[] = {"SGH-P518", "SGH-P510", "SGH-D500E"};

// These waits add up within one connect. A cable connect without a port waits 3000 ms in openLink,
// then 500 and 1000 ms in failConnect, so the host's call blocks for at least 4500 ms.
const int kOpenWaitMs = 2000;
const int kNoPortWaitMs = 3000;
const int kCleanupAtWaitMs = 500;
const int kCleanupSockWaitMs = 1000;
const int kBufSize = 2048;  // receive and send buffers of the transports
const int kMaxLeadingNumber = 999999999;  // port numbers and baud rates

// Copies a text of the host's buffer of srcLen bytes: the text ends at its
// terminator or after srcLen - 1 characters (nothing beyond the buffer is
// read), at most size - 1 are stored, the field is always terminated.
void copyHostText(char *dst, int size, const char *src, int srcLen) {
    // Terminating first means that a null or zero-length host buffer gives an empty field, not the
    // text of an earlier connect.
    dst[0] = '\0';
    if (!src || srcLen < 1) return;
    int n = 0;
    while (n < srcLen - 1 && n < size - 1 && src[n] != '\0') ++n;
    // With srcLen 5 and an unterminated "ABCDE", n stops at 4 and the field becomes "ABCD". The
    // last byte of the host's buffer is never taken as text.
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
}

// The decimal value of the digits that begin text (0 when none).
int leadingNumber(const char *text) {
    // The port suffix "4" of "COM4" gives 4, while "x4" gives 0 because its first character is not
    // a digit.
    if (!text || *text < '0' || *text > '9') return 0;  // no sign, no blanks
    int v = 0;
    AtCursor_decimal(text, -1, kMaxLeadingNumber, &v);
    return v;
}

// When the text contains "MODEL=" (any case) and a double quote follows
// somewhere after it, the characters between them become the whole text.
void stripModelTag(char *text) {
    char *tag = StrUtil_stristr(text, "MODEL=");
    if (!tag) return;
    // 6 is the length of "MODEL=". For +CGMM: "MODEL=ABC", begin points at A, the closing quote is
    // 3 characters on, and the text becomes ABC. Without a later quote the text stays as it was.
    char *begin = tag + 6;
    char *quote = std::strchr(begin, '"');
    if (!quote) return;
    const size_t n = static_cast<size_t>(quote - begin);
    // Source and target lie in the same buffer and may overlap, which memcpy does not allow.
    std::memmove(text, begin, n);
    text[n] = '\0';
}

// The IrDA set-up of the system, with its version in the trace.
LinkIrdaSetup irdaSetup() {
    int major = 0, minor = 0;
    const LinkIrdaSetup setup = LinkOs_get()->irdaSetup(&major, &minor);
    Stdout_printf("OS ver: %d, %d\n", major, minor);
    return setup;
}

// A list entry matches anywhere in the text, so a model answer with a prefix or suffix around the
// listed name still counts.
bool containsAny(const char *text, const char *const *list, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (StrUtil_stristr(text, list[i])) return true;
    }
    return false;
}

void closeSock(KivoConn *conn) {
    if (!conn->sock) return;
    Sock *s = conn->sock;
    // The field is cleared before the transport is shut down, so the record no longer refers to it
    // during the calls below, and a second closeSock does nothing. Both callbacks are optional in
    // a Sock.
    conn->sock = nullptr;
    if (s->disconnect) s->disconnect(s, 0, 0);
    if (s->destroy) s->destroy(s);
}

// Failure clean-up of KivoConn_conn.
int failConnect(KivoConn *conn, int result) {
    // The terminal works over sock, so it is deleted before the transport is closed. Every failure
    // after the link type is recorded ends here, which is why openLink and identify can simply
    // return: whatever they stored in the record is released at this one place.
    if (conn->atTe) {
        AtTe_delete(conn->atTe);
        conn->atTe = nullptr;
    }
    DaxVos_delay(kCleanupAtWaitMs);
    closeSock(conn);
    DaxVos_delay(kCleanupSockWaitMs);
    Stdout_printf("KivoConn_connect ERR_END (%d)\n", result);
    return result;
}

// A transport without a connect callback counts as a failed connect, not as one that needs no
// connecting.
int connectSock(Sock *s) { return s->connect ? s->connect(s, 0, 0, 0) : HK_ERR_FAILED; }

// Opens the link (step 3 of the connect); 0, or the failure result.
int openLink(KivoConn *conn, const char *type, const char *port, const char *baud) {
    const bool serialBt = StrUtil_stricmp(type, "Bluetooth(Serial Port)") == 0;
    if (StrUtil_stricmp(type, "Bluetooth(WIDCOMM)") == 0) {
        WidBtNewFn widBtNew = nullptr;
        if (BtBind_bind(&widBtNew) < 0) return HK_ERR_FAILED;
        // The transport is stored in the record before it is connected, here and in the branches
        // below. If connecting or creating the terminal fails, failConnect finds it there and
        // destroys it.
        conn->sock = widBtNew(1, "");
        if (!conn->sock) return HK_ERR_FAILED;
        const int r = connectSock(conn->sock);
        if (r < 0) {
            failTrace(134);
            return r;
        }
        conn->atTe = AtTe_new(conn->sock);
        if (!conn->atTe) return HK_ERR_FAILED;
        int on = 1;
        // Tracing of received data is an extra: a transport without setsockopt, or one that
        // refuses the option, still counts as opened. The 4 is the size of the int passed.
        if (conn->sock->setsockopt) {
            conn->sock->setsockopt(conn->sock, SOCK_SOL, SOCK_OPT_TRACE_RX, &on, 4);
        }
        return 0;
    }
    if (serialBt || StrUtil_stricmp(type, "Cable") == 0) {
        // KivoConn_conn has turned a null port into an empty text, so a missing port also fails
        // this test.
        if (StrUtil_strnicmp(port, "com", 3) != 0) {
            Stdout_printf("No port selected, sleep 3000ms, and return!!!\n");
            DaxVos_delay(kNoPortWaitMs);
            return HK_ERR_FAILED;
        }
        const int number = leadingNumber(port + 3);
        // The Bluetooth serial port ignores the host's baud and always opens at 115200. A cable
        // uses the leading digits, so "19200" opens at 19200.
        const int rate = serialBt ? 115200 : leadingNumber(baud);
        Dax232 *serial = Dax232_new(number, rate, kBufSize, kBufSize);
        if (!serial) return HK_ERR_FAILED;
        conn->sock = Dax232_toSock(serial);
        const int r = connectSock(conn->sock);
        if (r < 0) {
            failTrace(158);
            return r;
        }
        conn->atTe = AtTe_new(conn->sock);
        if (!conn->atTe) return HK_ERR_FAILED;
        // A request for IrDA also arrives here when the system maps IrDA to COM4, because
        // KivoConn_conn then opens it as a cable. Together with the wait that follows openLink,
        // such a link gets 4000 ms before the first check.
        if (irdaSetup() == LINK_IRDA_COM4 && StrUtil_stricmp(port, "COM4") == 0) {
            Stdout_printf("COM4 in Win98, IrDA yet, sleep 2000ms\n");
            DaxVos_delay(kOpenWaitMs);
        }
        return 0;
    }
    if (StrUtil_stricmp(type, "IrDA") == 0) {
        // Native IrDA waits before the transport is created, in addition to the wait KivoConn_conn
        // makes after opening.
        DaxVos_delay(kOpenWaitMs);
        DaxIrda *irda = DaxIrda_new(leadingNumber(baud), kBufSize, kBufSize);
        if (!irda) return HK_ERR_FAILED;
        // One discovery round per connect: the caller decides about repeats.
        DaxIrda_setRetryDiscovery(irda, 0);
        conn->sock = DaxIrda_toSock(irda);
        const int r = connectSock(conn->sock);
        if (r < 0) return r;
        conn->atTe = AtTe_new(conn->sock);
        if (!conn->atTe) return HK_ERR_FAILED;
        return 0;
    }
    // Nothing has been opened for an unknown type, but the caller still goes through failConnect
    // and its waits.
    return HK_ERR_BAD_LINK_TYPE;
}

// Identifies the phone and prepares the link (steps 5 to 11); 0 or the
// failure result.
int identify(KivoConn *conn) {
    AtTe *at = conn->atTe;
    // Through the whole identification only link faults end the connect. A phone that merely
    // rejects a command is carried on with, at worst with empty texts.
    int r = AtTe_setEcho(at, 1);
    if (r < 0 && NetUtil_isFaultErr(r)) {
        failTrace(191);
        return r;
    }

    r = AtInfo_getManu(at, conn->manu, sizeof conn->manu);
    if (r < 0) {
        if (NetUtil_isFaultErr(r)) {
            failTrace(198);
            return r;
        }
        // The manufacturer query is the only one repeated. After a second plain refusal the text
        // is emptied, so that nothing partial is compared or shown.
        r = AtInfo_getManu(at, conn->manu, sizeof conn->manu);
        if (r < 0 && NetUtil_isFaultErr(r)) {
            failTrace(203);
            return r;
        }
        if (r < 0) conn->manu[0] = '\0';
    }
    for (const char *name : kManuNames) {
        // An answer that has a listed name among other words is reduced to exactly that name, so
        // users can compare the whole text.
        if (StrUtil_stristr(conn->manu, name)) StrUtil_strxfrm(conn->manu, name, sizeof conn->manu);
    }

    r = AtInfo_getModel(at, conn->model1, sizeof conn->model1);
    if (r < 0) {
        // The text is emptied before the fault check, since the fallback below relies on an empty
        // string meaning that no model was read.
        conn->model1[0] = '\0';
        if (NetUtil_isFaultErr(r)) {
            failTrace(216);
            return r;
        }
    }
    stripModelTag(conn->model1);

    r = GdcTe_getModel(at, conn->model2, sizeof conn->model2);
    if (r < 0) {
        conn->model2[0] = '\0';
        if (NetUtil_isFaultErr(r)) {
            failTrace(226);
            return r;
        }
    }
    stripModelTag(conn->model2);

    // ATI is asked only when neither model query left a text. Its answer goes into model1 alone
    // and does not pass through stripModelTag.
    if (conn->model1[0] == '\0' && conn->model2[0] == '\0') {
        r = AtTe_getAnyTrim(at, "I", nullptr, nullptr, conn->model1, sizeof conn->model1, nullptr);
        if (r < 0) {
            conn->model1[0] = '\0';
            if (NetUtil_isFaultErr(r)) {
                failTrace(237);
                return r;
            }
        }
    }

    // Any model1 containing LUMO makes both texts exactly "LUMO", even if model2 was empty or
    // different. This comes before the list check below, which therefore sees the normalized name.
    if (StrUtil_stristr(conn->model1, "LUMO")) {
        StrUtil_strxfrm(conn->model1, "LUMO", sizeof conn->model1);
        StrUtil_strxfrm(conn->model2, "LUMO", sizeof conn->model2);
    }

    Stdout_printf("%s(%s,%s)\n", conn->manu, conn->model1, conn->model2);

    // Models on the list skip the command and also the link check after it, because only the
    // changed setting calls for that check.
    if (!containsAny(conn->model1, kNoCnmiModels, sizeof kNoCnmiModels / sizeof kNoCnmiModels[0])) {
        r = AtTe_setAny(at, "+CNMI=0,0,0,0,1", "+CMS", nullptr);
        if (r < 0 && NetUtil_isFaultErr(r)) {
            failTrace(253);
            return r;
        }
        // KivoConn_conn made check 1, so these are checks 2 and 3 and discard no pending input.
        // One missed answer is forgiven; two in a row end the connect.
        if (KivoConn_isConn(conn) == 0) {
            if (KivoConn_isConn(conn) == 0) {
                failTrace(258);
                return HK_ERR_NO_ANSWER;
            }
            // The second check found the link up: it is not dead.
            conn->dead = 0;
        }
    }

    // The handler is registered as the last step, so none of the failure returns above has to take
    // it back. KivoConn_disc removes it.
    if (conn->irttpUsed == 0) {
        AtTe_regCeEventHandle(at, kRingPrefix, conn, KivoConn_ringEvent);
    }
    return 0;
}

}  // namespace

// The handler only writes to the trace and leaves the record alone, so an incoming call changes
// neither the link state nor the texts.
int KivoConn_ringEvent(void *context, const char *line) {
    (void)context;
    Stdout_printf("Incoming call detected (%s)\n", line ? line : "");
    return 0;
}

extern "C" {

KIVO_CONN_API int KivoConn_getVer(int *out, const char **version) {
    if (out) *out = 0;
    // The text is a static literal: the caller must not free it. Either output pointer may be
    // null.
    if (version) *version = "5.0";
    return 0;
}

KIVO_CONN_API int KivoConn_getProf(int *out, const char **profile) {
    if (out) *out = 0;
    if (profile) *profile = kProfile;
    return 0;
}

KIVO_CONN_API KivoConn *KivoConn_new(void) {
    // The zero fill is the initial state the other functions rely on: null sock and atTe mean not
    // connected, dead is 0, and all texts are empty.
    KivoConn *conn = static_cast<KivoConn *>(std::calloc(1, sizeof(KivoConn)));
    if (!conn) return nullptr;
    conn->tag = KIVO_CONN_TAG;
    conn->itfMng = ItfMng_new(KIVO_CONN_ITF_MNG_SIZE);
    if (!conn->itfMng) {
        std::free(conn);
        return nullptr;
    }
    // regId identifies the base itself to the manager; KivoConn_isConn presents it each time it
    // takes the link turn.
    conn->regId = ItfMng_reg(conn->itfMng, conn, nullptr, nullptr);
    return conn;
}

KIVO_CONN_API void KivoConn_delete(KivoConn *conn) {
    if (!conn) return;
    // sock and atTe are not released here, and their pointers vanish with the record, so
    // KivoConn_disc has to come first.
    ItfMng_delete(conn->itfMng);
    conn->itfMng = nullptr;
    conn->tag = 0;
    std::free(conn);
}

KIVO_CONN_API int KivoConn_conn(KivoConn *conn, const char *commType, const char *port,
                                const char *baud, char *manuBuf, int manuLen, char *model1Buf,
                                int model1Len, char *model2Buf, int model2Len, void *reserved) {
    (void)reserved;
    if (!conn) return HK_ERR_BAD_ARG;
    // A record that is still connected is disconnected first, so its port
    // is free for the new link.
    if (conn->sock || conn->atTe) KivoConn_disc(conn);

    // The host's texts are saved now because the same buffers receive the identified texts on
    // success.
    copyHostText(conn->uiManu, sizeof conn->uiManu, manuBuf, manuLen);
    copyHostText(conn->uiModel1, sizeof conn->uiModel1, model1Buf, model1Len);
    copyHostText(conn->uiModel2, sizeof conn->uiModel2, model2Buf, model2Len);
    Stdout_printf("KivoConn_connect beg...\n");
    // KivoConn_isConn discards pending input only when the count is 1, so without this reset a
    // reconnected record would skip that step. Clearing dead lets the record count as alive again.
    conn->linkCheckCount = 0;
    conn->dead = 0;
    // commType keeps the type the host asked for. When IrDA is opened as a cable on COM4, only the
    // local openType changes, and KivoConn_getCommType still returns the requested type.
    StrUtil_strxfrm(conn->commType, commType ? commType : "", sizeof conn->commType);
    if (!port) port = "";
    if (!baud) baud = "";

    // The link type as opened: IrDA through the virtual serial port is a
    // serial link on COM4.
    const char *openType = conn->commType;
    if (StrUtil_stricmp(openType, "IrDA") == 0) {
        if (irdaSetup() == LINK_IRDA_COM4) {
            openType = "Cable";
            port = "COM4";
            baud = "19200";
        }
    }

    int r = openLink(conn, openType, port, baud);
    if (r < 0) return failConnect(conn, r);

    DaxVos_delay(kOpenWaitMs);
    // This is the first check since the reset, so it also clears leftover input before identify
    // starts reading answers.
    if (KivoConn_isConn(conn) == 0) {
        failTrace(350);
        return failConnect(conn, HK_ERR_NO_ANSWER);
    }

    r = identify(conn);
    if (r < 0) return failConnect(conn, r);

    Stdout_printf("KivoConn_connect OK_END\n");
    // The host's buffers are written only once everything has succeeded; on each failure path they
    // still hold the display texts. A null buffer is skipped.
    if (manuBuf) StrUtil_strxfrm(manuBuf, conn->manu, manuLen);
    if (model1Buf) StrUtil_strxfrm(model1Buf, conn->model1, model1Len);
    if (model2Buf) StrUtil_strxfrm(model2Buf, conn->model2, model2Len);
    return 0;
}

KIVO_CONN_API int KivoConn_disc(KivoConn *conn) {
    if (!conn) return HK_ERR_BAD_ARG;
    Stdout_printf("KivoConn_disconnect BEG...\n");
    // The handler has to go while the terminal still exists. After that the terminal is deleted,
    // and only then the transport it works over is closed.
    if (conn->atTe) AtTe_unregCeEventHandle(conn->atTe, kRingPrefix);
    // The probe belongs to the plug-in's link object.
    conn->obxProbe = nullptr;
    AtTe_delete(conn->atTe);
    conn->atTe = nullptr;
    closeSock(conn);
    Stdout_printf("KivoConn_disconnect END\n");
    return 0;
}

KIVO_CONN_API int KivoConn_isConn(KivoConn *conn) {
    if (!conn) return HK_ERR_BAD_ARG;
    Stdout_printf("KivoConn_isConn BEG...\n");
    ++conn->linkCheckCount;
    // The link turn is taken before any traffic, as the plug-in may be using the same link. A
    // refusal is returned as it is and says nothing about the phone, so dead stays unchanged.
    int r = ItfMng_exec(conn->itfMng, conn->regId);
    if (r < 0) {
        Stdout_printf("ItfMng_exec() fail (ret=%d)...\n", r);
        return r;
    }
    // In OBEX mode the link carries no AT commands, so the plug-in's probe stands in for the AT
    // test.
    if (conn->irttpUsed != 0) {
        // A flag without probe counts as a probe that failed.
        r = conn->obxProbe ? conn->obxProbe->probe() : HK_ERR_LINK_CLOSED;
        if (r < 0) {
            Stdout_printf("KivoConn_isConn END (Obx link disconnected)\n");
            conn->dead = 1;
            return 0;
        }
        Stdout_printf("KivoConn_isConn END (Obx link alived)\n");
        return 1;
    }
    r = AtTe_testLink(conn->atTe, 1000, 3);
    if (r < 0) {
        Stdout_printf("KivoConn_isConn END (link disconnected)\n");
        // dead stays set even if a later check succeeds; only a new connect, or the second check
        // in identify, clears it.
        conn->dead = 1;
        return 0;
    }
    // Input is discarded once per connect, by the first check. Later checks leave unread input in
    // place. A link fault here is returned as a negative code without setting dead.
    if (conn->linkCheckCount == 1) {
        r = AtTe_clearRx(conn->atTe);
        if (r < 0 && NetUtil_isFaultErr(r)) {
            Stdout_printf("KivoConn_isConn END (link disconnected)\n");
            return r;
        }
    }
    Stdout_printf("KivoConn_isConn END (link alived)\n");
    return 1;
}

// This reads only the flag: a new record that was never connected also gives 1, while a null
// record gives 0.
KIVO_CONN_API int KivoConn_alived(KivoConn *conn) { return conn && !conn->dead ? 1 : 0; }

KIVO_CONN_API void KivoConn_markDead(KivoConn *conn) {
    // Marking closes nothing; sock and atTe stay in place until KivoConn_disc.
    if (conn) conn->dead = 1;
}

// The record owns the terminal, so the pointer is good only until KivoConn_disc or the next
// KivoConn_conn.
KIVO_CONN_API AtTe *KivoConn_getAt(KivoConn *conn) { return conn ? conn->atTe : nullptr; }

// The manager outlives a disconnect and stays the same across reconnects, until KivoConn_delete.
KIVO_CONN_API ItfMng *KivoConn_getItfMng(KivoConn *conn) { return conn ? conn->itfMng : nullptr; }

// The text getters return pointers into the record itself, not copies. The next KivoConn_conn
// rewrites the manufacturer and model texts in place, and KivoConn_delete ends their life.
KIVO_CONN_API const char *KivoConn_getManu(KivoConn *conn) { return conn ? conn->manu : nullptr; }

KIVO_CONN_API const char *KivoConn_getModel1(KivoConn *conn) {
    return conn ? conn->model1 : nullptr;
}

KIVO_CONN_API const char *KivoConn_getModel2(KivoConn *conn) {
    return conn ? conn->model2 : nullptr;
}

// The display texts are what the host passed to the latest KivoConn_conn, and they are kept even
// when that connect failed.
KIVO_CONN_API const char *KivoConn_getUiManu(KivoConn *conn) {
    return conn ? conn->uiManu : nullptr;
}

KIVO_CONN_API const char *KivoConn_getUiModel1(KivoConn *conn) {
    return conn ? conn->uiModel1 : nullptr;
}

KIVO_CONN_API const char *KivoConn_getUiModel2(KivoConn *conn) {
    return conn ? conn->uiModel2 : nullptr;
}

KIVO_CONN_API const char *KivoConn_getCommType(KivoConn *conn) {
    return conn ? conn->commType : nullptr;
}

KIVO_CONN_API const char *KivoConn_getCommPort(KivoConn *conn) {
    return conn ? conn->commPort : nullptr;
}

KIVO_CONN_API const char *KivoConn_getCommBaud(KivoConn *conn) {
    return conn ? conn->commBaud : nullptr;
}

KIVO_CONN_API int KivoConn_isIrttpUsed(KivoConn *conn) { return conn ? conn->irttpUsed : 0; }

}  // extern "C"
