// The simulator where a link would be: while a SimTransports exists, every
// transport that the base library makes (serial, IrDA, TinyTP) drives the
// Sock that the test gave for its kind instead of a device
// (DaxSock_setFactory). Each request is recorded with its arguments.
#pragma once

#include <mutex>

#include "hubkit/hk_thread.h"
#include <vector>

#include "hubkit/dax_sock.h"
#include "hubkit/sock.h"

namespace qt_sim {

struct TransportRequest {
    int kind;  // DAX_KIND_*
    int port;  // serial: port number; TinyTP: device
    int baud;
};

class SimTransports {
public:
    // serial also serves the IrDA kind unless irda is given; ttp may be
    // null (a TinyTP transport then reaches for the system's IrDA).
    explicit SimTransports(Sock *serial = nullptr, Sock *irda = nullptr, Sock *ttp = nullptr);
    ~SimTransports();
    SimTransports(const SimTransports &) = delete;
    SimTransports &operator=(const SimTransports &) = delete;

    void setSerial(Sock *s);
    void setIrda(Sock *s);
    void setTtp(Sock *s);

    std::vector<TransportRequest> requests() const;
    // The requests of one kind.
    std::vector<TransportRequest> requests(int kind) const;
    void clear();

private:
    static Sock *make(void *ctx, int kind, int port, int baud);

    mutable hk::Mutex lock_;
    Sock *serial_;
    Sock *irda_;
    Sock *ttp_;
    std::vector<TransportRequest> requests_;
};

}  // namespace qt_sim
