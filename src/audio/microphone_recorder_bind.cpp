#include "audio/microphone_recorder_bind.h"

#include "audio/microphone_recorder.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

int g_microphoneRecorderType = 0;

namespace {

int NewMicrophoneRecorder(gmThread* t) {
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_STRING)) return GM_EXCEPTION;
    PushEngineObject(t, g_microphoneRecorderType,
                     new MicrophoneRecorder(g_soundSystem ? g_soundSystem->m_system : nullptr, t->ParamString(0)));
    return GM_OK;
}

MicrophoneRecorder* This(gmThread* t) { return ThisObject<MicrophoneRecorder>(t, g_microphoneRecorderType); }

int RecordStart(gmThread* t) {
    MicrophoneRecorder* r = This(t);
    if (!r) return GM_EXCEPTION;
    r->RecordStart();
    return GM_OK;
}

int RecordEnd(gmThread* t) {
    MicrophoneRecorder* r = This(t);
    if (!r) return GM_EXCEPTION;
    r->RecordEnd();
    return GM_OK;
}

int Update(gmThread* t) {
    MicrophoneRecorder* r = This(t);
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

void RegisterMicrophoneRecorderType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"MicrophoneRecorder", NewMicrophoneRecorder, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_microphoneRecorderType = machine->NewUserType("MicrophoneRecorder");
    machine->AddTypeMethods(g_microphoneRecorderType, kMethods, int(sizeof kMethods / sizeof kMethods[0]));
    SetEngineTypeCallbacks<MicrophoneRecorder>(machine, g_microphoneRecorderType);
}

}  // namespace velm
