#include "phone_sim.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/stdout.h"

namespace qt_sim {

namespace {

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool equalsNoCase(const std::string &a, const std::string &b) { return upper(a) == upper(b); }

}  // namespace

// ---- AtCommand -------------------------------------------------------------

std::string AtCommand::key() const {
    switch (form) {
    case Read: return name + "?";
    case Test: return name + "=?";
    case Set: return name + "=";
    default: return name;
    }
}

std::vector<std::string> AtCommand::argList() const {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, wasQuoted = false;
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted;
            wasQuoted = true;
            continue;
        }
        if (c == ',' && !quoted) {
            out.push_back(cur);
            cur.clear();
            wasQuoted = false;
            continue;
        }
        cur += c;
    }
    if (!cur.empty() || wasQuoted || !out.empty()) out.push_back(cur);
    return out;
}

static AtCommand parseCommand(const std::string &line) {
    AtCommand c;
    c.line = line;
    std::string body = line.size() >= 2 ? line.substr(2) : std::string();
    if (body.empty()) return c;
    const char first = body[0];
    if (std::strchr("+&*^$%", first)) {
        size_t i = 1;
        while (i < body.size() && body[i] != '=' && body[i] != '?' && body[i] != ';') ++i;
        c.name = upper(body.substr(0, i));
        std::string rest = body.substr(i);
        if (rest.rfind("=?", 0) == 0) {
            c.form = AtCommand::Test;
        } else if (rest.rfind("?", 0) == 0) {
            c.form = AtCommand::Read;
        } else if (rest.rfind("=", 0) == 0) {
            c.form = AtCommand::Set;
            c.args = rest.substr(1);
        } else {
            c.args = rest;
        }
    } else {
        c.name = upper(std::string(1, first));
        c.args = body.substr(1);
    }
    return c;
}

// ---- Reply -----------------------------------------------------------------

Reply &Reply::line(const std::string &text) {
    bytes_ += "\r\n";
    bytes_ += text;
    bytes_ += "\r\n";
    return *this;
}

Reply &Reply::raw(const std::string &bytes) {
    bytes_ += bytes;
    return *this;
}

// ---- PhoneSim --------------------------------------------------------------

PhoneSim::PhoneSim() {
    sock_.obj = this;
    sock_.destroy = &PhoneSim::sDestroy;
    sock_.w3 = &PhoneSim::sW3;
    sock_.connect = &PhoneSim::sConnect;
    sock_.disconnect = &PhoneSim::sDisconnect;
    sock_.send = &PhoneSim::sSend;
    sock_.recv = &PhoneSim::sRecv;
    sock_.getsockopt = &PhoneSim::sGetOpt;
    sock_.setsockopt = &PhoneSim::sSetOpt;
    DaxSock_registerTransport(&PhoneSim::sDestroy, &PhoneSim::sRxTimeoutFn);
    installDefaults();
}

PhoneSim::~PhoneSim() = default;

PhoneSim *PhoneSim::fromSock(Sock *s) {
    return (s && s->destroy == &PhoneSim::sDestroy) ? static_cast<PhoneSim *>(s->obj)
                                                     : nullptr;
}

void PhoneSim::setHandler(const std::string &key, CommandHandler h) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    handlers_[upper(key)] = std::move(h);
}

void PhoneSim::removeHandler(const std::string &key) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    handlers_.erase(upper(key));
}

void PhoneSim::setReply(const std::string &key, const Reply &reply) {
    setHandler(key, [reply](PhoneSim &, const AtCommand &) { return reply; });
}

void PhoneSim::expectData(DataHandler handler) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    dataHandler_ = std::move(handler);
    inData_ = true;
    dataBuf_.clear();
}

void PhoneSim::setByteHook(ByteHook hook) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    byteHook_ = std::move(hook);
}

void PhoneSim::queueUnsolicited(const std::string &line) { emit("\r\n" + line + "\r\n"); }

void PhoneSim::queueRaw(const std::string &bytes) { emit(bytes); }

void PhoneSim::closeLink() {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    linkClosed_ = true;
}

void PhoneSim::setChunkSizes(std::vector<int> sizes) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    chunks_.clear();
    for (int s : sizes)
        if (s > 0) chunks_.push_back(s);
    chunkIndex_ = 0;
}

std::vector<std::string> PhoneSim::commands() const {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    return commands_;
}

void PhoneSim::clearCommands() {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    commands_.clear();
}

std::string PhoneSim::received() const {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    return received_;
}

size_t PhoneSim::pendingBytes() const {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    size_t n = 0;
    for (const Segment &s : out_) n += s.bytes.size();
    return n;
}

void PhoneSim::emit(const std::string &bytes) {
    if (bytes.empty()) return;
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    out_.push_back({DaxVos_now() + replyDelay_, bytes});
}

void PhoneSim::feed(const char *data, size_t len) {
    std::lock_guard<hk::RecursiveMutex> g(lock_);
    if (logging_) received_.append(data, len);
    if (byteHook_) {
        ByteHook hook = byteHook_;  // the hook may replace itself
        if (!silent_) hook(*this, std::string(data, len));
        return;
    }
    for (size_t i = 0; i < len; ++i) handleByte(data[i]);
}

void PhoneSim::handleByte(char c) {
    if (inData_) {
        if (c == 0x1A) {
            inData_ = false;
            DataHandler h = std::move(dataHandler_);
            dataHandler_ = nullptr;
            std::string data;
            data.swap(dataBuf_);
            if (h && !silent_) emit(h(*this, data).bytes());
        } else if (c == 0x1B) {
            inData_ = false;
            dataHandler_ = nullptr;
            dataBuf_.clear();
            if (!silent_) emit(Reply().ok().bytes());
        } else {
            dataBuf_ += c;
        }
        return;
    }
    if (c == '\r') {
        std::string line;
        line.swap(lineBuf_);
        handleCommandLine(line);
        return;
    }
    if (c == '\n') return;
    if (lineBuf_.size() < 4096) lineBuf_ += c;
}

void PhoneSim::handleCommandLine(const std::string &line) {
    // Anything before "AT" on the line is noise the phone ignores.
    std::string up = upper(line);
    size_t at = up.find("AT");
    if (at == std::string::npos) return;
    std::string cmdLine = line.substr(at);
    if (logging_) commands_.push_back(cmdLine);
    if (silent_) return;
    if (state_.echo) emit(cmdLine + "\r");
    AtCommand cmd = parseCommand(cmdLine);
    Reply reply;
    if (interceptor_ && interceptor_(*this, cmd, reply)) {
        emit(reply.bytes());
        return;
    }
    auto it = handlers_.find(cmd.key());
    if (it == handlers_.end()) {
        emit(Reply().error().bytes());
        return;
    }
    CommandHandler h = it->second;  // a handler may replace itself
    emit(h(*this, cmd).bytes());
}

int PhoneSim::deliver(char *out, int max, bool wait) {
    uint32_t waitMs = 0;
    {
        std::lock_guard<hk::RecursiveMutex> g(lock_);
        if (!connected_ || linkClosed_) return 0;
        if (closeAfter_ == 0) {
            linkClosed_ = true;
            return 0;
        }
        uint64_t now = DaxVos_now();
        if (!out_.empty() && out_.front().due <= now) {
            int limit = max;
            if (!chunks_.empty()) {
                limit = std::min(limit, chunks_[chunkIndex_ % chunks_.size()]);
                ++chunkIndex_;
            }
            if (closeAfter_ > 0) limit = std::min(limit, closeAfter_);
            int n = 0;
            while (n < limit && !out_.empty() && out_.front().due <= now) {
                Segment &s = out_.front();
                size_t take = std::min(s.bytes.size(), static_cast<size_t>(limit - n));
                std::memcpy(out + n, s.bytes.data(), take);
                n += static_cast<int>(take);
                s.bytes.erase(0, take);
                if (s.bytes.empty()) out_.pop_front();
            }
            if (closeAfter_ > 0) closeAfter_ -= n;
            if (traceRx_) Stdout_dump(out, n);
            return n;
        }
        if (!wait) return -12;
        waitMs = static_cast<uint32_t>(rxTimeout_);
        if (!out_.empty()) {
            uint64_t due = out_.front().due;
            if (due - now <= waitMs) waitMs = static_cast<uint32_t>(due - now);
        }
    }
    DaxVos_delay(static_cast<int>(waitMs));
    {
        std::lock_guard<hk::RecursiveMutex> g(lock_);
        bool ready = !out_.empty() && out_.front().due <= DaxVos_now();
        if (!ready) return -12;
    }
    return deliver(out, max, false);
}

std::string PhoneSim::takeOutput(size_t max) {
    std::string out(max, '\0');
    int n = deliver(&out[0], static_cast<int>(max), false);
    if (n <= 0) return std::string();
    out.resize(static_cast<size_t>(n));
    return out;
}

// ---- Sock slots --------------------------------------------------------

void PhoneSim::sDestroy(Sock *s) {
    PhoneSim *p = fromSock(s);
    if (!p) return;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    p->connected_ = false;
    ++p->destroyCount_;
}

int PhoneSim::sW3(Sock *) { return 0; }

int PhoneSim::sConnect(Sock *s, int, int, int) {
    PhoneSim *p = fromSock(s);
    if (!p) return -81;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    ++p->connectCount_;
    int r = 0;
    if (!p->connectResults_.empty()) {
        r = p->connectResults_.front();
        p->connectResults_.pop_front();
    }
    if (r >= 0 && p->connectGate_) r = p->connectGate_();
    if (r >= 0) {
        p->connected_ = true;
        p->linkClosed_ = false;
    }
    return r;
}

int PhoneSim::sDisconnect(Sock *s, int, int) {
    PhoneSim *p = fromSock(s);
    if (!p) return -81;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    ++p->disconnectCount_;
    p->connected_ = false;
    if (p->dropOnDisconnect_) p->out_.clear();
    return 0;
}

int PhoneSim::sSend(Sock *s, const void *buf, int len, int) {
    PhoneSim *p = fromSock(s);
    if (!p || !buf || len < 0) return -12;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    if (!p->connected_ || p->linkClosed_) return 0;
    p->feed(static_cast<const char *>(buf), static_cast<size_t>(len));
    return len;
}

int PhoneSim::sRecv(Sock *s, void *buf, int max, int) {
    PhoneSim *p = fromSock(s);
    if (!p || !buf || max <= 0) return -12;
    return p->deliver(static_cast<char *>(buf), max, true);
}

int PhoneSim::sGetOpt(Sock *s, int level, int opt, int *value, int len) {
    PhoneSim *p = fromSock(s);
    if (!p || !value || len < 4) return -81;
    if (level != SOCK_SOL) return -94;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    switch (opt) {
    case SOCK_OPT_TRACE_RX: *value = p->traceRx_ ? 1 : 0; return 0;
    case SOCK_OPT_IGNORED: *value = 0; return 0;
    case SOCK_OPT_RX_TIMEOUT: *value = p->rxTimeout_; return 0;
    default: return -94;
    }
}

int PhoneSim::sSetOpt(Sock *s, int level, int opt, int *value, int len) {
    PhoneSim *p = fromSock(s);
    if (!p || !value || len < 4) return -81;
    if (level != SOCK_SOL) return -94;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    switch (opt) {
    case SOCK_OPT_TRACE_RX: p->traceRx_ = *value != 0; return 0;
    case SOCK_OPT_IGNORED: return 0;
    case SOCK_OPT_RX_TIMEOUT:
        p->rxTimeout_ = std::max<int>(*value, SOCK_MIN_RX_TIMEOUT);
        return 0;
    default: return -94;
    }
}

int PhoneSim::sRxTimeoutFn(Sock *s, int ms, int set) {
    PhoneSim *p = fromSock(s);
    if (!p) return -94;
    std::lock_guard<hk::RecursiveMutex> g(p->lock_);
    int prev = p->rxTimeout_;
    if (set) p->rxTimeout_ = ms;
    return prev;
}

// ---- the default phone model --------------------------------------------

void PhoneSim::installDefaults() {
    auto ok = [](PhoneSim &, const AtCommand &) { return Reply().ok(); };
    setHandler("", ok);
    setHandler("Z", ok);
    setHandler("&F", ok);
    setHandler("E", [](PhoneSim &p, const AtCommand &c) {
        if (c.args == "0") p.state_.echo = false;
        else if (c.args.empty() || c.args == "1") p.state_.echo = true;
        else return Reply().error();
        return Reply().ok();
    });
    setHandler("I", [](PhoneSim &p, const AtCommand &) { return Reply().line(p.state_.ati).ok(); });

    struct Ident {
        const char *key;
        std::string PhoneState::*field;
    };
    static const Ident kIdent[] = {
        {"+CGMI", &PhoneState::manufacturer}, {"+GMI", &PhoneState::manufacturer},
        {"+CGMM", &PhoneState::model},        {"+GMM", &PhoneState::model},
        {"+CGMR", &PhoneState::revision},     {"+GMR", &PhoneState::revision},
        {"+CGSN", &PhoneState::imei},         {"+GSN", &PhoneState::imei},
        {"+CIMI", &PhoneState::imsi},
    };
    for (const Ident &id : kIdent) {
        std::string key = id.key;
        auto field = id.field;
        setHandler(key, [key, field](PhoneSim &p, const AtCommand &) {
            const std::string &v = p.state_.*field;
            return Reply().line(p.state_.identityPrefix ? key + ": " + v : v).ok();
        });
    }

    setHandler("+CSCS=?", [](PhoneSim &p, const AtCommand &) {
        std::string list;
        for (const std::string &c : p.state_.charsets) {
            if (!list.empty()) list += ",";
            list += "\"" + c + "\"";
        }
        return Reply().line("+CSCS: (" + list + ")").ok();
    });
    setHandler("+CSCS?", [](PhoneSim &p, const AtCommand &) {
        return Reply().line("+CSCS: \"" + p.state_.charset + "\"").ok();
    });
    setHandler("+CSCS=", [](PhoneSim &p, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.size() == 1) {
            for (const std::string &cs : p.state_.charsets) {
                if (equalsNoCase(cs, a[0])) {
                    p.state_.charset = cs;
                    return Reply().ok();
                }
            }
        }
        return Reply().cme(4);
    });
    setHandler("+CNUM", [](PhoneSim &p, const AtCommand &) {
        Reply r;
        if (!p.state_.ownNumberLine.empty()) r.line(p.state_.ownNumberLine);
        return r.ok();
    });
    setHandler("+CBC", [](PhoneSim &p, const AtCommand &) {
        return Reply()
            .line("+CBC: " + std::to_string(p.state_.batteryStatus) + "," +
                  std::to_string(p.state_.batteryLevel))
            .ok();
    });
    setHandler("+CSQ", [](PhoneSim &p, const AtCommand &) {
        return Reply()
            .line("+CSQ: " + std::to_string(p.state_.rssi) + "," + std::to_string(p.state_.ber))
            .ok();
    });
    setHandler("+CCLK?", [](PhoneSim &p, const AtCommand &) {
        return Reply().line("+CCLK: \"" + p.state_.clock + "\"").ok();
    });
    setHandler("+CCLK=", [](PhoneSim &p, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.size() != 1 || a[0].size() < 17) return Reply().cme(24);
        p.state_.clock = a[0];
        return Reply().ok();
    });
    setHandler("+CNMI=?", [](PhoneSim &p, const AtCommand &) {
        return Reply().line("+CNMI: " + p.state_.cnmiSupport).ok();
    });
    setHandler("+CNMI?", [](PhoneSim &p, const AtCommand &) {
        return Reply().line("+CNMI: " + p.state_.cnmi).ok();
    });
    setHandler("+CNMI=", [](PhoneSim &p, const AtCommand &c) {
        std::vector<std::string> a = c.argList();
        if (a.empty() || a.size() > 5) return Reply().cms(303);
        for (const std::string &v : a)
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
                return Reply().cms(303);
        p.state_.cnmi = c.args;
        return Reply().ok();
    });
    setHandler("+CMEE=", [](PhoneSim &p, const AtCommand &c) {
        if (c.args != "0" && c.args != "1" && c.args != "2") return Reply().error();
        p.state_.cmee = c.args[0] - '0';
        return Reply().ok();
    });
}

}  // namespace qt_sim
