#pragma once
// Values shared by the units of the audio layer: result codes, sound mode
// bits, formats and units. The layer is our own: a system object that mixes
// with OpenAL Soft, sounds decoded by libsndfile, channels as checked
// handles, a windowed FFT spectrum and capture into looping buffers.
#include <cstdint>

namespace velm {
namespace audio {

// Layer version, 0xMMMMmmpp (major, minor, patch).
constexpr uint32_t kVersion = 0x00010000;
// The oldest layer version the engine works with.
constexpr uint32_t kRequiredVersion = 0x00010000;

enum Result : int {
    kOk = 0,
    kErrInvalidParam,        // an argument out of range or null
    kErrInvalidHandle,       // a channel that ended, was stopped or stolen; a null handle
    kErrUninitialized,       // the system is not initialised (or closed)
    kErrInitialized,         // a set-up call after Init
    kErrFileNotFound,        // the file does not exist or cannot be opened
    kErrFileBad,             // the file is not a sound the decoder reads, or is damaged
    kErrFormat,              // a format, channel count or rate the layer does not take
    kErrMemory,              // a buffer could not be allocated
    kErrOutputInit,          // the output device could not be opened
    kErrOutputCreateBuffer,  // the device cannot take the requested speaker layout
    kErrRecord,              // the capture device could not be opened or read
    kErrRecordNotRunning,    // no recording on that driver
    kErrNotSupported,        // a call the sound or output kind does not have
    kErrInternal,            // OpenAL refused a call it should have taken
};

// A short text for a result, for messages.
const char* ResultText(Result result);

// Sound creation mode bits.
enum Mode : uint32_t {
    kModeDefault = 0x0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,      // restart at the end
    kMode2d = 0x8,              // accepted; every sound is 2D
    kModeSoftware = 0x40,       // accepted; every sound is mixed in software
    kModeCreateStream = 0x80,   // decode while playing, a few blocks ahead
    kModeCreateSample = 0x100,  // decode the whole file at creation
    kModeOpenUser = 0x400,      // an empty PCM buffer described by SoundInfo
};

// System::Init flag bits.
enum InitFlags : uint32_t {
    kInitNormal = 0x0,
    // Mix in Update on the caller's thread even for a real-time output, as
    // the no-sound and loopback outputs always do: playback then depends on
    // Update being called in time.
    kInitMixInUpdate = 0x1,
};

enum TimeUnit : uint32_t {
    kTimeMs = 0x1,
    kTimePcm = 0x2,       // frames (one sample per channel)
    kTimePcmBytes = 0x4,  // bytes of the sound's PCM data
};

enum SoundFormat : int {
    kFormatNone = 0,
    kFormatPcm8,
    kFormatPcm16,
    kFormatPcm24,
    kFormatPcm32,
    kFormatPcmFloat,
};

// The container a sound came from.
enum SoundType : int {
    kTypeUnknown = 0,
    kTypeWav,
    kTypeOgg,
    kTypeFlac,
    kTypeMpeg,
    kTypeAiff,
    kTypeUser,
    kTypeOther,
};

enum SpeakerMode : int {
    kSpeakerRaw = 0,
    kSpeakerMono = 1,
    kSpeakerStereo = 2,
    kSpeakerQuad = 3,
    kSpeakerSurround = 4,
    kSpeaker5Point1 = 5,
    kSpeaker7Point1 = 6,
};

enum OutputType : int {
    kOutputAutoDetect = 0,  // the driver chosen with the output devices
    kOutputNoSound = 1,     // mix in time with the clock, play nothing
};

// How the mixer resamples sounds whose rate differs from the output's.
enum Resampler : int {
    kResamplerNoInterp = 0,
    kResamplerLinear = 1,
    kResamplerCubic = 2,
};

enum FftWindow : int {
    kWindowRect = 0,
    kWindowTriangle,
    kWindowHamming,
    kWindowHanning,
    kWindowBlackman,
    kWindowBlackmanHarris,
};

// Driver capability bits.
enum DriverCaps : uint32_t {
    kCapsNone = 0x0,
    kCapsHardware = 0x1,
    kCapsHardwareEmulated = 0x2,  // a software device behind a sound server: wants longer buffers
};

// Describes the PCM buffer of a kModeOpenUser sound.
struct SoundInfo {
    uint32_t length = 0;  // bytes
    int numChannels = 0;
    int defaultFrequency = 0;
    SoundFormat format = kFormatNone;
};

// Bits per sample of a format (0 for none).
int FormatBits(SoundFormat format);

}  // namespace audio
}  // namespace velm
