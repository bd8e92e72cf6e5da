#include "core/config_file.h"

#include <cstdio>
#include <cstdlib>

namespace velm {

namespace {

// Lines hold at most this many characters; the rest of a longer line is
// dropped so it cannot leak into the next line.
constexpr size_t kMaxLine = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Text between the first and last non-blank characters of [begin, end).
std::string Trim(const std::string& s, size_t begin, size_t end) {
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

ConfigFile::ConfigFile() : ConfigFile("common/ini/main.ini") {}

ConfigFile::ConfigFile(const std::string& fileName) : m_fileName(fileName) { Read(); }

void ConfigFile::Read() {
    // A missing or unreadable file gives an empty configuration: every key reads as 0.
    FILE* f = std::fopen(m_fileName.c_str(), "rb");
    if (!f) return;
    std::string section;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            ParseLine(line, section);
            line.clear();
            continue;
        }
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    }
    if (!line.empty()) ParseLine(line, section);
    std::fclose(f);
}

void ConfigFile::ParseLine(std::string line, std::string& section) {
    // Text mode: a CR before the line feed belongs to the line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size()) return;   // empty or blanks only
    if (line[first] == ';') return;     // comment

    size_t open = line.find('[');
    size_t close = line.find(']');
    if (open != std::string::npos && close != std::string::npos) {
        section = close > open ? line.substr(open + 1, close - open - 1) : std::string();
        // Only the last block of a repeated section counts.
        m_sections[section].clear();
        return;
    }

    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string key = Trim(line, first, eq);
    m_sections[section][key] = Trim(line, eq + 1, line.size());
}

std::string& ConfigFile::Lookup(const std::string& key, const std::string& section) {
    return m_sections[section][key];
}

const std::string* ConfigFile::Find(const std::string& key, const std::string& section) const {
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

int ConfigFile::GetInt(const std::string& key, const std::string& section) {
    return std::atoi(Lookup(key, section).c_str());
}

const char* ConfigFile::GetTitle() { return Lookup("Title", "Window").c_str(); }

}  // namespace velm
