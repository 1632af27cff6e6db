#pragma once

#include <cstdint>
#include <type_traits>

namespace GX
{
    // The stored int of an enum case (files and fixed public calls carry ints).
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
    constexpr std::int32_t toInt(E value)
    {
        return static_cast<std::int32_t>(value);
    }
}
