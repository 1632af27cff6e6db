#pragma once

#include <cstdint>

// Block codec of the FastLZ stream format, levels 1 and 2. A stream is a list
// of instructions; the top three bits of its first byte give the level (0 for
// level 1, 1 for level 2):
//   000lllll                    literal run of lllll + 1 bytes (1..32) that follow
//   LLLddddd dddddddd           match of LLL + 2 bytes (LLL 1..6) at distance d + 1
//   111ddddd nnnnnnnn dddddddd  match of n + 9 bytes (level 1)
// Level 2 continues n with bytes of 255 and marks distances above 8191 with
// d = 8191 followed by a 16-bit big-endian extra distance (distance 8192 + e).
// Level 1 reaches back 8192 bytes, level 2 73727.
namespace fastlz
{
    enum class Level : int
    {
        One = 1,  // faster; suits blocks up to 64 KiB
        Two = 2,  // longer matches and distances; suits larger blocks
    };

    // Largest stream compress() makes from `size` input bytes.
    int compressBound(int size);

    // Compresses `size` bytes into `out`; returns the bytes written, or -1 when
    // the stream would not fit in `capacity` (nothing past it is written) or the
    // arguments are invalid. An empty input gives an empty stream.
    int compress(Level level, const void* in, int size, void* out, int capacity);

    // Decompresses a stream of either level; returns the bytes written, or -1
    // for an unknown level, a truncated or corrupt stream, a match reaching
    // before the start, or output beyond `capacity`. An empty stream gives 0.
    int decompress(const void* in, int size, void* out, int capacity);
}
