// SMS AT terminal over the phone's AT terminal (3GPP TS 27.005): the
// terminal's construction, message service set-up, storages, deleting and
// the options. The listing and reading (sms_te_3_list.cpp), the sending
// and writing (sms_te_3_send.cpp), the service centre (sms_te_3_sca.cpp)
// and the answer parsers (sms_te_3_parse.cpp) have files of their own.
#include "te/sms_te_3.h"

#include <cstdio>
#include <cstring>

#include "hubkit/at_info.h"
#include "hubkit/at_lex.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "te/sms_te_3_int.h"

namespace {
// The source named in the failure traces of every part of the terminal.
const char kSource[] = "te/sms_te_3.cpp";
}  // namespace

const char sms_te::kCms[] = "+CMS";

using sms_te::atTokens;
using sms_te::decimal;
using sms_te::kCms;

// Gives rc back unchanged, so a failing branch can trace and return in one statement. The line is
// a literal chosen by the caller.
int SmsTe3::failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

SmsTe3::SmsTe3(AtTe *atTe) : at(atTe) {}

SmsTe3::~SmsTe3() {}

void SmsTe3_setUseList(SmsTe3 *te, int flag) {
    if (te) te->useIndexScan = flag == 0 ? 1 : 0;
}

// The answer's text goes into a local buffer and is dropped; the caller learns only the result
// code.
int SmsTe3::drainAnswer() {
    char rest[SMS_TE_SUBMIT_RSP_SIZE];
    int err = 0;
    return AtTe_recvRsp(at, kCms, rest, sizeof rest, nullptr, &err);
}

// Input is dropped only after a step that timed out, and the flag is cleared first, so one
// time-out costs one clearing. Commands call this before sending, or late lines could be taken for
// their answer.
void SmsTe3::settle() {
    if (!stale_) return;
    stale_ = false;
    AtTe_clearRx(at);
}

// ---- set-up ------------------------------------------------------------------

int SmsTe3::init() {
    settle();
    int err = 0;
    int rc = AtTe_setAny(at, "+CSMS=0", kCms, &err);
    // A phone that refuses +CSMS is still usable, so only a link fault ends the set-up here.
    if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(146, rc);

    rc = AtTe_setAny(at, "+CMGF=0", kCms, &err);
    if (rc >= 0) {
        textMode = 0;
        // A refusal of the GSM set is ignored too: PDU mode is already on, and charset matters in
        // text mode only.
        rc = AtTe_setAny(at, "+CSCS=\"GSM\"", kCms, &err);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(161, rc);
        return 0;
    }
    if (NetUtil_isFaultErr(rc)) return failed(153, rc);

    // Reached only when the phone refused PDU mode. No further mode is left to try, so a refusal
    // now fails init as well.
    rc = AtTe_setAny(at, "+CMGF=1", kCms, &err);
    if (rc < 0) return failed(174, rc);
    textMode = 1;
    // Recorded before the query, so each early return below leaves a defined set.
    charset = 0;

    char sets[128];
    rc = AtInfo_getCharsets(at, sets, sizeof sets);
    if (rc < 0) {
        if (NetUtil_isFaultErr(rc)) return failed(183, rc);
        return 0;
    }
    struct Choice {
        const char *name;
        const char *cmd;
        int code;
        int line;
    };
    // Order of preference: the first name found in the phone's list wins. A list of "GSM","UCS2"
    // passes over both UTF-8 spellings and records code 1. The two spellings are separate entries
    // because the command must repeat the one the phone offered.
    static const Choice kChoices[] = {
        {"UTF-8", "+CSCS=\"UTF-8\"", 2, 192},
        {"UTF8", "+CSCS=\"UTF8\"", 2, 200},
        {"UCS2", "+CSCS=\"UCS2\"", 1, 208},
        {"GSM", "+CSCS=\"GSM\"", 0, 216},
    };
    for (const Choice &c : kChoices) {
        if (!StrUtil_stristr(sets, c.name)) continue;
        rc = AtTe_setAny(at, c.cmd, kCms, &err);
        // A set the phone listed but then refuses ends init; the later choices are not tried.
        if (rc < 0) return failed(c.line, rc);
        charset = c.code;
        return 0;
    }
    return 0;
}

// ---- storage -----------------------------------------------------------------

int SmsTe3::getStorage(int *storage, int *usedOut, int *totalOut) {
    settle();
    if (usedOut) *usedOut = -1;
    if (totalOut) *totalOut = -1;
    char answer[128];
    int err = 0;
    int rc = AtTe_getAny(at, "+CPMS?", "+CPMS:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(113, rc);

    AtCursor c;
    atTokens(&c, answer, rc);
    char tok[sizeof answer];
    if (AtCursor_next(&c, tok, sizeof tok) != LEX_QUOTED) return failed(118, HK_ERR_MALFORMED);
    // Converted at once, because tok is reused for the two counts.
    int code = memCode(tok);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, tok, sizeof tok) != LEX_NUMBER)
        return failed(121, HK_ERR_MALFORMED);
    int u = decimal(tok);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, tok, sizeof tok) != LEX_NUMBER)
        return failed(124, HK_ERR_MALFORMED);
    int t = decimal(tok);
    // Stored only after both counts have parsed, so a malformed answer keeps the previous ones.
    // "SM",5,20 gives used 5 and total 20; later fields are not read.
    used = u;
    total = t;
    if (storage) *storage = code;
    if (usedOut) *usedOut = u;
    if (totalOut) *totalOut = t;
    return 0;
}

// Unlike getStorage, a failure leaves usedOut and totalOut untouched.
int SmsTe3::selectStorage(int storage, int *usedOut, int *totalOut) {
    settle();
    if (storage != MEM_SM && storage != MEM_ME) return failed(136, HK_ERR_BAD_ARG);
    char cmd[40];
    // The first name is the storage for reading and deleting, the second for writing and sending
    // stored messages; naming both keeps them on one storage.
    std::snprintf(cmd, sizeof cmd, "+CPMS=\"%s\",\"%s\"", memName(storage), memName(storage));
    char answer[80];
    int err = 0;
    int rc = AtTe_getAny(at, cmd, "+CPMS:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(142, rc);

    AtCursor c;
    atTokens(&c, answer, rc);
    char text[sizeof answer];
    int tok = AtCursor_next(&c, text, sizeof text);
    // Both "SM",3,20 and the standard 3,20 end with used 3 and total 20.
    if (tok == LEX_QUOTED) {  // phones that repeat the storage name
        if (AtCursor_next(&c, nullptr, 0) != ',') return failed(149, HK_ERR_MALFORMED);
        tok = AtCursor_next(&c, text, sizeof text);
    }
    if (tok != LEX_NUMBER) return failed(152, HK_ERR_MALFORMED);
    int u = decimal(text);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, text, sizeof text) != LEX_NUMBER)
        return failed(155, HK_ERR_MALFORMED);
    int t = decimal(text);
    used = u;
    total = t;
    if (usedOut) *usedOut = u;
    if (totalOut) *totalOut = t;
    return 0;
}

// ---- other commands ----------------------------------------------------------

int SmsTe3::remove(int index) {
    settle();
    char cmd[24];
    // The longest int takes 11 characters, so the command needs at most 18 bytes with its
    // terminator.
    std::snprintf(cmd, sizeof cmd, "+CMGD=%d", index);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::sendStored(int index) {
    settle();
    char cmd[24];
    std::snprintf(cmd, sizeof cmd, "+CMSS=%d", index);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::setOpt(int option, int arg1, int arg2) {
    (void)arg1;
    (void)arg2;
    if (option != SMS_TE_OPT_ABORT) return HK_ERR_NOT_SUPPORTED;
    // Only records the request and sends nothing, so no settle() is needed.
    abortRequested = 1;
    return 0;
}
