#pragma once

#include "audiodecode/AudioDecode.h"

namespace audiodecode
{
    // What every decoder reports once opened: a copy of its input and the stream's shape.
    class DecoderBase : public Decoder
    {
    public:
        explicit DecoderBase(const Input& in) : input(in) {}
        std::uint64_t totalFrames() const override { return total; }
        std::uint32_t sampleRate() const override { return rate; }
        std::uint32_t channels() const override { return channelCount; }

    protected:
        // The callbacks' user data points here, so a decoder never moves once made.
        Input input;
        std::uint64_t total = 0;
        std::uint32_t rate = 0;
        std::uint32_t channelCount = 0;
    };

    // A new decoder of type T on the input, or null when its open() fails.
    template <typename T>
    std::unique_ptr<Decoder> openWith(const Input& input)
    {
        auto decoder = std::make_unique<T>(input);
        if (!decoder->open())
            return nullptr;
        return decoder;
    }

    std::unique_ptr<Decoder> openOggVorbis(const Input& input);
    std::unique_ptr<Decoder> openWav(const Input& input);
    std::unique_ptr<Decoder> openMp3(const Input& input);
}
