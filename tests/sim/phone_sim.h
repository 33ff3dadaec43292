// Phone simulator: a GSM phone model behind a Sock that answers AT commands
// at once on the process clock (the virtual clock in tests).
//
// Receiving from the simulator with nothing to deliver waits the receive
// time-out on the clock (DaxVos_delay) and gives -12, so silence costs no
// real time and is observable on the virtual clock.
//
// The phone model is a table of command handlers (keyed by the command's
// name and form, see PhoneSim::setHandler) over a small state record, so
// later suites add phonebook, SMS, OBEX or IrMC behaviour by adding
// handlers, raw data phases or byte-level hooks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "hubkit/hk_thread.h"
#include <string>
#include <vector>

#include "hubkit/sock.h"

namespace qt_sim {

// One AT command as the phone received it.
struct AtCommand {
    enum Form { Exec, Read, Test, Set };
    std::string line;  // the whole command line as received, without CR
    std::string name;  // upper-cased: "+CGMI", "+CSCS", "E", "I", "" (plain AT)
    Form form = Exec;  // "+X" Exec, "+X?" Read, "+X=?" Test, "+X=..." Set
    std::string args;  // the text after '=' (Set), or after a basic
                       // command's letter ("0" of "E0", "*99#" of "D")
    // The handler key of this command: name + "" / "?" / "=?" / "=".
    std::string key() const;
    // args split at top-level commas, quotes removed from quoted fields.
    std::vector<std::string> argList() const;
};

// The bytes the phone sends back for one command, built in order.
class Reply {
public:
    // An information line: CR LF text CR LF.
    Reply &line(const std::string &text);
    // Bytes exactly as given (garbage, a prompt "\r\n> ", a split line).
    Reply &raw(const std::string &bytes);
    // Final results.
    Reply &ok() { return line("OK"); }
    Reply &error() { return line("ERROR"); }
    Reply &cme(int n) { return line("+CME ERROR: " + std::to_string(n)); }
    Reply &cms(int n) { return line("+CMS ERROR: " + std::to_string(n)); }
    // No answer at all (the phone stays silent for this command).
    static Reply none() { return Reply(); }
    static Reply okReply() { return Reply().ok(); }
    static Reply errorReply() { return Reply().error(); }

    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class PhoneSim;
using CommandHandler = std::function<Reply(PhoneSim &, const AtCommand &)>;
// Receives the raw data after a prompt (up to and without Ctrl-Z); ESC
// cancels the data phase without calling it.
using DataHandler = std::function<Reply(PhoneSim &, const std::string &data)>;

// The state that the built-in handlers answer from; tests change it freely.
struct PhoneState {
    bool echo = true;
    std::string manufacturer = "Quintel";
    std::string model = "QT-100";
    std::string revision = "R1A/01";
    std::string imei = "351234567890123";
    std::string imsi = "262011234567890";
    std::string ati = "Quintel QT-100";
    // Identity answers with their "+CGMI: " prefix (some phones) or plain.
    bool identityPrefix = false;
    std::vector<std::string> charsets = {"GSM", "IRA", "UCS2"};
    std::string charset = "GSM";
    std::string ownNumberLine = "+CNUM: \"Own\",\"+491701234567\",145";
    int batteryStatus = 0;
    int batteryLevel = 80;
    int rssi = 20;
    int ber = 99;
    std::string clock = "26/12/18,18:50:00+04";
    std::string cnmiSupport = "(0-2),(0-3),(0,2),(0-2),(0,1)";
    std::string cnmi = "0,0,0,0,0";
    int cmee = 0;
};

class PhoneSim {
public:
    PhoneSim();
    ~PhoneSim();
    PhoneSim(const PhoneSim &) = delete;
    PhoneSim &operator=(const PhoneSim &) = delete;

    // The Sock of the simulated link. Its destroy only disconnects and
    // counts (the simulator belongs to the test); connect gives the next
    // queued connect result (0 when none is queued).
    Sock *sock() { return &sock_; }
    static PhoneSim *fromSock(Sock *s);

    PhoneState &state() { return state_; }

    // ---- phone model -------------------------------------------------
    // Handler for a key: "+CGMI" (exec), "+CSCS?" (read), "+CSCS=?"
    // (test), "+CSCS=" (set), "E" (basic command E with any digits), ""
    // (plain AT). Keys compare ignoring case. A command without handler is
    // answered "ERROR".
    void setHandler(const std::string &key, CommandHandler h);
    void removeHandler(const std::string &key);
    // A fixed reply for a key.
    void setReply(const std::string &key, const Reply &reply);
    // Called for every command before the table (a non-empty optional
    // result replaces the table's answer): hooks for faults or logging.
    using Interceptor = std::function<bool(PhoneSim &, const AtCommand &, Reply &)>;
    void setInterceptor(Interceptor i) { interceptor_ = std::move(i); }

    // Enters a raw data phase (after a prompt): the bytes up to Ctrl-Z go
    // to handler, whose reply is sent then.
    void expectData(DataHandler handler);

    // Byte mode: every byte the terminal sends goes to the hook instead of
    // the AT command parser (an OBEX session on the link); the hook answers
    // with queueRaw. Null goes back to AT commands.
    using ByteHook = std::function<void(PhoneSim &, const std::string &bytes)>;
    void setByteHook(ByteHook hook);

    // ---- input from the phone, on demand ------------------------------
    void queueUnsolicited(const std::string &line);  // CR LF line CR LF
    void queueRaw(const std::string &bytes);
    // Bytes queued become deliverable only after ms on the clock (applies
    // to the replies of later commands too while set; 0 = at once).
    void setReplyDelay(uint32_t ms) { replyDelay_ = ms; }
    uint32_t replyDelay() const { return replyDelay_; }

    // ---- faults ---------------------------------------------------------
    void setSilent(bool on) { silent_ = on; }            // no replies at all
    // After n more delivered bytes the link closes (recv 0, send 0).
    void closeAfterBytes(int n) { closeAfter_ = n; }
    void closeLink();                                   // closes at once
    // recv delivers at most these many bytes per call, cycling through the
    // list (empty list: all pending bytes up to the caller's maximum).
    void setChunkSizes(std::vector<int> sizes);
    void queueConnectResult(int r) { connectResults_.push_back(r); }
    // Asked at every connect that no queued result refused: a negative
    // answer refuses it (a phone whose one link is busy elsewhere).
    void setConnectGate(std::function<int()> gate) { connectGate_ = std::move(gate); }
    // On: a disconnect drops the bytes still on their way to the terminal,
    // as a real link does when its connection ends (off by default).
    void setDropOnDisconnect(bool on) { dropOnDisconnect_ = on; }

    // ---- observation ----------------------------------------------------
    // Off: commands and received bytes are not kept (long benchmark runs).
    void setLogging(bool on) { logging_ = on; }
    std::vector<std::string> commands() const;  // command lines, in order
    void clearCommands();
    std::string received() const;               // all bytes received
    bool connected() const { return connected_; }
    int connectCount() const { return connectCount_; }
    int disconnectCount() const { return disconnectCount_; }
    int destroyCount() const { return destroyCount_; }
    bool traceRx() const { return traceRx_; }
    size_t pendingBytes() const;

    // Receive time-out: the Sock option 0x1006 (raised to at least 3000)
    // or directly here (any value, as the transports' direct setting; also
    // reached through DaxSock_setRxTimeout).
    int rxTimeout() const { return rxTimeout_; }
    void setRxTimeout(int ms) { rxTimeout_ = ms < 0 ? 0 : ms; }

    // Feeds bytes as if the terminal had sent them (the pty server).
    void feed(const char *data, size_t len);
    // Takes up to max deliverable bytes at once, without waiting (the pty
    // server); the link-closing fault applies.
    std::string takeOutput(size_t max);

private:
    static void sDestroy(Sock *s);
    static int sW3(Sock *s);
    static int sConnect(Sock *s, int, int, int);
    static int sDisconnect(Sock *s, int, int);
    static int sSend(Sock *s, const void *buf, int len, int flags);
    static int sRecv(Sock *s, void *buf, int max, int flags);
    static int sGetOpt(Sock *s, int level, int opt, int *value, int len);
    static int sSetOpt(Sock *s, int level, int opt, int *value, int len);
    static int sRxTimeoutFn(Sock *s, int ms, int set);

    void installDefaults();
    void handleByte(char c);
    void handleCommandLine(const std::string &line);
    void emit(const std::string &bytes);
    int deliver(char *out, int max, bool wait);

    struct Segment {
        uint64_t due;
        std::string bytes;
    };

    Sock sock_{};
    PhoneState state_;
    std::map<std::string, CommandHandler> handlers_;
    Interceptor interceptor_;
    DataHandler dataHandler_;
    ByteHook byteHook_;
    bool inData_ = false;
    std::string dataBuf_;
    std::string lineBuf_;

    mutable hk::RecursiveMutex lock_;
    std::deque<Segment> out_;
    uint32_t replyDelay_ = 0;
    bool silent_ = false;
    int closeAfter_ = -1;
    bool linkClosed_ = false;
    std::vector<int> chunks_;
    size_t chunkIndex_ = 0;
    std::deque<int> connectResults_;
    std::function<int()> connectGate_;
    std::vector<std::string> commands_;
    std::string received_;
    bool connected_ = false;
    int connectCount_ = 0;
    int disconnectCount_ = 0;
    int destroyCount_ = 0;
    bool traceRx_ = false;
    int rxTimeout_ = 3000;
    bool logging_ = true;
    bool dropOnDisconnect_ = false;
};

}  // namespace qt_sim
