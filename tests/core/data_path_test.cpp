// Reads in a piece: the piece's own file first, then the engine's, then the
// path as asked so that a failure names it.
#include "core/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_folder.h"

using velm::DataPath;
using velm::SetDataFallbackFolder;

namespace {

class DataPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"/piece", "/piece/common", "/engine", "/engine/common"})
            mkdir((m_root + dir).c_str(), 0755);
        std::ofstream(m_root + "/piece/common/both.txt") << "piece";
        std::ofstream(m_root + "/engine/common/both.txt") << "engine";
        std::ofstream(m_root + "/engine/common/engine_only.txt") << "engine";
        ASSERT_EQ(chdir((m_root + "/piece").c_str()), 0);
    }
    void TearDown() override { SetDataFallbackFolder(""); }
    // Left for the folder it was in when the test ends.
    WorkingFolder m_folder{"velm_data"};
    const std::string m_root = m_folder.Path();
};

}  // namespace

TEST_F(DataPathTest, WithoutAFallbackEveryPathIsAsGiven) {
    EXPECT_EQ(DataPath("common/engine_only.txt"), "common/engine_only.txt");
    EXPECT_EQ(DataPath("common/both.txt"), "common/both.txt");
}

TEST_F(DataPathTest, ThePieceFirstThenTheEngineThenAsAsked) {
    SetDataFallbackFolder(m_root + "/engine");
    struct Case {
        const char* asked;
        std::string found;
    };
    const Case cases[] = {
        {"common/both.txt", "common/both.txt"},
        {"common/engine_only.txt", m_root + "/engine/common/engine_only.txt"},
        {"common/missing.txt", "common/missing.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DataPath(c.asked), c.found) << c.asked;
    // An absolute path is never redirected.
    const std::string absolute = m_root + "/piece/common/engine_only.txt";
    EXPECT_EQ(DataPath(absolute), absolute);
}
