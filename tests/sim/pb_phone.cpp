// Phonebook service model of the phone simulator.
#include "pb_phone.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace qt_sim {

namespace {

std::string upperCase(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char kHex[] = "0123456789ABCDEF";

std::string hexOf(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool bytesOf(const std::string &hex, std::string &out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int h = hexDigit(hex[i]), l = hexDigit(hex[i + 1]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
    }
    return true;
}

// UTF-8 to code points; false for malformed text.
bool decodeUtf8(const std::string &s, std::vector<uint32_t> &cps) {
    cps.clear();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = 0;
        uint32_t cp = 0;
        if (c < 0x80) { cp = c; n = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; }
        else return false;
        if (n > 0 && i + n >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        cps.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::string encodeUtf8(const std::vector<uint32_t> &cps) {
    std::string out;
    for (uint32_t cp : cps) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The \hh escapes of quoted AT strings.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool allDigits(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// UTF-8 characters of a text (its length as the phone counts it).
size_t charCount(const std::string &utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

PbRecord pbRecord(const std::string &number, const std::string &name, const std::string &email) {
    PbRecord r;
    r.number = number;
    r.type = !number.empty() && number[0] == '+' ? 145 : 129;
    r.name = name;
    r.email = email;
    return r;
}

std::string PbPhone::toWire(const std::string &utf8, const std::string &cs) {
    const std::string set = upperCase(cs);
    if (set == "UCS2") {
        std::vector<uint32_t> cps;
        if (!decodeUtf8(utf8, cps)) return std::string();
        std::string units;
        for (uint32_t cp : cps) {
            if (cp >= 0x10000) {
                const uint32_t v = cp - 0x10000;
                const uint32_t hi = 0xD800 | (v >> 10), lo = 0xDC00 | (v & 0x3FF);
                units += static_cast<char>(hi >> 8);
                units += static_cast<char>(hi & 0xFF);
                units += static_cast<char>(lo >> 8);
                units += static_cast<char>(lo & 0xFF);
            } else {
                units += static_cast<char>(cp >> 8);
                units += static_cast<char>(cp & 0xFF);
            }
        }
        return hexOf(units);
    }
    if (set == "UTF8") return hexOf(utf8);
    return utf8;
}

bool PbPhone::fromWire(const std::string &wire, const std::string &cs, std::string &utf8) {
    const std::string set = upperCase(cs);
    if (set == "UCS2") {
        std::string units;
        if (!bytesOf(wire, units) || units.size() % 2) return false;
        std::vector<uint32_t> cps;
        for (size_t i = 0; i < units.size(); i += 2) {
            uint32_t u = (static_cast<unsigned char>(units[i]) << 8) | static_cast<unsigned char>(units[i + 1]);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < units.size()) {
                const uint32_t lo = (static_cast<unsigned char>(units[i + 2]) << 8) |
                                    static_cast<unsigned char>(units[i + 3]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            cps.push_back(u);
        }
        utf8 = encodeUtf8(cps);
        return true;
    }
    if (set == "UTF8") return bytesOf(wire, utf8);
    utf8 = unescape(wire);
    return true;
}

std::string PbPhone::entryLine(int index, const PbRecord &r, const std::string &cs) {
    std::string line = "+CPBR: " + std::to_string(index) + ",\"" + r.number + "\"," +
                       std::to_string(r.type) + ",\"" + toWire(r.name, cs) + "\"";
    if (!r.email.empty()) line += ",\"" + toWire(r.email, cs) + "\"";
    return line;
}

PbPhone::PbPhone(PhoneSim &sim) : sim_(sim) {
    storage("SM");
    PbStorage &me = storage("ME");
    me.last = 500;
    me.textLength = 30;
    me.emailLength = 60;

    sim.setHandler("+CPBS?", [this](PhoneSim &, const AtCommand &) {
        Reply r;
        if (refused("+CPBS?", r)) return r;
        const PbStorage &s = selected();
        std::string line = "+CPBS: \"" + selected_ + "\"";
        if (countsInStorageAnswer)
            line += "," + std::to_string(s.entries.size()) + "," +
                    std::to_string(s.last - s.first + 1);
        return Reply().line(line).ok();
    });
    sim.setHandler("+CPBS=?", [this](PhoneSim &, const AtCommand &) {
        Reply r;
        if (refused("+CPBS=?", r)) return r;
        std::string list;
        for (const std::string &n : order_) list += (list.empty() ? "\"" : ",\"") + n + "\"";
        return Reply().line("+CPBS: (" + list + ")").ok();
    });
    sim.setHandler("+CPBS=", [this](PhoneSim &p, const AtCommand &c) { return handleSelect(p, c); });
    sim.setHandler("+CPBR=?", [this](PhoneSim &, const AtCommand &) {
        Reply r;
        if (refused("+CPBR=?", r)) return r;
        if (!rangeLineOverride.empty()) return Reply().line(rangeLineOverride).ok();
        const PbStorage &s = selected();
        std::string line = "+CPBR: (" + std::to_string(s.first) + "-" + std::to_string(s.last) +
                           ")," + std::to_string(s.numberLength) + "," +
                           std::to_string(s.textLength);
        if (s.emailLength >= 0) line += "," + std::to_string(s.emailLength);
        return Reply().line(line).ok();
    });
    sim.setHandler("+CPBR=", [this](PhoneSim &p, const AtCommand &c) { return handleRead(p, c); });
    sim.setHandler("+CPBW=", [this](PhoneSim &p, const AtCommand &c) { return handleWrite(p, c); });
}

PbStorage &PbPhone::storage(const std::string &name) {
    const std::string key = upperCase(name);
    auto it = storages_.find(key);
    if (it == storages_.end()) {
        order_.push_back(key);
        it = storages_.emplace(key, PbStorage()).first;
    }
    return it->second;
}

bool PbPhone::refused(const std::string &key, Reply &r) const {
    auto it = refuse.find(key);
    if (it == refuse.end()) return false;
    r = Reply().cme(it->second);
    return true;
}

Reply PbPhone::handleSelect(PhoneSim &, const AtCommand &c) {
    Reply r;
    if (refused("+CPBS=", r)) return r;
    const std::vector<std::string> a = c.argList();
    if (a.empty() || storages_.find(upperCase(a[0])) == storages_.end()) return Reply().cme(3);
    selected_ = upperCase(a[0]);
    return Reply().ok();
}

Reply PbPhone::handleRead(PhoneSim &p, const AtCommand &c) {
    Reply r;
    if (refused("+CPBR=", r)) return r;
    const std::vector<std::string> a = c.argList();
    if (a.empty() || a.size() > 2 || !allDigits(a[0]) || (a.size() == 2 && !allDigits(a[1])))
        return Reply().error();
    const PbStorage &s = selected();
    const long from = std::strtol(a[0].c_str(), nullptr, 10);
    const long to = a.size() == 2 ? std::strtol(a[1].c_str(), nullptr, 10) : from;
    if (from < s.first || to > s.last || to < from) return Reply().cme(21);
    const std::string cs = p.state().charset;
    int found = 0;
    for (auto it = s.entries.lower_bound(static_cast<int>(from));
         it != s.entries.end() && it->first <= to; ++it) {
        r.line(lineFormat ? lineFormat(*this, it->first, it->second)
                          : entryLine(it->first, it->second, cs));
        ++found;
    }
    if (found == 0) {
        const int cme = a.size() == 2 ? emptyRangeCme : emptyReadCme;
        if (cme) return Reply().cme(cme);
    }
    return r.ok();
}

Reply PbPhone::handleWrite(PhoneSim &p, const AtCommand &c) {
    Reply r;
    if (refused("+CPBW=", r)) return r;
    const std::vector<std::string> a = c.argList();
    PbStorage &s = selected();
    if (a.empty()) return Reply().error();
    int index = -1;
    if (!a[0].empty()) {
        if (!allDigits(a[0])) return Reply().cme(21);
        const long v = std::strtol(a[0].c_str(), nullptr, 10);
        if (v < s.first || v > s.last) return Reply().cme(21);
        index = static_cast<int>(v);
    }
    if (a.size() == 1) {
        // Delete form: only the index.
        if (index < 0) return Reply().error();
        s.entries.erase(index);
        return Reply().ok();
    }
    const std::string cs = p.state().charset;
    PbRecord rec;
    rec.number = unescape(a[1]);
    if (a.size() > 2 && !a[2].empty()) {
        if (!allDigits(a[2])) return Reply().error();
        rec.type = std::atoi(a[2].c_str());
    } else {
        rec.type = !rec.number.empty() && rec.number[0] == '+' ? 145 : 129;
    }
    lastWireName = a.size() > 3 ? a[3] : std::string();
    lastWireEmail = a.size() > 4 ? a[4] : std::string();
    if (!fromWire(lastWireName, cs, rec.name)) return Reply().cme(25);
    if (!fromWire(lastWireEmail, cs, rec.email)) return Reply().cme(25);
    if (static_cast<int>(rec.number.size()) > s.numberLength) return Reply().cme(26);
    if (static_cast<int>(charCount(rec.name)) > s.textLength) return Reply().cme(24);
    if (!rec.email.empty() && static_cast<int>(charCount(rec.email)) > s.emailLength)
        return Reply().cme(s.emailLength < 0 ? 4 : 24);
    if (index < 0) {
        for (int i = s.first; i <= s.last; ++i) {
            if (s.entries.find(i) == s.entries.end()) {
                index = i;
                break;
            }
        }
        if (index < 0) return Reply().cme(20);
    }
    s.entries[index] = rec;
    return Reply().ok();
}

}  // namespace qt_sim
