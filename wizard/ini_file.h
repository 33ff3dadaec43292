// The phone-model data file "ini\mdmSet.ini" and its small accessor.
#pragma once

#include <string>
#include <vector>

#include "modem_settings.h"

// The phone-model data file, a relative path handed unchanged to the
// system's private-profile functions.
extern const char kModemSetFile[];  // "ini\\mdmSet.ini"

// Reads one ini-style file through the system's private-profile functions.
class CIniFile {
public:
    explicit CIniFile(const std::string &path);

    // The key's value, or the default when the key or the section is
    // missing; at most 1023 characters.
    std::string GetString(const char *section, const char *key, const char *def) const;
    // The key's value as the system reads an integer, or the default.
    int GetInt(const char *section, const char *key, int def) const;

private:
    std::string path_;
};

// The model names of [PhoneList] ("0", "1", ...) up to the first empty one.
void ReadModelList(const std::string &path, std::vector<std::string> &models);
// Overwrites all five fields of the record from the model's section; a
// missing key gives the reader's default.
void ReadModelSettings(const std::string &path, const std::string &model, CModemSettings &settings);
// Exactly three texts from [ComSet] of "ini\mdmSet.ini": Serial, BlueTooth,
// IrDA, each empty when missing.
void ReadComSet(std::vector<std::string> &filters);
