#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace qt_test {

TempCwd::TempCwd() {
    namespace fs = std::filesystem;
    static std::atomic<int> serial{0};
    old_ = fs::current_path();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() /
           ("qt_plugfw_" + std::to_string(stamp) + "_" + std::to_string(serial++));
    fs::create_directories(dir_);
    fs::current_path(dir_);
}

TempCwd::~TempCwd() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(dir_, ec);
}

void TempCwd::write(const std::string &relPath, const std::string &content) const {
    namespace fs = std::filesystem;
    fs::path p = dir_ / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << content;
}

}  // namespace qt_test
