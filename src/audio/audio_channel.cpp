/*
 * Implements the channel handle and the voice behind it. A Channel call finds its system, takes
 * the system's lock and resolves to a Voice, and the lock is kept until the call returns; the
 * Voice methods take no lock of their own. A voice drives a pair of OpenAL sources, fed either
 * from buffers uploaded whole or from a queue of decoded blocks. Start prepares the sources
 * without playing them and Play sets them going; a stream then needs Refill repeatedly to retire
 * played blocks and decode new ones.
 */
#include "audio/audio_channel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "audio/audio_al.h"
#include "audio/audio_decoder.h"
#include "audio/audio_sound.h"
#include "audio/audio_spectrum.h"
#include "audio/audio_system.h"

namespace velm {
namespace audio {

namespace {

constexpr float kQuarterPi = 0.785398163397448f;

// Rounds down to a whole frame: 1500 ms at 44100 Hz is frame 66150, and byte 10 of 4-byte frames
// is frame 2. The product is formed in 64 bits because a 32-bit position times the rate could
// overflow. An unknown unit clears ok, and the 0 returned is then not a position.
int64_t ToFrames(uint32_t position, TimeUnit unit, int rate, size_t bytesPerFrame, bool* ok) {
    *ok = true;
    switch (unit) {
    case kTimeMs: return static_cast<int64_t>(position) * rate / 1000;
    case kTimePcm: return position;
    case kTimePcmBytes: return bytesPerFrame ? static_cast<int64_t>(position / bytesPerFrame) : 0;
    }
    *ok = false;
    return 0;
}

}  // namespace

// ------------------------------------------------------------------ Channel

Channel::Held Channel::Resolve() const {
    // The lock is taken before the voice is looked up and moves out with Held, so it covers the
    // caller's whole use of the voice. Without a system there is no lock either, which is why
    // callers test voice before they touch system.
    Held held;
    held.system = System::FromSerial(m_system);
    if (!held.system) return held;
    held.lock = std::unique_lock<std::mutex>(held.system->m_lock);
    held.voice = held.system->Resolve(*this);
    return held;
}

Result Channel::Stop() {
    Held held = Resolve();
    System* system = held.system;
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    system->FreeVoice(*voice);
    return kOk;
}

Result Channel::SetPaused(bool paused) {
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    // Acting only on a change matters, since OpenAL restarts a source from its beginning when it
    // is told to play while playing.
    if (paused && !voice->paused) voice->Pause();
    if (!paused && voice->paused) voice->Play();
    return kOk;
}

Result Channel::GetPaused(bool* paused) {
    if (!paused) return kErrInvalidParam;
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    *paused = voice->paused;
    return kOk;
}

Result Channel::SetVolume(float volume) {
    Held held = Resolve();
    System* system = held.system;
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    // NaN would pass through clamp unchanged, so it is caught first and means silence.
    voice->volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    voice->ApplyGains(system->MixChannels());
    return kOk;
}

Result Channel::GetVolume(float* volume) {
    if (!volume) return kErrInvalidParam;
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    *volume = voice->volume;
    return kOk;
}

Result Channel::SetPan(float pan) {
    Held held = Resolve();
    System* system = held.system;
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    voice->pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    voice->ApplyGains(system->MixChannels());
    return kOk;
}

Result Channel::GetPan(float* pan) {
    if (!pan) return kErrInvalidParam;
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    *pan = voice->pan;
    return kOk;
}

Result Channel::SetPosition(uint32_t position, TimeUnit unit) {
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    bool ok = false;
    const int64_t frame = ToFrames(position, unit, voice->sound->m_rate, voice->sound->BytesPerFrame(), &ok);
    if (!ok) return kErrInvalidParam;
    return voice->Seek(frame);
}

Result Channel::GetPosition(uint32_t* position, TimeUnit unit) {
    if (!position) return kErrInvalidParam;
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    const int64_t frame = voice->Position();
    const Sound* sound = voice->sound;
    switch (unit) {
    case kTimeMs: *position = static_cast<uint32_t>(sound->m_rate ? frame * 1000 / sound->m_rate : 0); break;
    case kTimePcm: *position = static_cast<uint32_t>(frame); break;
    case kTimePcmBytes: *position = static_cast<uint32_t>(static_cast<size_t>(frame) * sound->BytesPerFrame()); break;
    default: return kErrInvalidParam;
    }
    return kOk;
}

Result Channel::IsPlaying(bool* playing) {
    if (!playing) return kErrInvalidParam;
    Held held = Resolve();
    Voice* voice = held.voice;
    *playing = voice != nullptr;
    return voice ? kOk : kErrInvalidHandle;
}

Result Channel::GetSpectrum(float* values, int numValues, int channelOffset, FftWindow window) {
    if (!values) return kErrInvalidParam;
    Held held = Resolve();
    System* system = held.system;
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    const int channels = voice->stream ? voice->streamChannels : voice->sound->m_channels;
    if (channelOffset < 0 || channelOffset >= channels || numValues < kMinSpectrumValues ||
        numValues > kMaxSpectrumValues)
        return kErrInvalidParam;
    // The buffer belongs to the system and is reused from call to call, so it may be touched only
    // under the lock. A spectrum needs twice as many samples as values: 512 values read 1024
    // samples.
    std::vector<float>& samples = system->m_scratch;
    samples.resize(static_cast<size_t>(2 * numValues));
    voice->ReadAhead(channelOffset, 2 * numValues, samples.data());
    // ReadAhead returns the samples as stored, before OpenAL's gain, so the volume is applied
    // here; pan is left out.
    for (float& s : samples) s *= voice->volume;
    return ComputeSpectrum(samples.data(), numValues, window, values);
}

Result Channel::GetCurrentSound(Sound** sound) {
    if (!sound) return kErrInvalidParam;
    *sound = nullptr;
    Held held = Resolve();
    Voice* voice = held.voice;
    if (!voice) return kErrInvalidHandle;
    *sound = voice->sound;
    return kOk;
}

// -------------------------------------------------------------------- Voice

Voice::Voice() = default;
// Defaulted here, where audio_decoder.h is included, because destroying the owned Decoder needs
// its full type.
Voice::~Voice() = default;
Voice::Voice(Voice&&) noexcept = default;
Voice& Voice::operator=(Voice&&) noexcept = default;

// The first source speaks for both, since they are started, paused and stopped as a pair.
int Voice::SourceState() {
    ALint state = AL_INITIAL;
    alGetSourcei(sources[0], AL_SOURCE_STATE, &state);
    return state;
}

Result Voice::Start(Sound* s) {
    sound = s;
    paused = false;
    volume = 1.0f;
    pan = 0.0f;
    pendingFrame = -1;
    stream = s->IsStream();
    // Brings both sources to AL_INITIAL, which Seek and Position take to mean not played yet, and
    // in which their buffers may be changed.
    alSourceRewindv(2, sources);
    if (!stream) {
        const Result uploaded = s->Upload();
        if (uploaded != kOk) return uploaded;
        for (int c = 0; c < 2; ++c) {
            // A mono sound's single buffer goes to both sources; stereo puts buffer 0 on the first
            // and buffer 1 on the second.
            alSourcei(sources[c], AL_BUFFER, static_cast<ALint>(s->m_buffers[std::min(c, s->m_channels - 1)]));
            alSourcei(sources[c], AL_LOOPING, s->Loops() ? AL_TRUE : AL_FALSE);
        }
        return kOk;
    }
    decoder = std::make_unique<Decoder>();
    const Result opened = decoder->Open(s->m_path);
    if (opened != kOk) {
        // It opened when the sound was made: it has changed since.
        s->StreamFailed(decoder->OpenFailure());
        decoder.reset();
        return opened;
    }
    streamChannels = decoder->Channels();
    streamRate = decoder->Rate();
    for (int c = 0; c < 2; ++c) {
        // Clearing the buffer lets a source that held a whole sound take a queue. Looping stays
        // off even for a looping sound, since OpenAL would repeat the queue and not report its
        // blocks as processed; DecodeBlock rewinds the decoder instead.
        alSourcei(sources[c], AL_BUFFER, 0);
        alSourcei(sources[c], AL_LOOPING, AL_FALSE);
    }
    ClearQueue();
    nextFrame = 0;
    decodeEnded = false;
    Refill();
    if (queue.empty()) {
        const std::string why = decoder->ReadFailure();
        s->StreamFailed(why.empty() ? "it holds no sound any more" : why);
        decoder.reset();
        return kErrFileBad;
    }
    return kOk;
}

void Voice::Play() {
    // One call for the pair starts both sources together, which keeps the two sides in step.
    alSourcePlayv(2, sources);
    // Seek parks a frame here while the sources have not played. It is cleared once used, so a
    // later resume does not jump back to it.
    if (pendingFrame >= 0) {
        for (int c = 0; c < 2; ++c) alSourcei(sources[c], AL_SAMPLE_OFFSET, static_cast<ALint>(pendingFrame));
        pendingFrame = -1;
    }
    paused = false;
}

void Voice::Pause() {
    alSourcePausev(2, sources);
    paused = true;
}

void Voice::ClearQueue() {
    queue.clear();
    freeSlots.clear();
    // Pushed from high to low because Refill takes from the back, so slot 0 is filled first.
    for (int slot = kStreamBlocks - 1; slot >= 0; --slot) freeSlots.push_back(slot);
}

void Voice::Free() {
    // The sources are stopped first because OpenAL refuses to change the buffer of one that is
    // playing or paused.
    alSourceStopv(2, sources);
    for (int c = 0; c < 2; ++c) alSourcei(sources[c], AL_BUFFER, 0);
    decoder.reset();
    ClearQueue();
    active = false;
    paused = false;
    stream = false;
    sound = nullptr;
    ++generation;
}

bool Voice::Finished() {
    if (!active) return true;
    // A voice that is prepared but not played is in AL_INITIAL, so it does not count as finished.
    if (paused || SourceState() != AL_STOPPED) return false;
    // A stream that stopped before its end only ran dry; Refill restarts it.
    return !stream || decodeEnded;
}

void Voice::ApplyGains(int mixChannels) {
    const int channels = stream ? streamChannels : sound->m_channels;
    float g0, g1;
    if (mixChannels == 1) {
        // Both sources sit in the middle: the sound's channels are summed.
        g0 = channels == 1 ? volume : 0.5f * volume;
        // Both sources carry the same samples for a mono sound and would add up to double, so only
        // the first is heard. The two sides of a stereo sound get half each, which keeps their sum
        // within the volume.
        g1 = channels == 1 ? 0.0f : 0.5f * volume;
    } else if (channels == 1) {
        // Pan from -1 to 1 becomes an angle from 0 to pi / 2. The squares of cosine and sine add
        // to 1, so the power stays even across the range; in the middle each side gets about 0.707
        // of the volume.
        const float a = (pan + 1.0f) * kQuarterPi;
        g0 = volume * std::cos(a);
        g1 = volume * std::sin(a);
    } else {
        // Only the side panned away from is turned down: at full volume a pan of 0.5 gives 0.5 to
        // the first source and leaves the second at 1.
        g0 = volume * std::min(1.0f, 1.0f - pan);
        g1 = volume * std::min(1.0f, 1.0f + pan);
    }
    // cos(pi / 2) comes out a hair below zero, and OpenAL refuses negative gains.
    alSourcef(sources[0], AL_GAIN, std::max(0.0f, g0));
    alSourcef(sources[1], AL_GAIN, std::max(0.0f, g1));
}

int64_t Voice::Position() {
    const int state = SourceState();
    if (!stream && state == AL_INITIAL) return pendingFrame >= 0 ? pendingFrame : 0;
    ALint offset = 0;
    if (state == AL_PLAYING || state == AL_PAUSED) alGetSourcei(sources[0], AL_SAMPLE_OFFSET, &offset);
    if (!stream) return offset;
    // OpenAL counts the offset from the head of its queue, played blocks included, so it is walked
    // through the matching entries here. With blocks of 1000 frames starting at 5000 and 6000, an
    // offset of 1200 gives 6200. Each block carries its own start because the frames jump back
    // when a looping stream wraps.
    int64_t left = offset;
    for (int i = 0; i < queue.size(); ++i) {
        const Block& b = queue[i];
        if (left < b.frames) return b.start + left;
        left -= b.frames;
    }
    return queue.empty() ? 0 : queue.back().start + queue.back().frames;
}

Result Voice::Seek(int64_t frame) {
    if (frame < 0 || frame >= sound->m_frames) return kErrInvalidParam;
    if (!stream) {
        if (SourceState() == AL_INITIAL) {
            pendingFrame = frame;
            return kOk;
        }
        // Clears an error left by an earlier call, so the check below sees only what the new
        // offset caused.
        alGetError();
        for (int c = 0; c < 2; ++c) alSourcei(sources[c], AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
        return alGetError() == AL_NO_ERROR ? kOk : kErrInternal;
    }
    // A stream starts over from the new place with a fresh queue.
    alSourceRewindv(2, sources);
    for (int c = 0; c < 2; ++c) alSourcei(sources[c], AL_BUFFER, 0);
    // Marks every slot as free, which holds only because the sources have just let go of their
    // buffers.
    ClearQueue();
    if (!decoder->Seek(frame)) {
        // Only a file that changed or failed is worth a word; some formats
        // just cannot seek to every frame their length promises.
        const std::string why = decoder->ReadFailure();
        if (!why.empty()) sound->StreamFailed(why);
        decodeEnded = true;
        return kErrFileBad;
    }
    // Set before Refill, because DecodeBlock stamps each block with nextFrame and Position reports
    // from those stamps.
    nextFrame = frame;
    decodeEnded = false;
    Refill();
    // Refill restarts only sources in AL_STOPPED, and the rewind left these in AL_INITIAL, so they
    // are played here.
    if (!paused) alSourcePlayv(2, sources);
    return kOk;
}

bool Voice::DecodeBlock(int slot, Block* block) {
    // The samples stay in the slot after the upload, because ReadAhead reads them for as long as
    // the block is queued.
    std::vector<int16_t>& pcm = blockPcm[slot];
    pcm.resize(static_cast<size_t>(kStreamBlockFrames * streamChannels));
    int64_t got = decoder->Read(pcm.data(), kStreamBlockFrames);
    // Nothing left in a looping stream means it wraps: the decoder goes back to frame 0 and reads
    // once more. At nextFrame 0 there is nothing to gain from a rewind, so an empty read counts as
    // the end.
    if (got == 0 && sound->Loops() && nextFrame > 0 && decoder->Seek(0)) {
        nextFrame = 0;
        got = decoder->Read(pcm.data(), kStreamBlockFrames);
    }
    if (got <= 0) {
        // A looping stream always has more to give once it is rewound; one
        // that does not, or a file that changed or failed before the end of
        // any stream, stopped reading where it should not have.
        const std::string why = decoder->ReadFailure();
        if (sound->Loops() || (nextFrame < sound->m_frames && !why.empty())) sound->StreamFailed(why);
        decodeEnded = true;
        return false;
    }
    block->start = nextFrame;
    block->frames = static_cast<int>(got);
    block->slot = slot;
    nextFrame += got;
    if (streamChannels == 1) {
        alBufferData(streamBuffers[slot][0], AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(got * 2), streamRate);
    } else {
        std::vector<int16_t>& side = sidePcm;
        // Splits interleaved frames into one mono buffer for each source: for c = 1 the samples at
        // 1, 3, 5 and so on are picked. alBufferData copies its input, so the same scratch vector
        // serves both sides.
        side.resize(static_cast<size_t>(kStreamBlockFrames));
        for (int c = 0; c < 2; ++c) {
            for (int64_t f = 0; f < got; ++f) side[static_cast<size_t>(f)] = pcm[static_cast<size_t>(f * 2 + c)];
            alBufferData(streamBuffers[slot][c], AL_FORMAT_MONO16, side.data(), static_cast<ALsizei>(got * 2),
                         streamRate);
        }
    }
    // A short read is the end of the file; a looping stream goes on from its start.
    if (got < kStreamBlockFrames && !sound->Loops()) decodeEnded = true;
    return true;
}

// Retires the blocks both sources have played, then decodes into free slots until none is left or
// the stream ends. Start and Seek call it to fill an empty queue. It does nothing for a voice
// without a decoder.
void Voice::Refill() {
    if (!stream || !decoder) return;
    const auto start = std::chrono::steady_clock::now();
    ALint processed0 = 0, processed1 = 0;
    alGetSourcei(sources[0], AL_BUFFERS_PROCESSED, &processed0);
    alGetSourcei(sources[1], AL_BUFFERS_PROCESSED, &processed1);
    // Takes the smaller count, so a slot is reused only when both sources are done with it: with 3
    // processed on one and 2 on the other, 2 are retired. Unqueuing the same number from each
    // keeps the sources aligned with the queue.
    for (int i = std::min(processed0, processed1); i > 0 && !queue.empty(); --i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(sources[0], 1, &buffer);
        alSourceUnqueueBuffers(sources[1], 1, &buffer);
        freeSlots.push_back(queue.front().slot);
        queue.pop_front();
    }
    while (!freeSlots.empty() && !decodeEnded) {
        const int slot = freeSlots.back();
        Block block;
        if (!DecodeBlock(slot, &block)) break;
        // The slot is taken only after decoding succeeds, so a failed read leaves it free.
        freeSlots.pop_back();
        const ALuint left = streamBuffers[slot][0];
        // For mono the same buffer is queued on both sources, and ApplyGains sets how loud each
        // side is.
        const ALuint right = streamChannels == 1 ? left : streamBuffers[slot][1];
        alSourceQueueBuffers(sources[0], 1, &left);
        alSourceQueueBuffers(sources[1], 1, &right);
        queue.push_back(block);
    }
    // Sources that ran dry before their next block came go on with it.
    if (active && !paused && !queue.empty() && SourceState() == AL_STOPPED) alSourcePlayv(2, sources);
    streamSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies count samples of one channel from the play position on, without moving it. The caller
// must have checked channel against the channel count, as GetSpectrum does.
void Voice::ReadAhead(int channel, int count, float* out) {
    if (!stream) {
        sound->ReadChannel(channel, Position(), count, sound->Loops(), out);
        return;
    }
    ALint offset = 0;
    const int state = SourceState();
    if (state == AL_PLAYING || state == AL_PAUSED) alGetSourcei(sources[0], AL_SAMPLE_OFFSET, &offset);
    int filled = 0;
    int64_t skip = offset;
    for (int i = 0; i < queue.size(); ++i) {
        const Block& b = queue[i];
        if (filled == count) break;
        // Passes over blocks that lie wholly before the play position. With blocks of 1000 frames
        // and an offset of 1200, the first is skipped and reading starts at frame 200 of the
        // second.
        if (skip >= b.frames) {
            skip -= b.frames;
            continue;
        }
        const std::vector<int16_t>& pcm = blockPcm[b.slot];
        // The samples are interleaved, so frame 3 of channel 1 in stereo is at index 7. Dividing
        // by 32768 maps the 16-bit range onto -1 up to just under 1.
        for (int64_t f = skip; f < b.frames && filled < count; ++f)
            out[filled++] = static_cast<float>(pcm[static_cast<size_t>(f * streamChannels + channel)]) / 32768.0f;
        skip = 0;
    }
    // A queue that holds too few frames is made up with silence, so the caller gets count valid
    // samples even when it is empty.
    std::fill(out + filled, out + count, 0.0f);
}

}  // namespace audio
}  // namespace velm
