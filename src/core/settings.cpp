#include "core/settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/config_file.h"

namespace velm {

namespace {

enum class Read { kAbsent, kNumber, kNotANumber, kOutOfRange };

// A key read like atoi (leading blanks, a sign, digits, anything after them
// ignored), telling apart a value with no number and one beyond 32 bits,
// which atoi would silently turn into 0 or wrap.
Read ReadInt(const ConfigFile& ini, const char* key, const char* section, int32_t* out) {
    *out = 0;
    const std::string* value = ini.Find(key, section);
    if (!value) return Read::kAbsent;
    const char* text = value->c_str();
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const char* digits = text + (*text == '+' || *text == '-');
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return Read::kNotANumber;
    errno = 0;
    const long long n = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) {
        *out = n > 0 ? INT32_MAX : INT32_MIN;  // saturated: a wrapped value could look valid
        return Read::kOutOfRange;
    }
    *out = static_cast<int32_t>(n);
    return Read::kNumber;
}

class Reader {
public:
    Reader(const ConfigFile& ini, Settings& settings) : m_ini(ini), m_settings(settings) {}

    // A switch: an unreadable value is off, with a warning.
    bool Flag(const char* key, const char* section, bool (*on)(int32_t)) {
        int32_t n;
        const Read r = ReadInt(m_ini, key, section, &n);
        if (r == Read::kNotANumber || r == Read::kOutOfRange) {
            Warn(section, key, r, nullptr, "off");
            return false;
        }
        return on(n);
    }
    // A collector setting: a value with no number or beyond 32 bits gives
    // `def`, with a warning (any 32-bit number is passed on as it always was).
    int32_t Count(const char* key, const char* section, int32_t def) {
        int32_t n;
        const Read r = ReadInt(m_ini, key, section, &n);
        if (r == Read::kNotANumber || r == Read::kOutOfRange) {
            Warn(section, key, r, nullptr, std::to_string(def).c_str());
            return def;
        }
        return n;
    }
    // An opt-in limit: missing is 0 (off); a value with no number, beyond 32
    // bits or below 0 is off too, with a warning.
    int32_t Limit(const char* key, const char* section) {
        int32_t n;
        const Read r = ReadInt(m_ini, key, section, &n);
        if (r == Read::kNotANumber || r == Read::kOutOfRange || n < 0) {
            Warn(section, key, r, "0 or more", "0 (no limit)");
            return 0;
        }
        return n;
    }
    // The window's sizes: no stand-in, the engine refuses to start. A number
    // beyond 32 bits is saturated, so the window's range check refuses it.
    int32_t Size(const char* key) {
        int32_t n;
        const Read r = ReadInt(m_ini, key, "Window", &n);
        if (r == Read::kNotANumber && m_settings.windowSizeError.empty())
            m_settings.windowSizeError = Describe("Window", key, r, nullptr);
        return n;
    }
    // The frame rate is kept as read (the window line prints it); what runs
    // is FrameRate(), and here is said why it differs.
    int32_t Fps() {
        int32_t n;
        const Read r = ReadInt(m_ini, "FPS", "Window", &n);
        if (r != Read::kNumber || n < 1 || n > WindowSettings::kMaxFps)
            Warn("Window", "FPS", r, "1 to 1000", std::to_string(WindowSettings::kDefaultFps).c_str());
        return n;
    }

private:
    // "<file>: [<section>] <key> = "<text>" is not a number", "... is out of
    // range (<range>)" or "... is missing".
    std::string Describe(const char* section, const char* key, Read r, const char* range) const {
        std::string text = m_ini.FileName() + ": [" + section + "] " + key;
        if (r == Read::kAbsent) return text + " is missing";
        text += " = \"" + *m_ini.Find(key, section) + "\"";
        if (r == Read::kNotANumber) return text + " is not a number";
        text += " is out of range";
        return range ? text + " (" + range + ")" : text;
    }
    void Warn(const char* section, const char* key, Read r, const char* range, const char* instead) {
        m_settings.problems.push_back(
            {section, key, "Warning: " + Describe(section, key, r, range) + "; using " + instead});
    }

    const ConfigFile& m_ini;
    Settings& m_settings;
};

bool NonZero(int32_t n) { return n != 0; }
bool ExactlyOne(int32_t n) { return n == 1; }

}  // namespace

Settings::Settings(const ConfigFile& ini) : file(ini.FileName()) {
    Reader read(ini, *this);
    window.width = read.Size("WindowWidth");
    window.height = read.Size("WindowHeight");
    window.fullscreen = read.Flag("Fullscreen", "Window", NonZero);
    window.showConsole = read.Flag("ShowConsole", "Window", NonZero);
    if (const std::string* title = ini.Find("Title", "Window")) window.title = *title;
    window.fps = read.Fps();
    window.showAnalytics = read.Flag("ShowAnalytics", "Window", ExactlyOne);
    window.glCheckError = read.Flag("GLCheckError", "Window", NonZero);

    virtualMachine.logConsoleToFile = read.Flag("LogConsoleToFile", "VirtualMachine", NonZero);
    virtualMachine.gcWorkPerIncrement =
        read.Count("GC_WorkPerIncrement", "VirtualMachine", VirtualMachineSettings::kDefaultWork);
    virtualMachine.gcDestructPerIncrement =
        read.Count("GC_DestructPerIncrement", "VirtualMachine", VirtualMachineSettings::kDefaultDestructs);
    virtualMachine.memUsageSoft = read.Count("MemUsageSoft", "VirtualMachine", VirtualMachineSettings::kDefaultSoft);
    virtualMachine.memUsageHard = read.Count("MemUsageHard", "VirtualMachine", VirtualMachineSettings::kDefaultHard);
    virtualMachine.scriptTimeLimitMs = read.Limit("ScriptTimeLimitMs", "VirtualMachine");
    virtualMachine.debugMode = read.Flag("DebugMode", "VirtualMachine", NonZero);
}

Settings Settings::Load(const std::string& file) { return Settings(ConfigFile(file)); }

std::vector<std::string> Settings::ProblemsIn(const char* section, const char* key) const {
    std::vector<std::string> lines;
    for (const Problem& p : problems)
        if (p.section == section && (!key || p.key == key)) lines.push_back(p.text);
    return lines;
}

}  // namespace velm
