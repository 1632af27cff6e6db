#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform
{
    using Md5Digest = std::array<std::uint8_t, 16>;

    // RFC 1321 digest of the bytes. Throws std::runtime_error when the provider fails.
    Md5Digest md5(const void* data, std::size_t size);

    // Cryptographically strong random bytes. Throws std::runtime_error on failure.
    void randomBytes(void* out, std::size_t size);
}
