// Ogg Vorbis through vorbisfile.

#include "Decoders.h"

#include <algorithm>

#include <vorbis/vorbisfile.h>

namespace audiodecode
{
    namespace
    {
        // Consecutive failed reads after which a fill gives up on a damaged stream.
        constexpr int maxFailedReads = 16;

        std::size_t readBytes(void* out, std::size_t size, std::size_t count, void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            if (size == 0)
                return 0;
            return input->read(input->user, out, size * count) / size;
        }

        int seekBytes(void* user, ogg_int64_t offset, int whence)
        {
            const Input* input = static_cast<const Input*>(user);
            if (whence < 0 || whence > 2 || !input->seek)
                return -1;
            return input->seek(input->user, offset, whence) ? 0 : -1;
        }

        // For 3 to 8 channels, the Vorbis channel that each WAV channel position takes
        // (front left, front right, centre, LFE, back or side pairs).
        const int* wavOrder(std::uint32_t channels)
        {
            static const int three[] = {0, 2, 1};
            static const int five[] = {0, 2, 1, 3, 4};
            static const int six[] = {0, 2, 1, 5, 3, 4};
            static const int seven[] = {0, 2, 1, 6, 5, 3, 4};
            static const int eight[] = {0, 2, 1, 7, 5, 6, 3, 4};
            switch (channels)
            {
            case 3: return three;
            case 5: return five;
            case 6: return six;
            case 7: return seven;
            case 8: return eight;
            default: return nullptr;
            }
        }

        // The stream is owned by the caller and closed with it.
        int closeNothing(void*) { return 0; }

        long tellBytes(void* user)
        {
            const Input* input = static_cast<const Input*>(user);
            return input->tell ? long(input->tell(input->user)) : -1;
        }

        class OggVorbisDecoder : public DecoderBase
        {
        public:
            explicit OggVorbisDecoder(const Input& in) : DecoderBase(in) {}
            ~OggVorbisDecoder() override
            {
                if (isOpen)
                    ov_clear(&file);
            }

            bool open()
            {
                if (!openStream())
                    return false;
                const vorbis_info* info = ov_info(&file, -1);
                if (!info || info->channels <= 0 || info->rate <= 0)
                    return false;
                channelCount = std::uint32_t(info->channels);
                rate = std::uint32_t(info->rate);
                const ogg_int64_t length = ov_pcm_total(&file, -1);
                total = length > 0 ? std::uint64_t(length) : 0;
                return true;
            }

            std::uint64_t read(std::int16_t* out, std::uint64_t frames) override
            {
                if (!isOpen)
                    return 0;
                untouched = false;
                char* bytes = reinterpret_cast<char*>(out);
                const std::uint64_t frameBytes = std::uint64_t(channelCount) * 2;
                const std::uint64_t wanted = frames * frameBytes;
                std::uint64_t got = 0;
                decodeForward([&]() -> long {
                    if (got >= wanted)
                        return 0;
                    const std::uint64_t left = wanted - got;
                    int section = 0;
                    const long result =
                        ov_read(&file, bytes + got, left > 65536 ? 65536 : int(left), 0, 2, 1, &section);
                    if (result > 0)
                        got += std::uint64_t(result);
                    return result;
                });
                const std::uint64_t framesRead = got / frameBytes;
                position += framesRead;
                if (const int* order = wavOrder(channelCount))
                {
                    std::int16_t frame[8];
                    for (std::uint64_t f = 0; f < framesRead; ++f)
                    {
                        std::int16_t* at = out + f * channelCount;
                        std::copy(at, at + channelCount, frame);
                        for (std::uint32_t c = 0; c < channelCount; ++c)
                            at[c] = frame[order[c]];
                    }
                }
                return framesRead;
            }

            // A frame is reached by decoding forward to it, from where the stream is or,
            // for an earlier frame, from the stream opened again at its first byte. The
            // library's own seek is never used: on some damaged files a read after it
            // makes libogg copy a negative length.
            bool seekToFrame(std::uint64_t frame) override
            {
                if (frame == 0 && untouched)
                    return true;
                // A rewind always starts a fresh stream, even where nothing was decoded.
                if ((!isOpen || frame < position || frame == 0) && !reopen())
                    return false;
                untouched = false;
                decodeForward([&]() -> long {
                    if (position >= frame)
                        return 0;
                    const std::uint64_t left = frame - position;
                    float** pcm = nullptr;
                    int section = 0;
                    const long result = ov_read_float(&file, &pcm, left > 65536 ? 65536 : int(left), &section);
                    if (result > 0)
                        position += std::uint64_t(result);
                    return result;
                });
                return position == frame;
            }

        private:
            // Calls `step` (one library read: bytes or frames decoded, 0 when done, below
            // 0 on a damaged page) until it is done or the stream fails too often.
            template <typename Step>
            void decodeForward(Step step)
            {
                int failures = 0;
                for (;;)
                {
                    const long result = step();
                    if (result == 0)
                        return;
                    if (result < 0)
                    {
                        // A hole or a damaged page: skip it, but not forever.
                        if (++failures >= maxFailedReads)
                            return;
                        continue;
                    }
                    failures = 0;
                }
            }

            // A failed open clears the file itself; on some damaged files Debian's
            // libvorbisfile still keeps a few bytes there that nothing can free.
            bool openStream()
            {
                const ov_callbacks callbacks = {readBytes, seekBytes, closeNothing, tellBytes};
                if (ov_open_callbacks(&input, &file, nullptr, 0, callbacks) != 0)
                    return false;
                isOpen = true;
                untouched = true;
                position = 0;
                return true;
            }

            // The same stream from its first byte; a stream that no longer opens
            // (or changed its shape) reads nothing more.
            bool reopen()
            {
                if (isOpen)
                    ov_clear(&file);
                isOpen = false;
                file = OggVorbis_File {};
                if (!input.seek(input.user, 0, 0) || !openStream())
                    return false;
                const vorbis_info* info = ov_info(&file, -1);
                if (!info || std::uint32_t(info->channels) != channelCount || std::uint32_t(info->rate) != rate)
                {
                    ov_clear(&file);
                    isOpen = false;
                    return false;
                }
                return true;
            }

            OggVorbis_File file {};
            bool isOpen = false;
            // Nothing read or sought since the stream was opened.
            bool untouched = false;
            // Frames decoded since the stream was opened.
            std::uint64_t position = 0;
        };
    }

    std::unique_ptr<Decoder> openOggVorbis(const Input& input)
    {
        return openWith<OggVorbisDecoder>(input);
    }
}
