// Contact item: one contact as separate fields in the PC's ANSI code page,
// in buffers whose sizes are the phone's field lengths, and the conversions
// between those fields and the property records of the base library's vCard
// codec. Decoding a vCard into the fields and encoding them back cuts the
// vCard down to what the phone stores: a property without a field, and text
// beyond a field's size, do not come through.
//
// The base is abstract: a subclass allocates the field buffers it has (a
// field without a buffer does not exist for it), and supplies the top-level
// decode and encode and the decoding of telephone records. Decoders take one
// record and return 0; encoders take the next free record of the array being
// built and return the record after the last one they wrote. Property codes
// are compared ignoring case.
#pragma once

#include "hubkit/abs_file.h"
#include "hubkit/vcard.h"

// One text field: a buffer of size bytes with its terminating zero, or none.
struct PbText {
    char *text = nullptr;
    int size = 0;

    bool has() const { return text != nullptr; }
    bool empty() const { return !text || !text[0]; }
};

class PbItem {
public:
    PbItem();
    virtual ~PbItem();
    PbItem(const PbItem &) = delete;
    PbItem &operator=(const PbItem &) = delete;

    // Empties every allocated field over its whole size.
    virtual void clear();
    // Decodes a vCard from the file's position into the fields.
    virtual int fromVcard(AbsFile *in) = 0;
    // Encodes the fields into a vCard at the file's position.
    virtual int toVcard(AbsFile *out) = 0;
    // Debug trace of an address, one line per part.
    virtual void dumpAddress(const X520Addr *parts);
    // Debug trace of the fields; empty here.
    virtual void dump() {}
    // Allocates the field buffers (the subclass's).
    virtual void allocBuffers() = 0;

    // "N" into nameParts.
    virtual int decodeName(const VcardProp *rec);
    // "O" into orgText: the organisation's parts joined by single blanks.
    virtual int decodeOrg(const VcardProp *rec);
    // "AP", "AW" or "AH" into its address field.
    virtual int decodeAddress(const VcardProp *rec);
    // A structured address value into parts.
    virtual int decodeAddressParts(const VcardProp *rec, X520Addr *parts);
    // A telephone record into its field (the subclass's).
    virtual int decodePhone(const VcardProp *rec) = 0;
    // A telephone record without a field: kept nowhere.
    virtual int addCustom(const VcardProp *rec);
    // "EP", "EH" or "EW" into its field.
    virtual int decodeEmail(const VcardProp *rec);
    // Any other record: ignored.
    virtual int decodeOther(const VcardProp *rec);

    // Telephone fields: "TPM", "TPC" (preferred), "THV", "TWV", "TPV", "TPP",
    // "TPF", each when not empty.
    virtual VcardProp *encodePhones(VcardProp *next);
    // nameParts as one "N" record when any part is not empty.
    virtual VcardProp *encodeName(VcardProp *next);
    // "EP", "EW", "EH", each when not empty.
    virtual VcardProp *encodeEmails(VcardProp *next);
    // apParts as "AP", ahParts as "AH", awParts as "AW".
    virtual VcardProp *encodeAddresses(VcardProp *next);
    // One address as a record of code when any of its parts is not empty.
    virtual VcardProp *encodeAddress(const X520Addr *parts, const char *code, VcardProp *next);
    // orgText as one "O" record when not empty.
    virtual VcardProp *encodeOrg(VcardProp *next);
    // Called after the last encoder: writes nothing.
    virtual VcardProp *endHook(VcardProp *next);

protected:
    // Allocates a text field of size bytes (zeroed); an allocation that
    // fails leaves the field without a buffer.
    static void allocText(PbText &field, int size);
    static void allocName(VcardName *&field);
    static void allocAddr(X520Addr *&field);
    // A record of code whose value is the ANSI text converted to UTF-8, or
    // copied unchanged; the record is zeroed first.
    static void putConverted(VcardProp *rec, const char *code, const char *ansi);
    static void putCopied(VcardProp *rec, const char *code, const char *text);
    // The UTF-8 text converted into a field.
    static void takeConverted(PbText &field, const char *utf8);
    // The text copied unchanged into a field, cut to its size.
    static void takeCopied(PbText &field, const char *text);
    // The UTF-8 text copied unchanged into a field, cut to its size between
    // characters.
    static void takeCopiedUtf8(PbText &field, const char *utf8);

public:
    // The fields, read and filled by the item's users as well.
    VcardName *nameParts = nullptr;
    PbText orgText, lText, bText, note;
    PbText tpc, thv, twv, tpf, tpv, tpp, tpm;
    PbText ep, ew, eh;
    X520Addr *apParts = nullptr, *ahParts = nullptr, *awParts = nullptr;
    // Flags of the codec's encoding (Vcard_encx).
    int encodeFlag = 0;

private:
    PbText *emailField(const char *code);
    X520Addr *addressField(const char *code);
};
