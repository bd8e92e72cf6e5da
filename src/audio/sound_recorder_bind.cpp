/*
 * Gives scripts a recorder for the engine's own output, with wrappers that forward start, update
 * and end to the object. The script has to call Update itself for audio to be appended.
 */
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
    const char* path;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &path)) return GM_EXCEPTION;
    // The path arrives here and not in the constructor, so one object can record several files in
    // turn. RecordStart keeps its own copy of the string.
    r->RecordStart(path);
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
    {"RecordStart", gmMethod<SoundRecorder, RecordStart>, nullptr},
    {"RecordEnd", gmMethod<SoundRecorder, RecordEnd>, nullptr},
    {"Update", gmMethod<SoundRecorder, Update>, nullptr},
};

const EngineType kSoundRecorderType = {"SoundRecorder", NewSoundRecorder, kMethods, gmCountOf(kMethods)};

}  // namespace

void RegisterSoundRecorderType(gmMachine* machine) {
    RegisterEngineType<SoundRecorder>(machine, kSoundRecorderType);
}

}  // namespace velm
