// The answer cursor: tables of real answer texts (after their prefixes) and
// near misses, each read by a script of field reads whose transcript is
// compared whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hubkit/at_cursor.h"
#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"

namespace {

// Runs script over text: n number, s string, r range, ( open, ) close,
// k skip, e at-end. Each read adds a word to the transcript: the value,
// "!" when the read failed (and then the position must not have moved),
// "E" or "-" for at-end.
std::string run(const char *text, const char *script, int cap = 1000) {
    AtCursor c;
    AtCursor_init(&c, text, -1);
    std::string out;
    for (const char *op = script; *op; ++op) {
        if (!out.empty()) out += ' ';
        const int before = c.pos;
        int r = 0;
        std::string word;
        switch (*op) {
        case 'n': {
            int v = -7;
            r = AtCursor_nextNumber(&c, cap, &v);
            word = std::to_string(v);
            break;
        }
        case 's': {
            char buf[24];
            r = AtCursor_nextString(&c, buf, sizeof buf);
            word = std::string("'") + buf + "'";
            break;
        }
        case 'r': {
            int a = -7, b = -7;
            r = AtCursor_nextRange(&c, cap, &a, &b);
            word = std::to_string(a) + "-" + std::to_string(b);
            break;
        }
        case '(': r = AtCursor_openList(&c); word = "("; break;
        case ')': r = AtCursor_closeList(&c); word = ")"; break;
        case 'k': r = AtCursor_skip(&c); word = "k"; break;
        case 'e': out += AtCursor_atEnd(&c) ? "E" : "-"; continue;
        default: ADD_FAILURE() << "bad script " << script; return out;
        }
        if (r < 0) {
            EXPECT_EQ(HK_ERR_MALFORMED, r) << text << " at " << *op;
            EXPECT_EQ(before, c.pos) << text << ": a failed read moved the cursor";
            word = "!";
        }
        out += word;
    }
    return out;
}

struct Row {
    const char *text;
    const char *script;
    const char *transcript;
    int cap;
};

void check(const Row *rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Row &r = rows[i];
        EXPECT_EQ(r.transcript, run(r.text, r.script, r.cap ? r.cap : 1000))
            << "text: " << r.text << "  script: " << r.script;
    }
}

TEST(AtCursor, NumbersOfRealAnswersAndNearMisses) {
    const Row rows[] = {
        {" 20,99", "nne", "20 99 E"},                   // +CSQ
        {"0,85", "nne", "0 85 E"},                      // +CBC
        {" 2 , 40 ", "nne", "2 40 E"},
        {"1,5", "nn", "1 5"},                           // +CREG
        {"0007", "ne", "7 E"},
        {"1000", "n", "1000"},                          // at the cap
        {"1001", "n", "!"},                             // above it
        {"99999999999999999999,1", "nn", "! !"},        // no overflow
        {"12a,3", "nkn", "! k 3"},                      // a word is no number
        {"-4,+5", "n", "!"},                            // signs are not read
        {"\"20\",99", "nkn", "! k 99"},                 // quoted
        {",99", "nkn", "! k 99"},                       // empty field
        {"", "ne", "! E"},
        {"5;6", "n", "!"},
    };
    check(rows, sizeof rows / sizeof rows[0]);
    EXPECT_EQ("2147483647", run("2147483647", "n", INT_MAX));
    EXPECT_EQ("!", run("2147483648", "n", INT_MAX));
    EXPECT_EQ("0 !", run("0,1", "nn", 0));
}

TEST(AtCursor, StringsQuotedOrBare) {
    const Row rows[] = {
        {"\"Own\",\"+491701234567\",145", "ssne", "'Own' '+491701234567' 145 E"},  // +CNUM
        {"\"SM\",10,250", "snn", "'SM' 10 250"},                                     // +CPMS?
        {"\"\",\"0170123\",129", "ssn", "'' '0170123' 129"},
        {"Voice, +4930123 ,145", "ssn", "'Voice' '+4930123' 145"},
        {"SIM not inserted", "se", "'SIM not inserted' E"},      // +CME ERROR text
        {"\"a,b\",c", "sse", "'a,b' 'c' E"},                     // comma inside quotes
        {"\"open", "se", "'open' E"},                            // unclosed quote
        {",a", "sks", "! k 'a'"},                                // empty bare field
        {"", "s", "!"},
        {"(\"GSM\")", "s(s)e", "! ( 'GSM' ) E"},
        {"\"a text longer than the buffer\"", "s", "'a text longer than the '"},  // cut to the buffer
    };
    check(rows, sizeof rows / sizeof rows[0]);
    char small[4];
    AtCursor c;
    AtCursor_init(&c, "\"+491701234567\"", -1);
    EXPECT_EQ(13, AtCursor_nextString(&c, small, sizeof small));
    EXPECT_STREQ("+49", small);
}

TEST(AtCursor, RangesAndListsOfTestCommands) {
    const Row rows[] = {
        {"(1-250),20,18", "rnne", "1-250 20 18 E"},                                 // +CPBR=?
        {"1-250", "re", "1-250 E"},
        {"( 1 - 250 )", "re", "1-250 E"},
        {"(250-1)", "r", "250-1"},                                                  // as written
        {"(1)", "r", "1-1"},
        {"(1,250)", "r", "!"},
        {"(1-250", "r", "!"},
        {"(1-)", "r", "!"},
        {"(-250)", "r", "!"},
        {"(a-b)", "r", "!"},
        {"(1-1001)", "r", "!"},                                                     // above the cap
        {"(\"SM\",\"ME\"),(\"SM\")", "(ss)(s)e", "( 'SM' 'ME' ) ( 'SM' ) E"},        // +CPMS=?
        {"(0-3),(0-1)", "(nn", "( 0 !"},                                            // a number ends at "-"
        {"(0,1,2),(0-3)", "(nnn)r", "( 0 1 2 ) 0-3"},                              // +CNMI=?
        {"()", "()e", "( ) E"},
        {"(1,2", "(nn)", "( 1 2 !"},                                                // unclosed
        {"1,2)", "(", "!"},
    };
    check(rows, sizeof rows / sizeof rows[0]);
}

TEST(AtCursor, SkipTakesOneFieldWhateverItHolds) {
    const Row rows[] = {
        {"1,\"SM\",(0-3),x y,2", "kkkkne", "k k k k 2 E"},
        {"(\"a,b\",(1)),7", "kne", "k 7 E"},             // nested list and quoted comma
        {"(1,2)", "(kkk)e", "( k k ! ) E"},              // not beyond the list's end
        {",,3", "kkn", "k k 3"},                          // empty fields
        {"last", "kek", "k E !"},
        {"", "k", "!"},
    };
    check(rows, sizeof rows / sizeof rows[0]);
}

TEST(AtCursor, TokensWithTheCursorsLexer) {
    AtCursor c;
    AtCursor_init(&c, "05/08/30,10:11:53+08", -1);
    char tok[16];
    EXPECT_EQ(LEX_WORD, AtCursor_peek(&c));  // "05/08/30" up to the ","
    AtCursor_setLexer(&c, "/", AT_LEX_BLANKS, 1);
    EXPECT_EQ(LEX_NUMBER, AtCursor_peek(&c));
    AtCursor_setLexer(&c, "/", AT_LEX_BLANKS, 0);
    EXPECT_EQ(LEX_WORD, AtCursor_peek(&c));
    EXPECT_EQ(0, c.pos);  // peeking does not move
    EXPECT_EQ(LEX_WORD, AtCursor_next(&c, tok, sizeof tok));
    EXPECT_STREQ("05", tok);
    EXPECT_EQ('/', AtCursor_next(&c, tok, sizeof tok));
    AtCursor_setLexer(&c, "+-", AT_LEX_BLANKS, 1);
    EXPECT_EQ(LEX_WORD, AtCursor_next(&c, tok, sizeof tok));
    EXPECT_STREQ("08/30,10:11:53", tok);
    EXPECT_EQ('+', AtCursor_next(&c, tok, sizeof tok));
    EXPECT_EQ(LEX_NUMBER, AtCursor_next(&c, tok, sizeof tok));
    EXPECT_STREQ("08", tok);
    EXPECT_EQ(LEX_END, AtCursor_next(&c, tok, sizeof tok));
    EXPECT_EQ(1, AtCursor_atEnd(&c));

    // The length bounds the text: nothing past it is read.
    const char text[] = "12,34";
    AtCursor_init(&c, text, 2);
    int v = 0;
    EXPECT_EQ(0, AtCursor_nextNumber(&c, 100, &v));
    EXPECT_EQ(12, v);
    EXPECT_EQ(1, AtCursor_atEnd(&c));
    AtCursor_init(&c, nullptr, 5);
    EXPECT_EQ(LEX_END, AtCursor_next(&c, tok, sizeof tok));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtCursor_next(nullptr, tok, sizeof tok));
}

// The tokens of a whole text with one lexer setting, as a transcript: Q, W
// or N with the token text, a separator as itself, E at the end. Tokens are
// copied into a buffer of size characters (the terminator included).
std::string tokens(const char *text, int len, const char *seps, int numbers, int size = 64) {
    AtCursor c;
    AtCursor_init(&c, text, len);
    AtCursor_setLexer(&c, seps, AT_LEX_BLANKS, numbers);
    std::string out;
    for (int guard = 0; guard < 64; ++guard) {
        char tok[64] = "#";
        const int t = AtCursor_next(&c, tok, size);
        if (!out.empty()) out += ' ';
        if (t == LEX_END) return out + "E";
        if (t == LEX_QUOTED) out += "Q'" + std::string(tok) + "'";
        else if (t == LEX_WORD) out += "W'" + std::string(tok) + "'";
        else if (t == LEX_NUMBER) out += "N'" + std::string(tok) + "'";
        else out += static_cast<char>(t);
    }
    ADD_FAILURE() << "no end in " << text;
    return out;
}

// The lexer settings the SMS and phonebook terminals read their answers
// with: the AT answer lexer's separators with numbers, "," with words only
// (header fields), and no separators at all (the text field of an entry).
TEST(AtCursor, TokensOfRealAnswersWithTheTerminalsSettings) {
    const struct {
        const char *text;
        const char *seps;
        int numbers;
        const char *transcript;
    } rows[] = {
        {"\"SM\",3,250", AT_LEX_SEPARATORS, 1, "Q'SM' , N'3' , N'250' E"},
        {" \"ME\" , 12 ,\t40\r\n", AT_LEX_SEPARATORS, 1, "Q'ME' , N'12' , N'40' E"},
        {"\"SM\"3,250", AT_LEX_SEPARATORS, 1, "Q'SM' N'3' , N'250' E"},  // no comma
        {"\"SM\",12a,30", AT_LEX_SEPARATORS, 1, "Q'SM' , W'12a' , N'30' E"},
        {"\"SM\",-3;4", AT_LEX_SEPARATORS, 1, "Q'SM' , - N'3' ; N'4' E"},
        {"(1-250),40,18", ",;(-)", 1, "( N'1' - N'250' ) , N'40' , N'18' E"},
        {"\"+4930123\",145,\"Anna\"", AT_LEX_SEPARATORS, 1,
         "Q'+4930123' , N'145' , Q'Anna' E"},
        {"1,,129", AT_LEX_SEPARATORS, 1, "N'1' , , N'129' E"},
        {"\"REC READ\",\"+491701\",,\"05/08/30,10:11:53+08\"", ",", 0,
         "Q'REC READ' , Q'+491701' , , Q'05/08/30,10:11:53+08' E"},
        {"REC READ,12", ",", 0, "W'REC' W'READ' , W'12' E"},  // an unquoted status
        {"\"open,to the end", ",", 0, "Q'open,to the end' E"},
        {"\"Anna, Bob\",\"a@b.de\"", nullptr, 0, "Q'Anna, Bob' W',' Q'a@b.de' E"},
        {"Anna Bob", nullptr, 0, "W'Anna' W'Bob' E"},
        {"", AT_LEX_SEPARATORS, 1, "E"},
        {" \t\r\n", ",", 0, "E"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.transcript, tokens(r.text, -1, r.seps, r.numbers)) << r.text;

    // A NUL byte between tokens is passed over like a blank; the length,
    // not the NUL, ends the text.
    const char withNul[] = {'1', ',', '\0', '2', '\0'};
    EXPECT_EQ("N'1' , N'2' E", tokens(withNul, 5, AT_LEX_SEPARATORS, 1));
    // A token longer than the buffer is cut, and the next read starts
    // behind the whole token.
    EXPECT_EQ("Q'004' , N'1' E", tokens("\"00410042\",1", -1, ",", 1, 4));
}

TEST(AtCursor, DecimalTextSaturatesAtItsCap) {
    const struct {
        const char *text;
        int len;
        int cap;
        int used;
        int value;
    } rows[] = {
        {"115200", -1, INT_MAX, 6, 115200},
        {"-04", -1, INT_MAX, 3, -4},
        {"+08", -1, INT_MAX, 3, 8},
        {"12abc", -1, INT_MAX, 2, 12},
        {"4294967300", -1, INT_MAX, 10, INT_MAX},
        {"-4294967300", -1, INT_MAX, 11, -INT_MAX},
        {"1000001", -1, 1000000, 7, 1000000},
        {"123", 2, 1000, 2, 12},
        {"abc", -1, 10, 0, 0},
        {"-", -1, 10, 0, 0},
        {"", -1, 10, 0, 0},
        {" 5", -1, 10, 0, 0},  // blanks are the caller's
        {"7", -1, -3, 1, 0},
    };
    for (const auto &r : rows) {
        int v = -99;
        EXPECT_EQ(r.used, AtCursor_decimal(r.text, r.len, r.cap, &v)) << r.text;
        EXPECT_EQ(r.value, v) << r.text;
    }
    EXPECT_EQ(0, AtCursor_decimal(nullptr, -1, 10, nullptr));
}

}  // namespace
