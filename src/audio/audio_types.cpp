/*
 * Turns the audio layer's enum values into fixed English text and sample widths. Both functions
 * are plain switches that hold no state, and an unlisted value falls through to the return after
 * the switch.
 */
#include "audio/audio_types.h"

namespace velm {
namespace audio {

const char* ResultText(Result result) {
    switch (result) {
    case kOk: return "no error";
    case kErrInvalidParam: return "an invalid parameter was passed";
    case kErrInvalidHandle: return "the channel has ended or the handle is invalid";
    case kErrUninitialized: return "the audio system is not initialised";
    case kErrInitialized: return "the call must come before the audio system is initialised";
    case kErrFileNotFound: return "the file was not found or cannot be opened";
    case kErrFileBad: return "the file is not a readable sound or is damaged";
    case kErrFormat: return "the sound's format is not supported";
    case kErrMemory: return "not enough memory";
    case kErrOutputInit: return "the output device could not be opened";
    case kErrOutputCreateBuffer: return "the output device cannot take the speaker layout";
    case kErrRecord: return "the recording device could not be opened or read";
    case kErrRecordNotRunning: return "no recording is running on that driver";
    case kErrNotSupported: return "the call is not supported for this sound or output";
    case kErrInternal: return "the mixer refused an operation";
    }
    // Reached only by a number outside the enum, such as a cast integer. With no default case, a
    // compiler can warn when a new code has no text.
    return "unknown result";
}

int FormatBits(SoundFormat format) {
    switch (format) {
    case kFormatPcm8: return 8;
    case kFormatPcm16: return 16;
    case kFormatPcm24: return 24;
    case kFormatPcm32: return 32;
    // The same width as kFormatPcm32, so the bit count alone cannot tell float from integer
    // samples.
    case kFormatPcmFloat: return 32;
    // Shares the 0 below with unknown values, so check before dividing by the width.
    case kFormatNone: break;
    }
    return 0;
}

}  // namespace audio
}  // namespace velm
