// The IrMC phonebook of the simulated phone (IrMC 1.1 levels 2 to 4): the
// whole store "telecom/pb.vcf" (an owner's card first when one is set, then
// every entry with its X-IRMC-LUID line), the info log
// "telecom/pb/info.log", entries by LUID "telecom/pb/luid/<LUID>.vcf" and by
// index "telecom/pb/<index>.vcf" (1 = the first entry; "new.vcf" inserts
// and answers the index as its body), the change counter
// "telecom/pb/luid/cc.log" and the change log since a counter
// "telecom/pb/luid/<cc>.log".
//
// Every change raises the counter by one and adds a change-log line
// "H:<cc>::<LUID>" (new entry), "M:<cc>::<LUID>" (changed) or
// "D:<cc>::<LUID>" (deleted). A PUT to a LUID answers the application
// parameters LUID (tag 1), new change counter (tag 2) and, when
// timeStamp is set, time stamp (tag 3). A maximum expected change counter
// (tag 0x11, the last one sent counts) below the counter the change would
// give is refused with Conflict. Emptying the whole store (a PUT without
// body to "telecom/pb.vcf") clears the log: a change log asked for since a
// counter from before is then the single line "*" (sync everything anew).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "obex_phone.h"

namespace qt_sim {

class IrmcStore final : public ObexObjectServer {
public:
    // Serves the phonebook of obex from now on (until destroyed).
    explicit IrmcStore(ObexPhone &obex);
    ~IrmcStore() override;

    std::string infoLog = "Total-Records:0\r\nMaximum-Records:500\r\nIEL:0x0A\r\nHD:YES\r\nSAT:YES\r\n"
                          "X-IRMC-FIELDS:\r\nN:20;20\r\nTEL;CELL:40\r\nTEL;HOME:40\r\nEMAIL:60\r\n";
    std::string ownerCard;        // first object of pb.vcf when not empty
    std::string timeStamp;        // sent as tag 3 when not empty
    std::string serial = "350000000000001";
    std::string ccLog;            // when not empty, served as cc.log instead
    std::string chgLogOverride;   // when not empty, served as every change log
    uint32_t chgLogDelayMs = 0;   // the change log is answered after this
    bool refuseWrites = false;    // every PUT is answered Forbidden

    // Adds an entry as the phone had it (no change-log line): its LUID.
    std::string add(const std::string &card);
    int changeCounter() const { return cc_; }
    int count() const { return static_cast<int>(entries_.size()); }
    bool has(const std::string &luid) const;
    std::string card(const std::string &luid) const;  // "" when absent
    // The maximum expected counters that writes carried, in order (0: none).
    std::vector<unsigned long> maxExpCcs;

    bool get(const std::string &name, const std::string &appParams, Answer &a) override;
    bool put(const std::string &name, const std::string &body, bool hasBody, const std::string &appParams,
             Answer &a) override;

private:
    struct Entry {
        std::string luid;
        std::string card;
    };
    std::string withLuid(const Entry &e) const;
    std::string changeLog(const std::string &since) const;
    int find(const std::string &luid) const;
    std::string appAnswer(const std::string &luid) const;
    void change(char kind, const std::string &luid);

    ObexPhone &obex_;
    std::vector<Entry> entries_;
    std::vector<std::pair<int, std::string>> log_;  // counter, line
    int cc_ = 0;
    int clearedAt_ = -1;  // counter when the store was last emptied
    int nextLuid_ = 1;
};

}  // namespace qt_sim
