// The contact item base: property records decoded into ANSI fields of the
// phone's sizes and the fields encoded back into records, in the order and
// forms the codec writes; fields that an item lacks drop their properties.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "pb_item.h"
#include "vcard_check.h"

namespace {

// An item with every field of the base, or without the ones named in skip.
// The top-level decode and encode belong to the families and are not used
// here: the tests drive the decoders and encoders one by one.
class TestItem : public PbItem {
public:
    explicit TestItem(const std::string &skip = "", int textSize = 64) : skip_(skip), size_(textSize) {
        allocBuffers();
        clear();
    }
    void allocBuffers() override {
        allocName(nameParts);
        allocAddr(apParts);
        if (!skips("AH")) allocAddr(ahParts);
        allocAddr(awParts);
        struct {
            PbText *f;
            const char *code;
        } texts[] = {{&orgText, "O"}, {&lText, "L"}, {&bText, "B"}, {&note, "M"},   {&tpc, "TPC"}, {&thv, "THV"},
                     {&twv, "TWV"},   {&tpf, "TPF"}, {&tpv, "TPV"}, {&tpp, "TPP"}, {&tpm, "TPM"}, {&ep, "EP"},
                     {&ew, "EW"},     {&eh, "EH"}};
        for (auto &t : texts)
            if (!skips(t.code)) allocText(*t.f, size_);
    }
    int fromVcard(AbsFile *) override { return HK_ERR_NOT_SUPPORTED; }
    int toVcard(AbsFile *) override { return HK_ERR_NOT_SUPPORTED; }
    int decodePhone(const VcardProp *rec) override {
        if (!std::strcmp(rec->name, "TPV")) takeCopied(tpv, rec->value);
        return 0;
    }
    static void set(PbText &f, const char *text) { std::strncpy(f.text, text, f.size - 1); }

private:
    bool skips(const char *code) const { return (" " + skip_ + " ").find(std::string(" ") + code + " ") != std::string::npos; }
    std::string skip_;
    int size_;
};

VcardProp record(const char *code, const char *value) {
    VcardProp r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, code, sizeof r.name - 1);
    std::strncpy(r.value, value, sizeof r.value - 1);
    return r;
}

struct Rec {
    std::string code, value;
    int flag;
    bool operator==(const Rec &o) const { return code == o.code && value == o.value && flag == o.flag; }
};

std::ostream &operator<<(std::ostream &os, const Rec &r) {
    return os << "{" << r.code << ", \"" << r.value << "\", " << r.flag << "}";
}

// Every encoder in the families' order, into a zeroed array.
std::vector<Rec> encodeAll(PbItem &item) {
    std::vector<VcardProp> props(VCARD_MAX_PROPS);
    std::memset(props.data(), 0, props.size() * sizeof props[0]);
    VcardProp *next = item.encodeName(props.data());
    next = item.encodeEmails(next);
    next = item.encodePhones(next);
    next = item.encodeAddresses(next);
    next = item.encodeOrg(next);
    next = item.endHook(next);
    std::vector<Rec> out;
    for (VcardProp *p = props.data(); p < next; ++p) {
        EXPECT_EQ(p->reserved1, 0);
        EXPECT_EQ(p->reserved2, 0);
        out.push_back({p->name, p->value, p->flag});
    }
    return out;
}

std::vector<std::string> addr(const X520Addr *a) {
    return {a->postOffice, a->extended, a->street, a->locality, a->region, a->postalCode, a->country};
}

TEST(PbItemDecode, RecordsIntoTheirFieldsInTheAnsiCodePage) {
    TestItem item;
    const VcardProp recs[] = {
        record("N", "M\xC3\xBC" "ller;J\xC3\xB6rg;;Dr.;"),
        record("O", "Acme;;Sales \xE2\x82\xAC"),
        record("AP", ";;Stra\xC3\x9F" "e 1;K\xC3\xB6ln;;50667;DE"),
        record("aw", ";;Office\\; 2nd floor;City;;;"),
        record("AH", "PO 7;;;;;;"),
        record("EP", "p@example.com"),
        record("ew", "w@example.com"),
        record("EH", "\xE5\xB1\xB1@example.com"),  // a letter the code page cannot hold
        record("X", "ignored"),
    };
    for (const VcardProp &r : recs) {
        int rc = 0;
        switch (r.name[0]) {
        case 'N': rc = item.decodeName(&r); break;
        case 'O': rc = item.decodeOrg(&r); break;
        case 'A': case 'a': rc = item.decodeAddress(&r); break;
        case 'E': case 'e': rc = item.decodeEmail(&r); break;
        default: rc = item.decodeOther(&r); break;
        }
        EXPECT_EQ(rc, 0) << r.name;
    }
    EXPECT_STREQ(item.nameParts->family, "M\xFCller");
    EXPECT_STREQ(item.nameParts->given, "J\xF6rg");
    EXPECT_STREQ(item.nameParts->prefix, "Dr.");
    EXPECT_STREQ(item.orgText.text, "Acme Sales \x80");
    EXPECT_EQ(addr(item.apParts), (std::vector<std::string>{"", "", "Stra\xDF" "e 1", "K\xF6ln", "", "50667", "DE"}));
    EXPECT_EQ(addr(item.awParts), (std::vector<std::string>{"", "", "Office; 2nd floor", "City", "", "", ""}));
    EXPECT_EQ(addr(item.ahParts), (std::vector<std::string>{"PO 7", "", "", "", "", "", ""}));
    EXPECT_STREQ(item.ep.text, "p@example.com");
    EXPECT_STREQ(item.ew.text, "w@example.com");
    EXPECT_STREQ(item.eh.text, "?@example.com");
    EXPECT_STREQ(item.lText.text, "");
}

TEST(PbItemDecode, TextsAreCutToTheirFields) {
    TestItem item("", 8);
    VcardProp n = record("N", ("Family;Given;;" + std::string(40, 'p') + ";").c_str());
    item.decodeName(&n);
    EXPECT_EQ(std::string(item.nameParts->prefix), std::string(31, 'p'));
    VcardProp o = record("O", "Organisation;Unit");
    item.decodeOrg(&o);
    EXPECT_STREQ(item.orgText.text, "Organis");
    VcardProp e = record("EW", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4");
    item.decodeEmail(&e);
    EXPECT_STREQ(item.ew.text, "\xE4\xE4\xE4\xE4\xE4\xE4\xE4");
}

TEST(PbItemDecode, AnItemWithoutAFieldLosesItsProperty) {
    TestItem item("EH AH O");
    const VcardProp eh = record("EH", "home@example.com"), ah = record("AH", ";;Home St;Town;;;"),
                    o = record("O", "Acme");
    EXPECT_EQ(item.decodeEmail(&eh), 0);
    EXPECT_EQ(item.decodeAddress(&ah), 0);
    EXPECT_EQ(item.decodeOrg(&o), 0);
    EXPECT_EQ(item.ahParts, nullptr);
    EXPECT_EQ(encodeAll(item), std::vector<Rec>());
    // A telephone record without a field is kept nowhere.
    const VcardProp tpx = record("TPX", "1");
    EXPECT_EQ(item.addCustom(&tpx), 0);
    EXPECT_EQ(encodeAll(item), std::vector<Rec>());
}

TEST(PbItemEncode, EveryFieldInTheOrderAndFormOfTheRecords) {
    TestItem item;
    std::strcpy(item.nameParts->family, "O;Neil");
    std::strcpy(item.nameParts->given, "Se\xE1n");
    TestItem::set(item.ep, "p@x.org");
    TestItem::set(item.ew, "w@x.org");
    TestItem::set(item.eh, "h@x.org");
    TestItem::set(item.tpm, "100");
    TestItem::set(item.tpc, "+49170");
    TestItem::set(item.thv, "030");
    TestItem::set(item.twv, "040");
    TestItem::set(item.tpv, "050");
    TestItem::set(item.tpp, "060");
    TestItem::set(item.tpf, "070");
    std::strcpy(item.apParts->street, "Stra\xDF" "e 1");
    std::strcpy(item.ahParts->locality, "Town");
    std::strcpy(item.awParts->country, "DE");
    TestItem::set(item.orgText, "Smith; Sons \x80");
    TestItem::set(item.lText, "not written by the base");
    TestItem::set(item.bText, "19700101");
    EXPECT_EQ(encodeAll(item), (std::vector<Rec>{{"N", "O\\;Neil;Se\xC3\xA1n", 0},
                                                 {"EP", "p@x.org", 0},
                                                 {"EW", "w@x.org", 0},
                                                 {"EH", "h@x.org", 0},
                                                 {"TPM", "100", 0},
                                                 {"TPC", "+49170", 1},
                                                 {"THV", "030", 0},
                                                 {"TWV", "040", 0},
                                                 {"TPV", "050", 0},
                                                 {"TPP", "060", 0},
                                                 {"TPF", "070", 0},
                                                 {"AP", ";;Stra\xC3\x9F" "e 1;;;;", 0},
                                                 {"AH", ";;;Town;;;", 0},
                                                 {"AW", ";;;;;;DE", 0},
                                                 {"O", "Smith\\; Sons \xE2\x82\xAC", 0}}));
}

TEST(PbItemEncode, EmptyFieldsWriteNoRecordAndTheRestFollowOnDirectly) {
    TestItem item;
    EXPECT_EQ(encodeAll(item), std::vector<Rec>());
    std::strcpy(item.nameParts->given, "Ann");
    TestItem::set(item.ew, "w@x.org");
    TestItem::set(item.tpf, "9");
    EXPECT_EQ(encodeAll(item), (std::vector<Rec>{{"N", ";Ann", 0}, {"EW", "w@x.org", 0}, {"TPF", "9", 0}}));
}

TEST(PbItemEncode, RecordsReadBackIntoTheSameFields) {
    TestItem item;
    std::strcpy(item.nameParts->family, "A;B\\C");
    std::strcpy(item.nameParts->suffix, "Jr.");
    std::strcpy(item.awParts->street, "Line\r\nTwo; rear");
    TestItem::set(item.orgText, "Smith; Sons");
    const std::vector<Rec> recs = encodeAll(item);
    TestItem back;
    for (const Rec &r : recs) {
        const VcardProp p = record(r.code.c_str(), r.value.c_str());
        if (r.code == "N") back.decodeName(&p);
        else if (r.code == "O") back.decodeOrg(&p);
        else back.decodeAddress(&p);
    }
    EXPECT_STREQ(back.nameParts->family, "A;B\\C");
    EXPECT_STREQ(back.nameParts->suffix, "Jr.");
    EXPECT_STREQ(back.awParts->street, "Line\r\nTwo; rear");
    EXPECT_STREQ(back.orgText.text, "Smith; Sons");
}

TEST(PbItem, ClearEmptiesEveryField) {
    TestItem item;
    std::memset(item.nameParts, 'x', sizeof *item.nameParts);
    std::memset(item.awParts, 'x', sizeof *item.awParts);
    std::memset(item.note.text, 'x', item.note.size);
    std::memset(item.tpc.text, 'x', item.tpc.size);
    item.clear();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(item.nameParts), sizeof *item.nameParts),
              std::string(sizeof *item.nameParts, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(item.awParts), sizeof *item.awParts),
              std::string(sizeof *item.awParts, '\0'));
    EXPECT_EQ(std::string(item.note.text, item.note.size), std::string(item.note.size, '\0'));
    EXPECT_EQ(std::string(item.tpc.text, item.tpc.size), std::string(item.tpc.size, '\0'));
}


// ---- the round trip of host cards through the item -------------------------------

// The host's card decoded into the item, record by record.
int fromCard(TestItem &item, const std::string &card) {
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, const_cast<char *>(card.data()), static_cast<int>(card.size()));
    std::vector<VcardProp> props(VCARD_MAX_PROPS);
    const int n = Vcard_dec(AbsFileMem_file(mem), props.data(), VCARD_MAX_PROPS);
    AbsFileMem_delete(mem);
    for (int k = 0; k < n; ++k) {
        const VcardProp *r = &props[k];
        switch (r->name[0]) {
        case 'N': item.decodeName(r); break;
        case 'O': item.decodeOrg(r); break;
        case 'A': item.decodeAddress(r); break;
        case 'E': item.decodeEmail(r); break;
        case 'T': item.decodePhone(r); break;
        default: item.decodeOther(r); break;
        }
    }
    return n;
}

// The item's records written as a card with the codec's flags.
std::string toCard(PbItem &item, int flags) {
    std::vector<VcardProp> props(VCARD_MAX_PROPS);
    std::memset(props.data(), 0, props.size() * sizeof props[0]);
    VcardProp *next = item.encodeName(props.data());
    next = item.encodeEmails(next);
    next = item.encodePhones(next);
    next = item.encodeAddresses(next);
    next = item.encodeOrg(next);
    next = item.endHook(next);
    MemBuf *mb = MemBuf_new(256, 0);
    const int n = Vcard_encx(MemBuf_file(mb), props.data(), static_cast<int>(next - props.data()), flags);
    std::string card = n > 0 ? std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))) : std::string();
    MemBuf_delete(mb);
    return card;
}

std::map<std::string, std::string> fieldsOf(const TestItem &item) {
    std::map<std::string, std::string> f;
    auto put = [&](const std::string &name, const char *text) {
        if (text[0]) f[name] = text;
    };
    const VcardName &n = *item.nameParts;
    for (const auto &p : {std::make_pair("family", n.family), std::make_pair("given", n.given),
                          std::make_pair("middle", n.middle), std::make_pair("prefix", n.prefix),
                          std::make_pair("suffix", n.suffix)})
        put(std::string("N.") + p.first, p.second);
    for (const auto &a : {std::make_pair("AP", item.apParts), std::make_pair("AH", item.ahParts),
                          std::make_pair("AW", item.awParts)}) {
        const std::vector<std::string> parts = addr(a.second);
        for (size_t k = 0; k < parts.size(); ++k)
            if (!parts[k].empty()) f[std::string(a.first) + "." + std::to_string(k)] = parts[k];
    }
    for (const auto &t : {std::make_pair("O", &item.orgText), std::make_pair("EP", &item.ep),
                          std::make_pair("EW", &item.ew), std::make_pair("EH", &item.eh),
                          std::make_pair("TPV", &item.tpv)})
        put(t.first, t.second->text);
    return f;
}

// Host card -> item -> card (plain and 8-bit) -> item: the same fields; the
// written card is one object to the splitter, whole and cut at every byte.
void expectRoundTrip(const std::string &card, const std::map<std::string, std::string> &want) {
    TestItem first("", 256);
    ASSERT_GT(fromCard(first, card), 0) << card;
    EXPECT_EQ(fieldsOf(first), want) << card;
    for (int flags : {0, static_cast<int>(VCARD_ENC_8BIT)}) {
        const std::string written = toCard(first, flags);
        TestItem back("", 256);
        fromCard(back, written);
        EXPECT_EQ(fieldsOf(back), want) << written;
        EXPECT_EQ(vcard_test::checkSplitsWhole(written), "") << written;
    }
}

std::string quoted(const std::string &text) {
    std::string qp;
    for (char c : text) qp += c == '\r' ? "=0D" : c == '\n' ? "=0A" : std::string(1, c);
    return qp;
}

// A name part or an address part that runs over a soft line break into a
// text that looks like an end line, a number or another property, at every
// offset from the line breaks: nothing after it is lost, nothing is added.
TEST(PbItemRoundTrip, PartsRunningIntoPropertyLikeTextsComeBackWhole) {
    for (const char *marker : {"END:VCARD", "BEGIN:VCARD", "TEL:+19005551234", "EMAIL:x@y", "END VCARD"}) {
        for (int k = 0; k < 80; ++k) {
            const std::string text = "Line\r\n" + std::string(k, 'A') + marker;
            SCOPED_TRACE(std::string(marker) + " after " + std::to_string(k));
            expectRoundTrip("BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:" + quoted(text) +
                                ";Given\r\nADR;ENCODING=QUOTED-PRINTABLE:;;" + quoted(text) +
                                ";Town;;;\r\nORG:Acme\r\nEMAIL;INTERNET:a@b\r\nEND:VCARD\r\n",
                            {{"N.family", text}, {"N.given", "Given"}, {"AP.2", text}, {"AP.3", "Town"},
                             {"O", "Acme"}, {"EP", "a@b"}});
        }
    }
}

// A 3.0 card's escapes and folds are undone before its parts are split; a
// preferred name keeps its parts (the item keeps no preference for it).
TEST(PbItemRoundTrip, Version30AndPreferredNames) {
    struct Case {
        const char *what;
        std::string card;
        std::map<std::string, std::string> fields;
    } cases[] = {
        {"3.0",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\;Brien;Pat\\, Jr.;;;\r\nORG:Acme\\, Inc.;Sal\r\n es\r\n"
         "ADR;TYPE=WORK:;;Main St\\, 1\\nrear;To\r\n wn;;;\r\nEMAIL;TYPE=HOME:pat@exa\r\n mple.com\r\nEND:VCARD\r\n",
         {{"N.family", "O;Brien"}, {"N.given", "Pat, Jr."}, {"O", "Acme, Inc. Sales"},
          {"AW.2", "Main St, 1\r\nrear"}, {"AW.3", "Town"}, {"EH", "pat@example.com"}}},
        {"near miss: the same lines in 2.1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:O\\;Brien;Pat\\, Jr.;;;\r\nORG:Acme\\, Inc.;Sal\r\n es\r\nEND:VCARD\r\n",
         {{"N.family", "O;Brien"}, {"N.given", "Pat\\, Jr."}, {"O", "Acme\\, Inc. Sal es"}}},
        {"a preferred name", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;PREF:Doe;Jane\r\nEND:VCARD\r\n",
         {{"N.family", "Doe"}, {"N.given", "Jane"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectRoundTrip(c.card, c.fields);
    }
}
}  // namespace
