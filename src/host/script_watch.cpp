#include "host/script_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

namespace velm {

namespace {

// Deep enough for any piece's own layout, shallow enough that a piece
// started from a home folder does not walk the disk.
constexpr int kMaxDepth = 4;

bool EndsWithGm(const char* name) {
    const std::string s = name;
    return s.size() > 3 && s.compare(s.size() - 3, 3, ".gm") == 0;
}

}  // namespace

ScriptWatch::ScriptWatch(std::string folder) : m_folder(std::move(folder)), m_stamps(Look()) {}

bool ScriptWatch::Changed(int64_t nowMs) {
    if (nowMs < m_nextLookMs) return false;
    m_nextLookMs = nowMs + kLookEveryMs;
    Stamps now = Look();
    if (now == m_stamps) return false;
    m_stamps = std::move(now);
    return true;
}

ScriptWatch::Stamps ScriptWatch::Look() const {
    Stamps stamps;
    LookIn(m_folder, 0, stamps);
    return stamps;
}

void ScriptWatch::LookIn(const std::string& folder, int depth, Stamps& stamps) const {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        // Hidden entries (".", "..", editors' and version control's folders) are not the piece's scripts.
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth + 1 < kMaxDepth) LookIn(path, depth + 1, stamps);
        } else if (S_ISREG(info.st_mode) && EndsWithGm(entry->d_name)) {
            const int64_t ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            stamps[path] = {ns, static_cast<int64_t>(info.st_size)};
        }
    }
    closedir(dir);
}

}  // namespace velm
