// Read-only views of the SMS and phonebook terminals' inner state for the
// tests' assertions. The tests change that state only through the
// terminals' operations and the phone simulator.
#pragma once

#include "te/pb_te_3.h"
#include "te/sms_te_3.h"

class SmsTeProbe : public SmsTe3 {
public:
    using SmsTe3::SmsTe3;
    int total() const { return SmsTe3::total; }
    int used() const { return SmsTe3::used; }
    int found() const { return SmsTe3::found; }
    int nextIndex() const { return SmsTe3::nextIndex; }
    int scanning() const { return SmsTe3::scanning; }
    int filter() const { return SmsTe3::filter; }
    int textMode() const { return SmsTe3::textMode; }
    int charset() const { return SmsTe3::charset; }
    int useIndexScan() const { return SmsTe3::useIndexScan; }
    int abortRequested() const { return SmsTe3::abortRequested; }
};

class PbTeProbe : public PbTe3 {
public:
    using PbTe3::PbTe3;
    const AtTe *at() const { return PbTe3::at; }
    int charset() const { return PbTe3::charset; }
    int firstIndex() const { return PbTe3::firstIndex; }
    int lastIndex() const { return PbTe3::lastIndex; }
    int batchEnd() const { return PbTe3::batchEnd; }
    int usedCount() const { return PbTe3::usedCount; }
    int totalCount() const { return PbTe3::totalCount; }
    int listedCount() const { return PbTe3::listedCount; }
    int hexUtf8() const { return PbTe3::hexUtf8; }
    int batchSize() const { return PbTe3::batchSize; }
    int asciiGsm() const { return PbTe3::isAsciiGsm(); }
    int savedCharset() const { return PbTe3::savedCharset; }
    int abortRequested() const { return PbTe3::abortRequested; }
};
