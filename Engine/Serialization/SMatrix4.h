#pragma once

#include "Serialization/SBasic.h"

namespace GX
{
    // A 4 by 4 matrix as its four columns.
    class SMatrix4 : public Archive
    {
    public:
        SMatrix4() = default;
        // Each column of the matrix becomes the column field of its number.
        SMatrix4(const glm::mat4& m);

        // Equal when every column is equal.
        bool operator==(const SMatrix4&) const;

        // Writes or reads the version, then the four columns.
        void serialize(Serializer* s) override;

        // The matrix rebuilt from the four columns.
        glm::mat4 getValue() const;

        SVector4 column0 = SVector4(1, 0, 0, 0);
        SVector4 column1 = SVector4(0, 1, 0, 0);
        SVector4 column2 = SVector4(0, 0, 1, 0);
        SVector4 column3 = SVector4(0, 0, 0, 1);
    };
}
