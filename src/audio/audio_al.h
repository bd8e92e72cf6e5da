#pragma once
// OpenAL pieces shared inside the audio layer: the loopback extension's entry
// points and context switching. The mixer and a playback output each own a
// context, and a thread has one current context at a time, so every unit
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

// Makes context current for the calling thread unless it is already; the
// context is left current. The mixer thread and the caller each keep their
// own current context (ALC_EXT_thread_local_context), so neither switches
// the other's; without the extension the context is the process's.
void UseContext(ALCcontext* context);

// Destroys a context, first un-making it current on this thread if it is.
void DestroyContext(ALCcontext* context);

// Whether contexts can be current per thread: a mixer thread needs it.
bool ThreadContexts();

}  // namespace detail
}  // namespace audio
}  // namespace velm
