// Serves the simulated phone on a pseudo-terminal, for tests over a real
// serial line (natively, or under Wine through a COM port symlinked in the
// prefix's dosdevices folder to the pty).
//
//   phonesim_pty [--link PATH] [--exit-after SECONDS] [--no-echo]
//                [--manufacturer TEXT] [--model TEXT] [--stdin-lifetime]
//                [--exit-on-idle MS] [--stores] [--arrive-during-listing]
//
// Prints the pty's path on the first line of its output (and makes the
// symlink PATH to it when asked), then serves until SIGTERM/SIGINT, until
// its input (stdin) reaches its end when started with --stdin-lifetime,
// after MS milliseconds without input once a client has talked to it
// (--exit-on-idle), or when the given number of seconds has passed
// (default 120). --stores fills the phonebooks and SMS stores with a few
// entries and messages; --arrive-during-listing (with --stores) makes a new
// message arrive, announced by +CMTI, at the first message listing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hubkit/dax_vos.h"
#include "phone_sim.h"
#include "sample_phone.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

int main(int argc, char **argv) {
    std::string link;
    int exitAfter = 120;
    bool stdinLifetime = false;
    int exitOnIdle = 0;
    bool stores = false, arriveDuringListing = false;
    qt_sim::PhoneSim sim;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--link") link = next();
        else if (a == "--exit-after") exitAfter = std::atoi(next().c_str());
        else if (a == "--no-echo") sim.state().echo = false;
        else if (a == "--manufacturer") sim.state().manufacturer = next();
        else if (a == "--model") sim.state().model = next();
        else if (a == "--stdin-lifetime") stdinLifetime = true;
        else if (a == "--exit-on-idle") exitOnIdle = std::atoi(next().c_str());
        else if (a == "--stores") stores = true;
        else if (a == "--arrive-during-listing") arriveDuringListing = true;
        else {
            std::fprintf(stderr, "phonesim_pty: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::unique_ptr<qt_sim::SamplePhone> sample;
    if (stores) {
        sample.reset(new qt_sim::SamplePhone(sim));
        if (arriveDuringListing) sample->arriveDuringListing();
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    signal(SIGPIPE, SIG_IGN);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("phonesim_pty: pty");
        return 1;
    }
    const char *name = ptsname(master);
    if (!name) {
        std::perror("phonesim_pty: ptsname");
        return 1;
    }
    std::string slavePath = name;
    // Hold the slave open so the master sees no hang-up between clients.
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0) makeRaw(slave);
    makeRaw(master);
    if (!link.empty()) {
        unlink(link.c_str());
        if (symlink(slavePath.c_str(), link.c_str()) != 0) {
            std::perror("phonesim_pty: symlink");
            return 1;
        }
    }
    sim.sock()->connect(sim.sock(), 0, 0, 0);
    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);

    const uint64_t end = DaxVos_now() + static_cast<uint64_t>(exitAfter) * 1000u;
    char buf[512];
    uint64_t lastInput = 0;
    while (!g_stop && DaxVos_now() < end) {
        if (exitOnIdle > 0 && lastInput != 0 &&
            DaxVos_now() - lastInput > static_cast<uint64_t>(exitOnIdle))
            break;
        pollfd fds[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
        int r = poll(fds, stdinLifetime ? 2 : 1, 20);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                sim.feed(buf, static_cast<size_t>(n));
                lastInput = DaxVos_now();
            }
        }
        if (stdinLifetime && r > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) break;
        }
        for (;;) {
            std::string out = sim.takeOutput(sizeof buf);
            if (out.empty()) break;
            size_t done = 0;
            while (done < out.size()) {
                ssize_t w = write(master, out.data() + done, out.size() - done);
                if (w < 0) {
                    if (errno == EINTR || errno == EAGAIN) continue;
                    break;
                }
                done += static_cast<size_t>(w);
            }
        }
    }
    if (!link.empty()) unlink(link.c_str());
    if (slave >= 0) close(slave);
    close(master);
    return 0;
}
