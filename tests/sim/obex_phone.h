// OBEX model of the phone simulator: an OBEX server (IrOBEX 1.2) on the
// simulator's link with the Folder-Browsing service over an in-memory file
// tree, and the CONNECT of the IrMC target. While an ObexPhone exists, the
// bytes that the terminal sends are OBEX packets (the link is in OBEX
// mode); its destructor puts the link back to AT commands.
//
// The phone sends folder and file names in its folder listing as they are,
// without XML escapes (as real phones do), unless escapeNames is set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "phone_sim.h"

namespace qt_sim {

// Objects that a service of the phone (the IrMC stores) serves in place of
// the file tree while a session of the IrMC target is connected. Each call
// answers false when the name is not the server's; otherwise it sets the
// response code (0xA0 success, else a failure code) and may give response
// headers (complete headers, sent in the first response packet), a body
// and a delay of the answer on the clock.
class ObexObjectServer {
public:
    struct Answer {
        int code = 0xA0;
        std::string headers;
        std::string body;
        uint32_t delayMs = 0;
    };
    virtual ~ObexObjectServer() = default;
    virtual bool get(const std::string &name, const std::string &appParams, Answer &a) = 0;
    // hasBody false: a PUT without body (a delete).
    virtual bool put(const std::string &name, const std::string &body, bool hasBody, const std::string &appParams,
                     Answer &a) = 0;
};

class ObexPhone {
public:
    explicit ObexPhone(PhoneSim &sim);
    ~ObexPhone();
    ObexPhone(const ObexPhone &) = delete;
    ObexPhone &operator=(const ObexPhone &) = delete;

    static std::string folderBrowsingTarget();  // the 16-byte UUID
    static std::string irmcTarget();            // "IRMC-SYNC"

    // ---- file tree (paths from the root "/", parts separated by "/") -----
    void addFolder(const std::string &path);     // with missing parents
    void addFile(const std::string &path, const std::string &content);
    bool hasFolder(const std::string &path) const;
    bool hasFile(const std::string &path) const;
    std::string fileContent(const std::string &path) const;
    // The folder the session stands in: "/" or "/a/b".
    std::string currentFolder() const;

    // ---- phone settings and behaviour ----------------------------------
    int maxPacket = 0xFFFF;       // announced in the CONNECT response
    bool sendWho = true;          // Who in the CONNECT response of a target
    uint32_t connectionId = 0x1001;
    bool escapeNames = false;     // listing names with XML escapes
    // ABORT ends the transfer under way but gets no answer (as real
    // servers do mid-GET and mid-PUT).
    bool ignoreAbort = false;
    bool refuseAbort = false;     // ABORT answered Forbidden
    // When above 0, counts down the continuation packets of GETs; the one
    // that reaches 0 is answered failGetCode and ends its GET.
    int failGetAfter = 0;
    int failGetCode = 0xD0;
    // The phone's next lateAnswers answers go out lateAnswerMs after the
    // request on the clock (after the client's time-out, when longer).
    int lateAnswers = 0;
    uint32_t lateAnswerMs = 0;
    // Called with every complete request packet; returning true sends the
    // given bytes (possibly none) instead of the phone's own answer.
    std::function<bool(const std::string &request, std::string &response)> override;
    // The IrMC objects (not owned; null: the file tree serves them too).
    ObexObjectServer *irmcObjects = nullptr;
    static std::string bytesHeader(int hi, const std::string &value);

    // ---- observation -------------------------------------------------------
    std::vector<std::string> packets;  // every request packet as received
    // A new connection of the transport (TinyTP) starts without an OBEX
    // session: no CONNECT, root folder, no request under way; a disconnect
    // drops the answers still on their way.
    // One line per request handled: "CONNECT folder-browsing",
    // "SETPATH 2 name", "SETPATH 3", "GET x-obex/folder-listing", "GET name",
    // "PUT name 12", "DELETE name", "APP-PARAMS 21 0B ..." (a PUT with
    // application parameters and no name), "ABORT", "DISCONNECT".
    std::vector<std::string> ops;
    std::string connectedTarget;       // "folder-browsing", "irmc", "inbox", "" (none)

private:
    struct Node {
        bool folder = true;
        std::string data;
        std::map<std::string, std::unique_ptr<Node>> kids;
    };
    struct Request {
        int opcode = 0;
        std::string name;
        bool hasName = false;
        std::string type;
        std::string body;
        bool sawBody = false;
        std::string appParams;
    };

    void onBytes(const std::string &bytes);
    void handlePacket(const std::string &pkt);
    std::string handleConnect(const std::string &pkt);
    std::string handleSetPath(const std::string &pkt);
    std::string handleRequestPacket(const std::string &pkt);
    std::string finishPut();
    std::string startGet();
    std::string nextGetPacket();
    std::string listing(const Node &folder) const;

    Node *find(const std::string &path) const;
    Node *cwdNode() const;
    static std::string response(int code, const std::string &headers);

    PhoneSim &sim_;
    Node root_;
    std::vector<std::string> cwd_;
    std::string inBuf_;
    int seenConnects_ = 0;
    bool connected_ = false;
    int clientMax_ = 255;
    Request req_;
    bool inRequest_ = false;
    std::string getObject_;
    std::string getHeaders_;  // headers of the first response packet
    uint32_t answerDelay_ = 0;
    size_t getPos_ = 0;
    bool getting_ = false;
};

}  // namespace qt_sim
