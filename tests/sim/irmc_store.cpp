#include "irmc_store.h"

#include <cstdio>
#include <cstdlib>

namespace qt_sim {

namespace {

const char kPrefix[] = "telecom/pb";
constexpr int kConflict = 0xC9;
constexpr int kNotFound = 0xC4;
constexpr int kForbidden = 0xC3;
constexpr int kBadRequest = 0xC0;

bool startsWith(const std::string &s, const std::string &head) { return s.compare(0, head.size(), head) == 0; }
bool endsWith(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string appEntry(int tag, const std::string &v) {
    return std::string(1, static_cast<char>(tag)) + std::string(1, static_cast<char>(v.size())) + v;
}

// The last maximum expected change counter of the parameters; 0 for none.
unsigned long maxExpCc(const std::string &app) {
    unsigned long v = 0;
    for (size_t pos = 0; pos + 2 <= app.size();) {
        const int tag = static_cast<unsigned char>(app[pos]);
        const size_t n = static_cast<unsigned char>(app[pos + 1]);
        if (pos + 2 + n > app.size()) break;
        if (tag == 0x11) v = std::strtoul(app.substr(pos + 2, n).c_str(), nullptr, 10);
        pos += 2 + n;
    }
    return v;
}

}  // namespace

IrmcStore::IrmcStore(ObexPhone &obex) : obex_(obex) { obex_.irmcObjects = this; }

IrmcStore::~IrmcStore() {
    if (obex_.irmcObjects == this) obex_.irmcObjects = nullptr;
}

std::string IrmcStore::add(const std::string &card) {
    char luid[16];
    std::snprintf(luid, sizeof luid, "%04X", nextLuid_++);
    entries_.push_back({luid, card});
    return luid;
}

int IrmcStore::find(const std::string &luid) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].luid == luid) return static_cast<int>(i);
    return -1;
}

bool IrmcStore::has(const std::string &luid) const { return find(luid) >= 0; }

std::string IrmcStore::card(const std::string &luid) const {
    const int i = find(luid);
    return i < 0 ? std::string() : entries_[static_cast<size_t>(i)].card;
}

std::string IrmcStore::withLuid(const Entry &e) const {
    // The LUID line goes before END:VCARD.
    std::string c = e.card;
    const size_t end = c.rfind("END:VCARD");
    const std::string line = "X-IRMC-LUID:" + e.luid + "\r\n";
    if (end == std::string::npos) return c + line;
    return c.insert(end, line);
}

void IrmcStore::change(char kind, const std::string &luid) {
    ++cc_;
    log_.push_back({cc_, std::string(1, kind) + ":" + std::to_string(cc_) + "::" + luid});
}

std::string IrmcStore::appAnswer(const std::string &luid) const {
    std::string app = appEntry(1, luid) + appEntry(2, std::to_string(cc_));
    if (!timeStamp.empty()) app += appEntry(3, timeStamp);
    return ObexPhone::bytesHeader(0x4C, app);
}

std::string IrmcStore::changeLog(const std::string &since) const {
    std::string text = "SN:" + serial + "\r\nDID:1\r\nTotal-Records:" + std::to_string(entries_.size()) +
                       "\r\nMaximum-Records:500\r\n";
    const int from = std::atoi(since.c_str());
    if (from < clearedAt_) return text + "*\r\n";
    for (const auto &l : log_)
        if (l.first > from) text += l.second + "\r\n";
    return text;
}

bool IrmcStore::get(const std::string &name, const std::string &, Answer &a) {
    if (!startsWith(name, kPrefix)) return false;
    if (name == "telecom/pb.vcf") {
        a.body = ownerCard;
        for (const Entry &e : entries_) a.body += withLuid(e);
        return true;
    }
    if (name == "telecom/pb/info.log") {
        a.body = infoLog;
        return true;
    }
    if (name == "telecom/pb/luid/cc.log") {
        a.body = ccLog.empty() ? std::to_string(cc_) + "\r\n" : ccLog;
        return true;
    }
    const std::string luidDir = "telecom/pb/luid/";
    if (startsWith(name, luidDir) && endsWith(name, ".log")) {
        a.body = chgLogOverride.empty() ? changeLog(name.substr(luidDir.size(), name.size() - luidDir.size() - 4))
                                        : chgLogOverride;
        a.delayMs = chgLogDelayMs;
        return true;
    }
    if (startsWith(name, luidDir) && endsWith(name, ".vcf")) {
        const int i = find(name.substr(luidDir.size(), name.size() - luidDir.size() - 4));
        if (i < 0) a.code = kNotFound;
        else a.body = withLuid(entries_[static_cast<size_t>(i)]);
        return true;
    }
    if (endsWith(name, ".vcf") && startsWith(name, "telecom/pb/")) {
        const int index = std::atoi(name.c_str() + 11);
        if (index < 1 || index > count()) a.code = kNotFound;
        else a.body = entries_[static_cast<size_t>(index - 1)].card;
        return true;
    }
    a.code = kNotFound;
    return true;
}

bool IrmcStore::put(const std::string &name, const std::string &body, bool hasBody, const std::string &appParams,
                    Answer &a) {
    if (!startsWith(name, kPrefix)) return false;
    if (refuseWrites) {
        a.code = kForbidden;
        return true;
    }
    if (name == "telecom/pb.vcf") {
        if (hasBody) {
            a.code = kForbidden;
            return true;
        }
        entries_.clear();
        log_.clear();
        ++cc_;
        clearedAt_ = cc_;
        return true;
    }
    const std::string luidDir = "telecom/pb/luid/";
    if (startsWith(name, luidDir) && endsWith(name, ".vcf")) {
        const unsigned long expected = maxExpCc(appParams);
        maxExpCcs.push_back(expected);
        if (expected != 0 && static_cast<unsigned long>(cc_) + 1 > expected) {
            a.code = kConflict;
            return true;
        }
        std::string luid = name.substr(luidDir.size(), name.size() - luidDir.size() - 4);
        const int i = find(luid);
        if (!hasBody) {
            if (i < 0) {
                a.code = kNotFound;
                return true;
            }
            entries_.erase(entries_.begin() + i);
            change('D', luid);
        } else if (luid.empty()) {
            luid = add(body);
            change('H', luid);
        } else if (i < 0) {
            a.code = kNotFound;
            return true;
        } else {
            entries_[static_cast<size_t>(i)].card = body;
            change('M', luid);
        }
        a.headers = appAnswer(luid);
        return true;
    }
    if (endsWith(name, ".vcf") && startsWith(name, "telecom/pb/")) {
        const std::string which = name.substr(11, name.size() - 15);
        if (which == "new") {
            if (!hasBody) {
                a.code = kBadRequest;
                return true;
            }
            const std::string luid = add(body);
            change('H', luid);
            a.body = std::to_string(count());
            return true;
        }
        const int index = std::atoi(which.c_str());
        if (index < 1 || index > count()) {
            a.code = kNotFound;
            return true;
        }
        Entry &e = entries_[static_cast<size_t>(index - 1)];
        if (hasBody) {
            e.card = body;
            change('M', e.luid);
        } else {
            change('D', e.luid);
            entries_.erase(entries_.begin() + (index - 1));
        }
        return true;
    }
    a.code = kNotFound;
    return true;
}

}  // namespace qt_sim
