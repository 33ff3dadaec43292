// Soundness of the vCard reader on any input: the input lies in a heap
// block of exactly its length (so the sanitizer build catches any read
// outside it); the records must be well formed and the reader must answer
// a count, a clear negative code, or a property per call, and never loop.
// The records of a card that reads must come back the same when written
// and read again, and the written card must pass the stream splitter
// whole.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/mem_buf.h"
#include "hubkit/vcard.h"

namespace vcard_test {

inline bool wellFormedUtf8(const char *s, size_t room) {
    const void *z = std::memchr(s, 0, room);
    if (!z) return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    const size_t n = static_cast<const char *>(z) - s;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2;
        else if (b >= 0xF0 && b <= 0xF4) need = 3;
        if (need == 0 || i + need >= n) return false;
        for (size_t k = 1; k <= need; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += need + 1;
    }
    return true;
}

// Empty when sound, else what went wrong.
inline std::string checkDecode(const unsigned char *data, size_t size) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, block.get(), static_cast<int>(size));
    AbsFile *f = AbsFileMem_file(mem);
    std::string why;
    VcardProp props[VCARD_MAX_PROPS];
    const int n = Vcard_dec(f, props, VCARD_MAX_PROPS);
    if (n != VCARD_ERR_FORMAT && (n < 0 || n > VCARD_MAX_PROPS)) why = "Vcard_dec answered " + std::to_string(n);
    for (int i = 0; why.empty() && i < n; ++i) {
        if (!std::memchr(props[i].name, 0, sizeof props[i].name) || !props[i].name[0]) why = "record name";
        else if (!wellFormedUtf8(props[i].value, sizeof props[i].value)) why = "record value not UTF-8";
    }
    f->seek(f, 0, ABSFILE_SEEK_SET);
    char name[16], value[256];
    for (size_t calls = 0; why.empty(); ++calls) {
        const int r = Vcard_get(f, name, sizeof name, value, sizeof value);
        if (r == 0 || r == VCARD_ERR_FORMAT) break;
        if (r != 1) why = "Vcard_get answered " + std::to_string(r);
        else if (!wellFormedUtf8(value, sizeof value)) why = "property value not UTF-8";
        else if (calls > size) why = "Vcard_get does not come to an end";
    }
    AbsFileMem_delete(mem);
    return why;
}

// Feeds the pieces to one stream splitter in turn, each in a heap block of
// exactly its length, and collects the objects it hands out. A negative
// answer ends the feeding and is left in *rc (else 0).
inline std::vector<std::string> feedStream(const std::vector<std::string> &pieces, int *rc) {
    std::vector<std::string> objects;
    *rc = 0;
    VpiStrmDec *dec = VpiStrmDec_new();
    AbsFileMem *in = AbsFileMem_new(nullptr, 0);
    MemBuf *out = MemBuf_new(256, 0);
    for (const std::string &piece : pieces) {
        std::unique_ptr<char[]> block(new char[piece.size() ? piece.size() : 1]);
        std::memcpy(block.get(), piece.data(), piece.size());
        AbsFileMem_reset(in, block.get(), static_cast<int>(piece.size()));
        int r;
        while ((r = VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out))) == 1) {
            objects.emplace_back(MemBuf_buf(out), static_cast<size_t>(MemBuf_len(out)));
            MemBuf_clear(out);
        }
        if (r < 0) {
            *rc = r;
            break;
        }
    }
    MemBuf_delete(out);
    AbsFileMem_delete(in);
    VpiStrmDec_delete(dec);
    return objects;
}

inline bool startsNoCase(const std::string &s, const char *prefix, size_t at = 0) {
    const size_t n = std::strlen(prefix);
    if (s.size() < at + n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The records of the input written with flags and read again: empty when
// every record with a value comes back with its code, value and flag (the
// writer leaves out empty values), and the written card is one object to
// the stream splitter; else what went wrong.
inline std::string checkRoundTrip(const unsigned char *data, size_t size, int flags) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, block.get(), static_cast<int>(size));
    std::vector<VcardProp> props(VCARD_MAX_PROPS), back(VCARD_MAX_PROPS);
    const int n = Vcard_dec(AbsFileMem_file(mem), props.data(), VCARD_MAX_PROPS);
    AbsFileMem_delete(mem);
    if (n <= 0) return std::string();
    MemBuf *out = MemBuf_new(1024, 0);
    const int w = Vcard_encx(MemBuf_file(out), props.data(), n, flags);
    const std::string text(MemBuf_buf(out), w > 0 ? static_cast<size_t>(MemBuf_len(out)) : 0);
    MemBuf_delete(out);
    if (w <= 0) return "Vcard_encx answered " + std::to_string(w);
    std::vector<VcardProp> want;
    for (int i = 0; i < n; ++i)
        if (props[i].value[0]) want.push_back(props[i]);
    AbsFileMem *again = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(again, const_cast<char *>(text.data()), static_cast<int>(text.size()));
    const int m = Vcard_dec(AbsFileMem_file(again), back.data(), VCARD_MAX_PROPS);
    AbsFileMem_delete(again);
    if (m != static_cast<int>(want.size()))
        return "written card reads " + std::to_string(m) + " records of " + std::to_string(want.size()) + ":\n" + text;
    for (int i = 0; i < m; ++i) {
        if (std::strcmp(back[i].name, want[i].name) || std::strcmp(back[i].value, want[i].value) ||
            back[i].flag != want[i].flag)
            return std::string("record ") + want[i].name + " \"" + want[i].value + "\" comes back as " + back[i].name +
                   " \"" + back[i].value + "\":\n" + text;
    }
    int rc = 0;
    if (feedStream({text}, &rc) != std::vector<std::string>{text} || rc < 0)
        return "written card is not one object to the splitter:\n" + text;
    return std::string();
}

// Soundness of the stream splitter on any input: whole, cut in two in the
// middle, and (for short inputs) byte by byte, it hands out the same
// objects, each from a BEGIN:VCARD to an END:VCARD line end, and each one
// read soundly by the vCard reader. Empty when sound, else what went wrong.
inline std::string checkStream(const unsigned char *data, size_t size) {
    const std::string all(reinterpret_cast<const char *>(data), size);
    int rc = 0;
    const std::vector<std::string> whole = feedStream({all}, &rc);
    if (rc < 0) return "splitter answered " + std::to_string(rc);
    for (const std::string &o : whole) {
        if (!startsNoCase(o, "BEGIN:VCARD") || o.size() < 22 || !startsNoCase(o, "END:VCARD\r\n", o.size() - 11))
            return "object without its markers";
        const std::string why = checkDecode(reinterpret_cast<const unsigned char *>(o.data()), o.size());
        if (!why.empty()) return "object: " + why;
    }
    std::vector<std::vector<std::string>> splits = {{all.substr(0, size / 2), all.substr(size / 2)}};
    if (size <= 4096) {
        std::vector<std::string> bytes;
        for (char c : all) bytes.emplace_back(1, c);
        splits.push_back(bytes);
    }
    for (const std::vector<std::string> &pieces : splits) {
        if (feedStream(pieces, &rc) != whole || rc < 0) return "objects depend on the pieces";
    }
    return std::string();
}

// checkRoundTrip with both writer flags.
inline std::string checkRoundTrips(const unsigned char *data, size_t size) {
    for (int flags : {0, static_cast<int>(VCARD_ENC_8BIT)}) {
        const std::string why = checkRoundTrip(data, size, flags);
        if (!why.empty()) return why;
    }
    return std::string();
}

// The splitter fed text whole, and cut in two at every byte: each time the
// one object text (which must be one whole card). Empty when so.
inline std::string checkSplitsWhole(const std::string &text) {
    int rc = 0;
    if (feedStream({text}, &rc) != std::vector<std::string>{text} || rc < 0) return "whole card is not one object";
    for (size_t cut = 1; cut < text.size(); ++cut)
        if (feedStream({text.substr(0, cut), text.substr(cut)}, &rc) != std::vector<std::string>{text} || rc < 0)
            return "card cut at byte " + std::to_string(cut) + " is not one object";
    return std::string();
}

}  // namespace vcard_test
