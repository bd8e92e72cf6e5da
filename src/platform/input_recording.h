#pragma once
// The input a piece receives, frame by frame, written to a file and played
// back, so a run a person drove can be run again exactly. A recording is
// text: a first line "velm input recording 1", then one line per read of the
// devices and one per event, in the order they happened:
//   F x y windowHeight buttons counter frequency key...   (the keys down)
//   E kind code character                                 (kind: 0 key down,
//                                                          1 key up, 2 button
//                                                          down, 3 button up)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"

namespace velm {

class InputRecorder {
public:
    ~InputRecorder();
    // Creates or empties the file; false with the reason.
    bool Open(const std::string& path, std::string* error);
    // A reader that reads with `inner` and writes what it read.
    Input::Reader Recording(Input::Reader inner);
    void Event(const InputEvent& event);
    // Flushes; false (with the reason) when any write failed.
    bool Close(std::string* error);

private:
    FILE* m_file = nullptr;
    bool m_failed = false;
};

class InputPlayer {
public:
    // Reads the whole recording; false with the reason (naming the line).
    bool Load(const std::string& path, std::string* error);
    // Queues the events recorded before the next read of the devices.
    void QueueEvents(Input& input);
    // The next recorded read. Past the end: the last position, with every
    // key and button up.
    void Read(InputFrame& frame);
    bool Finished() const { return m_next >= m_records.size(); }

private:
    struct Record {
        bool isFrame = false;
        InputFrame frame;
        InputEvent event;
    };
    std::vector<Record> m_records;
    size_t m_next = 0;
    InputFrame m_last;
};

}  // namespace velm
