/*
 * Exercises reading a whole file, saving a script table as script text, and running a script from
 * source or from a compiled library, with real files in a temporary folder. One fixture makes and
 * removes that folder, and the test suites are aliases of it under different names. The usual path
 * is to write a file, call the function with output captured, then compare the returned id, the
 * messages and what lies in the folder. State that belongs to the whole process, such as the error
 * box sink, the file size limit or DISPLAY, is put back within the test that changed it.
 */
#include "host/script_files.h"
#include "script/lib/table_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/error_box.h"
#include "script/bytecode/gml0.h"
#include "script/compiler/unit.h"
#include "script/machine.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing file and an empty one look alike here.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to read it. An existing file is replaced, not appended to.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct ScratchDir : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/velm_files_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string Path(const char* name) const { return dir + "/" + name; }
};

using ReadWholeFileTest = ScratchDir;

// The zero byte in the middle of the data shows that the length comes from the file and not from a
// search for a terminator: 5 bytes are reported and the added zero sits at index 5. The caller
// owns the buffer and frees it with delete[].
TEST_F(ReadWholeFileTest, ReadsBytesAndAddsATerminatingZero) {
    // The explicit size of 5 is needed, because building the string from the literal alone would
    // stop at the inner zero and give "ab".
    std::string data("ab\0cd", 5);
    WriteText(Path("f"), data);
    size_t length = 99;
    char* buffer = velm::ReadWholeFile(Path("f").c_str(), &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(buffer, 5), data);
    EXPECT_EQ(buffer[5], 0);
    delete[] buffer;
    // A value that no read here would produce, so that the last check can tell that a failed read
    // leaves the caller's length untouched.
    length = 42;
    EXPECT_EQ(velm::ReadWholeFile(Path("missing").c_str(), &length), nullptr);
    // A folder is no file: nothing is read from it.
    EXPECT_EQ(velm::ReadWholeFile(dir.c_str(), &length), nullptr);
    EXPECT_EQ(length, 42u);
}

using SaveTableTest = ScratchDir;

// The file without its first line (which holds the time of writing).
std::string Body(const std::string& file) { return file.substr(file.find('\n') + 1); }

// Pins the text format down to spaces and commas. Floats carry six significant digits with
// trailing zeros kept, so 12.25 becomes 12.2500 and 0.5 becomes 0.500000. Integer keys are not
// written, only their order shows: key 5 appears as the third unnamed entry. A function cannot be
// saved and is written as null with a remark.
TEST_F(SaveTableTest, LayoutOfEveryKindOfEntry) {
    gmMachine m;
    const char* setup =
        "global t = table();\n"
        "t.zeta = \"last\";\n"
        "t.alpha = 0.5;\n"
        "t[2] = 12.25;\n"
        "t[0] = 2.0;\n"
        "t[1] = null;\n"
        "t.f = function() {};\n"
        "t.nested = { 7, inner = { 1 } };\n"
        "t[5] = { x = 1 };\n";
    ASSERT_EQ(m.RunText(setup), 0);
    gmVariable t = m.GetGlobal("t");
    ASSERT_EQ(t.m_type, GM_TABLE);
    testing::internal::CaptureStdout();
    // The save reports success on stdout, which is why the capture has to surround this call.
    gmSaveTableToFile(&m, t.GetTableObject(), Path("out.gm").c_str());
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Saved table to file: '" + Path("out.gm") + "'\n");
    std::string file = ReadText(Path("out.gm"));
    // rfind with position 0 can match only at the very start, so this is a prefix test. The same
    // idiom is used for the error texts further down.
    EXPECT_EQ(file.rfind("// generated: ", 0), 0u);
    // t[1] = null removed the key, so ints 0, 2, 5 come first, then strings sorted.
    const char* expected =
        "global g_fileData =\n"
        "{\n"
        "    2.00000,\n"
        "    12.2500,\n"
        "    {\n"
        "        x = 1,\n"
        "    },\n"
        "    alpha = 0.500000,\n"
        "    f = null, // function\n"
        "    nested = \n"
        "    {\n"
        "        7,\n"
        "        inner = \n"
        "        {\n"
        "            1,\n"
        "        },\n"
        "    },\n"
        "    zeta = \"last\",\n"
        "};";
    EXPECT_EQ(Body(file), expected);
}

// A saved file is itself a script that assigns g_fileData, so running it is the way to load it.
// The string passes through two levels of escaping, C++ and then script; its real content is the
// one in the last check, with two quotes, one backslash and one line end.
TEST_F(SaveTableTest, StringsWithQuotesBackslashesAndLineEndsReadBack) {
    gmMachine m;
    ASSERT_EQ(m.RunText("global t = { s = \"say \\\"hi\\\"\\\\ and\\nbye\" };"), 0);
    gmVariable t = m.GetGlobal("t");
    testing::internal::CaptureStdout();
    gmSaveTableToFile(&m, t.GetTableObject(), Path("s.gm").c_str());
    testing::internal::GetCapturedStdout();
    std::string file = ReadText(Path("s.gm"));
    ASSERT_EQ(m.RunText(file.c_str()), 0) << file;
    ASSERT_EQ(m.RunText("print(g_fileData.s == t.s);"), 0);
    gmVariable back = m.GetGlobal("g_fileData");
    ASSERT_EQ(back.m_type, GM_TABLE);
    // Table keys are script variables, so the name has to be turned into a string object of the
    // same machine before it can be looked up.
    gmVariable s = back.GetTableObject()->Get(gmVariable::String(m.AllocStringObject("s")));
    ASSERT_EQ(s.m_type, GM_STRING);
    EXPECT_STREQ(s.GetStringObject()->GetString(), "say \"hi\"\\ and\nbye");
}

// The parent folder does not exist, so the file cannot be created. The success line must then stay
// away, since it would claim a save that did not happen.
TEST_F(SaveTableTest, UnwritablePathWritesAndSaysNothing) {
    gmMachine m;
    gmTableObject* t = m.AllocTableObject();
    testing::internal::CaptureStdout();
    gmSaveTableToFile(&m, t, "/nonexistent/dir/x.gm");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Names in the scratch folder, sorted (no "." or "..").
std::vector<std::string> FolderNames(const std::string& dir) {
    // Stays empty if the folder cannot be opened. readdir returns names in no particular order,
    // hence the sort before the lists are compared.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up in the middle of a save (a file size limit stands in
// for it): false, no success line, the previous save intact, no leftovers.
TEST_F(SaveTableTest, FailedWriteKeepsThePreviousFile) {
    gmMachine m;
    // 200 strings of 20 characters make at least 4000 bytes of output, far beyond the limit of 256
    // set below, so the write is bound to fail part way.
    ASSERT_EQ(m.RunText("global t = table(); for (i = 0; i < 200; i += 1) { t[i] = \"a string long enough\"; }"), 0);
    gmVariable t = m.GetGlobal("t");
    const std::string path = Path("save.gm");
    WriteText(path, "previous save");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowering just the soft limit lets an ordinary process raise it again afterwards; a lowered
    // hard limit could not be undone without privileges.
    small.rlim_cur = 256;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead, which is what a full disk looks like to the
    // caller. This has to come before the limit is lowered.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    const bool saved = gmSaveTableToFile(&m, t.GetTableObject(), path.c_str());
    const std::string said = testing::internal::GetCapturedStdout();
    // The limit holds for the whole process, including the test runner's own output files, so it
    // is lifted before a check can print a failure.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadText(path), "previous save");
    // The exact list of names also catches a partly written helper file left beside the target.
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"save.gm"});
    // With room again the same save succeeds and replaces the file.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gmSaveTableToFile(&m, t.GetTableObject(), path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(ReadText(path).find("global g_fileData ="), std::string::npos);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"save.gm"});
}

// A save replaces the file a link names and keeps the file's permissions.
TEST_F(SaveTableTest, ReplacesThroughLinksAndKeepsPermissions) {
    gmMachine m;
    ASSERT_EQ(m.RunText("global t = { a = 1 };"), 0);
    gmVariable t = m.GetGlobal("t");
    WriteText(Path("real.gm"), "old");
    // The mode is set explicitly because the one a new file gets depends on the umask. 0640 gives
    // the group read access and others none, which a freshly created file would be unlikely to
    // match by chance.
    ASSERT_EQ(chmod(Path("real.gm").c_str(), 0640), 0);
    // A relative link target is resolved from the folder that holds the link, so "real.gm" works
    // whatever the current directory is.
    ASSERT_EQ(symlink("real.gm", Path("link.gm").c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gmSaveTableToFile(&m, t.GetTableObject(), Path("link.gm").c_str()));
    // The message names the path the caller passed, not the file that the link leads to.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved table to file: '" + Path("link.gm") + "'\n");
    struct stat info;
    // lstat looks at the link itself while stat follows it. Had the save put a plain file in place
    // of the link, S_ISLNK would be false here.
    ASSERT_EQ(lstat(Path("link.gm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(Path("real.gm").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Body(ReadText(Path("real.gm"))), "global g_fileData =\n{\n    a = 1,\n};");
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"link.gm", "real.gm"}));
}

using RunScriptFileTest = ScratchDir;

// Both cases return id 0, but they differ in the machine's log: a missing file leaves it empty, a
// malformed library adds one line. No thread may be left behind by either.
TEST_F(RunScriptFileTest, MissingOrMalformedLibraryRunsNothing) {
    gmMachine m;
    EXPECT_EQ(velm::RunScriptFile(&m, Path("missing.gm").c_str(), true), 0);
    EXPECT_TRUE(m.GetLog().empty());
    // The content starts with the gml0 signature, so it is taken for a library and not run as
    // source. The size, 4 + 4 + 7 = 15, is given because the zero bytes would otherwise end the
    // string early.
    WriteText(Path("bad.gm"), std::string("gml0\x01\x00\x00\x00garbage", 15));
    EXPECT_EQ(velm::RunScriptFile(&m, Path("bad.gm").c_str(), true), 0);
    ASSERT_EQ(m.GetLog().size(), 1u);
    EXPECT_EQ(m.GetLog()[0], "Error loading library\r\n");
    EXPECT_EQ(m.GetNumThreads(), 0);
}

// The file is read three times. The first box changes nothing, so the second read fails the same
// way; the second box writes the corrected text, and the third read compiles and runs. That makes
// two boxes and a single "Compiled" line.
TEST_F(RunScriptFileTest, SourceWithCompileErrorsRetriesUntilFixed) {
    gmMachine m;
    // Sends script output to stdout, where the capture sees it next to the "Compiled" line. print
    // puts a space after its argument, hence "fixed " in the expected text.
    m.GetHooks().m_print = [](gmMachine*, const char* text) { std::printf("printed %s\n", text); };
    const std::string path = Path("main.gm");
    WriteText(path, "if (a) b = 1;");
    int boxes = 0;
    std::string caption, text;
    velm::ErrorBoxSink old = velm::SetErrorBoxSink(
        [&](const std::string& c, const std::string& t) {
            ++boxes;
            caption = c;
            text = t;
            // The user fixes the file, then closes the box.
            if (boxes == 2) WriteText(path, "print(\"fixed\");");
        },
        /*modal=*/true);
    testing::internal::CaptureStdout();
    int id = velm::RunScriptFile(&m, path.c_str(), false);
    std::string out = testing::internal::GetCapturedStdout();
    // The sink refers to local variables of this test, so it must be replaced before they go out
    // of scope.
    velm::SetErrorBoxSink(old);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(caption, "GM Compile Error");
    EXPECT_EQ(text.rfind("'" + path + "': error (1) parse error", 0), 0u) << text;
    EXPECT_GT(id, 0);
    EXPECT_EQ(out, "Compiled '" + path + "'\nprinted fixed \n");
    EXPECT_TRUE(m.GetLog().empty());
}

// A box that cannot wait for the user: one report, and the file is not loaded.
TEST_F(RunScriptFileTest, CompileErrorWithABoxThatCannotWaitLoadsNothing) {
    gmMachine m;
    const std::string path = Path("broken.gm");
    WriteText(path, "if (a) b = 1;");
    int boxes = 0;
    std::string text;
    // Leaving out the modal argument registers the box as one that does not wait. Retrying would
    // then read the same broken file over and over, so a single report has to end the call.
    velm::ErrorBoxSink old = velm::SetErrorBoxSink([&](const std::string&, const std::string& t) {
        ++boxes;
        text = t;
    });
    testing::internal::CaptureStdout();
    int id = velm::RunScriptFile(&m, path.c_str(), false);
    std::string out = testing::internal::GetCapturedStdout();
    velm::SetErrorBoxSink(old);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text.rfind("'" + path + "': error (1) parse error", 0), 0u) << text;
    EXPECT_EQ(out, "");  // nothing compiled, nothing ran
    EXPECT_EQ(m.GetNumThreads(), 0);
    EXPECT_TRUE(m.GetLog().empty());
}

// The default box with no display: the text goes to stderr once and the call
// returns instead of asking again and again.
TEST_F(RunScriptFileTest, CompileErrorWithoutADisplayIsReportedOnce) {
    const char* display = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may no longer be valid once the variable is removed.
    // Afterwards the pointer serves just to tell whether DISPLAY was set at all.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // A null sink selects the built-in box. The previous sink is returned, as with the other
    // calls, and put back below.
    velm::ErrorBoxSink old = velm::SetErrorBoxSink(nullptr);
    gmMachine m;
    const std::string path = Path("broken.gm");
    WriteText(path, "x = ;");
    testing::internal::CaptureStderr();
    int id = velm::RunScriptFile(&m, path.c_str(), false);
    std::string err = testing::internal::GetCapturedStderr();
    velm::SetErrorBoxSink(old);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(id, 0);
    const std::string head = "GM Compile Error: '" + path + "': ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    // Searching from position 1 skips the match at the start, so a hit here would be a second
    // report.
    EXPECT_EQ(err.find(head, 1), std::string::npos) << err;
}

// A box that waits while the user deletes the file: nothing more to read.
TEST_F(RunScriptFileTest, FileGoneAfterTheBoxLoadsNothing) {
    gmMachine m;
    const std::string path = Path("gone.gm");
    WriteText(path, "if (a) b = 1;");
    int boxes = 0;
    velm::ErrorBoxSink old = velm::SetErrorBoxSink(
        [&](const std::string&, const std::string&) {
            ++boxes;
            // The box returns with the file gone, so the retry has nothing to open. It must end
            // with id 0 and without a second box.
            std::remove(path.c_str());
        },
        /*modal=*/true);
    EXPECT_EQ(velm::RunScriptFile(&m, path.c_str(), false), 0);
    velm::SetErrorBoxSink(old);
    EXPECT_EQ(boxes, 1);
}

// Compiles source in memory and returns the library's bytes in a string, which may contain zeros.
// The checks are EXPECT because ASSERT returns without a value and cannot be used in a function
// that returns one.
std::string CompiledLibrary(const char* source) {
    velm::compiler::VectorLog log;
    velm::bytecode::CompiledUnit unit;
    EXPECT_EQ(velm::compiler::CompileText(source, false, &log, &unit), 0);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(velm::bytecode::WriteLibrary(unit, false, std::string(), &bytes));
    return std::string(bytes.begin(), bytes.end());
}

// In byte-code mode: a library runs, text without the signature runs as
// source, and a file that can run neither way names itself and the cause.
TEST_F(RunScriptFileTest, ByteCodeModeRunsLibrariesAndSourceAndNamesTheCause) {
    const std::string library = CompiledLibrary("print(\"from library\");");
    // Guards the cuts below: substr(0, 24) and the removal of the last 4 bytes are real
    // truncations only if the library is longer than that.
    ASSERT_GT(library.size(), 40u);
    struct Case {
        // Serves both as the file's name in the scratch folder and as the label shown when a check
        // fails.
        const char* name;
        std::string content;  // written to the file unless `folder` or `missing`
        bool missing, folder;
        const char* printed;  // what the run printed, or the cause when nothing ran
    };
    const Case cases[] = {
        {"library", library, false, false, "printed from library \n"},
        {"source", "print(\"from source\");", false, false, "Compiled 'PATH'\nprinted from source \n"},
        {"missing", "", true, false, "not found"},
        {"folder", "", false, true, "a folder, not a file"},
        {"empty", "", false, false, "truncated (the file is empty)"},
        {"signature cut", "gm", false, false, "truncated"},
        {"header cut", library.substr(0, 12), false, false, "truncated"},
        {"tables cut", library.substr(0, 24), false, false, "truncated"},
        {"random bytes", std::string("\x7f\x12\x00\xff\xfe random", 12), false, false, "not a compiled library"},
        {"damaged library", library.substr(0, library.size() - 4) + "\xff\xff\xff\xff", false, false,
         "not a valid compiled library (damaged or truncated)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        if (c.folder)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else if (!c.missing)
            WriteText(path, c.content);
        // A new machine per case, so that threads, globals and log lines from one case cannot
        // affect the next.
        gmMachine m;
        m.GetHooks().m_print = [](gmMachine*, const char* text) { std::printf("printed %s\n", text); };
        std::string failure;
        testing::internal::CaptureStdout();
        const int id = velm::RunScriptFile(&m, path.c_str(), true, &failure);
        const std::string out = testing::internal::GetCapturedStdout();
        // The scratch path is not known when the table is written, so rows carry the word PATH,
        // replaced here. The "source" row then expects "Compiled '<folder>/source'" followed by
        // the printed line.
        std::string printed = c.printed;
        const size_t at = printed.find("PATH");
        if (at != std::string::npos) printed.replace(at, 4, path);
        // The first word of the row decides what is checked. Text starting with "printed" or
        // "Compiled" is expected output with an id above 0; anything else is the cause of a
        // failure. A cause must therefore not start with either word.
        if (printed.rfind("printed", 0) == 0 || printed.rfind("Compiled", 0) == 0) {
            EXPECT_GT(id, 0);
            EXPECT_EQ(out, printed);
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_EQ(id, 0);
            EXPECT_EQ(out, "");
            EXPECT_EQ(failure, "Cannot run '" + path + "': " + printed);
        }
    }
}

// Source in byte-code mode that does not compile: the box names the file.
TEST_F(RunScriptFileTest, ByteCodeModeSourceCompileErrorNamesTheFile) {
    gmMachine m;
    const std::string path = Path("broken.gm");
    WriteText(path, "x = ;");
    std::string text;
    velm::ErrorBoxSink old = velm::SetErrorBoxSink([&](const std::string&, const std::string& t) { text = t; });
    std::string failure;
    // The box has already told the user, so the failure string stays empty and the error is not
    // reported twice.
    EXPECT_EQ(velm::RunScriptFile(&m, path.c_str(), true, &failure), 0);
    velm::SetErrorBoxSink(old);
    EXPECT_EQ(text.rfind("'" + path + "': ", 0), 0u) << text;
    EXPECT_EQ(failure, "");
}

// Without somewhere to put the cause, it goes to stderr.
TEST_F(RunScriptFileTest, CauseGoesToStderrWhenNotAskedFor) {
    gmMachine m;
    testing::internal::CaptureStderr();
    EXPECT_EQ(velm::RunScriptFile(&m, Path("nothing.gm").c_str(), true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot run '" + Path("nothing.gm") + "': not found\n");
}

// The same outcome as in byte-code mode, id 0, when the file is to be read as source.
TEST_F(RunScriptFileTest, MissingSourceRunsNothing) {
    gmMachine m;
    EXPECT_EQ(velm::RunScriptFile(&m, Path("none.gm").c_str(), false), 0);
}

}  // namespace
