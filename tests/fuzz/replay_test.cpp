// Every fuzz target over its seed corpus and the inputs that once broke it
// (tests/fuzz/corpus/<target>/): a short, bounded run in every build.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace qt_fuzz {

namespace {

std::map<std::string, TargetFn> &targets() {
    static std::map<std::string, TargetFn> t;
    return t;
}

std::vector<std::string> inputsOf(const std::string &dir) {
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d) return files;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    closedir(d);
    return files;
}

}  // namespace

int registerTarget(const char *name, TargetFn fn) {
    targets()[name] = fn;
    return 0;
}

}  // namespace qt_fuzz

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, CorpusRunsClean) {
    const std::string name = GetParam();
    qt_fuzz::TargetFn fn = qt_fuzz::targets().at(name);
    const std::vector<std::string> files = qt_fuzz::inputsOf(std::string(QT_FUZZ_CORPUS) + "/" + name);
    ASSERT_FALSE(files.empty()) << "no seed corpus for " << name;
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(0, fn(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
    }
}

static std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto &t : qt_fuzz::targets()) names.push_back(t.first);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });
