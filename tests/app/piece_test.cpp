// Finding a piece's folder and main script, and the engine's data folder.
#include "app/piece.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using velm::FindPiece;
using velm::Piece;

namespace {

// Gives each test its own new folder under /tmp, held in m_root without a trailing slash, and
// deletes it with its contents afterwards.
class PieceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array: mkdtemp replaces the six X characters in place with the unique
        // name.
        char pattern[] = "/tmp/velm_piece_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }
    std::string m_root;
};

}  // namespace

TEST_F(PieceFolder, AFolderWithMainGm) {
    mkdir((m_root + "/hello").c_str(), 0755);
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before FindPiece looks for it.
    std::ofstream(m_root + "/hello/main.gm") << "print(1);\n";
    Piece piece;
    std::string error;
    // Passed with a trailing slash, which the folder that comes back must not have.
    ASSERT_TRUE(FindPiece(m_root + "/hello/", &piece, &error)) << error;
    EXPECT_EQ(piece.folder, m_root + "/hello");
    EXPECT_EQ(piece.mainScript, "main.gm");
}

TEST_F(PieceFolder, AScriptFileRunsInItsFolder) {
    std::ofstream(m_root + "/toy.gm") << "print(1);\n";
    Piece piece;
    std::string error;
    ASSERT_TRUE(FindPiece(m_root + "/toy.gm", &piece, &error)) << error;
    EXPECT_EQ(piece.folder, m_root);
    EXPECT_EQ(piece.mainScript, "toy.gm");
}

TEST_F(PieceFolder, RefusedWithTheReason) {
    mkdir((m_root + "/empty").c_str(), 0755);
    Piece piece;
    std::string error;
    // An existing folder without a main script and a path that does not exist are told apart by
    // their messages.
    EXPECT_FALSE(FindPiece(m_root + "/empty", &piece, &error));
    EXPECT_EQ(error, "'" + m_root + "/empty' holds no main.gm");
    EXPECT_FALSE(FindPiece(m_root + "/nothing", &piece, &error));
    EXPECT_EQ(error, "'" + m_root + "/nothing' is neither a folder with a main.gm nor a script file");
}

TEST(Piece, AbsolutePathKeepsAbsoluteAndEmptyPaths) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(velm::AbsolutePath("out.png"), std::string(here) + "/out.png");
    EXPECT_EQ(velm::AbsolutePath("/x/y.png"), "/x/y.png");
    // An empty path stays empty instead of becoming the current folder.
    EXPECT_EQ(velm::AbsolutePath(""), "");
}

// The test programs sit in the build's bin/ inside the source tree, as velm does.
TEST(Piece, EngineDataFolderIsFoundFromTheExecutable) {
    const std::string folder = velm::FindEngineDataFolder();
    // Stops here on an empty result, since the path below would otherwise start at the file
    // system's root.
    ASSERT_FALSE(folder.empty());
    struct stat info;
    EXPECT_EQ(stat((folder + "/common/ini/main.ini").c_str(), &info), 0) << folder;
}
