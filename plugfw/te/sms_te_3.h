// SMS AT terminal: the SMS commands of 3GPP TS 27.005 on the phone's AT
// terminal for one SMS service object (a store or the transport): message
// service set-up, storage selection and query, listing, reading, writing,
// deleting and sending messages, sending a stored message, and the
// service-centre number.
//
// PDU mode is used where the phone accepts it, text mode otherwise. In both
// modes the users get and give TPDUs without the service-centre address:
// text-mode answers are turned into TPDUs, and TPDUs into text-mode
// commands, through the PDU codec (sms.h).
//
// Results: 0 or a positive value on success, a negative code on failure;
// the AT terminal's errors are passed up unchanged (NetUtil_isFaultErr
// tells link faults from refusals).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/hk_result.h"
#include "sms.h"

enum {
    SMS_TE_OPT_ABORT = 20001,    // setOpt: abort the running index scan
    SMS_TE_SEND_RX_TIMEOUT = 30000,  // ms, receive time-out of a send
    SMS_TE_SUBMIT_RSP_SIZE = 512,    // room for the final answer of a submit
    SMS_TE_ERR_NO_SCA = HK_ERR_NO_SCA,    // the phone has no service-centre address
    SMS_TE_ERR_BAD_HEADER = HK_ERR_BAD_TEXT_HEADER // a text-mode header that does not parse
};

// Override points: a family terminal replaces init (to prepare its link
// first) and submitPdu (its own form of the PDU-mode submit, built from the
// protected submit steps below), and may add to the destructor. Every other
// operation is this class's own and reaches those two through the virtual
// table: send and write run submitPdu in PDU mode.
class SmsTe3 {
public:
    explicit SmsTe3(AtTe *at);
    SmsTe3(const SmsTe3 &) = delete;
    SmsTe3 &operator=(const SmsTe3 &) = delete;
    virtual ~SmsTe3();

    // Override point. Message service set-up: +CSMS=0, then PDU mode
    // (+CMGF=0) or text mode (+CMGF=1) with the best character set the
    // phone offers.
    virtual int init();
    // +CPMS?: the current storage code and its filling (used, total may be
    // null; both are -1 until the answer gives them). 0; HK_ERR_MALFORMED.
    int getStorage(int *storage, int *used, int *total);
    // +CPMS="SM","SM" (1) or "ME","ME" (2). 0; HK_ERR_BAD_ARG other code;
    // HK_ERR_MALFORMED.
    int selectStorage(int storage, int *used, int *total);
    // A listing: 1 and one message, 0 at the end, negative on error. A
    // text-mode message longer than one message holds comes as the TPDUs
    // of its concatenated parts, one a step, each under its index. A step
    // that gets no line it can use within the receive time-out ends with
    // HK_ERR_TIMEOUT, however many other lines the phone sends.
    int listFirst(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status, int filter);
    int listNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    // +CMGR: 1 message delivered, 0 no message at that index; HK_ERR_NO_ROOM
    // for a text-mode message longer than one message holds (never cut).
    int read(int index, unsigned char *tpdu, int size, int *tpduLen, int *status);
    // +CMGW: 0 with the phone's index (or -1) through index (may be null).
    int write(const unsigned char *tpdu, int len, const char *sca, int status, int *index);
    int remove(int index);  // +CMGD
    // +CMGS: the message reference 1 to 256, or 0 when the phone named none.
    int send(const unsigned char *tpdu, int len, const char *sca);
    int sendStored(int index);     // +CMSS
    int setSca(const char *number);  // +CSCA=; HK_ERR_BAD_ARG over 32 characters
    // +CSCA?: the number, quoted or bare, decoded from hexadecimal UCS-2
    // in text mode with the UCS2 set. 0; HK_ERR_MALFORMED.
    int getSca(char *buf, int size);
    // SMS_TE_OPT_ABORT: 0 (the next step of an index scan ends it); any
    // other option HK_ERR_NOT_SUPPORTED.
    int setOpt(int option, int arg1, int arg2);

    // Answer parsers and conversions.
    // PDU-mode +CMGL header "[+CMGL:] index,stat,...": 0 with the index
    // (the first field) and the status (4 when empty or outside 0 to 3),
    // or HK_ERR_MALFORMED with index -1 and status 4.
    int parseListHeader(const char *line, int len, int *index, int *status);
    // Text-mode header of +CMGR (readForm 1) or +CMGL (readForm 0) into a
    // cleared record: 0, or HK_ERR_BAD_TEXT_HEADER.
    int parseTextHeader(const char *line, int len, int readForm, int *type, SmsRecord *rec,
                        int *status, int *index);
    // A string argument of a command as the phone reads it: hexadecimal
    // UCS-2 in text mode with the UCS2 set, else the text itself (empty
    // for a text that does not convert).
    std::string textArgument(const char *text) const;
    // The address field of a text-mode header into a record's address,
    // decoded from hexadecimal UCS-2 in the UCS2 set.
    void takeAddress(const char *field, char *address) const;
    // PDU-mode +CMGR header "[+CMGR:] stat,[alpha],length" read by the
    // form it has: with a leading index (four fields or more) the status
    // is the second field; a length alone, an empty status or one outside
    // 0 to 3 give status 4 (not determined). 0, or HK_ERR_MALFORMED.
    int parseReadHeader(const char *line, int len, int *status);
    // A PDU line in hexadecimal (with its service-centre address field) into
    // the TPDU: its length, or HK_ERR_MALFORMED.
    int pduLineToTpdu(const char *line, int len, unsigned char *buf, int size);
    // A text-mode message (header in rec, body line text) into a TPDU in
    // the character set in force (SmsTe3_textToTpdu).
    int textToTpdu(int type, SmsRecord *rec, const char *text, int len, unsigned char *buf,
                   int size);

    // The text-mode name of a status code ("REC UNREAD" ... "ALL"; "ALL"
    // outside 0..4) and the code of a name (ignoring case; 4 for others).
    static const char *statusName(int code);
    static int statusCode(const char *name);
    // Text-mode time stamp "yy/MM/dd,hh:mm:ss+zz" (or with a four-digit
    // year and one-digit fields), the zone in quarter hours: any other text,
    // and a two-digit-year stamp shorter than 17 characters, leaves t zero.
    static void parseTextTime(const char *text, GsmObsTime *t);

    friend void SmsTe3_setUseList(SmsTe3 *te, int flag);
    friend int SmsTe3_textToTpdu(int charset, int type, SmsRecord *rec, const char *text, int len,
                                 unsigned char *buf, int size);
    friend int SmsTe3_textToTpdus(int charset, int type, SmsRecord *rec, const char *text,
                                  int len, int ref, std::vector<std::string> &parts);

protected:
    // Override point: the PDU-mode submit of send (write 0) and write
    // (write 1). This class's form is sendSubmitPdu, recvSubmitAnswer and
    // submitResult in turn.
    virtual int submitPdu(const unsigned char *tpdu, int len, const char *sca, int write,
                          int status, int *index);

    // ---- state (in this order) ----------------------------------------
    AtTe *at;
    int total = 0;     // capacity of the current storage (last +CPMS)
    int used = 0;      // messages in it (last +CPMS)
    int found = 0;     // messages delivered by the running index scan
    int nextIndex = 0; // next index the index scan reads
    int scanning = 0;  // 1: index scan, 0: +CMGL answer
    int filter = 0;    // status filter of the running index scan
    int textMode = 0;  // 0 PDU mode, 1 text mode
    int charset = 0;   // text mode: 0 GSM, 1 UCS2, 2 UTF-8
    int useIndexScan = 0;    // 1: every listing is an index scan
    int abortRequested = 0;  // set by SMS_TE_OPT_ABORT

    // The submit of send and write in the mode in force.
    int submit(const unsigned char *tpdu, int len, const char *sca, int write, int status,
               int *index);
    int submitText(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                   int *index);
    // Steps of the listing.
    int listNextPdu(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    int listNextText(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    int listNextEntry(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    // The next message of the running index scan: "+CMGR=" for each index
    // in turn until one delivers a message (1) or the scan ends (0), or a
    // link fault.
    int scanNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    // The rest of one index's answer after its header line, in PDU or in
    // text mode: 1 a message delivered, 0 the index passed over, or a link
    // fault.
    int scanPdu(const char *header, int headerLen, unsigned char *tpdu, int size, int *tpduLen,
                int *status);
    int scanText(const char *header, int headerLen, unsigned char *tpdu, int size, int *tpduLen,
                 int *status);
    // "+CMGR=index" and the answer's first line: 1 with it, 0 when the
    // phone has no message there, or a link fault.
    int readHeader(int index, char *line, int size, int *len);
    // The first line of a +CMGR answer that may be its header (lines of
    // other answers and unsolicited results passed over), under a deadline
    // begun here: 2 with it, else as timedLine.
    int readAnswerHeader(char *line, int size, int *len);
    // The next hexadecimal line of an answer (other lines passed over): 2
    // with it, else as timedLine.
    int readPduLine(char *line, int size, int *len);
    // Whether a line of a PDU-mode +CMGL answer is an entry's header: a
    // "+CMGL:" line, or one without the prefix that reads as one.
    bool isListHeader(const char *line, int len);
    int readPdu(int index, unsigned char *tpdu, int size, int *tpduLen, int *status);
    int readText(int index, unsigned char *tpdu, int size, int *tpduLen, int *status);

    // Reads the rest of an answer up to its final result (0, HK_ERR_REFUSED,
    // faults).
    int drainAnswer();
    // The steps of a PDU-mode submit, for operations that add to them:
    // the checks, "+CMGS=%d" or "+CMGW=%d,%d", the prompt, the
    // service-centre field and the TPDU in hexadecimal and Ctrl-Z (0, or
    // the error; HK_ERR_BAD_ARG before anything is sent for bad arguments) ...
    int sendSubmitPdu(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                      int *index);
    // ... the final answer into rsp (0; HK_ERR_NO_SCA for a failure naming 330,
    // else the failure) ...
    int recvSubmitAnswer(char *rsp, int size);
    // ... and the result taken from it: the reference of a send (0 becoming
    // 256; 0 when none is named), or 0 with the index of a write (-1 when
    // none is named).
    int submitResult(const char *rsp, int write, int *index);
    // Writes the failure trace line of a source line and gives rc.
    static int failed(int line, int rc);
    // The lines of a text-mode +CMGR body up to the final result, joined by
    // line feeds: 0 (OK), HK_ERR_REFUSED, a link fault, or HK_ERR_NO_ROOM for a
    // body longer than any message (the rest of the answer is read).
    int readTextBody(std::string &body);
    // Adds a body line; false once the body is longer than any message.
    bool appendBodyLine(std::string &body, const char *line, int len) const;
    // The next line of an answer before the running step's deadline (as
    // listLine): a step ends with HK_ERR_TIMEOUT when no line it can use came
    // within the receive time-out, however many other lines came.
    int timedLine(char *line, int size, int *len);
    void renewDeadline();
    // Ends a step whose deadline passed: HK_ERR_TIMEOUT, with the input
    // received so far dropped so that no later command takes it for its answer.
    int stepTimedOut(int line);
    // Before a command: after a step that timed out, the rest of its
    // answer is dropped first.
    void settle();
    // A text-mode message into the TPDUs it needs: the first into tpdu
    // (its length), the others kept for the next steps of the listing.
    int textToListed(int type, SmsRecord *rec, const std::string &body, int index,
                     unsigned char *tpdu, int size);
    // Hands out the next kept part of a long message: 1, or 0 when none.
    int nextPart(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status);
    // The next index of the running index scan, or -1 at its end: 1 to
    // total while messages are missing, then index 0 once.
    int nextScanIndex();

private:
    int zeroTried_ = 0;      // the running index scan has read index 0
    bool held_ = false;      // a +CMGL line was read after an entry's body
    int heldRc_ = 0;         // its result (2 a line, 0 or HK_ERR_REFUSED the final result)
    std::string heldLine_;   // the line itself
    uint64_t deadline_ = 0;  // the running step ends with HK_ERR_TIMEOUT here
    bool stale_ = false;     // a step timed out: its answer may still come
    std::vector<std::string> parts_;  // TPDUs still to hand out of a long message
    size_t partNext_ = 0;
    int partIndex_ = -1, partStatus_ = SMS_STAT_ALL;
};

// useIndexScan becomes 1 when flag is 0, else 0.
void SmsTe3_setUseList(SmsTe3 *te, int flag);

// A text-mode message (header in rec, body line text in charset: 0 GSM, 1 UCS2
// as hexadecimal, 2 UTF-8) into a TPDU: its length or the codec's error;
// HK_ERR_NO_ROOM for a text longer than one message holds (nothing is cut).
int SmsTe3_textToTpdu(int charset, int type, SmsRecord *rec, const char *text, int len,
                      unsigned char *buf, int size);
// The same message into as many TPDUs as its text needs: one for a text that
// one message holds, else the parts of a concatenated message (reference ref,
// TS 23.040 9.2.3.24.1), in order. The number of TPDUs, or the codec's error
// (HK_ERR_MALFORMED hexadecimal text that does not decode).
int SmsTe3_textToTpdus(int charset, int type, SmsRecord *rec, const char *text, int len, int ref,
                       std::vector<std::string> &parts);
