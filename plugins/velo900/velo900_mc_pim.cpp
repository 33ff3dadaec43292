// The family's IrMC phonebook.
#include "velo900_mc_pim.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "hubkit/str_buf.h"
#include "hubkit/vcard.h"
#include "velo900_pb_item.h"
#include "velo_mcclt.h"

namespace {

constexpr int kNoLevel = HK_ERR_DEVICE_UNSUPPORTED;
constexpr int kNotANumber = HK_ERR_MALFORMED;

const char kCustom[] = "\r\nX-VELORAN-CUSTOM;";
constexpr int kCustomHead = 22;  // removed after the line break
constexpr int kNoteLen = 4;

const char *const kProfile[] = {
    "[Base]\r\n",
    "OpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\n",
    "SyncSupp=true\r\n",
    "AnchorType=CC\r\n",
    "\r\n",
    "[FieldList]\r\n",
    "(N)(102|51|51)(ANSUNC)=\r\n",
    "(O)(51)(ANSUNC)=\r\n",
    "(L)(51)(ANSUNC)=\r\n",
    "(TPV)(60)(ANSUNC)=\r\n",
    "(TWV)(60)(ANSUNC)=\r\n",
    "(TPF)(60)(ANSUNC)=\r\n",
    "(TPP)(60)(ANSUNC)=\r\n",
    "(TPC)(60)(ANSUNC)=\r\n",
    "(THV)(60)(ANSUNC)=\r\n",
    "(TPV)(60)(ANSUNC)=\r\n",
    "(EP)(50)(ANSUNC)=\r\n",
    "(EW)(50)(ANSUNC)=\r\n",
    "(AP)(325|0|0|151|51|51|21|51)(ANSUNC)=\r\n",
    "(M)(151)(ANSUNC)=\r\n",
    "(M)(61)(ANSUNC)=\r\n",
    "(M)(61)(ANSUNC)=\r\n",
    "(M)(61)(ANSUNC)=\r\n",
    "(M)(61)(ANSUNC)=\r\n",
};

// A memory file over a zeroed buffer of its own.
struct RecordFile {
    RecordFile() : bytes(new (std::nothrow) char[VELO900_MC_PIM_RECORD + 1]()) {
        if (bytes) file = AbsFileMem_new(bytes.get(), VELO900_MC_PIM_RECORD);
    }
    ~RecordFile() { AbsFileMem_delete(file); }
    AbsFile *f() { return AbsFileMem_file(file); }
    std::unique_ptr<char[]> bytes;
    AbsFileMem *file = nullptr;
};

}  // namespace

Velo900McPim::Velo900McPim(ItfMng *mng, PhoneLink *link, int st)
    : McPim3(mng, link && link->obxLink() ? link->obxLink()->getSocket() : nullptr, 1,
             link && link->obxLink() ? link->obxLink()->rxSize() : 0,
             link && link->obxLink() ? link->obxLink()->txSize() : 0, st),
      phoneLink(link) {
    setSource("velo900_mc_pim");
}

int Velo900McPim::activate() {
    const int r = phoneLink ? phoneLink->toObex() : HK_ERR_BAD_ARG;
    if (r < 0) return trace(76, r);
    return McPim3::activate();
}

int Velo900McPim::deactivate() {
    // An IrMC connection whose link was switched back to AT mode meanwhile
    // (by the device information, which takes no turn) is gone already.
    if (isConnected() && phoneLink && phoneLink->getMode() != PHONE_LINK_OBEX) {
        forgetConnection();
        return 0;
    }
    return McPim3::deactivate();
}

int Velo900McPim::loadInfoLog(int force) {
    if (infoIsLoaded() && !force) return 0;
    clearInfoLog();
    const int r = VeloMcClt_getInfoLog(irmc(), storeNo(), infoText());
    if (r < 0) return trace(246, r);
    return decodeInfoLog(252);
}

int Velo900McPim::begin(int execLine, int levels, int levelLine) {
    const int r = exec();
    if (r < 0) return trace(execLine, r);
    const int s = resync();
    if (s < 0) return s;
    if (!hasLevels(levels)) return trace(levelLine, kNoLevel);
    return 0;
}

void Velo900McPim::customToNote(char *text, int len) {
    const int headLen = static_cast<int>(sizeof kCustom - 1);
    for (int i = 0; i + headLen <= len;) {
        if (std::memcmp(text + i, kCustom, static_cast<size_t>(headLen)) != 0) {
            ++i;
            continue;
        }
        // The line break stays; 22 characters after it go and the next
        // four become "NOTE".
        const int from = i + 2;
        if (from + kCustomHead + kNoteLen > len) break;
        std::memmove(text + from, text + from + kCustomHead, static_cast<size_t>(len - from - kCustomHead));
        len -= kCustomHead;
        text[len] = '\0';
        std::memcpy(text + from, "NOTE", kNoteLen);
        i = from;
    }
}

int Velo900McPim::list(StrBuf *luid, AbsFile *rec, int first) {
    int r = begin(87, MC_LEVEL_2 | MC_LEVEL_4, 91);
    if (r < 0) return r;
    RecordFile mem;
    if (!mem.file) return trace(130, HK_ERR_NO_MEMORY);
    r = VeloMcClt_read2(irmc(), storeNo(), nullptr, mem.f(), first);
    noteListingSession();
    if (r > 0) {
        char value[VELO900_MC_PIM_LUID];
        if (findVcardProp(mem.f(), "X-IRMC-LUID", value, sizeof value, VCARD_KIND_OTHER) < 0) {
            setListing(false);
            return trace(101, kNotANumber);
        }
        if (luid) StrBuf_appendChars(luid, value);
    }
    setListing(r > 0);
    if (r <= 0) return r;
    const long size = mem.f()->size(mem.f());
    char *text = mem.bytes.get();
    customToNote(text, static_cast<int>(size));
    const int len = static_cast<int>(std::strlen(text));
    const int w = rec->write(rec, text, len);
    if (w < 0) return trace(148, w);
    return r;
}

int Velo900McPim::writeCard(AbsFile *src, const char *luid, const char *cc, StrBuf *luidOut, StrBuf *out) {
    RecordFile mem;
    std::unique_ptr<Velo900PbItem> item(new (std::nothrow) Velo900PbItem());
    if (!mem.file || !item) return HK_ERR_NO_MEMORY;
    int r = item->fromVcard(src);
    if (r < 0) return trace(157, r);
    r = item->toVcard(mem.f());
    if (r < 0) return trace(159, r);
    mem.f()->seek(mem.f(), 0, ABSFILE_SEEK_SET);
    int newCc = 0;
    if (luid) {
        Stdout_printf("in function write\n");
        r = VeloMcClt_write4(irmc(), storeNo(), luid, counterOf(cc), mem.f(), &newCc, out);
    } else {
        r = VeloMcClt_insert4(irmc(), storeNo(), mem.f(), luidOut, &newCc, out);
    }
    if (r < 0) return trace(168, r);
    appendCounter(out, newCc);
    return r;
}

int Velo900McPim::insert(AbsFile *src, StrBuf *luid, StrBuf *cc) {
    const int r = begin(378, MC_LEVEL_4, 382);
    return r < 0 ? r : writeCard(src, nullptr, nullptr, luid, cc);
}

int Velo900McPim::write(const char *luid, const char *cc, AbsFile *src, StrBuf *result) {
    const int r = begin(327, MC_LEVEL_4, 331);
    return r < 0 ? r : writeCard(src, luid ? luid : "", cc, nullptr, result);
}

int Velo900McPim::remove(const char *luid, const char *cc, StrBuf *result) {
    int r = begin(279, MC_LEVEL_4, 283);
    if (r < 0) return r;
    int newCc = 0;
    r = VeloMcClt_clear4(irmc(), storeNo(), luid, counterOf(cc), 1, &newCc, result);
    if (r < 0) return trace(188, r);
    appendCounter(result, newCc);
    return r;
}

int Velo900McPim::getChgLog(const char *cc, MemBuf **log) {
    if (log) *log = nullptr;
    const int r = begin(179, MC_LEVEL_4, 183);
    return r < 0 ? r : fetchChgLog(cc, log, VeloMcClt_getChgLog, 190, 191);
}

int Velo900McPim::getNewCc(int *cc) {
    const int r = begin(205, MC_LEVEL_4, 209);
    return r < 0 ? r : fetchNewCc(cc, VeloMcClt_getCurCc);
}

int Velo900McPim::getProf(AbsFile *prof) {
    for (const char *line : kProfile) {
        prof->printf(prof, "%s", line);
        Stdout_printf("%s", line);
    }
    return 0;
}
