// vCard codec: the splitter of a stream of vCards into single objects.
#include "hubkit/vcard_split.h"

#include <new>
#include <string>

#include "codec/vcard_shared.h"

using hk::codec::vcard::flush;
using hk::codec::vcard::upper;

struct VpiStrmDec {
    int depth = 0;           // objects open: 0 while looking for BEGIN:VCARD
    std::string object;      // bytes of the open object
    char head[12] = {};      // the current line's first bytes as they came
    size_t headLen = 0;
    bool headDone = false;   // the line's start matches no marker
};

namespace {

const char kBegin[] = "BEGIN:VCARD";
const char kEnd[] = "END:VCARD";

// The line's start so far is the start of marker (ignoring case).
bool startsAs(const VpiStrmDec *d, const char *marker) {
    for (size_t i = 0; i < d->headLen; ++i)
        if (!marker[i] || upper(d->head[i]) != marker[i]) return false;
    return true;
}

enum StepResult { kGoOn, kObject, kTooBig };

// One byte of the stream.
StepResult step(VpiStrmDec *d, char c) {
    const bool lineEnd = c == '\r' || c == '\n';
    if (d->depth > 0) {
        if (d->object.size() >= VPISTRM_MAX_OBJECT) {
            std::string().swap(d->object);
            d->depth = 0;
            d->headLen = 0;
            d->headDone = !lineEnd;  // the rest of this line is passed over
            return kTooBig;
        }
        d->object += c;
    }
    if (lineEnd) {
        d->headLen = 0;
        d->headDone = false;
        return kGoOn;
    }
    if (d->headDone) return kGoOn;
    d->head[d->headLen++] = c;
    const bool begin = startsAs(d, kBegin);
    const bool end = d->depth > 0 && startsAs(d, kEnd);
    if (begin && d->headLen == sizeof kBegin - 1) {
        if (d->depth++ == 0) d->object.assign(d->head, d->headLen);
        d->headDone = true;
    } else if (end && d->headLen == sizeof kEnd - 1) {
        d->headDone = true;
        if (--d->depth == 0) {
            d->object += "\r\n";
            return kObject;
        }
    } else if (!begin && !end) {
        d->headDone = true;
    }
    return kGoOn;
}

}  // namespace

VpiStrmDec *VpiStrmDec_new(void) { return new (std::nothrow) VpiStrmDec; }

void VpiStrmDec_delete(VpiStrmDec *dec) { delete dec; }

void VpiStrmDec_reset(VpiStrmDec *dec) {
    if (dec) *dec = VpiStrmDec();
}

int VpiStrmDec_do(VpiStrmDec *dec, AbsFile *in, AbsFile *out) {
    if (!dec || !in || !in->read || !out || !out->write) return VCARD_ERR_ARG;
    // Without a seek word nothing may be read past an object's end.
    const bool canGiveBack = in->seek != nullptr;
    char buf[512];
    for (;;) {
        const int n = in->read(in, buf, canGiveBack ? static_cast<int>(sizeof buf) : 1);
        if (n < 0) return n;
        if (n == 0) return 0;
        for (int i = 0; i < n; ++i) {
            const StepResult r = step(dec, buf[i]);
            if (r == kGoOn) continue;
            if (i + 1 < n) {
                const int back = in->seek(in, -static_cast<long>(n - i - 1), ABSFILE_SEEK_CUR);
                if (back < 0) return back;
            }
            if (r == kTooBig) return VCARD_ERR_FORMAT;
            std::string object;
            object.swap(dec->object);
            const int w = flush(out, object);
            return w < 0 ? w : 1;
        }
    }
}
