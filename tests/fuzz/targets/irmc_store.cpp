// The IrMC record store over the simulated phone, whose IrMC objects are
// the input: the info log, the current change counter, the change log, the
// whole-store stream and the records, and the application parameters that
// answer a write. Every store operation ends with 0, a count or one of the
// store's codes; a listed record without its LUID, a counter that is not a
// number and parameters that run past their header are -92; texts handed
// out are no longer than what the phone sent (a LUID no longer than its
// room). The family's device information on the same link probes it and
// answers its texts terminated inside the room given. Input: one control
// byte, then the objects, separated by "\n--\n": info log, cc.log, change
// log, store stream (also every record), application parameters of a
// write's answer, device information.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "hubkit/str_buf.h"
#include "lumo_phone.h"
#include "mc_pim_3.h"
#include "trace_capture.h"
#include "velo900_mc_info.h"
#include "virtual_clock.h"

namespace {

std::vector<std::string> sections(const std::string &s) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t e = s.find("\n--\n", pos);
        out.push_back(s.substr(pos, e == std::string::npos ? e : e - pos));
        if (e == std::string::npos) break;
        pos = e + 4;
    }
    out.resize(6);
    return out;
}

// Serves every IrMC object from the input.
struct ScriptedObjects final : qt_sim::ObexObjectServer {
    std::vector<std::string> sec;
    bool rawHeaders = false;
    int failCode = 0;  // when set, every third request is refused with it
    int requests = 0;

    bool refuse(Answer &a) {
        if (failCode && ++requests % 3 == 0) {
            a.code = failCode;
            return true;
        }
        return false;
    }
    static bool endsWith(const std::string &s, const char *tail) {
        const size_t n = std::strlen(tail);
        return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
    }
    bool get(const std::string &name, const std::string &, Answer &a) override {
        if (refuse(a)) return true;
        if (name == "telecom/devinfo.txt") a.body = sec[5];
        else if (endsWith(name, "info.log")) a.body = sec[0];
        else if (endsWith(name, "cc.log")) a.body = sec[1];
        else if (endsWith(name, ".log")) a.body = sec[2];
        else a.body = sec[3];
        return true;
    }
    bool put(const std::string &, const std::string &, bool, const std::string &, Answer &a) override {
        if (refuse(a)) return true;
        const std::string &p = sec[4];
        if (rawHeaders) {
            a.headers = p.substr(0, 180);
        } else {
            const std::string v = p.substr(0, 180);
            a.headers = qt_sim::ObexPhone::bytesHeader(0x4C, v);
        }
        return true;
    }
};

bool storeCode(int r) {
    switch (r) {
    case HK_ERR_NO_MEMORY:
    case HK_ERR_ABORTED:
    case HK_ERR_NOT_CONNECTED:
    case HK_ERR_OBEX_FAILED:
    case HK_ERR_TIMEOUT:
    case HK_ERR_OBEX_GONE:
    case HK_ERR_WRONG_STATE:
    case HK_ERR_NOT_FOUND:
    case HK_ERR_FAILED:
    case HK_ERR_OBEX_UNAUTHORIZED:
    case HK_ERR_OBEX_SERVER:
    case HK_ERR_OBEX_CONFLICT:
    case HK_ERR_OBEX_DB_FULL:
    case HK_ERR_LINK_CLOSED:
    case HK_ERR_BAD_ARG:
    case HK_ERR_MALFORMED:
    case HK_ERR_DEVICE_UNSUPPORTED: return true;
    default: return r >= 0;
    }
}

struct Text {
    StrBuf *sb = StrBuf_new(16);
    ~Text() { StrBuf_delete(sb); }
    size_t len() const { return static_cast<size_t>(StrBuf_len(sb)); }
};

struct Buf {
    MemBuf *mb = MemBuf_new(64, 0);
    Buf() { MemBuf_ctrlDoubleExpand(mb, 1); }
    ~Buf() { MemBuf_delete(mb); }
    AbsFile *file() { return MemBuf_file(mb); }
};

constexpr size_t kLuidRoom = 255;

const char kCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL;CELL:+4917011\r\nEND:VCARD\r\n";

}  // namespace

QT_FUZZ_TARGET(irmc_store) {
    if (size < 1 || size > 12000) return 0;
    static qt_test::VirtualClock clock;
    clock.clearSleeps();
    qt_test::TraceCapture trace;
    const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    ScriptedObjects objects;
    objects.sec = sections(input);
    objects.rawHeaders = (data[0] & 1) != 0;
    static const int kFail[] = {0, 0xC4, 0xC3, 0xC9};
    objects.failCode = kFail[(data[0] >> 1) & 3];

    qt_sim::LumoPhone phone;
    phone.obex().irmcObjects = &objects;
    ItfMng *mng = ItfMng_new(20);
    {
        McPim3 pim(mng, phone.obexLink().sock(), 0, 0, 0, MC_STORE_PB);
        const auto check = [&](const char *op, int r) {
            QT_FUZZ_CHECK("irmc_store", storeCode(r), std::string(op) + ": " + std::to_string(r));
        };
        int cap = 0, used = 0, free_ = 0, i4 = 0, i5 = 0, i6 = 0;
        check("getInfo", pim.getInfo(nullptr, &cap, &used, &free_, &i4, &i5, &i6));
        {
            Buf prof;
            check("getProf", pim.getProf(prof.file()));
        }
        int cc = -7;
        check("getNewCc", pim.getNewCc(&cc));
        {
            MemBuf *log = nullptr;
            const int r = pim.getChgLog("0", &log);
            check("getChgLog", r);
            if (r >= 0) {
                QT_FUZZ_CHECK("irmc_store", log != nullptr, "no change log handed out");
                QT_FUZZ_CHECK("irmc_store", static_cast<size_t>(MemBuf_len(log)) <= objects.sec[2].size(),
                              "change log of " + std::to_string(MemBuf_len(log)) + " bytes");
            } else {
                QT_FUZZ_CHECK("irmc_store", log == nullptr, "change log handed out with a failure");
            }
            MemBuf_delete(log);
        }
        for (int first = 1, i = 0; i < 12; ++i, first = 0) {
            Text luid;
            Buf rec;
            const int r = pim.list(luid.sb, rec.file(), first);
            check("list", r);
            // A LUID is cut to the store's room (its 8-bit characters may
            // grow on the way to UTF-8).
            if (r > 0) QT_FUZZ_CHECK("irmc_store", luid.len() <= kLuidRoom, "LUID of " + std::to_string(luid.len()));
            if (r <= 0) break;
        }
        check("abort", pim.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr));
        {
            Buf rec;
            check("read", pim.read("1", rec.file()));
        }
        const size_t params = objects.sec[4].size();
        {
            Buf src;
            src.file()->write(src.file(), kCard, static_cast<int>(sizeof kCard - 1));
            src.file()->seek(src.file(), 0, ABSFILE_SEEK_SET);
            Text result;
            check("write", pim.write("1", "5", src.file(), result.sb));
            QT_FUZZ_CHECK("irmc_store", result.len() <= params + 12, "write answered " + std::to_string(result.len()));
        }
        {
            Buf src;
            src.file()->write(src.file(), kCard, static_cast<int>(sizeof kCard - 1));
            src.file()->seek(src.file(), 0, ABSFILE_SEEK_SET);
            Text luid, ccText;
            check("insert", pim.insert(src.file(), luid.sb, ccText.sb));
            QT_FUZZ_CHECK("irmc_store", luid.len() <= params && ccText.len() <= params + 12, "insert answer too long");
        }
        {
            Text result;
            check("remove", pim.remove("1", nullptr, result.sb));
            QT_FUZZ_CHECK("irmc_store", result.len() <= params + 12, "remove answered " + std::to_string(result.len()));
        }
        {
            int index = -7;
            Buf rec;
            check("listById", pim.listById(&index, rec.file(), 1));
            check("readById", pim.readById(1, rec.file()));
        }
        check("deactivate", pim.deactivate());
    }
    {
        Velo900McInfo info(mng, phone.obexLink().sock(), 0);
        const int probe = info.probe();
        QT_FUZZ_CHECK("irmc_store", storeCode(probe), "probe: " + std::to_string(probe));
        using Entry = int (McInfo3::*)(char *, int);
        const Entry entries[] = {&McInfo3::getManu,     &McInfo3::getModel1,   &McInfo3::getModel2,
                                 &McInfo3::getOem,      &McInfo3::getVersion1, &McInfo3::getVersion2,
                                 &McInfo3::getVersion3, &McInfo3::getDate1,    &McInfo3::getDate2,
                                 &McInfo3::getDate3};
        int n = 0;
        for (Entry e : entries) {
            char buf[48];
            std::memset(buf, 0x5A, sizeof buf);
            const int r = (info.*e)(buf, 40);
            QT_FUZZ_CHECK("irmc_store", storeCode(r), "entry " + std::to_string(n) + ": " + std::to_string(r));
            QT_FUZZ_CHECK("irmc_store", buf[40] == 0x5A, "entry " + std::to_string(n) + " wrote past the room");
            if (r >= 0)
                QT_FUZZ_CHECK("irmc_store", std::memchr(buf, 0, 40) != nullptr,
                              "entry " + std::to_string(n) + " not terminated");
            ++n;
        }
        const int r = info.deactivate();
        QT_FUZZ_CHECK("irmc_store", storeCode(r), "deactivate: " + std::to_string(r));
    }
    ItfMng_delete(mng);
    return 0;
}
