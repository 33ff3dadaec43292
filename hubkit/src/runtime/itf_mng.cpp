#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"

#include <cstddef>
#include <new>
#include <vector>

namespace {

struct Reg {
    bool used = false;
    void *item = nullptr;
    ItfMngFn activate = nullptr;
    ItfMngFn deactivate = nullptr;
};


}  // namespace

struct ItfMng {
    std::vector<Reg> regs;
    int holder = -1;
    bool busy = false;  // a callback is running
};

namespace {

bool valid(const ItfMng *m, int id) {
    return m && id >= 0 && id < static_cast<int>(m->regs.size()) &&
           m->regs[static_cast<std::size_t>(id)].used;
}

}  // namespace

ItfMng *ItfMng_new(int capacity) {
    if (capacity < 1) return nullptr;
    ItfMng *m = new (std::nothrow) ItfMng;
    if (!m) return nullptr;
    try {
        m->regs.resize(static_cast<std::size_t>(capacity));
    } catch (...) {
        delete m;
        return nullptr;
    }
    return m;
}

void ItfMng_delete(ItfMng *mng) { delete mng; }

int ItfMng_reg(ItfMng *mng, void *item, ItfMngFn activate, ItfMngFn deactivate) {
    if (!mng) return HK_ERR_BAD_ARG;
    for (std::size_t i = 0; i < mng->regs.size(); ++i) {
        Reg &r = mng->regs[i];
        if (r.used) continue;
        r.used = true;
        r.item = item;
        r.activate = activate;
        r.deactivate = deactivate;
        return static_cast<int>(i);
    }
    return HK_ERR_NO_ROOM;
}

int ItfMng_unreg(ItfMng *mng, int id) {
    if (!valid(mng, id)) return HK_ERR_BAD_ARG;
    mng->regs[static_cast<std::size_t>(id)] = Reg{};
    if (mng->holder == id) mng->holder = -1;
    return 0;
}

int ItfMng_exec(ItfMng *mng, int id) {
    if (!valid(mng, id)) return HK_ERR_BAD_ARG;
    if (mng->holder == id) return 0;
    if (mng->busy) return HK_ERR_BUSY;  // asked from inside a callback
    mng->busy = true;
    int rc = 0;
    if (mng->holder >= 0) {
        const Reg &old = mng->regs[static_cast<std::size_t>(mng->holder)];
        if (old.deactivate) rc = old.deactivate(old.item);
        // A failed deactivate leaves the holder with the link.
        if (rc >= 0) mng->holder = -1;
    }
    if (rc >= 0) {
        // Copied: the callback may unregister (not delete) registrations.
        Reg r = mng->regs[static_cast<std::size_t>(id)];
        if (r.activate) rc = r.activate(r.item);
        // A failed activate leaves nobody holding the link.
        if (rc >= 0) {
            rc = 0;
            if (mng->regs[static_cast<std::size_t>(id)].used) mng->holder = id;
        }
    }
    mng->busy = false;
    return rc;
}
