// Lexers: token tables over real phone answers and malformed near-misses,
// through the pure scanner and through file objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"
#include "hubkit/str_buf.h"

namespace {

// One token as both lexer paths report it: the kind is a LEX_ code, or the character code for a
// separator, whose text is that same character. The comparison lets whole token lists be checked
// with EXPECT_EQ.
struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok &o) const { return kind == o.kind && text == o.text; }
};

// Lets the test library print kind and text when two lists differ, instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Tok &t) {
    return os << "{" << t.kind << ",\"" << t.text << "\"}";
}

// Selects the file lexer for a row. At brings its own separators and blanks, AtExt takes both from
// the row, and Bnf takes just the separators.
enum Lexer { At, AtExt, Bnf };

// Reads until a negative result and records that too, so a list ends in LEX_END or shows the error
// code instead.
std::vector<Tok> tokensOf(Lexer lx, const std::string &text, const char *seps, const char *blanks) {
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, text.data(), static_cast<int>(text.size()));
    StrBuf *tok = StrBuf_new(16);
    std::vector<Tok> out;
    // Stops a lexer that no longer moves forward. The list then lacks its end token and the
    // comparison fails instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        int k = lx == At ? AtLex_do(AbsFileMem_file(mem), tok)
              : lx == AtExt ? AtLex_doExt(AbsFileMem_file(mem), tok, seps, blanks)
                            : BnfLex_get1(AbsFileMem_file(mem), tok, seps);
        if (k < 0) {
            out.push_back({k, ""});
            break;
        }
        // The text is copied out here because the next call reuses the same buffer.
        out.push_back({k, StrBuf_str(tok)});
    }
    StrBuf_delete(tok);
    AbsFileMem_delete(mem);
    return out;
}

// The same loop over plain memory: pos carries the place from call to call, so there is no file
// object. Tokens longer than 127 characters would be cut, which is why the table keeps its texts
// short.
std::vector<Tok> scanOf(const std::string &text, const char *seps, const char *blanks, int numbers) {
    std::vector<Tok> out;
    int pos = 0;
    char tok[128];
    for (int guard = 0; guard < 1000; ++guard) {
        int k = AtLex_scan(text.data(), static_cast<int>(text.size()), &pos, seps, blanks, numbers,
                           tok, sizeof tok, nullptr);
        if (k < 0) {
            out.push_back({k, ""});
            break;
        }
        out.push_back({k, tok});
    }
    return out;
}

constexpr int Q = LEX_QUOTED, W = LEX_WORD, N = LEX_NUMBER, E = LEX_END;

// The name becomes part of the test's name. Null separators or blanks mean that the lexer has its
// own or, for a Bnf row, that nothing separates: "a,b" stays one word.
struct LexRow {
    const char *name;
    Lexer lexer;
    const char *text;
    const char *seps;
    const char *blanks;
    std::vector<Tok> tokens;
};

class LexTable : public ::testing::TestWithParam<LexRow> {};

}  // namespace

// Each row runs through the file lexer and through the scanner against one expected list, so the
// two cannot drift apart unnoticed.
TEST_P(LexTable, FileAndScannerAgree) {
    const LexRow &r = GetParam();
    EXPECT_EQ(r.tokens, tokensOf(r.lexer, r.text, r.seps, r.blanks));
    // The scanner has no built-in sets, so the ones that AtLex_do uses must be passed to it for At
    // rows.
    const char *seps = r.lexer == At ? AT_LEX_SEPARATORS : r.seps;
    const char *blanks = r.lexer == AtExt ? r.blanks : AT_LEX_BLANKS;
    // The last argument switches number tokens on. It is 0 for Bnf rows, where "80" is expected as
    // a word, while "30" in an At row is a number.
    EXPECT_EQ(r.tokens, scanOf(r.text, seps, blanks, r.lexer == Bnf ? 0 : 1));
}

// Quotes take everything up to the closing one or the end of the text, so an unclosed "abc,1 is a
// single token. A quote also ends a word before it: ab"cd" gives two tokens. Digits followed by a
// letter, as in 12a, are a word.
INSTANTIATE_TEST_SUITE_P(
    Answers, LexTable,
    ::testing::Values(
        LexRow{"cpms", At, " \"SM\",5,30", nullptr, nullptr,
               {{Q, "SM"}, {',', ","}, {N, "5"}, {',', ","}, {N, "30"}, {E, ""}}},
        LexRow{"cpbr", At, " 1,\"+4917012\",145,\"Ann Lee\"", nullptr, nullptr,
               {{N, "1"}, {',', ","}, {Q, "+4917012"}, {',', ","}, {N, "145"}, {',', ","},
                {Q, "Ann Lee"}, {E, ""}}},
        LexRow{"cnmi list", At, " (0-2),(0,1,3)", nullptr, nullptr,
               {{'(', "("}, {N, "0"}, {'-', "-"}, {N, "2"}, {')', ")"}, {',', ","},
                {'(', "("}, {N, "0"}, {',', ","}, {N, "1"}, {',', ","}, {N, "3"}, {')', ")"},
                {E, ""}}},
        LexRow{"cpbr range", AtExt, "(1-250),40,18", ",;(-)", " \t\r\n",
               {{'(', "("}, {N, "1"}, {'-', "-"}, {N, "250"}, {')', ")"}, {',', ","},
                {N, "40"}, {',', ","}, {N, "18"}, {E, ""}}},
        LexRow{"word with digits", At, "12a,b7", nullptr, nullptr,
               {{W, "12a"}, {',', ","}, {W, "b7"}, {E, ""}}},
        LexRow{"unclosed quote", At, "\"abc,1", nullptr, nullptr, {{Q, "abc,1"}, {E, ""}}},
        LexRow{"empty quoted", At, "\"\",\"\"", nullptr, nullptr,
               {{Q, ""}, {',', ","}, {Q, ""}, {E, ""}}},
        LexRow{"blanks only", At, " \t\r\n ", nullptr, nullptr, {{E, ""}}},
        LexRow{"empty", At, "", nullptr, nullptr, {{E, ""}}},
        LexRow{"quote ends word", At, "ab\"cd\"", nullptr, nullptr, {{W, "ab"}, {Q, "cd"}, {E, ""}}},
        LexRow{"no blanks ext", AtExt, "a b", ",", "", {{W, "a b"}, {E, ""}}},
        LexRow{"bnf digits are words", Bnf, "0,80", ",", nullptr,
               {{W, "0"}, {',', ","}, {W, "80"}, {E, ""}}},
        LexRow{"bnf clock date", Bnf, "26/12/18", "/", nullptr,
               {{W, "26"}, {'/', "/"}, {W, "12"}, {'/', "/"}, {W, "18"}, {E, ""}}},
        LexRow{"bnf seconds and zone", Bnf, "00+04", "+-", nullptr,
               {{W, "00"}, {'+', "+"}, {W, "04"}, {E, ""}}},
        LexRow{"bnf no separators", Bnf, "+04", "", nullptr, {{W, "+04"}, {E, ""}}},
        LexRow{"bnf null separators", Bnf, "a,b", nullptr, nullptr, {{W, "a,b"}, {E, ""}}},
        LexRow{"bnf text mode header", Bnf, "\"REC UNREAD\",\"+491234\",,\"26/12/18,10:00:00+04\"", ",",
               nullptr,
               {{Q, "REC UNREAD"}, {',', ","}, {Q, "+491234"}, {',', ","}, {',', ","},
                {Q, "26/12/18,10:00:00+04"}, {E, ""}}},
        LexRow{"cc log", Bnf, "1234\r\n", nullptr, nullptr, {{W, "1234"}, {E, ""}}}),
    [](const ::testing::TestParamInfo<LexRow> &i) {
        // Test names may hold just letters, digits and underscores, so "cnmi list" becomes
        // "cnmi_list". Two rows must not become equal through this, since names have to be unique.
        std::string n = i.param.name;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// The comma that ends "abc" must still be unread at position 3, or it would be lost as a token.
// Reading on at the end is allowed: it repeats LEX_END and leaves the token empty.
TEST(LexFile, PositionStaysBehindTheToken) {
    const std::string text = "abc,def";
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, text.data(), static_cast<int>(text.size()));
    AbsFile *f = AbsFileMem_file(mem);
    StrBuf *tok = StrBuf_new(4);
    EXPECT_EQ(LEX_WORD, AtLex_do(f, tok));
    EXPECT_EQ(3, f->position(f));
    EXPECT_EQ(',', AtLex_do(f, tok));
    EXPECT_EQ(4, f->position(f));
    EXPECT_EQ(LEX_WORD, AtLex_do(f, tok));
    EXPECT_STREQ("def", StrBuf_str(tok));
    EXPECT_EQ(LEX_END, AtLex_do(f, tok));
    EXPECT_EQ(LEX_END, AtLex_do(f, tok));
    EXPECT_STREQ("", StrBuf_str(tok));
    StrBuf_delete(tok);
    AbsFileMem_delete(mem);
}

// The buffer in tokensOf starts at 16, so 5000 characters force it to grow. The scanner is left
// out because its fixed array would cut the word.
TEST(LexFile, LongTokenGrowsTheBuffer) {
    std::string word(5000, 'w');
    std::vector<Tok> t = tokensOf(Bnf, "\"" + word + "\"", ",", nullptr);
    ASSERT_EQ(2u, t.size());
    EXPECT_EQ(LEX_QUOTED, t[0].kind);
    EXPECT_EQ(word, t[0].text);
}

TEST(LexFile, NullArguments) {
    EXPECT_EQ(HK_ERR_BAD_ARG, AtLex_do(nullptr, nullptr));
    EXPECT_EQ(HK_ERR_BAD_ARG, BnfLex_get1(nullptr, nullptr, ","));
    // A null token buffer still advances through the input.
    const std::string text = "a,b";
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, text.data(), 3);
    // Passing no buffer is a way to skip a token: the next call must return the comma and not "a"
    // again.
    EXPECT_EQ(LEX_WORD, AtLex_do(AbsFileMem_file(mem), nullptr));
    EXPECT_EQ(',', AtLex_do(AbsFileMem_file(mem), nullptr));
    AbsFileMem_delete(mem);
}

// Four bytes keep "abc" and the terminator, yet len and pos are both 7: the whole token is
// consumed, and a caller sees the cut by comparing len with its buffer size.
TEST(LexScan, CutTokenReportsItsWholeLength) {
    int pos = 0, len = 0;
    char tok[4];
    EXPECT_EQ(LEX_WORD, AtLex_scan("abcdefg,", 8, &pos, ",", " ", 1, tok, sizeof tok, &len));
    EXPECT_STREQ("abc", tok);
    EXPECT_EQ(7, len);
    EXPECT_EQ(7, pos);
    EXPECT_EQ(HK_ERR_BAD_ARG, AtLex_scan(nullptr, 3, &pos, ",", " ", 1, tok, sizeof tok, &len));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtLex_scan("x", 1, nullptr, ",", " ", 1, tok, sizeof tok, &len));
    // A position past the end counts as the end of the text, not as a bad argument.
    pos = 99;  // beyond the end
    EXPECT_EQ(LEX_END, AtLex_scan("x", 1, &pos, ",", " ", 1, tok, sizeof tok, &len));
}
