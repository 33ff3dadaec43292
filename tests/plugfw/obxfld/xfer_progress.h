// The host's progress object of a folder transfer: counts the chunks moved
// and asks to stop after a number of them.
#pragma once

#include <vector>

#include "absfld.h"

namespace qt_test {

struct Progress {
    XferProgress table{};
    std::vector<int> chunks;
    int abortAfter = -1;  // isAborted answers 1 once this many chunks moved
    int questions = 0;
    Progress() {
        table.onProgress = [](XferProgress *x, int n) { of(x)->chunks.push_back(n); };
        table.isAborted = [](XferProgress *x) {
            Progress *p = of(x);
            ++p->questions;
            return p->abortAfter >= 0 && static_cast<int>(p->chunks.size()) >= p->abortAfter ? 1 : 0;
        };
    }
    static Progress *of(XferProgress *x) { return reinterpret_cast<Progress *>(x); }
};

}  // namespace qt_test
