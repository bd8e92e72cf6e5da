#include "audio/sound_recorder_bind.h"

#include "audio/sound_recorder.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

int g_soundRecorderType = 0;

namespace {

int NewSoundRecorder(gmThread* t) {
    PushEngineObject(t, g_soundRecorderType, new SoundRecorder(g_soundSystem ? g_soundSystem->m_system : nullptr));
    return GM_OK;
}

SoundRecorder* This(gmThread* t) { return ThisObject<SoundRecorder>(t, g_soundRecorderType); }

int RecordStart(gmThread* t) {
    SoundRecorder* r = This(t);
    if (!r) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_STRING)) return GM_EXCEPTION;
    r->RecordStart(t->ParamString(0));
    return GM_OK;
}

int RecordEnd(gmThread* t) {
    SoundRecorder* r = This(t);
    if (!r) return GM_EXCEPTION;
    r->RecordEnd();
    return GM_OK;
}

int Update(gmThread* t) {
    SoundRecorder* r = This(t);
    if (!r) return GM_EXCEPTION;
    r->Update();
    return GM_OK;
}

const gmFunctionEntry kMethods[] = {
    {"RecordStart", RecordStart, nullptr},
    {"RecordEnd", RecordEnd, nullptr},
    {"Update", Update, nullptr},
};

}  // namespace

void RegisterSoundRecorderType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"SoundRecorder", NewSoundRecorder, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_soundRecorderType = machine->NewUserType("SoundRecorder");
    machine->AddTypeMethods(g_soundRecorderType, kMethods, int(sizeof kMethods / sizeof kMethods[0]));
    SetEngineTypeCallbacks<SoundRecorder>(machine, g_soundRecorderType);
}

}  // namespace velm
