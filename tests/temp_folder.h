#pragma once
// A scratch folder under /tmp for one test, removed with everything in it
// when the test ends.
#include <gtest/gtest.h>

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
