#pragma once

#include "Serialization/Archive.h"

#include <concepts>
#include <cstddef>
#include <glm/fwd.hpp>

namespace GX
{
    // Field names of the small value records; `fields` is their stored order.
    struct XYFields
    {
        float x = 0;
        float y = 0;
        static constexpr float XYFields::*fields[] = {&XYFields::x, &XYFields::y};
    };

    struct XYZFields
    {
        float x = 0;
        float y = 0;
        float z = 0;
        static constexpr float XYZFields::*fields[] = {&XYZFields::x, &XYZFields::y, &XYZFields::z};
    };

    struct XYZWFields
    {
        float x = 0;
        float y = 0;
        float z = 0;
        float w = 0;
        static constexpr float XYZWFields::*fields[] = {&XYZWFields::x, &XYZWFields::y, &XYZWFields::z,
                                                       &XYZWFields::w};
    };

    // A quaternion is stored as x, y, z, then the scalar part w.
    struct QuaternionFields : XYZWFields
    {
    };

    // Four floats in the order the owner stores them (the texture cache).
    struct RectFields : XYZWFields
    {
    };

    struct RGBAFields
    {
        float r = 0;
        float g = 0;
        float b = 0;
        float a = 0;
        static constexpr float RGBAFields::*fields[] = {&RGBAFields::r, &RGBAFields::g, &RGBAFields::b,
                                                       &RGBAFields::a};
    };

    // A small value record held by value in larger records: its own version
    // (0), then its floats in the order of `Fields::fields`. Converts to and
    // from the matching glm value. Instantiated once, in SBasic.cpp.
    template <typename Fields, typename Value>
    class SFloatTuple : public Archive, public Fields
    {
    public:
        static constexpr size_t size = sizeof(Fields::fields) / sizeof(Fields::fields[0]);

        SFloatTuple() = default;
        // One value per field, in stored order.
        template <std::convertible_to<float>... F>
            requires(sizeof...(F) == size)
        SFloatTuple(F... values)
        {
            size_t i = 0;
            ((this->*Fields::fields[i++] = static_cast<float>(values)), ...);
        }
        // Takes the value's components in stored order.
        SFloatTuple(const Value& value);
        // Takes the value's components in stored order.
        SFloatTuple& operator=(const Value& value);

        // Equal when every float is equal.
        bool operator==(const SFloatTuple& other) const;

        // Writes or reads the version, then the floats.
        void serialize(Serializer* s) override;

        // The floats as the glm value.
        Value getValue() const;
    };

    using SVector2 = SFloatTuple<XYFields, glm::vec2>;
    using SVector3 = SFloatTuple<XYZFields, glm::vec3>;
    using SVector4 = SFloatTuple<XYZWFields, glm::vec4>;
    using SQuaternion = SFloatTuple<QuaternionFields, glm::quat>;
    using SColor = SFloatTuple<RGBAFields, glm::vec4>;
    using SRect = SFloatTuple<RectFields, glm::vec4>;

    extern template class SFloatTuple<XYFields, glm::vec2>;
    extern template class SFloatTuple<XYZFields, glm::vec3>;
    extern template class SFloatTuple<XYZWFields, glm::vec4>;
    extern template class SFloatTuple<QuaternionFields, glm::quat>;
    extern template class SFloatTuple<RGBAFields, glm::vec4>;
    extern template class SFloatTuple<RectFields, glm::vec4>;
}
