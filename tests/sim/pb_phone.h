// Phonebook service model for the phone simulator: storages ("SM", "ME",
// ...) with their index ranges and field lengths, and the commands +CPBS
// (read, set, test), +CPBR (test, one index, a range) and +CPBW (write at an
// index, write at the first free index, delete by a write without fields),
// answering as 3GPP TS 27.007 phones do.
//
// Entry texts are kept as UTF-8 and travel in the character set selected
// with +CSCS (the simulator's PhoneState::charset): "UCS2" as hexadecimal
// text of the UCS-2 units (high byte first, four digits a unit), "UTF8" as
// hexadecimal text of the UTF-8 bytes, every other set ("GSM", "IRA",
// "UTF-8", "8859-1") as the bytes unchanged. The codec here is the model's
// own, independent of the base library's.
//
// Refusals are answered "+CME ERROR: n" with the numbers of TS 27.007
// (3 not allowed, 20 memory full, 21 invalid index, 22 not found, 24 text
// too long, 25 invalid characters, 26 dial string too long); link faults
// come from the PhoneSim itself (silence, closing, chunked delivery).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "phone_sim.h"

namespace qt_sim {

struct PbRecord {
    std::string number;
    int type = 129;
    std::string name;   // UTF-8
    std::string email;  // UTF-8, "" when none
};

// A record with the number type its number implies (145 with a leading
// "+", else 129).
PbRecord pbRecord(const std::string &number, const std::string &name, const std::string &email = std::string());

struct PbStorage {
    int first = 1;
    int last = 250;
    int numberLength = 40;
    int textLength = 18;
    int emailLength = -1;  // -1: the storage has no e-mail field
    std::map<int, PbRecord> entries;
};

class PbPhone {
public:
    // Installs the phonebook handlers on sim (replacing earlier ones) with
    // the storages "SM" (1-250) and "ME" (1-500, with e-mail), "SM" selected.
    explicit PbPhone(PhoneSim &sim);
    PbPhone(const PbPhone &) = delete;
    PbPhone &operator=(const PbPhone &) = delete;

    // A storage by name (made when missing).
    PbStorage &storage(const std::string &name);
    PbStorage &selected() { return storage(selected_); }
    const std::string &selectedName() const { return selected_; }
    void select(const std::string &name) { selected_ = name; }

    // ---- answer shapes ---------------------------------------------------
    // "+CPBS?" answers without the used and total counts.
    bool countsInStorageAnswer = true;
    // Replaces the whole "+CPBR=?" information line when not empty.
    std::string rangeLineOverride;
    // Writes the lines of a "+CPBR" read of one stored entry; the default
    // writes +CPBR: index,"number",type,"text"[,"email"].
    std::function<std::string(PbPhone &, int index, const PbRecord &)> lineFormat;
    // A read of one empty location: 0 answers OK without a line (TS 27.007),
    // n answers "+CME ERROR: n" (22 on many phones).
    int emptyReadCme = 0;
    // A range read without any entry: as above.
    int emptyRangeCme = 0;
    // Commands refused by key ("+CPBW=", "+CPBR=?", ...) with this +CME.
    std::map<std::string, int> refuse;

    // ---- observation -------------------------------------------------
    // The texts of the last +CPBW as they arrived on the link.
    std::string lastWireName;
    std::string lastWireEmail;

    // ---- the model's codec (public for tests) ---------------------------
    // Text as it travels in the character set cs (names as +CSCS gives).
    static std::string toWire(const std::string &utf8, const std::string &cs);
    // Back to UTF-8; false for a text that is not valid in the set.
    static bool fromWire(const std::string &wire, const std::string &cs, std::string &utf8);
    // The default information line of one entry in the set cs.
    static std::string entryLine(int index, const PbRecord &r, const std::string &cs);

private:
    Reply handleSelect(PhoneSim &p, const AtCommand &c);
    Reply handleRead(PhoneSim &p, const AtCommand &c);
    Reply handleWrite(PhoneSim &p, const AtCommand &c);
    bool refused(const std::string &key, Reply &r) const;

    PhoneSim &sim_;
    std::map<std::string, PbStorage> storages_;
    std::vector<std::string> order_;
    std::string selected_ = "SM";
};

}  // namespace qt_sim
