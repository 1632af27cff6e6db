// Ogg Vorbis through vorbisfile.

#include "Decoders.h"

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
                const ov_callbacks callbacks = {readBytes, seekBytes, closeNothing, tellBytes};
                if (ov_open_callbacks(&input, &file, nullptr, 0, callbacks) != 0)
                    return false;
                isOpen = true;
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
                char* bytes = reinterpret_cast<char*>(out);
                const std::uint64_t wanted = frames * channelCount * 2;
                std::uint64_t got = 0;
                int failures = 0;
                while (got < wanted)
                {
                    const std::uint64_t left = wanted - got;
                    const int chunk = left > 65536 ? 65536 : int(left);
                    int section = 0;
                    const long result = ov_read(&file, bytes + got, chunk, 0, 2, 1, &section);
                    if (result == 0)
                        break;
                    if (result < 0)
                    {
                        // A hole or a damaged page: skip it, but not forever.
                        if (++failures >= maxFailedReads)
                            break;
                        continue;
                    }
                    failures = 0;
                    got += std::uint64_t(result);
                }
                return got / (channelCount * 2);
            }

            bool seekToFrame(std::uint64_t frame) override { return ov_pcm_seek(&file, ogg_int64_t(frame)) == 0; }

        private:
            OggVorbis_File file {};
            bool isOpen = false;
        };
    }

    std::unique_ptr<Decoder> openOggVorbis(const Input& input)
    {
        return openWith<OggVorbisDecoder>(input);
    }
}
