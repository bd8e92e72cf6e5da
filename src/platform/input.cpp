#include "platform/input.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "platform/window.h"

namespace velm {

Input* g_input = nullptr;

namespace {

constexpr float kDoubleClickMoveLimit = 5.0f;   // pixels
constexpr double kDoubleClickSeconds = 0.35;

void ReadDevices(InputFrame& f) {
    int n = 0;
    const Uint8* state = SDL_GetKeyState(&n);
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

// Button numbers act as a shift count modulo 32: 0 and 9..32 address no bit.
bool ButtonBit(uint8_t mask, int button) {
    unsigned shift = static_cast<unsigned>(button - 1) & 31u;
    return ((static_cast<uint32_t>(mask) >> shift) & 1u) != 0;
}

}  // namespace

Input::Input() : Input(ReadDevices) {}

Input::Input(Reader reader) : m_reader(std::move(reader)) {
    FillKeyNames(m_keyNames);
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
    m_slot = 1 - m_slot;

    int32_t y = m_frame.windowHeight - m_frame.y;
    m_mouseDX = m_frame.x - m_mouseX;
    m_mouseDY = y - m_mouseY;
    m_mouseX = m_frame.x;
    m_mouseY = y;

    if (!m_timerStarted) {
        m_timerStarted = true;
        m_clickFrequency = m_frame.frequency > 0 ? m_frame.frequency : 1;
        m_clickStamp = m_frame.counter;
    }
    m_doubleClicked = false;
    if (!DidMouseJustGoDown(1)) return;
    float dx = static_cast<float>(m_mouseDX), dy = static_cast<float>(m_mouseDY);
    if (std::sqrt(dx * dx + dy * dy) >= kDoubleClickMoveLimit) return;
    double since = static_cast<double>(m_frame.counter - m_clickStamp) / static_cast<double>(m_clickFrequency);
    m_doubleClicked = since < kDoubleClickSeconds;
    m_clickStamp = m_frame.counter;
}

int Input::KeyValue(const std::string& name) const {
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

void ApplyEventToInput(const SDL_Event& event, Input& input) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        Uint16 u = event.key.keysym.unicode;
        char c = (u != 0 && u < 128) ? static_cast<char>(u) : 0;
        if (event.type == SDL_KEYDOWN)
            input.m_typedChar = c;
        else
            input.m_releasedChar = c;
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button == 4) input.m_wheelUp = true;
        if (event.button.button == 5) input.m_wheelDown = true;
    }
}

Input* CreateInput() {
    if (!g_input) g_input = new Input();
    return g_input;
}

void DestroyInput() {
    delete g_input;
    g_input = nullptr;
}

}  // namespace velm
