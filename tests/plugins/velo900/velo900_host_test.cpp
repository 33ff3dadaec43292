// VeloranLumo.plug as the phone-manager host uses it: the connection base
// VeloranLumo.base and the plug-in loaded by name, every entry point bound
// by name, the simulated Veloran Lumo phone where the links would be (its
// AT side behind the connection's cable, its OBEX side behind the TinyTP
// transport), on the virtual clock; the services reached only through the
// host tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fld_listing.h"
#include "host_file.h"
#include "kivo/itf_table.h"
#include "kivo/kivo_plug.h"
#include "lumo_phone.h"
#include "pb_phone.h"
#include "plug_api.h"
#include "sim_transports.h"
#include "sms_fixture.h"
#include "sms_phone.h"
#include "temp_dir.h"
#include "trace_capture.h"
#include "virtual_clock.h"
#include "xfer_progress.h"

namespace {

using Ops = std::vector<std::string>;
using qt_test::HostFile;
using smssvc_test::HostText;
using smssvc_test::Listener;

// The ids that the built-in row gets served: every service but the SMS
// store in the phone ("NoSmsMe").
const std::vector<int> kLumoIds = {131, 111, 161, 113, 121, 141};

const char kDevProf[] =
    "[Lcd]\r\nWidth=128\r\nHeight=160\r\nColored=1\r\nColor=16\r\n[Show]\r\nFolder=true\r\nShortcut=false\r\n";

// Every id of the slot table, and some outside it.
const int kAllIds[] = {131, 111, 112, 161, 113, 114, 121, 122, 126, 127, 141, 171, 115, 181, 0, 100, 200, -1};

class Velo900Host : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mods.load("VeloranLumo.plug"), "");
        phone.obex().addFolder("/User Data");
    }
    void TearDown() override {
        if (plug) {
            host.exit(plug);
            host.destroy(plug);
        }
        if (conn) {
            conns.disc(conn);
            conns.destroy(conn);
        }
    }

    // KivoConn_new, KivoConn_conn on the cable and KivoPlug_new, as the
    // host does.
    void connect() {
        conn = conns.create();
        ASSERT_NE(conn, nullptr);
        char manu[80] = "", m1[256] = "", m2[256] = "";
        ASSERT_EQ(conns.conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2, sizeof m2,
                             nullptr),
                  0);
        plug = host.create(conn, nullptr);
        ASSERT_NE(plug, nullptr);
    }
    void connectAndInit() {
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_EQ(host.init(plug), 0);
        phone.at().clearCommands();
        phone.obex().ops.clear();
    }
    // KivoPlug_exit, KivoPlug_delete, KivoConn_disc, KivoConn_delete.
    void endSession() {
        EXPECT_EQ(host.exit(plug), 0);
        host.destroy(plug);
        plug = nullptr;
        EXPECT_EQ(conns.disc(conn), 0);
        conns.destroy(conn);
        conn = nullptr;
    }

    template <class T>
    T *table(int id) {
        void *t = reinterpret_cast<void *>(1);
        int rc = host.getItf(plug, id, &t);
        EXPECT_EQ(rc, 0) << id;
        return rc == 0 ? static_cast<T *>(t) : nullptr;
    }
    std::vector<int> servedIds() {
        std::vector<int> ids;
        for (int id : kAllIds) {
            void *t = reinterpret_cast<void *>(1);
            int rc = host.getItf(plug, id, &t);
            if (rc == 0 && t) ids.push_back(id);
            if (rc != 0) {
                EXPECT_EQ(rc, HK_ERR_UNKNOWN_OPTION) << id;
                EXPECT_EQ(t, nullptr) << id;
            }
        }
        return ids;
    }
    std::string text(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t) {
        return qt_test::infoText(entry, t, &last);
    }
    Ops takeOps() {
        Ops o = phone.obex().ops;
        phone.obex().ops.clear();
        return o;
    }

    qt_test::TempCwd cwd;  // the plug-in's profile folder is relative to it
    qt_test::VirtualClock clock;
    qt_sim::LumoPhone phone;
    qt_sim::SimTransports seam{phone.at().sock(), nullptr, phone.obexLink().sock()};
    qt_sim::SmsPhone sms{phone.at()};
    qt_sim::PbPhone pb{phone.at()};
    qt_test::HostModules mods;
    qt_host::ConnApi &conns = mods.conn;
    qt_test::PlugApi &host = mods.plug;
    KivoConn *conn = nullptr;
    KivoPlugHandle plug = nullptr;
    int last = 0;
};

TEST_F(Velo900Host, VersionAndProfileNeedNoPlugObject) {
    int out = 7;
    const char *ver = nullptr;
    EXPECT_EQ(host.getVer(&out, &ver), 0);
    EXPECT_EQ(out, 0);
    ASSERT_NE(ver, nullptr);
    EXPECT_STREQ(ver, "5.0");

    HostFile prof;
    out = 7;
    EXPECT_EQ(host.getProf(&out, prof.file()), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(prof.text(), "[Base]\r\nClassName=Veloran(LUMO)\r\n\r\n[PhoneList]\r\nVeloran.LUMO=\r\n");

    // The profile file's models follow the built-in row, without "=".
    cwd.write("KivoMngPlugs/VeloranLumo/plug.prof", "[PhoneList]\r\nVeloran.LUMO=\r\nAcme.X1=AcmeX1\r\n");
    HostFile withFile;
    EXPECT_EQ(host.getProf(&out, withFile.file()), 0);
    EXPECT_EQ(withFile.text(),
              "[Base]\r\nClassName=Veloran(LUMO)\r\n\r\n[PhoneList]\r\nVeloran.LUMO=\r\nVeloran.LUMO\r\nAcme.X1\r\n");
}

TEST_F(Velo900Host, AWholeSessionThroughTheTables) {
    ASSERT_NO_FATAL_FAILURE(connect());
    qt_test::TraceCapture trace;
    EXPECT_EQ(host.init(plug), 0);
    EXPECT_TRUE(trace.contains("Veloran LM-K400 Plug::init END (OK)...\n"));
    EXPECT_TRUE(phone.at().commands().size() >= 1u);
    EXPECT_EQ(phone.at().commands().back(), "AT+CGMM");

    HostFile dev;
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), kDevProf);

    // The built-in row switches the phone's SMS store off.
    EXPECT_EQ(servedIds(), kLumoIds);

    auto *info = table<InfoItfTable>(131);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ItfTable_tag(info), 0xBD3B7BA6u);
    EXPECT_EQ(text(info->getManu, info), "Veloran");
    EXPECT_EQ(text(info->getModel1, info), "LUMO");
    EXPECT_EQ(text(info->getImei, info), "351234567890123");
    int level = -1, status = -1;
    phone.at().state().batteryLevel = 60;
    EXPECT_EQ(info->getBattery(info, &level, &status), 0);
    EXPECT_EQ(level, 60);

    // SMS reception on, in AT mode.
    auto *xpt = table<MsgItfTable>(161);
    ASSERT_NE(xpt, nullptr);
    Listener listener;
    xpt->setListener(xpt, &listener.table);
    int on = 1;
    EXPECT_EQ(xpt->setOpt(xpt, 51, &on, nullptr), 0);

    // The folder: the link goes over to OBEX, "/" is the phone's "User Data".
    auto *fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    EXPECT_EQ(table<FldItfTable>(141), fld);  // the same table every time
    HostFile src(std::string(3000, 'x'));
    qt_test::Progress progress;
    EXPECT_GE(fld->putFile(fld, "/a.bin", src.file(), &progress.table), 0);
    EXPECT_EQ(phone.obex().fileContent("/User Data/a.bin"), std::string(3000, 'x'));
    EXPECT_EQ(progress.chunks, (std::vector<int>{1024, 1024, 952}));
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    int rc = 0;
    std::string listing = qt_test::fldListing(fld, "/", &rc);
    EXPECT_GT(rc, 0);
    EXPECT_NE(listing.find("a.bin"), std::string::npos) << listing;
    // The connection's link check asks the IrMC probe while in OBEX mode.
    EXPECT_EQ(conns.isConn(conn), 1);

    // Straight after the transfer: the IMEI and the battery come from the
    // caches, and the reception option waits, without leaving OBEX mode.
    phone.at().clearCommands();
    phone.at().state().batteryLevel = 20;
    EXPECT_EQ(text(info->getImei, info), "351234567890123");
    EXPECT_EQ(info->getBattery(info, &level, &status), 0);
    EXPECT_EQ(level, 60);
    EXPECT_EQ(xpt->setOpt(xpt, 51, &on, nullptr), 0);
    EXPECT_TRUE(phone.at().commands().empty());
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);

    // A message arrives while the link carries OBEX; the SIM's SMS store
    // brings the link back to AT mode, and the indication with it.
    qt_sim::SmsMessage m;
    m.pdu = "0791947101670000" + smssvc_test::deliverHex("+4917099", "hello lumo");
    sms.put("SM", 3, m);
    phone.at().queueUnsolicited("+CMTI: \"SM\",3");
    auto *smsSm = table<PimItfTable>(111);
    ASSERT_NE(smsSm, nullptr);
    int index = 0;
    HostFile msg;
    EXPECT_EQ(smsSm->listById(smsSm, &index, msg.file(), 1), 1);
    EXPECT_EQ(index, 3);
    EXPECT_NE(msg.text().find("hello lumo"), std::string::npos) << msg.text();
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);
    ASSERT_EQ(listener.indications.size(), 1u);
    EXPECT_EQ(listener.indications[0].mem, "SM");
    EXPECT_EQ(listener.indications[0].index, "3");

    // The phone's own contacts through IrMC: over to OBEX again. The
    // stream begins with the owner's card, which is no entry.
    phone.irmc().ownerCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner\r\nTEL:+49000\r\nEND:VCARD\r\n";
    const std::string luid = phone.irmc().add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL;CELL:+4917011\r\n"
                                              "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:Gate 42\r\n"
                                              "END:VCARD\r\n");
    auto *pbMc = table<PimItfTable>(121);
    ASSERT_NE(pbMc, nullptr);
    HostText mcLuid;
    HostFile contact;
    EXPECT_EQ(pbMc->list(pbMc, mcLuid.sb, contact.file(), 1), 1);
    EXPECT_EQ(mcLuid.str(), luid);
    EXPECT_NE(contact.text().find("\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:Gate 42\r\n"), std::string::npos)
        << contact.text();
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    HostFile newCard("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Cleo\r\nTEL;CELL:+4915199\r\nEND:VCARD\r\n");
    HostText newLuid, newCc;
    EXPECT_EQ(pbMc->insert(pbMc, newCard.file(), newLuid.sb, newCc.sb), 0);
    EXPECT_TRUE(phone.irmc().has(newLuid.str()));

    // Back to the folder, then at once the SIM phonebook.
    HostFile back;
    EXPECT_GE(fld->getFile(fld, "/a.bin", back.file(), nullptr), 0);
    EXPECT_EQ(back.text(), std::string(3000, 'x'));
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    pb.storage("SM").entries[2] = qt_sim::pbRecord("+4930123", "Ann");
    auto *pbSm = table<PimItfTable>(113);
    ASSERT_NE(pbSm, nullptr);
    HostFile card;
    EXPECT_EQ(pbSm->readById(pbSm, 2, card.file()), 1);
    EXPECT_NE(card.text().find("TEL:+4930123"), std::string::npos) << card.text();
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);

    // And once more: folder, then a message sent at once.
    HostFile fprof;
    EXPECT_EQ(fld->getProf(fld, fprof.file()), 0);
    EXPECT_EQ(fprof.text(),
              "[Base]\r\nOpSupp=dir,putFile,del,getFile,md,installJava\r\nMoveSupp=false\r\nPathSeparator=/\r\n");
    listing = qt_test::fldListing(fld, "/", &rc);
    EXPECT_GT(rc, 0);
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    sms.nextRef = 7;
    HostText ref;
    HostFile vmsg(smssvc_test::outboxVmsg("+491712345678", "sent from the host"));
    EXPECT_EQ(xpt->sendByObj(xpt, vmsg.file(), ref.sb), 7);
    EXPECT_EQ(ref.str(), "7");
    EXPECT_EQ(sms.submissions.size(), 1u);
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);
    EXPECT_EQ(conns.isConn(conn), 1);

    qt_test::TraceCapture exitTrace;
    endSession();
    EXPECT_TRUE(exitTrace.contains("KivoPlugBase::exit[49]: enter...\n"));
    EXPECT_TRUE(exitTrace.contains("KivoPlugBase::exit[95]: exit (0)\n"));
}

TEST_F(Velo900Host, ExitEmptiesEverySlotAndTheLinkObjectGoesWithThePlug) {
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    EXPECT_GT(fld->md(fld, "/New"), -1);
    EXPECT_TRUE(phone.obex().hasFolder("/User Data/New"));
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);

    EXPECT_EQ(host.exit(plug), 0);
    EXPECT_EQ(servedIds(), std::vector<int>{});
    // The link object survives exit: the link stays in OBEX mode until the
    // plug object goes, which gives the record back its own link.
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    qt_test::TraceCapture trace;
    EXPECT_EQ(host.exit(plug), 0);
    EXPECT_EQ(trace.text(), "KivoPlugBase::exit[49]: enter...\nKivoPlugBase::exit[95]: exit (0)\n");
    host.destroy(plug);
    plug = nullptr;
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);
    EXPECT_EQ(conns.disc(conn), 0);
    conns.destroy(conn);
    conn = nullptr;
}

struct ModelCase {
    const char *cgmm;  // the phone's +CGMM text
    bool type2;        // files under "Photo/tui" are not read
};

void PrintTo(const ModelCase &c, std::ostream *os) { *os << '"' << c.cgmm << '"'; }

class Velo900ModelType : public Velo900Host, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(Velo900ModelType, AModelTextHolding420IsModelType2) {
    phone.at().state().model = GetParam().cgmm;
    phone.obex().addFile("/User Data/Photo/TUI/a.jpg", "JPEG");
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    // Activate first, so that what the read itself sends shows alone.
    int rc = 0;
    qt_test::fldListing(fld, "/", &rc);
    ASSERT_GE(rc, 0);
    takeOps();
    HostFile dst;
    const int r = fld->getFile(fld, "/Photo/TUI/a.jpg", dst.file(), nullptr);
    if (GetParam().type2) {
        EXPECT_EQ(r, HK_ERR_DEVICE_UNSUPPORTED);
        EXPECT_EQ(takeOps(), Ops{});
        EXPECT_EQ(dst.text(), "");
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(dst.text(), "JPEG");
    }
    // No IrMC phonebook on the model type 2, without any switch.
    const std::vector<int> ids = servedIds();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 121) == ids.end(), GetParam().type2);
    endSession();
}

INSTANTIATE_TEST_SUITE_P(Models, Velo900ModelType,
                         ::testing::Values(ModelCase{"LUMO", false}, ModelCase{"LUMO 420", true},
                                           ModelCase{"LM-K420i", true}, ModelCase{"4200", true},
                                           ModelCase{"LUMO 42", false}, ModelCase{"LUMO 4 20", false},
                                           ModelCase{"", false}));

TEST_F(Velo900Host, APhoneThatRefusesTheModelIsAnOrdinaryModel) {
    phone.at().setReply("+CGMM", qt_sim::Reply().cme(100));
    phone.obex().addFile("/User Data/Photo/tui/a.jpg", "JPEG");
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    HostFile dst;
    EXPECT_EQ(fld->getFile(fld, "/Photo/tui/a.jpg", dst.file(), nullptr), 0);
    EXPECT_EQ(dst.text(), "JPEG");
    EXPECT_EQ(servedIds(), kLumoIds);
    endSession();
}

TEST_F(Velo900Host, ALinkFaultWhileReadingTheModelEndsInitWithoutServices) {
    ASSERT_NO_FATAL_FAILURE(connect());
    phone.at().setReply("+CGMM", qt_sim::Reply::none());
    qt_test::TraceCapture trace;
    const int rc = host.init(plug);
    EXPECT_LT(rc, 0);
    EXPECT_TRUE(trace.contains("Trace: velo900.cpp, 194\n"));
    EXPECT_FALSE(trace.contains("Plug::init END"));
    EXPECT_EQ(servedIds(), std::vector<int>{});
    HostFile dev;  // the model profile stands all the same
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), kDevProf);
    // Once the phone answers again, a new init makes the services.
    phone.at().setReply("+CGMM", qt_sim::Reply().line("LUMO").ok());
    EXPECT_EQ(host.init(plug), 0);
    EXPECT_EQ(servedIds(), kLumoIds);
    endSession();
}

TEST_F(Velo900Host, InitAfterExitMakesTheServicesAnew) {
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    EXPECT_EQ(host.exit(plug), 0);
    EXPECT_EQ(servedIds(), std::vector<int>{});
    EXPECT_EQ(host.init(plug), 0);
    EXPECT_EQ(servedIds(), kLumoIds);
    auto *pbSm = table<PimItfTable>(113);
    ASSERT_NE(pbSm, nullptr);
    pb.storage("SM").entries[1] = qt_sim::pbRecord("+4930123", "Ann");
    HostFile card;
    EXPECT_EQ(pbSm->readById(pbSm, 1, card.file()), 1);
    EXPECT_NE(card.text().find("TEL:+4930123"), std::string::npos);
    endSession();
}

struct FeatureCase {
    const char *feature;  // the model section's switches
    std::vector<int> ids;  // the ids served
};

void PrintTo(const FeatureCase &c, std::ostream *os) { *os << '"' << c.feature << '"'; }

class Velo900Features : public Velo900Host, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(Velo900Features, TheProfileFilesSwitchesTurnServicesOffButNeverTheFolder) {
    cwd.write("KivoMngPlugs/VeloranLumo/plug.prof",
              std::string("[PhoneList]\r\nAcme.X1=AcmeX1\r\n\r\n[AcmeX1]\r\nfeature=") + GetParam().feature +
                  "\r\n");
    phone.at().state().manufacturer = "Acme";
    phone.at().state().model = "X1";
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    EXPECT_EQ(servedIds(), GetParam().ids) << GetParam().feature;
    HostFile dev;  // no device profile for this model
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), "");
    endSession();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Velo900Features,
    ::testing::Values(FeatureCase{"", {131, 111, 112, 161, 113, 121, 141}},
                      FeatureCase{"NoInfo", {111, 112, 161, 113, 121, 141}},
                      FeatureCase{"noinfo", {111, 112, 161, 113, 121, 141}},
                      FeatureCase{"NoPbSm", {131, 111, 112, 161, 121, 141}},
                      FeatureCase{"NoPbMe", {131, 111, 112, 161, 113, 141}},
                      FeatureCase{"NoSmsSm", {131, 112, 161, 113, 121, 141}},
                      FeatureCase{"NoSmsXpt", {131, 111, 112, 113, 121, 141}},
                      FeatureCase{"NoSmsMe, NoInfo", {131, 111, 161, 113, 121, 141}},
                      FeatureCase{"NoSmsMe,NoInfo", {111, 161, 113, 121, 141}},
                      FeatureCase{"NoInfo,NoPbSm,NoPbMe,NoSmsSm,NoSmsMe,NoSmsXpt", {141}}));

TEST_F(Velo900Host, NullHandlesGiveBadArgumentAndNeverACrash) {
    EXPECT_EQ(host.create(nullptr, nullptr), nullptr);
    EXPECT_EQ(host.init(nullptr), HK_ERR_BAD_ARG);
    HostFile f;
    EXPECT_EQ(host.getDevProf(nullptr, f.file()), HK_ERR_BAD_ARG);
    void *t = reinterpret_cast<void *>(1);
    EXPECT_EQ(host.getItf(nullptr, 131, &t), HK_ERR_BAD_ARG);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(host.exit(nullptr), HK_ERR_BAD_ARG);
    host.destroy(nullptr);
    EXPECT_EQ(host.getVer(nullptr, nullptr), 0);

    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    EXPECT_EQ(host.getItf(plug, 131, nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(host.getDevProf(plug, nullptr), HK_ERR_BAD_ARG);
    endSession();
}

TEST_F(Velo900Host, EntryPointsOutOfOrder) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // Before init: no service, and exit has nothing to delete.
    EXPECT_EQ(servedIds(), std::vector<int>{});
    EXPECT_EQ(host.exit(plug), 0);
    ASSERT_EQ(host.init(plug), 0);
    auto *info = table<InfoItfTable>(131);
    auto *fld = table<FldItfTable>(141);
    // A second init makes nothing new and sends nothing.
    phone.at().clearCommands();
    EXPECT_EQ(host.init(plug), 0);
    EXPECT_TRUE(phone.at().commands().empty());
    EXPECT_EQ(table<InfoItfTable>(131), info);
    EXPECT_EQ(table<FldItfTable>(141), fld);
    endSession();
}

TEST_F(Velo900Host, DeleteWithoutExitReleasesTheServicesWithTheLink) {
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *info = table<InfoItfTable>(131);
    auto *fld = table<FldItfTable>(141);
    ASSERT_TRUE(info && fld);
    EXPECT_EQ(text(info->getManu, info), "Veloran");
    int rc = 0;
    qt_test::fldListing(fld, "/", &rc);
    EXPECT_GE(rc, 0);
    // The IrMC phonebook has the link last, with its IrMC connection open.
    phone.irmc().add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL:+4917011\r\nEND:VCARD\r\n");
    auto *pbMc = table<PimItfTable>(121);
    ASSERT_NE(pbMc, nullptr);
    HostText luid;
    HostFile contact;
    EXPECT_GE(pbMc->list(pbMc, luid.sb, contact.file(), 1), 0);
    EXPECT_EQ(conns.isIrttpUsed(conn), 1);
    host.destroy(plug);  // no exit: the services go with the plug object
    plug = nullptr;
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);
    // No service of the deleted plug is left registered: the link check
    // takes its turn without calling into one. The connection's own link
    // was given up for OBEX and stays down.
    EXPECT_EQ(conns.isConn(conn), 0);
    EXPECT_EQ(conns.disc(conn), 0);
    conns.destroy(conn);
    conn = nullptr;
}

// The serial number and the battery state switch the link back to AT mode
// without a turn of the interface manager: the OBEX service that had the
// link finds it gone when the connection's link check takes its turn, and
// gives it up without a failure.
class Velo900BackToAt : public Velo900Host, public ::testing::WithParamInterface<int> {};

TEST_P(Velo900BackToAt, TheLinkCheckAfterTheInformationSwitchedBackFindsThePhone) {
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    phone.irmc().ownerCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner\r\nEND:VCARD\r\n";
    phone.irmc().add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL:+4917011\r\nEND:VCARD\r\n");
    if (GetParam() == 141) {
        auto *fld = table<FldItfTable>(141);
        ASSERT_NE(fld, nullptr);
        int rc = 0;
        qt_test::fldListing(fld, "/", &rc);
        ASSERT_GE(rc, 0);
    } else {
        auto *pbMc = table<PimItfTable>(121);
        ASSERT_NE(pbMc, nullptr);
        HostText luid;
        HostFile contact;
        ASSERT_EQ(pbMc->list(pbMc, luid.sb, contact.file(), 1), 1);
    }
    ASSERT_EQ(conns.isIrttpUsed(conn), 1);
    auto *info = table<InfoItfTable>(131);
    ASSERT_NE(info, nullptr);
    int level = -1, status = -1;
    EXPECT_EQ(info->getBattery(info, &level, &status), 0);  // nothing cached: asked in AT mode
    EXPECT_EQ(conns.isIrttpUsed(conn), 0);
    EXPECT_EQ(conns.isConn(conn), 1);
    EXPECT_EQ(text(info->getManu, info), "Veloran");
    endSession();
}

INSTANTIATE_TEST_SUITE_P(ObexServices, Velo900BackToAt, ::testing::Values(141, 121));

TEST_F(Velo900Host, ANewPlugObjectForTheNextConnectPeriod) {
    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    int rc = 0;
    qt_test::fldListing(fld, "/", &rc);
    EXPECT_GE(rc, 0);
    endSession();

    ASSERT_NO_FATAL_FAILURE(connectAndInit());
    auto *info = table<InfoItfTable>(131);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(text(info->getModel1, info), "LUMO");
    fld = table<FldItfTable>(141);
    ASSERT_NE(fld, nullptr);
    phone.obex().addFile("/User Data/b.txt", "b");
    std::string listing = qt_test::fldListing(fld, "/", &rc);
    EXPECT_NE(listing.find("b.txt"), std::string::npos);
    endSession();
}

}  // namespace
