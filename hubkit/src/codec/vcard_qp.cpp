// vCard codec: the quoted-printable lines of one property.
#include "hubkit/vcard_qp.h"

#include <cstring>
#include <string>

#include "codec/vcard_shared.h"

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The text from at on begins like a property line: a name (with a group)
// followed by ":" or ";".
bool looksLikeHead(const std::string &v, size_t at) {
    size_t j = at;
    while (j < v.size() && isNameChar(v[j])) ++j;
    return j > at && j < v.size() && (v[j] == ':' || v[j] == ';');
}

}  // namespace

namespace hk::codec::vcard {

std::string qpLines(const std::string &head, const std::string &v) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out, line = head;
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        std::string piece;
        const bool lastBlank = (c == ' ' || c == '\t') && i + 1 == v.size();
        if (c < 0x20 || c > 0x7E || c == '=' || lastBlank) {
            piece += '=';
            piece += hex[c >> 4];
            piece += hex[c & 15];
        } else {
            piece += static_cast<char>(c);
        }
        if (line.size() + piece.size() > 75) {
            out += line + "=\r\n";
            line.clear();
            // A line that goes on after a soft line break must not begin
            // as a property or an object boundary would ("END:VCARD",
            // "TEL:"): its first character is then escaped.
            if (piece.size() == 1 && looksLikeHead(v, i)) {
                piece = "=";
                piece += hex[c >> 4];
                piece += hex[c & 15];
            }
        }
        line += piece;
    }
    return out + line + "\r\n";
}

}  // namespace hk::codec::vcard

int Vcard_qpLines(const char *head, const char *value, int len, char *out, int size) {
    if (!head || !value || size < 0 || (!out && size > 0)) return VCARD_ERR_ARG;
    const std::string v = len < 0 ? std::string(value) : std::string(value, static_cast<size_t>(len));
    const std::string text = hk::codec::vcard::qpLines(head, v);
    const int n = static_cast<int>(text.size());
    if (n < size) {
        std::memcpy(out, text.data(), text.size());
        out[n] = '\0';
    }
    return n;
}
