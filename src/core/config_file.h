#pragma once
// Reader of the start-up settings file: sections of key = value lines. The
// engine turns it into typed Settings (core/settings.h); the file is never
// written.
#include <map>
#include <string>

namespace velm {

class ConfigFile {
public:
    // Reads "common/ini/main.ini" relative to the working directory.
    ConfigFile();
    // Reads another file; used by tests and tools.
    explicit ConfigFile(const std::string& fileName);

    // The value converted like atoi; a missing section or key gives 0.
    int GetInt(const std::string& key, const std::string& section);
    // "Title" of section "Window", or "" when absent.
    const char* GetTitle();

    // The raw text of a value, or null when absent (no insertion).
    const std::string* Find(const std::string& key, const std::string& section) const;

    const std::string& FileName() const { return m_fileName; }

private:
    void Read();
    void ParseLine(std::string line, std::string& section);
    std::string& Lookup(const std::string& key, const std::string& section);

    std::string m_fileName;
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

}  // namespace velm
