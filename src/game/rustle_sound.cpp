#include "game/rustle_sound.h"

#include "audio/sound_system.h"
#include "platform/window.h"

namespace velm {

RustleSound::RustleSound(const char* path) {
    // Without a sound system (tools, tests) the sound is an empty one that
    // plays nothing but still keeps its volume.
    m_sound = g_soundSystem ? g_soundSystem->GetSound(path, false, true)
                            : StrongHandle<Sound>(new Sound(nullptr, path, false, true));
    m_sound->Play();
    m_sound->SetVolume(0.0f);
}

void RustleSound::Fade(float fraction, float scale) {
    m_loudness += (0.0f - m_loudness) * fraction;
    m_sound->SetVolume(m_loudness * scale);
}

void RustleSound::Raise(float target, float fraction, float pan) {
    m_loudness += (target - m_loudness) * fraction;
    m_sound->SetPan(pan);
}

float WindowPan(float x) {
    if (!g_window || g_window->m_width <= 0) return 0.0f;
    return 2.0f * x / static_cast<float>(g_window->m_width);
}

}  // namespace velm
