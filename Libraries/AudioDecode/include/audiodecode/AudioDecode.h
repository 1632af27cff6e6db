#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Decoding of Ogg Vorbis, WAV and MP3 into interleaved signed 16-bit samples,
// read through caller-supplied callbacks.
namespace audiodecode
{
    // Where a decoder reads its bytes from. Every callback gets `user`.
    struct Input
    {
        void* user = nullptr;
        // Copies up to `bytes` bytes to `out`; returns the number copied (0 at the end or on failure).
        std::size_t (*read)(void* user, void* out, std::size_t bytes) = nullptr;
        // Moves to `offset` from the start (whence 0), the current position (1) or the end (2);
        // false when the input failed.
        bool (*seek)(void* user, std::int64_t offset, int whence) = nullptr;
        // The current position, or -1 when unknown.
        std::int64_t (*tell)(void* user) = nullptr;
    };

    enum class Codec
    {
        OggVorbis,
        Wav,
        Mp3
    };

    // One open stream. Positions and totals are in frames (one sample per channel).
    class Decoder
    {
    public:
        virtual ~Decoder() = default;
        // Frames in the whole stream as the container reports them (0 when unknown).
        virtual std::uint64_t totalFrames() const = 0;
        virtual std::uint32_t sampleRate() const = 0;
        virtual std::uint32_t channels() const = 0;
        // Decodes up to `frames` frames into `out` (frames × channels samples); returns the frames
        // written, 0 at the end of the stream or when nothing more can be decoded. Channels come in
        // WAV order whatever the codec: FL FR, FL FR FC, FL FR BL BR, FL FR FC BL BR,
        // FL FR FC LFE BL BR, FL FR FC LFE BC SL SR, FL FR FC LFE BL BR SL SR.
        virtual std::uint64_t read(std::int16_t* out, std::uint64_t frames) = 0;
        // Continues decoding at `frame`; false when the input cannot seek there.
        virtual bool seekToFrame(std::uint64_t frame) = 0;
    };

    // Opens a decoder of `codec` on `input` (which must outlive it); null when the data is not of
    // that codec or cannot be read.
    std::unique_ptr<Decoder> open(Codec codec, const Input& input);
}
