#pragma once
// A scratch folder under /tmp for one test, removed with everything in it
// when the test ends.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const char* prefix = "velm") {
        std::string pattern = "/tmp/" + std::string(prefix) + "_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "no scratch folder";
    }
    ~TempFolder() {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A scratch folder the process works in while this lives: the working
// folder before it is restored afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const char* prefix = "velm") : m_folder(prefix) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) m_previous = here;
        EXPECT_FALSE(m_previous.empty()) << "no working folder";
        EXPECT_EQ(chdir(m_folder.Path().c_str()), 0) << m_folder.Path();
    }
    ~WorkingFolder() { EXPECT_EQ(chdir(m_previous.c_str()), 0) << m_previous; }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    const std::string& Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    std::string m_previous;
};
