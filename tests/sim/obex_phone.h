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
    bool ignoreAbort = false;     // ABORT gets no answer
    bool refuseAbort = false;     // ABORT answered Forbidden
    // Called with every complete request packet; returning true sends the
    // given bytes (possibly none) instead of the phone's own answer.
    std::function<bool(const std::string &request, std::string &response)> override;

    // ---- observation -------------------------------------------------------
    std::vector<std::string> packets;  // every request packet as received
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
    bool connected_ = false;
    int clientMax_ = 255;
    Request req_;
    bool inRequest_ = false;
    std::string getObject_;
    size_t getPos_ = 0;
    bool getting_ = false;
};

}  // namespace qt_sim
