// The family's contact item: the phone's fields and lengths, a second voice
// number, a note with up to four custom texts over which several note
// properties are spread, and the phone's own vCard lines: the telephone
// parameters rewritten, the note as a "NOTE" line and the custom texts as
// "X-VELORAN-CUSTOM" lines after the codec's properties.
#pragma once

#include <string>

#include "pb_item.h"

enum {
    VELO900_CUSTOMS = 4,
    VELO900_NOTE_SIZE = 455,
    VELO900_CUSTOM_SIZE = 185,
    VELO900_PHONE_SIZE = 62,
    VELO900_MAIL_SIZE = 50,
    VELO900_TEXT_SIZE = 155,
    VELO900_VCARD_SIZE = 10240,  // the encoded vCard with the phone's lines
    VELO900_LINE_SIZE = 1024     // one appended line with its CR LF
};

class Velo900PbItem : public PbItem {
public:
    Velo900PbItem();
    ~Velo900PbItem() override;

    void clear() override;
    // The vCard from the file's position: 0, or the codec's failure.
    int fromVcard(AbsFile *in) override;
    // The phone's vCard at the file's position: 0, or a failure (the
    // encoded text does not fit its VELO900_VCARD_SIZE bytes, or the file's
    // write fails); nothing is written then.
    int toVcard(AbsFile *out) override;
    void dump() override;
    void allocBuffers() override;
    int decodePhone(const VcardProp *rec) override;
    VcardProp *encodePhones(VcardProp *next) override;

    // One "M" record: into the note or the next custom text.
    virtual int splitNote(const VcardProp *rec);
    // The phone's rewrites of the codec's text, on its property lines only
    // (never on a line that continues a value), and its appended lines.
    virtual void postProcess(std::string &text);

    PbText voice;
    PbText customs[VELO900_CUSTOMS];
    int customCount = 0;
    int noteSwapped = 0;
};
