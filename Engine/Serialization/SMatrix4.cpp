/*
 * Converts between a glm matrix and four column vectors that can be stored.
 */
#include "Serialization/SMatrix4.h"

#include <glm/mat4x4.hpp>

namespace GX
{
    // glm indexes a matrix by column, so m[3] is the column where an affine transform keeps its
    // translation.
    SMatrix4::SMatrix4(const glm::mat4& m) : column0(m[0]), column1(m[1]), column2(m[2]), column3(m[3]) {}

    bool SMatrix4::operator==(const SMatrix4&) const = default;

    void SMatrix4::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(column0);
        data(column1);
        data(column2);
        data(column3);
    }

    glm::mat4 SMatrix4::getValue() const
    {
        return glm::mat4(column0.getValue(), column1.getValue(), column2.getValue(), column3.getValue());
    }
}
