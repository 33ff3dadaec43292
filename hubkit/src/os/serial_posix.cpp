// Serial ports on POSIX systems (termios), so a pty works as well.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "os/port_os.h"

namespace hk::os {

struct SerialPort {
    int fd;
};

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B115200;
    }
}

}  // namespace

int serialOpen(const char *path, int baud, int, SerialPort **out) {
    *out = nullptr;
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return HK_ERR_LINK_CLOSED;
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        close(fd);
        return HK_ERR_LINK_CLOSED;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        close(fd);
        return HK_ERR_LINK_CLOSED;
    }
    // Modem lines: a pty answers "not supported", which is fine.
    int bits = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &bits);
    SerialPort *p = new (std::nothrow) SerialPort{fd};
    if (!p) {
        close(fd);
        return HK_ERR_LINK_CLOSED;
    }
    *out = p;
    return 0;
}

void serialClose(SerialPort *p) {
    if (!p) return;
    close(p->fd);
    delete p;
}

void serialSetRxTimeout(SerialPort *, int) {}

int serialRead(SerialPort *p, void *buf, int max, uint64_t deadline) {
    for (;;) {
        ssize_t n = read(p->fd, buf, static_cast<size_t>(max));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            // No data (VMIN 0) on a tty; poll below decides.
        } else if (errno != EAGAIN && errno != EINTR) {
            return 0;  // EIO: the other side went away
        }
        uint32_t left = DaxVos_remaining(deadline);
        pollfd f{p->fd, POLLIN, 0};
        int r = poll(&f, 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (r == 0) return HK_ERR_TIMEOUT;
        if (f.revents & (POLLERR | POLLNVAL)) return 0;
        if ((f.revents & POLLHUP) && !(f.revents & POLLIN)) return 0;
    }
}

int serialWrite(SerialPort *p, const void *buf, int len) {
    const char *b = static_cast<const char *>(buf);
    int done = 0;
    int stalls = 0;
    while (done < len) {
        ssize_t n = write(p->fd, b + done, static_cast<size_t>(len - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && stalls++ < 100) {
            pollfd f{p->fd, POLLOUT, 0};
            poll(&f, 1, 50);
            continue;
        }
        return HK_ERR_TIMEOUT;
    }
    return done;
}

void serialDefaultPath(int port, char *out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "/dev/ttyS%d", port - 1);
}

}  // namespace hk::os
