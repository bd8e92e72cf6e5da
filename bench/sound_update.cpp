// The sound system's per-frame cost: SoundSystem::Update with 32 sounds
// playing, on the loopback driver asking for one frame of audio (735 frames
// at 44.1 kHz, 60 frames a second) per Update, as a playback device does on
// average. Reported in milliseconds per Update (median, mean, 99th
// percentile, worst; wall clock and this thread's CPU time) for sounds
// decoded whole (samples), for Ogg streams and for a mix of both, and for an
// Update with nothing to render (the housekeeping alone).
//
// Each kind runs twice: mix=update mixes in Update on this thread (the
// no-sound and loopback outputs), mix=thread on a real-time loopback fed by
// the mixer thread, as a playback device is. mixer_cpu_ms_per_s is the CPU
// spent mixing per second of audio: this thread's inside Update for the
// first, the mixer thread's (the process's CPU less this thread's) for the
// second.
//   build/bin/sound_update [FRAMES]
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_system.h"
#include "core/clock.h"
#include "core/error_box.h"

using namespace velm;

namespace {

constexpr int kSounds = 32;
constexpr int kFramesPerUpdate = 735;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Streams decode a block every few updates: the mean and the 99th
// percentile show that cost where the median does not.
double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 99 / 100];
}

// Ten seconds of a stereo chord: long enough that nothing ends during the run.
bool WriteTone(const std::string& path, int format) {
    const int rate = 44100, frames = rate * 10;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = 0.2f * static_cast<float>(std::sin(2 * 3.14159265 * 220.0 * i / rate));
        pcm[2 * i + 1] = 0.2f * static_cast<float>(std::sin(2 * 3.14159265 * 330.0 * i / rate));
    }
    sf_writef_float(f, pcm.data(), frames);
    sf_close(f);
    return true;
}

// CPU time of this thread: unlike the wall clock, it does not count the
// time another process held the core (the machine may be shared).
double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

struct Run {
    const char* kind;
    int streams;  // of the 32 sounds, how many are streamed
    bool thread;  // a real-time output, fed by the mixer thread
};

}  // namespace

int main(int argc, char** argv) {
    const int updates = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    SetErrorBoxSink([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    const std::string base = "/tmp/velm_sound_update_" + std::to_string(getpid());
    const std::string wav = base + ".wav", ogg = base + ".ogg";
    if (!WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16) || !WriteTone(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS)) {
        std::fprintf(stderr, "cannot write the test sounds in /tmp\n");
        return 1;
    }

    for (const Run& run : {Run{"samples", 0, false}, Run{"samples", 0, true}, Run{"streams", kSounds, false},
                           Run{"streams", kSounds, true}, Run{"mixed", 8, false}, Run{"mixed", 8, true}}) {
        auto owned = std::make_unique<audio::LoopbackDevices>();
        owned->m_realTime = run.thread;
        audio::LoopbackDevices* devices = owned.get();
        audio::Backends backends;
        backends.output = std::move(owned);
        std::FILE* saved = stdout;  // the start-up lines are not part of the report
        stdout = std::fopen("/dev/null", "w");
        SoundSystem* sounds = new SoundSystem(std::move(backends));
        std::fclose(stdout);
        stdout = saved;

        // Each sound its own path, so the cache holds 32 sounds.
        std::vector<StrongHandle<Sound>> playing;
        for (int i = 0; i < kSounds; ++i) {
            const bool stream = i < run.streams;
            const std::string link = base + "_" + std::to_string(i) + (stream ? ".ogg" : ".wav");
            if (symlink(stream ? ogg.c_str() : wav.c_str(), link.c_str()) != 0) return 1;
            playing.push_back(sounds->GetSound(link, stream, true));
            playing.back()->SetVolume(0.03f);
            playing.back()->SetPan(static_cast<float>(i) / kSounds * 2 - 1);
            playing.back()->Play();
        }
        std::vector<double> mixing, mixingCpu, idle;
        size_t requested = 0;
        const double process0 = ProcessCpuMs(), thread0 = ThreadCpuMs();
        for (int u = 0; u < updates; ++u) {
            devices->Output()->Request(kFramesPerUpdate);
            requested += kFramesPerUpdate;
            const double c0 = ThreadCpuMs();
            int64_t t0 = CounterTicks();
            sounds->Update();
            int64_t t1 = CounterTicks();
            mixingCpu.push_back(ThreadCpuMs() - c0);
            sounds->Update();  // the output wants nothing more: housekeeping only
            int64_t t2 = CounterTicks();
            mixing.push_back(CounterMs(t0, t1));
            idle.push_back(CounterMs(t1, t2));
            // The thread mixes in its own time; the next frame starts when it has.
            if (run.thread && !devices->Output()->WaitWritten(requested, std::chrono::seconds(10))) {
                std::fprintf(stderr, "the mixer thread did not mix what was asked\n");
                return 1;
            }
            devices->Output()->Discard();
        }
        const double processCpu = ProcessCpuMs() - process0, threadCpu = ThreadCpuMs() - thread0;
        const double audioSeconds = static_cast<double>(requested) / 44100.0;
        double mixerCpu = 0.0;
        if (run.thread) {
            mixerCpu = processCpu - threadCpu;
        } else {
            for (double c : mixingCpu) mixerCpu += c;
        }
        const SoundAnalytics a = sounds->Analytics();
        std::printf(
            "sound_update kind=%s mix=%s sounds=%d channels=%d frames_per_update=%d updates=%d update_ms=%.4f "
            "update_mean_ms=%.4f update_p99_ms=%.4f update_max_ms=%.4f cpu_ms=%.4f cpu_mean_ms=%.4f cpu_p99_ms=%.4f "
            "housekeeping_ms=%.4f mixer_cpu_ms_per_s=%.2f mem_bytes=%d\n",
            run.kind, run.thread ? "thread" : "update", a.numSounds, a.channels, kFramesPerUpdate, updates,
            Median(mixing), Mean(mixing), P99(mixing), Max(mixing), Median(mixingCpu), Mean(mixingCpu), P99(mixingCpu),
            Median(idle), mixerCpu / audioSeconds, a.memoryUsed);
        playing.clear();
        delete sounds;
        for (int i = 0; i < kSounds; ++i)
            std::remove((base + "_" + std::to_string(i) + (i < run.streams ? ".ogg" : ".wav")).c_str());
    }
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
    return 0;
}
