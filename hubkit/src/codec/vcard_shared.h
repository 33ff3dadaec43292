// What the parts of the vCard codec share: the ASCII case rule, the one
// write of a whole text to a file, the parts of structured values
// (N, ADR, ORG) and the quoted-printable lines of a property.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hubkit/vcard_name.h"

namespace hk::codec::vcard {

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Writes text to file in one write: its length, VCARD_ERR_ARG for a file
// without a write word, the file's failure, or HK_ERR_IO for a short write.
int flush(AbsFile *file, const std::string &text);

// A part of room bytes (or up to its zero) with ";" and "\" escaped.
std::string escapePart(const char *part, size_t room);
// The escaped parts separated by ";"; with dropTrailing the empty parts at
// the end are left out (one part is always written).
std::string joinParts(const std::string *parts, int n, bool dropTrailing);
// Copies a joined value into out, cut between characters and never inside
// an escape: every backslash of a joined value opens a pair.
int copyJoined(const std::string &value, char *out, int size);
// The parts of a structured value, "\;" and "\\" undone. At most max parts:
// beyond them the rest is dropped, or with keepRest joined to the last part
// with its ";" separators.
std::vector<std::string> splitParts(const char *value, size_t max, bool keepRest);
// The text of a part of room bytes, up to its zero.
std::string partText(const char *part, size_t room);

// The N value of name (null: all parts empty), trailing empty parts left
// out.
std::string nameValue(const VcardName *name);

// The quoted-printable lines of a property: head (with its closing ":")
// and the value escaped and broken into lines (vcard_qp.h), with CR LF.
std::string qpLines(const std::string &head, const std::string &value);

}  // namespace hk::codec::vcard
