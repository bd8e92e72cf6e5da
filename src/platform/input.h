#pragma once
// Keyboard and mouse state per frame: two snapshots (this frame's and the
// previous one's), so any code can ask what is down, went down or went up.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/key_names.h"

union SDL_Event;

namespace velm {

// What one update reads from the devices.
struct InputFrame {
    uint8_t keys[kKeyCount] = {};
    uint8_t mouseButtons = 0;  // bit b-1 is SDL button b
    int32_t x = 0;             // SDL coordinates: from the left and from the top
    int32_t y = 0;
    int32_t windowHeight = 0;
    int64_t counter = 0;       // high-resolution counter at the read
    int64_t frequency = 1;
};

// What one SDL event means to the input state.
struct InputEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
    Kind kind = Kind::KeyDown;
    int16_t code = 0;    // key value (0: no known key), or SDL mouse button number
    char character = 0;  // ASCII character of a key event, or 0
};

class Input {
public:
    using Reader = std::function<void(InputFrame&)>;

    // Reads SDL and the window height; the snapshots start as the state at
    // start-up so keys held then do not count as pressed in the first frame.
    Input();
    // Reads from `reader` instead (tests feed their own frames).
    explicit Input(Reader reader);

    // The per-frame update: snapshots the devices, then applies the queued
    // events in order. Keys and buttons go by the devices except while events
    // of theirs are queued. An event that would undo what an earlier one did
    // in this frame (a key or button that goes down and up, a second typed or
    // released character, a second wheel step the same way) waits for the
    // next update with every event behind it, so each is seen for a frame.
    void Update();

    // Queues an SDL event for the next Update: key presses and releases with
    // their ASCII characters, mouse button presses and releases (buttons 4
    // and 5 are the wheel). Other events mean nothing here.
    void QueueEvent(const SDL_Event& event);
    void QueueEvent(const InputEvent& event);
    // What an SDL event means here; false for events that mean nothing.
    static bool Translate(const SDL_Event& event, InputEvent* out);
    // The reader of the real devices (SDL's key, mouse and window state).
    static void ReadDevices(InputFrame& frame);
    // Events still waiting for an update.
    size_t QueuedEvents() const { return m_queue.size(); }

    bool IsKeyDown(const std::string& name) const;
    bool DidKeyJustGoDown(const std::string& name) const;
    bool DidKeyJustGoUp(const std::string& name) const;
    bool IsMouseDown(int button) const;
    bool DidMouseJustGoDown(int button) const;
    bool DidMouseJustGoUp(int button) const;

    bool m_doubleClicked = false;
    uint8_t m_keys[2][kKeyCount] = {};
    std::map<std::string, int32_t> m_keyNames;
    char m_releasedChar = 0;
    char m_typedChar = 0;
    int32_t m_slot = 0;
    bool m_wheelUp = false;
    bool m_wheelDown = false;
    uint8_t m_mouseButtons[2] = {};
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_mouseDX = 0;
    int32_t m_mouseDY = 0;

private:
    // Key value for a name, or -1 for a name that is not a key (reads as up).
    int KeyValue(const std::string& name) const;
    const uint8_t* Newest() const { return m_keys[1 - m_slot]; }
    const uint8_t* Previous() const { return m_keys[m_slot]; }
    uint8_t NewestButtons() const { return m_mouseButtons[1 - m_slot]; }
    uint8_t PreviousButtons() const { return m_mouseButtons[m_slot]; }

    void ApplyQueuedEvents();
    // False when the event must wait for the next update.
    bool Apply(const InputEvent& e, uint8_t* changedKeys, uint8_t& changedButtons);

    Reader m_reader;
    std::deque<InputEvent> m_queue;
    bool m_timerStarted = false;
    int64_t m_clickStamp = 0;
    int64_t m_clickFrequency = 1;
    InputFrame m_frame;
};

extern Input* g_input;
// With a reader, input comes from it instead of the devices (a replay).
Input* CreateInput(Input::Reader reader = nullptr);
void DestroyInput();

}  // namespace velm
