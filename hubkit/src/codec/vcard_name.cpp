// vCard codec: structured names, the parts of an N value.
#include "hubkit/vcard_name.h"

#include <cstring>
#include <string>
#include <vector>

#include "codec/code_page.h"
#include "codec/vcard_shared.h"

using hk::codec::copyUtf8;
using hk::codec::vcard::copyJoined;
using hk::codec::vcard::nameValue;
using hk::codec::vcard::partText;
using hk::codec::vcard::splitParts;

namespace hk::codec::vcard {

// Converts a structured name between its five-part value and the fields of a record, and builds a
// readable form of it. Encoding and decoding share the order family, given, middle, prefix,
// suffix, so a change to one must be made in the other. The readable form uses its own order and
// unescaped text.
std::string nameValue(const VcardName *name) {
    std::string parts[5];
    // A null name leaves the five parts empty, and they are still joined.
    if (name) {
        parts[0] = escapePart(name->family, sizeof name->family);
        parts[1] = escapePart(name->given, sizeof name->given);
        parts[2] = escapePart(name->middle, sizeof name->middle);
        parts[3] = escapePart(name->prefix, sizeof name->prefix);
        parts[4] = escapePart(name->suffix, sizeof name->suffix);
    }
    return joinParts(parts, 5, true);
}

}  // namespace hk::codec::vcard

int VcardName_dec(VcardName *name, const char *value) {
    if (!name) return VCARD_ERR_ARG;
    std::memset(name, 0, sizeof *name);
    std::vector<std::string> parts = splitParts(value, 5, false);
    // Missing trailing parts become empty strings, so the fixed indexes below stay valid.
    parts.resize(5);
    copyUtf8(parts[0], name->family, sizeof name->family);
    copyUtf8(parts[1], name->given, sizeof name->given);
    copyUtf8(parts[2], name->middle, sizeof name->middle);
    copyUtf8(parts[3], name->prefix, sizeof name->prefix);
    copyUtf8(parts[4], name->suffix, sizeof name->suffix);
    return 0;
}

int VcardName_toStr(const VcardName *name, char *out, int size) {
    if (!name || !out || size < 1) return VCARD_ERR_ARG;
    // Reading order, not value order: prefix "Dr", given "Ann" and family "Lee" give "Dr Ann Lee".
    const std::string order[5] = {partText(name->prefix, sizeof name->prefix), partText(name->given, sizeof name->given),
                                  partText(name->middle, sizeof name->middle), partText(name->family, sizeof name->family),
                                  partText(name->suffix, sizeof name->suffix)};
    std::string text;
    for (const std::string &part : order) {
        if (part.empty()) continue;
        // Empty parts were skipped above, so text is empty only before the first word and no stray
        // blank appears.
        if (!text.empty()) text += ' ';
        text += part;
    }
    return copyUtf8(text, out, size);
}

int VpiCardName_dec(VcardName *name, const char *value) { return VcardName_dec(name, value); }

int VpiCardName_enc(const VcardName *name, char *out, int size) {
    // nameValue would accept a null name; here it is an argument error instead.
    if (!name || !out || size < 1) return VCARD_ERR_ARG;
    return copyJoined(nameValue(name), out, size);
}
