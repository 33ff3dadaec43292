// The IrMC texts a phone answers about itself and its stores: the device
// information ("telecom/devinfo.txt") decodes to 0 with every text of the
// record terminated inside its field, or to -92; a store's info log
// decodes to 0 or -92 with its levels, anchor and field table inside their
// ranges; a key looked up in the log comes back terminated and no longer
// than the room given. Input: one byte choosing the table's room, then the
// text.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/hk_result.h"
#include "hubkit/mc_clt.h"
#include "hubkit/mc_info.h"
#include "hubkit/mem_buf.h"

namespace {

void checkDevInfo(const char *text, int len, size_t size) {
    McDevInfo rec;
    std::memset(&rec, 0x5A, sizeof rec);
    const int r = McClt_decDevInfo(text, len, &rec);
    QT_FUZZ_CHECK("irmc_info", r == 0 || r == HK_ERR_MALFORMED, std::to_string(r));
    const struct {
        const char *name;
        const char *field;
        size_t room;
    } texts[] = {{"MANU", rec.manu, sizeof rec.manu},           {"MOD", rec.model, sizeof rec.model},
                 {"OEM", rec.oem, sizeof rec.oem},              {"SN", rec.serial, sizeof rec.serial},
                 {"FW", rec.version1, sizeof rec.version1},     {"SW", rec.version2, sizeof rec.version2},
                 {"HW", rec.version3, sizeof rec.version3},     {"IRMC", rec.version4, sizeof rec.version4}};
    for (const auto &t : texts)
        QT_FUZZ_CHECK("irmc_info", std::memchr(t.field, 0, t.room) != nullptr, std::string(t.name) + " not terminated");
}

}  // namespace

QT_FUZZ_TARGET(irmc_info) {
    if (size < 1 || size > 65536) return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const int len = static_cast<int>(size - 1);
    checkDevInfo(text, len, size);

    const int room = 1 + data[0] % 40;
    McInfoLog *log = McInfo_new(room);
    MemBuf *buf = MemBuf_new(64, 0);
    MemBuf_ctrlDoubleExpand(buf, 1);
    AbsFile *f = MemBuf_file(buf);
    if (len > 0) f->write(f, text, len);
    f->seek(f, 0, ABSFILE_SEEK_SET);
    QT_FUZZ_CHECK("irmc_info", log && buf, "no memory");
    const int r = McInfo_dec(log, buf);
    QT_FUZZ_CHECK("irmc_info", r == 0 || r == HK_ERR_MALFORMED, std::to_string(r));
    if (r == 0) {
        QT_FUZZ_CHECK("irmc_info", (log->levels & ~(MC_LEVEL_2 | MC_LEVEL_3 | MC_LEVEL_4)) == 0,
                      "levels " + std::to_string(log->levels));
        QT_FUZZ_CHECK("irmc_info", (log->anchor & ~(MC_ANCHOR_CC | MC_ANCHOR_TS)) == 0,
                      "anchor " + std::to_string(log->anchor));
        QT_FUZZ_CHECK("irmc_info", log->fieldCount >= 0 && log->fieldCount <= log->fieldMax && log->fieldMax == room,
                      std::to_string(log->fieldCount) + " fields in " + std::to_string(room));
        for (int i = 0; i < log->fieldCount; ++i) {
            const McInfoField &fd = log->fields[i];
            QT_FUZZ_CHECK("irmc_info", fd.type >= 0 && fd.type <= 12, "type " + std::to_string(fd.type));
            for (int k = 0; k < MC_FIELD_LENGTHS; ++k)
                QT_FUZZ_CHECK("irmc_info", fd.len[k] >= -1, "length " + std::to_string(fd.len[k]));
        }
    }
    for (const char *key : {"L3WI", "SAT", "IEL", "Total-Records", "X-IRMC-FIELDS"}) {
        char value[16];
        std::memset(value, 0x5A, sizeof value);
        f->seek(f, 0, ABSFILE_SEEK_SET);
        const int n = McInfo_find(buf, key, value, 8);
        QT_FUZZ_CHECK("irmc_info", n >= 0 || n == HK_ERR_NOT_FOUND, std::string(key) + ": " + std::to_string(n));
        QT_FUZZ_CHECK("irmc_info", value[8] == 0x5A, std::string(key) + ": wrote past the room");
        if (n >= 0)
            QT_FUZZ_CHECK("irmc_info", std::memchr(value, 0, 8) != nullptr, std::string(key) + " not terminated");
    }
    MemBuf_delete(buf);
    McInfo_delete(log);
    return 0;
}
