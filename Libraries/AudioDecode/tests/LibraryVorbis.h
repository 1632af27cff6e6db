#pragma once

// libvorbisfile used directly over a test input, to compare the decoder with.

#include <vorbis/vorbisfile.h>

#include "TestAudio.h"

namespace TestAudio
{
    // Opens `file` on `memory` from its first byte through libvorbisfile's callbacks; false when it
    // does not open. `input` must outlive the file (ov_clear it when done).
    inline bool openLibraryVorbis(MemoryInput& memory, audiodecode::Input& input, OggVorbis_File& file)
    {
        memory.position = 0;
        input = memory.input();
        ov_callbacks callbacks{};
        callbacks.read_func = [](void* out, std::size_t size, std::size_t count, void* user) -> std::size_t {
            auto* in = static_cast<audiodecode::Input*>(user);
            return size ? in->read(in->user, out, size * count) / size : 0;
        };
        callbacks.seek_func = [](void* user, ogg_int64_t offset, int whence) -> int {
            auto* in = static_cast<audiodecode::Input*>(user);
            return in->seek(in->user, offset, whence) ? 0 : -1;
        };
        callbacks.tell_func = [](void* user) -> long {
            auto* in = static_cast<audiodecode::Input*>(user);
            return long(in->tell(in->user));
        };
        file = OggVorbis_File{};
        return ov_open_callbacks(&input, &file, nullptr, 0, callbacks) == 0;
    }

    // Up to `frames` frames from where `file` is, as little-endian signed 16-bit samples.
    inline std::vector<std::int16_t> libraryRead(OggVorbis_File& file, std::uint64_t frames, int channels)
    {
        std::vector<std::int16_t> samples(std::size_t(frames) * std::size_t(channels));
        std::size_t got = 0;
        while (got < samples.size() * 2)
        {
            int section = 0;
            const long n = ov_read(&file, reinterpret_cast<char*>(samples.data()) + got,
                                   int(samples.size() * 2 - got), 0, 2, 1, &section);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        samples.resize(got / 2);
        return samples;
    }
}
