// The contact item base: property records decoded into ANSI fields of the
// phone's sizes and the fields encoded back into records, in the order and
// forms the codec writes; fields that an item lacks drop their properties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pb_item.h"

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
    int fromVcard(AbsFile *) override { return -95; }
    int toVcard(AbsFile *) override { return -95; }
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

}  // namespace
