#include "link_fixture.h"

namespace link_test {

namespace {

FakeOs *g_os = nullptr;

// A Windows of the test's version, with the test's registry keys.
LinkIrdaSetup osIrdaSetup(int *major, int *minor) {
    *major = g_os->major;
    *minor = g_os->minor;
    return LinkOs_irdaSetupOfWindows(g_os->major);
}

int osKeyExists(const char *path) {
    g_os->keysAsked.push_back(path);
    return std::find(g_os->keys.begin(), g_os->keys.end(), path) != g_os->keys.end() ? 1 : 0;
}

int osWidcommInstalled() { return LinkOs_widcommInRegistry(osKeyExists); }

void osMessageBox(const char *caption, const char *text) {
    g_os->boxes.emplace_back(caption, text);
}

void *osLoad(const char *name) {
    g_os->loads.push_back(name);
    return g_os->libraryLoads ? static_cast<void *>(g_os) : nullptr;
}

void *osGetProc(void *, const char *name) {
    g_os->procs.push_back(name);
    return std::strcmp(name, "WidBt_new") == 0 ? g_os->entry : nullptr;
}

void osFree(void *) { ++g_os->frees; }

}  // namespace

std::vector<std::pair<int, int>> LinkTransportsSeen::serial() const {
    std::vector<std::pair<int, int>> out;
    for (const auto &r : seam.requests(DAX_KIND_SERIAL)) out.emplace_back(r.port, r.baud);
    return out;
}

std::vector<int> LinkTransportsSeen::irda() const {
    std::vector<int> out;
    for (const auto &r : seam.requests(DAX_KIND_IRDA)) out.push_back(r.baud);
    return out;
}

LinkTest::LinkTest() {
    g_os = &os;
    os.table = {osIrdaSetup, osWidcommInstalled, osMessageBox, osLoad, osGetProc, osFree};
    LinkOs_set(&os.table);
    BtBind_resetForTest();
    conn = KivoConn_new();
    std::strcpy(manuBuf, "UiManu");
    std::strcpy(model1Buf, "UiModel1");
    std::strcpy(model2Buf, "UiModel2");
}

LinkTest::~LinkTest() {
    if (conn) {
        if (conn->atTe || conn->sock) KivoConn_disc(conn);
        KivoConn_delete(conn);
    }
    LinkOs_set(nullptr);
    BtBind_resetForTest();
    g_os = nullptr;
}

int LinkTest::connect(const char *type, const char *port, const char *baud) {
    return KivoConn_conn(conn, type, port, baud, manuBuf, sizeof manuBuf, model1Buf,
                         sizeof model1Buf, model2Buf, sizeof model2Buf, nullptr);
}

std::vector<uint32_t> LinkTest::lastSleeps(size_t n) const {
    std::vector<uint32_t> s = clock.sleeps();
    if (s.size() > n) s.erase(s.begin(), s.end() - static_cast<long>(n));
    return s;
}

int LinkTest::commandCount(const std::string &text) const {
    const auto cmds = sim.commands();
    return static_cast<int>(std::count(cmds.begin(), cmds.end(), text));
}

int LinkTest::countOf(const std::string &text, const std::string &piece) {
    int n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
}

}  // namespace link_test
