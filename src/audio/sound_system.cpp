#include "audio/sound_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/sound.h"
#include "core/error_box.h"

namespace velm {

SoundSystem* g_soundSystem = nullptr;

bool CheckAudio(audio::Result result, const char* call) {
    if (result == audio::kOk) return true;
    ShowErrorBox("FMOD Error", "Error 0x%X, %s", static_cast<unsigned>(result), call);
    return false;
}

// Five checks name no call (the no-sound output, the longer buffer, the stereo
// retry, Init and the per-frame update): their box reads "result", the text
// the engine has always shown for them.
SoundSystem::SoundSystem(audio::Backends backends) {
    CheckAudio(audio::System::Create(&m_system, std::move(backends)), "FMOD::System_Create(&m_system)");
    // Without a system object there is nothing to set up; every sound then
    // stays empty and every call on it does nothing.
    if (!m_system) return;

    uint32_t version = 0;
    int numHardwareChannels = 0;
    int numdrivers = 0;
    CheckAudio(m_system->GetVersion(&version), "m_system->getVersion(&version)");
    CheckAudio(m_system->GetHardwareChannels(&numHardwareChannels),
               "m_system->getHardwareChannels(&numHardwareChannels)");
    CheckAudio(m_system->GetNumDrivers(&numdrivers), "m_system->getNumDrivers(&numdrivers)");
    if (version < audio::kRequiredVersion)
        std::printf("Error! You are using an old version of FMOD %08x. This program requires %08x\n", version,
                    audio::kRequiredVersion);

    if (numdrivers == 0) {
        CheckAudio(m_system->SetOutput(audio::kOutputNoSound), "result");
    } else {
        uint32_t caps = 0;
        audio::SpeakerMode speakermode = audio::kSpeakerStereo;
        CheckAudio(m_system->GetDriverCaps(0, &caps, &speakermode),
                   "m_system->getDriverCaps(0, &caps, 0, &speakermode)");
        CheckAudio(m_system->SetSpeakerMode(speakermode), "m_system->setSpeakerMode(speakermode)");
        // A device behind a sound server needs the longer mixer buffer.
        if (caps & audio::kCapsHardwareEmulated) CheckAudio(m_system->SetDSPBufferSize(1024, 10), "result");
        char name[256] = {0};
        CheckAudio(m_system->GetDriverInfo(0, name, 256), "m_system->getDriverInfo(0, name, 256, 0)");
        // These chips are known to misbehave with the default format.
        if (std::strstr(name, "SigmaTel"))
            CheckAudio(
                m_system->SetSoftwareFormat(48000, audio::kFormatPcmFloat, 0, 0, audio::kResamplerLinear),
                "m_system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0,0, FMOD_DSP_RESAMPLER_LINEAR)");
    }

    std::printf("FMOD version 0x%X\n\tNum hardware channels: %d\n\tNum drivers: %d\n", version, numHardwareChannels,
                numdrivers);
    std::fflush(stdout);

    audio::Result result = m_system->Init(100, 0);
    if (result == audio::kErrOutputCreateBuffer) {
        // The device cannot take the layout it reported: plain stereo, once.
        CheckAudio(m_system->SetSpeakerMode(audio::kSpeakerStereo), "result");
        result = m_system->Init(100, 0);
    }
    m_initialised = CheckAudio(result, "result");
}

SoundSystem::~SoundSystem() {
    // Sounds still held elsewhere live on, unlisted, and no longer reach back here.
    for (auto& entry : m_soundCache)
        if (entry.second) entry.second->m_owner = nullptr;
    m_soundCache.clear();
    if (m_system) {
        m_system->Close();
        m_system->Release();
        m_system = nullptr;
    }
}

void SoundSystem::Update() {
    if (!m_system || !m_initialised) return;
    CheckAudio(m_system->Update(), "result");
    for (auto& entry : m_soundCache)
        if (entry.second) entry.second->CheckStream();
}

StrongHandle<Sound> SoundSystem::GetSound(const std::string& path, bool stream, bool loop) {
    auto it = m_soundCache.find(path);
    if (it != m_soundCache.end() && it->second) return StrongHandle<Sound>(it->second);
    Sound* sound = new Sound(this, path, stream, loop);
    StrongHandle<Sound> ref(sound);
    m_soundCache[path] = sound;
    return ref;
}

void SoundSystem::Remove(const std::string& path, const Sound* sound) {
    auto it = m_soundCache.find(path);
    if (it != m_soundCache.end() && it->second == sound) m_soundCache.erase(it);
}

SoundAnalytics SoundSystem::Analytics() {
    SoundAnalytics a;
    a.numSounds = static_cast<int>(m_soundCache.size());
    if (!m_system) return a;
    // As the window draws them: the queries are not checked.
    uint32_t memory = 0;
    m_system->GetChannelsPlaying(&a.channels);
    m_system->GetCPUUsage(&a.dsp, &a.stream, &a.geometry, &a.update, &a.total);
    m_system->GetMemoryInfo(&memory);
    a.memoryUsed = static_cast<int>(std::min<uint32_t>(memory, 0x7fffffff));
    return a;
}

SoundSystem* CreateSoundSystem(audio::Backends backends) {
    if (!g_soundSystem) g_soundSystem = new SoundSystem(std::move(backends));
    return g_soundSystem;
}

void DestroySoundSystem() {
    delete g_soundSystem;
    g_soundSystem = nullptr;
}

}  // namespace velm
