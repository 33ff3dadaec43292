#include "ini_file.h"

#include <windows.h>

#include <cstdio>

const char kModemSetFile[] = "ini\\mdmSet.ini";

namespace {
const DWORD kValueBufferSize = 1024;
}

CIniFile::CIniFile(const std::string &path) : path_(path) {}

std::string CIniFile::GetString(const char *section, const char *key, const char *def) const {
    char buf[kValueBufferSize];
    buf[0] = '\0';
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, kValueBufferSize, path_.c_str());
    if (n >= kValueBufferSize) n = kValueBufferSize - 1;
    buf[n] = '\0';
    return std::string(buf, n);
}

int CIniFile::GetInt(const char *section, const char *key, int def) const {
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, path_.c_str()));
}

void ReadModelList(const std::string &path, std::vector<std::string> &models) {
    models.clear();
    CIniFile ini(path);
    for (unsigned i = 0;; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%u", i);
        std::string name = ini.GetString("PhoneList", key, "");
        if (name.empty()) break;
        models.push_back(name);
    }
}

void ReadModelSettings(const std::string &path, const std::string &model, CModemSettings &settings) {
    CIniFile ini(path);
    const char *section = model.c_str();
    settings.CmdDelimitor = ini.GetString(section, "CmdDelimitor", ";");
    settings.CmdTerminator = ini.GetString(section, "CmdTerminator", "<cr>");
    settings.InfName = ini.GetString(section, "InfName", "");
    settings.CmdContSet = ini.GetString(section, "CmdContSet", "+CGDCONT=1,\"IP\",\"%s\"");
    settings.PortSpeed = ini.GetInt(section, "PortSpeed", -1);
}

void ReadComSet(std::vector<std::string> &filters) {
    filters.clear();
    CIniFile ini(kModemSetFile);
    filters.push_back(ini.GetString("ComSet", "Serial", ""));
    filters.push_back(ini.GetString("ComSet", "BlueTooth", ""));
    filters.push_back(ini.GetString("ComSet", "IrDA", ""));
}
