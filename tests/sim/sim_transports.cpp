#include "sim_transports.h"

namespace qt_sim {

SimTransports::SimTransports(Sock *serial, Sock *irda, Sock *ttp)
    : serial_(serial), irda_(irda), ttp_(ttp) {
    DaxSock_setFactory(&SimTransports::make, this);
}

SimTransports::~SimTransports() { DaxSock_setFactory(nullptr, nullptr); }

void SimTransports::setSerial(Sock *s) {
    std::lock_guard<hk::Mutex> g(lock_);
    serial_ = s;
}

void SimTransports::setIrda(Sock *s) {
    std::lock_guard<hk::Mutex> g(lock_);
    irda_ = s;
}

void SimTransports::setTtp(Sock *s) {
    std::lock_guard<hk::Mutex> g(lock_);
    ttp_ = s;
}

std::vector<TransportRequest> SimTransports::requests() const {
    std::lock_guard<hk::Mutex> g(lock_);
    return requests_;
}

std::vector<TransportRequest> SimTransports::requests(int kind) const {
    std::lock_guard<hk::Mutex> g(lock_);
    std::vector<TransportRequest> out;
    for (const TransportRequest &r : requests_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

void SimTransports::clear() {
    std::lock_guard<hk::Mutex> g(lock_);
    requests_.clear();
}

Sock *SimTransports::make(void *ctx, int kind, int port, int baud) {
    auto *self = static_cast<SimTransports *>(ctx);
    std::lock_guard<hk::Mutex> g(self->lock_);
    self->requests_.push_back({kind, port, baud});
    switch (kind) {
    case DAX_KIND_SERIAL: return self->serial_;
    case DAX_KIND_IRDA: return self->irda_ ? self->irda_ : self->serial_;
    case DAX_KIND_TTP: return self->ttp_;
    default: return nullptr;
    }
}

}  // namespace qt_sim
