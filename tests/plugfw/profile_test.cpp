// The plug-in profile reader answers like the Windows INI-profile functions.
// Every case runs on a real file through Profile_* (the system's functions
// on Windows, the framework's reader elsewhere) and through the framework's
// reader on the same text, so under Wine the system is the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ini_text.h"
#include "profile.h"
#include "temp_dir.h"

namespace {

// Runs tables of INI texts through the two readers, one taking a file path and the other a text in
// memory, and requires the same characters and the same count from both. KeyCase rows ask for a
// single value and SectionCase rows for all lines of a section. Output buffers are longer than the
// size passed in and filled with '#', so a write past that size shows up. A last test feeds
// generated texts to the in-memory reader alone and checks only bounds and terminators, as it has
// no expected answers.
struct KeyCase {
    const char *name;
    std::string text;
    const char *section;
    const char *key;
    const char *def;
    int size;
    std::string want;
};

// Longer than the 63 characters that fit in a 64-byte buffer beside the terminator.
const std::string kLong(70, 'v');

// The less obvious rules among these rows: only the first section of a name is searched, so a key
// in a later one gives the default. A header line without its closing bracket starts no section,
// and the keys after it still belong to the section before. In "[a]b]" the last bracket closes the
// name. Quotes are dropped only as a matching pair around the value, so a single quote stays. A
// key with an empty value counts as present and gives an empty text, not the default.
std::vector<KeyCase> keyCases() {
    return {
        {"plain", "[PhoneList]\r\nVeloran.LUMO=Lumo\r\n", "PhoneList", "Veloran.LUMO", "none", 64, "Lumo"},
        {"names ignore case", "[phonelist]\nveloran.lumo=x\n", "PHONELIST", "VELORAN.Lumo", "none", 64, "x"},
        {"blanks around key and value", "[S]\n  key  =   two words   \n", "S", "key", "d", 64, "two words"},
        {"tabs and CR dropped", "[S]\r\n\tkey\t=\tv\t\r\n", "S", "key", "d", 64, "v"},
        {"asked names trimmed", "[S]\nkey=v\n", "  S ", " key  ", "d", 64, "v"},
        {"double quotes dropped", "[S]\nk=\"quoted text\"\n", "S", "k", "d", 64, "quoted text"},
        {"single quotes dropped", "[S]\nk='quoted'\n", "S", "k", "d", 64, "quoted"},
        {"unmatched quote kept", "[S]\nk=\"open\n", "S", "k", "d", 64, "\"open"},
        {"empty value is no default", "[PhoneList]\nVeloran.X=\n", "PhoneList", "Veloran.X", "none", 64, ""},
        {"missing key gives the default", "[PhoneList]\na=b\n", "PhoneList", "Veloran.X", "none", 64, "none"},
        {"default loses its end blanks", "[S]\n", "S", "k", "dflt  ", 64, "dflt"},
        {"null default is empty", "[S]\n", "S", "k", nullptr, 64, ""},
        {"missing section", "[T]\nk=v\n", "S", "k", "d", 64, "d"},
        {"line without equals is no value", "[S]\nk\n", "S", "k", "d", 64, "d"},
        {"comment line ignored", "[S]\n;k=v\n", "S", "k", "d", 64, "d"},
        {"inline semicolon is text", "[S]\nk=v ; c\n", "S", "k", "d", 64, "v ; c"},
        {"value holds equals", "[S]\nk=a=b\n", "S", "k", "d", 64, "a=b"},
        {"first key wins", "[S]\nk=first\nk=second\n", "S", "k", "d", 64, "first"},
        {"keys before any section", "k=v\n[S]\n", "S", "k", "d", 64, "d"},
        {"value cut to the buffer", "[S]\nk=" + kLong + "\n", "S", "k", "d", 64, std::string(63, 'v')},
        {"tiny buffer", "[S]\nk=value\n", "S", "k", "d", 2, "v"},
        {"last line without line end", "[S]\nk=v", "S", "k", "d", 64, "v"},
        {"LF only", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "d", 64, "2"},
        {"blank lines", "\n\n[S]\n\n\nk=v\n\n", "S", "k", "d", 64, "v"},
        {"header blanks outside brackets", "  [S]  \nk=v\n", "S", "k", "d", 64, "v"},
        {"later section of the same name", "[S]\na=1\n[T]\nx=y\n[S]\nk=2\n", "S", "k", "d", 64, "d"},
        {"section name with inner blank", "[Phone List]\nk=v\n", "Phone List", "k", "d", 64, "v"},
        {"text after the closing bracket", "[S] ; note\nk=v\n", "S", "k", "d", 64, "v"},
        {"header without closing bracket", "[S]\na=1\n[T\nk=v\n", "S", "k", "d", 64, "v"},
        {"quotes only", "[S]\nk=\"\"\n", "S", "k", "d", 64, ""},
        {"one quote", "[S]\nk=\"\n", "S", "k", "d", 64, "\""},
        {"mixed quotes kept", "[S]\nk=\"v'\n", "S", "k", "d", 64, "\"v'"},
        {"blank value", "[S]\nk=   \n", "S", "k", "d", 64, ""},
        {"empty key name", "[S]\n=v\nk=w\n", "S", "k", "d", 64, "w"},
        {"CR-only line ends", "[S]\rk=v\r", "S", "k", "d", 64, "v"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[PhoneList]\r\nA.B=C\r\n", "PhoneList", "A.B", "none", 64, "C"},
        {"bracket inside the section name", "[a]b]\nk=v\n", "a]b", "k", "d", 64, "v"},
        {"blanks inside the key", "[S]\na  b = c\n", "S", "a  b", "d", 64, "c"},
        {"very long line before the key", "[S]\nx=" + std::string(3000, 'x') + "\nk=v\n", "S", "k", "d", 64, "v"},
        {"empty section name asked", "[]\nk=v\n", "  ", "k", "d", 64, "d"},
        {"dotted model key", "[PhoneList]\nMoravix.M-10 (b)=M10\n", "PhoneList", "Moravix.M-10 (b)", "none", 64,
         "M10"},
    };
}

TEST(PluginProfileFile, KeysReadLikeTheSystemFunctions) {
    qt_test::TempCwd cwd;
    int n = 0;
    for (const KeyCase &c : keyCases()) {
        SCOPED_TRACE(c.name);
        // A file per case: the system caches profile files by name.
        std::string rel = "KivoMngPlugs/Case" + std::to_string(n++) + "/plug.prof";
        cwd.write(rel, c.text);
        // The counter has already moved on, so n - 1 names the folder just written. The doubled
        // slashes must lead to the same file as the single ones in rel.
        std::string path = "KivoMngPlugs//Case" + std::to_string(n - 1) + "//plug.prof";
        // Eight spare bytes follow the size told to the reader; the first of them is checked
        // below.
        std::vector<char> buf(static_cast<size_t>(c.size) + 8, '#');
        int got = Profile_getString(c.section, c.key, c.def, buf.data(), c.size, path.c_str());
        EXPECT_EQ(std::string(buf.data()), c.want);
        // The result is the length without the terminator, also for a cut value: 70 characters
        // read into 64 bytes give 63.
        EXPECT_EQ(got, static_cast<int>(c.want.size()));
        EXPECT_EQ(buf[static_cast<size_t>(c.size)], '#') << "wrote past the buffer";

        std::vector<char> own(static_cast<size_t>(c.size) + 8, '#');
        // The same text without a file; its length is passed, so the reader need not rely on a
        // terminating zero.
        int ownGot = IniText_getString(c.text.data(), c.text.size(), c.section, c.key, c.def, own.data(), c.size);
        EXPECT_EQ(std::string(own.data()), c.want);
        EXPECT_EQ(ownGot, got);
    }
}

// A file that cannot be found is no error of its own: the default is copied and its length, 4 for
// "none", is returned.
TEST(PluginProfileFile, MissingFileGivesTheDefault) {
    qt_test::TempCwd cwd;
    char buf[64];
    EXPECT_EQ(Profile_getString("PhoneList", "a.b", "none", buf, sizeof buf, "KivoMngPlugs//Nobody//plug.prof"), 4);
    EXPECT_STREQ(buf, "none");
}

// One whole-section read. The result counts each line's own zero but not the closing one: for the
// first row 14 + 17 + 5 = 36.
struct SectionCase {
    const char *name;
    std::string text;
    const char *section;
    int size;
    std::string want;  // with its zeros, without the final one
    int result;
};

// Unlike a single value, a section keeps the quotes around values and also lists lines without an
// equals sign or without a key. Comment lines, blank lines and the blanks around "=" are dropped.
std::vector<SectionCase> sectionCases() {
    using namespace std::string_literals;
    // The section stands between two others, so a read that starts too early or runs on too far
    // brings in foreign lines.
    const std::string phoneList =
        "[Base]\r\nClassName=X\r\n[PhoneList]\r\nVeloran.LUMO=\r\n  Veloran.X = ModelX  \r\n;comment\r\nbare\r\n"
        "\r\n[Next]\r\na=b\r\n";
    // The s suffix keeps the zeros inside the expected texts; a plain literal would end at the
    // first one. A cut answer gives up two characters for zeros: size 20 gives 18, which is 14 for
    // the first line and its zero plus "Velo", and size 6 gives 4.
    return {
        {"lines of the section", phoneList, "phonelist", 4028, "Veloran.LUMO=\0Veloran.X=ModelX\0bare\0"s, 36},
        {"missing section", phoneList, "None", 4028, ""s, 0},
        {"empty section name asked", "[]\r\na=b\r\n", "", 4028, ""s, 0},
        {"quoted values and odd lines", "[S]\r\nk=\"q\"\r\n=v\r\n  [T  \r\nx = 'y'\r\n", "S", 4028,
         "k=\"q\"\0=v\0[T\0x='y'\0"s, 18},
        {"cut with two zeros", phoneList, "PhoneList", 20, "Veloran.LUMO=\0Velo"s, 18},
        {"cut inside the first line", phoneList, "PhoneList", 6, "Velo"s, 4},
    };
}

TEST(PluginProfileFile, WholeSectionReadLikeTheSystemFunction) {
    qt_test::TempCwd cwd;
    int n = 0;
    for (const SectionCase &c : sectionCases()) {
        SCOPED_TRACE(c.name);
        std::string rel = "KivoMngPlugs/Sec" + std::to_string(n++) + "/plug.prof";
        cwd.write(rel, c.text);
        std::string path = "KivoMngPlugs//Sec" + std::to_string(n - 1) + "//plug.prof";
        std::vector<char> buf(static_cast<size_t>(c.size) + 8, '#');
        int got = Profile_getSection(c.section, buf.data(), c.size, path.c_str());
        EXPECT_EQ(got, c.result);
        // Stops here on a negative result, which the casts to size_t below would turn into a huge
        // length.
        ASSERT_GE(got, 0);
        // The result counts the characters before the closing zero.
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(got)), c.want.substr(0, static_cast<size_t>(got)));
        EXPECT_EQ(buf[static_cast<size_t>(got)], '\0');
        EXPECT_EQ(buf[static_cast<size_t>(c.size)], '#') << "wrote past the buffer";

        std::vector<char> own(static_cast<size_t>(c.size) + 8, '#');
        int ownGot = IniText_getSection(c.text.data(), c.text.size(), c.section, own.data(), c.size);
        EXPECT_EQ(ownGot, got);
        // One more than the result, so the closing zero is compared too. Both strings are built
        // with an explicit length because the lines are parted by zeros.
        size_t upTo = static_cast<size_t>(got) + 1;
        EXPECT_EQ(std::string(own.data(), upTo), std::string(buf.data(), upTo));
    }
}

}  // namespace

namespace {

// Texts made of the characters that matter to the reader, in any order:
// every answer stays inside the buffer and is what the result says.
TEST(PluginProfileFile, AnyTextGivesBoundedAnswers) {
    // The three bytes of the UTF-8 byte order mark are drawn singly, so broken marks and marks in
    // the middle of a text occur as well.
    const char alphabet[] = "[]=;\r\n \t\"'abAB.\xEF\xBB\xBF";
    // Leaves out the literal's terminator, so no generated text holds a zero byte.
    const size_t alphabetLen = sizeof alphabet - 1;
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, and the remainders taken
        // below would depend on them; the shift drops the lowest eight. The unsigned
        // multiplication wraps by definition.
        return seed >> 8;
    };
    // The draws below use % 8, which must stay equal to the number of names here.
    const char *names[] = {"a", "b", "A", "ab", " a ", "", "[a]", "a=b"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        size_t len = next() % 60;
        for (size_t i = 0; i < len; ++i) text += alphabet[next() % alphabetLen];
        const char *section = names[next() % 8];
        const char *key = names[next() % 8];
        // Sizes run from 1 to 12, so many answers are cut and some buffers have room for the
        // terminator only; size 0 is not tried.
        int size = 1 + static_cast<int>(next() % 12);

        std::vector<char> buf(static_cast<size_t>(size) + 4, '#');
        int got = IniText_getString(text.data(), text.size(), section, key, "dflt", buf.data(), size);
        ASSERT_GE(got, 0);
        // With size 1 this leaves 0 as the only valid result.
        ASSERT_LE(got, size - 1);
        ASSERT_EQ(buf[static_cast<size_t>(got)], '\0') << text;
        ASSERT_EQ(buf[static_cast<size_t>(size)], '#') << text;

        std::vector<char> sec(static_cast<size_t>(size) + 4, '#');
        int n = IniText_getSection(text.data(), text.size(), section, sec.data(), size);
        ASSERT_GE(n, 0);
        // This bound is wider than the size - 2 of a cut section, so it holds for cut and complete
        // answers alike.
        ASSERT_LE(n, size > 1 ? size - 1 : 0);
        ASSERT_EQ(sec[static_cast<size_t>(n)], '\0') << text;
        ASSERT_EQ(sec[static_cast<size_t>(size)], '#') << text;
    }
}

}  // namespace
