/* AT terminal: AT commands (3GPP TS 27.007 / 27.005, V.250) over a Sock.
 *
 * The terminal reads the link in blocks and splits the bytes into lines (a
 * line ends at CR LF, and outside double quotes at a CR or LF of its own;
 * inside quotes a lone LF, or a CR not followed by LF, belongs to the
 * quoted field; empty lines are dropped). Every read of the
 * terminal, including the wait for a final result, hands each unsolicited
 * line that begins with a registered prefix to its handler.
 *
 * Results: 0 or more is success; failures are negative codes:
 *   HK_ERR_REFUSED      the phone refused: a final failure result (ERROR,
 *                       +CME ERROR: n, +CMS ERROR: n, a line that begins
 *                       with the error prefix and holds "ERROR", NO CARRIER,
 *                       BUSY, NO ANSWER, NO DIALTONE)
 *   HK_ERR_TIMEOUT      no final result (or nothing) within the receive
 *                       time-out, or the write to the link failed
 *   HK_ERR_LINK_CLOSED  the link closed (recv gave 0, or the transport is
 *                       not connected)
 *   HK_ERR_BAD_ARG      invalid argument (null terminal, null command, size
 *                       below 1)
 *   HK_ERR_MALFORMED    an answer line with the answer prefix was required
 *                       and none came before a final OK
 *   HK_ERR_NO_MEMORY    out of memory (HK_ERR_NO_ROOM: a fixed table or
 *                       buffer is full)
 * NetUtil_isFaultErr (net_util.h) tells link faults (HK_ERR_TIMEOUT,
 * HK_ERR_LINK_CLOSED, HK_ERR_READER_CLOSED, HK_ERR_NOT_CONNECTED) from
 * refusals.
 *
 * Error detail (the lastError out-parameter, which may be null everywhere):
 * written by every call that takes it:
 *    0   the command ended with OK (or CONNECT)
 *    n   the error number n of "+CME ERROR: n" / "+CMS ERROR: n" (or of a
 *        line with the error prefix ending in ": n")
 *   -1   a failure result without a number (ERROR, NO CARRIER, a textual
 *        +CME ERROR such as "+CME ERROR: SIM not inserted")
 *   the fault code (HK_ERR_TIMEOUT, HK_ERR_LINK_CLOSED ...) when the call
 *   ended on a link fault.
 *
 * Error prefix ("+CME", "+CMS", "ERROR:", or null): a line that begins with
 * it (ignoring case) and contains "ERROR" is a final failure. "+CME ERROR"
 * and "+CMS ERROR" lines are final failures whatever the prefix, so a reply
 * with the other family never leaves the terminal waiting.
 *
 * Echo: the line that repeats the command just sent (ignoring case) is
 * dropped, whether echo is on or off.
 *
 * Time: every wait runs on the DaxVos clock. A call ends with
 * HK_ERR_TIMEOUT at its
 * deadline, the terminal's receive time-out (default
 * AT_TE_DEFAULT_RX_TIMEOUT) after it began, whatever the link sends
 * meanwhile (unsolicited lines, information lines, bytes without a line
 * end); a final result that has arrived by then is still taken. Each recv
 * of a transport whose time-out can be set directly (DaxSock_setRxTimeout)
 * waits at most the time left, so the wait ends within one transport step
 * of the deadline; another transport waits its own time-out (the Bluetooth
 * adapter never below 3000 ms). The transport's own time-out is back after
 * each recv.
 *
 * A command that is sent drops a partly received line (its bytes cannot
 * belong to the new answer); complete unread lines stay.
 *
 * Threads: one terminal is used by one thread at a time; nothing is locked.
 */
#ifndef HUBKIT_AT_TE_H
#define HUBKIT_AT_TE_H

#include <stdint.h>

#include "hk_api.h"
#include "hk_result.h"
#include "sock.h"

HK_BEGIN_DECLS

typedef struct AtTe AtTe;

/* Handler of unsolicited result lines: called with the registration's
 * context and the whole line (without CR/LF). Its result is traced and
 * otherwise ignored. It may itself read from the terminal (for example the
 * PDU line after "+CMT:"); reads inside a handler dispatch no further
 * unsolicited lines (they come back as data lines). */
typedef int (*AtTeEventHandler)(void *context, const char *line);

enum {
    AT_TE_DEFAULT_RX_TIMEOUT = 3000, /* ms */
    AT_TE_CLEAR_SILENCE = 100,       /* ms of silence that end AtTe_clearRx */
    AT_TE_MAX_HANDLERS = 8,          /* registrations of unsolicited handlers */
    AT_TE_MAX_PREFIX = 7,            /* characters of a handler prefix */
    AT_TE_LINE_SIZE = 4096,          /* the terminal's line buffer, with NUL;
                                        longer lines are cut, the rest of the
                                        line is dropped */
    AT_TE_MAX_CMD = 2048,            /* longest command text (without "AT") */

    /* Results of AtTe_recvFrmLine / AtTe_recvFrmLineExt. */
    AT_LINE_FINAL = 1, /* a final OK (or CONNECT); the buffer holds the line */
    AT_LINE_DATA = 2,  /* an information line; the buffer holds it */

    /* flags of the *Ext command forms */
    AT_FLAG_PREFIX_OPTIONAL = 1, /* an answer without the answer prefix is
                                    taken too: the first information line
                                    that does not begin with it is the answer
                                    (as many phones answer +CGMI, +CGSN ...) */

    /* flags of AtTe_recvFrmLine */
    AT_LINE_NO_DISPATCH = 1, /* unsolicited lines come back as data lines */

    /* Code of the one-character reader when the link closed. */
    AT_TE_LINK_CLOSED = HK_ERR_READER_CLOSED
};

/* ---- life cycle ----------------------------------------------------- */

/* Makes a terminal on sock (not owned; it must outlive the terminal).
 * Null when sock is null or memory runs out. */
HK_API AtTe *AtTe_new(Sock *sock);
/* Frees the terminal (the Sock is left alone). Null is ignored. */
HK_API void AtTe_delete(AtTe *at);
/* The Sock the terminal runs on. */
HK_API Sock *AtTe_getSock(AtTe *at);

/* Sets the receive time-out in ms (below 0: 0) and returns the previous one. */
HK_API int AtTe_setRxTimeout(AtTe *at, int ms);
HK_API int AtTe_getRxTimeout(AtTe *at);

/* ---- commands --------------------------------------------------------- */

/* Sends "AT" + cmd + CR and reads up to the final result. Information lines are
 * dropped. 0 for OK; HK_ERR_REFUSED refused; HK_ERR_TIMEOUT/HK_ERR_LINK_CLOSED
 * link faults. */
HK_API int AtTe_setAny(AtTe *at, const char *cmd, const char *errPrefix,
                       int *lastError);
/* As AtTe_setAny with the flags word of the *Ext forms (no flag changes a
 * command without answer; pass 0 or 1 alike). */
HK_API int AtTe_setAnyExt(AtTe *at, const char *cmd, int flags,
                          const char *errPrefix, int *lastError);

/* Sends "AT" + cmd + CR; the answer is the text after answerPrefix of the
 * first line that begins with it (ignoring case); later information lines
 * are dropped up to the final result. A null or empty answerPrefix takes
 * the first information line whole. The answer is copied into buf (at most
 * size - 1 characters, always terminated). Result: the answer's length
 * (0 or more) after a final OK; HK_ERR_MALFORMED when OK came without an
 * answer line; HK_ERR_REFUSED refused; link faults.
 *   AtTe_getAny      the text after the prefix as it is
 *   AtTe_getAnyTrim  without leading and trailing blanks (space, tab)
 *   AtTe_getAnyWord  the first word of the trimmed text: up to a blank or a
 *                    comma; a word in double quotes is taken without them
 * The *Ext forms add flags (AT_FLAG_PREFIX_OPTIONAL) after the command. */
HK_API int AtTe_getAny(AtTe *at, const char *cmd, const char *answerPrefix,
                       const char *errPrefix, char *buf, int size,
                       int *lastError);
HK_API int AtTe_getAnyTrim(AtTe *at, const char *cmd, const char *answerPrefix,
                           const char *errPrefix, char *buf, int size,
                           int *lastError);
HK_API int AtTe_getAnyWord(AtTe *at, const char *cmd, const char *answerPrefix,
                           const char *errPrefix, char *buf, int size,
                           int *lastError);
HK_API int AtTe_getAnyExt(AtTe *at, const char *cmd, int flags,
                          const char *answerPrefix, const char *errPrefix,
                          char *buf, int size, int *lastError);
HK_API int AtTe_getAnyTrimExt(AtTe *at, const char *cmd, int flags,
                              const char *answerPrefix, const char *errPrefix,
                              char *buf, int size, int *lastError);
HK_API int AtTe_getAnyWordExt(AtTe *at, const char *cmd, int flags,
                              const char *answerPrefix, const char *errPrefix,
                              char *buf, int size, int *lastError);

/* ATE1 (on nonzero) or ATE0; the result of the command (AtTe_setAny with
 * no error prefix). */
HK_API int AtTe_setEcho(AtTe *at, int on);

/* Sends "AT" up to tries times (at least once) and waits at most ms for OK each
 * time (a failure answer ends that try at once). 0 when the phone answered OK;
 * else the last try's code (HK_ERR_TIMEOUT silent, HK_ERR_REFUSED refused,
 * HK_ERR_LINK_CLOSED). */
HK_API int AtTe_testLink(AtTe *at, int ms, int tries);

/* Discards pending input: the unread bytes held by the terminal, and what the
 * link delivers until it is silent for AT_TE_CLEAR_SILENCE ms (for one
 * transport time-out where the transport's own cannot be shortened), at most
 * for the terminal's receive time-out (unsolicited lines met on the way still
 * reach their handlers). 0, or HK_ERR_LINK_CLOSED when the link closed. A late
 * answer to a command that timed out stays in the input and would be taken by
 * the next command: clear the input first after a time-out. */
HK_API int AtTe_clearRx(AtTe *at);
/* As AtTe_clearRx, ending at the clock's deadline (DaxVos_now based) instead
 * of one receive time-out from now; the terminal's time-out is untouched, so
 * a handler that sends a command meanwhile has all of it. */
HK_API int AtTe_clearRxBy(AtTe *at, uint64_t deadline);

/* ---- line level ------------------------------------------------------- */

/* Sends "AT" + cmd + CR and returns at once (0, or HK_ERR_TIMEOUT write failed,
 * HK_ERR_LINK_CLOSED not connected, HK_ERR_BAD_ARG bad argument). The answer is
 * read with the calls below. */
HK_API int AtTe_sendCmd(AtTe *at, const char *cmd);
/* Sends count raw bytes; the number sent, or HK_ERR_TIMEOUT /
 * HK_ERR_LINK_CLOSED. */
HK_API int AtTe_sendData(AtTe *at, const void *data, int count);

/* Reads the next line (echo of the last command dropped, unsolicited lines
 * dispatched unless flags has AT_LINE_NO_DISPATCH or a handler is running):
 *   AT_LINE_DATA (2)  an information line, copied into buf;
 *   AT_LINE_FINAL (1) a final OK/CONNECT, copied into buf;
 *   HK_ERR_REFUSED    a final failure, the line copied into buf;
 *   HK_ERR_TIMEOUT, HK_ERR_LINK_CLOSED
 *                     link faults (buf empty).
 * lineLen (may be null) receives the copied length. */
HK_API int AtTe_recvFrmLine(AtTe *at, const char *errPrefix, char *buf,
                            int size, int *lineLen, int flags, int *lastError);
/* AtTe_recvFrmLine under a deadline of the caller's (a DaxVos_now time) in
 * place of the receive time-out: it ends with HK_ERR_TIMEOUT at that
 * deadline, whatever the link sends meanwhile; a final result that has
 * arrived by then is still taken. For a step of several reads that shares
 * one deadline (AtTe_stepDeadline). The receive time-out stays as it is, so
 * a command that an unsolicited handler sends during the read waits the
 * whole time-out. */
HK_API int AtTe_recvFrmLineBy(AtTe *at, const char *errPrefix, char *buf,
                              int size, int *lineLen, int flags,
                              uint64_t deadline, int *lastError);
/* The deadline of a step that begins now: the receive time-out from now
 * (a DaxVos_now time); 0 for a null terminal. */
HK_API uint64_t AtTe_stepDeadline(AtTe *at);
/* AtTe_recvFrmLine without length and flags. */
HK_API int AtTe_recvFrmLineExt(AtTe *at, const char *errPrefix, char *buf,
                               int size, int *lastError);

/* Reads every line up to and including the final result and stores them in buf
 * joined by CR LF (cut at size - 1, terminated), so the final line is the last
 * text in buf. rspLen (may be null) receives the stored length. 0 for OK;
 * HK_ERR_REFUSED for a final failure; HK_ERR_TIMEOUT, HK_ERR_LINK_CLOSED. */
HK_API int AtTe_recvRsp(AtTe *at, const char *errPrefix, char *buf, int size,
                        int *rspLen, int *lastError);

/* Waits for marker (compared exactly, for example the prompt "> ") in the
 * incoming bytes, whatever the line structure. 0 when it came; HK_ERR_REFUSED
 * when a final failure line came first; HK_ERR_TIMEOUT when neither came in
 * time; HK_ERR_LINK_CLOSED. Complete unsolicited lines met on the way reach
 * their handlers. */
HK_API int AtTe_waitUntil(AtTe *at, const char *marker, const char *errPrefix,
                          int *lastError);

/* Reads raw bytes into buf (at most size - 1, terminated) until marker
 * (ignoring case) has been read, the buffer is full or the time-out ends with
 * something read. The number of bytes stored; HK_ERR_TIMEOUT when nothing came
 * in time; HK_ERR_LINK_CLOSED. */
HK_API int AtTe_recvUntil(AtTe *at, const char *marker, char *buf, int size);

/* Reads count raw bytes (the terminal's unread bytes first). The number read
 * (count, or fewer when the time-out ends the read with something read);
 * HK_ERR_TIMEOUT when nothing came; HK_ERR_LINK_CLOSED; HK_ERR_BAD_ARG bad
 * argument. */
HK_API int AtTe_recvBin(AtTe *at, void *buf, int count);

/* ---- unsolicited result handlers -------------------------------------- */

/* Registers handler (may be null: matching lines are then only dropped) for
 * lines that begin with prefix (1 to 7 characters, compared ignoring case). A
 * prefix already registered gets the new context and handler in its slot;
 * otherwise the first free slot is used. Lines go to the first registration in
 * slot order whose prefix matches, so register a longer prefix ("+CMTI") before
 * a shorter one that begins it ("+CMT"). The slot index 0..7; HK_ERR_BAD_ARG
 * bad prefix; HK_ERR_NO_ROOM all 8 slots used. */
HK_API int AtTe_regCeEventHandle(AtTe *at, const char *prefix, void *context,
                                 AtTeEventHandler handler);
/* Removes the registration of prefix (ignoring case). 0, or HK_ERR_NOT_FOUND
 * none. */
HK_API int AtTe_unregCeEventHandle(AtTe *at, const char *prefix);
/* Reads slot index (0..7): 0 with the prefix ("" for a free slot), context and
 * handler stored where the pointers are given; HK_ERR_BAD_ARG outside 0..7. */
HK_API int AtTe_getCeEventHandle(AtTe *at, int index, const char **prefix,
                                 void **context, AtTeEventHandler *handler);
/* Hands line to the first matching registration (as the terminal's reads
 * do, with the handler-running flag set around the call). 1 when a prefix
 * matched (also without handler), 0 otherwise. */
HK_API int AtTe_dispatchCeEvent(AtTe *at, const char *line);

/* ---- inner reader, for line readers of their own ---------------------- */

/* One character through the terminal's block reader: 0..255; HK_ERR_TIMEOUT
 * when the transport's recv timed out (one recv, so the transport's own receive
 * time-out applies); AT_TE_LINK_CLOSED (HK_ERR_READER_CLOSED) when the link
 * closed (sticky until AtTe_clearReaderFault); another negative transport code.
 */
HK_API int AtTe_readChar(AtTe *at);
/* Puts one character back in front of the unread input (up to 16 may be
 * pending). 0, or HK_ERR_NO_ROOM when full. */
HK_API int AtTe_putBackChar(AtTe *at, int c);
/* Resets the reader's line assembly (a partly read line is dropped, pending
 * put-back characters too); unread bytes stay. 0. */
HK_API int AtTe_resetReader(AtTe *at);
/* Clears the sticky link-closed state of the reader. */
HK_API void AtTe_clearReaderFault(AtTe *at);

/* The terminal's line buffer (AT_TE_LINE_SIZE bytes, always terminated). */
HK_API void AtTe_lineClear(AtTe *at);
/* Appends c; 0, or HK_ERR_NO_ROOM when full (c dropped). */
HK_API int AtTe_lineAppend(AtTe *at, int c);
HK_API const char *AtTe_lineText(AtTe *at);
HK_API int AtTe_lineLength(AtTe *at);
/* Feeds c to the line buffer by the terminal's syntax of line readers of their
 * own: a line ends at CR LF; CR LF before a line is skipped; a CR followed by
 * another character empties the line so far (unless partial lines are kept; the
 * CR is dropped either way) and that character begins the line again; any other
 * byte is appended (cut when full). 1 when c completes the line (then in the
 * buffer), 0 when it was taken; HK_ERR_BAD_ARG for a null terminal.
 * AtTe_lineClear starts a new line. */
HK_API int AtTe_lineFeed(AtTe *at, int c);

/* Switches of line readers of their own (the AT link client's): keep a
 * partial line when CR is followed by a character other than LF (default 0:
 * the line is emptied); do not reset the reader on a time-out (default 0).
 * The setters return the previous value. */
HK_API int AtTe_setKeepPartialLines(AtTe *at, int on);
HK_API int AtTe_getKeepPartialLines(AtTe *at);
HK_API int AtTe_setNoResetOnTimeout(AtTe *at, int on);
HK_API int AtTe_getNoResetOnTimeout(AtTe *at);

/* Handler-running flag: set while an unsolicited handler runs. */
HK_API void AtTe_setHandlerRunning(AtTe *at, int on);
HK_API int AtTe_isHandlerRunning(AtTe *at);

HK_END_DECLS

#endif
