// Seeded random mutation of good PDUs against Sms_decode, for a bounded
// time. Every input lies in a heap block of exactly its length, so the
// sanitizer build catches any read outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "hubkit/dax_vos.h"
#include "sms_check.h"
#include "sms_records.h"
#include "sms_test_util.h"

namespace {

const uint64_t kBudgetMs = 3000;
const long kMaxRuns = 5000000;

using Bytes = std::vector<unsigned char>;

void mutate(Bytes &b, std::mt19937 &rng, const std::vector<Bytes> &corpus) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    static const unsigned char kEdges[] = {0x00, 0x01, 0x05, 0x07, 0x08, 0x7F, 0x80, 0x8C, 0xA0, 0xFE, 0xFF};
    int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
        case 0:  // flip a bit
            if (!b.empty()) b[pick(b.size())] ^= static_cast<unsigned char>(1u << (rng() % 8));
            break;
        case 1:  // a random octet
            if (!b.empty()) b[pick(b.size())] = static_cast<unsigned char>(rng());
            break;
        case 2:  // a boundary value where lengths and types live
            if (!b.empty()) b[pick(std::min<size_t>(b.size(), 24))] = kEdges[pick(sizeof kEdges)];
            break;
        case 3:  // cut
            if (!b.empty()) b.resize(pick(b.size() + 1));
            break;
        case 4:  // insert
            b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), static_cast<unsigned char>(rng()));
            break;
        case 5:  // delete
            if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
            break;
        case 6: {  // splice the tail of another good PDU
            const Bytes &o = corpus[pick(corpus.size())];
            size_t at = pick(b.size() + 1), from = pick(o.size() + 1);
            b.resize(at);
            b.insert(b.end(), o.begin() + static_cast<long>(from), o.end());
            break;
        }
        default:  // grow with noise
            for (size_t n = pick(32); n; --n) b.push_back(static_cast<unsigned char>(rng()));
            break;
        }
    }
    if (b.size() > 400) b.resize(400);
}

TEST(SmsFuzz, MutatedPdusGiveARecordOrMinus81) {
    std::vector<Bytes> corpus;
    for (int i = 0; i < sms_test::kGoodPduCount; ++i) corpus.push_back(sms_test::hex(sms_test::kGoodPdus[i].tpdu));
    std::mt19937 rng(20261218u);
    uint64_t start = DaxVos_now();
    long runs = 0, records = 0;
    for (; runs < kMaxRuns; ++runs) {
        if ((runs & 255) == 0 && DaxVos_now() - start >= kBudgetMs) break;
        Bytes input;
        if (rng() % 16 == 0) {
            input.resize(rng() % 200);
            for (auto &c : input) c = static_cast<unsigned char>(rng());
        } else {
            input = corpus[rng() % corpus.size()];
            mutate(input, rng, corpus);
        }
        size_t len = input.size();
        std::unique_ptr<unsigned char[]> block(new unsigned char[len ? len : 1]);
        if (len) memcpy(block.get(), input.data(), len);
        int r = 0;
        std::string why = sms_test::checkDecode(block.get(), static_cast<int>(len), &r);
        if (!why.empty()) {
            ADD_FAILURE() << why << " for " << sms_test::toHex(input);
            break;
        }
        if (r == 0) ++records;
    }
    std::printf("sms fuzz: %ld inputs, %ld decoded to records\n", runs, records);
    EXPECT_GT(records, 0);
    EXPECT_LT(records, runs) << "malformed inputs were all accepted";
}

}  // namespace
