// Phonebook AT terminal: the phonebook commands (+CSCS, +CPBS, +CPBR, +CPBW)
// for one phonebook store over the phone's AT terminal. It chooses the
// character set in which entry texts travel, reads and selects the storage,
// reads the index range and field lengths, lists the entries in batches of
// ten indexes, reads, writes, inserts and deletes one entry, and turns each
// "+CPBR:" answer line into a PbEntry.
//
// A command object, not a service: it takes no link turn itself (its owner,
// the phonebook store, does that before every call).
//
// Override points: init and write are virtual, and the other operations
// reach them through the virtual table (insert and remove write through
// write), so a family terminal that replaces init (to prepare its link
// first) or write changes them everywhere. The state is kept inside; the
// all-ASCII GSM rule is private and switched with PbTe3_setAsciiGsm.
//
// Results: 0 or positive on success, negative codes on failure: the AT
// terminal's (HK_ERR_REFUSED refused, the +CME number being the terminal's
// error detail; HK_ERR_TIMEOUT time-out; HK_ERR_LINK_CLOSED link closed),
// HK_ERR_MALFORMED an answer or entry line that does not parse,
// HK_ERR_BAD_RANGE an index range of "+CPBR=?" that does not parse,
// HK_ERR_BAD_ARG a missing argument, HK_ERR_NOT_SUPPORTED an unknown option.
#pragma once

#include "hubkit/at_te.h"

// One phonebook entry: three terminated texts. Every fill zeroes it first.
struct PbEntry {
    char name[128];   // the entry's text, UTF-8
    char number[80];  // the dialling number as the phone gives it, with
                      // a leading "+" when its type is international
    char email[256];  // the e-mail address, UTF-8 ("" when none)
};

// Character sets of the phone link (the codes of GsmUtil_csToStr).
enum { PB_CS_GSM = 0, PB_CS_UCS2 = 1, PB_CS_UTF8 = 2 };

enum {
    PB_OPT_ABORT = 20001,  // setOpt: end the running (or the next) listing
    PB_BATCH_SIZE = 10     // indexes asked for per listing command
};

class PbTe3 {
public:
    explicit PbTe3(AtTe *at);
    PbTe3(const PbTe3 &) = delete;
    PbTe3 &operator=(const PbTe3 &) = delete;

    // Override point. Chooses the character set from "+CSCS=?" (UTF-8, then
    // UTF8 with hexadecimal texts, then UCS2, else GSM) and selects it. 0, or a
    // link fault; a refusal leaves the set last recorded and gives 0.
    virtual int init();
    // "+CPBS?": storage code (must be given), used and total locations (may be
    // null; -1 when the phone gives none). 0, HK_ERR_MALFORMED or an error.
    int getStorage(int *storage, int *used, int *total);
    // "+CPBS=\"name\"" with the storage's name; the command's result.
    int selectStorage(int storage);
    // "+CPBR=?": index range and field lengths; every output may be null
    // (set to 0 first, the e-mail length to -1). Note the order: the last
    // index comes first. 0, HK_ERR_BAD_RANGE (unreadable range) or an error.
    int queryRange(int *lastIndex, int *firstIndex, int *numberLength, int *textLength,
                   int *emailLength);
    // The next entry of a listing: 1 with the entry and its index, 0 at the
    // end, or an error. A nonzero first starts a new listing.
    int list(int *index, PbEntry *entry, int first);
    // One location: 1 with the entry, 0 for an empty location, or an error.
    int read(int index, PbEntry *entry);
    // Override point. "+CPBW": writes the entry at index (below 0: the phone
    // chooses); an entry with empty name and number deletes the location. The
    // command's result (0 or more when the phone answered OK), or an error.
    virtual int write(int index, const PbEntry *entry);
    // write with index -1; the new location is not read back.
    int insert(const PbEntry *entry);
    // Deletes the location when it holds an entry, also one whose line does
    // not parse: 0 when it is empty (only the read is sent), else the delete
    // command's result, or an error.
    int remove(int index);
    // One "+CPBR:" line (the first six characters are not compared): 0 with the
    // entry (and the index when given), HK_ERR_MALFORMED when it is not an
    // entry. The number and its type may be empty; the e-mail address is the
    // quoted text after the entry's text, unless that is a date, a time or a
    // number.
    int parseEntry(const char *line, int length, int *index, PbEntry *entry);
    // Option PB_OPT_ABORT records an abort request (0); others give
    // HK_ERR_NOT_SUPPORTED.
    int setOpt(int option, int arg1, int arg2);
    virtual ~PbTe3();

    // Whether the all-ASCII GSM rule of write is on.
    int isAsciiGsm() const { return asciiGsm; }
    friend void PbTe3_setAsciiGsm(PbTe3 *te, int on);

protected:
    // ---- state (in this order) ----------------------------------------
    AtTe *at;             // the phone's AT terminal, not owned
    int charset;          // character set in force on the link
    int firstIndex;       // first index of the storage (listing)
    int lastIndex;        // last index of the storage (listing)
    int batchEnd;         // one past the last index asked for so far
    int usedCount;        // used locations from "+CPBS?", -1 when not given
    int totalCount;       // total locations from "+CPBS?", -1 when not given
    int listedCount;      // entries handed out by the running listing
    int hexUtf8;          // UTF-8 texts travel as hexadecimal text
    int batchSize;        // indexes per listing command
private:
    int asciiGsm;         // all-ASCII entries are written in the GSM set;
                          // switched only through PbTe3_setAsciiGsm
protected:
    int savedCharset;     // set to return to after such a write
    int abortRequested;   // set by setOpt PB_OPT_ABORT

    // Before another command is sent: reads the rest of a listing batch, or
    // of an answer that timed out while lines still came, that is pending
    // on the link, so its lines are not taken as the new command's answer;
    // the listing asks again for the indexes after the last entry it handed
    // out. 0, or a link fault.
    int settle();
    // Reads answer lines up to the first entry line: 1 with it, 0 when the
    // command's final result came first, or an error; HK_ERR_TIMEOUT when
    // neither came within the AT terminal's time-out, whatever other lines
    // arrived.
    int readLines(int *index, PbEntry *entry);
    // Sends "+CPBR=from,to" for the running listing.
    int sendBatch(int from, int to);
    // The +CSCS name of a code as this terminal selects it.
    const char *charsetName(int code) const;

private:
    int nextStep(int *index, PbEntry *entry);

    int listing_ = 0;       // a listing runs (its last step gave an entry)
    int batchPending_ = 0;  // the last batch's final result is unread
    int resumeBatch_ = 0;   // that batch was cut short by another command
    int nextIndex_ = 0;     // one past the index of the last entry handed out
    int unreadEntry_ = 0;   // the last readLines skipped a "+CPBR:" line that
                            // did not parse
    int answerPending_ = 0; // a read timed out while the phone still sent
                            // lines: the rest of its answer is unread
};

// Switches the all-ASCII GSM rule of write on (nonzero) or off.
void PbTe3_setAsciiGsm(PbTe3 *te, int on);

// ---- pure codecs of entry texts (used by PbTe3, open for tests) ---------

// Decodes a text as it travels in charset (hexUtf8 for code 2) into out
// (size bytes with the terminating zero; UTF-8 is never cut inside a
// character). In UCS2, hexadecimal text of printable 8-bit bytes (trailing
// zero bytes dropped) that does not read as a name in UCS-2 (a length that
// is no multiple of four digits, or a unit outside kana and the CJK
// ideographs) is taken as that 8-bit text. In GSM, a 7-bit text with
// control codes is read by the GSM default alphabet; other texts are
// copied. 0, or HK_ERR_MALFORMED for hexadecimal text that does not parse.
int PbTe3_decodeText(const char *text, int charset, int hexUtf8, char *out, int size);
// Encodes a UTF-8 text for the link in charset into out (size bytes with
// the terminating zero). In GSM a text that is not plain ASCII is written
// in the GSM default alphabet with its extension table (a character it
// lacks as "?"). Texts that travel as bytes have the bytes that would break
// the command's quoted string (double quote, backslash, control codes, the
// code 0 of "@") written as \hh escapes. The length, or HK_ERR_BAD_ARG when the
// result does not fit (out is then empty).
int PbTe3_encodeText(const char *text, int charset, int hexUtf8, char *out, int size);
// One "+CPBR:" line as parseEntry reads it, with the entry texts in charset
// (hexUtf8 for code 2): 0 with the entry, HK_ERR_MALFORMED when it is not an
// entry, HK_ERR_BAD_ARG without an entry record.
int PbTe3_parseEntry(const char *line, int length, int charset, int hexUtf8, int *index,
                     PbEntry *entry);
