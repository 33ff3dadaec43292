#include "sms_phone.h"

#include <cctype>
#include <stdexcept>

namespace qt_sim {

namespace {

const char *const kStatNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool allDigits(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isHex(const std::string &s) {
    if (s.size() % 2) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int hexByte(const std::string &s, size_t pos) { return std::stoi(s.substr(pos, 2), nullptr, 16); }

bool knownMem(const std::string &m) { return m == "SM" || m == "ME"; }

// ASCII text as hexadecimal UCS-2 (four digits a character).
std::string ucs2Hex(const std::string &text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += "00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Hexadecimal UCS-2 of ASCII text back to the text; empty when it is no
// such text.
std::string fromUcs2Hex(const std::string &hex) {
    if (hex.empty() || hex.size() % 4 || !isHex(hex)) return std::string();
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 4) {
        if (hexByte(hex, i) != 0) return std::string();
        out += static_cast<char>(hexByte(hex, i + 2));
    }
    return out;
}

// A string argument as the phone reads it in its character set: in the
// UCS2 set only hexadecimal UCS-2 means a text.
std::string argText(PhoneSim &p, const std::string &arg) {
    return upper(p.state().charset) == "UCS2" ? fromUcs2Hex(arg) : arg;
}

}  // namespace

SmsPhone::SmsPhone(PhoneSim &sim) {
    stores_["SM"].total = 20;
    stores_["ME"].total = 50;

    sim.setHandler("+CSMS=", [this](PhoneSim &, const AtCommand &c) {
        if (!acceptCsms || c.args != "0") return Reply().cms(303);
        return Reply().line("+CSMS: 1,1,1").ok();
    });
    sim.setHandler("+CSMS?", [](PhoneSim &, const AtCommand &) {
        return Reply().line("+CSMS: 0,1,1,1").ok();
    });
    sim.setHandler("+CMGF=", [this](PhoneSim &, const AtCommand &c) {
        if (c.args == "0" && acceptPduMode) {
            pduMode = true;
            return Reply().ok();
        }
        if (c.args == "1" && acceptTextMode) {
            pduMode = false;
            return Reply().ok();
        }
        return Reply().error();
    });
    sim.setHandler("+CMGF?", [this](PhoneSim &, const AtCommand &) {
        return Reply().line(std::string("+CMGF: ") + (pduMode ? "0" : "1")).ok();
    });
    sim.setHandler("+CPMS?", [this](PhoneSim &, const AtCommand &) {
        std::string a;
        for (const std::string *m : {&readMem, &writeMem, &recvMem}) {
            if (!a.empty()) a += ",";
            a += "\"" + *m + "\"," + std::to_string(usedCount(*m)) + "," +
                 std::to_string(capacity(*m));
        }
        return Reply().line("+CPMS: " + a).ok();
    });
    sim.setHandler("+CPMS=?", [](PhoneSim &, const AtCommand &) {
        return Reply().line("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")").ok();
    });
    sim.setHandler("+CPMS=", [this](PhoneSim &, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.empty() || a.size() > 3) return Reply().cms(302);
        for (std::string &m : a) {
            m = upper(m);
            if (!knownMem(m)) return Reply().cms(302);
        }
        readMem = a[0];
        if (a.size() > 1) writeMem = a[1];
        if (a.size() > 2) recvMem = a[2];
        std::string r;
        for (const std::string *m : {&readMem, &writeMem, &recvMem}) {
            if (!r.empty()) r += ",";
            if (cpmsSetWithNames) r += "\"" + *m + "\",";
            r += std::to_string(usedCount(*m)) + "," + std::to_string(capacity(*m));
        }
        return Reply().line("+CPMS: " + r).ok();
    });
    sim.setHandler("+CMGL=", [this](PhoneSim &p, const AtCommand &c) {
        if (!cmglSupported) return Reply().cms(302);
        if (pduMode) {
            if (!allDigits(c.args) || std::stoi(c.args) > 4) return Reply().cms(304);
            return listReply(std::stoi(c.args));
        }
        std::vector<std::string> a = c.argList();
        if (a.size() != 1 || c.args.empty() || c.args[0] != '"') return Reply().cms(305);
        const std::string stat = upper(argText(p, a[0]));
        for (int i = 0; i < 5; ++i)
            if (stat == kStatNames[i]) return listReply(i);
        return Reply().cms(305);
    });
    sim.setHandler("+CMGR=", [this](PhoneSim &, const AtCommand &c) {
        if (!allDigits(c.args)) return Reply().cms(pduMode ? 304 : 305);
        return readReply(std::stoi(c.args));
    });
    sim.setHandler("+CMGS=", [this](PhoneSim &p, const AtCommand &c) {
        return startSubmit(p, c, false);
    });
    sim.setHandler("+CMGW=", [this](PhoneSim &p, const AtCommand &c) {
        return startSubmit(p, c, true);
    });
    sim.setHandler("+CMSS=", [this](PhoneSim &, const AtCommand &c) {
        if (!allDigits(c.args)) return Reply().cms(321);
        int index = std::stoi(c.args);
        if (!has(writeMem, index)) return Reply().cms(321);
        if (sendError) return Reply().cms(sendError);
        if (sca.empty()) return Reply().cms(330);
        sentStored.push_back(index);
        int ref = nextRef;
        nextRef = (nextRef + 1) % 256;
        return Reply().line("+CMSS: " + std::to_string(ref)).ok();
    });
    sim.setHandler("+CMGD=", [this](PhoneSim &, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.empty() || !allDigits(a[0])) return Reply().cms(321);
        int index = std::stoi(a[0]);
        if (index < firstIndex || index >= firstIndex + capacity(readMem)) return Reply().cms(321);
        store(readMem).msgs.erase(index);
        return Reply().ok();
    });
    sim.setHandler("+CSCA?", [this](PhoneSim &p, const AtCommand &) {
        int type = (!sca.empty() && sca[0] == '+') ? 145 : 129;
        std::string number = upper(p.state().charset) == "UCS2" ? ucs2Hex(sca) : sca;
        if (scaQuoted) number = "\"" + number + "\"";
        return Reply().line("+CSCA: " + number + "," + std::to_string(type)).ok();
    });
    sim.setHandler("+CSCA=", [this](PhoneSim &p, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.empty() || a.size() > 2) return Reply().cms(304);
        if (!a[0].empty() && argText(p, a[0]).empty()) return Reply().cms(304);
        sca = argText(p, a[0]);
        return Reply().ok();
    });
}

SmsPhone::Store &SmsPhone::store(const std::string &mem) { return stores_[upper(mem)]; }

const SmsPhone::Store *SmsPhone::findStore(const std::string &mem) const {
    auto it = stores_.find(upper(mem));
    return it == stores_.end() ? nullptr : &it->second;
}

void SmsPhone::setCapacity(const std::string &mem, int total) { store(mem).total = total; }

int SmsPhone::capacity(const std::string &mem) const {
    const Store *s = findStore(mem);
    return s ? s->total : 0;
}

void SmsPhone::put(const std::string &mem, int index, const SmsMessage &m) {
    store(mem).msgs[index] = m;
}

bool SmsPhone::has(const std::string &mem, int index) const {
    const Store *s = findStore(mem);
    return s && s->msgs.count(index) != 0;
}

const SmsMessage &SmsPhone::get(const std::string &mem, int index) const {
    const Store *s = findStore(mem);
    if (!s || !s->msgs.count(index)) throw std::out_of_range("no such message");
    return s->msgs.at(index);
}

int SmsPhone::usedCount(const std::string &mem) const {
    const Store *s = findStore(mem);
    return s ? static_cast<int>(s->msgs.size()) : 0;
}

void SmsPhone::clear(const std::string &mem) { store(mem).msgs.clear(); }

int SmsPhone::freeIndex(const std::string &mem) const {
    const Store *s = findStore(mem);
    if (!s) return -1;
    for (int i = firstIndex; i < firstIndex + s->total; ++i)
        if (!s->msgs.count(i)) return i;
    return -1;
}

std::string SmsPhone::tpduOf(const std::string &pduLine) {
    if (pduLine.size() < 2 || !isHex(pduLine)) return std::string();
    size_t skip = 2 * (1 + static_cast<size_t>(hexByte(pduLine, 0)));
    return skip >= pduLine.size() ? std::string() : pduLine.substr(skip);
}

int SmsPhone::tpduLength(const std::string &pduLine) {
    return static_cast<int>(tpduOf(pduLine).size() / 2);
}

Reply SmsPhone::listReply(int filter) {
    Reply r;
    int n = 0;
    for (auto &e : store(readMem).msgs) {
        SmsMessage &m = e.second;
        if (filter != 4 && m.stat != filter) continue;
        if (pduMode ? m.pdu.empty() : m.textFields.empty()) continue;
        if (cmglFailAfter >= 0 && n >= cmglFailAfter) return r.cms(500);
        const std::string idx = std::to_string(e.first);
        if (pduMode) {
            r.line("+CMGL: " + idx + "," + std::to_string(m.stat) + ",," +
                   std::to_string(tpduLength(m.pdu)));
            r.line(m.pdu);
        } else {
            r.line("+CMGL: " + idx + ",\"" + kStatNames[m.stat & 3] + "\"," + m.textFields);
            if (m.hasBody) r.line(m.body);
        }
        if (markRead && m.stat == 0) m.stat = 1;
        ++n;
    }
    if (cmglFailAfter >= 0 && n >= cmglFailAfter) return r.cms(500);
    return r.ok();
}

Reply SmsPhone::readReply(int index) {
    Store &s = store(readMem);
    if (index < firstIndex || index >= firstIndex + s.total) return Reply().cms(321);
    auto it = s.msgs.find(index);
    bool usable = it != s.msgs.end() &&
                  !(pduMode ? it->second.pdu.empty() : it->second.textFields.empty());
    if (!usable) {
        if (emptyRead == "ok") return Reply().ok();
        if (emptyRead == "header") return Reply().line(pduMode ? "+CMGR: 0,,0" : "+CMGR: \"REC READ\",\"\",,\"\"").ok();
        return Reply().cms(321);
    }
    SmsMessage &m = it->second;
    Reply r;
    if (pduMode) {
        r.line(!m.readHeader.empty() ? m.readHeader
                                     : "+CMGR: " + std::to_string(m.stat) + ",," +
                                           std::to_string(tpduLength(m.pdu)));
        r.line(m.pdu);
    } else {
        r.line(!m.readHeader.empty() ? m.readHeader
                                     : "+CMGR: \"" + std::string(kStatNames[m.stat & 3]) + "\"," +
                                           m.textFields);
        if (m.hasBody) r.line(m.body);
    }
    if (markRead && m.stat == 0) m.stat = 1;
    return r.ok();
}

Reply SmsPhone::startSubmit(PhoneSim &p, const AtCommand &c, bool write) {
    std::vector<std::string> a = c.argList();
    const std::string command = c.line;
    int stat = 2;
    std::string da;
    int length = 0;
    if (pduMode) {
        if (a.empty() || a.size() > 2 || !allDigits(a[0])) return Reply().cms(304);
        length = std::stoi(a[0]);
        if (length < 1 || length > 255) return Reply().cms(304);
        if (a.size() == 2) {
            if (!write || !allDigits(a[1]) || std::stoi(a[1]) > 3) return Reply().cms(304);
            stat = std::stoi(a[1]);
        }
    } else {
        if (a.empty() || a[0].empty() || c.args[0] != '"') return Reply().cms(305);
        da = a[0];
        if (write && a.size() == 3) {
            for (int i = 0; i < 4; ++i)
                if (upper(a[2]) == kStatNames[i]) stat = i;
        }
    }
    p.expectData([this, command, write, stat, da, length](PhoneSim &, const std::string &data) {
        submissions.push_back({command, data});
        if (pduMode) {
            if (!isHex(data) || data.size() < 2) return Reply().cms(304);
            std::string tpdu = tpduOf(data);
            if (static_cast<int>(tpdu.size() / 2) != length) return Reply().cms(304);
            if (write) {
                if (writeError) return Reply().cms(writeError);
                int idx = freeIndex(writeMem);
                if (idx < 0) return Reply().cms(322);
                SmsMessage m;
                m.stat = stat;
                m.pdu = data;
                put(writeMem, idx, m);
                return Reply().line("+CMGW: " + std::to_string(idx)).ok();
            }
            if (data.compare(0, 2, "00") == 0 && sca.empty()) return Reply().cms(330);
            if (sendError) return Reply().cms(sendError);
            sentPdus.push_back(tpdu);
        } else {
            if (write) {
                if (writeError) return Reply().cms(writeError);
                int idx = freeIndex(writeMem);
                if (idx < 0) return Reply().cms(322);
                SmsMessage m;
                m.stat = stat;
                m.textFields = "\"" + da + "\",";
                m.body = data;
                put(writeMem, idx, m);
                return Reply().line("+CMGW: " + std::to_string(idx)).ok();
            }
            if (sca.empty()) return Reply().cms(330);
            if (sendError) return Reply().cms(sendError);
            sentTexts.push_back(data);
        }
        if (sendSilent) return Reply::none();
        if (sendNoRef) return Reply().ok();
        int ref = nextRef;
        nextRef = (nextRef + 1) % 256;
        return Reply().line("+CMGS: " + std::to_string(ref)).ok();
    });
    return Reply().raw("\r\n> ");
}

}  // namespace qt_sim
