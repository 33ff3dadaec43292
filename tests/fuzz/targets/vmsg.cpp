// The vMessage decoder: any object gives 0 with a sound record, or -92 /
// -81; a decoded record encodes again.
#include <cstring>

#include "fuzz_target.h"
#include "hubkit/abs_file_mem.h"
#include "hubkit/vmsg.h"

QT_FUZZ_TARGET(vmsg) {
    if (size > 70000) return 0;
    AbsFileMem *f = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(f, data, static_cast<int>(size));
    SmsRecord rec;
    std::memset(&rec, 0xA5, sizeof rec);
    int type = -1;
    int r = Vmsg_dec(reinterpret_cast<AbsFile *>(f), &rec, &type);
    AbsFileMem_delete(f);
    QT_FUZZ_CHECK("vmsg", r == 0 || r == VMSG_ERR_FORMAT || r == VMSG_ERR_ARG, std::to_string(r));
    if (r != 0) return 0;
    QT_FUZZ_CHECK("vmsg", type == SMS_DELIVER || type == SMS_SUBMIT, std::to_string(type));
    QT_FUZZ_CHECK("vmsg", std::memchr(rec.address, 0, sizeof rec.address) != nullptr, "address");
    QT_FUZZ_CHECK("vmsg", rec.textLength < sizeof rec.text, std::to_string(rec.textLength));
    QT_FUZZ_CHECK("vmsg", rec.text[rec.textLength] == '\0', "text not terminated at its length");
    static char out[VMSG_MAX_OBJECT];
    AbsFileMem *o = AbsFileMem_new(out, sizeof out);
    int n = Vmsg_enc(reinterpret_cast<AbsFile *>(o), &rec, type, VMSG_BOX_AUTO, VMSG_STATUS_AUTO);
    AbsFileMem_delete(o);
    QT_FUZZ_CHECK("vmsg", n > 0, "encode gave " + std::to_string(n));
    return 0;
}
