// AT phonebook store: one phonebook storage of the phone (the SIM "SM" or
// the phone's own "ME") as a record store of vCards indexed by location:
// listing across host calls, reading, writing, inserting and removing one
// entry, the profile with the phone's field lengths, the fill state and the
// abort of a running listing. Every operation takes the link turn first;
// the AT commands are the phonebook terminal's.
#pragma once

#include "abspim.h"
#include "hubkit/at_te.h"
#include "itf_mng_item.h"
#include "te/pb_te_3.h"

enum {
    PB_STORE_OPT_ABORT = 20001  // setOpt: abort the running (or the next) listing
};

class OthPb3 : public ItfMngItem, public AbsPim {
public:
    // storage: 1 SIM ("SM"), 2 phone memory ("ME"). Uses te, which the
    // caller owns.
    OthPb3(ItfMng *mng, AtTe *at, PbTe3 *te, int storage);
    // Makes and owns its own terminal on at.
    OthPb3(ItfMng *mng, AtTe *at, int storage);
    ~OthPb3() override;

    // Link turn: the terminal's character set and the store's storage are
    // selected again.
    int activate() override;

    // One vCard of the entry (N, TEL and EMAIL, also when empty) at the
    // file's position. 0, or the codec's or file's failure.
    virtual int entryToVcard(const PbEntry *entry, AbsFile *out);
    // The first N (as one display text), TEL and EMAIL of the vCard in the
    // file (read from its start) into entry (cleared first), as the codec
    // reads them: folded lines joined, the escapes of a 3.0 card undone,
    // quoted-printable and character sets decoded; each text cut between
    // characters to its field. Only the first VCARD_MAX_PROPS properties
    // that the codec makes records of (N, TEL, EMAIL, ADR, ORG, TITLE,
    // BDAY, NOTE) are looked at. A card the codec cannot read gives an
    // entry with empty texts; never fails.
    virtual int vcardToEntry(AbsFile *in, PbEntry *entry);

    int listById(int *index, AbsFile *rec, int first) override;
    int readById(int index, AbsFile *rec) override;
    int writeById(int index, AbsFile *src) override;
    int insertById(int *index, AbsFile *src) override;
    int removeById(int index) override;
    int getProf(AbsFile *prof) override;
    int getInfo(void *unused, int *capacity, int *used, int *free_, int *firstIndex, int *lastIndex,
                int *reserved) override;
    int setOpt(int opt, void *arg, void *arg3) override;

    PbTe3 *getTe() const { return te; }
    int storageCode() const { return storage; }
    int isListing() const { return listing; }

protected:
    // The profile's fixed opening, up to and with "[FieldList]": 0, or the
    // file's failure.
    static int writeProfileHead(AbsFile *prof);
    // One text of the profile, whole: 0, or the file's failure.
    static int writeProfileText(AbsFile *prof, const char *text);

    AtTe *at;
    PbTe3 *te;
    int ownsTe;
    int storage;
    int listing;
};
