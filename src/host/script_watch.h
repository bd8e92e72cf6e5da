#pragma once
// Notices when the script files of a folder change on disk, for hot reload.
// It polls: a look stats the folder's .gm files, and looks are spaced, so a
// frame in which nothing is due costs one clock comparison.
#include <cstdint>
#include <map>
#include <string>

namespace velm {

class ScriptWatch {
public:
    static constexpr int64_t kLookEveryMs = 250;

    // Takes the first look now: what is there counts as unchanged.
    explicit ScriptWatch(std::string folder);

    // True when, at a look due at `nowMs`, a .gm file under the folder was
    // added, removed or written since the look before.
    bool Changed(int64_t nowMs);

private:
    using Stamps = std::map<std::string, std::pair<int64_t, int64_t>>;  // path -> (mtime ns, size)
    Stamps Look() const;
    void LookIn(const std::string& folder, int depth, Stamps& stamps) const;

    std::string m_folder;
    Stamps m_stamps;
    int64_t m_nextLookMs = 0;
};

}  // namespace velm
