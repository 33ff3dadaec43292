// The ANSI code page conversions: Windows-1252 (the system's ANSI code page
// on Windows; the table rows that are Windows-1252's run only where the
// system uses it), characters it cannot hold, bytes that are no UTF-8, and
// the room of the output.
#include <gtest/gtest.h>

#include <string>

#include "hubkit/cs_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool localIs1252() {
#ifdef _WIN32
    return GetACP() == 1252;
#else
    return true;
#endif
}

std::string toLocal(const std::string &utf8, int size = 256) {
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '#');
    const int n = CsUtil_utf8ToLocal(utf8.c_str(), &out[0], size);
    EXPECT_GE(n, 0);
    if (size < 1) return out;
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return out.substr(0, static_cast<size_t>(n));
}

std::string toUtf8(const std::string &local, int size = 256) {
    std::string out(static_cast<size_t>(size), '#');
    const int n = CsUtil_localToUtf8(local.c_str(), &out[0], size);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return out.substr(0, static_cast<size_t>(n));
}

TEST(CsLocal, Windows1252BothWays) {
    if (!localIs1252()) GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    struct Case {
        const char *utf8, *local;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
        {"\xE2\x82\xAC 5", "\x80 5"},
        {"\xC5\x93\xE2\x80\x9Cx\xE2\x80\x9D", "\x9C\x93x\x94"},
        {"\xC3\xBF", "\xFF"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toLocal(c.utf8), c.local) << c.utf8;
        EXPECT_EQ(toUtf8(c.local), c.utf8) << c.utf8;
    }
    // The unassigned bytes keep their value as control characters.
    EXPECT_EQ(toUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(toLocal("\xC2\x81"), "\x81");
}

TEST(CsLocal, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
    if (!localIs1252()) GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    EXPECT_EQ(toLocal("\xE6\x97\xA5\xE6\x9C\xAC!"), "?" "?!");
    EXPECT_EQ(toLocal("\xF0\x9F\x98\x80."), "?.");  // one character outside the BMP
    EXPECT_EQ(toLocal("a\xFF" "b\xC3"), "a?b?");      // no UTF-8
}

TEST(CsLocal, TheRoomIsKeptAndCharactersAreNeverCut) {
    EXPECT_EQ(toLocal("abcdef", 4), "abc");
    EXPECT_EQ(toUtf8("abcdef", 1), "");
    if (localIs1252()) {
        EXPECT_EQ(toUtf8("a\xE9\xE9", 5), "a\xC3\xA9");
    }
    char one[1] = {'#'};
    EXPECT_EQ(CsUtil_utf8ToLocal(nullptr, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(CsUtil_localToUtf8("x", nullptr, 8), 0);
    EXPECT_EQ(CsUtil_utf8ToLocal("x", one, 0), 0);
}

}  // namespace
