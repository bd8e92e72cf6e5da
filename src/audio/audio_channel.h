#pragma once
// A channel is one playing of a sound. Scripts and engine objects keep
// Channel handles: small values naming a voice slot of one system and the
// generation of that slot. When the playing ends, is stopped or its slot is
// taken for a newer sound, the generation moves on and every call on the old
// handle fails harmlessly with kErrInvalidHandle.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audio_types.h"

namespace velm {
namespace audio {

class Decoder;
class Sound;
class System;
struct Voice;

class Channel {
public:
    Channel() = default;
    bool IsNull() const { return m_system == 0; }

    Result Stop();
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused);
    // 0 to 1; values outside are clamped.
    Result SetVolume(float volume);
    Result GetVolume(float* volume);
    // -1 (left) to 1 (right), clamped. Mono sounds pan with constant power
    // (cos and sin of (pan + 1) * pi / 4), stereo sounds as a balance (the
    // far side fades, the near side stays).
    Result SetPan(float pan);
    Result GetPan(float* pan);
    // Milliseconds or frames from the sound's start.
    Result SetPosition(uint32_t position, TimeUnit unit);
    Result GetPosition(uint32_t* position, TimeUnit unit);
    // True while the channel has its voice, paused or not.
    Result IsPlaying(bool* playing);
    // The spectrum of what the channel is playing: the 2 * numValues samples
    // of the sound's channel `channelOffset` from the play position on, at the
    // channel's volume, before panning (see ComputeSpectrum for the bands).
    Result GetSpectrum(float* values, int numValues, int channelOffset, FftWindow window);
    Result GetCurrentSound(Sound** sound);

    bool operator==(const Channel& o) const {
        return m_system == o.m_system && m_index == o.m_index && m_generation == o.m_generation;
    }
    bool operator!=(const Channel& o) const { return !(*this == o); }

private:
    friend class System;
    Channel(uint32_t system, uint32_t index, uint32_t generation)
        : m_system(system), m_index(index), m_generation(generation) {}
    // The voice a handle names and its system, with the system's lock held
    // for as long as this lives: the mixer thread reads the same voices.
    struct Held {
        System* system = nullptr;
        Voice* voice = nullptr;  // null when the system is gone or the handle went stale
        std::unique_lock<std::mutex> lock;
    };
    Held Resolve() const;

    uint32_t m_system = 0;  // the system's serial number; 0 for a null handle
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

// One voice slot of the mixer: a pair of OpenAL sources, placed hard left and
// hard right, that play a sound's channels (a mono sound plays on both) with
// gains that carry the volume and the pan. Streams keep a short queue of
// decoded blocks on the sources.
struct Voice {
    Voice();
    ~Voice();
    Voice(Voice&&) noexcept;
    Voice& operator=(Voice&&) noexcept;

    // Many small blocks rather than a few large ones: streams started
    // together then decode a little at every update instead of all at once
    // every few updates. 16 x 1024 frames keep a third of a second queued.
    static constexpr int kStreamBlocks = 16;
    static constexpr int kStreamBlockFrames = 1024;

    struct Block {
        int64_t start;  // the block's first frame in the file
        int frames;
        int slot;
    };
    // The blocks queued on the sources, oldest first, in a fixed ring: the
    // mixer thread refills streams and must not allocate as it does.
    class BlockQueue {
    public:
        bool empty() const { return m_count == 0; }
        int size() const { return m_count; }
        const Block& operator[](int i) const { return m_items[(m_head + i) % kStreamBlocks]; }
        const Block& front() const { return (*this)[0]; }
        const Block& back() const { return (*this)[m_count - 1]; }
        void push_back(const Block& b) { m_items[(m_head + m_count++) % kStreamBlocks] = b; }
        void pop_front() {
            m_head = (m_head + 1) % kStreamBlocks;
            --m_count;
        }
        void clear() { m_head = m_count = 0; }

    private:
        Block m_items[kStreamBlocks] = {};
        int m_head = 0;
        int m_count = 0;
    };

    // Sets the voice up to play `sound` from its start; it does not start it.
    Result Start(Sound* sound);
    // Starts or resumes the sources together, so the two sides stay in step.
    void Play();
    void Pause();
    // Stops and empties the sources; the slot's handles go stale.
    void Free();
    // Whether a voice that was playing has come to its end.
    bool Finished();
    // Pushes volume and pan to the sources for a mixer of `mixChannels`.
    void ApplyGains(int mixChannels);
    // Frames from the sound's start.
    int64_t Position();
    Result Seek(int64_t frame);
    // Streams: takes back the blocks played and decodes new ones behind them;
    // restarts sources that ran dry.
    void Refill();
    // `count` samples of sound channel `channel` from the play position on.
    void ReadAhead(int channel, int count, float* out);

    uint32_t generation = 1;
    bool active = false;
    bool paused = false;
    Sound* sound = nullptr;
    uint32_t sources[2] = {0, 0};
    float volume = 1.0f;
    float pan = 0.0f;
    uint64_t order = 0;         // when it started, for taking the oldest voice
    int64_t pendingFrame = -1;  // a position set before the sources first played

    // Streams.
    bool stream = false;
    std::unique_ptr<Decoder> decoder;
    uint32_t streamBuffers[kStreamBlocks][2] = {};
    BlockQueue queue;
    std::vector<int16_t> blockPcm[kStreamBlocks];
    std::vector<int16_t> sidePcm;  // one side of a stereo block, for its source
    std::vector<int> freeSlots;
    int streamChannels = 0;
    int streamRate = 0;
    int64_t nextFrame = 0;  // the file frame the next decoded block starts at
    bool decodeEnded = false;
    double streamSeconds = 0.0;  // time spent decoding since the system last read it

private:
    bool DecodeBlock(int slot, Block* block);
    void ClearQueue();
    int SourceState();
};

}  // namespace audio
}  // namespace velm
