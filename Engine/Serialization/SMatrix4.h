#pragma once

#include "Serialization/SBasic.h"

namespace GX
{
    // A 4 by 4 matrix as its four columns.
    class SMatrix4 : public Archive
    {
    public:
        bool operator==(const SMatrix4&) const = default;

        SMatrix4() = default;
        SMatrix4(const glm::mat4& m) : column0(m[0]), column1(m[1]), column2(m[2]), column3(m[3]) {}

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(column0);
            data(column1);
            data(column2);
            data(column3);
        }

        glm::mat4 getValue() const
        {
            return glm::mat4(column0.getValue(), column1.getValue(), column2.getValue(), column3.getValue());
        }

        SVector4 column0 = SVector4(1, 0, 0, 0);
        SVector4 column1 = SVector4(0, 1, 0, 0);
        SVector4 column2 = SVector4(0, 0, 1, 0);
        SVector4 column3 = SVector4(0, 0, 0, 1);
    };
}
