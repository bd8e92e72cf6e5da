/*
 * Writes input to a text file and feeds it back in the same order. The recorder wraps a reader and
 * adds a line after each read, while Event adds a line for each event it is given. The player
 * loads the whole file first, then steps through it with one index shared by QueueEvents and Read.
 * For each replayed frame, QueueEvents has to run before the Input::Update that calls Read, or
 * Read skips those events.
 */
#include "platform/input_recording.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velm {

namespace {

// Load compares the first line with this text exactly, so changing it makes existing recordings
// unreadable.
constexpr const char* kHeader = "velm input recording 1";

}  // namespace

// Closes without reporting; call Close to learn whether the writes succeeded.
InputRecorder::~InputRecorder() {
    if (m_file) std::fclose(m_file);
}

bool InputRecorder::Open(const std::string& path, std::string* error) {
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        *error = std::strerror(errno);
        return false;
    }
    // A failed write here does not fail Open; it is remembered and Close reports it.
    if (std::fprintf(m_file, "%s\n", kHeader) < 0) m_failed = true;
    return true;
}

Input::Reader InputRecorder::Recording(Input::Reader inner) {
    // Holds a pointer to the recorder, which must outlive the returned reader. Once the file is
    // closed, reads still pass through but nothing is written.
    return [this, inner](InputFrame& f) {
        inner(f);
        if (!m_file) return;
        if (std::fprintf(m_file, "F %d %d %d %u %" PRId64 " %" PRId64, f.x, f.y, f.windowHeight,
                         unsigned(f.mouseButtons), f.counter, f.frequency) < 0)
            m_failed = true;
        for (int k = 0; k < kKeyCount; ++k)
            if (f.keys[k] && std::fprintf(m_file, " %d", k) < 0) m_failed = true;
        if (std::fputc('\n', m_file) == EOF) m_failed = true;
    };
}

void InputRecorder::Event(const InputEvent& e) {
    if (!m_file) return;
    // The cast through unsigned char keeps the character within 0 to 255, the range Load accepts,
    // even where char is signed.
    if (std::fprintf(m_file, "E %d %d %d\n", int(e.kind), int(e.code), int(static_cast<unsigned char>(e.character))) < 0)
        m_failed = true;
}

bool InputRecorder::Close(std::string* error) {
    if (!m_file) return !m_failed;
    // Buffered output may reach the disk only here, so a late write error shows up in fclose.
    if (std::fclose(m_file) != 0) m_failed = true;
    // Keeps the destructor from closing the file a second time.
    m_file = nullptr;
    if (m_failed && error) *error = "the recording could not be written whole";
    return !m_failed;
}

bool InputPlayer::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::strerror(errno);
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        *error = "not an input recording (its first line is not \"" + std::string(kHeader) + "\")";
        return false;
    }
    m_records.clear();
    m_next = 0;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        Record r;
        bool ok = false;
        if (tag == "F") {
            unsigned buttons = 0;
            InputFrame& f = r.frame;
            r.isFrame = true;
            ok = static_cast<bool>(fields >> f.x >> f.y >> f.windowHeight >> buttons >> f.counter >> f.frequency) &&
                 buttons < 256;
            f.mouseButtons = static_cast<uint8_t>(buttons);
            int key = 0;
            while (ok && fields >> key) {
                if (key <= 0 || key >= kKeyCount) ok = false;
                else f.keys[key] = 1;
            }
            // The loop also ends at text that is not a number: "97 12x" stops at the x before the
            // end of the line, and the line is refused.
            if (ok && !fields.eof()) ok = false;
        } else if (tag == "E") {
            int kind = -1, code = 0, character = 0;
            // The ranges are checked before the casts below, which would otherwise change values
            // silently.
            ok = static_cast<bool>(fields >> kind >> code >> character) && kind >= 0 && kind <= 3 &&
                 code >= -32768 && code <= 32767 && character >= 0 && character < 256;
            r.event.kind = static_cast<InputEvent::Kind>(kind);
            r.event.code = static_cast<int16_t>(code);
            r.event.character = static_cast<char>(character);
            std::string rest;
            if (ok && fields >> rest) ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + " is not a frame or an event";
            return false;
        }
        m_records.push_back(r);
    }
    return true;
}

// Stops at the next frame without consuming it, leaving it for Read.
void InputPlayer::QueueEvents(Input& input) {
    while (m_next < m_records.size() && !m_records[m_next].isFrame) input.QueueEvent(m_records[m_next++].event);
}

void InputPlayer::Read(InputFrame& frame) {
    // The engine records a frame's events just before its read, and
    // QueueEvents takes them first; events still here belong to no poll.
    while (m_next < m_records.size() && !m_records[m_next].isFrame) ++m_next;
    if (m_next < m_records.size()) {
        m_last = m_records[m_next++].frame;
        frame = m_last;
        return;
    }
    // Position, height and counter stay at the last frame. Only this copy loses its keys and
    // buttons, so nothing remains held after the end.
    frame = m_last;
    std::memset(frame.keys, 0, sizeof frame.keys);
    frame.mouseButtons = 0;
}

}  // namespace velm
