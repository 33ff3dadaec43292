// A folder listing as the folder service re-escapes it for the host: up to
// the listing's first 0 byte (where its copy ends), the text outside folder
// and file elements comes out unchanged; inside them no apostrophe is left
// and every "&" begins an entity reference; each character grows by at most
// the longest escape; an element without its closing "/>" ends the
// escaping; and a listing already escaped comes out as it went in.
// Input: the listing's bytes as the phone sends them.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/mem_buf.h"
#include "obx_fld_te_3.h"

namespace {

std::string reEscape(const std::string &text, size_t size) {
    MemBuf *mb = MemBuf_new(772, 0);
    MemBuf_ctrlDoubleExpand(mb, 1);
    const int r = ObxFldTe3::reEscapeListing(text.c_str(), MemBuf_file(mb));
    QT_FUZZ_CHECK("folder_listing", r >= 0, std::to_string(r));
    std::string out(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)));
    MemBuf_delete(mb);
    return out;
}

// Where the next folder or file element begins at or after from, ignoring
// case; npos when none.
size_t nextElement(const std::string &s, size_t from) {
    size_t best = std::string::npos;
    for (const char *tag : {"<folder name", "<file name"}) {
        const size_t n = std::strlen(tag);
        for (size_t i = from; i + n <= s.size() && i < best; ++i) {
            if (strncasecmp(s.c_str() + i, tag, n) == 0) {
                best = i;
                break;
            }
        }
    }
    return best;
}

bool referenceAt(const std::string &s, size_t i, size_t end) {
    static const char *const kNamed[] = {"&amp;", "&apos;", "&quot;", "&lt;", "&gt;"};
    for (const char *n : kNamed)
        if (s.compare(i, std::strlen(n), n) == 0 && i + std::strlen(n) <= end) return true;
    if (i + 3 >= end || s[i + 1] != '#') return false;
    const bool hex = s[i + 2] == 'x';
    size_t j = i + (hex ? 3 : 2), first = j;
    while (j < end && (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) : std::isdigit(static_cast<unsigned char>(s[j])))) ++j;
    return j > first && j < end && s[j] == ';';
}

}  // namespace

QT_FUZZ_TARGET(folder_listing) {
    if (size > 65536) return 0;
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const std::string text = raw.substr(0, raw.find('\0'));  // the copy ends at a 0 byte
    const std::string out = reEscape(raw, size);
    QT_FUZZ_CHECK("folder_listing", out.size() <= text.size() * 6, std::to_string(out.size()) + " bytes out");

    // Walk input and output side by side, element by element.
    size_t in = 0, o = 0;
    for (;;) {
        const size_t el = nextElement(text, in);
        const size_t close = el == std::string::npos ? el : text.find("/>", el);
        if (close == std::string::npos) {
            QT_FUZZ_CHECK("folder_listing", out.compare(o, std::string::npos, text, in, std::string::npos) == 0,
                          "rest not copied unchanged at " + std::to_string(in));
            break;
        }
        QT_FUZZ_CHECK("folder_listing", out.compare(o, el - in, text, in, el - in) == 0,
                      "text before an element changed at " + std::to_string(in));
        o += el - in;
        // The element's escaped form ends at the first "/>" after its start.
        const size_t oClose = out.find("/>", o);
        QT_FUZZ_CHECK("folder_listing", oClose != std::string::npos, "element lost its end");
        for (size_t i = o; i < oClose; ++i) {
            QT_FUZZ_CHECK("folder_listing", out[i] != '\'', "apostrophe left at " + std::to_string(i));
            if (out[i] == '&')
                QT_FUZZ_CHECK("folder_listing", referenceAt(out, i, oClose), "bare & at " + std::to_string(i));
        }
        QT_FUZZ_CHECK("folder_listing", oClose - o <= (close - el) * 6, "element grew too much");
        o = oClose + 2;
        in = close + 2;
    }
    // Escaping again changes nothing.
    QT_FUZZ_CHECK("folder_listing", reEscape(out, size) == out, "not idempotent");
    return 0;
}
