/*
 * Converts the small float records to and from glm values, compares them and serializes them, all
 * by looping over the member pointers in `Fields::fields`. Because one table drives each loop, the
 * order of the copied components matches the stored order.
 */
#include "Serialization/SBasic.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace GX
{
    namespace
    {
        // Component i of a vector.
        template <typename Value>
        float& component(Value& value, size_t i)
        {
            return value[static_cast<typename Value::length_type>(i)];
        }

        // Component i of a quaternion in stored order: x, y, z, w.
        float& component(glm::quat& value, size_t i)
        {
            // Named members rather than indexing, since glm's own component order for quaternions
            // depends on its build settings.
            float* parts[] = {&value.x, &value.y, &value.z, &value.w};
            return *parts[i];
        }
    }

    template <typename Fields, typename Value>
    SFloatTuple<Fields, Value>::SFloatTuple(const Value& value)
    {
        *this = value;
    }

    template <typename Fields, typename Value>
    SFloatTuple<Fields, Value>& SFloatTuple<Fields, Value>::operator=(const Value& value)
    {
        // `component` returns a mutable reference, so it needs a copy of the const value.
        Value copy = value;
        for (size_t i = 0; i < size; ++i)
            this->*Fields::fields[i] = component(copy, i);
        return *this;
    }

    template <typename Fields, typename Value>
    bool SFloatTuple<Fields, Value>::operator==(const SFloatTuple& other) const
    {
        for (auto field : Fields::fields)
            if (!(this->*field == other.*field))
                return false;
        return true;
    }

    template <typename Fields, typename Value>
    void SFloatTuple<Fields, Value>::serialize(Serializer* s)
    {
        // Packed, an SVector3 takes 16 bytes: 4 for the version, then three floats of 4.
        Archive::serialize(s);
        for (auto field : Fields::fields)
            data(this->*field);
    }

    template <typename Fields, typename Value>
    Value SFloatTuple<Fields, Value>::getValue() const
    {
        Value value{};
        for (size_t i = 0; i < size; ++i)
            component(value, i) = this->*Fields::fields[i];
        return value;
    }

    // A new alias needs a line here and an extern one in the header, or its members fail to link.
    template class SFloatTuple<XYFields, glm::vec2>;
    template class SFloatTuple<XYZFields, glm::vec3>;
    template class SFloatTuple<XYZWFields, glm::vec4>;
    template class SFloatTuple<QuaternionFields, glm::quat>;
    template class SFloatTuple<RGBAFields, glm::vec4>;
    template class SFloatTuple<RectFields, glm::vec4>;
}
