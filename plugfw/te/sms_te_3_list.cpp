// SMS AT terminal: listing (+CMGL, or +CMGR index after index) and
// reading (+CMGR) of messages, each step under its own deadline.
#include "te/sms_te_3.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/dax_vos.h"
#include "hubkit/net_util.h"
#include "hubkit/str_util.h"
#include "te/sms_te_3_int.h"

using sms_te::kCms;

namespace {

enum {
    LIST_LINE_SIZE = 381,   // +CMGL header and PDU lines: at most 380 characters
    READ_LINE_SIZE = 401,   // +CMGR header and PDU lines: at most 400 characters
    BODY_LINE_SIZE = AT_TE_LINE_SIZE,  // text-mode lines: a long message's body whole
    MAX_BODY = 4 * AT_TE_LINE_SIZE     // longest text-mode body read
};

// One line of an answer, by the deadline when one is given (else within
// the receive time-out): 2 a data line, 0 the final OK, -9 a final
// failure, or a link fault.
int listLine(AtTe *at, char *line, int size, int *len, uint64_t deadline = 0) {
    int err = 0;
    int n = 0;
    int rc = deadline ? AtTe_recvFrmLineBy(at, kCms, line, size, &n, 0, deadline, &err)
                      : AtTe_recvFrmLine(at, kCms, line, size, &n, 0, &err);
    if (len) *len = n;
    if (rc == AT_LINE_FINAL) return 0;
    if (rc == AT_LINE_DATA) return 2;
    return rc;
}

}  // namespace

// ---- deadlines and parts -----------------------------------------------------

int SmsTe3::readTextBody(std::string &body) {
    std::vector<char> line(BODY_LINE_SIZE);
    int len = 0;
    body.clear();
    bool whole = true;
    renewDeadline();
    for (bool first = true;; first = false) {
        int rc = timedLine(line.data(), BODY_LINE_SIZE, &len);
        if (rc != 2) {
            if (rc == HK_ERR_TIMEOUT) return stepTimedOut(52);
            if (rc >= 0 && !whole) return failed(53, HK_ERR_NO_ROOM);
            return rc;
        }
        if (first) {
            body.assign(line.data(), static_cast<size_t>(len));
        } else if (whole) {
            whole = appendBodyLine(body, line.data(), len);
        }
    }
}

bool SmsTe3::appendBodyLine(std::string &body, const char *line, int len) const {
    // Hexadecimal UCS-2 carries its own line breaks; other text had the
    // line feed that the phone's line break stands for.
    size_t add = static_cast<size_t>(len) + (charset != 1 ? 1 : 0);
    if (body.size() + add > MAX_BODY) return false;
    if (charset != 1) body += '\n';
    body.append(line, static_cast<size_t>(len));
    return true;
}

void SmsTe3::renewDeadline() { deadline_ = AtTe_stepDeadline(at); }

int SmsTe3::timedLine(char *line, int size, int *len) {
    if (len) *len = 0;
    if (DaxVos_now() >= deadline_) return HK_ERR_TIMEOUT;
    return listLine(at, line, size, len, deadline_);
}

int SmsTe3::stepTimedOut(int line) {
    // What the phone sent so far belongs to no later command, nor does
    // what it still sends of this answer: the next command clears the
    // input first.
    AtTe_clearRxBy(at, DaxVos_now() + AT_TE_CLEAR_SILENCE);
    stale_ = true;
    held_ = false;
    parts_.clear();
    partNext_ = 0;
    return failed(line, HK_ERR_TIMEOUT);
}

int SmsTe3::textToListed(int type, SmsRecord *rec, const std::string &body, int index,
                         unsigned char *tpdu, int size) {
    parts_.clear();
    partNext_ = 0;
    std::vector<std::string> parts;
    int n = SmsTe3_textToTpdus(charset, type, rec, body.data(), static_cast<int>(body.size()),
                               index, parts);
    if (n < 1) return n < 0 ? n : HK_ERR_CONVERT;
    if (static_cast<int>(parts[0].size()) > size) return failed(111, HK_ERR_NO_ROOM);
    const int first = static_cast<int>(parts[0].size());
    std::memcpy(tpdu, parts[0].data(), parts[0].size());
    parts.erase(parts.begin());
    parts_ = std::move(parts);
    return first;
}

int SmsTe3::nextPart(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    if (partNext_ >= parts_.size()) {
        parts_.clear();
        partNext_ = 0;
        return 0;
    }
    const std::string &p = parts_[partNext_++];
    if (static_cast<int>(p.size()) > size) return failed(126, HK_ERR_NO_ROOM);
    std::memcpy(tpdu, p.data(), p.size());
    if (tpduLen) *tpduLen = static_cast<int>(p.size());
    if (index) *index = partIndex_;
    if (status) *status = partStatus_;
    return 1;
}

int SmsTe3::nextScanIndex() {
    if (found >= used) return -1;
    if (nextIndex <= total) return nextIndex++;
    // Messages are still missing after the last index: a phone that
    // numbers its storage from 0 keeps one there.
    if (!zeroTried_) {
        zeroTried_ = 1;
        return 0;
    }
    return -1;
}

// ---- listing -----------------------------------------------------------------

int SmsTe3::listFirst(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status,
                      int statusFilter) {
    settle();
    parts_.clear();
    partNext_ = 0;
    if (!useIndexScan) {
        char cmd[64];
        if (textMode)
            std::snprintf(cmd, sizeof cmd, "+CMGL=\"%s\"",
                          textArgument(statusName(statusFilter)).c_str());
        else
            std::snprintf(cmd, sizeof cmd, "+CMGL=%d", statusFilter);
        int rc = AtTe_sendCmd(at, cmd);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(160, rc);
        if (rc >= 0) {
            scanning = 0;
            held_ = false;
            rc = listNextEntry(tpdu, size, tpduLen, index, status);
            if (rc >= 0) return rc;
            if (NetUtil_isFaultErr(rc)) return failed(166, rc);
        }
        // The phone refused the listing or ended it with a failure: read
        // index after index instead.
    }
    filter = statusFilter;
    scanning = 1;
    nextIndex = 1;
    found = 0;
    zeroTried_ = 0;
    int storage = 0;
    int rc = getStorage(&storage, nullptr, nullptr);
    if (rc < 0) return failed(178, rc);
    return scanNext(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    // The further parts of a long text-mode message come first.
    if (partNext_ < parts_.size()) return nextPart(tpdu, size, tpduLen, index, status);
    parts_.clear();
    partNext_ = 0;
    if (scanning == 1) return scanNext(tpdu, size, tpduLen, index, status);
    return listNextEntry(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNextEntry(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    renewDeadline();
    return textMode ? listNextText(tpdu, size, tpduLen, index, status)
                    : listNextPdu(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNextPdu(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    // Lines pair by what they are: an entry is a header and the next
    // hexadecimal line after it. Other lines (unsolicited results no
    // handler took, vendor lines, echoes) are passed over, so they shift
    // no pairing; a header without its PDU line gives way to the next one.
    char line[LIST_LINE_SIZE];
    int len = 0;
    bool header = false;
    int idx = -1, st = SMS_STAT_ALL;
    for (;;) {
        int rc = timedLine(line, sizeof line, &len);
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(header ? 207 : 202);
        if (rc <= 0) return rc;
        if (isListHeader(line, len)) {
            header = true;
            parseListHeader(line, len, &idx, &st);
            continue;
        }
        if (!header || !sms_te::isHexLine(line, len)) continue;
        header = false;
        int n = pduLineToTpdu(line, len, tpdu, size);
        if (n < 0) continue;  // a PDU that does not convert: the next entry
        if (index) *index = idx;
        if (status) *status = st;
        if (tpduLen) *tpduLen = n;
        return 1;
    }
}

bool SmsTe3::isListHeader(const char *line, int len) {
    if (StrUtil_startsWithNoCase(line, len, "+CMGL:")) return true;
    // A header without its prefix: the index and the status, which no
    // PDU line holds.
    if (sms_te::isHexLine(line, len) || sms_te::foreignLine(line, len, nullptr)) return false;
    int idx = -1, st = SMS_STAT_ALL;
    return parseListHeader(line, len, &idx, &st) == 0;
}

int SmsTe3::listNextText(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    std::vector<char> buffer(BODY_LINE_SIZE);
    char *line = buffer.data();
    int len = 0;
    int rc;
    if (held_) {  // the line after the last entry's body
        held_ = false;
        rc = heldRc_;
        len = static_cast<int>(heldLine_.size());
        std::memcpy(line, heldLine_.data(), heldLine_.size());
        line[len] = 0;
    } else {
        rc = timedLine(line, BODY_LINE_SIZE, &len);
    }
    for (;;) {
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(233);
        if (rc <= 0) return rc;
        if (!StrUtil_startsWithNoCase(line, len, "+CMGL:")) {  // a stray line, or the rest
            rc = timedLine(line, BODY_LINE_SIZE, &len);      // of a skipped entry
            continue;
        }
        SmsRecord rec;
        int type = 3, st = SMS_STAT_ALL, idx = -1;
        if (parseTextHeader(line, len, 0, &type, &rec, &st, &idx) < 0) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            continue;
        }
        // A header that reads begins an entry: its lines follow at once,
        // within the time-out.
        renewDeadline();
        int n;
        if (type == SMS_DELIVER || type == SMS_SUBMIT) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            if (rc == HK_ERR_TIMEOUT) return stepTimedOut(251);
            if (rc <= 0) return rc;
            // The body runs up to the next entry's header or the final
            // result, which is kept for the next step.
            std::string body(line, static_cast<size_t>(len));
            bool whole = true;
            for (;;) {
                rc = timedLine(line, BODY_LINE_SIZE, &len);
                if (rc == HK_ERR_TIMEOUT) return stepTimedOut(259);
                if (rc < 0 && NetUtil_isFaultErr(rc)) return rc;
                if (rc <= 0 || StrUtil_startsWithNoCase(line, len, "+CMGL:")) break;
                if (whole) whole = appendBodyLine(body, line, len);
            }
            // A body longer than any message is not cut: the listing says so.
            if (!whole) return failed(265, HK_ERR_NO_ROOM);
            n = textToListed(type, &rec, body, idx, tpdu, size);
            if (n < 0) continue;  // skipped; the line after it goes on
            held_ = true;
            heldRc_ = rc;
            heldLine_.assign(line, static_cast<size_t>(rc > 0 ? len : 0));
        } else {
            n = textToTpdu(type, &rec, "", 0, tpdu, size);
        }
        if (n < 0) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            continue;
        }
        if (index) *index = idx;
        if (status) *status = st;
        partIndex_ = idx;
        partStatus_ = st;
        if (tpduLen) *tpduLen = n;
        return 1;
    }
}

int SmsTe3::scanNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    if (abortRequested) {
        abortRequested = 0;
        return 0;
    }
    char line[READ_LINE_SIZE];
    int len = 0;
    for (int idx = nextScanIndex(); idx >= 0; idx = nextScanIndex()) {
        if (index) *index = idx;
        char cmd[24];
        std::snprintf(cmd, sizeof cmd, "+CMGR=%d", idx);
        int rc = AtTe_sendCmd(at, cmd);
        if (rc < 0) return failed(299, rc);
        rc = readAnswerHeader(line, sizeof line, &len);
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(301);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(301, rc);
        if (rc <= 0) continue;  // a final result: an empty index
        partIndex_ = idx;
        rc = textMode ? scanText(line, len, tpdu, size, tpduLen, status)
                      : scanPdu(line, len, tpdu, size, tpduLen, status);
        if (rc < 0) return rc;
        if (rc == 0) continue;
        ++found;
        return 1;
    }
    return 0;
}

int SmsTe3::scanPdu(const char *header, int headerLen, unsigned char *tpdu, int size,
                    int *tpduLen, int *status) {
    int st = SMS_STAT_ALL;
    int rc;
    if (parseReadHeader(header, headerLen, &st) < 0) {
        // One answer that does not parse passes over its index only.
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(321, rc);
        failed(322, HK_ERR_MALFORMED);
        return 0;
    }
    if (filter != SMS_STAT_ALL && st != filter) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(327, rc);
        return 0;
    }
    if (status) *status = st;
    char line[READ_LINE_SIZE];
    int len = 0;
    rc = readPduLine(line, sizeof line, &len);
    if (rc == HK_ERR_TIMEOUT) return stepTimedOut(334);
    if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(334, rc);
    if (rc <= 0) return 0;  // the answer ended without a PDU
    int n = pduLineToTpdu(line, len, tpdu, size);
    rc = drainAnswer();
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(339, rc);
    if (n < 0) return 0;
    if (tpduLen) *tpduLen = n;
    return 1;
}

int SmsTe3::scanText(const char *header, int headerLen, unsigned char *tpdu, int size,
                     int *tpduLen, int *status) {
    SmsRecord rec;
    int type = 3, st = SMS_STAT_ALL, unused = -1;
    int rc;
    if (parseTextHeader(header, headerLen, 1, &type, &rec, &st, &unused) < 0 ||
        (filter != SMS_STAT_ALL && st != filter)) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(353, rc);
        return 0;
    }
    int n;
    if (type == SMS_DELIVER || type == SMS_SUBMIT) {
        std::string body;
        rc = readTextBody(body);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(360, rc);
        if (rc == HK_ERR_NO_ROOM) return rc;
        if (rc == HK_ERR_REFUSED) return 0;
        n = textToListed(type, &rec, body, partIndex_, tpdu, size);
        partStatus_ = st;
    } else {
        n = textToTpdu(type, &rec, "", 0, tpdu, size);
        rc = drainAnswer();
    }
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(370, rc);
    if (n < 0) return 0;
    if (status) *status = st;
    if (tpduLen) *tpduLen = n;
    return 1;
}

// ---- reading -----------------------------------------------------------------

int SmsTe3::read(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    settle();
    return textMode ? readText(index, tpdu, size, tpduLen, status)
                    : readPdu(index, tpdu, size, tpduLen, status);
}

int SmsTe3::readHeader(int index, char *line, int size, int *len) {
    char cmd[24];
    std::snprintf(cmd, sizeof cmd, "+CMGR=%d", index);
    int rc = AtTe_sendCmd(at, cmd);
    if (rc < 0) return failed(389, rc);
    rc = readAnswerHeader(line, size, len);
    if (rc == 0 || rc == HK_ERR_REFUSED) return 0;  // no message at that index
    if (rc == HK_ERR_TIMEOUT) return stepTimedOut(392);
    if (rc < 0) return failed(392, rc);
    return 1;
}

int SmsTe3::readAnswerHeader(char *line, int size, int *len) {
    // The header is the answer's first line that may be one; unsolicited
    // results and other lines before it are passed over.
    renewDeadline();
    for (;;) {
        int rc = timedLine(line, size, len);
        if (rc != 2) return rc;
        if (!sms_te::foreignLine(line, *len, "+CMGR:")) break;
    }
    // The rest of the answer follows at once, within the time-out.
    renewDeadline();
    return 2;
}

int SmsTe3::readPduLine(char *line, int size, int *len) {
    // The PDU is the next hexadecimal line after the header.
    for (;;) {
        int rc = timedLine(line, size, len);
        if (rc != 2 || sms_te::isHexLine(line, *len)) return rc;
    }
}

int SmsTe3::readPdu(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    char line[READ_LINE_SIZE];
    int len = 0;
    int rc = readHeader(index, line, sizeof line, &len);
    if (rc <= 0) return rc;
    int st = SMS_STAT_ALL;
    if (parseReadHeader(line, len, &st) < 0) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(404, rc);
        return failed(405, HK_ERR_MALFORMED);
    }
    if (status) *status = st;
    rc = readPduLine(line, sizeof line, &len);
    if (rc == 0 || rc == HK_ERR_REFUSED) return 0;  // a header without a PDU
    if (rc == HK_ERR_TIMEOUT) return stepTimedOut(410);
    if (rc < 0) return failed(410, rc);
    int n = pduLineToTpdu(line, len, tpdu, size);
    rc = drainAnswer();
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(414, rc);
    if (tpduLen) *tpduLen = n < 0 ? 0 : n;
    return n >= 0 ? 1 : 0;
}

int SmsTe3::readText(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    char line[READ_LINE_SIZE];
    int len = 0;
    int rc = readHeader(index, line, sizeof line, &len);
    if (rc <= 0) return rc;
    SmsRecord rec;
    int type = 3, st = SMS_STAT_ALL, unused = -1;
    if (parseTextHeader(line, len, 1, &type, &rec, &st, &unused) < 0) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(428, rc);
        return 0;
    }
    if (status) *status = st;
    int n;
    if (type == SMS_STATUS_REPORT || type == 3) {
        n = textToTpdu(type, &rec, "", 0, tpdu, size);
        rc = drainAnswer();
    } else {
        std::string body;
        rc = readTextBody(body);
        if (rc == HK_ERR_REFUSED) return 0;
        if (rc < 0) return failed(440, rc);
        n = textToTpdu(type, &rec, body.data(), static_cast<int>(body.size()), tpdu, size);
        // A text longer than one message holds: reading it into one
        // message would cut it.
        if (n == HK_ERR_NO_ROOM) return n;
    }
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(447, rc);
    if (tpduLen) *tpduLen = n < 0 ? 0 : n;
    return n >= 0 ? 1 : 0;
}
