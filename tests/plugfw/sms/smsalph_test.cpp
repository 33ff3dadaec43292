#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "smsalph.h"
#include "sms_test_util.h"
#include "trace_capture.h"

using qt_test::TraceCapture;
using sms_test::ucs2;
using sms_test::units;

namespace {

std::vector<unsigned char> codesOf(const std::vector<unsigned char> &text, int size = 64) {
    std::vector<unsigned char> out(size + 1, 0xEE);
    int n = SmsAlph_fromUcs2(text.data(), static_cast<int>(text.size() / 2), out.data(), size);
    EXPECT_EQ(out[n], 0) << "terminating byte";
    EXPECT_EQ(out[size], 0xEE) << "wrote past the output";
    return std::vector<unsigned char>(out.begin(), out.begin() + n);
}

std::vector<unsigned> unitsOf(const std::vector<unsigned char> &codes, int size = 64) {
    std::vector<unsigned char> out(2 * size + 2, 0xEE);
    int n = SmsAlph_toUcs2(codes.data(), static_cast<int>(codes.size()), out.data(), size);
    EXPECT_EQ(out[2 * n], 0);
    EXPECT_EQ(out[2 * n + 1], 0);
    EXPECT_EQ(out[2 * size], 0xEE) << "wrote past the output";
    return units(out.data(), n);
}

int septetsOf(const std::vector<unsigned char> &text) {
    int septets = -1;
    if (!SmsAlph_isGsm(text.data(), static_cast<int>(text.size() / 2), &septets)) return -1;
    return septets;
}

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned>;

TEST(SmsAlph, AsciiWordIsRepresentableWithOneSeptetEach) {
    auto hello = ucs2({0x48, 0x65, 0x6C, 0x6C, 0x6F});
    EXPECT_EQ(septetsOf(hello), 5);
    EXPECT_EQ(codesOf(hello), (Bytes{0x48, 0x65, 0x6C, 0x6C, 0x6F}));
}

TEST(SmsAlph, EuroSignTakesTwoSeptets) {
    auto text = ucs2({0x20AC, 0x35});
    EXPECT_EQ(septetsOf(text), 3);
    EXPECT_EQ(codesOf(text), (Bytes{0x1B, 0x65, 0x35}));
    EXPECT_EQ(unitsOf({0x1B, 0x65, 0x35}), (Units{0x20AC, 0x35}));
}

TEST(SmsAlph, BracketsAndFormFeedUseTheExtensionTable) {
    EXPECT_EQ(codesOf(ucs2({0x5B, 0x78, 0x5D})), (Bytes{0x1B, 0x3C, 0x78, 0x1B, 0x3E}));
    EXPECT_EQ(codesOf(ucs2({0x0C})), (Bytes{0x1B, 0x0A}));
}

TEST(SmsAlph, AllTenExtensionCharactersBothWays) {
    const unsigned chars[] = {0x5E, 0x7B, 0x7D, 0x5C, 0x5B, 0x7E, 0x5D, 0x7C, 0x0C, 0x20AC};
    const unsigned char codes[] = {0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x0A, 0x65};
    for (int i = 0; i < 10; ++i) {
        auto text = ucs2({chars[i]});
        EXPECT_EQ(septetsOf(text), 2) << i;
        EXPECT_EQ(codesOf(text), (Bytes{0x1B, codes[i]})) << i;
        EXPECT_EQ(unitsOf({0x1B, codes[i]}), (Units{chars[i]})) << i;
    }
}

TEST(SmsAlph, CommercialAtIsCodeZeroInsideACountedSequence) {
    EXPECT_EQ(codesOf(ucs2({0x61, 0x40, 0x62})), (Bytes{0x61, 0x00, 0x62}));
    EXPECT_EQ(unitsOf({0x61, 0x00, 0x62}), (Units{0x61, 0x40, 0x62}));
}

TEST(SmsAlph, MainTableMatchesTheDefaultAlphabet) {
    // The whole main table in code order, as TS 23.038 lists it (with the
    // escape position read as U+00B9 when no extension code follows).
    const unsigned table[128] = {
        0x40, 0xA3, 0x24, 0xA5, 0xE8, 0xE9, 0xF9, 0xEC, 0xF2, 0xC7, 0x0A, 0xD8, 0xF8, 0x0D, 0xC5, 0xE5,
        0x394, 0x5F, 0x3A6, 0x393, 0x39B, 0x3A9, 0x3A0, 0x3A8, 0x3A3, 0x398, 0x39E, 0xB9, 0xC6, 0xE6, 0xDF, 0xC9,
        0x20, 0x21, 0x22, 0x23, 0xA4, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
        0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
        0xA1, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
        0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
        0xBF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
        0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
    };
    for (int c = 0; c < 128; ++c) {
        EXPECT_EQ(unitsOf({static_cast<unsigned char>(c)}), (Units{table[c]})) << c;
        if (c == 0x1B) continue;
        auto text = ucs2({table[c]});
        EXPECT_EQ(septetsOf(text), 1) << c;
        EXPECT_EQ(codesOf(text), (Bytes{static_cast<unsigned char>(c)})) << c;
    }
}

TEST(SmsAlph, ChineseCharacterAndSuperscriptOneAreNotRepresentable) {
    for (unsigned u : {0x4E2Du, 0xB9u, 0x1Bu, 0x00u}) {
        auto text = ucs2({0x41, u, 0x42});
        int septets = 77;
        EXPECT_EQ(SmsAlph_isGsm(text.data(), 3, &septets), 0) << u;
        EXPECT_EQ(septets, 77) << "nothing stored";
        if (u) {
            EXPECT_EQ(codesOf(text), (Bytes{0x41, 0x3F, 0x42})) << u;
        }
    }
}

TEST(SmsAlph, ZeroTerminatedTextEndsAtTheZeroUnit) {
    auto text = ucs2({0x61, 0x20AC, 0x00, 0x4E2D});
    int septets = 0;
    EXPECT_EQ(SmsAlph_isGsm(text.data(), -1, &septets), 1);
    EXPECT_EQ(septets, 3);
    unsigned char out[8];
    EXPECT_EQ(SmsAlph_fromUcs2(text.data(), -1, out, sizeof out), 3);
    EXPECT_EQ(SmsAlph_isGsm(text.data(), 4, nullptr), 0);  // counted: 0x0000 is no character
}

TEST(SmsAlph, EmptyTextIsRepresentableWithNoSeptets) {
    unsigned char none[2] = {0, 0};
    int septets = 9;
    EXPECT_EQ(SmsAlph_isGsm(none, 0, &septets), 1);
    EXPECT_EQ(septets, 0);
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(SmsAlph_fromUcs2(none, 0, out, sizeof out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(SmsAlph, OutputOfOneByteHoldsOnlyTheTerminator) {
    auto text = ucs2({0x41});
    {
        TraceCapture trace;
        unsigned char out[2] = {0xEE, 0xEE};
        EXPECT_EQ(SmsAlph_fromUcs2(text.data(), 1, out, 1), 0);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0xEE);
        EXPECT_TRUE(trace.contains("Trace: smsalph, 185\n"));
    }
    {
        TraceCapture trace;
        unsigned char out[1];
        EXPECT_EQ(SmsAlph_fromUcs2(text.data(), 0, out, 1), 0);
        EXPECT_FALSE(trace.contains("Trace: smsalph, 185\n")) << "no input was left";
    }
}

TEST(SmsAlph, ExtensionCharacterThatDoesNotFitWholeEndsTheWalk) {
    auto text = ucs2({0x41, 0x20AC});
    TraceCapture trace;
    EXPECT_EQ(codesOf(text, 3), (Bytes{0x41}));  // 0x1B 0x65 and the 0 need 3 more
    EXPECT_TRUE(trace.contains("Trace: smsalph, 185\n"));
    EXPECT_EQ(codesOf(text, 4), (Bytes{0x41, 0x1B, 0x65}));
}

TEST(SmsAlph, EscapeWithoutExtensionCodeGivesSuperscriptOne) {
    EXPECT_EQ(unitsOf({0x1B, 0x41}), (Units{0xB9, 0x41}));
    EXPECT_EQ(unitsOf({0x41, 0x1B}), (Units{0x41, 0xB9}));
    // The code after a lone escape is converted on its own, even another escape.
    EXPECT_EQ(unitsOf({0x1B, 0x1B, 0x28}), (Units{0xB9, 0x7B}));
}

TEST(SmsAlph, ToUcs2KeepsToItsOutput) {
    TraceCapture trace;
    EXPECT_EQ(unitsOf({0x41, 0x42, 0x43}, 3), (Units{0x41, 0x42}));
    EXPECT_TRUE(trace.contains("Trace: smsalph, 230\n"));
    trace.clear();
    EXPECT_EQ(unitsOf({0x41, 0x42}, 3), (Units{0x41, 0x42}));
    EXPECT_FALSE(trace.contains("Trace: smsalph, 230\n"));
    unsigned char one[2] = {0xEE, 0xEE};
    EXPECT_EQ(SmsAlph_toUcs2(reinterpret_cast<const unsigned char *>("A"), 1, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 0);
}

TEST(SmsAlph, CodeWithBitSevenIsAssertedAndNeverLookedUpOutsideTheTable) {
    TraceCapture trace;
    EXPECT_EQ(unitsOf({0x41, 0xC1, 0xFF}), (Units{0x41, 0x3F, 0x3F}));
    EXPECT_TRUE(trace.contains("(src[i] & 0x80) == 0, smsalph, 203"));
}

}  // namespace
