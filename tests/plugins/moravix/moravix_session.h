// One host session with Moravix.plug on a phone that holds the sample
// content of the simulator (qt_sim::SamplePhone, with a new message that
// arrives during the first message listing): everything goes through the
// plug-in's entry points and the host tables, as the phone-manager host
// does it. Shared by the suite on the virtual clock and the suite over a
// real serial line.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_file.h"
#include "kivo/itf_table.h"
#include "plug_api.h"
#include "plug_start.h"

namespace moravix_test {

const char kPlugFile[] = "Moravix.plug";
const char kBaseFile[] = "Other.base";

const char kTk40DevProf[] =
    "[Lcd]\r\nWidth=120\r\nHeight=160\r\nColored=1\r\nColor=16\r\n[Logo]\r\nFolder=/ml/im\r\n"
    "ExtName=jpg,png,bmp,gif\r\n[Tone]\r\nFolder=/ml/ri\r\nExtName=edit,mmf\r\n[photo]\r\nFolder=/ml/ci\r\n"
    "ExtName=jpg,png,bmp,gif\r\n";

// A phone of one built-in model row, as the simulator identifies it.
struct Model {
    const char *manu;
    const char *model;
    const char *devProf;  // what getDevProf writes
};

const Model kModels[] = {
    {"Tolvek", "TK40", kTk40DevProf},
    {"TOLVEK", "TK48", ""},
    {"Varnel", "VR3120", ""},
    {"PXQ7R2D915B08N4", "GSM Mobile Station", ""},
    {"PXQ7R2D915B08N4", "Mobile", ""},
    {"PXQ7R2D", "Mobile", ""},
};

// Where the new message lands in the SIM store of the sample phone.
const char kArrivalIndex[] = "3";

// The host's listener of new messages: notes each indication.
struct Listener {
    SmsRxListener table{};
    std::vector<std::string> indications;  // "mem,index,kind"
    Listener() { table.onIndication = &Listener::onIndication; }
    static int onIndication(SmsRxListener *l, const char *mem, const char *index, const char *kind) {
        reinterpret_cast<Listener *>(l)->indications.push_back(std::string(mem) + "," + index + "," + kind);
        return 0;
    }
};

inline std::string vcard(const std::string &name, const std::string &tel) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nTEL:" + tel + "\r\nEND:VCARD\r\n";
}

inline std::string outboxVmsg(const std::string &to, const std::string &text) {
    return "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNSENT\r\nX-IRMC-BOX:OUTBOX\r\nBEGIN:VENV\r\n"
           "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:" +
           to + "\r\nEND:VCARD\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
}

struct Record {
    int index;
    std::string text;
};

// Lists a record store from its start: the records, and the result that
// ended the listing (0 at its end).
inline std::vector<Record> listAll(PimItfTable *t, int *endRc) {
    std::vector<Record> out;
    for (int first = 1;; first = 0) {
        qt_test::HostFile f;
        int index = -1;
        const int rc = t->listById(t, &index, f.file(), first);
        if (rc != 1 || out.size() > 100) {
            *endRc = rc;
            return out;
        }
        out.push_back({index, f.text()});
    }
}

inline std::string infoText(InfoItfTable *t, int (*entry)(InfoItfTable *, char *, int)) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    return entry(t, buf, sizeof buf) < 0 ? std::string("(failed)") : std::string(buf);
}

template <class Table>
Table *itf(qt_test::PlugApi &api, KivoPlugHandle plug, int id) {
    void *t = nullptr;
    EXPECT_EQ(api.getItf(plug, id, &t), 0) << id;
    return static_cast<Table *>(t);
}

inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The whole session on a connected connection: the plug object's life from
// KivoPlug_new to KivoPlug_delete.
inline void runSession(qt_test::PlugApi &api, KivoConn *conn, const Model &m) {
    std::string devProf;
    KivoPlugHandle plug = qt_test::startPlug(api, conn, &devProf);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(devProf, m.devProf);

    auto *info = itf<InfoItfTable>(api, plug, 131);
    auto *pbSm = itf<PimItfTable>(api, plug, 113);
    auto *pbMe = itf<PimItfTable>(api, plug, 114);
    auto *smsSm = itf<PimItfTable>(api, plug, 111);
    auto *smsMe = itf<PimItfTable>(api, plug, 112);
    auto *xpt = itf<MsgItfTable>(api, plug, 161);
    if (!info || !pbSm || !pbMe || !smsSm || !smsMe || !xpt) {
        api.exit(plug);
        api.destroy(plug);
        FAIL() << "a service is missing";
    }

    // Device information.
    EXPECT_EQ(infoText(info, info->getManu), m.manu);
    EXPECT_EQ(infoText(info, info->getModel1), m.model);
    EXPECT_EQ(infoText(info, info->getImei), "351234567890123");

    // The SIM phonebook: list, write, remove.
    int rc = -7;
    std::vector<Record> sm = listAll(pbSm, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(sm.size(), 3u);
    EXPECT_EQ(sm[0].index, 1);
    EXPECT_TRUE(has(sm[0].text, "Anna") && has(sm[0].text, "TEL:+491701111111")) << sm[0].text;
    EXPECT_TRUE(has(sm[2].text, "Office") && has(sm[2].text, "TEL:0301234567")) << sm[2].text;
    qt_test::HostFile eva(vcard("Eva", "+4917055"));
    EXPECT_EQ(pbSm->writeById(pbSm, 7, eva.file()), 0);
    qt_test::HostFile back;
    EXPECT_EQ(pbSm->readById(pbSm, 7, back.file()), 1);
    EXPECT_TRUE(has(back.text(), "Eva") && has(back.text(), "TEL:+4917055")) << back.text();
    EXPECT_EQ(pbSm->removeById(pbSm, 7), 0);
    EXPECT_EQ(listAll(pbSm, &rc).size(), 3u);

    // The phone phonebook: list, insert at the first free index, remove.
    std::vector<Record> me = listAll(pbMe, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(me.size(), 2u);
    EXPECT_TRUE(has(me[0].text, "Carla") && has(me[0].text, "carla@example.org")) << me[0].text;
    qt_test::HostFile fritz(vcard("Fritz", "+4917066"));
    int index = 0;
    EXPECT_EQ(pbMe->insertById(pbMe, &index, fritz.file()), 0);
    me = listAll(pbMe, &rc);
    ASSERT_EQ(me.size(), 3u);
    EXPECT_EQ(me[2].index, 3);  // the first free location
    EXPECT_TRUE(has(me[2].text, "Fritz") && has(me[2].text, "TEL:+4917066")) << me[2].text;
    EXPECT_EQ(pbMe->removeById(pbMe, 3), 0);
    EXPECT_EQ(listAll(pbMe, &rc).size(), 2u);

    // Reception on; a new message arrives while the SIM store is listed.
    Listener listener;
    xpt->setListener(xpt, &listener.table);
    int on = 1;
    EXPECT_EQ(xpt->setOpt(xpt, 51, &on, nullptr), 0);
    std::vector<Record> smsSmList = listAll(smsSm, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_GE(smsSmList.size(), 2u);
    EXPECT_EQ(smsSmList[0].index, 1);
    EXPECT_TRUE(has(smsSmList[0].text, "How are you?")) << smsSmList[0].text;
    EXPECT_TRUE(has(smsSmList[1].text, "hellohello")) << smsSmList[1].text;
    ASSERT_EQ(listener.indications, std::vector<std::string>{std::string("SM,") + kArrivalIndex + ",Deliver"});
    qt_test::HostFile arrived;
    EXPECT_EQ(smsSm->readById(smsSm, std::atoi(kArrivalIndex), arrived.file()), 1);
    EXPECT_TRUE(has(arrived.text(), "hellohello") && has(arrived.text(), "X-IRMC-BOX:INBOX")) << arrived.text();
    EXPECT_EQ(smsSm->removeById(smsSm, std::atoi(kArrivalIndex)), 0);
    int cap = -1, used = -1, free_ = -1, a = 0, b = 0, c = 0;
    EXPECT_EQ(smsSm->getInfo(smsSm, nullptr, &cap, &used, &free_, &a, &b, &c), 0);
    EXPECT_EQ(used, 2);

    // The phone store: list, read, delete.
    std::vector<Record> smsMeList = listAll(smsMe, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(smsMeList.size(), 1u);
    qt_test::HostFile one;
    EXPECT_EQ(smsMe->readById(smsMe, smsMeList[0].index, one.file()), 1);
    EXPECT_TRUE(has(one.text(), "How are you?")) << one.text();
    EXPECT_EQ(smsMe->removeById(smsMe, smsMeList[0].index), 0);
    EXPECT_TRUE(listAll(smsMe, &rc).empty());
    EXPECT_EQ(rc, 0);

    // Sending.
    qt_test::HostFile out(outboxVmsg("+4917012345", "Hi from the host"));
    qt_test::HostText ref;
    EXPECT_GT(xpt->sendByObj(xpt, out.file(), ref.sb), 0);
    EXPECT_FALSE(ref.str().empty());

    EXPECT_EQ(api.exit(plug), 0);
    api.destroy(plug);
}

}  // namespace moravix_test
