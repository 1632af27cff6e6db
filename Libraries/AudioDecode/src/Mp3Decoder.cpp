// MP3 through libmpg123 on a replaced reader, output fixed to signed 16 bits.

#include "Decoders.h"

#include <cstdio>
#include <mutex>

#include <mpg123.h>

namespace audiodecode
{
    namespace
    {
        // `user` is the pointer given to mpg123_open_handle, the decoder's own Input. A failed
        // read returns 0, which mpg123 takes for the end of the data.
        mpg123_ssize_t readBytes(void* user, void* out, size_t bytes)
        {
            const Input* input = static_cast<const Input*>(user);
            return mpg123_ssize_t(input->read(input->user, out, bytes));
        }

        // mpg123 expects what lseek returns, the new absolute offset or -1, hence the tell after a
        // successful seek.
        off_t seekBytes(void* user, off_t offset, int whence)
        {
            const Input* input = static_cast<const Input*>(user);
            if (!input->seek(input->user, offset, whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2))
                return -1;
            return off_t(input->tell(input->user));
        }

        // open() must succeed before read() or seekToFrame(), which use the handle unchecked.
        // openWith ensures this by dropping a decoder whose open() failed.
        class Mp3Decoder : public DecoderBase
        {
        public:
            explicit Mp3Decoder(const Input& in) : DecoderBase(in) {}
            ~Mp3Decoder() override
            {
                if (handle)
                {
                    mpg123_close(handle);
                    mpg123_delete(handle);
                }
            }

            bool open()
            {
                // The library is initialised once per process, and decoders opened at the same
                // time on other threads wait for it.
                static std::once_flag started;
                std::call_once(started, [] { mpg123_init(); });
                int error = MPG123_OK;
                handle = mpg123_new(nullptr, &error);
                if (!handle)
                    return false;
                mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
                // Clears the accepted formats, then allows each supported rate in mono or stereo
                // with 16-bit samples only. The stream thus keeps its own rate and channel count.
                mpg123_format_none(handle);
                const long* rates = nullptr;
                size_t rateCount = 0;
                mpg123_rates(&rates, &rateCount);
                for (size_t i = 0; i < rateCount; ++i)
                    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
                // The reader has to be in place before the handle is opened. The last argument, a
                // cleanup callback, is null because the input belongs to the caller.
                if (mpg123_replace_reader_handle(handle, readBytes, seekBytes, nullptr) != MPG123_OK)
                    return false;
                if (mpg123_open_handle(handle, &input) != MPG123_OK)
                    return false;
                long frequency = 0;
                int channelMode = 0, encoding = 0;
                if (mpg123_getformat(handle, &frequency, &channelMode, &encoding) != MPG123_OK || frequency <= 0)
                    return false;
                rate = std::uint32_t(frequency);
                channelCount = channelMode == MPG123_STEREO ? 2 : 1;
                // Pins the format, so the stream never switches it mid-way.
                mpg123_format_none(handle);
                mpg123_format(handle, frequency, channelMode, MPG123_ENC_SIGNED_16);
                // The exact length from a scan of the whole input, which needs seeking.
                if (mpg123_scan(handle) == MPG123_OK)
                {
                    const off_t length = mpg123_length(handle);
                    total = length > 0 ? std::uint64_t(length) : 0;
                }
                return true;
            }

            std::uint64_t read(std::int16_t* out, std::uint64_t frames) override
            {
                unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
                // Two bytes per sample, so 4096 stereo frames ask for 4096 * 4 = 16384 bytes.
                const std::size_t frameBytes = channelCount * 2;
                const std::size_t wanted = std::size_t(frames) * frameBytes;
                std::size_t got = 0;
                int idle = 0;
                while (got < wanted)
                {
                    size_t done = 0;
                    const int result = mpg123_read(handle, bytes + got, wanted - got, &done);
                    // Counted before the result is examined, because a call that reports the end
                    // or an error may still have delivered bytes.
                    got += done;
                    if (result == MPG123_DONE || result == MPG123_ERR || result == MPG123_NEED_MORE)
                        break;
                    // A call can yield no bytes without ending the stream, for example when it
                    // announces a new format. Sixteen of these in a row stop the loop so that it
                    // cannot spin forever, and any data resets the count.
                    if (done == 0 && ++idle >= 16)
                        break;
                    if (done != 0)
                        idle = 0;
                }
                return got / frameBytes;
            }

            bool seekToFrame(std::uint64_t frame) override
            {
                // mpg123 counts offsets in samples per channel, the same unit as frames here, and
                // returns a negative value on failure.
                return mpg123_seek(handle, off_t(frame), SEEK_SET) >= 0;
            }

        private:
            mpg123_handle* handle = nullptr;
        };
    }

    std::unique_ptr<Decoder> openMp3(const Input& input)
    {
        return openWith<Mp3Decoder>(input);
    }
}
