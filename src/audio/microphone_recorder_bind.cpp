/*
 * Lets scripts create and drive a microphone recorder: the constructor turns a path argument into
 * a new engine object, and thin wrappers forward each script call to it. The method table and the
 * type record tie these together, and RegisterMicrophoneRecorderType hands the record to a
 * machine.
 */
#include "audio/microphone_recorder_bind.h"

#include "audio/microphone_recorder.h"
#include "audio/sound_system.h"
#include "host/bindings.h"

namespace velm {

namespace {

int NewMicrophoneRecorder(gmThread* t) {
    const char* path;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &path)) return GM_EXCEPTION;
    // The audio system is looked up at this moment only; without a sound system the recorder is
    // constructed with null.
    PushEngineObject(t, new MicrophoneRecorder(g_soundSystem ? g_soundSystem->m_system : nullptr, path));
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
    {"RecordStart", gmMethod<MicrophoneRecorder, RecordStart>, nullptr},
    {"RecordEnd", gmMethod<MicrophoneRecorder, RecordEnd>, nullptr},
    {"Update", gmMethod<MicrophoneRecorder, Update>, nullptr},
};

const EngineType kMicrophoneRecorderType = {"MicrophoneRecorder", NewMicrophoneRecorder, kMethods, gmCountOf(kMethods)};

}  // namespace

void RegisterMicrophoneRecorderType(gmMachine* machine) {
    RegisterEngineType<MicrophoneRecorder>(machine, kMicrophoneRecorderType);
}

}  // namespace velm
