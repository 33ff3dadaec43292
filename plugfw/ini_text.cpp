// INI-style profile text reader (see ini_text.h).
#include "ini_text.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    bool hasValue = false;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1a; }

std::vector<Section> parse(const char *text, size_t len) {
    std::vector<Section> sections;
    sections.push_back(Section{});  // lines before the first section header
    size_t pos = 0;
    // A UTF-8 byte order mark in front of the text is no part of it.
    if (len >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        pos = 3;
    }
    while (pos < len) {
        // A line ends at LF or CR (CR LF leaves an empty line, which is dropped).
        size_t eol = pos;
        while (eol < len && text[eol] != '\n' && text[eol] != '\r') ++eol;
        const char *b = text + pos;
        const char *e = text + eol;
        pos = eol + 1;
        while (b < e && isBlank(*b)) ++b;
        while (e > b && isBlank(e[-1])) --e;
        if (b >= e) continue;
        if (*b == '[') {
            const char *close = e - 1;
            while (close > b && *close != ']') --close;
            if (close > b) {
                sections.push_back(Section{std::string(b + 1, close), {}});
                continue;
            }
            // A header without "]" is read as an ordinary line.
        }
        Entry entry;
        const char *eq = static_cast<const char *>(std::memchr(b, '=', static_cast<size_t>(e - b)));
        if (eq) {
            const char *nameEnd = eq;
            while (nameEnd > b && isBlank(nameEnd[-1])) --nameEnd;
            const char *v = eq + 1;
            while (v < e && isBlank(*v)) ++v;
            entry.name.assign(b, nameEnd);
            entry.hasValue = true;
            entry.value.assign(v, e);
        } else {
            entry.name.assign(b, e);
        }
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

std::string trimmed(const char *s) {
    if (!s) return std::string();
    const char *b = s;
    const char *e = s + std::strlen(s);
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    return std::string(b, e);
}

bool sameIgnoringCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

const Section *findSection(const std::vector<Section> &sections, const char *name) {
    std::string want = trimmed(name);
    if (want.empty()) return nullptr;  // an empty name asks for no section
    for (size_t i = 1; i < sections.size(); ++i) {
        if (sameIgnoringCase(sections[i].name, want)) return &sections[i];
    }
    return nullptr;
}

// Copies value into buf (at most size - 1 characters, always terminated),
// without a pair of matching quotes around it. Returns the length copied.
int copyEntry(char *buf, int size, const std::string &value, bool stripQuotes) {
    size_t from = 0, count = value.size();
    if (stripQuotes && count >= 2 && (value[0] == '"' || value[0] == '\'') && value[count - 1] == value[0]) {
        from = 1;
        count -= 2;
    }
    size_t room = static_cast<size_t>(size - 1);
    if (count > room) count = room;
    std::memcpy(buf, value.data() + from, count);
    buf[count] = '\0';
    return static_cast<int>(count);
}

}  // namespace

int IniText_getString(const char *text, size_t textLen, const char *section, const char *key, const char *def,
                      char *buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    const Entry *found = nullptr;
    if (text && section && key) {
        std::vector<Section> sections = parse(text, textLen);
        if (const Section *s = findSection(sections, section)) {
            std::string want = trimmed(key);
            for (const Entry &entry : s->entries) {
                if (sameIgnoringCase(entry.name, want)) {
                    found = &entry;
                    break;
                }
            }
            if (found && found->hasValue) return copyEntry(buf, size, found->value, true);
        }
    }
    std::string fallback = def ? def : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return copyEntry(buf, size, fallback, false);
}

int IniText_getSection(const char *text, size_t textLen, const char *section, char *buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    if (size == 1 || !text || !section) {
        if (size > 1) buf[1] = '\0';
        return 0;
    }
    std::vector<Section> sections = parse(text, textLen);
    const Section *s = findSection(sections, section);
    std::string lines;
    bool cut = false;
    if (s) {
        for (const Entry &entry : s->entries) {
            if (!entry.name.empty() && entry.name[0] == ';') continue;
            if (entry.name.empty() && !entry.hasValue) continue;
            std::string line = entry.name;
            if (entry.hasValue) line += "=" + entry.value;
            lines += line;
            lines += '\0';
        }
    }
    // The list and its final zero must fit into size bytes.
    if (lines.size() + 1 > static_cast<size_t>(size)) {
        lines.resize(static_cast<size_t>(size - 2));
        cut = true;
    }
    std::memcpy(buf, lines.data(), lines.size());
    if (cut) {
        buf[size - 2] = '\0';
        buf[size - 1] = '\0';
        return size - 2;
    }
    buf[lines.size()] = '\0';
    return static_cast<int>(lines.size());
}
