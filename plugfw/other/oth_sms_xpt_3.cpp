// SMS transport service.
#include "other/oth_sms_xpt_3.h"

#include <cstdio>
#include <cstring>

#include "hubkit/abs_file_mem.h"
#include "hubkit/at_info.h"
#include "hubkit/at_lex.h"
#include "hubkit/gsm_util.h"
#include "hubkit/ira_util.h"
#include "hubkit/mem_buf.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_buf.h"
#include "hubkit/str_util.h"
#include "hubkit/vmsg.h"
#include "sms.h"

namespace {

const char kSource[] = "other/oth_sms_xpt_3.cpp";
const char kCms[] = "+CMS";
const char kClass[] = "OthSmsXpt3";

enum {
    TPDU_SIZE = 512,
    SCA_SIZE = 64,
    CNMI_ANSWER_SIZE = 81,  // at most 80 characters
    PDU_LINE_SIZE = 513,    // at most 512 characters
    MEM_NAME_MAX = 15
};

// The handler prefixes, in their order of registration: each longer
// prefix before the shorter one that begins it.
const char *const kRxPrefixes[SMS_XPT_RX_CODES] = {"+CMTI", "+CMT", "+CDSI", "+CDS"};

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

int writeText(AbsFile *f, const char *text) {
    if (!f || !f->write) return HK_ERR_BAD_ARG;
    return f->write(f, text, static_cast<int>(std::strlen(text)));
}

void rewind(AbsFile *f) {
    if (f && f->seek) f->seek(f, 0, ABSFILE_SEEK_SET);
}

}  // namespace

OthSmsXpt3::OthSmsXpt3(ItfMng *mng, AtTe *atTe)
    : ItfMngItem(mng), AbsMsg(), at(atTe), te(new SmsTe3(atTe)), owned(1), rxPrefixes(kRxPrefixes) {}

OthSmsXpt3::OthSmsXpt3(ItfMng *mng, AtTe *atTe, SmsTe3 *smsTe)
    : ItfMngItem(mng), AbsMsg(), at(atTe), te(smsTe), owned(0), rxPrefixes(kRxPrefixes) {}

OthSmsXpt3::~OthSmsXpt3() {
    for (int i = 0; i < SMS_XPT_RX_CODES; ++i) AtTe_unregCeEventHandle(at, rxPrefixes[i]);
    if (owned) delete te;
    te = nullptr;
}

int OthSmsXpt3::activate() {
    int rc = te->init();
    if (rc >= 0) ItfMngItem::activate();
    return rc;
}

// ---- host operations -------------------------------------------------------

int OthSmsXpt3::sendByObj(AbsFile *vmsg, StrBuf *ref) {
    int rc = exec();
    if (rc < 0) return failed(65, rc);
    SmsRecord rec;
    int type = 0;
    rewind(vmsg);
    rc = Vmsg_dec(vmsg, &rec, &type);
    if (rc < 0) return failed(71, rc);
    unsigned char tpdu[TPDU_SIZE];
    int len = Sms_encode(type, &rec, tpdu, sizeof tpdu);
    if (len < 0) return failed(76, len);
    rc = te->send(tpdu, len, nullptr);
    if (rc < 0) return failed(82, rc);
    if (ref) StrBuf_appendUint32(ref, static_cast<uint32_t>(rc));
    return rc;
}

int OthSmsXpt3::sendById(const char *mem, const char *index, StrBuf *ref) {
    int rc = exec();
    if (rc < 0) return failed(105, rc);
    if (!mem || !index) return failed(105, HK_ERR_BAD_ARG);
    int code = memCode(mem);
    if (code != MEM_SM && code != MEM_ME) return failed(105, HK_ERR_BAD_ARG);
    // The index text as a decimal number (at most 9 digits are read).
    if (*index < '0' || *index > '9') return failed(105, HK_ERR_BAD_ARG);
    int n = 0;
    for (int i = 0; i < 9 && index[i] >= '0' && index[i] <= '9'; ++i) n = n * 10 + (index[i] - '0');
    rc = te->selectStorage(code, nullptr, nullptr);
    if (rc < 0) return failed(105, rc);
    rc = te->sendStored(n);
    if (rc < 0) return failed(105, rc);
    if (ref) StrBuf_appendUint32(ref, static_cast<uint32_t>(rc));
    return rc;
}

int OthSmsXpt3::setSvr(const char *number) {
    int rc = exec();
    if (rc < 0) return failed(123, rc);
    if (!number) return failed(124, HK_ERR_BAD_ARG);
    return te->setSca(number);
}

int OthSmsXpt3::getSvr(StrBuf *number) {
    int rc = exec();
    if (rc < 0) return failed(130, rc);
    char sca[SCA_SIZE] = {0};
    rc = te->getSca(sca, sizeof sca);
    if (rc < 0) return failed(133, rc);
    if (number) StrBuf_appendChars(number, sca);
    return rc;
}

int OthSmsXpt3::getProf(AbsFile *prof) {
    int rc = exec();
    if (rc < 0) return failed(154, rc);
    if (!prof || !prof->write) return failed(141, HK_ERR_BAD_ARG);
    writeText(prof, "[Base]\r\n");
    CnmiSupport support;
    const char *line = "OpSupp=sendByObj,sendById,setSvr,getSvr\r\n";
    if (queryCnmi(support) >= 0 && (support[0][1] || support[0][2] || support[0][3])) {
        if (support[1][1])
            line = "OpSupp=sendByObj,sendById,setSvr,getSvr,newMsgById\r\n";
        else if (support[1][2])
            line = "OpSupp=sendByObj,sendById,setSvr,getSvr,newMsgByObj\r\n";
    }
    writeText(prof, line);
    return 0;
}

int OthSmsXpt3::setOpt(int opt, void *arg, void *) {
    if (opt != SMS_XPT_OPT_ASYNC_RX) return failed(156, HK_ERR_UNKNOWN_OPTION);
    if (!arg) return failed(157, HK_ERR_BAD_ARG);
    return setAsyncRx(*static_cast<int *>(arg) != 0 ? 1 : 0);
}

// ---- asynchronous reception ------------------------------------------------

int OthSmsXpt3::setAsyncRx(int on) {
    int rc = exec();
    if (rc < 0) return failed(165, rc);
    CnmiSupport support;
    rc = queryCnmi(support);
    if (rc < 0) return failed(168, rc);
    return on ? enableAsyncRx(support) : disableAsyncRx(support);
}

int OthSmsXpt3::queryCnmi(CnmiSupport support) {
    std::memset(support, 0, sizeof(CnmiSupport));
    char answer[CNMI_ANSWER_SIZE];
    int err = 0;
    int rc = AtTe_getAnyTrim(at, "+CNMI=?", "+CNMI:", kCms, answer, sizeof answer, &err);
    if (rc < 0) {
        if (NetUtil_isFaultErr(rc)) return failed(178, rc);
        return failed(179, HK_ERR_DEVICE_UNSUPPORTED);
    }
    AbsFileMem *src = AbsFileMem_new(nullptr, 0);
    StrBuf *tok = StrBuf_new(16);
    int result = 0;
    if (!src || !tok || AbsFileMem_reset(src, answer, rc) < 0) {
        result = HK_ERR_NO_MEMORY;
    } else {
        AbsFile *f = AbsFileMem_file(src);
        for (int i = 0; i < 5 && result == 0; ++i) {
            if (i > 0 && AtLex_do(f, tok) != ',') {
                Stdout_printf("Parse +CNMI result fail\n");
                result = HK_ERR_BAD_CNMI;
                break;
            }
            int p = parseValueList(f, support[i], SMS_XPT_CNMI_VALUES);
            if (p < 0) {
                Stdout_printf("Parse +CNMI result fail\n");
                result = p;
            }
        }
    }
    StrBuf_delete(tok);
    AbsFileMem_delete(src);
    if (result < 0) return failed(203, result);
    return 0;
}

int OthSmsXpt3::enableAsyncRx(const CnmiSupport s) {
    int mode, mt;
    if (s[0][2])
        mode = 2;
    else if (s[0][1])
        mode = 1;
    else if (s[0][3])
        mode = 3;
    else {
        Stdout_printf("SmsAsyncRx: no MODE supp\n");
        return HK_ERR_DEVICE_UNSUPPORTED;
    }
    if (s[1][1])
        mt = 1;
    else if (s[1][2])
        mt = 2;
    else {
        Stdout_printf("SmsAsyncRx: no MT supp\n");
        return HK_ERR_DEVICE_UNSUPPORTED;
    }
    int bm = 0;
    int ds = s[3][2] ? 2 : (s[3][1] ? 1 : 0);
    int bfr = s[4][1] ? 1 : 0;
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CNMI=%d,%d,%d,%d,%d", mode, mt, bm, ds, bfr);
    int err = 0;
    int rc = AtTe_setAny(at, cmd, kCms, &err);
    if (rc < 0) return failed(234, rc);
    AtTeEventHandler handlers[] = {&OthSmsXpt3::onCmti, &OthSmsXpt3::onCmt, &OthSmsXpt3::onCdsi,
                                   &OthSmsXpt3::onCds};
    int result = 0;
    for (int i = 0; i < SMS_XPT_RX_CODES; ++i) {
        int r = AtTe_regCeEventHandle(at, rxPrefixes[i], this, handlers[i]);
        if (r < 0 && result == 0) result = failed(240, r);
    }
    return result;
}

int OthSmsXpt3::disableAsyncRx(const CnmiSupport s) {
    int mode = s[0][0] ? 0 : s[0][1] ? 1 : s[0][2] ? 2 : 3;
    int mt = s[1][0] ? 0 : s[1][1] ? 1 : s[1][2] ? 2 : 3;
    int bm = 0;
    int ds = s[3][0] ? 0 : s[3][1] ? 1 : 2;
    int bfr = s[4][0] ? 0 : 1;
    for (int i = 0; i < SMS_XPT_RX_CODES; ++i) AtTe_unregCeEventHandle(at, rxPrefixes[i]);
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CNMI=%d,%d,%d,%d,%d", mode, mt, bm, ds, bfr);
    int err = 0;
    int rc = AtTe_setAny(at, cmd, kCms, &err);
    if (rc < 0) return failed(256, rc);
    return 0;
}

// ---- unsolicited result codes ----------------------------------------------

int OthSmsXpt3::onCmti(void *self, const char *line) {
    Stdout_printf("%s[%d]: rx msg indication: %s\n", kClass, 263, line);
    return static_cast<OthSmsXpt3 *>(self)->rxIndication(line, "Deliver");
}

int OthSmsXpt3::onCmt(void *self, const char *line) {
    Stdout_printf("%s[%d]: rx msg: %s\n", kClass, 268, line);
    return static_cast<OthSmsXpt3 *>(self)->rxMessage(line);
}

int OthSmsXpt3::onCdsi(void *self, const char *line) {
    Stdout_printf("%s[%d]: rx status-report indication: %s\n", kClass, 273, line);
    return static_cast<OthSmsXpt3 *>(self)->rxIndication(line, "StatusReport");
}

int OthSmsXpt3::onCds(void *self, const char *line) {
    Stdout_printf("%s[%d]: rx status-report: %s\n", kClass, 278, line);
    return static_cast<OthSmsXpt3 *>(self)->rxMessage(line);
}

int OthSmsXpt3::rxIndication(const char *line, const char *kind) {
    if (!line) return SMS_XPT_RX_HANDLED;
    int len = static_cast<int>(std::strlen(line));
    if (len < 6) return LEX_END;
    const char *rest = line + 6;
    len -= 6;
    int pos = 0;
    char mem[MEM_NAME_MAX + 1];
    int memLen = 0;
    int t = AtLex_scan(rest, len, &pos, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1, mem, sizeof mem, &memLen);
    if (t < 0) return t;
    if ((t != LEX_QUOTED && t != LEX_WORD) || memLen > MEM_NAME_MAX ||
        (StrUtil_stricmp(mem, "ME") != 0 && StrUtil_stricmp(mem, "SM") != 0)) {
        failed(205, 0);
        return SMS_XPT_RX_HANDLED;
    }
    char sep[4];
    t = AtLex_scan(rest, len, &pos, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1, sep, sizeof sep, nullptr);
    if (t < 0) return t;
    if (t != ',') return failed(301, SMS_XPT_RX_HANDLED);
    char index[16];
    int indexLen = 0;
    t = AtLex_scan(rest, len, &pos, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1, index, sizeof index, &indexLen);
    if (t < 0) return t;
    if ((t != LEX_WORD && t != LEX_NUMBER) || indexLen >= static_cast<int>(sizeof index))
        return failed(307, SMS_XPT_RX_HANDLED);
    SmsRxListener *l = rxListener();
    if (l && l->onIndication)
        l->onIndication(l, mem, index, kind);
    else
        failed(219, 0);
    return SMS_XPT_RX_HANDLED;
}

int OthSmsXpt3::rxMessage(const char *) {
    char buf[PDU_LINE_SIZE];
    int lineLen = 0;
    int err = 0;
    int rc = AtTe_recvFrmLine(at, nullptr, buf, sizeof buf, &lineLen, 0, &err);
    if (rc != AT_LINE_DATA) {
        Stdout_printf("%s[%d]: read fail(%d)\n", kClass, 322, rc);
        return rc < 0 ? rc : SMS_XPT_RX_HANDLED;
    }
    // The hexadecimal text becomes bytes in place.
    unsigned char *pdu = reinterpret_cast<unsigned char *>(buf);
    int n = IraUtil_iraToBuf(buf, pdu, sizeof buf);
    if (n < 0) {
        Stdout_printf("%s[%d]: decode raw pdu fail\n", kClass, 329);
        return HK_ERR_MALFORMED;
    }
    // A leading service-centre address field (a first octet with bit 1
    // clear, then a type of address) is removed.
    unsigned char *tpdu = pdu;
    // An empty service-centre field (a single 00 octet, as phones without a
    // stored centre send it) is removed; should the rest not decode, the line
    // is read whole as a TPDU of its own whose first octet is 00.
    bool emptySca = n >= 2 && pdu[0] == 0x00;
    if (emptySca) {
        tpdu += 1;
        n -= 1;
    } else if (n >= 2 && (pdu[0] & 0x02) == 0 && (pdu[1] == 0x91 || pdu[1] == 0x81 || pdu[1] == 0xD0)) {
        int sca = GsmUtil_getNoPduLen(pdu, n, GSMUTIL_NO_SCA);
        if (sca < 0 || sca >= n) {
            Stdout_printf("%s[%d]: decode raw pdu fail\n", kClass, 345);
            return HK_ERR_MALFORMED;
        }
        tpdu += sca;
        n -= sca;
    }
    Stdout_printf("%s[%d]: pdu len=%d\n", kClass, 351, n);
    SmsRecord rec;
    int type = 0;
    rc = Sms_decode(&type, &rec, tpdu, n);
    if (rc < 0 && emptySca) {
        tpdu = pdu;
        n += 1;
        Stdout_printf("%s[%d]: pdu len=%d\n", kClass, 358, n);
        rc = Sms_decode(&type, &rec, tpdu, n);
    }
    if (rc < 0 && tpdu == pdu && !emptySca && n >= 2 && (pdu[1] == 0x91 || pdu[1] == 0x81 || pdu[1] == 0xD0)) {
        // A service-centre field whose length has bit 1 set (07 91 ...)
        // looks like no field at all; a TPDU of the reserved type that
        // would make is read once more without that field.
        int sca = GsmUtil_getNoPduLen(pdu, n, GSMUTIL_NO_SCA);
        if (sca > 0 && sca < n) {
            tpdu += sca;
            n -= sca;
            Stdout_printf("%s[%d]: pdu len=%d\n", kClass, 369, n);
            rc = Sms_decode(&type, &rec, tpdu, n);
        }
    }
    if (rc < 0) return failed(373, rc);
    MemBuf *vmsg = MemBuf_new(2048, 512);
    if (!vmsg) return failed(375, HK_ERR_NO_MEMORY);
    AbsFile *f = MemBuf_file(vmsg);
    rc = Vmsg_enc(f, &rec, type, VMSG_BOX_AUTO, VMSG_STATUS_AUTO);
    if (rc < 0) {
        f->release(f);
        return failed(380, rc);
    }
    AbsFile_dbgOut(f);
    rewind(f);
    SmsRxListener *l = rxListener();
    if (l && l->onMessage) l->onMessage(l, f);
    f->release(f);
    return SMS_XPT_RX_HANDLED;
}
