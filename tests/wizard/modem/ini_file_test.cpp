#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini_file.h"
#include "modem_settings.h"
#include "wine_devices.h"

namespace {

using qt_wiz::ScopedTempCwd;

const char kIni[] = "ini\\mdmSet.ini";

TEST(ModemSettingsRecord, NewRecordDefaults) {
    CModemSettings s;
    EXPECT_EQ(s.InfName, "");
    EXPECT_EQ(s.CmdDelimitor, ";");
    EXPECT_EQ(s.CmdTerminator, "");
    EXPECT_EQ(s.CmdContSet, "+CGDCONT=1,\"IP\",\"%s\"");
    EXPECT_EQ(s.PortSpeed, -1);
}

TEST(ModemSettingsRecord, CopyCarriesAllFields) {
    CModemSettings a;
    a.InfName = "C:\\x.inf";
    a.CmdDelimitor = "<cr>";
    a.CmdTerminator = "<lf>";
    a.CmdContSet = "+CGDCONT=2,\"IP\",\"%s\"";
    a.PortSpeed = 57600;
    CModemSettings b = a;
    a.InfName = "changed";
    EXPECT_EQ(b.InfName, "C:\\x.inf");
    EXPECT_EQ(b.CmdDelimitor, "<cr>");
    EXPECT_EQ(b.CmdTerminator, "<lf>");
    EXPECT_EQ(b.CmdContSet, "+CGDCONT=2,\"IP\",\"%s\"");
    EXPECT_EQ(b.PortSpeed, 57600);
}

TEST(ModelDataFile, ModelListStopsAtFirstGap) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[PhoneList]\r\n0=Alpha\r\n1=Beta Phone\r\n3=Never\r\n");
    std::vector<std::string> models = {"stale"};
    ReadModelList(kIni, models);
    EXPECT_EQ(models, (std::vector<std::string>{"Alpha", "Beta Phone"}));
}

TEST(ModelDataFile, ModelListEmptyWhenFirstKeyEmpty) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[PhoneList]\r\n0=\r\n1=Beta\r\n2=Gamma\r\n");
    std::vector<std::string> models = {"stale"};
    ReadModelList(kIni, models);
    EXPECT_TRUE(models.empty());
}

TEST(ModelDataFile, MissingFileReadsDefaults) {
    ScopedTempCwd dir;  // holds no ini folder
    std::vector<std::string> models = {"stale"};
    ReadModelList(kIni, models);
    EXPECT_TRUE(models.empty());

    CModemSettings s;
    s.InfName = "stale";
    s.PortSpeed = 9600;
    ReadModelSettings(kIni, "Any", s);
    EXPECT_EQ(s.InfName, "");
    EXPECT_EQ(s.CmdDelimitor, ";");
    EXPECT_EQ(s.CmdTerminator, "<cr>");
    EXPECT_EQ(s.CmdContSet, "+CGDCONT=1,\"IP\",\"%s\"");
    EXPECT_EQ(s.PortSpeed, -1);

    std::vector<std::string> filters = {"stale"};
    ReadComSet(filters);
    EXPECT_EQ(filters, (std::vector<std::string>{"", "", ""}));
}

TEST(ModelDataFile, SectionWithOnlyInfNameGivesReaderDefaults) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[PhoneList]\r\n0=Phone A\r\n[Phone A]\r\nInfName=C:\\drivers\\a.inf\r\n");
    CModemSettings s;
    ReadModelSettings(kIni, "Phone A", s);
    EXPECT_EQ(s.InfName, "C:\\drivers\\a.inf");
    EXPECT_EQ(s.CmdDelimitor, ";");
    EXPECT_EQ(s.CmdTerminator, "<cr>");  // the reader's default, unlike a new record
    EXPECT_EQ(s.CmdContSet, "+CGDCONT=1,\"IP\",\"%s\"");
    EXPECT_EQ(s.PortSpeed, -1);
}

TEST(ModelDataFile, AllModelKeysRead) {
    ScopedTempCwd dir;
    dir.Write(kIni,
              "[Phone B]\r\nCmdDelimitor=<CR>\r\nCmdTerminator=<LF>\r\nInfName=b.inf\r\n"
              "CmdContSet=+CGDCONT=3,\"IPV6\",\"%s\"\r\nPortSpeed=230400\r\n"
              "[Phone C]\r\nPortSpeed=-1\r\n");
    CModemSettings s;
    ReadModelSettings(kIni, "Phone B", s);
    EXPECT_EQ(s.CmdDelimitor, "<CR>");  // lower-cased by the command builder, not here
    EXPECT_EQ(s.CmdTerminator, "<LF>");
    EXPECT_EQ(s.InfName, "b.inf");
    EXPECT_EQ(s.CmdContSet, "+CGDCONT=3,\"IPV6\",\"%s\"");
    EXPECT_EQ(s.PortSpeed, 230400);
    // Another model's section does not leak in.
    ReadModelSettings(kIni, "Phone C", s);
    EXPECT_EQ(s.InfName, "");
    EXPECT_EQ(s.CmdDelimitor, ";");
    EXPECT_EQ(s.PortSpeed, -1);
}

TEST(ModelDataFile, ComSetThreeTextsInOrder) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[ComSet]\r\nIrDA=IR\\X\r\nBlueTooth=BTH\\Y\r\nSerial=USB\\VID_1&PID_2\r\n");
    std::vector<std::string> filters;
    ReadComSet(filters);
    EXPECT_EQ(filters, (std::vector<std::string>{"USB\\VID_1&PID_2", "BTH\\Y", "IR\\X"}));
}

TEST(ModelDataFile, ComSetOnlySerial) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[ComSet]\r\nSerial=USB\\VID_1&PID_2\r\n");
    std::vector<std::string> filters = {"a", "b", "c", "d"};
    ReadComSet(filters);
    EXPECT_EQ(filters, (std::vector<std::string>{"USB\\VID_1&PID_2", "", ""}));
}

TEST(ModelDataFile, LongValueCutTo1023) {
    ScopedTempCwd dir;
    std::string longValue;
    for (int i = 0; i < 2000; ++i) longValue.push_back(static_cast<char>('a' + i % 26));
    dir.Write(kIni, "[M]\r\nInfName=" + longValue + "\r\n[PhoneList]\r\n0=" + longValue + "\r\n");
    CIniFile ini(kIni);
    EXPECT_EQ(ini.GetString("M", "InfName", ""), longValue.substr(0, 1023));
    std::vector<std::string> models;
    ReadModelList(kIni, models);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0], longValue.substr(0, 1023));
}

TEST(ModelDataFile, RelativePathFollowsCurrentDirectory) {
    ScopedTempCwd one;
    one.Write(kIni, "[PhoneList]\r\n0=First Folder\r\n");
    std::vector<std::string> models;
    ReadModelList(kIni, models);
    EXPECT_EQ(models, std::vector<std::string>{"First Folder"});
    {
        ScopedTempCwd two;
        two.Write(kIni, "[PhoneList]\r\n0=Second Folder\r\n");
        ReadModelList(kIni, models);
        EXPECT_EQ(models, std::vector<std::string>{"Second Folder"});
    }
}

TEST(ModelDataFile, GetStringAndIntDefaults) {
    ScopedTempCwd dir;
    dir.Write(kIni, "[S]\r\nN=42\r\nT=text\r\n");
    CIniFile ini(kIni);
    EXPECT_EQ(ini.GetInt("S", "N", -1), 42);
    EXPECT_EQ(ini.GetInt("S", "Missing", -1), -1);
    EXPECT_EQ(ini.GetInt("Nope", "N", 7), 7);
    EXPECT_EQ(ini.GetString("S", "T", "d"), "text");
    EXPECT_EQ(ini.GetString("S", "Missing", "d"), "d");
    EXPECT_EQ(ini.GetString("Nope", "T", "dflt"), "dflt");
    CIniFile empty("");
    EXPECT_EQ(empty.GetString("S", "T", "fallback"), "fallback");
}

TEST(ModelDataFile, ShippedFileOffersGenericModel) {
    // The data file shipped in dist/ini, read from the program's folder.
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA((qt_wiz::ProgramFolder() + "\\wizard_modem\\shipped").c_str()));
    std::vector<std::string> models;
    ReadModelList(kIni, models);
    std::vector<std::string> filters;
    ReadComSet(filters);
    CModemSettings s;
    if (!models.empty()) ReadModelSettings(kIni, models[0], s);
    SetCurrentDirectoryA(cwd);

    ASSERT_EQ(models, std::vector<std::string>{"Generic GPRS Phone"});
    EXPECT_EQ(s.InfName, "");  // the system's generic modem INF
    EXPECT_EQ(s.CmdDelimitor, ";");
    EXPECT_EQ(s.CmdContSet, "+CGDCONT=1,\"IP\",\"%s\"");
    EXPECT_EQ(s.PortSpeed, 115200);
    EXPECT_EQ(filters, (std::vector<std::string>{"", "", ""}));  // every COM port listed
}

}  // namespace
