#pragma once
// Recording input devices. A capture stream hands over the 16-bit frames the
// device has recorded since the last read; the system copies them into a
// sound's looping buffer (see System::RecordStart).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_types.h"

namespace velm {
namespace audio {

class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Frames recorded and not read yet.
    virtual int Available() = 0;
    // Reads up to `frames` interleaved frames; returns how many it read.
    virtual int Read(int16_t* out, int frames) = 0;
};

class CaptureDevices {
public:
    virtual ~CaptureDevices() = default;
    virtual int Count() = 0;
    virtual bool Name(int index, std::string* out) = 0;
    // Starts recording 16-bit frames of `channels` channels at `rate`.
    virtual Result Open(int index, int rate, int channels, std::unique_ptr<CaptureStream>* out) = 0;
};

// OpenAL's capture devices, listed when first asked for. Driver 0 is the
// system's default input and the named devices follow from 1, so a machine
// with one microphone has drivers 0 and 1 (the same device). Only devices
// that open are listed.
std::unique_ptr<CaptureDevices> NewOpenAlCaptureDevices();

}  // namespace audio
}  // namespace velm
