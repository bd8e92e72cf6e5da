#pragma once
// The rustle that follows touches on the tree, the buds and the island: one
// looping sound from the sound cache, started silent on a channel of its own
// at construction, whose loudness rises with each effective touch and fades
// on each update. Objects sharing a file share the Sound and so act on its
// newest channel; older channels keep the volume they last had.
#include "audio/sound.h"
#include "core/handle.h"

namespace velm {

class RustleSound {
public:
    explicit RustleSound(const char* path);

    // loudness moves toward 0 by `fraction`; the sound plays at loudness x scale.
    void Fade(float fraction, float scale = 1.0f);
    // loudness moves toward target by `fraction`; the channel takes `pan`.
    void Raise(float target, float fraction, float pan);

    float m_loudness = 0.0f;
    StrongHandle<Sound> m_sound;
};

// 2 x / window width: -1..1 across a window whose origin is at its left edge
// when x is in pixels. 0 without a window.
float WindowPan(float x);

}  // namespace velm
