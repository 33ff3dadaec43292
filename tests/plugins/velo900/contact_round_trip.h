// The family contact item's round trip, the way a contact travels: the
// host's card decoded into an item, the item's phone text, that text as the
// phone lists it back (its custom lines turned into NOTE lines), and the
// listed text decoded into a second item. Shared by the item's tests and
// its fuzz target.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_file.h"
#include "hubkit/cs_util.h"
#include "velo900_mc_pim.h"
#include "velo900_pb_item.h"

namespace contact_test {

// Every field of the item by its name, empty ones left out.
inline std::map<std::string, std::string> fields(const Velo900PbItem &item) {
    std::map<std::string, std::string> f;
    auto put = [&](const char *name, const char *text) {
        if (text && text[0]) f[name] = text;
    };
    const VcardName &n = *item.nameParts;
    const X520Addr &a = *item.apParts;
    const struct {
        const char *name;
        const char *text;
    } parts[] = {{"N.family", n.family},         {"N.given", n.given},         {"N.middle", n.middle},
                 {"N.prefix", n.prefix},         {"N.suffix", n.suffix},       {"AP.postOffice", a.postOffice},
                 {"AP.extended", a.extended},    {"AP.street", a.street},      {"AP.locality", a.locality},
                 {"AP.region", a.region},        {"AP.postalCode", a.postalCode}, {"AP.country", a.country}};
    for (const auto &p : parts) put(p.name, p.text);
    const struct {
        const char *name;
        const PbText &field;
    } texts[] = {{"O", item.orgText}, {"L", item.lText}, {"M", item.note}, {"TPC", item.tpc}, {"THV", item.thv},
                 {"TWV", item.twv},   {"TPF", item.tpf}, {"TPV", item.tpv}, {"TPP", item.tpp}, {"EP", item.ep},
                 {"EW", item.ew},     {"voice", item.voice}, {"custom1", item.customs[0]},
                 {"custom2", item.customs[1]}, {"custom3", item.customs[2]}, {"custom4", item.customs[3]}};
    for (const auto &t : texts) put(t.name, t.field.text);
    return f;
}

// The item's phone text, or "" when toVcard fails (rc gets its answer).
inline std::string phoneText(Velo900PbItem &item, int *rc = nullptr) {
    qt_test::HostFile out;
    const int r = item.toVcard(out.file());
    if (rc) *rc = r;
    return r == 0 ? out.text() : std::string();
}

// The phone text as the family phonebook lists it to the host.
inline std::string listed(const std::string &phone) {
    std::vector<char> text(phone.begin(), phone.end());
    text.push_back('\0');
    Velo900McPim::customToNote(text.data(), static_cast<int>(phone.size()));
    return std::string(text.data());
}

// Line breaks (CR LF, CR or LF alone) as CR LF: the phone's form keeps no
// other.
inline std::string breaksAsCrLf(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::string utf8Of(const char *ansi) {
    char utf8[VELO900_LINE_SIZE];
    CsUtil_localToUtf8(ansi, utf8, sizeof utf8);
    return utf8;
}

// The measure that the item gives a note text: its bytes when all ASCII,
// else two for each character.
inline int measure(const std::string &utf8) {
    int chars = 0;
    bool ascii = true;
    for (unsigned char c : utf8) {
        if (c >= 0x80) ascii = false;
        if ((c & 0xC0) != 0x80) ++chars;
    }
    return ascii ? static_cast<int>(utf8.size()) : 2 * chars;
}

// The texts of the item's note and custom lines come back as they went
// when none of them was cut to its line, to the room of a record or to its
// field, and
// none of the custom texts is a long one (which, read back, would take the
// note's place).
inline bool notesComeBack(const Velo900PbItem &item) {
    const PbText *texts[] = {&item.note, &item.customs[0], &item.customs[1], &item.customs[2], &item.customs[3]};
    for (const PbText *t : texts) {
        const std::string u = breaksAsCrLf(utf8Of(t->text));
        size_t line = 60 + u.size();
        for (char c : u)
            if (c == '\n') ++line;  // the backslash before the line break
        // Cut to its line, or read back into a record's room.
        if (line > VELO900_LINE_SIZE - 3 || u.size() >= VCARD_PROP_VALUE) return false;
        // A lone CR or LF comes back as CR LF, one byte more for the field.
        if (t->text && breaksAsCrLf(t->text).size() >= static_cast<size_t>(t->size)) return false;
        if (t != &item.note && measure(u) > 61) return false;
    }
    return true;
}

// The notes of an item in the order the phone text has them, empty ones
// left out, line breaks as CR LF.
inline std::vector<std::string> notesOf(const Velo900PbItem &item) {
    std::vector<std::string> out;
    for (const PbText *t : {&item.note, &item.customs[0], &item.customs[1], &item.customs[2], &item.customs[3]})
        if (!t->empty()) out.push_back(breaksAsCrLf(t->text));
    return out;
}

// A structured field is cut by the record's room when its value, joined
// without a limit, is longer than the record's.
inline bool nameFits(Velo900PbItem &item) {
    VcardProp rec[1];
    if (item.encodeName(rec) == rec) return true;
    VcardName utf8;
    const VcardName &n = *item.nameParts;
    CsUtil_localToUtf8(n.family, utf8.family, sizeof utf8.family);
    CsUtil_localToUtf8(n.given, utf8.given, sizeof utf8.given);
    CsUtil_localToUtf8(n.middle, utf8.middle, sizeof utf8.middle);
    CsUtil_localToUtf8(n.prefix, utf8.prefix, sizeof utf8.prefix);
    CsUtil_localToUtf8(n.suffix, utf8.suffix, sizeof utf8.suffix);
    std::vector<char> whole(8192);
    VpiCardName_enc(&utf8, whole.data(), static_cast<int>(whole.size()));
    return std::strcmp(whole.data(), rec[0].value) == 0;
}
inline bool addressFits(Velo900PbItem &item) {
    VcardProp rec[1];
    if (item.encodeAddress(item.apParts, "AP", rec) == rec) return true;
    X520Addr utf8;
    const X520Addr &a = *item.apParts;
    const char *from[] = {a.postOffice, a.extended, a.street, a.locality, a.region, a.postalCode, a.country};
    char *to[] = {utf8.postOffice, utf8.extended, utf8.street, utf8.locality, utf8.region, utf8.postalCode, utf8.country};
    const int room[] = {128, 128, 384, 128, 128, 128, 128};
    for (int i = 0; i < 7; ++i) CsUtil_localToUtf8(from[i], to[i], room[i]);
    std::vector<char> whole(8192);
    X520Addr_enc(&utf8, whole.data(), static_cast<int>(whole.size()));
    return std::strcmp(whole.data(), rec[0].value) == 0;
}

struct Trip {
    int decoded = 0;    // fromVcard of the host's card
    int written = 0;    // toVcard
    int readBack = 0;   // fromVcard of the listed text
    std::string phone;  // the phone text
    std::string host;   // the listed text the host receives
    std::map<std::string, std::string> first, back;
    bool notesCompared = false;
};

// The round trip of a host card. first holds the fields of the item of
// the host's card, back those of the item of the listed text, both with
// the notes left out; the notes are compared (notesCompared) when they
// come back whole, and then they are the same in both.
inline Trip roundTrip(const std::string &hostCard, std::string *why) {
    Trip t;
    why->clear();
    Velo900PbItem first;
    qt_test::HostFile in(hostCard);
    t.decoded = first.fromVcard(in.file());
    if (t.decoded < 0) return t;
    t.phone = phoneText(first, &t.written);
    if (t.written < 0) return t;
    t.host = listed(t.phone);
    Velo900PbItem second;
    qt_test::HostFile back(t.host);
    t.readBack = second.fromVcard(back.file());
    if (t.readBack < 0) {
        *why = "the listed text does not decode: " + std::to_string(t.readBack);
        return t;
    }
    t.first = fields(first);
    t.back = fields(second);
    for (auto *f : {&t.first, &t.back})
        for (const char *k : {"M", "custom1", "custom2", "custom3", "custom4"}) f->erase(k);
    if (!nameFits(first))
        for (auto *f : {&t.first, &t.back})
            for (const char *k : {"N.family", "N.given", "N.middle", "N.prefix", "N.suffix"}) f->erase(k);
    if (!addressFits(first))
        for (auto *f : {&t.first, &t.back})
            for (auto it = f->begin(); it != f->end();) it = it->first.compare(0, 3, "AP.") ? std::next(it) : f->erase(it);
    if (t.first != t.back) {
        *why = "fields differ:";
        for (const auto *f : {&t.first, &t.back})
            for (const auto &kv : *f) {
                const auto *other = f == &t.first ? &t.back : &t.first;
                const auto it = other->find(kv.first);
                if (it == other->end() || it->second != kv.second) *why += "\n" + kv.first + " [" + kv.second + "]";
            }
    }
    t.notesCompared = notesComeBack(first);
    if (t.notesCompared && notesOf(first) != notesOf(second)) {
        *why += " notes differ:";
        for (const Velo900PbItem *item : {&first, &second})
            for (const std::string &n : notesOf(*item)) *why += "\n[" + n + "]";
    }
    return t;
}

}  // namespace contact_test
