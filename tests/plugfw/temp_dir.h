// A fresh folder that is the current folder while the object lives, so the
// plug-in's relative profile paths ("KivoMngPlugs//...") land in it.
#pragma once

#include <filesystem>
#include <string>

namespace qt_test {

class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    TempCwd(const TempCwd &) = delete;
    TempCwd &operator=(const TempCwd &) = delete;

    const std::filesystem::path &path() const { return dir_; }
    // Writes a file (folders made as needed) below the folder, bytes as given.
    void write(const std::string &relPath, const std::string &content) const;

private:
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

}  // namespace qt_test
