#include "obex_phone.h"

#include <algorithm>

#include "hubkit/cs_util.h"

namespace qt_sim {

namespace {

const unsigned char kFolderBrowsing[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                           0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

int u16(const std::string &s, size_t at) {
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

std::string be16(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}


std::string ucs2ToUtf8(const std::string &v) {
    std::string out(v.size() * 2 + 4, '\0');
    int n = CsUtil_ucs2ToUtf8(reinterpret_cast<const unsigned char *>(v.data()), static_cast<int>(v.size() / 2),
                              &out[0], static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<std::string> splitPath(const std::string &path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string xmlEscape(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Header walk of a request: calls fn(id, value) for each header; false when
// a header runs past the packet.
template <typename Fn>
bool eachHeader(const std::string &pkt, size_t from, Fn fn) {
    size_t pos = from;
    while (pos < pkt.size()) {
        int hi = static_cast<unsigned char>(pkt[pos]);
        size_t size;
        switch (hi & 0xC0) {
        case 0x00:
        case 0x40:
            if (pos + 3 > pkt.size()) return false;
            size = static_cast<size_t>(u16(pkt, pos + 1));
            if (size < 3 || pos + size > pkt.size()) return false;
            fn(hi, pkt.substr(pos + 3, size - 3));
            break;
        case 0x80: size = 2; if (pos + size > pkt.size()) return false; fn(hi, pkt.substr(pos + 1, 1)); break;
        default: size = 5; if (pos + size > pkt.size()) return false; fn(hi, pkt.substr(pos + 1, 4)); break;
        }
        pos += size;
    }
    return true;
}

}  // namespace

std::string ObexPhone::bytesHeader(int hi, const std::string &value) {
    return std::string(1, static_cast<char>(hi)) + be16(static_cast<int>(value.size()) + 3) + value;
}

std::string ObexPhone::folderBrowsingTarget() {
    return std::string(reinterpret_cast<const char *>(kFolderBrowsing), sizeof kFolderBrowsing);
}

std::string ObexPhone::irmcTarget() { return "IRMC-SYNC"; }

ObexPhone::ObexPhone(PhoneSim &sim) : sim_(sim), seenConnects_(sim.connectCount()) {
    sim_.setDropOnDisconnect(true);
    sim_.setByteHook([this](PhoneSim &, const std::string &bytes) { onBytes(bytes); });
}

ObexPhone::~ObexPhone() {
    sim_.setByteHook(nullptr);
    sim_.setDropOnDisconnect(false);
}

// ---- file tree -------------------------------------------------------------

ObexPhone::Node *ObexPhone::find(const std::string &path) const {
    const Node *n = &root_;
    for (const std::string &part : splitPath(path)) {
        if (!n->folder) return nullptr;
        auto it = n->kids.find(part);
        if (it == n->kids.end()) return nullptr;
        n = it->second.get();
    }
    return const_cast<Node *>(n);
}

ObexPhone::Node *ObexPhone::cwdNode() const {
    std::string p;
    for (const std::string &c : cwd_) p += "/" + c;
    return find(p);
}

void ObexPhone::addFolder(const std::string &path) {
    Node *n = &root_;
    for (const std::string &part : splitPath(path)) {
        std::unique_ptr<Node> &kid = n->kids[part];
        if (!kid) kid.reset(new Node);
        n = kid.get();
    }
}

void ObexPhone::addFile(const std::string &path, const std::string &content) {
    std::vector<std::string> parts = splitPath(path);
    if (parts.empty()) return;
    std::string name = parts.back();
    parts.pop_back();
    std::string folder;
    for (const std::string &p : parts) folder += "/" + p;
    addFolder(folder);
    std::unique_ptr<Node> &kid = find(folder)->kids[name];
    kid.reset(new Node);
    kid->folder = false;
    kid->data = content;
}

bool ObexPhone::hasFolder(const std::string &path) const {
    Node *n = find(path);
    return n && n->folder;
}

bool ObexPhone::hasFile(const std::string &path) const {
    Node *n = find(path);
    return n && !n->folder;
}

std::string ObexPhone::fileContent(const std::string &path) const {
    Node *n = find(path);
    return n && !n->folder ? n->data : std::string();
}

std::string ObexPhone::currentFolder() const {
    if (cwd_.empty()) return "/";
    std::string p;
    for (const std::string &c : cwd_) p += "/" + c;
    return p;
}

std::string ObexPhone::listing(const Node &folder) const {
    std::string x = "<?xml version=\"1.0\"?>\r\n"
                    "<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\r\n"
                    "<folder-listing version=\"1.0\">\r\n";
    if (&folder != &root_) x += "<parent-folder/>\r\n";
    for (const auto &kv : folder.kids) {
        std::string name = escapeNames ? xmlEscape(kv.first) : kv.first;
        if (kv.second->folder) x += "<folder name=\"" + name + "\"/>\r\n";
    }
    for (const auto &kv : folder.kids) {
        std::string name = escapeNames ? xmlEscape(kv.first) : kv.first;
        if (!kv.second->folder)
            x += "<file name=\"" + name + "\" size=\"" + std::to_string(kv.second->data.size()) + "\"/>\r\n";
    }
    return x + "</folder-listing>\r\n";
}

// ---- packets ---------------------------------------------------------------

std::string ObexPhone::response(int code, const std::string &headers) {
    return std::string(1, static_cast<char>(code)) + be16(static_cast<int>(headers.size()) + 3) + headers;
}

void ObexPhone::onBytes(const std::string &bytes) {
    if (sim_.connectCount() != seenConnects_) {
        // The transport was connected anew since the last bytes.
        seenConnects_ = sim_.connectCount();
        inBuf_.clear();
        connected_ = false;
        connectedTarget.clear();
        cwd_.clear();
        inRequest_ = false;
        getting_ = false;
        getHeaders_.clear();
        answerDelay_ = 0;
    }
    inBuf_ += bytes;
    while (inBuf_.size() >= 3) {
        size_t len = static_cast<size_t>(u16(inBuf_, 1));
        if (len < 3) {  // nonsense: the phone drops what it has
            inBuf_.clear();
            return;
        }
        if (inBuf_.size() < len) return;
        std::string pkt = inBuf_.substr(0, len);
        inBuf_.erase(0, len);
        handlePacket(pkt);
    }
}

void ObexPhone::handlePacket(const std::string &pkt) {
    packets.push_back(pkt);
    std::string rsp;
    if (override && override(pkt, rsp)) {
        sim_.queueRaw(rsp);
        return;
    }
    int op = static_cast<unsigned char>(pkt[0]);
    switch (op) {
    case 0x80: rsp = handleConnect(pkt); break;
    case 0x81:
        ops.push_back("DISCONNECT");
        connected_ = false;
        cwd_.clear();
        rsp = response(0xA0, "");
        break;
    case 0x85: rsp = handleSetPath(pkt); break;
    case 0xFF:
        ops.push_back("ABORT");
        if (refuseAbort) {
            rsp = response(0xC3, "");
            break;
        }
        inRequest_ = false;
        getting_ = false;
        if (ignoreAbort) return;
        rsp = response(0xA0, "");
        break;
    default: rsp = handleRequestPacket(pkt); break;
    }
    if (lateAnswers > 0) {
        --lateAnswers;
        answerDelay_ = std::max(answerDelay_, lateAnswerMs);
    }
    if (answerDelay_) {
        const uint32_t before = sim_.replyDelay();
        sim_.setReplyDelay(answerDelay_);
        sim_.queueRaw(rsp);
        sim_.setReplyDelay(before);
        answerDelay_ = 0;
        return;
    }
    sim_.queueRaw(rsp);
}

std::string ObexPhone::handleConnect(const std::string &pkt) {
    if (pkt.size() < 7) return response(0xC0, "");
    clientMax_ = std::max(255, u16(pkt, 5));
    std::string target;
    bool hasTarget = false;
    if (!eachHeader(pkt, 7, [&](int hi, const std::string &v) {
            if (hi == 0x46) {
                target = v;
                hasTarget = true;
            }
        }))
        return response(0xC0, "");
    std::string headers;
    if (!hasTarget) {
        connectedTarget = "inbox";
    } else if (target == folderBrowsingTarget()) {
        connectedTarget = "folder-browsing";
    } else if (target == irmcTarget()) {
        connectedTarget = "irmc";
    } else {
        ops.push_back("CONNECT unknown");
        return response(0xD3, "");
    }
    ops.push_back("CONNECT " + connectedTarget);
    if (hasTarget) {
        headers += '\xCB' + be32(connectionId);
        if (sendWho) headers += bytesHeader(0x4A, target);
    }
    connected_ = true;
    cwd_.clear();
    inRequest_ = false;
    getting_ = false;
    std::string fields = std::string(1, '\x10') + std::string(1, '\0') + be16(maxPacket);
    std::string body = fields + headers;
    return std::string(1, '\xA0') + be16(static_cast<int>(body.size()) + 3) + body;
}

std::string ObexPhone::handleSetPath(const std::string &pkt) {
    if (pkt.size() < 5) return response(0xC0, "");
    int flags = static_cast<unsigned char>(pkt[3]);
    std::string name;
    bool hasName = false;
    if (!eachHeader(pkt, 5, [&](int hi, const std::string &v) {
            if (hi == 0x01) {
                name = ucs2ToUtf8(v);
                hasName = true;
            }
        }))
        return response(0xC0, "");
    ops.push_back("SETPATH " + std::to_string(flags) + (hasName ? " " + name : std::string()));
    if (!connected_) return response(0xC3, "");
    if (flags & 1) {
        if (cwd_.empty()) return response(0xC4, "");
        cwd_.pop_back();
    }
    if (!hasName) return response(0xA0, "");
    if (name.empty()) {
        cwd_.clear();
        return response(0xA0, "");
    }
    Node *here = cwdNode();
    auto it = here->kids.find(name);
    if (it == here->kids.end()) {
        if (flags & 2) return response(0xC4, "");
        here->kids[name].reset(new Node);
    } else if (!it->second->folder) {
        return response(0xC4, "");
    }
    cwd_.push_back(name);
    return response(0xA0, "");
}

std::string ObexPhone::handleRequestPacket(const std::string &pkt) {
    int op = static_cast<unsigned char>(pkt[0]);
    bool final = (op & 0x80) != 0;
    int base = op & 0x7F;
    if (!connected_) return response(0xC3, "");
    if (base != 0x02 && base != 0x03) return response(0xD1, "");
    if (getting_) {
        if (base != 0x03) return response(0xC0, "");
        if (failGetAfter > 0 && --failGetAfter == 0) {
            getting_ = false;
            return response(failGetCode, "");
        }
        return nextGetPacket();
    }
    if (!inRequest_ || req_.opcode != base) {
        req_ = Request();
        req_.opcode = base;
        inRequest_ = true;
    }
    bool ok = eachHeader(pkt, 3, [&](int hi, const std::string &v) {
        switch (hi) {
        case 0x01: req_.name = ucs2ToUtf8(v); req_.hasName = true; break;
        case 0x42: req_.type = v.substr(0, v.find('\0')); break;
        case 0x48:
        case 0x49: req_.body += v; req_.sawBody = true; break;
        case 0x4C: req_.appParams += v; break;
        default: break;
        }
    });
    if (!ok) {
        inRequest_ = false;
        return response(0xC0, "");
    }
    if (!final) return response(0x90, "");
    inRequest_ = false;
    return base == 0x02 ? finishPut() : startGet();
}

std::string ObexPhone::finishPut() {
    Node *here = cwdNode();
    const std::string &name = req_.name;
    ObexObjectServer::Answer a;
    if (irmcObjects && connectedTarget == "irmc" && req_.hasName &&
        irmcObjects->put(name, req_.body, req_.sawBody, req_.appParams, a)) {
        ops.push_back(req_.sawBody ? "PUT " + name + " " + std::to_string(req_.body.size()) : "DELETE " + name);
        answerDelay_ = a.delayMs;
        return response(a.code, a.code == 0xA0 ? a.headers + (a.body.empty() ? std::string() : bytesHeader(0x49, a.body)) : std::string());
    }
    if (!req_.hasName && !req_.appParams.empty() && !req_.sawBody) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string line = "APP-PARAMS";
        for (unsigned char c : req_.appParams) {
            line += ' ';
            line += kDigits[c >> 4];
            line += kDigits[c & 15];
        }
        ops.push_back(line);
        return response(0xA0, "");
    }
    if (!req_.hasName || name.empty()) return response(0xC0, "");
    auto it = here->kids.find(name);
    if (!req_.sawBody) {
        ops.push_back("DELETE " + name);
        if (it == here->kids.end()) return response(0xC4, "");
        if (it->second->folder && !it->second->kids.empty()) return response(0xC3, "");
        here->kids.erase(it);
        return response(0xA0, "");
    }
    ops.push_back("PUT " + name + " " + std::to_string(req_.body.size()));
    if (it != here->kids.end() && it->second->folder) return response(0xC3, "");
    std::unique_ptr<Node> &kid = here->kids[name];
    kid.reset(new Node);
    kid->folder = false;
    kid->data = req_.body;
    return response(0xA0, "");
}

std::string ObexPhone::startGet() {
    Node *here = cwdNode();
    if (req_.type == "x-obex/folder-listing") {
        ops.push_back("GET x-obex/folder-listing" + (req_.hasName ? " " + req_.name : std::string()));
        Node *folder = here;
        if (req_.hasName && !req_.name.empty()) {
            auto it = here->kids.find(req_.name);
            if (it == here->kids.end() || !it->second->folder) return response(0xC4, "");
            folder = it->second.get();
        }
        getObject_ = listing(*folder);
    } else {
        ops.push_back("GET " + req_.name);
        ObexObjectServer::Answer a;
        if (irmcObjects && connectedTarget == "irmc" && req_.hasName && irmcObjects->get(req_.name, req_.appParams, a)) {
            answerDelay_ = a.delayMs;
            if (a.code != 0xA0) return response(a.code, "");
            getObject_ = a.body;
            getHeaders_ = a.headers;
            getPos_ = 0;
            getting_ = true;
            return nextGetPacket();
        }
        // A name may be a path below the current folder ("telecom/devinfo.txt").
        std::string path;
        for (const std::string &c : cwd_) path += "/" + c;
        Node *object = req_.hasName && !req_.name.empty() ? find(path + "/" + req_.name) : nullptr;
        if (!object || object->folder) return response(0xC4, "");
        getObject_ = object->data;
    }
    getPos_ = 0;
    getting_ = true;
    return nextGetPacket();
}

std::string ObexPhone::nextGetPacket() {
    std::string head;
    head.swap(getHeaders_);
    size_t room = static_cast<size_t>(std::min(clientMax_, maxPacket) - 6);
    room = head.size() < room ? room - head.size() : 1;
    size_t left = getObject_.size() - getPos_;
    size_t n = std::min(room, left);
    std::string piece = getObject_.substr(getPos_, n);
    getPos_ += n;
    if (getPos_ < getObject_.size()) return response(0x90, head + bytesHeader(0x48, piece));
    getting_ = false;
    return response(0xA0, head + bytesHeader(0x49, piece));
}

}  // namespace qt_sim
