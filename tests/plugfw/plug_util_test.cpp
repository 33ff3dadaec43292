// Model profiles: the built-in table, the plug-in profile file, the feature
// switches and the plug-in profile text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_file.h"
#include "kivo_plug_util.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// Checks how a model profile is chosen and filled, how its comma-separated feature list is
// searched, and how a plug-in's profile text is written. kTable supplies the built-in rows and
// kPlugProf the profile file, which cases write under KivoMngPlugs in a temporary working folder
// before they call the code. A fitting built-in row ends the lookup; otherwise the plug id selects
// the folder whose plug.prof is read. Several cases fill the result with 0x5a bytes first, so a
// field the lookup leaves untouched cannot pass for an empty one.
const char kLumoDev[] = "[Lcd]\r\nWidth=128\r\n";

// The order of the rows matters, because the cases name them by index and a containment match
// takes the first row that fits. "Mor"/"M1" stands before "Moravix"/"M10" on purpose: both of its
// texts are contained in the longer ones.
const PlugProfile kTable[] = {
    {"Veloran", "LUMO", "NoSmsMe", kLumoDev, ""},
    {"Mor", "M1", "", nullptr, ""},
    {"Moravix", "M10", "NoPbMe", nullptr, ""},
    {"Moravix", "Misc", "NoSmsXpt", nullptr, ""},
    {"Other", "Misc", "NoInfo", nullptr, ""},
};
constexpr int kRows = sizeof kTable / sizeof kTable[0];

// An empty text is known by its first character alone, so bytes after the terminator are not
// looked at.
bool isCleared(const PlugProfile &p) {
    return !p.manu[0] && !p.model[0] && !p.feature[0] && !p.devProfText && !p.devProfPath[0];
}

// The list is split at commas only, and a piece must equal the name in full. A blank next to a
// comma therefore hides a switch, empty pieces do no harm, and a name that itself holds a comma
// cannot match.
TEST(FeatureSwitches, MatchWholePiecesIgnoringCaseWithoutTrimming) {
    struct Case {
        const char *list;
        const char *name;
        int want;
    } cases[] = {
        {"NoSmsMe", "NoSmsMe", 1},
        {"nosmsme", "NOSMSME", 1},
        {"NoInfo,NoPbSm", "NoInfo", 1},
        {"NoInfo,NoPbSm", "NoPbSm", 1},
        {"NoInfo, NoPbSm", "NoInfo", 1},
        {"NoInfo, NoPbSm", "NoPbSm", 0},  // the blank stays part of the piece
        {"NoInfo ,NoPbSm", "NoInfo", 0},
        {"NoInfo", "NoInf", 0},
        {"NoInfoX", "NoInfo", 0},
        {"XNoInfo", "NoInfo", 0},
        {"NoInfo,,NoPbSm", "NoPbSm", 1},
        {"NoInfo,", "NoInfo", 1},
        {",NoInfo", "NoInfo", 1},
        {"", "NoInfo", 0},
        {"NoInfo,NoPbSm", "", 0},
        {"NoInfo,NoPbSm", nullptr, 0},
        {"NoInfo,NoPbSm", "NoInfo,NoPbSm", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PlugUtil_hasFeature(c.list, c.name), c.want) << c.list << " / " << (c.name ? c.name : "(null)");
    }
}

TEST(FeatureSwitches, NullListTracesAndAnswersNo) {
    qt_test::TraceCapture trace;
    EXPECT_EQ(PlugUtil_hasFeature(nullptr, "NoInfo"), 0);
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_util.cpp, 206\n"));
}

// The 1017 fillers and the comma take characters 1 to 1018, so "NoInfo" takes 1019 to 1024. With
// the last character cut off, the final piece reads "NoInf", which is why the shorter name is
// found and the full one is not.
TEST(FeatureSwitches, OnlyTheFirst1023CharactersAreSearched) {
    std::string list(1017, 'x');
    list += ",NoInfo";  // "NoInfo" ends at character 1024
    EXPECT_EQ(PlugUtil_hasFeature(list.c_str(), "NoInfo"), 0);
    EXPECT_EQ(PlugUtil_hasFeature(list.c_str(), "NoInf"), 1);
}

// One lookup and the index of the kTable row it must give; either model text may be null.
struct RowCase {
    const char *name;
    const char *manu;
    const char *model1;
    const char *model2;
    int row;
};

// An exact match on manufacturer and model is tried over the whole table before containment.
// "Moravix"/"M10" thus gives row 2, while "Moravix Mobile"/"M10" equals no row and gives row 1,
// the first whose texts are contained in it. After that come the maker's Misc row and then the
// Misc row whose manufacturer is the class name, here "other", ignoring case.
TEST(ModelProfile, BuiltInRowsInTheirOrderOfSteps) {
    const RowCase cases[] = {
        {"exact, ignoring case", "veloran", "lumo", nullptr, 0},
        {"containment", "VELORAN MOBILE", "LUMO 5", nullptr, 0},
        {"second model text, exact", "Veloran", "unknown", "Lumo", 0},
        {"second model text, containment", "Veloran Inc", nullptr, "new LUMO", 0},
        {"exact before containment", "Moravix", "M10", nullptr, 2},
        {"containment in table order", "Moravix Mobile", "M10", nullptr, 1},
        {"maker's default", "Moravix Ltd", "Z9", nullptr, 3},
        {"plug-in's default", "Unknown", "Z9", nullptr, 4},
        {"plug-in's default, no model texts", "Unknown", nullptr, nullptr, 4},
    };
    for (const RowCase &c : cases) {
        PlugProfile p;
        std::memset(&p, 0x5a, sizeof p);
        EXPECT_EQ(PlugUtil_loadModelProf(&p, c.manu, c.model1, c.model2, "other", "NoSuchPlug", kTable, kRows), 1)
            << c.name;
        // Comparing the whole struct also covers the bytes behind each text's terminator, so the
        // row has to be copied complete; copying only the strings would leave 0x5a bytes behind.
        EXPECT_EQ(std::memcmp(&p, &kTable[c.row], sizeof p), 0) << c.name;
    }
}

// The class name "Veloran(LUMO)" has no Misc row in kTable, so no default applies. A null and an
// empty plug id both mean that there is no file to read, and then not even the manufacturer is
// filled in.
TEST(ModelProfile, NoRowAndNoPlugIdGivesACleanProfile) {
    PlugProfile p;
    std::memset(&p, 0x5a, sizeof p);
    EXPECT_EQ(PlugUtil_loadModelProf(&p, "Unknown", "Z9", "Z9", "Veloran(LUMO)", nullptr, kTable, kRows), 0);
    EXPECT_TRUE(isCleared(p));
    EXPECT_EQ(PlugUtil_loadModelProf(&p, "Unknown", "Z9", "Z9", "Veloran(LUMO)", "", kTable, kRows), 0);
    EXPECT_TRUE(isCleared(p));
}

// A row count of 0 and a null table with a count of 3 are handled alike, so the count is not used
// to index a null table.
TEST(ModelProfile, EmptyTableWithoutPlugIdTracesLine129) {
    qt_test::TraceCapture trace;
    PlugProfile p;
    std::memset(&p, 0x5a, sizeof p);
    EXPECT_EQ(PlugUtil_loadModelProf(&p, "Veloran", "LUMO", nullptr, "Veloran(LUMO)", nullptr, kTable, 0), 0);
    EXPECT_TRUE(isCleared(p));
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_util.cpp, 129\n"));
    trace.clear();
    EXPECT_EQ(PlugUtil_loadModelProf(&p, "Veloran", "LUMO", nullptr, "Veloran(LUMO)", nullptr, nullptr, 3), 0);
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_util.cpp, 129\n"));
}

const char kPlugProf[] =
    "[PhoneList]\r\n"
    "Veloran.X=\r\n"
    "Veloran.Y=ModelX\r\n"
    "Veloran.Z=none\r\n"
    "Veloran.Z2=SecondModel\r\n"
    "Veloran.NoSection=\r\n"
    "Veloran.LUMO=\r\n"
    "\r\n"
    "[Veloran.X]\r\n"
    "DevProf=x_dev.prof\r\n"
    "feature=NoInfo,NoPbSm\r\n"
    "VcfProf=ignored.vcf\r\n"
    "[ModelX]\r\n"
    "feature=NoInfo, NoPbSm\r\n"
    "[SecondModel]\r\n"
    "DevProf=second.prof\r\n"
    "[Veloran.LUMO]\r\n"
    "feature=NoSmsSm\r\n";

class ModelProfileFile : public ::testing::Test {
protected:
    void SetUp() override { cwd.write("KivoMngPlugs/TestPlug/plug.prof", kPlugProf); }
    // Looks the model up under the plug id TestPlug, whose file SetUp has written. Without a table
    // argument only that file can supply the model.
    int load(const char *manu, const char *m1, const char *m2, const PlugProfile *table = nullptr, int rows = 0) {
        std::memset(&p, 0x5a, sizeof p);
        return PlugUtil_loadModelProf(&p, manu, m1, m2, "Veloran(LUMO)", "TestPlug", table, rows);
    }
    qt_test::TempCwd cwd;
    PlugProfile p;
};

TEST_F(ModelProfileFile, KeyWithEmptyValueNamesItsOwnSection) {
    EXPECT_EQ(load("Veloran", "X", nullptr), 1);
    EXPECT_STREQ(p.manu, "Veloran");
    EXPECT_STREQ(p.model, "X");
    EXPECT_STREQ(p.devProfPath, "KivoMngPlugs//TestPlug//x_dev.prof");
    EXPECT_EQ(p.devProfText, nullptr);
    EXPECT_STREQ(p.feature, "NoInfo,NoPbSm");
    EXPECT_EQ(PlugUtil_hasFeature(p.feature, "NoInfo"), 1);
    EXPECT_EQ(PlugUtil_hasFeature(p.feature, "NoPbSm"), 1);
}

// The first model's key is found, so "other" is not needed. The profile keeps the model text "Y"
// and not the section name "ModelX", and the blank in the feature list survives, which leaves
// NoPbSm off.
TEST_F(ModelProfileFile, KeyValueNamesTheSection) {
    EXPECT_EQ(load("Veloran", "Y", "other"), 1);
    EXPECT_STREQ(p.model, "Y");
    EXPECT_STREQ(p.devProfPath, "");
    EXPECT_STREQ(p.feature, "NoInfo, NoPbSm");
    EXPECT_EQ(PlugUtil_hasFeature(p.feature, "NoInfo"), 1);
    EXPECT_EQ(PlugUtil_hasFeature(p.feature, "NoPbSm"), 0);
}

TEST_F(ModelProfileFile, NoneCountsAsAbsentAndTheSecondModelIsTried) {
    EXPECT_EQ(load("Veloran", "Z", "Z2"), 1);
    EXPECT_STREQ(p.model, "Z2");
    EXPECT_STREQ(p.devProfPath, "KivoMngPlugs//TestPlug//second.prof");
    EXPECT_STREQ(p.feature, "");
}

TEST_F(ModelProfileFile, WithoutFirstModelTheSecondKeyIsTried) {
    EXPECT_EQ(load("Veloran", nullptr, "X"), 1);
    EXPECT_STREQ(p.model, "X");
    EXPECT_STREQ(p.feature, "NoInfo,NoPbSm");
}

// With a plug id given, the manufacturer is stored even when the lookup answers 0, so callers must
// go by the result and not by a filled manu.
TEST_F(ModelProfileFile, NoKeyLeavesOnlyTheManufacturer) {
    EXPECT_EQ(load("Veloran", "Z", nullptr), 0);
    EXPECT_STREQ(p.manu, "Veloran");
    EXPECT_STREQ(p.model, "");
    EXPECT_STREQ(p.feature, "");
    EXPECT_EQ(load("Veloran", "Q1", "Q2"), 0);
    EXPECT_STREQ(p.manu, "Veloran");
    EXPECT_STREQ(p.model, "");
}

// The PhoneList key alone makes the model known: the result is 1 although there are no settings to
// read.
TEST_F(ModelProfileFile, KeyWithoutModelSectionGivesNoSwitches) {
    EXPECT_EQ(load("Veloran", "NoSection", nullptr), 1);
    EXPECT_STREQ(p.model, "NoSection");
    EXPECT_STREQ(p.feature, "");
    EXPECT_STREQ(p.devProfPath, "");
    EXPECT_EQ(p.devProfText, nullptr);
}

TEST_F(ModelProfileFile, ABuiltInRowWinsAndTheFileIsNotRead) {
    EXPECT_EQ(load("Veloran", "LUMO", nullptr, kTable, kRows), 1);
    EXPECT_STREQ(p.feature, "NoSmsMe");  // the row's, not the file's NoSmsSm
    EXPECT_EQ(p.devProfText, kLumoDev);
}

TEST_F(ModelProfileFile, MissingFileGivesZeroWithTheManufacturer) {
    PlugProfile q;
    EXPECT_EQ(PlugUtil_loadModelProf(&q, "Veloran", "X", nullptr, "Veloran(LUMO)", "NoSuchPlug", nullptr, 0), 0);
    EXPECT_STREQ(q.manu, "Veloran");
}

TEST_F(ModelProfileFile, LongTextsAreBoundedAndNeverNameAnotherKeyOrFile) {
    // A key of more than 63 characters would be cut; cut, it could name
    // another model, so it counts as absent.
    std::string longModel(70, 'X');
    // The listed key is 8 + 55 = 63 characters long. The model asked for makes a key of 8 + 70 =
    // 78 characters, whose first 63 are exactly the listed key, so a lookup that cut its key would
    // wrongly find this entry.
    cwd.write("KivoMngPlugs/Long/plug.prof",
              "[PhoneList]\r\nVeloran." + std::string(55, 'X') + "=\r\n"
              "Veloran.Short=\r\n[Veloran.Short]\r\nDevProf=" + std::string(50, 'd') + ".prof\r\n"
              "feature=" + std::string(80, 'f') + "\r\n");
    PlugProfile q;
    EXPECT_EQ(PlugUtil_loadModelProf(&q, "Veloran", longModel.c_str(), nullptr, "c", "Long", nullptr, 0), 0);
    std::string longManu(100, 'M');
    EXPECT_EQ(PlugUtil_loadModelProf(&q, longManu.c_str(), "Short", nullptr, "c", "Long", nullptr, 0), 0);
    // The key made from the 100-character manufacturer is too long to be looked up, yet manu still
    // receives the first 63 characters and a terminator.
    EXPECT_EQ(std::strlen(q.manu), 63u);

    // A device-profile path that does not fit is not set; the values are
    // read into 64-byte buffers.
    qt_test::TraceCapture trace;
    // The DevProf value has 55 characters and is read whole, but the 20 characters of
    // "KivoMngPlugs//Long//" before it make a path of 75. The model still counts as found; only
    // the path stays empty.
    EXPECT_EQ(PlugUtil_loadModelProf(&q, "Veloran", "Short", nullptr, "c", "Long", nullptr, 0), 1);
    EXPECT_STREQ(q.devProfPath, "");
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_util.cpp, "));
    EXPECT_EQ(std::string(q.feature), std::string(63, 'f'));
}

TEST(PlugInProfileText, BuiltInRowsOnlyWithoutAFile) {
    qt_test::TempCwd cwd;
    qt_test::HostFile f;
    const PlugProfile lumo[] = {{"Veloran", "LUMO", "", nullptr, ""}};
    PlugUtil_writePlugProf(f.file(), "Veloran(LUMO)", "VeloranLumo", lumo, 1);
    EXPECT_EQ(f.text(), "[Base]\r\nClassName=Veloran(LUMO)\r\n\r\n[PhoneList]\r\nVeloran.LUMO=\r\n");
    EXPECT_EQ(f.writes(), 0);  // every line through the formatted-writing word
    // One formatted call for each of the five lines, the blank one included.
    EXPECT_EQ(f.printfs(), 5);
}

// Built-in rows end in "=", file keys are listed bare and without their values. Nothing is
// filtered: Veloran.Z appears although its value is "none", and Veloran.LUMO appears once from
// each source.
TEST(PlugInProfileText, FileKeysFollowWithoutEquals) {
    qt_test::TempCwd cwd;
    cwd.write("KivoMngPlugs/TestPlug/plug.prof", kPlugProf);
    qt_test::HostFile f;
    PlugUtil_writePlugProf(f.file(), "Veloran(LUMO)", "TestPlug", kTable, 2);
    EXPECT_EQ(f.text(),
              "[Base]\r\nClassName=Veloran(LUMO)\r\n\r\n[PhoneList]\r\n"
              "Veloran.LUMO=\r\nMor.M1=\r\n"
              "Veloran.X\r\nVeloran.Y\r\nVeloran.Z\r\nVeloran.Z2\r\nVeloran.NoSection\r\nVeloran.LUMO\r\n");
}

TEST(PlugInProfileText, NoTableTracesLine34AndStillListsTheFile) {
    qt_test::TempCwd cwd;
    cwd.write("KivoMngPlugs/TestPlug/plug.prof", "[PhoneList]\r\nA.B=C\r\n");
    qt_test::TraceCapture trace;
    qt_test::HostFile f;
    PlugUtil_writePlugProf(f.file(), "Other", "TestPlug", nullptr, 0);
    EXPECT_EQ(f.text(), "[Base]\r\nClassName=Other\r\n\r\n[PhoneList]\r\nA.B\r\n");
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_util.cpp, 34\n"));
}

}  // namespace
