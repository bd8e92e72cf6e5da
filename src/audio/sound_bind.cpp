/*
 * Binds the shared sound object to scripts. The constructor gets a sound from the cache, or builds
 * an ownerless one, and the wrappers translate script arguments and results for the methods of
 * Sound. Wrappers that take an argument check its count and type first, and return GM_EXCEPTION
 * before touching the sound. RegisterSoundType passes the table and constructor to a machine.
 */
#include "audio/sound_bind.h"

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Sound(path [, loop [, stream]]): the cached sound for path. A second or
// third argument that is not an int fails without a message of its own.
int NewSound(gmThread* t) {
    const char* path;
    int loop, stream;
    // Scripts give loop before stream, while GetSound takes stream before loop, so the two are
    // swapped in the calls below. A path followed by 1 means looping and decoded whole; a path
    // alone means neither looping nor streamed.
    if (!gmCheckString(t, 0, &path) || !gmOptInt(t, 1, &loop, 0) || !gmOptInt(t, 2, &stream, 0)) return GM_EXCEPTION;
    // Without a sound system the sound is an empty one that plays nothing.
    StrongHandle<Sound> sound = g_soundSystem ? g_soundSystem->GetSound(path, stream != 0, loop != 0)
                                              : StrongHandle<Sound>(new Sound(nullptr, path, stream != 0, loop != 0));
    // The local strong handle keeps the sound alive until it has been pushed; the cache alone
    // would not, since it stores plain pointers.
    PushEngineObject(t, sound.Get());
    return GM_OK;
}

int Play(gmThread*, Sound* s) {
    s->Play();
    return GM_OK;
}

int Stop(gmThread*, Sound* s) {
    s->Stop();
    return GM_OK;
}

int SetVolume(gmThread* t, Sound* s) {
    float volume;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &volume)) return GM_EXCEPTION;
    s->SetVolume(volume);
    return GM_OK;
}

int SetPause(gmThread* t, Sound* s) {
    int paused;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &paused)) return GM_EXCEPTION;
    // Any nonzero integer pauses and 0 resumes, so one script method covers both directions.
    s->SetPaused(paused != 0);
    return GM_OK;
}

int SetPan(gmThread* t, Sound* s) {
    float pan;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &pan)) return GM_EXCEPTION;
    s->SetPan(pan);
    return GM_OK;
}

int GetTotalLenMillisec(gmThread* t, Sound* s) {
    t->PushInt(s->GetTotalLenMillisec());
    return GM_OK;
}

int GetCurrPosMillisec(gmThread* t, Sound* s) {
    t->PushInt(s->GetCurrPosMillisec());
    return GM_OK;
}

int GetSpectrumValue(gmThread* t, Sound* s) {
    int band;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &band)) return GM_EXCEPTION;
    // The band goes through unchecked because Sound answers 0 for anything outside 0 to 63.
    t->PushFloat(s->GetSpectrumValue(band));
    return GM_OK;
}

int SetPosMillisec(gmThread* t, Sound* s) {
    int position;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &position)) return GM_EXCEPTION;
    s->SetPosMillisec(position);
    return GM_OK;
}

int IsPlaying(gmThread* t, Sound* s) {
    // The script receives an integer, 1 or 0, in place of the bool.
    t->PushInt(s->IsPlaying() ? 1 : 0);
    return GM_OK;
}

int Reload(gmThread*, Sound* s) {
    s->Reload();
    return GM_OK;
}

// The strings are the names scripts call, so changing one breaks existing scripts. They need not
// match the C++ side: SetPause leads to Sound::SetPaused.
const gmFunctionEntry kSoundMethods[] = {
    {"Play", gmMethod<Sound, Play>, nullptr},
    {"Stop", gmMethod<Sound, Stop>, nullptr},
    {"SetVolume", gmMethod<Sound, SetVolume>, nullptr},
    {"SetPause", gmMethod<Sound, SetPause>, nullptr},
    {"SetPan", gmMethod<Sound, SetPan>, nullptr},
    {"GetTotalLenMillisec", gmMethod<Sound, GetTotalLenMillisec>, nullptr},
    {"GetCurrPosMillisec", gmMethod<Sound, GetCurrPosMillisec>, nullptr},
    {"GetSpectrumValue", gmMethod<Sound, GetSpectrumValue>, nullptr},
    {"SetPosMillisec", gmMethod<Sound, SetPosMillisec>, nullptr},
    {"IsPlaying", gmMethod<Sound, IsPlaying>, nullptr},
    {"Reload", gmMethod<Sound, Reload>, nullptr},
};

// The entry count is taken from the array, so a method added to the table is registered without
// another edit.
const EngineType kSoundType = {"Sound", NewSound, kSoundMethods, gmCountOf(kSoundMethods)};

}  // namespace

void RegisterSoundType(gmMachine* machine) {
    RegisterEngineType<Sound>(machine, kSoundType);
}

}  // namespace velm
