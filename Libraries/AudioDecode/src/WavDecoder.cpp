// WAV (RIFF, RF64, Wave64) through libsndfile's virtual input.

#include "Decoders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sndfile.h>

namespace audiodecode
{
    namespace
    {
        // Measures the length by moving the input to its end and reading the position there. The
        // caller's position is saved first and put back afterwards, since libsndfile may ask for
        // the length in the middle of parsing. When the position cannot be told or the end cannot
        // be reached, the length is given as 0.
        sf_count_t fileLength(void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            const std::int64_t here = input->tell(input->user);
            if (here < 0 || !input->seek(input->user, 0, 2))
                return 0;
            const std::int64_t end = input->tell(input->user);
            input->seek(input->user, here, 0);
            return end < 0 ? 0 : end;
        }

        // Translates the SEEK_ constants into the input's own 0 (start), 1 (current) and 2 (end).
        // libsndfile expects the new absolute position back, so a successful seek is followed by a
        // tell; a refused one gives -1.
        sf_count_t seekBytes(sf_count_t offset, int whence, void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            if (!input->seek(input->user, offset, whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2))
                return -1;
            return input->tell(input->user);
        }

        // The check on count comes before the cast because a negative count would turn into a huge
        // std::size_t.
        sf_count_t readBytes(void* out, sf_count_t count, void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            if (count <= 0)
                return 0;
            return sf_count_t(input->read(input->user, out, std::size_t(count)));
        }

        // Fills the write slot of SF_VIRTUAL_IO. The file is opened with SFM_READ, so there is
        // nothing to write.
        sf_count_t writeNothing(const void*, sf_count_t, void*) { return 0; }

        sf_count_t tellBytes(void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            return input->tell(input->user);
        }

        enum class Samples
        {
            None,     // a coding this decoder does not take: reads give nothing
            Integer,  // converted to 16 bits by the library
            Float     // read as floats and clamped to the 16-bit range here
        };

        // The mask drops the container and byte order bits, so 16-bit PCM maps to Integer whether
        // it sits in a RIFF or a Wave64 file.
        Samples samplesOf(int format)
        {
            switch (format & SF_FORMAT_SUBMASK)
            {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_ALAW:
            case SF_FORMAT_ULAW:
            case SF_FORMAT_MS_ADPCM:
            case SF_FORMAT_IMA_ADPCM: return Samples::Integer;
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE: return Samples::Float;
            default: return Samples::None;
            }
        }

        // Owns one libsndfile handle. open() must have returned true before read() or
        // seekToFrame() is called, as both use the handle without a check. libsndfile is handed
        // the address of input and calls back through it until sf_close, so that input must stay
        // in place as long as the handle is open.
        class WavDecoder : public DecoderBase
        {
        public:
            explicit WavDecoder(const Input& in) : DecoderBase(in) {}
            // open() can return false after the handle was made, for instance for a foreign
            // container. The handle is then still closed here.
            ~WavDecoder() override
            {
                if (file)
                    sf_close(file);
            }

            bool open()
            {
                SF_VIRTUAL_IO io = {fileLength, seekBytes, readBytes, writeNothing, tellBytes};
                SF_INFO info {};
                file = sf_open_virtual(&io, SFM_READ, &info, &input);
                if (!file)
                    return false;
                // libsndfile recognises a format by its content and opens many more than WAV, so
                // the container it found is checked here. A FLAC stream opens in the library but
                // is refused at this point.
                const int container = info.format & SF_FORMAT_TYPEMASK;
                if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_RF64 &&
                    container != SF_FORMAT_W64)
                    return false;
                if (info.channels <= 0 || info.samplerate <= 0)
                    return false;
                channelCount = std::uint32_t(info.channels);
                rate = std::uint32_t(info.samplerate);
                total = info.frames > 0 ? std::uint64_t(info.frames) : 0;
                // An unlisted coding does not make open() fail: samples becomes None and read()
                // then gives 0 frames.
                samples = samplesOf(info.format);
                // Float data as it is stored: no scaling to the file's peak.
                sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
                sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_FALSE);
                return true;
            }

            std::uint64_t read(std::int16_t* out, std::uint64_t frames) override
            {
                if (samples == Samples::Integer)
                    return readIntegers(out, frames);
                if (samples == Samples::Float)
                    return readFloats(out, frames);
                return 0;
            }

            // Positions are frames, not single samples. sf_seek returns the frame reached or -1,
            // so only an exact landing counts as success.
            bool seekToFrame(std::uint64_t frame) override
            {
                return sf_seek(file, sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
            }

        private:
            // Repeats the library call until the request is filled or a call gives nothing, so a
            // short count means the end or an error. out needs room for frames * channelCount
            // samples; with 2 channels and 1000 frames done, the next call writes at out + 2000.
            std::uint64_t readIntegers(std::int16_t* out, std::uint64_t frames)
            {
                std::uint64_t got = 0;
                while (got < frames)
                {
                    const sf_count_t read = sf_readf_short(file, out + got * channelCount, sf_count_t(frames - got));
                    if (read <= 0)
                        break;
                    got += std::uint64_t(read);
                }
                return got;
            }

            std::uint64_t readFloats(std::int16_t* out, std::uint64_t frames)
            {
                constexpr std::uint64_t block = 4096;
                // The buffer is a member so that its memory is kept from one call to the next.
                floats.resize(std::size_t(block * channelCount));
                std::uint64_t got = 0;
                while (got < frames)
                {
                    // Caps each step at the buffer's size: a request for 10000 frames is read as
                    // 4096, 4096 and 1808.
                    const std::uint64_t want = std::min(block, frames - got);
                    const sf_count_t read = sf_readf_float(file, floats.data(), sf_count_t(want));
                    if (read <= 0)
                        break;
                    const std::size_t count = std::size_t(read) * channelCount;
                    std::int16_t* target = out + got * channelCount;
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        // NaN is treated as silence.
                        const float value = std::isnan(floats[i]) ? 0.0f : std::clamp(floats[i], -1.0f, 1.0f);
                        // The clamped value times 32767 always fits: 4.0 becomes 32767, -4.0
                        // becomes -32767, and 0.5 gives 16383.5, which lrint takes to the even
                        // 16384 in the default rounding mode. NaN has to be replaced before this,
                        // because clamp would let it through and its conversion to an integer has
                        // no defined result.
                        target[i] = std::int16_t(std::lrint(value * 32767.0f));
                    }
                    got += std::uint64_t(read);
                }
                return got;
            }

            // Null until sf_open_virtual succeeds, which is what the destructor tests.
            SNDFILE* file = nullptr;
            Samples samples = Samples::None;
            std::vector<float> floats;
        };
    }

    std::unique_ptr<Decoder> openWav(const Input& input)
    {
        return openWith<WavDecoder>(input);
    }
}
