#include "audio/microphone_recorder_bind.h"

#include "audio/microphone_recorder.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

namespace {

int NewMicrophoneRecorder(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    PushEngineObject(t, new MicrophoneRecorder(g_soundSystem ? g_soundSystem->m_system : nullptr, t->ParamString(0)));
    return GM_OK;
}

int RecordStart(gmThread*, MicrophoneRecorder* r) {
    r->RecordStart();
    return GM_OK;
}

int RecordEnd(gmThread*, MicrophoneRecorder* r) {
    r->RecordEnd();
    return GM_OK;
}

int Update(gmThread*, MicrophoneRecorder* r) {
    r->Update();
    return GM_OK;
}

const gmFunctionEntry kMethods[] = {
    {"RecordStart", Method<MicrophoneRecorder, RecordStart>, nullptr},
    {"RecordEnd", Method<MicrophoneRecorder, RecordEnd>, nullptr},
    {"Update", Method<MicrophoneRecorder, Update>, nullptr},
};

const EngineType kMicrophoneRecorderType = {"MicrophoneRecorder", NewMicrophoneRecorder, kMethods, gmCountOf(kMethods)};

}  // namespace

void RegisterMicrophoneRecorderType(gmMachine* machine) {
    RegisterEngineType<MicrophoneRecorder>(machine, kMicrophoneRecorderType);
}

}  // namespace velm
