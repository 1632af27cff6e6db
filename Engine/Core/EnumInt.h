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

    // The case of a stored int when it lies in 0..last, else the fallback case.
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
    constexpr E enumFromInt(std::int32_t value, E last, E fallback)
    {
        return value >= 0 && value <= toInt(last) ? static_cast<E>(value) : fallback;
    }
}
