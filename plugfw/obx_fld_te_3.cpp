// OBEX folder service.
#include "obx_fld_te_3.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hubkit/mem_buf.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

// Lists, creates, deletes and transfers phone files over one OBEX connection. A path operation
// takes the link with exec, lets resync reopen or renew the session, moves the phone to the path's
// folder in walkPath, then sends its request for the last part. curDir mirrors the folder the
// phone stands in: it follows a SETPATH only after the phone accepted it, and returns to "/" when
// the connection is opened, closed or renewed. sessionSeen holds the session number curDir belongs
// to, so a different number means the phone is back in the root. Failures travel up as negative
// codes.
const char kSource[] = "obx_fld_te_3.cpp";
const char kListingType[] = "x-obex/folder-listing";
const uint8_t kFolderBrowsing[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                     0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
enum { LISTING_SIZE = 16384, OUT_SIZE = 772, APP_SIZE = 1024, JAVA_ARG_SIZE = 512, ERR_ABORTED = HK_ERR_ABORTED };

// Gives rc back unchanged, so that a caller can trace and return in one statement. The line
// argument is a fixed label for the trace and need not match the source line.
int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

// "enter" and "exit" lines of one operation.
class OpTrace {
public:
    OpTrace(const char *cls, const char *op, int line) : op_(std::string(cls) + "::" + op), line_(line) {
        Stdout_printf("%s[%d]: enter...\n", op_.c_str(), line_);
    }
    int exit(int rc) {
        Stdout_printf("%s[%d]: exit (%d)\n", op_.c_str(), line_, rc);
        return rc;
    }

private:
    std::string op_;
    int line_;
};

// Turns the byte count of a successful write into 0, so that callers can test for failure and
// return the result directly. An empty piece never reaches the sink.
int writeBytes(AbsFile *out, const char *p, size_t n) {
    if (n == 0) return 0;
    int rc = out->write(out, p, static_cast<int>(n));
    return rc < 0 ? rc : 0;
}

// Appends "/" and name to dir (a curDir of "/" gets no second "/"); false
// when the result would not fit.
bool appendDir(char *dir, const char *name) {
    // need counts the characters without the ending 0, hence the >= below. For "/a" and "b" it is
    // 2 + 1 + 1 = 4 ("/a/b"); for "/" and "b" it is 1 + 1 = 2 ("/b").
    size_t have = std::strlen(dir);
    bool root = std::strcmp(dir, "/") == 0;
    size_t need = (root ? 0 : have + 1) + std::strlen(name) + (root ? 1 : 0);
    if (need >= OBXFLD_NAME_SIZE) return false;
    if (!root) std::strcat(dir, "/");
    std::strcat(dir, name);
    return true;
}

// "/a/b" becomes "/a", and "/a" becomes "/" rather than an empty text, because the walk up in
// walkPath ends only when curDir equals "/".
void cutLastDir(char *dir) {
    char *slash = std::strrchr(dir, '/');
    if (!slash || slash == dir) std::strcpy(dir, "/");
    else *slash = '\0';
}

// The bytes of the well-formed reference that begins at p ("&amp;",
// "&apos;", "&quot;", "&lt;", "&gt;", "&#" decimal digits ";", "&#x" hex
// digits ";"), all before end; 0 when p begins none.
size_t referenceAt(const char *p, const char *end) {
    static const char *const kNamed[] = {"&amp;", "&apos;", "&quot;", "&lt;", "&gt;"};
    const size_t avail = static_cast<size_t>(end - p);
    for (const char *n : kNamed) {
        size_t len = std::strlen(n);
        if (len <= avail && std::memcmp(p, n, len) == 0) return len;
    }
    // The shortest numeric reference, such as "&#9;", has four bytes, so p[1] and p[2] can be read
    // after this test.
    if (avail < 4 || p[1] != '#') return 0;
    const bool hex = p[2] == 'x';
    size_t i = hex ? 3 : 2;
    const size_t first = i;
    const size_t maxDigits = hex ? 6 : 7;  // up to U+10FFFF
    while (i < avail && i - first < maxDigits &&
           (hex ? std::isxdigit(static_cast<unsigned char>(p[i])) : std::isdigit(static_cast<unsigned char>(p[i]))))
        ++i;
    // Refuses a reference without digits ("&#;"), one cut off by end, and one with too many
    // digits, where the loop stops on a digit instead of ";". "&#x41;" stops at i = 5 and gives 6.
    if (i == first || i >= avail || p[i] != ';') return 0;
    return i + 1;
}

// Tries the append on a copy, so that enterFolder can refuse a too long path before the phone
// moves and curDir stays untouched.
bool fits(const char *dir, const char *name) {
    char probe[OBXFLD_NAME_SIZE];
    std::strcpy(probe, dir);
    return appendDir(probe, name);
}

}  // namespace

ObxFldTe3::ObxFldTe3(ItfMng *mng, Sock *s, int managed, int rxSize, int txSize, int flag, const uint8_t *tgt,
                     int tgtLen)
    : ItfMngItem(mng),
      AbsFld(),
      traceName("ObxFldTe3"),
      obxClt(ObxClt_new(s, rxSize, txSize)),
      sock(s),
      linkManaged(managed),
      connected(0),
      connFlag(flag),
      target{},
      targetLen(0),
      curDir{} {
    // The first byte is looked at before tgtLen, so a given target must have at least one readable
    // byte even when its length is 0.
    if (!tgt || tgt[0] == 0) {
        std::memcpy(target, kFolderBrowsing, sizeof kFolderBrowsing);
        targetLen = sizeof kFolderBrowsing;
    } else {
        targetLen = tgtLen < 0 ? 0 : (tgtLen > OBXFLD_TARGET_SIZE ? OBXFLD_TARGET_SIZE : tgtLen);
        std::memcpy(target, tgt, static_cast<size_t>(targetLen));
    }
    std::strcpy(curDir, "/");
}

ObxFldTe3::~ObxFldTe3() {
    ObxClt_delete(obxClt);
    obxClt = nullptr;
}

// ---- link turn -------------------------------------------------------------

int ObxFldTe3::activate() {
    if (connected) return 0;
    std::strcpy(curDir, "/");
    if (!obxClt) return failed(130, HK_ERR_NO_MEMORY);
    int rc;
    if (linkManaged == 0) {
        rc = sock->connect(sock, 0, 0, 0);
        if (rc < 0) return failed(134, rc);
    }
    SkBuf *list = SkBuf_new(targetLen + 64);
    if (!list) return failed(137, HK_ERR_NO_MEMORY);
    ObxHdrList_put(list, OBX_HDR_TARGET, target, targetLen);
    rc = ObxClt_connExt(obxClt, 0, list, connFlag);
    SkBuf_delete(list);
    if (rc >= 0) {
        connected = 1;
        // Records the session that starts in the root, so that the next resync does not take this
        // fresh connection for a renewed one.
        sessionSeen = ObxClt_sessionNo(obxClt);
        return rc;
    }
    // Undoes only what this call opened: a link managed by another object stays up. The client is
    // reset as well, since its transport has just been closed.
    if (linkManaged == 0) {
        sock->disconnect(sock, 0, 0);
        ObxClt_linkReset(obxClt);
    }
    return failed(150, rc);
}

int ObxFldTe3::deactivate() {
    if (!connected) return 0;
    // Cleared before the disconnect is sent, so that the object counts as closed even if the phone
    // does not answer properly, and the next activate connects anew.
    connected = 0;
    std::strcpy(curDir, "/");
    int rc = ObxClt_disc(obxClt, nullptr);
    if (rc < 0 || linkManaged == 1) return rc;
    return sock->disconnect(sock, 0, 0);
}

int ObxFldTe3::sessionRenewed() { return 0; }

void ObxFldTe3::standInRoot() { std::strcpy(curDir, "/"); }

void ObxFldTe3::forgetConnection() {
    connected = 0;
    standInRoot();
    ObxClt_linkReset(obxClt);
}

// Called before a path is walked and before the Java install, because a session may have been
// renewed inside the OBEX client without curDir being told.
int ObxFldTe3::resync() {
    if (!obxClt) return 0;
    // Closed while holding the link (a renewal failed): open again.
    if (!connected) return activate();
    int rc = ObxClt_recover(obxClt);
    if (rc < 0) {
        Stdout_printf("%s[%d]: session lost (%d)\n", traceName, 178, rc);
        connected = 0;
        std::strcpy(curDir, "/");
        if (linkManaged == 0) {
            sock->disconnect(sock, 0, 0);
            ObxClt_linkReset(obxClt);
        }
        return failed(185, rc);
    }
    // An unchanged number means the phone still stands in curDir, so the folder steps already made
    // remain valid.
    if (ObxClt_sessionNo(obxClt) == sessionSeen) return 0;
    std::strcpy(curDir, "/");
    Stdout_printf("%s[%d]: session renewed, new cur-dir=%s\n", traceName, 189, curDir);
    rc = sessionRenewed();
    if (rc < 0) return failed(191, rc);  // asked again at the next step
    sessionSeen = ObxClt_sessionNo(obxClt);
    return 0;
}

const char *ObxFldTe3::mapName(const char *name) { return name; }
const char *ObxFldTe3::mapName2(const char *name) { return name; }
const char *ObxFldTe3::getOpSupp() { return "dir,md,del,putFile,getFile"; }

// ---- path walk -------------------------------------------------------------

int ObxFldTe3::enterFolder(const char *folder, int flags) {
    if (!fits(curDir, folder)) return failed(203, HK_ERR_BAD_ARG);
    int rc = ObxClt_setPath(obxClt, flags, mapName(folder));
    if (rc < 0) return failed(205, rc);
    appendDir(curDir, folder);
    return 0;
}

// Splits at the last slash: "/a/b/c.txt" gives folder "/a/b" and name "c.txt", "/c.txt" gives the
// root, and "/a/b/" gives an empty name. When the folder is not the current one, the walk goes up
// to the root and down again, even if both share a parent.
int ObxFldTe3::walkPath(const char *path, char *name) {
    if (!path) return failed(211, HK_ERR_BAD_ARG);
    // Must come before curDir is compared, since a renewal puts it back to "/" and the steps below
    // would otherwise start from the wrong folder.
    int renewed = resync();
    if (renewed < 0) return renewed;
    char folder[OBXFLD_NAME_SIZE];
    const char *slash = std::strrchr(path, '/');
    if (!slash) {  // a bare name stands in the root
        std::strcpy(folder, "/");
        StrUtil_strxfrm(name, path, OBXFLD_NAME_SIZE);
    } else {
        size_t n = static_cast<size_t>(slash - path);
        if (n >= OBXFLD_NAME_SIZE) return failed(221, HK_ERR_BAD_ARG);
        if (n == 0) {
            std::strcpy(folder, "/");
        } else {
            std::memcpy(folder, path, n);
            folder[n] = '\0';
        }
        StrUtil_strxfrm(name, slash + 1, OBXFLD_NAME_SIZE);
    }
    Stdout_printf("%s[%d]: dir=%s, name=%s, cur-dir=%s\n", traceName, 230, folder, name, curDir);
    // The comparison ignores case, so "/A" is taken for the current "/a" and costs no SETPATH.
    if (StrUtil_stricmp(folder, curDir) == 0) return 0;
    // curDir is shortened after each accepted step, so if a later step fails it still names the
    // folder the phone has reached. Going from "/a/b" to "/a/c" takes two steps up, then "a" and
    // "c" down.
    while (std::strcmp(curDir, "/") != 0) {
        Stdout_printf("%s[%d]: cd ..\n", traceName, 233);
        int rc = ObxClt_setPath(obxClt, OBX_SETPATH_BACKUP | OBX_SETPATH_NO_CREATE, nullptr);
        if (rc < 0) return failed(235, rc);
        cutLastDir(curDir);
    }
    Stdout_printf("%s[%d]: new cur-dir=%s\n", traceName, 238, curDir);
    if (std::strcmp(folder, "/") == 0) return 0;
    const char *p = folder;
    while (*p) {
        while (*p == '/') ++p;
        if (!*p) break;
        const char *e = std::strchr(p, '/');
        size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
        char part[OBXFLD_NAME_SIZE];
        // n is below OBXFLD_NAME_SIZE because part is a piece of folder, which has the same size
        // and an ending 0.
        std::memcpy(part, p, n);
        part[n] = '\0';
        Stdout_printf("%s[%d]: cd %s\n", traceName, 249, part);
        // With the no-create flag a missing folder on the way is a failure instead of being made
        // by the phone. Only md, for its last part, asks for creation.
        int rc = enterFolder(part, OBX_SETPATH_NO_CREATE);
        if (rc < 0) return rc;
        p += n;
    }
    return 0;
}

// ---- folder operations -----------------------------------------------------

int ObxFldTe3::dir(const char *path, MemBuf **listing) {
    int rc = exec();
    if (rc < 0) return failed(261, rc);
    if (!listing) return failed(262, HK_ERR_BAD_ARG);
    char name[OBXFLD_NAME_SIZE];
    rc = walkPath(path, name);
    if (rc < 0) return rc;
    // The listing request carries no name and covers the current folder, so the last part has to
    // be entered too. For "/a/b" the walk ends in "/a" and this step enters "b"; curDir stays
    // there afterwards.
    if (name[0]) {
        Stdout_printf("%s[%d]: cd %s before dir\n", traceName, 267, name);
        rc = enterFolder(name, OBX_SETPATH_NO_CREATE);
        if (rc < 0) return rc;
        Stdout_printf("%s[%d]: new cur-dir=%s\n", traceName, 270, curDir);
    }
    MemBuf *raw = MemBuf_new(LISTING_SIZE, 0);
    if (!raw) return failed(273, HK_ERR_NO_MEMORY);
    MemBuf_ctrlDoubleExpand(raw, 1);
    rc = fetchListing(raw);
    if (rc < 0) {
        MemBuf_delete(raw);
        return failed(278, rc);
    }
    int got = MemBuf_len(raw);
    // The zeroed extra bytes end the text, which reEscapeListing needs because it searches with
    // string functions.
    char *copy = static_cast<char *>(std::calloc(static_cast<size_t>(got) + 4, 1));
    if (!copy) {
        MemBuf_delete(raw);
        return failed(284, HK_ERR_NO_MEMORY);
    }
    std::memcpy(copy, MemBuf_buf(raw), static_cast<size_t>(got));
    MemBuf *out = MemBuf_new(OUT_SIZE, 0);
    if (out) MemBuf_ctrlDoubleExpand(out, 1);
    rc = out ? reEscapeListing(copy, MemBuf_file(out)) : HK_ERR_NO_MEMORY;
    std::free(copy);
    MemBuf_delete(raw);
    if (rc < 0) {
        MemBuf_delete(out);
        return failed(294, rc);
    }
    *listing = out;
    return got;
}

int ObxFldTe3::fetchListing(MemBuf *buf) { return ObxClt_get(obxClt, kListingType, nullptr, MemBuf_file(buf)); }
int ObxFldTe3::deleteObject(const char *name) { return ObxClt_put(obxClt, nullptr, name, nullptr); }
int ObxFldTe3::sendChunk(const void *data, int count) { return ObxClt_putData(obxClt, data, count); }
int ObxFldTe3::recvChunk(void *buf, int max) { return ObxClt_getData(obxClt, buf, max); }

// Alternates between copying text outside elements as it is and escaping inside the next element.
// The name "A&B's" comes out as "A&amp;B&apos;s", while "A&amp;B" stays the same.
int ObxFldTe3::reEscapeListing(const char *text, AbsFile *out) {
    if (!text || !out || !out->write) return HK_ERR_BAD_ARG;
    const char *pos = text;
    for (;;) {
        const char *a = StrUtil_stristr(pos, "<folder name");
        const char *b = StrUtil_stristr(pos, "<file name");
        // Takes whichever element starts first, so that the output keeps the order of the input.
        const char *el = !a ? b : (!b ? a : (a < b ? a : b));
        const char *end = el ? std::strstr(el, "/>") : nullptr;
        // Without a further element, or with one that lacks its "/>", the rest is copied unescaped
        // and the work ends, also for an empty text.
        if (!el || !end) return writeBytes(out, pos, std::strlen(pos));
        int rc = writeBytes(out, pos, static_cast<size_t>(el - pos));
        // run marks the first byte not yet written. Plain bytes and kept references gather behind
        // it and go out in one write when an escape or the element's end is reached.
        const char *run = el;
        for (const char *p = el; rc >= 0 && p < end; ++p) {
            if (*p == '&') {
                size_t ref = referenceAt(p, end);
                if (ref > 0) {  // already escaped: copied as it is
                    // The loop's own ++p adds the last byte: for the 5 bytes of "&amp;" p moves by
                    // 4 here and then by 1.
                    p += ref - 1;
                    continue;
                }
            }
            const char *esc = *p == '&' ? "&amp;" : (*p == '\'' ? "&apos;" : nullptr);
            if (!esc) continue;
            rc = writeBytes(out, run, static_cast<size_t>(p - run));
            if (rc >= 0) rc = writeBytes(out, esc, std::strlen(esc));
            run = p + 1;
        }
        if (rc >= 0) rc = writeBytes(out, run, static_cast<size_t>(end - run));
        if (rc >= 0) rc = writeBytes(out, "/>", 2);
        if (rc < 0) return rc;
        pos = end + 2;
    }
}

int ObxFldTe3::turnAndWalk(const char *path, char *name) {
    int rc = exec();
    if (rc < 0) return failed(339, rc);
    rc = walkPath(path, name);
    if (rc < 0) return rc;
    // A path ending in "/" names a folder but no object, so it is refused here, after the phone
    // has already moved to that folder.
    return name[0] ? 0 : failed(342, HK_ERR_BAD_ARG);
}

int ObxFldTe3::md(const char *path) {
    char name[OBXFLD_NAME_SIZE];
    int rc = turnAndWalk(path, name);
    if (rc < 0) return rc;
    Stdout_printf("md %s\n", name);
    // Flags 0 let the SETPATH create the folder. The same request also enters it, so curDir ends
    // inside the new folder.
    rc = enterFolder(name, 0);
    if (rc < 0) return rc;
    Stdout_printf("%s[%d]: new cur-dir=%s\n", traceName, 352, curDir);
    return rc;
}

int ObxFldTe3::del(const char *path) {
    char name[OBXFLD_NAME_SIZE];
    int rc = turnAndWalk(path, name);
    if (rc < 0) return rc;
    Stdout_printf("del %s\n", name);
    rc = deleteObject(mapName(name));
    if (rc < 0) return failed(362, rc);
    return rc;
}

int ObxFldTe3::checkAbort(XferProgress *prog, const char *op) {
    if (!prog || !prog->isAborted || !prog->isAborted(prog)) return 0;
    int rc = ObxClt_abort(obxClt, nullptr);
    if (rc >= 0) return ERR_ABORTED;
    if (NetUtil_isFaultErr(rc)) return failed(370, rc);
    // The phone goes on with the transfer, and isAborted is asked again at the next chunk.
    Stdout_printf("%s[%d]: %s cannot abort (%d)\n", traceName, 371, op, rc);
    return 0;
}

int ObxFldTe3::putFile(const char *path, AbsFile *src, XferProgress *prog) {
    OpTrace t(traceName, "putFile", 376);
    if (!src || !src->read || !src->size || !src->position) return t.exit(failed(377, HK_ERR_BAD_ARG));
    char name[OBXFLD_NAME_SIZE];
    int rc = turnAndWalk(path, name);
    if (rc < 0) return t.exit(rc);
    // No PUT is open yet, so stopping here needs no ABORT on the link.
    if (prog && prog->isAborted && prog->isAborted(prog)) return t.exit(ERR_ABORTED);
    // Announces only what is left to read: a source of 3000 bytes at position 1000 gives 2000.
    long length = src->size(src) - src->position(src);
    rc = ObxClt_putBeg(obxClt, nullptr, mapName(name), length < 0 ? 0 : length);
    if (rc < 0) return t.exit(failed(384, rc));
    char chunk[OBXFLD_CHUNK];
    for (;;) {
        int n = src->read(src, chunk, OBXFLD_CHUNK);
        // The end of the source is seen before the abort question, so a stop asked after the last
        // chunk no longer prevents the PUT from being completed. An empty source gets here at
        // once.
        if (n == 0) {
            rc = ObxClt_putEnd(obxClt);
            if (rc < 0) ObxClt_abandon(obxClt);  // a PUT refused before its final packet
            return t.exit(rc);
        }
        if (n < 0) {
            // A source that cannot be read ends the PUT without the object
            // being completed on the phone.
            ObxClt_abandon(obxClt);
            return t.exit(failed(393, n));
        }
        rc = checkAbort(prog, "putFile");
        // No abandon is needed here: checkAbort has either ended the PUT with an ABORT or met a
        // link fault.
        if (rc < 0) return t.exit(rc);
        rc = sendChunk(chunk, n);
        if (rc < 0) {
            // Earlier packets of the PUT are with the phone.
            ObxClt_abandon(obxClt);
            return t.exit(failed(398, rc));
        }
        if (prog && prog->onProgress) prog->onProgress(prog, rc);
    }
}

int ObxFldTe3::getFile(const char *path, AbsFile *dst, XferProgress *prog) {
    OpTrace t(traceName, "getFile", 404);
    if (!dst || !dst->write) return t.exit(failed(405, HK_ERR_BAD_ARG));
    char name[OBXFLD_NAME_SIZE];
    int rc = turnAndWalk(path, name);
    if (rc < 0) return t.exit(rc);
    if (prog && prog->isAborted && prog->isAborted(prog)) return t.exit(ERR_ABORTED);
    rc = ObxClt_getBeg(obxClt, nullptr, mapName(name));
    if (rc < 0) return t.exit(failed(411, rc));
    char chunk[OBXFLD_CHUNK];
    for (;;) {
        rc = checkAbort(prog, "getFile");
        if (rc < 0) return t.exit(rc);
        int n = recvChunk(chunk, OBXFLD_CHUNK);
        if (n < 0) {
            // A failure here (no memory for the body) leaves the GET open.
            ObxClt_abandon(obxClt);
            return t.exit(failed(417, n));
        }
        if (n == 0) return t.exit(0);
        rc = dst->write(dst, chunk, n);
        // Chunks written earlier stay in dst, so after a failure or an abort the caller holds a
        // partial file.
        if (rc < 0) {
            // The sink took nothing: stop the GET rather than lose bytes;
            // a GET the phone keeps open must not meet the next request.
            ObxClt_abandon(obxClt);
            return t.exit(failed(423, rc));
        }
        if (prog && prog->onProgress) prog->onProgress(prog, n);
    }
}

int ObxFldTe3::getProf(AbsFile *prof) {
    if (!prof || !prof->printf) return failed(430, HK_ERR_BAD_ARG);
    prof->printf(prof, "%s\r\n", "[Base]");
    // getOpSupp is virtual, so a derived class can change the announced operations without
    // rewriting the profile.
    prof->printf(prof, "OpSupp=%s\r\n", getOpSupp());
    prof->printf(prof, "MoveSupp=%s\r\n", "false");
    prof->printf(prof, "PathSeparator=%s\r\n", "/");
    return 0;
}

int ObxFldTe3::setOpt(int opt, void *arg, void *) {
    if (opt == OBXFLD_OPT_INSTALL_JAVA) return installJava(static_cast<const char *>(arg));
    return failed(440, HK_ERR_UNKNOWN_OPTION);
}

// Sends the install request as a PUT made only of application parameters. It walks no path, so it
// calls resync itself to have a live session.
int ObxFldTe3::installJava(const char *text) {
    int rc = exec();
    if (rc < 0) return failed(445, rc);
    char buf[JAVA_ARG_SIZE];
    StrUtil_strxfrm(buf, text ? text : "", sizeof buf);
    // The words point into buf and are ended in place. "game.jad  x" gives "game.jad" and "x";
    // anything after a second word is ignored.
    const char *words[2] = {nullptr, nullptr};
    int count = 0;
    char *p = buf;
    while (*p && count < 2) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (*p) *p++ = '\0';
    }
    if (!words[0]) return failed(458, HK_ERR_BAD_ARG);
    // An application parameter holds at most 255 bytes.
    if (std::strlen(words[0]) > 255 || (words[1] && std::strlen(words[1]) > 255)) return failed(460, HK_ERR_BAD_ARG);
    rc = exec();
    if (rc < 0) return failed(462, rc);
    rc = resync();
    if (rc < 0) return rc;
    Stdout_printf("InstallJava %s%s%s\n", words[0], words[1] ? "/" : "", words[1] ? words[1] : "");
    rc = ObxClt_txReqBeg(obxClt, OBX_OP_PUT);
    if (rc < 0) return failed(467, rc);
    MemBuf *app = MemBuf_new(APP_SIZE, 0);
    if (!app) return failed(469, HK_ERR_NO_MEMORY);
    AbsFile *f = MemBuf_file(app);
    static const char kInstall[] = "Installjava";
    // The size without the ending 0 is sent, 11 bytes for the keyword.
    rc = ObxApp_put(f, 0x21, kInstall, static_cast<int>(sizeof kInstall - 1));
    if (rc >= 0) rc = ObxApp_put(f, 0x22, words[0], static_cast<int>(std::strlen(words[0])));
    if (rc >= 0 && words[1]) rc = ObxApp_put(f, 0x22, words[1], static_cast<int>(std::strlen(words[1])));
    // Two bytes of tag and length per parameter make at most 13 + 257 + 257 = 527 bytes, so the
    // 16-bit length loses nothing. The release has to follow this call, which still reads the
    // buffer.
    if (rc >= 0) rc = ObxClt_txReqHdr(obxClt, OBX_HDR_APP_PARAMS, MemBuf_buf(app), static_cast<uint16_t>(f->size(f)));
    f->release(f);
    if (rc < 0) return failed(477, rc);
    rc = ObxClt_txReqEnd(obxClt);
    if (rc < 0) return failed(479, rc);
    rc = ObxClt_rxRspWhole(obxClt);
    if (rc < 0) return failed(481, rc);
    return rc;
}
