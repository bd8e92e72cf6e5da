#pragma once
// OpenAL pieces shared inside the audio layer: the loopback extension's entry
// points and context switching. The mixer and a playback output each own a
// context, and OpenAL has one current context per process, so every unit
// makes its own context current before it calls al*.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace velm {
namespace audio {
namespace detail {

struct LoopbackApi {
    LPALCLOOPBACKOPENDEVICESOFT openDevice = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isRenderFormatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool Available() const { return openDevice && isRenderFormatSupported && renderSamples; }
};

// Looked up once; Available() is false when the OpenAL in use lacks ALC_SOFT_loopback.
const LoopbackApi& Loopback();

// Makes context current unless it is already; the context is left current.
inline void UseContext(ALCcontext* context) {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

// Destroys a context, first un-making it current if it is.
inline void DestroyContext(ALCcontext* context) {
    if (!context) return;
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

}  // namespace detail
}  // namespace audio
}  // namespace velm
