/*
 * Records from input devices through OpenAL's capture calls. The device list is built on first use
 * by opening each named device once, and the index given to Open is looked up in that same list.
 * Open hands the device to an OpenAlCapture, which records from construction to destruction, while
 * its owner polls it with Read, which takes what has arrived and does not wait for more.
 */
#include "audio/audio_capture.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_al.h"

namespace velm {
namespace audio {

namespace {

class OpenAlCapture : public CaptureStream {
public:
    // The stream owns the device from here on, and its destructor stops and closes it.
    explicit OpenAlCapture(ALCdevice* device) : m_device(device) { alcCaptureStart(m_device); }
    ~OpenAlCapture() override {
        alcCaptureStop(m_device);
        alcCaptureCloseDevice(m_device);
    }

    int Available() override {
        ALCint frames = 0;
        alcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &frames);
        return std::max(0, static_cast<int>(frames));
    }

    int Read(int16_t* out, int frames) override {
        // Asking OpenAL for more frames than it has recorded is an error, so the request is cut to
        // what is there.
        frames = std::min(frames, Available());
        if (frames <= 0) return 0;
        alcCaptureSamples(m_device, out, frames);
        return frames;
    }

private:
    ALCdevice* m_device;
};

class OpenAlCaptureDevices : public CaptureDevices {
public:
    int Count() override {
        List();
        return static_cast<int>(m_names.size());
    }

    bool Name(int index, std::string* out) override {
        List();
        if (index < 0 || index >= static_cast<int>(m_names.size())) return false;
        *out = m_names[static_cast<size_t>(index)];
        return true;
    }

    Result Open(int index, int rate, int channels, std::unique_ptr<CaptureStream>* out) override {
        List();
        if (index < 0 || index >= static_cast<int>(m_names.size())) return kErrInvalidParam;
        if (channels < 1 || channels > 2 || rate < 1) return kErrFormat;
        // Entry 0 is a label made for display and not a name OpenAL knows; a null name asks for
        // the default device.
        const ALCchar* device = index == 0 ? nullptr : m_names[static_cast<size_t>(index)].c_str();
        // Room for two seconds between reads; the system reads every frame.
        ALCdevice* d = alcCaptureOpenDevice(device, static_cast<ALCuint>(rate),
                                            channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, rate * 2);
        if (!d) return kErrRecord;
        *out = std::make_unique<OpenAlCapture>(d);
        return kOk;
    }

private:
    void List() {
        if (m_listed) return;
        // Set before the search, so a machine where nothing opens is not probed again and a device
        // plugged in later does not appear.
        m_listed = true;
        std::vector<std::string> found;
        const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
        // The list is a run of zero-terminated names closed by an empty one.
        while (list && *list) {
            std::string name(list);
            list += std::strlen(list) + 1;
            // OpenAL lists devices it cannot open (ALSA's "default" with no card).
            ALCdevice* d = alcCaptureOpenDevice(name.c_str(), 44100, AL_FORMAT_MONO16, 4096);
            if (!d) continue;
            alcCaptureCloseDevice(d);
            found.push_back(name);
        }
        if (found.empty()) return;
        const ALCchar* def = alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
        // With a single device "Mic" the list becomes "Default input (Mic)" and "Mic", so Count
        // gives 2.
        m_names.push_back(std::string("Default input (") + (def && *def ? def : found.front().c_str()) + ")");
        m_names.insert(m_names.end(), found.begin(), found.end());
    }

    bool m_listed = false;
    std::vector<std::string> m_names;
};

}  // namespace

std::unique_ptr<CaptureDevices> NewOpenAlCaptureDevices() {
    return std::make_unique<OpenAlCaptureDevices>();
}

}  // namespace audio
}  // namespace velm
