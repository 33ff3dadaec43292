// vCard codec: postal addresses (ADR) and organisations (ORG).
#include "hubkit/vcard_addr.h"

#include <cstring>
#include <string>
#include <vector>

#include "codec/code_page.h"
#include "codec/vcard_shared.h"

using hk::codec::copyUtf8;
using hk::codec::vcard::copyJoined;
using hk::codec::vcard::escapePart;
using hk::codec::vcard::joinParts;
using hk::codec::vcard::partText;
using hk::codec::vcard::splitParts;

namespace {

// Converts address and organisation values between vCard text and records of fixed-size text
// fields. One table of field pointers and sizes drives both address directions, so decoding and
// encoding agree on the order of parts. An organisation is split into a counted array, which can
// then be joined with a separator the caller picks.
struct AddrPart {
    char *text;
    size_t room;
};

// The seven parts of an address in their order.
void addrParts(X520Addr *a, AddrPart out[7]) {
    out[0] = {a->postOffice, sizeof a->postOffice};
    out[1] = {a->extended, sizeof a->extended};
    out[2] = {a->street, sizeof a->street};
    out[3] = {a->locality, sizeof a->locality};
    out[4] = {a->region, sizeof a->region};
    out[5] = {a->postalCode, sizeof a->postalCode};
    out[6] = {a->country, sizeof a->country};
}

}  // namespace

int X520Addr_dec(X520Addr *addr, const char *value) {
    if (!addr) return VCARD_ERR_ARG;
    std::memset(addr, 0, sizeof *addr);
    std::vector<std::string> parts = splitParts(value, 7, false);
    // A value with fewer than seven parts is padded with empty strings, so the loop below can
    // index all seven.
    parts.resize(7);
    AddrPart room[7];
    addrParts(addr, room);
    for (int i = 0; i < 7; ++i) copyUtf8(parts[i], room[i].text, static_cast<int>(room[i].room));
    return 0;
}

int X520Addr_enc(const X520Addr *addr, char *out, int size) {
    if (!addr || !out || size < 1) return VCARD_ERR_ARG;
    AddrPart room[7];
    // The cast only lets the shared table be used; the fields are read here, not written.
    addrParts(const_cast<X520Addr *>(addr), room);
    std::string parts[7];
    for (int i = 0; i < 7; ++i) parts[i] = escapePart(room[i].text, room[i].room);
    return copyJoined(joinParts(parts, 7, false), out, size);
}

int X520Org_dec(X520Org *org, const char *value) {
    if (!org) return VCARD_ERR_ARG;
    // Also sets count to 0, which the loop below uses as the next free index; an empty value
    // leaves it there.
    std::memset(org, 0, sizeof *org);
    if (!value || !*value) return 0;
    const std::vector<std::string> parts = splitParts(value, X520_ORG_PARTS, true);
    for (const std::string &part : parts) copyUtf8(part, org->parts[org->count++], VCARD_PROP_VALUE);
    return 0;
}

int X520Org_toStr(const X520Org *org, const char *sep, int skipEmpty, char *out, int size) {
    if (!org || !out || size < 1) return VCARD_ERR_ARG;
    const int count = org->count < 0 ? 0 : (org->count > X520_ORG_PARTS ? X520_ORG_PARTS : org->count);
    std::string text;
    // A flag, not text.empty(), because a kept empty first part still needs a separator after it:
    // "" and "Sales" with "/" give "/Sales".
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const std::string part = partText(org->parts[i], VCARD_PROP_VALUE);
        if (skipEmpty && part.empty()) continue;
        if (!first && sep) text += sep;
        text += part;
        first = false;
    }
    return copyUtf8(text, out, size);
}
