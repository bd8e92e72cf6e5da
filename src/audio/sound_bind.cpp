#include "audio/sound_bind.h"

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

int g_soundType = 0;

namespace {

// Sound(path [, loop [, stream]]): the cached sound for path. A second or
// third argument that is not an int fails without a message of its own.
int NewSound(gmThread* t) {
    if (!CheckParam(t, 0, GM_STRING)) return GM_EXCEPTION;
    int loop = 0, stream = 0;
    if (t->GetNumParams() > 1) {
        if (t->ParamType(1) != GM_INT) return GM_EXCEPTION;
        loop = t->ParamInt(1);
    }
    if (t->GetNumParams() > 2) {
        if (t->ParamType(2) != GM_INT) return GM_EXCEPTION;
        stream = t->ParamInt(2);
    }
    // Without a sound system the sound is an empty one that plays nothing.
    StrongHandle<Sound> sound = g_soundSystem ? g_soundSystem->GetSound(t->ParamString(0), stream != 0, loop != 0)
                                              : StrongHandle<Sound>(new Sound(nullptr, t->ParamString(0), stream != 0,
                                                                              loop != 0));
    PushEngineObject(t, g_soundType, sound.Get());
    return GM_OK;
}

Sound* This(gmThread* t) { return ThisObject<Sound>(t, g_soundType); }

int Play(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    s->Play();
    return GM_OK;
}

int Stop(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    s->Stop();
    return GM_OK;
}

int SetVolume(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_FLOAT)) return GM_EXCEPTION;
    s->SetVolume(t->ParamFloat(0));
    return GM_OK;
}

int SetPause(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    s->SetPaused(t->ParamInt(0) != 0);
    return GM_OK;
}

int SetPan(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_FLOAT)) return GM_EXCEPTION;
    s->SetPan(t->ParamFloat(0));
    return GM_OK;
}

int GetTotalLenMillisec(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    t->PushInt(s->GetTotalLenMillisec());
    return GM_OK;
}

int GetCurrPosMillisec(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    t->PushInt(s->GetCurrPosMillisec());
    return GM_OK;
}

int GetSpectrumValue(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    t->PushFloat(s->GetSpectrumValue(t->ParamInt(0)));
    return GM_OK;
}

int SetPosMillisec(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    s->SetPosMillisec(t->ParamInt(0));
    return GM_OK;
}

int IsPlaying(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    t->PushInt(s->IsPlaying() ? 1 : 0);
    return GM_OK;
}

int Reload(gmThread* t) {
    Sound* s = This(t);
    if (!s) return GM_EXCEPTION;
    s->Reload();
    return GM_OK;
}

const gmFunctionEntry kSoundMethods[] = {
    {"Play", Play, nullptr},
    {"Stop", Stop, nullptr},
    {"SetVolume", SetVolume, nullptr},
    {"SetPause", SetPause, nullptr},
    {"SetPan", SetPan, nullptr},
    {"GetTotalLenMillisec", GetTotalLenMillisec, nullptr},
    {"GetCurrPosMillisec", GetCurrPosMillisec, nullptr},
    {"GetSpectrumValue", GetSpectrumValue, nullptr},
    {"SetPosMillisec", SetPosMillisec, nullptr},
    {"IsPlaying", IsPlaying, nullptr},
    {"Reload", Reload, nullptr},
};

}  // namespace

void RegisterSoundType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"Sound", NewSound, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_soundType = machine->NewUserType("Sound");
    machine->AddTypeMethods(g_soundType, kSoundMethods, int(sizeof kSoundMethods / sizeof kSoundMethods[0]));
    SetEngineTypeCallbacks<Sound>(machine, g_soundType);
}

}  // namespace velm
