// SMS AT terminal: sending (+CMGS) and writing (+CMGW) of messages in
// PDU and in text mode.
#include "te/sms_te_3.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/cs_util.h"
#include "hubkit/gsm_util.h"
#include "hubkit/ira_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "te/sms_te_3_int.h"

using sms_te::decimal;
using sms_te::kCms;
using sms_te::safeArgument;

namespace {

enum {
    MAX_SCA_LEN = 38,  // service-centre number of a submit
    CTRL_Z = 0x1A,
    ESC = 0x1B
};

}  // namespace

int SmsTe3::recvSubmitAnswer(char *rsp, int size) {
    int len = 0, err = 0;
    if (!rsp || size < 1) return failed(45, HK_ERR_BAD_ARG);
    rsp[0] = 0;
    int rc = AtTe_recvRsp(at, kCms, rsp, size, &len, &err);
    if (rc >= 0) return 0;
    if (std::strstr(rsp, "330")) return failed(49, SMS_TE_ERR_NO_SCA);
    // Any other failure (an ERROR answer, a silent phone, a closed link) is
    // the submit's result: a message that may not have gone out is never
    // reported as sent.
    return failed(53, rc);
}

int SmsTe3::submitResult(const char *rsp, int write, int *index) {
    const char *key = write ? "+CMGW:" : "+CMGS:";
    const char *p = rsp ? StrUtil_stristr(rsp, key) : nullptr;
    if (write) {
        if (index) *index = -1;
        if (p) {
            p += 6;
            while (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n') ++p;
            if (index) *index = decimal(p);
        }
        return 0;
    }
    if (!p) return 0;
    p += 6;
    while (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n') ++p;
    char tok[16];
    int n = 0;
    while (p[n] && p[n] != ' ' && p[n] != ',' && p[n] != '\r' && p[n] != '\n' && n < 15) {
        tok[n] = p[n];
        ++n;
    }
    tok[n] = 0;
    int ref = decimal(tok);
    if (ref < 0) {  // no number: the phone named no reference
        Stdout_printf("Sms send ret: %d\n", 0);
        return 0;
    }
    if (ref == 0) ref = 256;
    Stdout_printf("ref: %s, %d\n", tok, ref);
    Stdout_printf("Sms send ret: %d\n", ref);
    return ref;
}

int SmsTe3::sendSubmitPdu(const unsigned char *tpdu, int len, const char *sca, int write,
                          int status, int *index) {
    if (write && index) *index = -1;
    if (sca && std::strlen(sca) > MAX_SCA_LEN) return failed(92, HK_ERR_BAD_ARG);
    if (!tpdu || len < 1 || len > 255) return failed(93, HK_ERR_BAD_ARG);

    // Both hexadecimal texts are made before anything is sent, so a number
    // that does not encode never leaves the phone waiting at its prompt.
    char scaHex[2 * 24 + 1] = "00";
    if (sca && *sca) {
        unsigned char field[24];
        int n = GsmUtil_encNo(sca, GSMUTIL_NO_SCA, field, sizeof field);
        if (n < 1 || IraUtil_bufToIra(field, n, scaHex, sizeof scaHex) < 0)
            return failed(102, HK_ERR_BAD_ARG);
    }
    std::vector<char> pduHex(static_cast<size_t>(2 * len + 1));
    if (IraUtil_bufToIra(tpdu, len, pduHex.data(), static_cast<int>(pduHex.size())) < 0)
        return failed(106, HK_ERR_BAD_ARG);

    char cmd[40];
    if (write)
        std::snprintf(cmd, sizeof cmd, "+CMGW=%d,%d", len, status);
    else
        std::snprintf(cmd, sizeof cmd, "+CMGS=%d", len);
    int rc = AtTe_sendCmd(at, cmd);
    if (rc < 0) return failed(114, rc);
    int err = 0;
    rc = AtTe_waitUntil(at, "> ", kCms, &err);
    if (rc < 0) return failed(117, rc);

    rc = AtTe_sendData(at, scaHex, static_cast<int>(std::strlen(scaHex)));
    if (rc < 0) return failed(120, rc);
    rc = AtTe_sendData(at, pduHex.data(), 2 * len);
    if (rc < 0) return failed(122, rc);
    const char ctrlZ = CTRL_Z;
    rc = AtTe_sendData(at, &ctrlZ, 1);
    if (rc < 0) return failed(125, rc);
    return 0;
}

int SmsTe3::submitPdu(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                      int *index) {
    int rc = sendSubmitPdu(tpdu, len, sca, write, status, index);
    if (rc < 0) return rc;
    char rsp[SMS_TE_SUBMIT_RSP_SIZE];
    rc = recvSubmitAnswer(rsp, sizeof rsp);
    if (rc < 0) return rc;
    return submitResult(rsp, write, index);
}

int SmsTe3::submitText(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                       int *index) {
    (void)sca;
    (void)status;
    if (write && index) *index = -1;
    if (!tpdu || len < 1) return failed(144, HK_ERR_BAD_ARG);
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    int type = 0;
    int rc = Sms_decode(&type, &rec, tpdu, len);
    if (rc < 0) return failed(149, rc);
    rec.address[SMS_ADDRESS_SIZE - 1] = 0;
    // The address goes inside the quoted argument of the command.
    if (!safeArgument(rec.address)) return failed(152, HK_ERR_BAD_ARG);

    // The body before the command, so that nothing is left half sent.
    std::vector<char> body;
    int textLen = rec.textLength < SMS_TEXT_SIZE ? rec.textLength : SMS_TEXT_SIZE - 1;
    if (charset == 1) {
        unsigned char ucs2[2 * 212];
        int units = CsUtil_utf8ToUcs2(rec.text, textLen, ucs2, 212);
        body.resize(static_cast<size_t>(4 * units + 1));
        if (units > 0 &&
            IraUtil_bufToIra(ucs2, 2 * units, body.data(), static_cast<int>(body.size())) < 0)
            return failed(163, HK_ERR_BAD_ARG);
        body.resize(static_cast<size_t>(4 * units));
    } else {
        body.assign(rec.text, rec.text + textLen);
        // Ctrl-Z and ESC end or cancel the text on the phone's side.
        for (char c : body)
            if (c == CTRL_Z || c == ESC) return failed(169, HK_ERR_BAD_ARG);
    }

    // The destination in the character set in force, as the phone reads
    // every text argument.
    std::string dest = textArgument(rec.address);
    if (rec.address[0] && dest.empty()) return failed(177, HK_ERR_BAD_ARG);
    std::string cmd = std::string(write ? "+CMGW=\"" : "+CMGS=\"") + dest + "\"";
    rc = AtTe_sendCmd(at, cmd.c_str());
    if (rc < 0) return failed(181, rc);
    int err = 0;
    rc = AtTe_waitUntil(at, "> ", kCms, &err);
    if (rc < 0) return failed(184, rc);
    if (!body.empty()) {
        rc = AtTe_sendData(at, body.data(), static_cast<int>(body.size()));
        if (rc < 0) return failed(187, rc);
    }
    const char ctrlZ = CTRL_Z;
    rc = AtTe_sendData(at, &ctrlZ, 1);
    if (rc < 0) return failed(191, rc);
    char rsp[SMS_TE_SUBMIT_RSP_SIZE];
    rc = recvSubmitAnswer(rsp, sizeof rsp);
    if (rc < 0) return rc;
    return submitResult(rsp, write, index);
}

int SmsTe3::submit(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                   int *index) {
    return textMode ? submitText(tpdu, len, sca, write, status, index)
                    : submitPdu(tpdu, len, sca, write, status, index);
}

int SmsTe3::send(const unsigned char *tpdu, int len, const char *sca) {
    settle();
    int previous = AtTe_setRxTimeout(at, SMS_TE_SEND_RX_TIMEOUT);
    int rc = submit(tpdu, len, sca, 0, 0, nullptr);
    AtTe_setRxTimeout(at, previous);
    return rc;
}

int SmsTe3::write(const unsigned char *tpdu, int len, const char *sca, int status, int *index) {
    settle();
    int rc = submit(tpdu, len, sca, 1, status, index);
    return rc < 0 ? rc : 0;
}
