/*
 * Turns device readings and queued SDL events into a per-frame picture of keyboard and mouse.
 * Update has the reader fill a frame, copies it into one of two snapshot slots, flips the slot,
 * then lets queued events correct the new snapshot. The "just went" queries only compare the two
 * slots, so their answers hold until the next Update. Events have to be queued before the Update
 * that should see them.
 */
#include "platform/input.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "platform/window.h"

namespace velm {

// Null until CreateInput and again after DestroyInput, so users test it first.
Input* g_input = nullptr;

namespace {

constexpr float kDoubleClickMoveLimit = 5.0f;   // pixels
constexpr double kDoubleClickSeconds = 0.35;
// Events waiting beyond this many are dropped, as a full SDL queue drops
// them: the key and button state still follows the devices.
constexpr size_t kMaxQueuedEvents = 1024;
constexpr int kWheelUp = 4;
constexpr int kWheelDown = 5;

// Button numbers act as a shift count modulo 32: 0 and 9..32 address no bit.
bool ButtonBit(uint8_t mask, int button) {
    // Button 33 gives shift 0 and reads as button 1; button 0 wraps to shift 31, past the mask's
    // eight bits, and reads as not set.
    unsigned shift = static_cast<unsigned>(button - 1) & 31u;
    return ((static_cast<uint32_t>(mask) >> shift) & 1u) != 0;
}

// The mask bit of a button whose state events carry: 1 to 8 but the wheel,
// which is only ever a step.
uint8_t HeldButtonBit(int button) {
    // Button 3 gives 1 << 2 = 4. A result of 0 tells callers to leave the button state alone.
    if (button < 1 || button > 8 || button == kWheelUp || button == kWheelDown) return 0;
    return static_cast<uint8_t>(1u << (button - 1));
}

bool IsKeyEvent(const InputEvent& e) {
    return e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp;
}

}  // namespace

Input::Input() : Input(ReadDevices) {}

// Writes each field of the frame, because Update passes the same m_frame every time and old values
// would otherwise remain.
void Input::ReadDevices(InputFrame& f) {
    int n = 0;
    const Uint8* state = SDL_GetKeyState(&n);
    // Clearing first leaves keys up when SDL gives no array or one shorter than kKeyCount.
    std::memset(f.keys, 0, sizeof f.keys);
    if (state) std::memcpy(f.keys, state, n < kKeyCount ? n : kKeyCount);
    int x = 0, y = 0;
    f.mouseButtons = SDL_GetMouseState(&x, &y);
    f.x = x;
    f.y = y;
    f.windowHeight = g_window ? g_window->m_height : 0;
    f.frequency = CounterFrequency();
    f.counter = CounterTicks();
}

// The reader must not be empty, and it is called twice before the constructor returns.
Input::Input(Reader reader) : m_reader(std::move(reader)) {
    FillKeyNames(m_keyNames);
    // Each update fills one slot. After a single one the other slot would still be all zero, and a
    // key held at start-up would read as just pressed.
    Update();
    Update();
}

void Input::Update() {
    m_reader(m_frame);
    std::memcpy(m_keys[m_slot], m_frame.keys, kKeyCount);
    m_releasedChar = 0;
    m_typedChar = 0;
    m_mouseButtons[m_slot] = m_frame.mouseButtons;
    m_wheelUp = false;
    m_wheelDown = false;
    // From here 1 - m_slot is the newest snapshot and m_slot the previous one; the accessors and
    // the event code rely on this.
    m_slot = 1 - m_slot;

    // SDL counts y from the top, the engine from the bottom: in a window 600 high, SDL's 10
    // becomes 590.
    int32_t y = m_frame.windowHeight - m_frame.y;
    m_mouseDX = m_frame.x - m_mouseX;
    m_mouseDY = y - m_mouseY;
    m_mouseX = m_frame.x;
    m_mouseY = y;

    // Needs the flipped slot, and must precede the double-click test, which reads the corrected
    // buttons.
    ApplyQueuedEvents();

    if (!m_timerStarted) {
        m_timerStarted = true;
        // The frequency is a divisor below, so zero or less becomes 1. It is taken once, at the
        // first update.
        m_clickFrequency = m_frame.frequency > 0 ? m_frame.frequency : 1;
        m_clickStamp = m_frame.counter;
    }
    m_doubleClicked = false;
    if (!DidMouseJustGoDown(1)) return;
    float dx = static_cast<float>(m_mouseDX), dy = static_cast<float>(m_mouseDY);
    // Measures this frame's movement, not the distance between clicks. A move of 3 and 4 pixels
    // gives exactly 5 and is refused.
    if (std::sqrt(dx * dx + dy * dy) >= kDoubleClickMoveLimit) return;
    // With 1000 ticks a second, 300 ticks since the last stamp give 0.3 seconds, a double click;
    // 350 give 0.35, which is not.
    double since = static_cast<double>(m_frame.counter - m_clickStamp) / static_cast<double>(m_clickFrequency);
    m_doubleClicked = since < kDoubleClickSeconds;
    m_clickStamp = m_frame.counter;
}

void Input::QueueEvent(const SDL_Event& event) {
    InputEvent e;
    if (Translate(event, &e)) QueueEvent(e);
}

bool Input::Translate(const SDL_Event& event, InputEvent* out) {
    InputEvent& e = *out;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        e.kind = event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        int sym = event.key.keysym.sym;
        // Values outside 1 to 322 become 0, which changes no key, though the event can still carry
        // a character.
        e.code = static_cast<int16_t>(sym > 0 && sym < kKeyCount ? sym : 0);
        Uint16 u = event.key.keysym.unicode;
        e.character = (u != 0 && u < 128) ? static_cast<char>(u) : 0;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        e.code = event.button.button;
        break;
    default:
        return false;
    }
    return true;
}

void Input::QueueEvent(const InputEvent& event) {
    if (m_queue.size() < kMaxQueuedEvents) m_queue.push_back(event);
}

// Example: a key is tapped between two updates, so the device already shows it up. It is set back
// to last frame's up, the press makes it down, and the release is refused and stays queued. The
// next update starts from down and applies the release.
void Input::ApplyQueuedEvents() {
    if (m_queue.empty()) return;
    uint8_t* keys = m_keys[1 - m_slot];
    const uint8_t* previousKeys = m_keys[m_slot];
    uint8_t& buttons = m_mouseButtons[1 - m_slot];
    const uint8_t previousButtons = m_mouseButtons[m_slot];
    // The devices already show where the queued events end: a key or button
    // with events in the queue starts from last frame's state and moves
    // only as far as its events applied in this frame take it.
    for (const InputEvent& e : m_queue) {
        if (IsKeyEvent(e)) {
            if (e.code > 0) keys[e.code] = previousKeys[e.code];
        } else if (uint8_t bit = HeldButtonBit(e.code)) {
            buttons = static_cast<uint8_t>((buttons & ~bit) | (previousButtons & bit));
        }
    }
    uint8_t changedKeys[kKeyCount] = {};
    uint8_t changedButtons = 0;
    // Stops at the first refused event, even if later ones would fit, so that events keep their
    // order.
    size_t applied = 0;
    while (applied < m_queue.size() && Apply(m_queue[applied], changedKeys, changedButtons)) ++applied;
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(applied));
}

bool Input::Apply(const InputEvent& e, uint8_t* changedKeys, uint8_t& changedButtons) {
    switch (e.kind) {
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp: {
        const bool down = e.kind == InputEvent::Kind::KeyDown;
        char& character = down ? m_typedChar : m_releasedChar;
        // Both refusals come before any write, so a waiting event has done nothing yet and can be
        // applied whole next time.
        if (e.code > 0 && changedKeys[e.code]) return false;
        if (e.character && character) return false;
        if (e.code > 0) {
            uint8_t* keys = m_keys[1 - m_slot];
            // A repeated press of a key already down changes nothing and is not marked, so its
            // release may still follow in the same frame.
            if ((keys[e.code] != 0) != down) {
                keys[e.code] = down ? 1 : 0;
                changedKeys[e.code] = 1;
            }
        }
        if (e.character) character = e.character;
        return true;
    }
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp: {
        const bool down = e.kind == InputEvent::Kind::ButtonDown;
        if (e.code == kWheelUp || e.code == kWheelDown) {
            // A step is a press; the release that follows it means nothing.
            if (!down) return true;
            bool& wheel = e.code == kWheelUp ? m_wheelUp : m_wheelDown;
            // Each direction has its own flag: one step up and one down fit in a frame, while a
            // second step up waits.
            if (wheel) return false;
            wheel = true;
            return true;
        }
        const uint8_t bit = HeldButtonBit(e.code);
        // Reports an unknown button as applied; refusing it would block the queue for good.
        if (!bit) return true;
        if (changedButtons & bit) return false;
        uint8_t& buttons = m_mouseButtons[1 - m_slot];
        if (((buttons & bit) != 0) != down) {
            buttons = static_cast<uint8_t>(down ? (buttons | bit) : (buttons & ~bit));
            changedButtons |= bit;
        }
        return true;
    }
    }
    return true;
}

int Input::KeyValue(const std::string& name) const {
    // Uses find because operator[] would add unknown names to the map.
    auto it = m_keyNames.find(name);
    return it == m_keyNames.end() ? -1 : it->second;
}

bool Input::IsKeyDown(const std::string& name) const {
    int k = KeyValue(name);
    return k >= 0 && Newest()[k];
}

bool Input::DidKeyJustGoDown(const std::string& name) const {
    int k = KeyValue(name);
    return k >= 0 && Newest()[k] && !Previous()[k];
}

bool Input::DidKeyJustGoUp(const std::string& name) const {
    int k = KeyValue(name);
    return k >= 0 && !Newest()[k] && Previous()[k];
}

bool Input::IsMouseDown(int button) const { return ButtonBit(NewestButtons(), button); }

bool Input::DidMouseJustGoDown(int button) const {
    return ButtonBit(NewestButtons(), button) && !ButtonBit(PreviousButtons(), button);
}

bool Input::DidMouseJustGoUp(int button) const {
    return !ButtonBit(NewestButtons(), button) && ButtonBit(PreviousButtons(), button);
}

Input* CreateInput(Input::Reader reader) {
    // An existing input is kept, and the reader passed in is then ignored.
    if (!g_input) g_input = reader ? new Input(std::move(reader)) : new Input();
    return g_input;
}

void DestroyInput() {
    delete g_input;
    // Lets a later CreateInput build a new one.
    g_input = nullptr;
}

}  // namespace velm
