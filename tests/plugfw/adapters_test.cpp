// The host tables: their tags, layouts, null words, the HK_ERR_NOT_SUPPORTED defaults,
// release, setListener, and entries reaching a service's overrides.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "hubkit/hk_result.h"
#include "absfld.h"
#include "absinfo.h"
#include "absmsg.h"
#include "abspim.h"
#include "trace_capture.h"

namespace {

// The table as the host sees it: an array of words.
void *const *words(const void *table) { return static_cast<void *const *>(table); }

// Word i is null exactly for the listed positions.
void expectNullWords(const void *table, int count, std::set<int> nulls) {
    for (int i = 0; i < count; ++i) {
        if (nulls.count(i)) {
            EXPECT_EQ(words(table)[i], nullptr) << "word " << i;
        } else {
            EXPECT_NE(words(table)[i], nullptr) << "word " << i;
        }
    }
}

TEST(HostTables, TagSitsInThe32BitWordBeforeWordZero) {
    AbsFld fld;
    AbsMsg msg;
    AbsPim pim;
    AbsInfo info;
    struct Case {
        const void *table;
        uint32_t tag;
    } cases[] = {{fld.toItfTable(), 0xDDE274A7u},
                 {msg.toItfTable(), 0xB9EB72A6u},
                 {pim.toItfTable(), 0x99EB7BA2u},
                 {info.toItfTable(), 0xBD3B7BA6u}};
    for (const Case &c : cases) {
        uint32_t tag;
        std::memcpy(&tag, static_cast<const char *>(c.table) - 4, 4);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(ItfTable_tag(c.table), c.tag);
        if (sizeof(void *) == 8) {
            // 64-bit: the tag is the upper half of a word whose lower half is 0.
            uint32_t pad;
            std::memcpy(&pad, static_cast<const char *>(c.table) - 8, 4);
            EXPECT_EQ(pad, 0u);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c.table) % sizeof(void *), 0u);
    }
}

TEST(HostTables, WordsArePointerSizedAnd32BitOnWindows) {
    EXPECT_EQ(sizeof(FldItfTable), 16 * sizeof(void *));
    EXPECT_EQ(sizeof(MsgItfTable), 11 * sizeof(void *));
    EXPECT_EQ(sizeof(PimItfTable), 23 * sizeof(void *));
    EXPECT_EQ(sizeof(InfoItfTable), 21 * sizeof(void *));
#ifdef _WIN32
    // The host's layout: 4-byte words.
    EXPECT_EQ(sizeof(InfoItfTable), 84u);
    EXPECT_EQ(sizeof(PimItfTable), 92u);
    EXPECT_EQ(sizeof(MsgItfTable), 44u);
    EXPECT_EQ(sizeof(FldItfTable), 64u);
#endif
    // The listener word follows the message-transport table directly.
    AbsMsg msg;
    SmsRxListener l{};
    msg.toItfTable()->setListener(msg.toItfTable(), &l);
    void *after;
    std::memcpy(&after, reinterpret_cast<const char *>(msg.toItfTable()) + sizeof(MsgItfTable), sizeof after);
    EXPECT_EQ(after, &l);
}

TEST(HostTables, WordZeroIsTheAdapterAndNullWordsAreNull) {
    AbsFld fld;
    AbsMsg msg;
    AbsPim pim;
    AbsInfo info;
    EXPECT_EQ(fld.toItfTable()->self, &fld);
    EXPECT_EQ(msg.toItfTable()->self, &msg);
    EXPECT_EQ(pim.toItfTable()->self, &pim);
    EXPECT_EQ(info.toItfTable()->self, &info);
    expectNullWords(fld.toItfTable(), 16, {9, 10});
    expectNullWords(msg.toItfTable(), 11, {8});
    expectNullWords(pim.toItfTable(), 23, {17, 18});
    expectNullWords(info.toItfTable(), 21, {});
    // The listener word after the message-transport table starts null.
    EXPECT_EQ(words(msg.toItfTable())[11], nullptr);
    EXPECT_EQ(msg.rxListener(), nullptr);
}

TEST(HostTables, EveryEntryOfAnAdapterAnswers95) {
    char buf[16] = "";
    int n = 0;
    AbsFld fld;
    FldItfTable *f = fld.toItfTable();
    std::vector<int> got = {f->dir(f, "/", nullptr), f->md(f, "/a"), f->del(f, "/a"), f->op5(f, nullptr, nullptr),
                            f->op6(f, nullptr), f->op7(f, nullptr), f->op8(f, nullptr),
                            f->putFile(f, "/a", nullptr, nullptr), f->getFile(f, "/a", nullptr, nullptr),
                            f->getProf(f, nullptr), f->op14(f, nullptr, nullptr, nullptr),
                            f->setOpt(f, 51, nullptr, nullptr)};
    AbsMsg msg;
    MsgItfTable *m = msg.toItfTable();
    for (int r : {m->sendByObj(m, nullptr, nullptr), m->sendById(m, "SM", "1", nullptr), m->setSvr(m, "+1"),
                  m->getSvr(m, nullptr), m->getProf(m, nullptr), m->op9(m, nullptr, nullptr, nullptr),
                  m->setOpt(m, 51, &n, nullptr)}) {
        got.push_back(r);
    }
    AbsPim pim;
    PimItfTable *p = pim.toItfTable();
    for (int r : {p->list(p, nullptr, nullptr, 1), p->read(p, "1", nullptr), p->insert(p, nullptr, nullptr, nullptr),
                  p->write(p, "1", "0", nullptr, nullptr), p->remove(p, "1", "0", nullptr),
                  p->getChgLog(p, "0", nullptr), p->getNewCc(p, &n), p->listById(p, &n, nullptr, 1),
                  p->readById(p, 1, nullptr), p->writeById(p, 1, nullptr), p->insertById(p, &n, nullptr),
                  p->removeById(p, 1), p->clear(p), p->getProf(p, nullptr),
                  p->getInfo(p, nullptr, &n, &n, &n, &n, &n, &n), p->op19(p), p->op20(p),
                  p->op21(p, nullptr, nullptr, nullptr), p->setOpt(p, 20001, nullptr, nullptr)}) {
        got.push_back(r);
    }
    AbsInfo info;
    InfoItfTable *i = info.toItfTable();
    for (auto fn : {i->getManu, i->getModel1, i->getModel2, i->getOem, i->getVersion1, i->getDate1, i->getVersion2,
                    i->getDate2, i->getVersion3, i->getDate3, i->getImei, i->getImsi, i->getOwnNumber, i->getClock,
                    i->getHomeNetwork}) {
        got.push_back(fn(i, buf, sizeof buf));
    }
    for (int r : {i->setClock(i, "2005-08-30T10:11:53"), i->op18(i, nullptr, nullptr), i->getBattery(i, &n, &n),
                  i->getSignal(i, &n)}) {
        got.push_back(r);
    }
    EXPECT_EQ(got.size(), 12u + 7u + 19u + 19u);
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], HK_ERR_NOT_SUPPORTED) << "entry " << k;
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(n, 0);
}

// A service that implements two device-information entries.
class TwoEntries : public AbsInfo {
public:
    int getManu(char *buf, int size) override {
        lastSize = size;
        std::strncpy(buf, "Veloran", static_cast<size_t>(size));
        return 7;
    }
    int getBattery(int *level, int *status) override {
        *level = 85;
        *status = 1;
        return 0;
    }
    int lastSize = 0;
};

TEST(HostTables, EntriesReachTheServiceWithTheHostsArguments) {
    TwoEntries svc;
    InfoItfTable *t = svc.toItfTable();
    char buf[32] = "";
    EXPECT_EQ(t->getManu(t, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Veloran");
    EXPECT_EQ(svc.lastSize, 32);
    int level = -1, status = -1;
    EXPECT_EQ(t->getBattery(t, &level, &status), 0);
    EXPECT_EQ(level, 85);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(t->getModel1(t, buf, sizeof buf), HK_ERR_NOT_SUPPORTED);
}

TEST(HostTables, SetListenerStoresThePointerAfterTheTable) {
    AbsMsg msg;
    MsgItfTable *t = msg.toItfTable();
    std::vector<void *> before(words(t), words(t) + 11);
    SmsRxListener listener{};
    int r = t->setListener(t, &listener);
    EXPECT_EQ(r, static_cast<int>(reinterpret_cast<intptr_t>(&listener)));
    EXPECT_EQ(words(t)[11], &listener);
    EXPECT_EQ(msg.rxListener(), &listener);
    EXPECT_EQ(std::vector<void *>(words(t), words(t) + 11), before);
    EXPECT_EQ(t->setListener(t, nullptr), 0);
    EXPECT_EQ(msg.rxListener(), nullptr);
}

// Counts destructions of the whole service object.
int gDestroyed = 0;
struct CountedPim : AbsPim {
    ~CountedPim() override { ++gDestroyed; }
};
struct CountedFld : AbsFld {
    ~CountedFld() override { ++gDestroyed; }
};
struct CountedMsg : AbsMsg {
    ~CountedMsg() override { ++gDestroyed; }
};
struct CountedInfo : AbsInfo {
    ~CountedInfo() override { ++gDestroyed; }
};

TEST(HostTables, ReleaseTracesAndDestroysTheWholeService) {
    qt_test::TraceCapture trace;
    gDestroyed = 0;
    PimItfTable *p = (new CountedPim)->toItfTable();
    p->release(p);
    FldItfTable *f = (new CountedFld)->toItfTable();
    f->release(f);
    MsgItfTable *m = (new CountedMsg)->toItfTable();
    m->release(m);
    InfoItfTable *i = (new CountedInfo)->toItfTable();
    i->release(i);
    EXPECT_EQ(gDestroyed, 4);
    EXPECT_EQ(trace.text(),
              "Trace: abspim.cpp, 16\nTrace: absfld.cpp, 16\nTrace: absmsg.cpp, 16\nTrace: absinfo.cpp, 16\n");
}

TEST(HostTables, ReleaseWithANullSelfOnlyTraces) {
    qt_test::TraceCapture trace;
    InfoItfTable t{};
    AbsInfo::release(&t);
    EXPECT_TRUE(trace.contains("Trace: absinfo.cpp, 16\n"));
}

TEST(HostTables, TheDestructorClearsTheTag) {
    alignas(AbsInfo) unsigned char mem[sizeof(AbsInfo)];
    AbsInfo *info = new (mem) AbsInfo;
    const unsigned char *tagAt = reinterpret_cast<const unsigned char *>(info->toItfTable()) - 4;
    uint32_t tag;
    std::memcpy(&tag, tagAt, 4);
    EXPECT_EQ(tag, 0xBD3B7BA6u);
    info->~AbsInfo();
    std::memcpy(&tag, tagAt, 4);
    EXPECT_EQ(tag, 0u);
}

}  // namespace
