#include "audio/sound_bind.h"

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

namespace {

// Sound(path [, loop [, stream]]): the cached sound for path. A second or
// third argument that is not an int fails without a message of its own.
int NewSound(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_STRING);
    int loop = 0, stream = 0;
    if (t->GetNumParams() > 1) {
        if (t->ParamType(1) != GM_INT) return GM_EXCEPTION;
        loop = t->ParamInt(1);
    }
    if (t->GetNumParams() > 2) {
        if (t->ParamType(2) != GM_INT) return GM_EXCEPTION;
        stream = t->ParamInt(2);
    }
    const char* path = t->ParamString(0);
    // Without a sound system the sound is an empty one that plays nothing.
    StrongHandle<Sound> sound = g_soundSystem ? g_soundSystem->GetSound(path, stream != 0, loop != 0)
                                              : StrongHandle<Sound>(new Sound(nullptr, path, stream != 0, loop != 0));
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
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    s->SetVolume(t->ParamFloat(0));
    return GM_OK;
}

int SetPause(gmThread* t, Sound* s) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    s->SetPaused(t->ParamInt(0) != 0);
    return GM_OK;
}

int SetPan(gmThread* t, Sound* s) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    s->SetPan(t->ParamFloat(0));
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
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    t->PushFloat(s->GetSpectrumValue(t->ParamInt(0)));
    return GM_OK;
}

int SetPosMillisec(gmThread* t, Sound* s) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    s->SetPosMillisec(t->ParamInt(0));
    return GM_OK;
}

int IsPlaying(gmThread* t, Sound* s) {
    t->PushInt(s->IsPlaying() ? 1 : 0);
    return GM_OK;
}

int Reload(gmThread*, Sound* s) {
    s->Reload();
    return GM_OK;
}

const gmFunctionEntry kSoundMethods[] = {
    {"Play", Method<Sound, Play>, nullptr},
    {"Stop", Method<Sound, Stop>, nullptr},
    {"SetVolume", Method<Sound, SetVolume>, nullptr},
    {"SetPause", Method<Sound, SetPause>, nullptr},
    {"SetPan", Method<Sound, SetPan>, nullptr},
    {"GetTotalLenMillisec", Method<Sound, GetTotalLenMillisec>, nullptr},
    {"GetCurrPosMillisec", Method<Sound, GetCurrPosMillisec>, nullptr},
    {"GetSpectrumValue", Method<Sound, GetSpectrumValue>, nullptr},
    {"SetPosMillisec", Method<Sound, SetPosMillisec>, nullptr},
    {"IsPlaying", Method<Sound, IsPlaying>, nullptr},
    {"Reload", Method<Sound, Reload>, nullptr},
};

const EngineType kSoundType = {"Sound", NewSound, kSoundMethods, gmCountOf(kSoundMethods)};

}  // namespace

void RegisterSoundType(gmMachine* machine) {
    RegisterEngineType<Sound>(machine, kSoundType);
}

}  // namespace velm
