// The family's contacts in the phone's own memory over IrMC: an IrMC record
// store on the phone link's OBEX socket that reaches the phone through the
// family's IrMC requests. Listing reads the phonebook as one stream (its
// owner's card skipped) and turns the phone's custom lines back into NOTE
// lines; contacts written pass the family contact item first; the profile
// is fixed. Activation switches the phone link to OBEX.
#pragma once

#include "mc_pim_3.h"
#include "phone_link.h"

enum { VELO900_MC_PIM_RECORD = 10240, VELO900_MC_PIM_LUID = 256 };

class Velo900McPim : public McPim3 {
public:
    Velo900McPim(ItfMng *mng, PhoneLink *link, int store);

    int activate() override;
    int deactivate() override;
    int loadInfoLog(int force) override;

    int list(StrBuf *luid, AbsFile *rec, int first) override;
    int insert(AbsFile *src, StrBuf *luid, StrBuf *cc) override;
    int write(const char *luid, const char *cc, AbsFile *src, StrBuf *result) override;
    int remove(const char *luid, const char *cc, StrBuf *result) override;
    int getChgLog(const char *cc, MemBuf **log) override;
    int getNewCc(int *cc) override;
    int getProf(AbsFile *prof) override;

    // The phone's custom lines of text turned into NOTE lines.
    static void customToNote(char *text, int len);

private:
    // The link turn and the level check of an operation (trace lines given).
    int begin(int execLine, int levels, int levelLine);
    // insert and write: the host's card through the family contact item.
    int writeCard(AbsFile *src, const char *luid, const char *cc, StrBuf *luidOut, StrBuf *out);

    PhoneLink *phoneLink;
};
