// AT phonebook store.
#include "other/oth_pb_3.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "hubkit/vcard.h"

namespace {

const char kSource[] = "other/oth_pb_3";

int failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

int writeText(AbsFile *f, const char *text) {
    const int n = static_cast<int>(std::strlen(text));
    const int r = f->write(f, text, n);
    if (r < 0) return r;
    return r == n ? 0 : HK_ERR_IO;
}

}  // namespace

OthPb3::OthPb3(ItfMng *mng, AtTe *atTe, PbTe3 *pbTe, int storageCode)
    : ItfMngItem(mng), AbsPim(), at(atTe), te(pbTe), ownsTe(0), storage(storageCode), listing(0) {}

OthPb3::OthPb3(ItfMng *mng, AtTe *atTe, int storageCode)
    : ItfMngItem(mng),
      AbsPim(),
      at(atTe),
      te(new (std::nothrow) PbTe3(atTe)),
      ownsTe(1),
      storage(storageCode),
      listing(0) {}

OthPb3::~OthPb3() {
    if (ownsTe) delete te;
    te = nullptr;
}

int OthPb3::activate() {
    // A store whose terminal could not be made never gets the link.
    if (!te) return HK_ERR_NO_MEMORY;
    int rc = te->init();
    if (rc < 0) return rc;
    rc = te->selectStorage(storage);
    if (rc < 0) return failed(225, rc);
    ItfMngItem::activate();
    return 0;
}

// ---- conversions -------------------------------------------------------------

int OthPb3::entryToVcard(const PbEntry *entry, AbsFile *out) {
    Vcard *vc = Vcard_new(out);
    if (!vc) return HK_ERR_BAD_ARG;
    VcardName name;
    std::memset(&name, 0, sizeof name);
    StrUtil_strxfrm(name.family, entry->name, sizeof entry->name);
    Vcard_begin(vc);
    Vcard_addName(vc, &name);
    Vcard_addTel(vc, 0, entry->number);
    Vcard_addMail(vc, 0, entry->email);
    const int rc = Vcard_end(vc);
    Vcard_delete(vc);
    return rc < 0 ? rc : 0;
}

// Copies a UTF-8 text into a field of size bytes, cut between characters.
static void copyField(char *field, int size, const char *utf8) {
    int n = StrUtil_strxfrm(field, utf8, size);
    if (n == static_cast<int>(std::strlen(utf8))) return;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    field[n] = '\0';
}

int OthPb3::vcardToEntry(AbsFile *in, PbEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    if (!in || !in->seek) return 0;
    in->seek(in, 0, ABSFILE_SEEK_SET);
    // The codec's reading of the whole card: unfolded, unescaped (3.0) and
    // decoded, as every other reader of a host's card takes it. A card it
    // cannot read (no BEGIN:VCARD, or cut before END:VCARD) gives nothing.
    std::unique_ptr<VcardProp[]> props(new (std::nothrow) VcardProp[VCARD_MAX_PROPS]);
    if (!props) return 0;
    const int n = Vcard_dec(in, props.get(), VCARD_MAX_PROPS);
    bool haveName = false, haveTel = false, haveMail = false;
    for (int i = 0; i < n; ++i) {
        const VcardProp &p = props[i];
        if (!haveName && !std::strcmp(p.name, "N")) {
            VcardName parts;
            VcardName_dec(&parts, p.value);
            VcardName_toStr(&parts, entry->name, sizeof entry->name);
            haveName = true;
        } else if (!haveTel && p.name[0] == 'T') {
            copyField(entry->number, sizeof entry->number, p.value);
            haveTel = true;
        } else if (!haveMail && p.name[0] == 'E') {
            copyField(entry->email, sizeof entry->email, p.value);
            haveMail = true;
        }
    }
    return 0;
}

// ---- host operations ---------------------------------------------------------

int OthPb3::listById(int *index, AbsFile *rec, int first) {
    int rc = exec();
    if (rc < 0) return failed(104, rc);
    if (!rec || !rec->write) return failed(105, HK_ERR_BAD_ARG);
    PbEntry entry;
    rc = te->list(index, &entry, first);
    listing = rc == 1 ? 1 : 0;
    if (rc < 0) return failed(86, rc);
    if (rc == 0) return 0;
    rc = entryToVcard(&entry, rec);
    if (rc < 0) return failed(112, rc);
    return 1;
}

int OthPb3::readById(int index, AbsFile *rec) {
    int rc = exec();
    if (rc < 0) return failed(118, rc);
    if (!rec || !rec->write) return failed(119, HK_ERR_BAD_ARG);
    PbEntry entry;
    rc = te->read(index, &entry);
    if (rc <= 0) return rc;
    rc = entryToVcard(&entry, rec);
    if (rc < 0) return failed(124, rc);
    AbsFile_dbgOut(rec);
    return 1;
}

// An entry that has neither a name nor a number would go to the phone as
// the delete form of +CPBW: a vCard that gives neither (unreadable, or with
// only properties the phonebook cannot keep) must not wipe a location.
static bool isEmptyEntry(const PbEntry &e) { return !e.name[0] && !e.number[0]; }

int OthPb3::writeById(int index, AbsFile *src) {
    int rc = exec();
    if (rc < 0) return failed(136, rc);
    PbEntry entry;
    vcardToEntry(src, &entry);
    if (isEmptyEntry(entry)) return failed(139, HK_ERR_BAD_ARG);
    rc = te->write(index, &entry);
    if (rc < 0) return failed(129, rc);
    return rc;
}

int OthPb3::insertById(int *index, AbsFile *src) {
    int rc = exec();
    if (index) *index = -1;
    if (rc < 0) return failed(148, rc);
    PbEntry entry;
    vcardToEntry(src, &entry);
    if (isEmptyEntry(entry)) return failed(151, HK_ERR_BAD_ARG);
    rc = te->insert(&entry);
    if (rc < 0) return failed(147, rc);
    return rc;
}

int OthPb3::removeById(int index) {
    const int rc = exec();
    if (rc < 0) return failed(159, rc);
    return te->remove(index);
}

int OthPb3::writeProfileHead(AbsFile *prof) {
    const char *fixed[] = {"[Base]\r\n", "OpSupp=listById,readById,writeById,removeById\r\n", "\r\n", "\r\n",
                           "[FieldList]\r\n"};
    for (const char *text : fixed) {
        const int rc = writeText(prof, text);
        if (rc < 0) return rc;
    }
    return 0;
}

int OthPb3::writeProfileText(AbsFile *prof, const char *text) { return writeText(prof, text); }

int OthPb3::getProf(AbsFile *prof) {
    int rc = exec();
    if (rc < 0) return failed(177, rc);
    if (!prof || !prof->write) return failed(178, HK_ERR_BAD_ARG);
    int numberLength = 0, textLength = 0, emailLength = -1;
    rc = te->queryRange(nullptr, nullptr, &numberLength, &textLength, &emailLength);
    if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(176, rc);
    char line[64];
    if ((rc = writeProfileHead(prof)) < 0) return failed(183, rc);
    std::snprintf(line, sizeof line, "(N)(%d)(GSM)=\r\n", textLength < 0 ? 0 : textLength);
    if ((rc = writeText(prof, line)) < 0) return failed(185, rc);
    std::snprintf(line, sizeof line, "(TPV)(%d)(GSM)=\r\n", numberLength < 0 ? 0 : numberLength);
    if ((rc = writeText(prof, line)) < 0) return failed(187, rc);
    if (emailLength > 0) {
        std::snprintf(line, sizeof line, "(EP)(%d)(GSM)=\r\n", emailLength);
        if ((rc = writeText(prof, line)) < 0) return failed(190, rc);
    }
    return 0;
}

int OthPb3::getInfo(void *, int *capacity, int *used, int *free_, int *firstIndex, int *lastIndex,
                    int *reserved) {
    int rc = exec();
    if (rc < 0) return failed(198, rc);
    int code = 0, u = -1, cap = -1, first = 0, last = 0;
    rc = te->getStorage(&code, &u, &cap);
    if (rc < 0) return failed(201, rc);
    rc = te->queryRange(&last, &first, nullptr, nullptr, nullptr);
    if (rc < 0) return failed(203, rc);
    if (cap <= 0) cap = last - first + 1;
    if (capacity) *capacity = cap;
    if (used) *used = u;
    if (cap > 0 && u >= 0 && free_) *free_ = cap - u;
    if (firstIndex) *firstIndex = first;
    if (lastIndex) *lastIndex = last;
    if (reserved) *reserved = -1;
    return 0;
}

int OthPb3::setOpt(int opt, void *, void *) {
    const int rc = exec();
    if (rc < 0) return failed(216, rc);
    if (opt != PB_STORE_OPT_ABORT) return HK_ERR_NOT_SUPPORTED;
    te->setOpt(PB_OPT_ABORT, 0, 0);
    if (listing) return failed(243, HK_ERR_WRONG_STATE);
    return 0;
}
