#include "audio/sound_recorder_bind.h"

#include "audio/sound_recorder.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

namespace {

int NewSoundRecorder(gmThread* t) {
    PushEngineObject(t, new SoundRecorder(g_soundSystem ? g_soundSystem->m_system : nullptr));
    return GM_OK;
}

int RecordStart(gmThread* t, SoundRecorder* r) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    r->RecordStart(t->ParamString(0));
    return GM_OK;
}

int RecordEnd(gmThread*, SoundRecorder* r) {
    r->RecordEnd();
    return GM_OK;
}

int Update(gmThread*, SoundRecorder* r) {
    r->Update();
    return GM_OK;
}

const gmFunctionEntry kMethods[] = {
    {"RecordStart", Method<SoundRecorder, RecordStart>, nullptr},
    {"RecordEnd", Method<SoundRecorder, RecordEnd>, nullptr},
    {"Update", Method<SoundRecorder, Update>, nullptr},
};

const EngineType kSoundRecorderType = {"SoundRecorder", NewSoundRecorder, kMethods, gmCountOf(kMethods)};

}  // namespace

void RegisterSoundRecorderType(gmMachine* machine) {
    RegisterEngineType<SoundRecorder>(machine, kSoundRecorderType);
}

}  // namespace velm
