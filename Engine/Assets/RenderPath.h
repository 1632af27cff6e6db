#pragma once

#include <cstdint>

namespace GX
{
    // The pass family a shader belongs to and a renderable is drawn in.
    enum class RenderPath : std::int32_t
    {
        Forward = 0,
        Deferred = 1,
    };
}
